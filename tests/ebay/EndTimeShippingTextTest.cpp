// End-time texts of item pages and shipping-cost texts.
#include <gtest/gtest.h>

#include <string>

#include "ItemPageTestSupport.h"
#include "core/AuctionItem.h"
#include "ebay/EndTimeShippingText.h"

namespace {

// Amounts are stored in cents, so "$4.95" becomes 495. Texts that give no amount return 276 and
// leave the preset cost of 77 and a source of 0.
TEST(EndTimeShippingTextTest, ShippingTexts) {
    const struct {
        const char* text;
        int result;
        int cost;
        int source;
    } cases[] = {
        {"$4.95", 0, 495, 2},
        {"\xC2\xA3"
         "3.20",
         0, 320, 2},
        {"Free shipping", 0, -1, 0},
        {"FREE Local Pick Up", 0, -4, 0},
        {"Free P&amp;P", 0, -1, 0},
        {"Free", 0, -1, 0},
        {"Shipping cannot be calculated", 0, -2, 0},
        {"Calculate your shipping", 0, -2, 0},
        {"See details", 0, 0, 0},
        {"See exclusions", 0, 0, 0},
        {"0.00", 276, 77, 0},  // an amount of nothing is no amount
        {"Ask the seller", 276, 77, 0},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        // Each case gets a fresh item with a known cost, so a failed text visibly leaves it
        // untouched.
        a.shippingCost = 77;
        std::string text = c.text;
        EXPECT_EQ(ApplyShippingText(text, a), c.result) << c.text;
        EXPECT_EQ(a.shippingCost, c.cost) << c.text;
        EXPECT_EQ(a.shippingSource, c.source) << c.text;
    }
}

// The cases cover three page layouts. An empty or dateless element returns 1, and a date without a
// clock returns 204. Every failing case leaves endTime at AuctionFarTime.
TEST(EndTimeShippingTextTest, EndTimeElements) {
    const struct {
        const char* element;
        int result;
        const char* expected;  // as ExpectedEndTime reads it; null when nothing is stored
    } cases[] = {
        {"<span class=\"vi-is1-dt\"><span class=\"vi-is1-tes\">Jan 05, 2026</span> <span class=\"vi-is1-t\">"
         "10:00:00 PST</span></span>",
         0, "US:Jan-05-26 10:00:00"},
        {"<span class=\"vi-tm-left\"><span id=\"bb_tlft\">Dec 20, 2026</span> <span>18:30:00 "
         "PST</span></span>",
         0, "US:Dec-20-26 18:30:00"},
        {"<div class=\"u-flL\"><span>(Dec 10, 2026</span><span class=\"endedDate\">09:12:44 "
         "PST)</span></div>",
         0, "US:Dec-10-26 09:12:44"},
        {"<span><span id=\"bb_tlft\"></span></span>", 1, nullptr},
        {"<span class=\"vi-tm-left\">no date here</span>", 1, nullptr},
        {"<span class=\"vi-is1-dt\"><span class=\"vi-is1-tes\">Dec 20, 2026</span></span>", 204, nullptr},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        // work, date and time are scratch strings the reader fills while it picks the element
        // apart.
        std::string element = c.element, work, date, time;
        EXPECT_EQ(ReadEndTimeText(element, a, work, date, time), c.result) << c.element;
        EXPECT_EQ(a.endTime, c.expected ? env.ExpectedEndTime(c.expected) : AuctionFarTime()) << c.element;
    }
}

TEST(EndTimeShippingTextTest, TheZoneWordOfTheTextDecidesWhateverEbaysDaylightFlag) {
    ItemPageTestEnvironment env;
    // The same texts are read with eBay's daylight flag both off and on, and each must give the
    // same UTC instant.
    for (bool ebayDaylight : {false, true}) {
        env.SetEbayDaylight(ebayDaylight);
        CAuctionItem a = env.Auction("256012345678", 0);
        // 10:00 PDT is 17:00 UTC, the moment eBay's winter clock shows as 09:00 PST.
        EXPECT_EQ(ApplyEndTimeText("Jan-05-26 10:00:00 PDT", a), 0);
        EXPECT_EQ(a.endTime.GetTime(), qvtest::Utc(2026, 1, 5, 17, 0)) << ebayDaylight;
        EXPECT_EQ(a.endTime, env.ExpectedEndTime("US:Jan-05-26 09:00:00"));
        // 10:00 PST is eight hours behind UTC, so the result is 18:00 UTC, one hour later than the
        // PDT text.
        EXPECT_EQ(ApplyEndTimeText("Jan-05-26 10:00:00 PST", a), 0);
        EXPECT_EQ(a.endTime.GetTime(), qvtest::Utc(2026, 1, 5, 18, 0)) << ebayDaylight;
        EXPECT_EQ(ApplyEndTimeText("Jul-05-26 10:00:00 PDT", a), 0);
        EXPECT_EQ(a.endTime.GetTime(), qvtest::Utc(2026, 7, 5, 17, 0)) << ebayDaylight;
    }
}

TEST(EndTimeShippingTextTest, BritishTextsAreReadDayFirst) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    EXPECT_EQ(ApplyEndTimeText("20-Dec-26 20:00:00 GMT", a), 0);
    EXPECT_EQ(a.endTime, env.ExpectedEndTime("UK:20-Dec-26 20:00:00"));
    // 20:00 GMT in winter is 12:00 Pacific time.
    EXPECT_EQ(a.endTime.GetTime(), qvtest::Utc(2026, 12, 20, 20, 0));
    EXPECT_EQ(a.endTime, env.ExpectedEndTime("US:Dec-20-26 12:00:00"));
    // Day first even when the summer-time rule of US texts would apply.
    EXPECT_EQ(ApplyEndTimeText("05-Jul-26 20:00:00 BST", a), 0);
    EXPECT_EQ(a.endTime, env.ExpectedEndTime("UK:05-Jul-26 20:00:00"));
    // A BST text is read day first, so a month-first text with that word does not parse.
    EXPECT_NE(ApplyEndTimeText("Jul-05-26 20:00:00 BST", a), 0);
}

}  // namespace
