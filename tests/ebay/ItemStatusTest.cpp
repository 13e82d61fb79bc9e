// The status box of the item page and the bookkeeping of a missing page.
#include <gtest/gtest.h>

#include "ItemPageTestSupport.h"
#include "core/AuctionItem.h"
#include "ebay/ItemStatus.h"

namespace {

// Each page holds at most one status box; the expected code is what ReadStatusMessage returns for
// it, and 0 where no known box or no known text is found.
TEST(ItemStatusTest, StatusBoxTexts) {
    const struct {
        const char* page;
        int code;
    } cases[] = {
        {"<span class=\"msgTextAlign\">You're the highest bidder on this item.</span>", 33},
        {"<span class=\"msgTextAlign\">You're the high bidder.</span>", 33},
        {"<span class=\"msgTextAlign\">You bought this item.</span>", 33},
        {"<span class=\"msgTextAlign\">You have purchased more than one.</span>", 33},
        {"<div id=\"v4-1-msg\">The seller has turned down your offer of US $5.</div>", 2050},
        {"<div id=\"v4-1-msg\"><b>You've been outbid.</b> Try again</div>", 258},
        {"<div id=\"vi-container\">You won this auction.</div>", 65},
        {"<div class=\"vi-tm-pbt10\">You didn't win this auction.</div>", 1026},
        {"<div class=\"vi-tm-pbt10\">Sorry, you didn't win this item</div>", 1026},
        {"<span class=\"msgTextAlign\">The seller accepted your offer of US $9.</span>", 65},
        {"<span class=\"msgTextAlign\">You are the high bidder on this item, but the reserve was not met.</span>", 8194},
        {"<span class=\"msgTextAlign\">Bidding has ended on this item.</span>", 4096},
        {"<span class=\"msgTextAlign\">This Buy It Now listing has ended.</span>", 4096},
        {"<span class=\"msgTextAlign\">The listing you're looking for has ended.</span>", 4096},
        {"<span class=\"msgTextAlign\">This listing was ended by the seller</span>", 4096},
        // The earlier text of the table wins when a box holds two.
        {"<span class=\"msgTextAlign\">You've been outbid. You're the high bidder again.</span>", 33},
        // The first box found is the one read.
        {"<div id=\"v4-1-msg\">Shipping soon</div><span class=\"msgTextAlign\">You won this auction.</span>", 65},
        {"<span class=\"msgTextAlign\">Ships today</span>", 0},
        {"<p>You won this auction.</p>", 0},
    };
    // Each page is read on its own, and a failing case prints its page so it can be told apart.
    for (const auto& c : cases) EXPECT_EQ(ReadStatusMessage(c.page), c.code) << c.page;
}

TEST(ItemStatusTest, MissingPageCountsAndFixesAnUnsetEndTimeOnlyWhenEbayTimeIsKnown) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    // The end time starts unset, so the test can see whether marking the page missing fills it in.
    a.endTime = AuctionNullTime();
    // The update request is raised first so that its clearing by MarkItemPageMissing shows.
    a.SetUpdateRequested(true);
    // The mark returns 220 and keeps it as the record's last result, stamped with the
    // environment's now.
    EXPECT_EQ(MarkItemPageMissing(a), 220);
    EXPECT_EQ(a.missingPageCount, 1);
    EXPECT_EQ(a.lastResult, 220);
    EXPECT_EQ(a.lastUpdate, env.Now());
    EXPECT_EQ(a.runtimeFlags & RF_UPDATE_REQUESTED, 0);
    EXPECT_EQ(a.endTime, AuctionNullTime());  // eBay's clock was never read
    // A second missing page counts again: the count goes 1 to 2.
    EXPECT_EQ(MarkItemPageMissing(a), 220);
    EXPECT_EQ(a.missingPageCount, 2);

    // A fresh record, read after eBay's clock has been set, shows the other case of the rule.
    CAuctionItem b = env.Auction("256012345678", 0);
    b.endTime = AuctionNullTime();
    // SetEbayNow makes eBay's time known and returns it, so the unset end time can be compared to
    // that exact moment.
    const CTime ebayNow = env.SetEbayNow();
    EXPECT_EQ(MarkItemPageMissing(b), 220);
    EXPECT_EQ(b.endTime, ebayNow);
    EXPECT_EQ(b.missingPageCount, 1);
}

}  // namespace
