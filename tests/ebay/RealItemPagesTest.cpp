// Item pages as eBay served them (cut down to what the reader looks at): a
// page without a readable price is a failed read, never a success with
// zeros; a seller is only ever a user id; texts in a page's scripts decide
// nothing. And the same pages cut short anywhere, with a script that carries
// every text the reader looks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemPageTestSupport.h"
#include "PageFixtures.h"
#include "core/AuctionItem.h"
#include "core/ResultCodes.h"
#include "ebay/ItemPage.h"
#include "ebay/ItemPageSeller.h"
#include "ebay/ParserText.h"

namespace {

constexpr int kGbp = 2;

std::string Fixture(const char* file) { return ReadPageFixture(std::string("item/") + file); }

// An open auction as an earlier refresh left it.
CAuctionItem StoredAuction(ItemPageTestEnvironment& env, const char* number, int site) {
    CAuctionItem a = env.Auction(number, site);
    a.SetTitle("Stored title");
    a.state = STATE_OPEN;
    a.currentPrice = 1999;
    a.currencyId = kGbp;
    CopyFieldText(a.seller, kLongTextSize, "stored-seller");
    return a;
}

TEST(RealItemPages, FixedPriceListingOf2018IsRead) {
    ItemPageTestEnvironment env;
    std::string page = Fixture("real_2018_fixed_price.html");
    ASSERT_FALSE(page.empty());
    CAuctionItem a = env.Auction("152039917627", 0);
    ASSERT_EQ(ParseItemPage(page, a, 0), 0);
    EXPECT_EQ(a.currentPrice, 598);
    EXPECT_EQ(a.currencyId, CURRENCY_USD);
    EXPECT_STREQ(a.seller, "wowwow-shop");
    EXPECT_EQ(a.sellerFeedback, 45218);
    EXPECT_EQ(a.listingKind, LISTING_FIXED_PRICE);
    EXPECT_STREQ(a.title, "Kingston 4GB 8GB 16GB 32GB Micro SD SDHC Memory Card Class 4 TF Card");
}

// An error page served instead of the item is a failed read that keeps
// what the record had.
TEST(RealItemPages, ErrorPageFailsAndKeepsTheStoredValues) {
    ItemPageTestEnvironment env;
    std::string page = Fixture("real_2026_error_page.html");
    ASSERT_FALSE(page.empty());
    CAuctionItem a = StoredAuction(env, "267745470208", 0);
    const CAuctionItem before = a;
    EXPECT_EQ(ParseItemPage(page, a, 1), RC_MARKER_MISSING);
    ExpectSameListing(before, a);
    EXPECT_EQ(a.lastUpdate, before.lastUpdate) << "a failed read is not a refresh";
    EXPECT_EQ(a.missingPageCount, 0);
}

// The price boxes of today's layouts, cut down to the box alone.
TEST(RealItemPages, PriceBoxOfTodaysLayoutsIsRead) {
    struct Case {
        const char* file;
        const char* number;
        int site;
        int price;
        int currency;
    } cases[] = {
        {"real_2023_fixed_price.html", "133196495957", 0, 2573, CURRENCY_USD},
        {"real_2026_uk_live.html", "267745470208", 1, 259900, kGbp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ItemPageTestEnvironment env;
        std::string page = Fixture(c.file);
        CAuctionItem a = StoredAuction(env, c.number, c.site);
        EXPECT_EQ(ParseItemPage(page, a, 1), RC_OK);
        EXPECT_EQ(a.currentPrice, c.price);
        EXPECT_EQ(a.currencyId, c.currency);
        EXPECT_EQ(a.listingKind, LISTING_FIXED_PRICE);
    }
}

// The live ebay.co.uk listing carries eBay's "page is missing" banner text in
// its script data: refreshing it any number of times never counts a missing
// page nor closes it. Shown in a page of today's layouts, the text is a
// seller's (a title, the description's start): still no missing page. Shown
// in a page of the older layouts, it still is one.
TEST(RealItemPages, MissingPageTextCountsOnlyWhereThePageShowsIt) {
    ItemPageTestEnvironment env;
    const std::string live = Fixture("real_2026_uk_live.html");
    ASSERT_NE(live.find("Looks like this page is missing. If you still need help,"), std::string::npos);
    CAuctionItem a = StoredAuction(env, "267745470208", 1);
    for (int refresh = 0; refresh < 12; ++refresh) {
        std::string page = live;
        EXPECT_NE(ParseItemPage(page, a, 0), RC_ITEM_NUMBER_INCORRECT);
    }
    EXPECT_EQ(a.missingPageCount, 0);
    EXPECT_EQ(a.GetState(0), STATE_OPEN);

    const char* text = "<p>Looks like this page is missing. If you still need help, visit our help pages.</p>";
    std::string shown = live;
    shown.insert(shown.find("<body>") + 6, text);
    EXPECT_EQ(ParseItemPage(shown, a, 0), RC_OK);
    EXPECT_EQ(a.missingPageCount, 0);

    std::string older = Fixture("real_2018_fixed_price.html");
    older.insert(older.find(">", older.find("<body")) + 1, text);
    CAuctionItem b = StoredAuction(env, "152039917627", 0);
    EXPECT_EQ(ParseItemPage(older, b, 0), RC_ITEM_NUMBER_INCORRECT);
    EXPECT_EQ(b.missingPageCount, 1);
}

TEST(RealItemPages, SellerIsOnlyEverAUserId) {
    struct Case {
        const char* text;
        bool id;
    } cases[] = {
        {"wowwow-shop", true},
        {"yourfavoritetshirts", true},
        {"j.doe_99", true},
        {"a***b", true},
        {"", false},
        {"two words", false},
        {"<b>x</b>", false},
        {"name\"><script>", false},
        {"yourfavoritetshirts&excSoj=1", false},
        {"caf\xC3\xA9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsEbayUserId(c.text), c.id) << c.text;
    EXPECT_TRUE(IsEbayUserId(std::string(64, 'a')));
    EXPECT_FALSE(IsEbayUserId(std::string(65, 'a')));

    // On the 2023 page the only seller text is in the description frame's
    // address, which runs on into the rest of the page.
    ItemPageTestEnvironment env;
    const std::string page = Fixture("real_2023_fixed_price.html");
    CAuctionItem a = StoredAuction(env, "133196495957", 0);
    EXPECT_EQ(ParseSellerInfo(page, a), RC_MARKER_MISSING);
    EXPECT_STREQ(a.seller, "stored-seller");

    // A profile link whose text is markup is no seller either.
    const std::string link =
        "<div class=\"si-content\"><a href=\"https://myworld.ebay.com/x\"><span class=\"mbg-nw\">&lt;b&gt;</span></a>"
        "</div>";
    EXPECT_EQ(ParseSellerInfo(link, a), RC_MARKER_MISSING);
    EXPECT_STREQ(a.seller, "stored-seller");
}

TEST(RealItemPages, ScriptsAndStylesAreNotShown) {
    struct Case {
        const char* page;
        const char* shown;
    } cases[] = {
        {"a<script>b</script>c", "ac"},
        {"a<SCRIPT type=x>b</Script >c", "ac"},
        {"a<style>b</style>c<script>d", "ac"},
        {"a<scripts>b</scripts>c", "a<scripts>b</scripts>c"},
        {"a<script>\"</scrip\" + \"t>\" b</script>c", "ac"},
        {"a<stylesheet>b", "a<stylesheet>b"},
        {"<script", ""},
        {"a<", "a<"},
    };
    for (const Case& c : cases) EXPECT_EQ(ebay::text::WithoutScripts(c.page), c.shown) << c.page;
}

// Every text the reader looks for, in a script: none of it may count.
std::string ScriptWithEveryMarker() {
    return "<script>var t = {"
           "a:\"Page Not Responding\", b:\"This Page Is No Longer Available\","
           "c:\"Sorry, this page is not available at this time\","
           "d:\"Please refresh this page on your browser or try again later\","
           "e:\"Looks like this page is missing. If you still need help,\","
           "f:\"currently experiencing technical difficulties and are unable to complete the process at this "
           "time\","
           "g:\"Identity Assurance - Place Your Credit Card on File\","
           "h:\"A system connection error has occured. Please try again in a few moments\","
           "i:'<title>View Item Error: Service not available</title>',"
           "j:'<div id=\"blueStripComp\">This listing has ended. You won the item.</div>',"
           "k:'<div class=\"msg yellow\">Bidding has ended on this item. This item is out of stock.</div>',"
           "l:'<span class=\"msgTextAlign\">You won this auction.</span>',"
           "m:\"Classified Ad price\", n:\"for Classified Ads\","
           "o:\"This item is not available for purchase on eBay\","
           "p:\"item has been blocked due to legal restrictions in some countries\","
           "q:'<span id=\"w1-9-_bidPrice\">US $0.00</span>', r:'\"bidPrice\":\"US $0.00\",',"
           "s:'&seller=<b>someone</b>\",', u:'<span class=\"mbg-nw\"><i>x</i></span>',"
           "v:'<img src=\"pics/viewitem/imgEndedCvi_96x96.png\">',"
           "w:'<div class=\"vim x-bid-price\"><div class=x-price-primary><span>US $0.00</span></div></div>',"
           "x:'<div data-testid=d-statusmessage><span>This listing sold on Sun, Jul 26 at 5:47 PM.</span></div>',"
           "y:'<div class=x-sellercard-atf__info__about-seller><a href=/usr/x>&lt;b&gt;</a></div>'"
           "};</script>";
}

void ExpectNoMarkup(const char* field, const char* text) {
    const std::string value(text);
    EXPECT_EQ(value.find_first_of("<>"), std::string::npos) << field << ": " << value;
}

TEST(RealItemPages, PagesCutShortWithEveryMarkerInAScript) {
    const char* files[] = {"real_2018_fixed_price.html",  "real_2023_fixed_price.html",
                           "real_2026_uk_live.html",      "real_2026_error_page.html",
                           "auction_bids_2014.html",      "today_2018_fixed_price.html",
                           "today_2022_auction.html",     "today_2023_fixed_price.html",
                           "today_2026_uk.html",          "today_2026_de.html"};
    for (const char* file : files) {
        std::string full = Fixture(file);
        ASSERT_FALSE(full.empty()) << file;
        const size_t body = full.find("<body");
        full.insert(body == std::string::npos ? 0 : full.find('>', body) + 1, ScriptWithEveryMarker());
        int read = 0;
        for (int tenth = 1; tenth <= 10; ++tenth) {
            SCOPED_TRACE(std::string(file) + " cut at " + std::to_string(tenth * 10) + "%");
            ItemPageTestEnvironment env;
            CAuctionItem a = StoredAuction(env, "133196495957", 0);
            a.currentPrice = 0;
            a.currencyId = 0;
            std::string page = full.substr(0, full.size() * static_cast<size_t>(tenth) / 10);
            const int result = ParseItemPage(page, a, 0);
            if (result == 0) {
                ++read;
                EXPECT_GT(a.currentPrice, 0) << "no success with zeros";
                EXPECT_NE(a.currencyId, 0);
            }
            ExpectNoMarkup("title", a.title);
            ExpectNoMarkup("subtitle", a.Extras().subtitle);
            ExpectNoMarkup("seller", a.seller);
            ExpectNoMarkup("high bidder", a.highBidder);
            ExpectNoMarkup("location", a.location);
            ExpectNoMarkup("ships to", a.shipsTo);
            EXPECT_EQ(a.GetState(0), STATE_OPEN) << "closed by a script's text";
            EXPECT_EQ(a.siteCode, 0) << "moved to another site by a script's text";
            EXPECT_EQ(a.missingPageCount, 0);
            EXPECT_EQ(a.statusMark, 0);
            EXPECT_STRNE(a.Extras().subtitle, "Classified Ads");
        }
        if (std::string(file) != "real_2026_error_page.html") {
            EXPECT_GT(read, 0) << file << ": the whole page is still read";
        }
    }
}

}  // namespace
