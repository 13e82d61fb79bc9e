#include <gtest/gtest.h>

#include <cstring>

#include "app/CommandLine.h"

namespace {

struct ParseCase {
    const char* name;
    std::string line;
    int32_t kind;
    int32_t count;
    std::string url;
    bool minimized;
};

std::string Item(const std::string& inner) {
    return "<ADD_QV_AAL_ITEM>" + inner + "</ADD_QV_END>";
}

TEST(ParseCommandLine, Table) {
    const std::string url2046(2046, 'u'), url2047(2047, 'v'), url2048(2048, 'w');
    const ParseCase cases[] = {
        {"empty", "", 0, 0, "", false},
        {"browser button", Item("<COUNT>0</COUNT><URL>https://www.ebay.com/itm/123</URL>"), 2, 0,
         "https://www.ebay.com/itm/123", false},
        {"single item tag", "<ADD_QV_ATEM><COUNT>5</COUNT><URL>123456</URL></ADD_QV_END>", 1, 5, "123456",
         false},
        {"both item tags: list wins", "<ADD_QV_ATEM>" + Item("<URL>9</URL>"), 2, 0, "9", false},
        {"lower-case tags are not tags", "<add_qv_aal_item><url>1</url></add_qv_end>", 0, 0, "", false},
        {"minimize in any case", "/minimize " + Item("<URL>7</URL>"), 2, 0, "7", true},
        {"minimize alone", "x /MiniMize", 0, 0, "", true},
        {"clock beats items",
         Item("<URL>7</URL>") + "<SYNHRO_TIME></SYNHRO_TIME><EBAY_TIME>1700000000</EBAY_TIME>"
                                "<LOCAL_TIME>-5</LOCAL_TIME>",
         3, 0, "7", false},
        {"url without closer", Item("<COUNT>3</COUNT><URL>abc"), 2, 3, "", false},
        {"count not a number", Item("<COUNT>x</COUNT>"), 2, 0, "", false},
        {"count and url ignored without item tag", "<COUNT>4</COUNT><URL>abc</URL>", 0, 0, "", false},
        {"item tag without end", "<ADD_QV_AAL_ITEM><URL>1</URL>", 0, 0, "", false},
        {"huge count stays in 32 bits", Item("<COUNT>99999999999</COUNT>"), 2, 2147483647, "", false},
        {"url of 2046 kept whole", "<URL>" + url2046 + "</URL>" + Item(""), 2, 0, url2046, false},
        {"url of 2047 cut to 2046", "<URL>" + url2047 + "</URL>" + Item(""), 2, 0, url2047.substr(0, 2046),
         false},
        {"url of 2048 absent", "<URL>" + url2048 + "</URL>" + Item(""), 2, 0, "", false},
        // The item tags' own value follows the same length rule: a text of more
        // than 2047 characters between them is no item tag at all.
        {"item text over 2047 is no request", Item("<URL>" + url2046 + "</URL>"), 0, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLineRequest r = ParseCommandLine(c.line);
        EXPECT_EQ(r.record.kind, c.kind);
        EXPECT_EQ(r.record.count, c.count);
        EXPECT_EQ(std::string(r.record.url), c.url);
        EXPECT_EQ(r.startMinimized, c.minimized);
        EXPECT_EQ(r.record.fromOtherInstance, 0);
        EXPECT_EQ(r.record.bidGroup, 0);
    }

    CommandLineRequest clock = ParseCommandLine(cases[7].line);
    EXPECT_EQ(clock.record.ebayTime, 1700000000);
    EXPECT_EQ(clock.record.localTime, -5);
    EXPECT_FALSE(clock.programPath.empty());
    EXPECT_EQ(clock.programPath.rfind(clock.programFolder + "/", 0), 0u);
}

TEST(ParseCommandLine, BrowserHelperAndArgumentJoin) {
    EXPECT_TRUE(IsBrowserSubprocessCommandLine("a --type=renderer b"));
    EXPECT_TRUE(IsBrowserSubprocessCommandLine("--no-sandbox"));
    EXPECT_FALSE(IsBrowserSubprocessCommandLine("--typo"));
    char a0[] = "/opt/minimize/Quorvane", a1[] = "<URL>x</URL>", a2[] = "/MINIMIZE";
    char* argv[] = {a0, a1, a2};
    EXPECT_EQ(JoinArguments(3, argv), "<URL>x</URL> /MINIMIZE");
    EXPECT_EQ(JoinArguments(1, argv), "");  // the program's own path never counts
}

// The record as it travels, byte for byte.
TEST(ExternalRecord, GoldenSerialisationAndReceiverRules) {
    ExternalCommandRecord r{};
    std::strcpy(r.url, "https://www.ebay.com/itm/1");
    r.count = 0x01020304;
    r.kind = 2;
    r.bidGroup = 7;
    r.ebayTime = -2;
    r.localTime = 0x11223344;
    std::vector<uint8_t> bytes = SerializeExternalRecord(r);
    ASSERT_EQ(bytes.size(), 2088u);
    std::vector<uint8_t> golden(2088, 0);
    std::memcpy(golden.data(), "https://www.ebay.com/itm/1", 26);
    const uint8_t count[] = {4, 3, 2, 1}, kind[] = {2, 0, 0, 0}, group[] = {7, 0, 0, 0},
                  ebay[] = {0xFE, 0xFF, 0xFF, 0xFF}, local[] = {0x44, 0x33, 0x22, 0x11};
    std::memcpy(&golden[2048], count, 4);
    std::memcpy(&golden[2052], kind, 4);
    std::memcpy(&golden[2064], group, 4);
    std::memcpy(&golden[2072], ebay, 4);
    std::memcpy(&golden[2076], local, 4);
    EXPECT_EQ(bytes, golden);

    // The receiver: the size must be exact, the address always ends, the group
    // is its own to choose and the record is marked as handed over.
    std::vector<uint8_t> unterminated = golden;
    std::memset(unterminated.data(), 'a', 2048);
    ExternalCommandRecord got{};
    got.count = 42;
    EXPECT_FALSE(DeserializeExternalRecord(unterminated.data(), 2087, &got));
    EXPECT_FALSE(DeserializeExternalRecord(unterminated.data(), 0, &got));
    EXPECT_EQ(got.count, 42);
    unterminated.push_back(0);
    EXPECT_FALSE(DeserializeExternalRecord(unterminated.data(), 2089, &got));
    unterminated.pop_back();
    ASSERT_TRUE(DeserializeExternalRecord(unterminated.data(), unterminated.size(), &got));
    EXPECT_EQ(std::strlen(got.url), 2047u);
    EXPECT_EQ(got.count, 0x01020304);
    EXPECT_EQ(got.kind, 2);
    EXPECT_EQ(got.bidGroup, 0);
    EXPECT_EQ(got.ebayTime, -2);
    EXPECT_EQ(got.fromOtherInstance, 1);
}

}  // namespace
