/*
 * Wraps OpenSSL for single-DES ECB of short texts written as hexadecimal, and for MD5 and SHA-256
 * digests. A lazily built CryptoContext loads the legacy and default providers into a private
 * library context and fetches DES-ECB and MD5 once. The two keys are function-local statics behind
 * one mutex and are copied out on each call. Encryption runs LoadBlock, then DesEcbTransform, then
 * BytesToHex; decryption runs HexToBytes, then DesEcbTransform, then CopyText. The string
 * overloads go through the buffer forms.
 */
#include "core/Cipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <memory>
#include <mutex>

#include "core/TextCoding.h"

namespace {

// OpenSSL 3 keeps single DES in its legacy provider: both providers are loaded
// into a library context of our own, so nothing depends on the system's
// openssl.cnf, and the algorithms are fetched once.
class CryptoContext {
public:
    // A function-local static, so it is built on first use with thread-safe initialisation and
    // destroyed at program exit.
    static CryptoContext& Get() {
        static CryptoContext instance;
        return instance;
    }
    const EVP_CIPHER* DesEcb() const { return desEcb_; }
    const EVP_MD* Md5() const { return md5_; }

private:
    CryptoContext() {
        ctx_ = OSSL_LIB_CTX_new();
        // If the context or a provider is missing, the fetched pointers stay null. DesEcbTransform
        // and MD5Hex treat a null pointer as failure.
        if (!ctx_)
            return;
        legacy_ = OSSL_PROVIDER_load(ctx_, "legacy");
        default_ = OSSL_PROVIDER_load(ctx_, "default");
        desEcb_ = EVP_CIPHER_fetch(ctx_, "DES-ECB", nullptr);
        md5_ = EVP_MD_fetch(ctx_, "MD5", nullptr);
    }
    ~CryptoContext() {
        EVP_CIPHER_free(desEcb_);
        EVP_MD_free(md5_);
        if (legacy_)
            OSSL_PROVIDER_unload(legacy_);
        if (default_)
            OSSL_PROVIDER_unload(default_);
        OSSL_LIB_CTX_free(ctx_);
    }
    OSSL_LIB_CTX* ctx_ = nullptr;
    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    EVP_CIPHER* desEcb_ = nullptr;
    EVP_MD* md5_ = nullptr;
};

using DesKey = std::array<unsigned char, 8>;

// The low bit of each byte is rewritten so the byte has an odd count of ones: 0x02 stays 0x02,
// while 0x00 becomes 0x01. This runs before the weak-key test so that test matches whatever parity
// bits the caller gave.
void SetOddParity(DesKey& key) {
    for (auto& b : key) {
        unsigned char v = b & 0xFE;
        int ones = 0;
        for (int i = 1; i < 8; ++i) ones += (v >> i) & 1;
        b = static_cast<unsigned char>(v | ((ones % 2 == 0) ? 1 : 0));
    }
}

// The four weak and twelve semi-weak DES keys (with odd parity), which the
// checked key setting refuses.
constexpr std::array<uint64_t, 16> kWeakKeys = {
    0x0101010101010101ULL, 0xFEFEFEFEFEFEFEFEULL, 0x1F1F1F1F0E0E0E0EULL, 0xE0E0E0E0F1F1F1F1ULL,
    0x01FE01FE01FE01FEULL, 0xFE01FE01FE01FE01ULL, 0x1FE01FE00EF10EF1ULL, 0xE01FE01FF10EF10EULL,
    0x01E001E001F101F1ULL, 0xE001E001F101F101ULL, 0x1FFE1FFE0EFE0EFEULL, 0xFE1FFE1FFE0EFE0EULL,
    0x011F011F010E010EULL, 0x1F011F010E010E01ULL, 0xE0FEE0FEF1FEF1FEULL, 0xFEE0FEE0FEF1FEF1ULL};

bool IsWeakKey(const DesKey& key) {
    uint64_t v = 0;
    // The first key byte becomes the top byte, matching the order in which the table values are
    // written.
    for (unsigned char b : key) v = (v << 8) | b;
    return std::find(kWeakKeys.begin(), kWeakKeys.end(), v) != kWeakKeys.end();
}

std::mutex& KeyMutex() {
    static std::mutex m;
    return m;
}
std::string& StoredValueKey() {
    static std::string key = kDefaultStoredValueKey;
    return key;
}
std::string& WebSyncKey() {
    static std::string key = kDefaultWebSyncKey;
    return key;
}

// The length is checked before locking; a refused key leaves the previous one in place.
bool SetKey(std::string& slot, std::string_view key) {
    if (key.size() != 8)
        return false;
    std::lock_guard lock(KeyMutex());
    slot.assign(key);
    return true;
}

// The key is copied while the mutex is held, so a setter running at the same time cannot change it
// mid-read.
std::string GetKey(const std::string& slot) {
    std::lock_guard lock(KeyMutex());
    return slot;
}

// Output is cut to outMax - 1 and always terminated. A null or empty buffer is left untouched, but
// text must not be null.
void CopyText(char* out, int outMax, const char* text) {
    if (!out || outMax <= 0)
        return;
    size_t n = std::min(std::strlen(text), static_cast<size_t>(outMax - 1));
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void LoadBlock(CipherBlock& block, std::string_view text) {
    // The text is capped at 1023 bytes so the terminator still fits.
    block.length = static_cast<int>(std::min(text.size(), static_cast<size_t>(kCipherBufferSize - 1)));
    std::memcpy(block.data, text.data(), static_cast<size_t>(block.length));
    block.data[block.length] = '\0';
}

}  // namespace

bool SetStoredValueKey(std::string_view key) {
    return SetKey(StoredValueKey(), key);
}
std::string GetStoredValueKey() {
    return GetKey(StoredValueKey());
}
bool SetWebSyncKey(std::string_view key) {
    return SetKey(WebSyncKey(), key);
}
std::string GetWebSyncKey() {
    return GetKey(WebSyncKey());
}

const char* DesEcbTransform(CipherBlock* out, const CipherBlock* in, const char key[8], bool encrypt) {
    // The output is cleared first, so every early return gives the empty text with length 0.
    out->length = 0;
    std::memset(out->data, 0, sizeof out->data);

    unsigned char work[kCipherBufferSize] = {};
    int length = std::clamp(in->length, 0, kCipherBufferSize - 1);
    std::memcpy(work, in->data, static_cast<size_t>(length));
    // A 13-byte text gets 3 blanks and becomes 16 bytes. A 1023-byte text pads to 1024, but the
    // block cap below transforms only 1016 of those bytes.
    if (encrypt && length % 8 != 0) {
        int padded = std::min((length + 7) / 8 * 8, kCipherBufferSize);
        std::memset(work + length, ' ', static_cast<size_t>(padded - length));
        length = padded;
    }
    // When decrypting, a length that is not a multiple of 8 rounds up. The zero-initialised work
    // buffer fills the rest of the last block.
    const int blocks = std::min((length + 7) / 8, kCipherMaxBytes / 8);
    if (blocks == 0)
        return out->data;

    DesKey desKey;
    std::memcpy(desKey.data(), key, desKey.size());
    SetOddParity(desKey);
    const EVP_CIPHER* cipher = CryptoContext::Get().DesEcb();
    if (IsWeakKey(desKey) || !cipher)
        return out->data;

    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Padding is switched off because the input is already whole blocks, and OpenSSL's own padding
    // would add another block.
    bool ok = ctx && EVP_CipherInit_ex2(ctx, cipher, desKey.data(), nullptr, encrypt ? 1 : 0, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    for (int b = 0; ok && b < blocks; ++b) {
        int produced = 0;
        // Blocks are fed one at a time. out->length grows only after a block succeeds, so a
        // failure keeps the blocks already done.
        ok = EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out->data) + b * 8, &produced,
                              work + b * 8, 8) == 1 &&
             produced == 8;
        if (ok)
            out->length = (b + 1) * 8;
    }
    EVP_CIPHER_CTX_free(ctx);
    // out->length is at most 1016 here, so the terminator stays inside data.
    out->data[out->length] = '\0';
    if (!encrypt) {
        // The text ends at its first zero; the blank padding (and blanks the
        // value itself ended with) goes.
        int n = static_cast<int>(std::strlen(out->data));
        while (n > 0 && out->data[n - 1] == ' ') out->data[--n] = '\0';
        out->length = n;
    }
    return out->data;
}

const char* EncryptToHex(std::string_view text, const char* key, char* out, int outLength) {
    CipherBlock in, enc;
    LoadBlock(in, text);
    DesEcbTransform(&enc, &in, key, true);
    char hex[kCipherBufferSize];
    BytesToHex(hex, sizeof hex, enc.data, enc.length);
    CopyText(out, outLength, hex);
    return out;
}

const char* EncryptStoredValue(const char* text, char* out, int outMax) {
    const std::string key = GetStoredValueKey();
    // A null text is treated as empty and encrypts to the empty text.
    return EncryptToHex(text ? std::string_view(text) : std::string_view(), key.c_str(), out, outMax);
}

char* DecryptStoredValue(const char* hex, char* out, int outMax) {
    CipherBlock in, dec;
    const int hexLength = hex ? static_cast<int>(std::strlen(hex)) : 0;
    in.length = HexToBytes(in.data, kCipherBufferSize, hex, hexLength);
    const std::string key = GetStoredValueKey();
    DesEcbTransform(&dec, &in, key.c_str(), false);
    CopyText(out, outMax, dec.data);
    return out;
}

std::string EncryptStoredValue(std::string_view text) {
    const std::string key = GetStoredValueKey();
    return EncryptToHex(text, key);
}

std::string DecryptStoredValue(std::string_view hex) {
    // The hexadecimal is cut to 2048 digits, which is two per byte of a full buffer.
    const std::string text(hex.substr(0, kCipherBufferSize * 2));
    char out[kCipherBufferSize];
    DecryptStoredValue(text.c_str(), out, sizeof out);
    return out;
}

std::string EncryptToHex(std::string_view text, std::string_view key) {
    // A key that is not exactly 8 bytes gives the empty string, because DesEcbTransform reads
    // exactly 8 key bytes.
    if (key.size() != 8)
        return {};
    char out[kCipherBufferSize];
    // The temporary string supplies a terminated copy of the key view.
    EncryptToHex(text, std::string(key).c_str(), out, sizeof out);
    return out;
}

bool MD5Hex(char* out, int outLength, const char* data, int length) {
    const EVP_MD* md5 = CryptoContext::Get().Md5();
    // A negative length, or null data with a positive length, fails and leaves out untouched. Null
    // data with length 0 hashes the empty input.
    if (!md5 || length < 0 || (!data && length > 0))
        return false;
    if (!data)
        data = "";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(data, static_cast<size_t>(length), digest, &digestLength, md5, nullptr) != 1)
        return false;
    BytesToHex(out, outLength, reinterpret_cast<const char*>(digest), static_cast<int>(digestLength));
    return true;
}

namespace {

// Feeds chunks into a SHA-256 context; the lower-case hexadecimal digest, or empty.
template <typename Feed>
std::string Sha256Of(Feed&& feed) {
    // The unique_ptr frees the context on every return path.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return {};
    // The feed reports false if any update failed, which gives the empty result.
    if (!feed([&](const void* data, size_t size) { return EVP_DigestUpdate(ctx.get(), data, size) == 1; }))
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    // Each byte becomes two digits, high nibble first, so 0x3A gives "3a".
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

}  // namespace

std::string Sha256Hex(std::string_view data) {
    return Sha256Of([&](auto&& update) { return update(data.data(), data.size()); });
}

std::string FileSha256Hex(const std::string& path) {
    // The file is closed on every path, including a failed digest.
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return {};
    return Sha256Of([&](auto&& update) {
        char buffer[65536];
        size_t n = 0;
        // The file is read in 64 KiB chunks. A read error ends the loop like end of file, so
        // ferror decides the result afterwards.
        while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
            if (!update(buffer, n))
                return false;
        return std::ferror(file.get()) == 0;
    });
}
