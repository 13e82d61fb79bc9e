// The stored pages served by the fake eBay and read through the HTTP client,
// as a refresh reads them, before they are parsed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpFixture.h"
#include "ItemPageCases.h"
#include "ItemPageTestSupport.h"
#include "PageFixtures.h"
#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "ebay/BidHistory.h"
#include "ebay/ExchangeRatePage.h"
#include "ebay/ItemPage.h"

namespace {

// Serves pages from the fixture's fake site and reads them back with the client, so each parser
// below gets a response just as a refresh does, status line and headers included.
class ItemPageFetchTest : public HttpFixture {
protected:
    // The response to a GET of the address, headers in front as the client keeps them.
    std::string Fetch(const std::string& address, const char* user = "alice") {
        auto r = Request(address, user);
        // EXPECT rather than ASSERT: a failed request is reported, but its text is still returned
        // and the loop over cases goes on.
        EXPECT_EQ(0, http_.Execute(&r)) << address;
        // The status line is searched for anywhere in the text because the headers stay in front
        // of the body.
        EXPECT_NE(std::string::npos, r.responseText.find("HTTP/1.1 200")) << address;
        return r.responseText;
    }
};

TEST_F(ItemPageFetchTest, EveryStoredItemPageGivesItsFieldsAfterAFetch) {
    std::vector<std::string> responses;
    for (const itempages::ItemCase& c : itempages::kItemCases) {
        // Site code 1 takes the UK host and any other code the US one; the page is set by path
        // alone, so the fake site serves it under either host.
        const std::string host = c.site == 1 ? "https://www.ebay.co.uk" : "https://www.ebay.com";
        site_.SetPage(std::string("/itm/") + c.itemNumber, ReadPageFixture(std::string("item/") + c.file));
        responses.push_back(Fetch(host + "/itm/" + c.itemNumber));
    }
    // ASSERT stops here unless there is one recorded request per case, because the second loop
    // pairs responses with cases by position.
    ASSERT_EQ(site_.Requests().size(), std::size(itempages::kItemCases));

    ItemPageTestEnvironment env;
    size_t i = 0;
    for (const itempages::ItemCase& c : itempages::kItemCases) {
        SCOPED_TRACE(c.file);
        CAuctionItem a = env.Auction(c.itemNumber, c.site);
        // i advances in the same order as the first loop, so responses[i] is the page fetched for
        // c.
        EXPECT_EQ(ParseItemPage(responses[i++], a, 1), c.result);
        itempages::ExpectItemFields(c, a, env);
    }
}

TEST_F(ItemPageFetchTest, ErrorPageFromTheSiteChangesNothing) {
    site_.SetPage("/itm/256012345678", ReadPageFixture("item/error_technical.html"));
    std::string response = Fetch("https://www.ebay.com/itm/256012345678");
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    const CAuctionItem before = a;
    EXPECT_EQ(ParseItemPage(response, a, 0), 269);
    ExpectSameListing(before, a);
}

TEST_F(ItemPageFetchTest, BidHistoryWhereTheUserLeadsAndWhereHeIsOutbid) {
    site_.SetPage("/bfl/viewbids/256012345678", ReadPageFixture("bids/table_user_leads.html"));
    std::string leads = Fetch("https://www.ebay.com/bfl/viewbids/256012345678");
    // SetPage replaces the page at the same path, so the second fetch reads the outbid table.
    site_.SetPage("/bfl/viewbids/256012345678", ReadPageFixture("bids/table_outbid.html"));
    std::string outbid = Fetch("https://www.ebay.com/bfl/viewbids/256012345678");

    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    // The user is set in mixed case, yet the expected high bidder below is all lower case.
    a.SetSnipeUser("SnipeUser_42", true);
    EXPECT_EQ(ParseBidStatusMessage(leads, a, true), 0);
    EXPECT_STREQ(a.highBidder, "snipeuser_42");
    EXPECT_NE(a.itemFlags & IF_MY_BID_HIGH, 0);

    CAuctionItem b = env.Auction("256012345678", 0);
    b.SetSnipeUser("snipeuser_42", true);
    EXPECT_EQ(ParseBidStatusMessage(outbid, b, true), 0);
    EXPECT_STREQ(b.highBidder, "");
    EXPECT_EQ(b.statusMark, 258);
}

TEST_F(ItemPageFetchTest, ExchangeRatesFromTheRateSite) {
    CurrencyRatesGuard saved;
    site_.SetPage("/table/", ReadPageFixture("other/rates.html"));
    // An empty user, and a query string the page was not set under: the fake site matches the path
    // /table/ alone.
    std::string response = Fetch("https://www.example.net/table/?from=USD", "");
    EXPECT_EQ(ParseCurrencyRatesPage(response), 0);
    EXPECT_DOUBLE_EQ(FindCurrency(4)->rate, 0.921345);
    EXPECT_DOUBLE_EQ(FindCurrency(2)->rate, 0.788102);
    // Currency 1 is the one that US $ prices read as in the reader tests, so rates are taken
    // against USD, the from= of the request, and its own rate is 1.0.
    EXPECT_DOUBLE_EQ(FindCurrency(1)->rate, 1.0);
}

}  // namespace
