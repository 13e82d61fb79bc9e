#pragma once
// Single-DES (ECB, blank padding) of short stored values and web-snipe request
// texts, written as upper-case hexadecimal, and MD5 digests in hexadecimal.
// The two keys are settings; their defaults are the values every stored file
// and the web-snipe service were made with.
#include <string>
#include <string_view>

// A length followed by at most 1023 data bytes and a terminating zero.
struct CipherBlock {
    int length = 0;
    char data[1024] = {};
};

constexpr int kCipherBufferSize = 1024;
constexpr int kCipherMaxBytes = 1016;  // 127 blocks of 8 bytes
constexpr char kDefaultStoredValueKey[] = "Hx5nTe6B";
constexpr char kDefaultWebSyncKey[] = "Pn4vKq2Z";

// The key of the stored values (account passwords, import credentials, data
// file passwords, settings exports). The setter refuses a key that is not
// exactly 8 bytes and returns false.
bool SetStoredValueKey(std::string_view key);
std::string GetStoredValueKey();
// The key of the request texts sent to the web-snipe service.
bool SetWebSyncKey(std::string_view key);
std::string GetWebSyncKey();

// The DES core: copies at most 1023 bytes of in, pads with blanks to a multiple
// of 8 when encrypting, transforms at most 127 blocks, and when decrypting
// strips trailing blanks. A DES weak or semi-weak key (or a cipher that cannot
// be loaded) gives an empty output. Returns out->data.
const char* DesEcbTransform(CipherBlock* out, const CipherBlock* in, const char key[8], bool encrypt);

// Encrypts text under the stored-value key into upper-case hexadecimal, copied
// into out (at most outMax - 1 characters). Returns out.
const char* EncryptStoredValue(const char* text, char* out, int outMax);
// Decrypts a hexadecimal stored value; bad hexadecimal gives the empty text.
char* DecryptStoredValue(const char* hex, char* out, int outMax);
// As EncryptStoredValue with the caller's key (the web-snipe requests pass the
// web-sync key).
const char* EncryptToHex(std::string_view text, const char* key, char* out, int outLength);

// The same three on strings.
std::string EncryptStoredValue(std::string_view text);
std::string DecryptStoredValue(std::string_view hex);
std::string EncryptToHex(std::string_view text, std::string_view key);

// MD5 of the bytes as 32 upper-case hexadecimal digits, cut to outLength - 1.
// False (and out untouched) when the digest cannot be made.
bool MD5Hex(char* out, int outLength, const char* data, int length);

// SHA-256 of the bytes, or of a whole file, as 64 lower-case hexadecimal
// digits; empty when the digest cannot be made or the file cannot be read.
std::string Sha256Hex(std::string_view data);
std::string FileSha256Hex(const std::string& path);
