// The small text operations every page reader relies on.
#include <gtest/gtest.h>

#include <string>

#include "ebay/ParserText.h"

namespace {

TEST(ParserTextTest, RemoveBytesDropsEveryByteOfTheSet) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        std::string bytes;
        std::string left;
    } cases[] = {
        {"a\tb\r\nc\n", "\t\r\n", "abc"},
        {"\n\n\nabc\r\r", "\t\r\n", "abc"},                 // runs at both ends
        {"\t\r\n\n", "\t\r\n", ""},                          // nothing left
        {"plain text", "\t\r\n", "plain text"},              // nothing to drop
        {"a\0b\nc"s, "\n", "a\0bc"s},                        // a NUL in the text is kept
        {"a\0b\nc"s, "\0\n"s, "abc"},                        // and dropped when asked for
        {"a,b c.d(e)", "(), .", "abcde"},                    // a set of more than a few bytes
        {"aabbaacc", "aa", "bbcc"},                          // a byte named twice
        {"", "\n", ""},
        {"a\nb", "", "a\nb"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        ebay::text::RemoveBytes(text, c.bytes);
        EXPECT_EQ(text, c.left) << "set of " << c.bytes.size() << " bytes on \"" << c.text << "\"";
    }
}

// A page of the usual size with a line break every few dozen bytes.
TEST(ParserTextTest, RemoveBytesOnAWholePage) {
    std::string page, expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "<div class=\"l" + std::to_string(i) + "\">line</div>";
        page += line + (i % 7 == 0 ? "\r\n" : i % 3 == 0 ? "\t\n" : "\n");
        expected += line;
    }
    ebay::text::RemoveBytes(page, "\t\r\n");
    EXPECT_EQ(page, expected);
}

}  // namespace
