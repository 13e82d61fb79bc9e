#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/TextCoding.h"
#include "core/ToolOracle.h"

namespace {

struct HexCase {
    const char* hex;
    int outSize;
    int expectedCount;
    std::vector<unsigned char> bytes;
};

TEST(TextCoding, HexToBytesTable) {
    const HexCase cases[] = {
        {"4A6", 16, 2, {0x4A, 0x60}},  // odd last digit: low half 0
        {"00ff7Fa0", 16, 4, {0x00, 0xFF, 0x7F, 0xA0}},
        {"", 16, 0, {}},              // nothing to decode
        {"4G", 16, 0, {}},            // bad digit
        {"12 4", 16, 0, {}},          // blank is not a digit
        {"AABB", 2, 0, {}},           // hex length / 2 not below the out size
        {"AAB", 2, 2, {0xAA, 0xB0}},  // fits exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        std::vector<char> out(static_cast<size_t>(c.outSize) + 4, '\x55');
        int n = HexToBytes(out.data(), c.outSize, c.hex, static_cast<int>(std::strlen(c.hex)));
        ASSERT_EQ(n, c.expectedCount);
        for (int i = 0; i < n; ++i) EXPECT_EQ(static_cast<unsigned char>(out[i]), c.bytes[i]);
        // Never writes past the out size.
        for (size_t i = static_cast<size_t>(c.outSize); i < out.size(); ++i) EXPECT_EQ(out[i], '\x55');
    }
}

TEST(TextCoding, HexToBytesNeverWritesBeyondTheBytesItDecodes) {
    // The out buffer is sized for the result only; a 9-digit text must not clear 9 bytes.
    char out[6];
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(HexToBytes(out, 5, "123456789", 9), 5);
    EXPECT_EQ(out[5], '\x55');
}

TEST(TextCoding, BytesToHexAgreesWithXxdAndCutsToTheBuffer) {
    const std::string data("\x00\x01\x7f\x80\xfe\xffQuorvane", 14);
    char out[64];
    BytesToHex(out, sizeof out, data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(out, oracle::Run(data, "xxd -p -u -c 256"));

    char small[6];  // room for two bytes (4 digits); a fifth digit would not fit
    BytesToHex(small, sizeof small, "\xAB\xCD\xEF", 3);
    EXPECT_STREQ(small, "ABCD");
    char one[1] = {'x'};
    BytesToHex(one, 1, "\xAB", 1);
    EXPECT_STREQ(one, "");
}

TEST(TextCoding, UrlCodingTable) {
    struct Case {
        std::string input, encoded;
    };
    const Case cases[] = {
        {"a b&c", "a%20b%26c"},
        {"\xC3\xA9", "%C3%A9"},  // é
        {"\"<>%\\^[]`+$,@:;/!#?=&", "%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26"},
        {"{|}~", "%7B%7C%7D%7E"},
        {"AZaz09-._'()*", "AZaz09-._'()*"},
        {std::string("\t\n\x7f", 3), "%09%0A%7F"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::string text = c.input;
        EXPECT_EQ(UrlEncode(text), c.encoded);
        EXPECT_EQ(UrlDecodeInPlace(text), c.input);
    }
}

TEST(TextCoding, UrlDecodeTable) {
    struct Case {
        std::string input, decoded;
    };
    const Case cases[] = {
        {"a%2Bb+c", "a+b+c"},  // "+" is not a blank
        {"ab%00cd", "ab"},     // a decoded zero ends the text
        {"%4", "\x04"},        // truncated at the end: no read past it
        {"%", ""},             // a lone "%" reads as 0 and ends the text
        {"x%G1y", "x"},        // no valid prefix: byte 0 ends the text
        {"%4G!", "\x04!"},     // valid prefix "4"
        {"%e9", "\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::string text = c.input;
        UrlDecodeInPlace(text);
        EXPECT_EQ(text, c.decoded);
    }
}

TEST(TextCoding, UrlDecodeToStaysInsideItsBuffer) {
    char out[8];
    std::memset(out, 0x55, sizeof out);
    UrlDecodeTo("%41%42%43%44%45%46%47%48%49", out, 5);
    EXPECT_STREQ(out, "ABCD");
    EXPECT_EQ(out[5], '\x55');
    EXPECT_STREQ(UrlDecodeTo("a%20b", out, sizeof out), "a b");
}

TEST(TextCoding, ReplaceAllTextGoesLeftToRightOnce) {
    struct Case {
        std::string text, from, to, output;
        int count;
    };
    const Case cases[] = {
        {"a b c", " ", "%20", "a%20b%20c", 2},
        {"aaaa", "aa", "a", "aa", 2},         // occurrences do not overlap
        {"xax", "a", "aa", "xaax", 1},        // a replacement is not searched again
        {"&#38;#38;", "&#38;", "&", "&#38;", 1},
        {"abc", "", "x", "abc", 0},           // nothing to look for
        {"abc", "d", "x", "abc", 0},
        {"!@&!@&", "!@&", "\t", "\t\t", 2},
        {"US $1US $2", "US $", "", "12", 2},
        {"xabb", "ab", "a", "xab", 1},        // nor is what a shorter one leaves behind
        {"\\u002F\\u002Fx\\u002F", "\\u002F", "/", "//x/", 3},
        {"abab", "ab", "cd", "cdcd", 2},      // as long as what it replaces
        {"ab", "ab", "", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.from);
        std::string text = c.text;
        EXPECT_EQ(ReplaceAllText(text, c.from, c.to), c.count);
        EXPECT_EQ(text, c.output);
    }
}

TEST(TextCoding, FixUrlEntities) {
    std::string text = "a b&amp;c";
    EXPECT_EQ(FixUrlEntities(text), "a%20b&c");
}

TEST(TextCoding, DecodeHtmlTextTable) {
    struct Case {
        std::string input;
        int maxLength;
        std::string output;
    };
    const Case cases[] = {
        {"Tom&#39;s", 512, "Tom's"},
        {"&#8364; 5", 512, "  5"},                    // four digits, above 255: a blank
        {"&#12345;", 512, "&#12345;"},                // five characters: left alone
        {"&#9;x", 512, "&#9;x"},                      // one character: left alone
        {"a&#x41;b", 512, "ab"},                      // does not read as a number: removed
        {"&#233;t&#233;", 512, "\xC3\xA9t\xC3\xA9"},  // é written in UTF-8, every occurrence
        {"&#150;", 512, "\xE2\x80\x93"},              // 150 is the Windows en dash
        {"Lego\xC2\xAE Set", 512, "Lego(R) Set"},
        {"a\xE2\x80\x8E"
         "b",
         512, "ab"},  // left-to-right mark removed
        {"abcdef", 3, "abc"},
        {"ab\xC3\xA9", 3, "ab"},  // never cuts a character in half
        {"abc", 0, "abc"},        // nothing converts: unchanged
        {"a\xFF"
         "b",
         512, "a?b"},                 // not UTF-8
        {"&#38;#39;", 512, "&#39;"},  // a decoded "&" does not start a new reference
        {"&#65;&#66;&#65;x&#", 512, "ABAx&#"},  // every reference in turn; an open one at the end stays
        {"&#1;&#65;", 512, "&#1;A"},            // a reference too short is skipped, the next one decoded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::string text = c.input;
        EXPECT_EQ(DecodeHtmlText(text, c.maxLength), c.output);
    }
}

TEST(TextCoding, ConvertCodePage) {
    std::string text = "caf\xC3\xA9 \xE2\x82\xAC";  // "café €" in UTF-8
    EXPECT_EQ(ConvertCodePage(text, CP_UTF8, CP_WINDOWS_1252), 7);
    EXPECT_EQ(text, "caf\xE9 \x80");
    EXPECT_EQ(ConvertCodePage(text, CP_WINDOWS_1252, CP_ACP), 10);
    EXPECT_EQ(text, "caf\xC3\xA9 \xE2\x82\xAC");

    std::string bad = "a\xFF";
    EXPECT_EQ(ConvertCodePage(bad, CP_UTF8, CP_WINDOWS_1252), 0);
    EXPECT_EQ(bad, "a\xFF");
    std::string unknown = "x";
    EXPECT_EQ(ConvertCodePage(unknown, -5, CP_UTF8), 0);
    EXPECT_EQ(unknown, "x");
}

TEST(TextCoding, Base64AgreesWithTheBase64Tool) {
    const std::string inputs[] = {
        "", "f", "fo", "foo", "foob", std::string("\x00\xff\x10\x80", 4), std::string(100, 'q')};
    for (const auto& input : inputs) {
        SCOPED_TRACE(oracle::ToHex(input));
        const std::string encoded = Base64Encode(input);
        EXPECT_EQ(encoded, oracle::Run(input, "base64 -w0"));
        std::string decoded;
        ASSERT_TRUE(Base64Decode(encoded, decoded));
        EXPECT_EQ(decoded, input);
    }
}

TEST(TextCoding, Base64RejectsMalformedText) {
    for (const char* bad : {"Zm9", "Zm9v!", "Zm=v", "=m9v", "Zg==Zg==", "Zm9v====", "Z==="}) {
        SCOPED_TRACE(bad);
        std::string out = "stale";
        EXPECT_FALSE(Base64Decode(bad, out));
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
