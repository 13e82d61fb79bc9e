/*
 * Checks the sentence and class that FormatResultMessage gives for each result code, along with
 * the free formatters for state, total, shipping, feedback, time-left and end-date texts and the
 * state icon number. The fixture replaces the communication-error, group-name and currency-prefix
 * services with fixed answers. It gives the item a twelve-digit number and a max bid of 2550,
 * which the messages print as 25.50. The text formatters write into a caller's buffer, cut to its
 * size, and return the text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/AuctionItem.h"
#include "core/AuctionServices.h"
#include "core/AuctionTexts.h"
#include "core/ResultCodes.h"

namespace {

class AuctionTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAuctionServices();
        // Communication codes are shown less 7000, so 7002 prints 2.
        GetAuctionServices().commErrorText = [](int code) {
            return "Comunication error " + std::to_string(code - 7000);
        };
        // Only group 3 has a name; any other id gives an empty name.
        GetAuctionServices().groupName = [](int id) {
            return id == 3 ? std::string("Lenses") : std::string();
        };
        GetAuctionServices().currencyPrefix = [](int) { return std::string("US $"); };
        a.SetItemNumber("123456789012");
        a.maxBid = 2550;
    }
    void TearDown() override { ResetAuctionServices(); }
    CAuctionItem a;
};

struct ResultCase {
    int code;
    const char* text;
    int cls;
};

TEST_F(AuctionTextsTest, ResultSentencesAndClasses) {
    const ResultCase cases[] = {
        {201, "System determine error  123456789012 : 201", 2},
        {205, "Parser error  123456789012 : 205", 2},
        {208, "eBay login on 123456789012 FAILED.See Settings > Users > Delete cookies and test eBay account",
         1},
        {220, "#123456789012 Auction number incorrect, or item removed from eBay", 2},
        {261, "Refresh bid history on 123456789012 FAILED (261 eBay login)", 1},
        {266, "Parser bid history error  123456789012 : 266", 2},
        {279, "Bid history, eBay requires CAPTCHA verification", 1},
        {286, "eBay Reset your password)", 1},
        {410, "Prepare bid on 123456789012 for 25.50 FAILED: bid below asking price", 1},
        {511, "Bid on 123456789012 for 25.50 FAILED: Your bid must be below the Buy It Now price", 1},
        {420, "Prepare bid on 123456789012 FAILED: Bad quantity '1'", 1},
        {444, "Prepare bid on 123456789012 FAILED: Attention buyer .", 1},
        {544, "Bid on 123456789012 FAILED: Attention buyer .", 1},
        {543,
         "eBay login error to Bid on 123456789012. See Settings > Users > Delete cookies and test eBay "
         "account",
         1},
        {553, "Bid on 123456789012 FAILED: eBay returned \"Invalid Item\"", 1},
        {590, "Possible eBay login error to Bid on 123456789012 (parser)", 1},
        {500, "Bid on 123456789012 SUCCEEDED: You are the high bidder", 1},
        {564, "Bid on 123456789012 LOST: You're currently the high bidder, but the reserve hasn't been met",
         1},
        {100003, "123456789012 : WebServer - Invalid username or passpord ", 1},
        {7002, "Comunication error 2", 4},
        {8000, "Uknown error 8000", 4},
        {457, "Uknown error 457", 4},
        {562, "Uknown error 562", 4},
    };
    for (const auto& c : cases) {
        // cls starts at -9, so a code that wrote no class would fail the class check; each listed
        // code sets 1, 2 or 4.
        int cls = -9;
        EXPECT_EQ(a.FormatResultMessage(&cls, c.code), c.text) << c.code;
        EXPECT_EQ(cls, c.cls) << c.code;
    }
}

TEST_F(AuctionTextsTest, AmountsInBidFailures) {
    // Amounts are printed from hundredths: the minimum asking price 2600 as 26.00 and Buy It Now
    // 2000 as 20.00, next to the max bid of 25.50.
    a.minimumAskingPrice = 2600;
    a.buyItNowPrice = 2000;
    int cls = 0;
    EXPECT_EQ(a.FormatResultMessage(&cls, 510),
              "Bid on 123456789012 for 25.50 FAILED: bid below minimum asking price of 26.00");
    EXPECT_EQ(
        a.FormatResultMessage(&cls, 411),
        "Prepare bid on 123456789012 for 25.50 FAILED: Your bid must be below the Buy It Now price of 20.00");
}

TEST_F(AuctionTextsTest, CodeZeroAndClassKeepingCodes) {
    int cls = 7;
    // Code 218 sets the class to 1, and code 0 then gives the outbid sentence with class 0.
    a.FormatResultMessage(&cls, 218);
    EXPECT_EQ(cls, 1);
    EXPECT_EQ(a.FormatResultMessage(&cls, 0), "Outbid auction 123456789012");
    EXPECT_EQ(cls, 0);

    // Code 216 leaves the class as it was and names the bid group through the group-name service,
    // with empty parentheses for group 0. Codes 259, 275 and 282 also keep the class.
    a.bidGroup = 3;
    cls = 7;
    EXPECT_EQ(a.FormatResultMessage(&cls, 216),
              "Cancelling pending bid: group (Lenses) winning limit reached.");
    EXPECT_EQ(cls, 7);
    a.bidGroup = 0;
    EXPECT_EQ(a.FormatResultMessage(&cls, 216), "Cancelling pending bid: group () winning limit reached.");
    for (int code : {259, 275, 282}) {
        a.FormatResultMessage(&cls, code);
        EXPECT_EQ(cls, 7) << code;
    }

    // After 563 is followed by 0, GetLastResultMessage with true reports the kept 563 rather than
    // the zero last result.
    a.SetLastResult(0, 563, 0, false);
    a.SetLastResult(0, 0, 0, false);
    EXPECT_EQ(a.GetLastResultMessage(&cls, true), "Bid on 123456789012 LOST: you didn't win this item");
}

TEST_F(AuctionTextsTest, StateTextPlainAndMarkup) {
    char out[512];
    // Raw state values are used here: both describe deleted items, and the second adds the won
    // note after a comma.
    a.state = 0x201;
    EXPECT_STREQ(FormatStateText(&a, out, sizeof out, true), "Deleted Open Item");
    a.state = 0x1810;
    EXPECT_STREQ(FormatStateText(&a, out, sizeof out, true), "Deleted Closed Item , You Won");

    a.state = STATE_OPEN;
    // Each of these fields adds a note. The runtime, missing-page, conditional and listing notes
    // join the first line with commas, while the reserve and hidden-bidder notes each take a line
    // of their own.
    a.runtimeFlags = RF_NEW;
    a.missingPageCount = 2;
    a.conditionalKind = COND_IF_WON;
    a.listingKind = LISTING_FIXED_PRICE;
    a.itemFlags = IF_RESERVE_NOT_MET | IF_HIGH_BIDDER_HIDDEN;
    EXPECT_STREQ(
        FormatStateText(&a, out, sizeof out, true),
        "Open Item - New added, Removed, Conditional Bid, fixed price\nReserve not met\nUknown high bidder");

    // Titles come from eBay: markup characters in them are shown, not obeyed.
    CAuctionItem b;
    b.SetItemNumber("1234567");
    // With the last argument false the text is markup, and the title's <, > and & are escaped as
    // &lt;, &gt; and &amp;.
    b.SetTitle("Lens <b>50mm</b> & cap");
    EXPECT_STREQ(FormatStateText(&b, out, sizeof out, false),
                 " <font color=\"black\">(Open Item)</font><b> 1234567</b> <font color=\"blue\"><b>"
                 "Lens &lt;b&gt;50mm&lt;/b&gt; &amp; cap</b></font>");

    // An 8-byte buffer holds 7 characters and the terminator, so the text is cut to "Open It".
    char tiny[8];
    EXPECT_STREQ(FormatStateText(&a, tiny, sizeof tiny, true), "Open It");
}

TEST_F(AuctionTextsTest, TotalShippingAndFeedbackTexts) {
    char out[128];
    // Totals add shipping to the max bid in hundredths: 1000 + 250 prints 12.50, and pickup adds
    // nothing. Calculated shipping uses the given 500 instead of the max bid and appends "+
    // shipping", and true wraps the total in bold.
    a.maxBid = 1000;
    a.shippingCost = SHIPPING_PICKUP;
    EXPECT_STREQ(FormatTotalText(&a, out, sizeof out, -1, false), "Total: US $10.00");
    a.shippingCost = 250;
    EXPECT_STREQ(FormatTotalText(&a, out, sizeof out, -1, true), "<b>Total: US $12.50</b>");
    a.shippingCost = SHIPPING_CALCULATED;
    EXPECT_STREQ(FormatTotalText(&a, out, sizeof out, 500, false), "Total: US $5.00 + shipping");

    // The fifth argument picks the long or the short digital text, and a zero cost gives an empty
    // text.
    a.shippingCost = SHIPPING_DIGITAL;
    EXPECT_STREQ(FormatShippingText(&a, out, sizeof out, 0, true, 0), "Digital delivery");
    EXPECT_STREQ(FormatShippingText(&a, out, sizeof out, 0, false, 0), "Digital");
    a.shippingCost = 0;
    EXPECT_STREQ(FormatShippingText(&a, out, sizeof out, 0, false, 0), "");

    // A score of -1 prints nothing. The positive share is in hundredths of a percent, so 9985
    // prints as 99.85%.
    a.sellerFeedback = -1;
    EXPECT_STREQ(FormatFeedbackText(&a, out, sizeof out), "");
    a.sellerFeedback = 1520;
    a.sellerPositiveFeedback = 9985;
    EXPECT_STREQ(FormatFeedbackText(&a, out, sizeof out),
                 "Feedback Score: 1520\r\nPositive Feedback: 99.85%");

    a.state = STATE_WON;
    a.itemFlags = IF_REMOVED_FROM_EBAY;
    EXPECT_STREQ(FormatTimeLeftText(&a, out, sizeof out), "Item Removed");
    EXPECT_STREQ(FormatEndDateText(&a, out, sizeof out), "");  // end time not read yet
}

TEST_F(AuctionTextsTest, StateIcons) {
    // Icon numbers are checked as plain values; the update request shows its own icon only when
    // the third argument is true.
    EXPECT_EQ(GetStateIcon(nullptr, 0, true), 16);
    CAuctionItem b;
    b.runtimeFlags = 0;
    b.listingKind = LISTING_FIXED_PRICE;
    b.bidGroup = 5;
    EXPECT_EQ(GetStateIcon(&b, 0, false), 20);
    b.state = STATE_PENDING_BID;
    b.listingKind = 0;
    b.bidGroup = 0;
    b.conditionalKind = COND_IF_LOST;
    EXPECT_EQ(GetStateIcon(&b, 0, false), 9);
    b.state = STATE_WON | STATE_BIT_DELETED;
    EXPECT_EQ(GetStateIcon(&b, 0, false), 65);
    b.state = STATE_OPEN;
    b.requestState = 2;
    EXPECT_EQ(GetStateIcon(&b, 0, true), 29);
    b.requestState = 0;
    b.runtimeFlags = RF_UPDATE_REQUESTED;
    EXPECT_EQ(GetStateIcon(&b, 0, true), 32);
    EXPECT_EQ(GetStateIcon(&b, 0, false), 1);
}

}  // namespace
