/*
 * Checks the DES helpers for stored values and web sync against openssl run from the shell, and
 * MD5Hex against md5sum, so expected values come from outside the code under test. Values are
 * padded with blanks to whole 8-byte blocks and given as uppercase hex, and the fixture puts both
 * keys, which are program-wide settings, back to their defaults after every test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/Cipher.h"
#include "core/TextCoding.h"
#include "core/ToolOracle.h"

namespace {

// Independent DES: openssl's command line with the legacy provider, on input
// padded with blanks by the test itself.
std::string OpensslDesHex(std::string text, const std::string& key) {
    while (text.size() % 8) text += ' ';
    if (text.empty())
        return "";
    return oracle::Run(text, "openssl enc -des-ecb -nopad -K " + oracle::ToHex(key) +
                                 " -provider legacy -provider default | xxd -p -u -c 4096");
}

class CipherTest : public ::testing::Test {
protected:
    // Runs even when an assertion ends a test early, so later tests always start on the default
    // keys.
    void TearDown() override {
        SetStoredValueKey(kDefaultStoredValueKey);
        SetWebSyncKey(kDefaultWebSyncKey);
    }
};

TEST_F(CipherTest, StoredValuesAgreeWithOpensslAndComeBack) {
    const std::string values[] = {"p",         "secret12",           "secret123",
                                  "pass word", "\xC3\xA9t\xC3\xA9!", std::string(504, 'x')};
    for (const auto& value : values) {
        SCOPED_TRACE(value.substr(0, 16));
        const std::string hex = EncryptStoredValue(value);
        EXPECT_EQ(hex, OpensslDesHex(value, kDefaultStoredValueKey));
        // Each 8-byte block gives 16 hex digits: "secret123" is 9 bytes, (9 + 7) / 8 = 2 blocks,
        // 32 digits.
        EXPECT_EQ(hex.size(), (value.size() + 7) / 8 * 16);
        EXPECT_EQ(DecryptStoredValue(hex), value);
    }
}

TEST_F(CipherTest, StoredValueEdgeCases) {
    EXPECT_EQ(EncryptStoredValue(""), "");
    EXPECT_EQ(DecryptStoredValue(""), "");
    EXPECT_EQ(EncryptStoredValue("12345678").size(), 16u);
    EXPECT_EQ(EncryptStoredValue("123456789").size(), 32u);
    // Trailing blanks of the value go with the padding.
    EXPECT_EQ(DecryptStoredValue(EncryptStoredValue("pw  ")), "pw");
    // A value stored in clear text is read as empty.
    EXPECT_EQ(DecryptStoredValue("hunter2"), "");
    // Longer values are cut: 1023 hexadecimal digits hold 511 bytes, so 504 characters come back whole.
    const std::string longValue(600, 'y');
    const std::string hex = EncryptStoredValue(longValue);
    // The hex is cut to an even 1022 digits under the 1023 limit: 511 bytes, that is 63 whole
    // blocks and 7 bytes over.
    EXPECT_EQ(hex.size(), 1022u);
    const std::string back = DecryptStoredValue(hex);
    ASSERT_GE(back.size(), 504u);  // the cut last block decrypts to other bytes
    EXPECT_EQ(back.substr(0, 504), std::string(504, 'y'));
}

TEST_F(CipherTest, BufferFormsCutToTheirSize) {
    char out[10];
    std::memset(out, 0x55, sizeof out);
    // With a size of 5, four hex digits and the terminator fit; out[5] keeping its 0x55 fill shows
    // nothing went past the size.
    EncryptStoredValue("secret12", out, 5);
    EXPECT_STREQ(out, std::string(EncryptStoredValue("secret12")).substr(0, 4).c_str());
    EXPECT_EQ(out[5], '\x55');
    char plain[4];
    DecryptStoredValue(EncryptStoredValue("abcdef").c_str(), plain, sizeof plain);
    EXPECT_STREQ(plain, "abc");
}

TEST_F(CipherTest, KeysAreSettingsWithTheirDefaults) {
    EXPECT_EQ(GetStoredValueKey(), "Hx5nTe6B");
    EXPECT_EQ(GetWebSyncKey(), "Pn4vKq2Z");
    const std::string underDefault = EncryptStoredValue("secret");
    // A 5-character key is refused and the previous key stays in force.
    EXPECT_FALSE(SetStoredValueKey("short"));
    EXPECT_EQ(GetStoredValueKey(), "Hx5nTe6B");
    ASSERT_TRUE(SetStoredValueKey("Zq8wRt3M"));
    const std::string underOther = EncryptStoredValue("secret");
    EXPECT_NE(underOther, underDefault);
    EXPECT_EQ(underOther, OpensslDesHex("secret", "Zq8wRt3M"));
    EXPECT_NE(DecryptStoredValue(underDefault), "secret");

    char out[64];
    EncryptToHex("7001 123456789012", GetWebSyncKey().c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), OpensslDesHex("7001 123456789012", kDefaultWebSyncKey));
    // A 3-character key gives empty text instead of hex.
    EXPECT_EQ(EncryptToHex("abc", "bad"), "");
}

TEST_F(CipherTest, WeakKeysGiveAnEmptyResult) {
    // All-zero bytes become the weak key 0101010101010101 once parity is set;
    // "\x1F\x1F\x1F\x1F\x0E\x0E\x0E\x0E" is weak as it stands.
    for (const char* key : {"\x00\x00\x00\x00\x00\x00\x00\x00", "\x1F\x1F\x1F\x1F\x0E\x0E\x0E\x0E",
                            "\x01\xFE\x01\xFE\x01\xFE\x01\xFE"}) {
        CipherBlock in, out;
        in.length = 8;
        std::memcpy(in.data, "abcdefgh", 8);
        DesEcbTransform(&out, &in, key, true);
        // Each listed key gives no output at all, not ciphertext.
        EXPECT_EQ(out.length, 0);
        EXPECT_STREQ(out.data, "");
    }
}

TEST_F(CipherTest, DecryptingOddLengthsStaysInBounds) {
    CipherBlock in, out;
    in.length = 1023;
    std::memset(in.data, 'A', 1023);
    DesEcbTransform(&out, &in, kDefaultStoredValueKey, true);
    // Of 1023 bytes, 127 whole blocks (1016 bytes) are encrypted and the 7 left over are not.
    EXPECT_EQ(out.length, 1016);  // 127 blocks at most
    in.length = 13;               // a partial last block decrypts with zero fill
    DesEcbTransform(&out, &in, kDefaultStoredValueKey, false);
    EXPECT_LE(out.length, 16);
}

TEST(Md5Hex, AgreesWithMd5sum) {
    const std::string inputs[] = {"", "abc", "The quick brown fox", std::string("\x00\xff", 2),
                                  std::string(1000, 'z')};
    for (const auto& input : inputs) {
        char out[33];
        ASSERT_TRUE(MD5Hex(out, sizeof out, input.data(), static_cast<int>(input.size())));
        // md5sum prints lowercase hex and then a file marker; the first 32 characters,
        // upper-cased, are the form MD5Hex writes.
        std::string expected = oracle::Run(input, "md5sum | cut -c1-32 | tr a-f A-F");
        EXPECT_EQ(out, expected);
    }
    char shortOut[9];
    // A 9-byte buffer still succeeds, holding the first 8 digits and a terminator.
    ASSERT_TRUE(MD5Hex(shortOut, sizeof shortOut, "abc", 3));
    EXPECT_STREQ(shortOut, "90015098");
}

}  // namespace
