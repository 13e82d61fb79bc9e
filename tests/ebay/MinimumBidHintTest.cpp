// The amount of the "(Enter ... or more)" hint that a bid result page shows
// when eBay wants a higher bid: it is kept as the price the user is told to
// beat, so it must be the hint's amount, whatever the markup around it.
#include <gtest/gtest.h>

#include "core/AuctionItem.h"
#include "ebay/BidResultPage.h"

TEST(MinimumBidHint, AmountIsTheHintsPriceWithItsSeparators) {
    struct Case {
        const char* page;
        double amount;
    } cases[] = {
        {"Increase your maximum bid (Enter US $17.50 or more)", 17.50},
        // The amount in a styled span: the style's numbers are not the price.
        {"(Enter <span style=\"font-size:11px;font-weight:bold\">US $17.50</span> or more)", 17.50},
        // Thousands separators in either convention.
        {"(Enter US $1,250.00 or more)", 1250.00},
        {"(Enter <span style=\"color:#333\">EUR 1.250,00</span> or more)", 1250.00},
        {"(Enter <span style=\"font-weight:bold\">GBP 2,005.10</span> or more)", 2005.10},
        // No hint, an unfinished one, or one without a price.
        {"Increase your maximum bid", 0},
        {"(Enter", 0},
        {"(Enter <span style=\"x\">more</span>)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_DOUBLE_EQ(c.amount, MinimumBidFromPage(c.page));
    }
}

TEST(MinimumBidHint, BidResultKeepsTheHintAsThePriceToBeat) {
    CAuctionItem a;
    a.SetItemNumber("123456789012");
    a.maxBid = 1000;
    EXPECT_EQ(510, ParseBidResultPage("<html><body><span class=\"error\">Your maximum bid: US $10.00</span>"
                                      "Increase your maximum bid (Enter <span style=\"font-size:12px\">"
                                      "US $1,250.00</span> or more)</body></html>",
                                      a));
    EXPECT_EQ(125000, a.minimumAskingPrice);
}
