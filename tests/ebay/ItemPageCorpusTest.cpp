// The stored item pages, one per page generation and case, parsed into an
// auction record: the result code and the fields each page must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageFixtures.h"
#include "core/AuctionItem.h"
#include "ebay/ItemPage.h"
#include "ItemPageCases.h"
#include "ItemPageTestSupport.h"

namespace {

using itempages::ItemCase;
using itempages::kItemCases;
using itempages::ExpectItemFields;

// Each instance parses one kItemCases page in mode 1 and checks its result and every listed field.
class ItemPageCorpus : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemPageCorpus, GivesTheFieldsOfItsPage) {
    const ItemCase& c = GetParam();
    ItemPageTestEnvironment env;
    std::string page = ReadPageFixture(std::string("item/") + c.file);
    ASSERT_FALSE(page.empty()) << c.file;
    CAuctionItem a = env.Auction(c.itemNumber, c.site);
    EXPECT_EQ(ParseItemPage(page, a, 1), c.result);
    ExpectItemFields(c, a, env);
}

// Each test is named after the file up to its first dot, so "auction_bids_2014.html" becomes
// "auction_bids_2014".
INSTANTIATE_TEST_SUITE_P(Pages, ItemPageCorpus, ::testing::ValuesIn(kItemCases),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

std::string ErrorTextOnAGoodPage() {
    std::string page = ReadPageFixture("item/auction_bids_2014.html");
    // The fixture must contain the price box: insert at npos throws std::out_of_range.
    page.insert(page.find("<div class=\"vi-price-box\">"),
                "<p class=\"err\">Please refresh this page on your browser or try again later.</p>");
    return page;
}
std::string ErrorTextOnAClassifiedPage() {
    std::string page = ReadPageFixture("item/classified_2011.html");
    // The 6 is the length of "<body>", which puts the heading right after the tag.
    page.insert(page.find("<body>") + 6, "<h2>Page Not Responding</h2>");
    return page;
}
std::string GoodPageWithoutPrice() {
    return PageWithoutLines("item/auction_bids_2014.html", {"vi-price", "Current bid"});
}
std::string GoodPageWithoutEndTime() { return PageWithoutLines("item/auction_bids_2014.html", {"vi-tm-box"}); }
std::string Fixture(const char* file) { return ReadPageFixture(std::string("item/") + file); }

// A page that must fail, with the result code it must give and the name used for its test.
struct FailingCase {
    const char* name;
    int result;
    std::string page;
};

// Error pages and pages that fail part way leave every listing field as it
// was and do not stamp the refresh.
std::vector<FailingCase> FailingCases() {
    return {
        {"page_not_responding", 219, Fixture("error_page_not_responding.html")},
        {"technical", 269, Fixture("error_technical.html")},
        {"identity", 268, Fixture("error_identity.html")},
        {"system", 263, Fixture("error_system.html")},
        // The error text wins over a page that would parse.
        {"error_with_item", 219, ErrorTextOnAGoodPage()},
        // Nor does a classified ad quoted on an error page mark the record as one.
        {"error_with_classified", 219, ErrorTextOnAClassifiedPage()},
        // Title, bids and listing kind are read before the price is missed.
        {"no_price", 205, GoodPageWithoutPrice()},
        // Everything is read before the end time is missed.
        {"no_end_time", 204, GoodPageWithoutEndTime()},
    };
}

class ItemPageFailure : public ::testing::TestWithParam<FailingCase> {};

TEST_P(ItemPageFailure, LeavesTheRecordAsItWas) {
    ItemPageTestEnvironment env;
    std::string page = GetParam().page;
    ASSERT_FALSE(page.empty());
    CAuctionItem a = env.Auction("256012345678", 0);
    a.SetTitle("Old title");
    a.currentPrice = 1000;
    a.bidCount = 2;
    // before holds the altered title, price and bids, so the comparison can show that nothing on
    // the page overwrote them.
    const CAuctionItem before = a;

    // These pages are parsed in mode 0, the corpus pages in mode 1.
    EXPECT_EQ(ParseItemPage(page, a, 0), GetParam().result);
    ExpectSameListing(before, a);
    EXPECT_EQ(a.lastUpdate, before.lastUpdate);
    EXPECT_EQ(a.missingPageCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, ItemPageFailure, ::testing::ValuesIn(FailingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ItemPageCorpusTest, MissingPageIsCountedAndElevenMissesCloseAnOpenItem) {
    ItemPageTestEnvironment env;
    const std::string missing = ReadPageFixture("item/error_page_missing.html");
    CAuctionItem a = env.Auction("256012345678", 0);
    a.SetUpdateRequested(true);
    // Every miss returns 220, adds one to missingPageCount, stamps lastUpdate and clears the
    // update request. The record stays open through ten misses and closes on the eleventh.
    for (int miss = 1; miss <= 11; ++miss) {
        std::string page = missing;
        EXPECT_EQ(ParseItemPage(page, a, 0), 220);
        EXPECT_EQ(a.missingPageCount, miss);
        EXPECT_EQ(a.lastResult, 220);
        EXPECT_EQ(a.lastUpdate, env.Now());
        EXPECT_EQ(a.runtimeFlags & RF_UPDATE_REQUESTED, 0);
        EXPECT_EQ(a.state, miss <= 10 ? STATE_OPEN : STATE_CLOSED) << miss;
    }
    // A good page in between resets the count.
    CAuctionItem b = env.Auction("256012345678", 0);
    std::string page = missing;
    // b first takes one miss, so the good page has a count of 1 to reset.
    ParseItemPage(page, b, 0);
    page = ReadPageFixture("item/auction_bids_2014.html");
    EXPECT_EQ(ParseItemPage(page, b, 0), 0);
    EXPECT_EQ(b.missingPageCount, 0);
}

TEST(ItemPageCorpusTest, ItemNotOfferedOnThisSiteSwitchesToUkOnceThenReports275) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("264000111222", 0);
    std::string page = ReadPageFixture("item/not_on_site_2014.html");
    // The first such page returns 274 and moves the record from site 0 to site 1.
    EXPECT_EQ(ParseItemPage(page, a, 0), 274);
    EXPECT_EQ(a.siteCode, 1);
    EXPECT_EQ(a.currentPrice, 0);  // nothing is taken from such a page
    page = ReadPageFixture("item/not_on_site_2014.html");
    // The second reading, now on site 1, returns 275 and leaves the site as it is.
    EXPECT_EQ(ParseItemPage(page, a, 0), 275);
    EXPECT_EQ(a.siteCode, 1);
}

TEST(ItemPageCorpusTest, OutOfStockClosesOnlyWithTheOption) {
    ItemPageTestEnvironment env;
    // The same out-of-stock page closes the listing only when the environment option is on. Either
    // way the record shows quantity equal to quantitySold.
    for (bool close : {false, true}) {
        env.SetCloseOutOfStock(close);
        CAuctionItem a = env.Auction("133987654321", 0);
        std::string page = ReadPageFixture("item/out_of_stock_2019.html");
        EXPECT_EQ(ParseItemPage(page, a, 0), 0);
        EXPECT_EQ(a.listingStatus, close ? STATE_CLOSED : STATE_OPEN);
        EXPECT_EQ(a.quantity, a.quantitySold);
    }
}

TEST(ItemPageCorpusTest, ModeTwoReopensAClosedItemWhosePageShowsItRunning) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    a.state = STATE_CLOSED;
    std::string page = ReadPageFixture("item/auction_bids_2014.html");
    // Mode 2 turns the closed state back to open when the page shows a running listing.
    EXPECT_EQ(ParseItemPage(page, a, 2), 0);
    EXPECT_EQ(a.state, STATE_OPEN);
    EXPECT_EQ(a.listingStatus, STATE_OPEN);
}

TEST(ItemPageCorpusTest, FailedParseRestoresASavedClosedState) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    const CTime savedEnd = env.ExpectedEndTime("US:Dec-01-26 12:00:00");
    a.savedState = STATE_CLOSED;
    a.savedEndTime = savedEnd;
    std::string page = ReadPageFixture("item/no_price_2014.html");
    // This page yields 205, and the saved closed state and end time are put back into state and
    // endTime. The saved fields are then reset to AuctionFarTime and 0.
    EXPECT_EQ(ParseItemPage(page, a, 1), 205);
    EXPECT_EQ(a.state, STATE_CLOSED);
    EXPECT_EQ(a.endTime, savedEnd);
    EXPECT_EQ(a.savedEndTime, AuctionFarTime());
    EXPECT_EQ(a.savedState, 0);
}

TEST(ItemPageCorpusTest, ClassifiedListingWithoutPriceGetsTheFarEndTime) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("180111222333", 0);
    // endTime is set to Now first, so the check proves the parse writes the far end time itself.
    a.endTime = env.Now();
    std::string page = ReadPageFixture("item/classified_2011.html");
    EXPECT_EQ(ParseItemPage(page, a, 0), 0);
    EXPECT_STREQ(a.Extras().subtitle, "Classified Ads");
    EXPECT_EQ(a.endTime, AuctionFarTime());
    EXPECT_EQ(a.listingKind, LISTING_CLASSIFIED);
}

}  // namespace
