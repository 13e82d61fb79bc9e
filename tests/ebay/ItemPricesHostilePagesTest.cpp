// The item page's price search on pages built to make it slow: thousands of
// price elements that never close, and hundreds of thousands of bid labels.
// The search must still find the one real price (or none) and leave the
// record alone when there is none; its speed is measured in
// bench_item_parse.
#include <gtest/gtest.h>

#include <string>

#include "ItemPageTestSupport.h"
#include "ebay/ItemPagePrices.h"

namespace {

// n elements "<span id="w1-<i>-_bidPrice">" that never close, each followed
// by blank-free filler, about `bytes` characters in all.
std::string UnclosedBidPrices(int n, size_t bytes) {
    std::string out;
    out.reserve(bytes + 64);
    const size_t each = bytes / static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) {
        const size_t start = out.size();
        out += "<span id=\"w1-" + std::to_string(i) + "-_bidPrice\">";
        out.append(each > out.size() - start ? each - (out.size() - start) : 0, 'x');
    }
    return out;
}

std::string Repeated(const std::string& text, int n) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

const std::string kRealPrice = "<span id=\"w9-1-_bidPrice\">US $12.34</span>";

TEST(ItemPricesHostilePages, TwentyThousandUnclosedPriceElementsInOneMegabyte) {
    const std::string unclosed = UnclosedBidPrices(20'000, 1'000'000);
    ASSERT_GE(unclosed.size(), 1'000'000u);
    const struct {
        const char* name;
        std::string page;
        int result;
        int current;  // cents; 77 is the value before reading
    } cases[] = {
        {"real price after them", unclosed + kRealPrice, 0, 1234},
        {"real price before them", kRealPrice + unclosed, 0, 1234},
        {"no end marker anywhere", unclosed, 205, 77},
        {"one end marker after them, then filler", unclosed + "</span>" + std::string(400'000, 'y'), 205, 77},
        {"the JSON price after them", unclosed + "{\"bidPrice\":\"US $8.25\",\"x\":1}", 0, 825},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        a.currentPrice = 77;
        EXPECT_EQ(ParseItemPrices(c.page, a), c.result) << c.name;
        EXPECT_EQ(a.currentPrice, c.current) << c.name;
    }
}

TEST(ItemPricesHostilePages, ThreeHundredThousandBidLabels) {
    const struct {
        const char* name;
        std::string page;
        int result;
        int current;
    } cases[] = {
        {"bare labels, a priced one last",
         Repeated("Current bid:", 300'000) + "Current bid: <span class=\"vi-is1-prcp\">US $5.00</span>", 0,
         500},
        {"every label followed by an unclosed price element",
         Repeated("Current bid: <span id=\"w1-9-_bidPrice\">", 300'000) + "</span>", 205, 77},
        {"fixed-price labels, a priced one last",
         Repeated("Price:", 300'000) + "Price: <span class=\"vi-is1-prcp\">US $15.00</span>", 0, 1500},
        {"bare labels and no price", Repeated("Winning bid:", 300'000), 205, 77},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        a.currentPrice = 77;
        EXPECT_EQ(ParseItemPrices(c.page, a), c.result) << c.name;
        EXPECT_EQ(a.currentPrice, c.current) << c.name;
    }
}

}  // namespace
