// The single readers of the item page, each on small pages that show one
// layout or one rule.
#include <gtest/gtest.h>

#include <string>

#include "ItemPageTestSupport.h"
#include "core/AuctionItem.h"
#include "ebay/ItemPage.h"
#include "ebay/ItemPagePrices.h"
#include "ebay/ItemPageSeller.h"

namespace {

// Every page also holds a readable price, yet currentPrice stays 0, which shows that a matching
// page check returns before any price is read.
TEST(ItemPageReadersTest, PageChecksComeFirstAndTheFirstTextDecides) {
    const struct {
        const char* text;
        int result;
    } cases[] = {
        {"Page Not Responding", 219},
        {"This Page Is No Longer Available", 219},
        {"Sorry, this page is not available at this time", 219},
        {"Please refresh this page on your browser or try again later", 219},
        {"currently experiencing technical difficulties and are unable to complete the process at this time", 269},
        {"Identity Assurance - Place Your Credit Card on File", 268},
        {"Place your credit card on file for identity assurance purposes", 268},
        {"A system connection error has occured. Please try again in a few moments", 263},
        {"<title>View Item Error: Service not available</title>", 263},
        {"Error Code 64: Host not available", 263},
        {"Background: The connection to the Web server was lost.", 263},
        // 219 is tested before 263 whatever their order in the page.
        {"Error Code 64: Host not available Page Not Responding", 219},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        // The check text comes first, and a price span in a bid label's window follows it, so a
        // parse that went on would set currentPrice.
        std::string page = std::string("<html><body>") + c.text +
                           "<div>Current bid: <span class=\"vi-is-prcp\">US $5.00</span></div></body></html>";
        // The state comes from the fresh record and the flags start at 0; both are passed in and
        // out.
        int state = a.state, flags = 0;
        EXPECT_EQ(ParseItemPageText(page, a, state, flags), c.result) << c.text;
        EXPECT_EQ(a.currentPrice, 0) << c.text;
    }
}

TEST(ItemPageReadersTest, MissingPageOfAClosedItemIsNotCounted) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    std::string page = "Looks like this page is missing. If you still need help, try search";
    // With the state passed as closed, the missing page gives 220 and the record's missing-page
    // count stays zero.
    int state = STATE_CLOSED, flags = 0;
    EXPECT_EQ(ParseItemPageText(page, a, state, flags), 220);
    EXPECT_EQ(a.missingPageCount, 0);
}

// Only a trailing site suffix is cut, entities are decoded and the ends are trimmed. For the tab
// case, the record's own number 256012345678 is removed and the spaces on both sides remain, so
// "Watch 256012345678 Rolex" becomes "Watch  Rolex".
TEST(ItemPageReadersTest, CleanTitleText) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Tea Set | eBay UK", "Tea Set"},
        {"Tea Set | eBay", "Tea Set"},
        {"Tea | eBay Set", "Tea | eBay Set"},  // only a suffix goes
        {"Camera - eBay", "Camera"},
        {"Lamp &amp; Shade on eBay", "Lamp & Shade"},
        {"Ford Parts :eBay Motors", "Ford Parts"},
        {"Phone - eBay Mobile", "Phone"},
        {"\tWatch 256012345678 Rolex\r\n", "Watch  Rolex"},
        {"Tom&#39;s Records", "Tom's Records"},
        {"", ""},
    };
    ItemPageTestEnvironment env;
    // One record serves every case; the item-number case shows the cleaning reads the number from
    // it.
    CAuctionItem a = env.Auction("256012345678", 0);
    for (const auto& c : cases) {
        std::string title = c.in;
        CleanTitleText(title, a);
        EXPECT_EQ(title, c.out) << c.in;
    }
}

// The sources in order: og:title, which is cleaned so its suffix goes, then the itemTitle heading
// inside mainContent with its hidden span and <wbr> dropped, then <title>, then the vi-is1-titleH1
// heading. An empty <title> gives 1, and no source at all gives 205.
TEST(ItemPageReadersTest, TitleSourcesInOrder) {
    const struct {
        const char* page;
        int result;
        const char* title;
    } cases[] = {
        {"<meta property=\"og:title\" content=\"From Graph | eBay\"></meta><title>From Title</title>", 0,
         "From Graph"},
        {"<div id=\"mainContent\"><b>x</b><h1 id=\"itemTitle\"><span class=\"g-hdn\">Details about</span>"
         "Heading<wbr>Text</h1></div><title>From Title</title>",
         0, "HeadingText"},
        {"<title>From Title</title><h1 class=\"vi-is1-titleH1\">From H1</h1>", 0, "From Title"},
        {"<h1 class=\"vi-is1-titleH1\">From H1</h1>", 0, "From H1"},
        {"<title></title>", 1, ""},
        {"<p>no title</p>", 205, ""},
    };
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    for (const auto& c : cases) {
        // Seeded with "stale" so each case shows the output is overwritten, even to empty when the
        // result is 205.
        std::string title = "stale";
        EXPECT_EQ(ParseItemTitle(c.page, title, a), c.result) << c.page;
        EXPECT_EQ(title, c.title) << c.page;
    }
}

// Amounts come out in hundredths: US $10.00 gives 1000, and EUR 1.234,56, with a dot for thousands
// and a comma for decimals, gives 123456. US $ reads as currency 1, GBP and &#163; as 2, and EUR
// as 4.
TEST(ItemPageReadersTest, PriceStages) {
    // 800 characters push the generated span beyond the window that follows a bid label.
    const std::string far(800, 'x');
    const struct {
        std::string page;
        int result;
        int current;
        int currency;
        int buyItNow;
    } cases[] = {
        // A price span shortly after a bid label wins over generated spans.
        {"Current bid: <span class=\"vi-is-prcp\">US $10.00</span><span id=\"w1-5-_bidPrice\">US $99.00</span>", 0,
         1000, 1, 0},
        // Beyond the window the generated span is used.
        {"Current bid:" + far + "<span id=\"w1-5-_bidPrice\">US $7.00</span>", 0, 700, 1, 0},
        {"{\"bidPrice\":\"US $8.25\",\"x\":1}", 0, 825, 1, 0},
        // A currency in a font element before the amount.
        {"Current bid: <span class=\"vi-is1-prcp\"><font size=\"2\">GBP</font> 7.99</span>", 0, 799, 2, 0},
        {"Current bid: <span class=\"vi-is1-prcp\">&#163;4.50</span>", 0, 450, 2, 0},
        // A bid price stays current; the sale price is the Buy It Now price.
        {"Current bid: <span class=\"vi-is-prcp\">US $20.00</span><span id=\"mm-saleDscPrc\">US $35.00</span>", 0,
         2000, 1, 3500},
        // A fixed price without a bid price is the current price too.
        {"Price: <span class=\"vi-is1-prcp\">US $15.00</span>", 0, 1500, 1, 1500},
        // The price of a sold listing replaces the current one.
        {"Winning bid: <span class=\"vi-is-prcp\">US $50.00</span> Sold For: <span class=\"vi-is1-prcd\">US "
         "$55.00</span>",
         0, 5500, 1, 5500},
        // The crossed-out former price of a discount is not read.
        {"Price: <span class=\"vi-is1-prcd\"><b class=\"old\">US $30.00</b>US $25.00<span>Discounted "
         "price</span></span>",
         0, 2500, 1, 2500},
        {"Current bid: <span class=\"vi-is-prcp\">EUR 1.234,56</span>", 0, 123456, 4, 0},
        // A price element without an amount reads no price: the page fails.
        {"Price: <span class=\"vi-is1-prcp\">See description</span>", 205, 0, 0, 0},
        {"Price: <span class=\"vi-is1-prcp\">US $0.00</span>", 205, 0, 0, 0},
        {"<p>no price at all</p>", 205, 0, 0, 0},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        // A fresh record for each case, so a failed case leaves price, currency and Buy It Now at
        // 0.
        EXPECT_EQ(ParseItemPrices(c.page, a), c.result) << c.page;
        EXPECT_EQ(a.currentPrice, c.current) << c.page;
        EXPECT_EQ(a.currencyId, c.currency) << c.page;
        EXPECT_EQ(a.buyItNowPrice, c.buyItNow) << c.page;
    }
}

// The text is read first and the page only when the text is empty. "1,234" drops its comma to give
// 1234, and "more than 10" gives 10 with more set to 1. Anything unreadable gives -1 with result
// 205.
TEST(ItemPageReadersTest, QuantityTexts) {
    const struct {
        const char* text;
        const char* page;
        int quantity;
        int more;
        int result;
    } cases[] = {
        {"more than 10", "", 10, 1, 0},
        {"last one", "", 1, 0, 0},
        {"5", "", 5, 0, 0},
        {"1,234", "", 1234, 0, 0},
        {"", "<b>More than 10 available</b>", -1, 0, 205},  // the page test is case-sensitive
        {"", "<b>more than 10 available</b>", 10, 1, 0},
        {"", "", -1, 0, 205},
        {"some", "", -1, 0, 205},
    };
    for (const auto& c : cases) {
        // Both outputs are seeded with -5; every case expects 0 or 1 and 0 or 205, so both are
        // always written.
        int more = -5, result = -5;
        EXPECT_EQ(QuantityFromText(c.text, more, c.page, result), c.quantity) << c.text;
        EXPECT_EQ(more, c.more) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
    }
}

// Per the table, flag 1 comes with a bid count, 2 with a purchased count and 8 with a remaining
// count. With status 7, the out-of-stock status of the ended-notice test, the quantity becomes the
// 3 sold. For 5 offered with 0 remaining, sold is 5 − 0 = 5. A non-numeric bid count leaves 0 and
// sets no flag.
TEST(ItemPageReadersTest, BidsAndQuantities) {
    const struct {
        const char* page;
        int listingStatus;
        int startQuantity;
        int quantity;
        int sold;
        int bids;
        int flags;
    } cases[] = {
        {"<span id=\"qtySubTxt\">5 available</span>", 0, 1, 5, 0, 0, 4},
        {"<span class=\"mqtyDiv\">Last one</span>", 0, 3, 1, 0, 0, 4},
        {"{\"totalBids\":7,\"x\":1}", 0, 1, 1, 0, 7, 1},
        {"{\"totalBids\":seven,\"x\":1}", 0, 1, 1, 0, 0, 0},
        // Out of stock: the quantity is what was sold.
        {"{\"qtyPurchased\":3,\"totalQty\":9,}", 7, 1, 3, 3, 0, 2},
        // What remains is the quantity left; of 5 offered with none left, 5 were sold.
        {"{\"totalQty\":5,\"remainingQty\":0,}", 0, 1, 0, 5, 0, 4 | 8},
        {"{\"qtyPurchased\":2,\"remainingQty\":4,}", 0, 0, 4, 2, 0, 2 | 8},
        // eBay's data of a listing that sold 5,809 of 6,212 over the years.
        {"{\"remainingQty\":403,\"totalQty\":6212,\"qtyPurchased\":5809,}", 0, 1, 403, 5809, 0, 2 | 4 | 8},
        {"<img src=\"https://pics.ebaystatic.com/aw/pics/viewitem/imgSoldCvi.png\">", 0, 1, 1, 1, 0, 0},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        a.quantity = c.startQuantity;
        int flags = 0;
        // The quantity starts from c.startQuantity, and the sold picture keeps it at 1 while
        // setting quantitySold to 1.
        ParseBidsAndQuantity(c.page, a, c.listingStatus, flags);
        EXPECT_EQ(a.quantity, c.quantity) << c.page;
        EXPECT_EQ(a.quantitySold, c.sold) << c.page;
        EXPECT_EQ(a.bidCount, c.bids) << c.page;
        EXPECT_EQ(flags, c.flags) << c.page;
    }
}

// A notice counts only inside a message block (msgPad, blueStripComp or msg yellow) and never
// inside a script. Out of stock always sets status 7, but it ends the item only while
// closeOutOfStock is on.
TEST(ItemPageReadersTest, EndedNoticeAndOutOfStock) {
    const struct {
        const char* page;
        bool closeOutOfStock;
        bool ended;
        int status;
    } cases[] = {
        {"<div class=\"msgPad\">Bidding has ended on this item.</div>", false, true, 0},
        {"<div id=\"blueStripComp\">This listing was ended by the seller</div>", false, true, 0},
        {"<div class=\"msg yellow\">This item is out of stock.</div>", false, false, 7},
        {"<div class=\"msg yellow\">This item is out of stock.</div>", true, true, 7},
        {"<div class=\"msgPad\"><img src=\"/pics/viewitem/imgEndedCvi_96x96.png\"></div>", false, true, 0},
        {"<div class=\"msgPad\">You can find more items just like it below.</div>", false, true, 0},
        {"<div class=\"msgPad\">Ships today</div>", false, false, 0},
        {"<p>Bidding has ended on this item.</p>", false, false, 0},  // outside a message block
        // A notice counts only where the page shows it, and nothing of the
        // page before is shown with the next one.
        {"<script>x</script><div class=\"msgPad\">Bidding has ended on this item.</div>", false, true, 0},
        {"<script><div class=\"msgPad\">Bidding has ended on this item.</div></script>"
         "<div class=\"msgPad\">Ships today</div>",
         false, false, 0},
    };
    for (const auto& c : cases) {
        ItemPageTestEnvironment::SetCloseOutOfStock(c.closeOutOfStock);
        // Seeded with -1; each case expects 0 or 7, so the status is always written.
        int status = -1;
        EXPECT_EQ(ParseItemEndedNotice(c.page, status), c.ended) << c.page;
        EXPECT_EQ(status, c.status) << c.page;
    }
    // No environment object lives in this test to reset the global, so it is turned off here for
    // the tests that follow.
    ItemPageTestEnvironment::SetCloseOutOfStock(false);
}

// Per the table, type 1 comes with bids, 2 with a Buy It Now button, 4 with a best-offer link, and
// 7 = 1+2+4 with all three buttons. The page flags use the bit values ParseBidsAndQuantity sets
// above: 2 with three sold gives Buy It Now, and 1 on a closed item gives an auction.
TEST(ItemPageReadersTest, ListingFormat) {
    const struct {
        const char* page;
        int state;
        int pageFlags;
        int sold;
        int bids;
        int kind;
        int type;
    } cases[] = {
        {"<b>classified ad</b> id=\"bidBtn_btn\"", 1, 0, 0, 0, 6, 0},
        {"<a id=\"binBtn_btn\">", 1, 0, 0, 0, 2, 2},
        {"<a id=\"bidBtn_btn\"><a id=\"binBtn_btn\"><a class=btn id=\"boBtn_btn\">", 1, 0, 0, 0, 1, 7},
        // The buttons' ids in the page's text (a title may say them) are no buttons.
        {"<h1>id=\"bidBtn_btn\" id=\"binBtn_btn\" id=\"boBtn_btn\"</h1>", 1, 0, 0, 0, 2, 0},
        {"", 1, 2, 3, 0, 2, 2},                 // more than one sold: Buy It Now
        {"", 1, 0, 0, 4, 1, 1},                 // bids: an auction
        {"", STATE_CLOSED, 1, 0, 0, 1, 1},      // closed with a bid count read
        {"/ws/eBayISAPI.dll?MakeBestOffer", 1, 0, 0, 0, 2, 4},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        a.quantitySold = c.sold;
        a.bidCount = c.bids;
        // The button ids count only as tag attributes; the same text inside a heading adds
        // nothing, so that case reads as a plain Buy It Now kind with type 0.
        ParseListingFormat(c.page, c.state, a, c.pageFlags);
        EXPECT_EQ(a.listingKind, c.kind) << c.page;
        EXPECT_EQ(a.listingType, c.type) << c.page;
    }
}

// data-url is read in double or single quotes after the placebid marker.
TEST(ItemPageReadersTest, PlaceBidAddress) {
    std::string address;
    EXPECT_EQ(ParsePlaceBidUrl("<a data-cta=\"placebid\" data-url=\"https://offer.ebay.com/bid?i=1\">Bid</a>", address),
              0);
    EXPECT_EQ(address, "https://offer.ebay.com/bid?i=1");
    EXPECT_EQ(ParsePlaceBidUrl("<a data-cta='placebid' data-url='https://offer.ebay.com/bid?i=2'>Bid</a>", address), 0);
    EXPECT_EQ(address, "https://offer.ebay.com/bid?i=2");
    // Without data-url the result is 205 and the earlier address is cleared, not kept.
    EXPECT_EQ(ParsePlaceBidUrl("<a data-cta=\"placebid\">Bid</a>", address), 205);
    EXPECT_EQ(address, "");
}

}  // namespace
