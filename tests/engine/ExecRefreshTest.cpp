// The item refresh against the fake eBay over TLS: which pages it reads after
// the item page for each kind of auction and request, the other site for a
// newly added auction, the plain address, the early end of a gone item, and
// the single sign-ins from the bid history and the seller's account page.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "ExecFixture.h"
#include "core/Syncronize.h"
#include "engine/ExecWiring.h"
#include "engine/RequestTypes.h"
#include "fakes/FakePages.h"
#include "support/ItemsLockProbe.h"
#include "platform/Clock.h"
#include "platform/Sync.h"

namespace {

// The one item number every case in this file refreshes, serves and counts requests for.
constexpr const char* kItem = "140000000001";

// A bid-history page the history reader takes without asking for a sign-in.
const char* const kHistoryPage =
    "<html><head><title>Bid History | eBay</title></head><body><h1>Bid History</h1>"
    "<div class=\"statusMessage\">Bidding has not started yet</div></body></html>";

// What the item page left in the auction; the refresh decides from this.
struct Listing {
    int kind = LISTING_AUCTION;
    int quantity = 1;
    int price = 150;
    int previousPrice = 0;
    // A masked bidder name. The private and numbered forms in the case table change which pages
    // follow.
    const char* highBidder = "a***b";
    bool closed = false;
    int itemFlags = 0;
    int bidType = BIDTYPE_SNIPE;
    int runtimeFlags = 0;
    // In the table, a count of 0 brings in the seller's page, and a count above 1 stops shipping
    // rates.
    int retryCount = 1;
};

class ExecRefreshTest : public ExecFixture {
protected:
    void SetUp() override {
        ExecFixture::SetUp();
        // The program's own wiring replaces the fixture's services, including the real item-page
        // reader; the counting sign-in is then put back on top.
        InstallExecServices();
        ExecServices services = GetExecServices();
        services.signInWithBrowserProgram = [this](CSignInRecord&, const std::string& name,
                                                   const std::string&) {
            ++signIns_;
            SeedCookies(name);
            return 0;
        };
        SetExecServices(services);
        // Allows bid-history reads. One test turns this off to show the setting alone blocks them.
        globals_->refreshBidHistory = 1;
    }

    // The item page "reads" as the listing: the reader gives the code and leaves the fields.
    void ItemPageGives(int code) {
        ExecServices services = GetExecServices();
        // Every item page then parses as code without touching the record, so the refresh decides
        // from the fields Auction set.
        services.parseItemPage = [code](std::string&, CAuctionItem&, int) { return code; };
        SetExecServices(services);
    }

    std::unique_ptr<CAuctionItem> Auction(const Listing& l, const char* seller = "someone") {
        auto a = std::make_unique<CAuctionItem>();
        a->SetItemNumber(kItem);
        a->listingKind = l.kind;
        a->quantity = l.quantity;
        a->currentPrice = l.price;
        a->previousPrice = l.previousPrice;
        a->highBidder = l.highBidder;
        // A closed listing keeps the open state and adds the closed bit on top.
        a->state = l.closed ? (STATE_OPEN | STATE_BIT_CLOSED) : STATE_OPEN;
        a->itemFlags = l.itemFlags;
        a->bidType = l.bidType;
        a->runtimeFlags = l.runtimeFlags;
        a->retryCount = l.retryCount;
        a->seller = seller;
        a->shippingSource = 1;  // no shipping rates unless a case asks for them
        a->SetSnipeUser(kAccount, false);
        return a;
    }

    // Counts recorded requests with exactly this path whose query contains queryPart; an empty
    // part matches any query.
    int Count(const std::string& path, const std::string& queryPart = "") const {
        int n = 0;
        for (const fakes::RecordedRequest& r : site_.Requests())
            if (r.path == path && r.query.find(queryPart) != std::string::npos)
                ++n;
        return n;
    }
    int ItemPages() const { return Count(std::string("/itm/-/") + kItem); }
    int Histories() const { return Count(std::string("/bfl/viewbids/") + kItem); }
    // The seller's account page shares its path with other calls, so it is told apart by
    // ViewAccount in the query.
    int SellerPages() const { return Count("/ws/eBayISAPI.dll", "ViewAccount"); }
    int ShippingRates() const { return Count("/itm/getrates"); }

    // An item page the program's reader takes, for an auction ending in an hour.
    std::string GoodItemPage() const {
        fakes::FakeItem item;
        item.number = kItem;
        item.endMs = site_.NowMs() + 3600 * 1000;
        return fakes::ItemPage(item);
    }

    void ServePages() {
        site_.SetPage(std::string("/itm/-/") + kItem, GoodItemPage());
        site_.SetPage(std::string("/bfl/viewbids/") + kItem, kHistoryPage);
    }
};

// Each case runs one command on a fresh record whose item page parses as 0. It checks that exactly
// one item page was read, which of the history and the seller's page followed, that the request
// state was cleared, and that no sign-in happened.
TEST_F(ExecRefreshTest, PagesReadAfterTheItemPageFollowTheAuctionAndTheRequest) {
    struct Case {
        const char* name;
        int type;
        int value;
        Listing listing;
        bool sellerIsMine;
        bool history;
        bool sellerPage;
    };
    // Copies a default Listing and applies one change, so each case names only what differs from
    // plain.
    auto with = [](auto change) {
        Listing l;
        change(l);
        return l;
    };
    const Listing plain;
    const Case cases[] = {
        {"plain periodic refresh", GET_REFRESH_ITEM, 0, plain, true, false, false},
        {"price changed", GET_REFRESH_ITEM, 0, with([](Listing& l) { l.previousPrice = 100; }), true, true,
         false},
        {"price read before but unchanged", GET_REFRESH_ITEM, 0,
         with([](Listing& l) { l.previousPrice = 150; }), true, false, false},
        {"pages kept (0x8)", GET_REFRESH_ITEM, 0, with([](Listing& l) { l.runtimeFlags = RF_SAVE_PAGES; }),
         true, true, false},
        {"pages kept (0x200)", GET_REFRESH_ITEM, 0,
         with([](Listing& l) { l.runtimeFlags = RF_SAVE_PAGES_2; }), true, true, false},
        {"after Buy It Now, even live", GET_REFRESH_ITEM, 0, with([](Listing& l) {
             // The Buy It Now flag brings in the history even on a live auction, where a snipe
             // refresh after the bid otherwise skips it.
             l.kind = LISTING_LIVE_AUCTION;
             l.runtimeFlags = RF_AFTER_BUY_IT_NOW;
         }),
         true, true, false},
        {"full set asked for", GET_REFRESH_ITEM, 2, plain, true, true, true},
        {"newly added", ADD_ITEM, 0, plain, true, true, true},
        {"newly added live auction", ADD_ITEM, 0, with([](Listing& l) { l.kind = LISTING_LIVE_AUCTION; }),
         true, false, true},
        {"newly added classified, wide", ADD_ITEM, 0, with([](Listing& l) {
             // A classified listing on an add brings in the seller's page but not the history.
             l.kind = LISTING_CLASSIFIED;
             l.quantity = 3;
         }),
         true, false, true},
        {"price of 2.00 on a periodic refresh", GET_REFRESH_ITEM, 0, with([](Listing& l) { l.price = 200; }),
         true, false, false},
        {"price of 1.99 after the bid, no snipe", REFRESH_AFTER_BID, 0, with([](Listing& l) {
             // Read this case together with the next one. After a bid with no snipe, 199 cents
             // reads neither extra page while 200 reads both; on a periodic refresh, 200 alone
             // reads neither.
             l.price = 199;
             l.bidType = 0;
         }),
         true, false, false},
        {"price of 2.00 after the bid", REFRESH_AFTER_BID, 0, with([](Listing& l) {
             l.price = 200;
             l.bidType = 0;
         }),
         true, true, true},
        {"several for sale after the end", REFRESH_ENDED_ITEM, 0, with([](Listing& l) {
             // With 4 for sale and the auction ended, both extra pages are read.
             l.quantity = 4;
             l.bidType = 0;
         }),
         true, true, true},
        {"quantity 0 on a closed listing", GET_REFRESH_ITEM, 0, with([](Listing& l) {
             // A quantity of 0 on a closed listing reads both pages, like a private bidder on a
             // closed listing.
             l.quantity = 0;
             l.closed = true;
         }),
         true, true, true},
        {"fixed price, periodic", GET_REFRESH_ITEM, 0, with([](Listing& l) { l.kind = LISTING_FIXED_PRICE; }),
         true, false, false},
        {"private bidder, closed", GET_REFRESH_ITEM, 0, with([](Listing& l) {
             l.highBidder = "user id kept private";
             l.closed = true;
         }),
         true, true, true},
        {"numbered bidder after the bid", REFRESH_AFTER_BID, 0, with([](Listing& l) {
             l.highBidder = "Bidder 3";
             l.bidType = 0;
         }),
         true, true, true},
        {"snipe, after the bid", REFRESH_AFTER_BID, 0, plain, true, true, false},
        {"my bid high, after the end", REFRESH_ENDED_ITEM, 0, with([](Listing& l) {
             // Once my bid is high after the end, only the history is read.
             l.bidType = 0;
             l.itemFlags = IF_MY_BID_HIGH;
         }),
         true, true, false},
        {"snipe after the bid on a live auction", REFRESH_AFTER_BID, 0,
         with([](Listing& l) { l.kind = LISTING_LIVE_AUCTION; }), true, false, false},
        {"never retried", GET_REFRESH_ITEM, 0, with([](Listing& l) { l.retryCount = 0; }), true, false, true},
        {"seller is not one of my accounts", GET_REFRESH_ITEM, 2, plain, false, true, false},
        {"blocked seller", GET_REFRESH_ITEM, 2, with([](Listing& l) { l.runtimeFlags = RF_BLOCKED_SELLER; }),
         true, false, true},
    };
    ServePages();
    ItemPageGives(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared per case so the counts below are the case's own; signIns_ is not
        // reset, so it must stay 0 across the whole table.
        site_.ClearRequests();
        auto a = Auction(c.listing, c.sellerIsMine ? kAccount : "someone");
        // A nonzero request state must come back as 0, whatever pages were read.
        a->requestState = 5;
        EXPECT_EQ(0, Run(c.type, a.get(), c.value));
        EXPECT_EQ(1, ItemPages());
        EXPECT_EQ(c.history ? 1 : 0, Histories());
        EXPECT_EQ(c.sellerPage ? 1 : 0, SellerPages());
        EXPECT_EQ(0, a->requestState);
        EXPECT_EQ(0, signIns_);
    }
}

TEST_F(ExecRefreshTest, BidHistoriesAreReadOnlyWhenTheSettingAllowsIt) {
    ServePages();
    ItemPageGives(0);
    globals_->refreshBidHistory = 0;
    Listing l;
    // Both this flag and the add would read the history if the setting allowed it.
    l.runtimeFlags = RF_AFTER_BUY_IT_NOW;
    auto a = Auction(l);
    EXPECT_EQ(0, Run(ADD_ITEM, a.get()));
    EXPECT_EQ(0, Histories());
}

// Source 1 never fetches. Source 0 on an add, any nonzero value, or the snipe-account flag
// fetches. Source 2 fetches on a first retry only while no shipping cost is known. A later retry
// with none of these fetches nothing.
TEST_F(ExecRefreshTest, ShippingRatesFollowTheShippingSourceAndTheRequest) {
    struct Case {
        const char* name;
        int type;
        int value;
        int source;
        int retryCount;
        int shippingCents;
        int runtimeFlags;
        bool fetched;
    };
    const Case cases[] = {
        {"source 1 is never asked, even when added", ADD_ITEM, 2, 1, 1, 0, RF_SNIPE_ACCOUNT_SET, false},
        {"newly added", ADD_ITEM, 0, 0, 1, 0, 0, true},
        {"a value other than 0", GET_REFRESH_ITEM, 1, 3, 4, 500, 0, true},
        {"snipe account set by the user", GET_REFRESH_ITEM, 0, 3, 4, 500, RF_SNIPE_ACCOUNT_SET, true},
        {"first retry without shipping cost", GET_REFRESH_ITEM, 0, 2, 1, 0, 0, true},
        {"first retry with a shipping cost", GET_REFRESH_ITEM, 0, 2, 1, 500, 0, false},
        {"first retry, source 3", GET_REFRESH_ITEM, 0, 3, 1, 0, 0, false},
        {"later retry", GET_REFRESH_ITEM, 0, 0, 2, 0, 0, false},
    };
    ServePages();
    ItemPageGives(0);
    globals_->Users()[0]->country = 77;
    // The zip holds a space and an ampersand, so the query must encode them: %20 appears, and no
    // separate x=1 parameter does.
    globals_->Users()[0]->zip = "SW1A 1AA&x=1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site_.ClearRequests();
        Listing l;
        l.retryCount = c.retryCount;
        l.runtimeFlags = c.runtimeFlags;
        auto a = Auction(l);
        a->shippingSource = c.source;
        a->shippingCost = c.shippingCents;
        EXPECT_EQ(0, Run(c.type, a.get(), c.value));
        // A fatal check, so the index below is not reached when no request was recorded.
        ASSERT_EQ(c.fetched ? 1 : 0, ShippingRates());
        if (c.fetched) {
            const fakes::RecordedRequest r = site_.RequestsTo("/itm/getrates")[0];
            EXPECT_NE(std::string::npos, r.query.find(std::string("item=") + kItem + "&"));
            EXPECT_NE(std::string::npos, r.query.find("&country=77&"));
            // The zip code is the account's text, not a part of the address.
            EXPECT_NE(std::string::npos, r.query.find("&zipCode=SW1A%20"));
            EXPECT_EQ(std::string::npos, r.query.find("&x=1"));
            // Any fetch clears the snipe-account flag.
            EXPECT_FALSE(a->runtimeFlags & RF_SNIPE_ACCOUNT_SET);
        }
    }
}

TEST_F(ExecRefreshTest, ShippingRatesAreSkippedWhenNoCountryIsKnown) {
    ServePages();
    ItemPageGives(0);
    // With no current site and no ship country in the globals, the request has no country to send.
    ASSERT_EQ(nullptr, globals_->GetCurrentSite());
    auto a = Auction(Listing{});
    a->shippingSource = 0;
    a->runtimeFlags = RF_SNIPE_ACCOUNT_SET;
    EXPECT_EQ(0, Run(ADD_ITEM, a.get()));
    EXPECT_EQ(0, ShippingRates());
    // Nothing was asked, so the request for it stands.
    EXPECT_TRUE(a->runtimeFlags & RF_SNIPE_ACCOUNT_SET);

    // With a ship country set, the same record now fetches even on a periodic refresh with value
    // 0, because the flag survived the first run; the query carries that country.
    globals_->shipCountry = 3;
    EXPECT_EQ(0, Run(GET_REFRESH_ITEM, a.get()));
    ASSERT_EQ(1, ShippingRates());
    EXPECT_NE(std::string::npos, site_.RequestsTo("/itm/getrates")[0].query.find("&country=3&"));
}

TEST_F(ExecRefreshTest, GoneItemEndsTheRefreshAfterTheItemPage) {
    site_.SetPage(std::string("/itm/-/") + kItem,
                  "<html><body>Looks like this page is missing. If you still need help, ...</body></html>");
    site_.SetPage(std::string("/bfl/viewbids/") + kItem, kHistoryPage);
    Listing l;
    l.previousPrice = 100;  // would read the history
    auto a = Auction(l, kAccount);
    a->shippingSource = 0;
    a->runtimeFlags = RF_SNIPE_ACCOUNT_SET;  // would read the shipping rates
    a->requestState = 5;
    // Even with value 2, a changed price and the shipping flag, a missing page ends the refresh at
    // 220 after the one item page.
    EXPECT_EQ(220, Run(GET_REFRESH_ITEM, a.get(), 2));
    EXPECT_EQ(1, ItemPages());
    EXPECT_EQ(0, Histories() + SellerPages() + ShippingRates());
    EXPECT_EQ(220, a->lastResult);
}

// The item page on each site, by the Host the request was sent to.
void ServeItemBySite(fakes::FakeEbay& site, std::string usPage, std::string ukPage) {
    site.AddRoute("GET", std::string("/itm/-/") + kItem,
                  [us = std::move(usPage), uk = std::move(ukPage)](const httplib::Request& req,
                                                                   httplib::Response& res) {
                      // Picks the page by the Host header, so one route serves both sites.
                      const bool onUk = req.get_header_value("Host").find("ebay.co.uk") != std::string::npos;
                      res.set_content(onUk ? uk : us, "text/html; charset=utf-8");
                  });
}

std::vector<std::string> ItemPageHosts(const fakes::FakeEbay& site) {
    std::vector<std::string> hosts;
    for (const fakes::RecordedRequest& r : site.RequestsTo(std::string("/itm/-/") + kItem))
        hosts.push_back(r.host);
    return hosts;
}

const std::string kMissingPage =
    "<html><body>Looks like this page is missing. If you still need help,</body></html>";
const std::string kNotOnSitePage =
    "<html><body><div>This item is not available for purchase on eBay.com</div></body></html>";
const std::string kUnreadablePage = "<html><body>Nothing of an item here</body></html>";

TEST_F(ExecRefreshTest, AddedItemMissingOnItsSiteIsTriedOnceOnTheOther) {
    struct Case {
        const char* name;
        std::string usPage;
        std::string ukPage;
        int result;
        std::vector<std::string> hosts;
        int siteCode;
    };
    const std::string good = GoodItemPage();
    site_.SetPage(std::string("/bfl/viewbids/") + kItem, kHistoryPage);
    const Case cases[] = {
        {"missing, found on the UK site", kMissingPage, good, 0, {"www.ebay.com", "www.ebay.co.uk"}, 1},
        {"not offered on the US site", kNotOnSitePage, good, 0, {"www.ebay.com", "www.ebay.co.uk"}, 1},
        {"missing on both", kMissingPage, kMissingPage, 220, {"www.ebay.com", "www.ebay.co.uk"}, 1},
        {"missing, unreadable on the other",
         kMissingPage,
         kUnreadablePage,
         220,
         {"www.ebay.com", "www.ebay.co.uk"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeEbay& site = site_;
        site.ClearRequests();
        // Each case installs its own pair of pages for the item path before the add.
        ServeItemBySite(site, c.usPage, c.ukPage);
        auto a = Auction(Listing{});
        // Site 0 is tried first; on a missing or not-offered page, the other site is asked exactly
        // once.
        a->siteCode = 0;
        a->listingKind = LISTING_AUCTION;
        const int result = Run(ADD_ITEM, a.get());
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.hosts, ItemPageHosts(site));
        // The site code ends at 1 in every case, even when both sites fail.
        EXPECT_EQ(c.siteCode, a->siteCode);
        if (c.result == 220) {
            EXPECT_EQ(0, Histories() + SellerPages() + ShippingRates());
        }
    }
}

// eBay answers an item number it does not know with 404 and its missing page:
// that page counts as missing whatever its status. A 404 of any other body (a
// proxy's, an edge's) is a failed reading, except for a number just added that
// was never read and holds nothing of the user's: for that one it is eBay not
// knowing the number, and both sites are asked.
TEST_F(ExecRefreshTest, OnlyEbaysMissingPageOrABare404OfAFreshNumberIsMissing) {
    const std::string bare404 =
        "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n<center><h1>404 Not Found</h1>"
        "</center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
    const std::vector<std::string> bothSites = {"www.ebay.com", "www.ebay.co.uk"};
    const std::vector<std::string> usOnly = {"www.ebay.com"};
    struct Case {
        const char* name;
        int type;
        const std::string& body;
        std::function<void(CAuctionItem&)> record;
        int result;
        std::vector<std::string> hosts;
    };
    // A record with no bid type and nothing else the user set counts as never read. In the table,
    // a note, a known currency or a known end each make it count as read.
    const auto fresh = [](CAuctionItem& a) { a.bidType = BIDTYPE_NONE; };
    const Case cases[] = {
        {"eBay's page, number just added", ADD_ITEM, kMissingPage, fresh, 220, bothSites},
        {"eBay's page, snipe refreshed", GET_REFRESH_ITEM, kMissingPage, [](CAuctionItem&) {}, 220, usOnly},
        {"eBay's page, added with a snipe", ADD_ITEM, kMissingPage, [](CAuctionItem&) {}, 220, bothSites},
        {"bare 404, number just added", ADD_ITEM, bare404, fresh, 220, bothSites},
        {"bare 404, added with a snipe", ADD_ITEM, bare404, [](CAuctionItem&) {}, 205, usOnly},
        {"bare 404, added with a note", ADD_ITEM, bare404,
         [](CAuctionItem& a) {
             a.bidType = BIDTYPE_NONE;
             a.SetNotes("gift for Ann");
         },
         205, usOnly},
        {"bare 404, added, its currency known", ADD_ITEM, bare404,
         [](CAuctionItem& a) {
             a.bidType = BIDTYPE_NONE;
             a.SetCurrencyId(1);
         },
         205, usOnly},
        {"bare 404, added, its end known", ADD_ITEM, bare404,
         [&](CAuctionItem& a) {
             a.bidType = BIDTYPE_NONE;
             // The end is given in seconds, one hour past the fake's clock.
             a.SetEndTime(CTime(site_.NowMs() / 1000 + 3600));
         },
         205, usOnly},
        {"bare 404, snipe refreshed", GET_REFRESH_ITEM, bare404, [](CAuctionItem&) {}, 205, usOnly},
        {"bare 404, never read, refreshed", GET_REFRESH_ITEM, bare404, fresh, 205, usOnly},
    };
    site_.SetPage(std::string("/bfl/viewbids/") + kItem, kHistoryPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site_.ClearRequests();
        site_.ClearFaults();
        // The fault answers every GET of the item path with status 404 and the case's body, in
        // place of a normal page.
        fakes::Fault answer;
        answer.method = "GET";
        answer.pathRegex = std::string("/itm/-/") + kItem;
        answer.status = 404;
        answer.body = c.body;
        site_.AddFault(answer);
        Listing l;
        l.previousPrice = 100;  // would read the history
        auto a = Auction(l, kAccount);
        c.record(*a);
        EXPECT_EQ(c.result, Run(c.type, a.get()));
        EXPECT_EQ(c.hosts, ItemPageHosts(site_));
        EXPECT_EQ(c.result, a->lastResult);
        // Only a 220 raises the missing-page count; a 205 leaves it at 0.
        EXPECT_EQ(c.result == 220, a->missingPageCount > 0) << a->missingPageCount;
        if (c.result == 220) {
            EXPECT_EQ(0, Histories() + SellerPages() + ShippingRates());
        }
    }
}

TEST_F(ExecRefreshTest, PeriodicRefreshOfAMissingItemDoesNotTryTheOtherSite) {
    ServeItemBySite(site_, kMissingPage, GoodItemPage());
    auto a = Auction(Listing{});
    EXPECT_EQ(220, Run(GET_REFRESH_ITEM, a.get()));
    // A periodic refresh asks only the record's own site, and the site code stays 0.
    EXPECT_EQ(std::vector<std::string>{"www.ebay.com"}, ItemPageHosts(site_));
    EXPECT_EQ(0, a->siteCode);
}

TEST_F(ExecRefreshTest, UnreadablePageIsReadAgainFromThePlainAddress) {
    ServePages();
    int calls = 0;
    bool readableAtAll = true;
    ExecServices services = GetExecServices();
    services.parseItemPage = [&](std::string&, CAuctionItem&, int) {
        // The first call always gives 204. Later calls give 0 until readableAtAll is cleared, so
        // in the first run the second read succeeds.
        return ++calls == 1 || !readableAtAll ? 204 : 0;
    };
    SetExecServices(services);
    auto a = Auction(Listing{});
    EXPECT_EQ(0, Run(GET_REFRESH_ITEM, a.get()));
    const auto pages = site_.RequestsTo(std::string("/itm/-/") + kItem);
    ASSERT_EQ(2u, pages.size());
    // The first read carries these query parameters; the second asks for the plain address with no
    // query.
    EXPECT_EQ("nordt=true&rt=nc", pages[0].query);
    EXPECT_EQ("", pages[1].query);
    EXPECT_EQ(0, a->lastResult);

    // Still unreadable: that result stands.
    site_.ClearRequests();
    readableAtAll = false;
    // Both reads now give 204, so two item pages are asked for, and 204 is both returned and
    // stored.
    EXPECT_EQ(204, Run(GET_REFRESH_ITEM, a.get()));
    EXPECT_EQ(2, ItemPages());
    EXPECT_EQ(204, a->lastResult);
}

TEST_F(ExecRefreshTest, BidHistoryAskingForASignInSignsInOnceAndStartsAgain) {
    struct Case {
        const char* name;
        bool signedInAfter;  // the history page is readable after the sign-in
        int histories;
    };
    const Case cases[] = {
        {"readable after the sign-in", true, 2},
        {"still a sign-in page", false, 2},
    };
    ItemPageGives(0);
    site_.SetPage(std::string("/itm/-/") + kItem, "<html>item</html>");
    std::atomic<int> served{0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site_.ClearRequests();
        signIns_ = 0;
        served = 0;
        site_.AddRoute("GET", std::string("/bfl/viewbids/") + kItem,
                       [&served, &c](const httplib::Request&, httplib::Response& res) {
                           // served counts responses. The first is always the sign-in page; later
                           // ones are the history only when the case says so.
                           const bool signInPage = served++ == 0 || !c.signedInAfter;
                           res.set_content(signInPage ? fakes::SignInPage() : std::string(kHistoryPage),
                                           "text/html");
                       });
        Listing l;
        l.previousPrice = 100;
        auto a = Auction(l);
        EXPECT_EQ(0, Run(GET_REFRESH_ITEM, a.get()));
        // There is one sign-in whatever the second history shows, and the refresh starts again
        // from the item page, hence two item pages and two histories.
        EXPECT_EQ(1, signIns_);
        EXPECT_EQ(2, ItemPages());
        EXPECT_EQ(c.histories, Histories());
    }
}

TEST_F(ExecRefreshTest, VerificationAskedOnTheBidHistoryIsTheRefreshsResult) {
    ItemPageGives(0);
    site_.SetPage(std::string("/itm/-/") + kItem, "<html>item</html>");
    site_.SetPage(std::string("/bfl/viewbids/") + kItem,
                  "<html><body>Please enter a verification code to continue</body></html>");
    Listing l;
    l.previousPrice = 100;
    auto a = Auction(l);
    // A verification request on the history becomes the result at once: no sign-in and no second
    // history.
    EXPECT_EQ(279, Run(GET_REFRESH_ITEM, a.get()));
    EXPECT_EQ(1, Histories());
    EXPECT_EQ(0, signIns_);
}

TEST_F(ExecRefreshTest, SellerPageAskingForASignInSignsTheSellerInOnce) {
    ServePages();
    ItemPageGives(0);
    // This route always answers with the same page, which has a header and no account content.
    site_.AddRoute("GET", "/ws/eBayISAPI.dll", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><h1>View Account Status</h1></body></html>", "text/html");
    });
    auto a = Auction(Listing{}, kAccount);
    EXPECT_EQ(0, Run(GET_REFRESH_ITEM, a.get(), 2));
    // One sign-in and one more ask, then the refresh stops and still returns 0.
    EXPECT_EQ(2, SellerPages());
    EXPECT_EQ(1, signIns_);
    const auto pages = site_.RequestsTo("/ws/eBayISAPI.dll");
    ASSERT_FALSE(pages.empty());
    // The first ask names the seller's account and the item.
    EXPECT_NE(
        std::string::npos,
        pages[0].query.find(std::string("userid=bob&daysback=-4&acctpagetype=0&itemId=") + kItem + "&"));
}

TEST_F(ExecRefreshTest, SellerWithoutAPasswordIsNotAsked) {
    ServePages();
    ItemPageGives(0);
    // With the seller's password cleared, no seller's page is asked for, even with value 2.
    globals_->Users()[0]->password.clear();
    auto a = Auction(Listing{}, kAccount);
    EXPECT_EQ(0, Run(GET_REFRESH_ITEM, a.get(), 2));
    EXPECT_EQ(0, SellerPages());
}

TEST_F(ExecRefreshTest, FailedItemTransferIsKeptAndReturned) {
    ServePages();
    ItemPageGives(0);
    // Nothing listens on the item host's port.
    LeadNowhere("dead.ebay.com", 443);
    ExecHosts hosts = GetExecHosts();
    hosts.itemHost = "dead.ebay.com";
    SetExecHosts(hosts);
    auto a = Auction(Listing{});
    a->lastResult = 0;
    const int result = Run(GET_REFRESH_ITEM, a.get());
    // The default hosts are restored right after the run.
    SetExecHosts(ExecHosts{});
    // A failed transfer gives a result between 7000 and 8000, which is also stored in lastResult;
    // lastResult was seeded with 0 so the change shows.
    EXPECT_GT(result, 7000);
    EXPECT_LT(result, 8000);
    EXPECT_EQ(result, a->lastResult);
    EXPECT_EQ(0, a->requestState);
}

TEST_F(ExecRefreshTest, ItemPageThatCouldNotBeStoredIsNotReportedAsRead) {
    // Another thread keeps the items lock from just before the page arrives
    // until well after the refresh gave up waiting for it.
    ItemPageGives(0);
    const int64_t saved = CSyncronize::WaitLimitMs(LOCK_ITEMS);
    // The refresh waits at most 100 ms for the items lock, far less than the 1500 ms the holder
    // keeps it.
    GetSyncronize().SetWaitLimitMs(LOCK_ITEMS, 100);
    qv::Event take(true, false), taken(true, false);
    // The holder waits until the page is being served, then takes the lock and keeps it for 1500
    // ms.
    std::thread holder([&] {
        if (!take.Wait(10'000))
            return;
        ASSERT_TRUE(GlobalLock(LOCK_ITEMS));
        taken.Set();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        GlobalUnlock(LOCK_ITEMS);
    });
    site_.AddRoute("GET", std::string("/itm/-/") + kItem,
                   [&](const httplib::Request&, httplib::Response& res) {
                       take.Set();
                       // The response is held back until the lock is taken, so the page arrives
                       // while the refresh cannot store it.
                       taken.Wait(10'000);
                       res.set_content("<html>item</html>", "text/html");
                   });
    auto a = Auction(Listing{});
    // Seeded with 7 so the run has something to replace.
    a->lastResult = 7;
    const int result = Run(GET_REFRESH_ITEM, a.get());
    // Set again so the holder does not sit out its 10-second wait if the route never ran.
    take.Set();
    holder.join();
    GetSyncronize().SetWaitLimitMs(LOCK_ITEMS, saved);
    // 212 is expected for a page that could not be stored, and the request state must still be
    // cleared.
    EXPECT_EQ(212, result);
    EXPECT_EQ(0, a->requestState);
}

TEST_F(ExecRefreshTest, EveryPageIsReadWithTheItemsLockFree) {
    ServePages();
    site_.SetPage("/ws/eBayISAPI.dll", "<html><body>account</body></html>");
    // A minimal rates body, so the shipping-rates reader is reached.
    site_.SetPage("/itm/getrates", "jQuery({})");
    globals_->Users()[0]->country = 77;
    std::map<std::string, bool> lockFree;
    ExecServices services = GetExecServices();
    // real is copied when the lambda is made, before the member is replaced, so calling it does
    // not call this wrapper again.
    services.parseItemPage = [&, real = services.parseItemPage](std::string& page, CAuctionItem& a, int value) {
        // Each reader records whether another thread could take the items lock while that page was
        // being read.
        lockFree["item page"] = OtherThreadTakesTheItemsLock();
        return real(page, a, value);
    };
    services.parseBidStatusMessage = [&](std::string&, CAuctionItem&, bool) {
        lockFree["bid history"] = OtherThreadTakesTheItemsLock();
        return 0;
    };
    services.parseSellerAccountPage = [&](std::string&, CAuctionItem&) {
        lockFree["seller's account page"] = OtherThreadTakesTheItemsLock();
        return 0;
    };
    services.parseShippingRates = [&](std::string&, CAuctionItem&) {
        lockFree["shipping rates"] = OtherThreadTakesTheItemsLock();
        return 0;
    };
    SetExecServices(services);
    auto a = Auction(Listing{}, kAccount);
    a->shippingSource = 0;
    // Value 2, the seller being the account and shipping source 0 together bring in all four pages
    // in one run.
    EXPECT_EQ(0, Run(GET_REFRESH_ITEM, a.get(), 2));
    const std::map<std::string, bool> expected = {
        {"item page", true}, {"bid history", true}, {"seller's account page", true}, {"shipping rates", true}};
    EXPECT_EQ(expected, lockFree);
    // What the item page gave is in the auction.
    EXPECT_EQ("Test item", a->title.str());
    EXPECT_EQ(1250, a->currentPrice);
}

TEST_F(ExecRefreshTest, WhatTheUserChangesWhileTheItemPageIsReadIsKept) {
    ServePages();
    auto a = Auction(Listing{});
    int reads = 0;
    ExecServices services = GetExecServices();
    services.parseItemPage = [&, real = services.parseItemPage](std::string& page, CAuctionItem& record,
                                                                 int value) {
        // The property dialog stores the user's changes while the first reading is under way.
        if (++reads == 1)
            EXPECT_TRUE(OtherThreadTakesTheItemsLock([&] {
                a->maxBid = 4500;
                a->SetNotes("check the shutter");
                a->bidGroup = 7;
                a->snipeLeadSeconds = 9;
            }));
        return real(page, record, value);
    };
    SetExecServices(services);
    EXPECT_EQ(0, Run(GET_REFRESH_ITEM, a.get()));
    // The user's edits survive the refresh's write-back, next to the title, price and bid count
    // the page gave.
    EXPECT_EQ(4500, a->maxBid);
    EXPECT_EQ("check the shutter", a->Extras().notes.str());
    EXPECT_EQ(7, a->bidGroup);
    EXPECT_EQ(9, a->snipeLeadSeconds);
    // And the page's fields landed all the same.
    EXPECT_EQ("Test item", a->title.str());
    EXPECT_EQ(1250, a->currentPrice);
    EXPECT_EQ(3, a->bidCount);
    EXPECT_EQ(0, a->lastResult);
}

}  // namespace
