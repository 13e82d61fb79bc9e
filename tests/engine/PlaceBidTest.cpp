// Checks before a bid, setting a bid, and the requests that follow from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScanHarness.h"

namespace {

class PlaceBidFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m.SetQueue(&q);
        // Every log text from the manager is recorded so tests can check the last bid message.
        m.Hooks().log = [this](int, int, int, const CAuctionItem*, const std::string& text, bool) {
            logged.push_back(text);
        };
        // All end times are given relative to this one reading of the scan clock.
        t0 = sc.Now();
    }
    // Removing all items after each test keeps the reused item numbers from meeting a leftover
    // auction.
    void TearDown() override { m.RemoveAllItems(true); }

    ScanClock sc;
    CManagerAuctions m;
    StubQueue q;
    std::vector<std::string> logged;
    CTime t0;
};

TEST_F(PlaceBidFixture, CheckBeforeBidTable) {
    struct Case {
        const char* name;
        int bidType;
        int64_t endsIn;
        int lead;
        int maxBid;  // price is 1000 with one bid, so the minimum next bid is above it
        bool web;
        int expected;
    };
    // Where a case breaks two rules, as the third does, the minimum-bid result is the one
    // reported; with no bid type, even an ended auction passes.
    const Case cases[] = {
        {"snipe in good time", BIDTYPE_SNIPE, 600, 10, 5000, false, CBB_OK},
        {"snipe with less time left than its lead", BIDTYPE_SNIPE, 8, 10, 5000, false, CBB_TOO_LATE},
        {"below the minimum wins over too late", BIDTYPE_SNIPE, 8, 10, 900, false, CBB_BELOW_MINIMUM},
        {"bid now after the end", BIDTYPE_BID_NOW, -1, 0, 5000, false, CBB_TOO_LATE},
        {"bid now before the end", BIDTYPE_BID_NOW, 100, 0, 5000, false, CBB_OK},
        {"no bid", BIDTYPE_NONE, -100, 0, 0, false, CBB_OK},
        {"web snipe without the member account", BIDTYPE_SNIPE, 600, 10, 5000, true, CBB_NO_WEB_ACCOUNT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same item number is used in every case; the removal at the end of the loop lets it
        // be added again.
        CAuctionItem* a = AddAuction(m, "110000000001", t0 + c.endsIn);
        EXPECT_EQ(m.CheckBeforeBid(a, c.bidType, false, 0, c.maxBid, c.lead, "buyer", false, c.web),
                  c.expected);
        m.RemoveAllItems(true);
    }
}

TEST_F(PlaceBidFixture, GroupWinningLimitAndTimingRefuseABid) {
    CGroupItem* g = GetGroupManager().AddGroup();
    // With a limit of one, a single other auction of the group that could win is enough to refuse
    // this bid.
    g->winningLimit = 1;
    CAuctionItem* other = AddAuction(m, "120000000001", t0 + 602);
    other->bidGroup = g->id;
    m.PlaceBid(other, BIDTYPE_SNIPE, 0, 5000, 1, 5, "buyer", "", true, false, false);
    CAuctionItem* a = AddAuction(m, "120000000002", t0 + 600);
    a->bidGroup = g->id;
    // The other snipe ends after this one's bid moment and bids before this one ends.
    EXPECT_EQ(m.CheckBeforeBid(a, BIDTYPE_SNIPE, false, 0, 5000, 10, "buyer", false, false), CBB_GROUP_LIMIT);
    // Once the other auction ends an hour later, its bid comes after this one ends, so the limit
    // no longer applies.
    other->endTime = t0 + 3600;
    EXPECT_EQ(m.CheckBeforeBid(a, BIDTYPE_SNIPE, false, 0, 5000, 10, "buyer", false, false), CBB_OK);
    // A won auction fills the group.
    other->state = STATE_WON;
    // With the ask flag set in the check below, the ask hook is called with the limit message;
    // answering false keeps the refusal.
    bool asked = false;
    m.Hooks().ask = [&](const std::string& text, const std::string&) {
        asked = text.rfind("Bid group winning limit already reached.", 0) == 0;
        return false;
    };
    EXPECT_EQ(m.CheckBeforeBid(a, BIDTYPE_SNIPE, false, 0, 5000, 10, "buyer", true, false), CBB_GROUP_LIMIT);
    EXPECT_TRUE(asked);
    GetGroupManager().DeleteAllObjects();
}

TEST_F(PlaceBidFixture, PrepareBidAtOnceOnlyInsideThePrepareWindow) {
    struct Case {
        int64_t secondsToMoment;
        size_t preBids;
    };
    // The auction ends secondsToMoment + 5 seconds ahead and the lead is 5, so its bid moment is
    // secondsToMoment away: at 40 s a pre-bid is queued, at 50 s none is.
    for (const Case& c : {Case{40, 1}, Case{50, 0}}) {
        SCOPED_TRACE(c.secondsToMoment);
        q.requests.clear();
        CAuctionItem* a = AddAuction(m, "130000000001", t0 + c.secondsToMoment + 5);
        m.PlaceBid(a, BIDTYPE_SNIPE, 0, 5000, 1, 5, "buyer", "", true, false, false);
        EXPECT_EQ(q.Of(a, PRE_BID).size(), c.preBids);
        EXPECT_EQ(a->state, STATE_PENDING_BID);
        m.RemoveAllItems(true);
    }
    // The message gives the amount in dollars from cents (5000 becomes $50.00) together with the
    // quantity and the lead of 5.
    EXPECT_EQ(logged.back(), "Place pending bid: price $50.00, quantity 1, time 5 ,");
}

TEST_F(PlaceBidFixture, BuyItNowQueuedAtOnceUnlessTheAuctionIsNew) {
    CAuctionItem* loaded = AddAuction(m, "140000000001", t0 + 600);
    // An auction that is already loaded gets its buy request at once, with priority 15 and a
    // refresh after the bid chained behind it.
    m.PlaceBid(loaded, BIDTYPE_BUY_IT_NOW, 0, 5000, 1, 0, "buyer", "", true, false, false);
    auto bin = q.Of(loaded, BUY_IT_NOW_ITEM);
    ASSERT_EQ(bin.size(), 1u);
    EXPECT_EQ(bin[0]->priority, 15);
    ASSERT_EQ(bin[0]->chain.size(), 1u);
    EXPECT_EQ(bin[0]->chain[0].type, REFRESH_AFTER_BID);

    CAuctionItem* fresh = AddAuction(m, "140000000002", t0 + 600);
    // RF_NEW marks an auction that has not been loaded yet, so no buy request is queued now.
    fresh->runtimeFlags |= RF_NEW;
    m.PlaceBid(fresh, BIDTYPE_BUY_IT_NOW, 0, 5000, 1, 0, "buyer", "", true, false, false);
    EXPECT_TRUE(q.Of(fresh, BUY_IT_NOW_ITEM).empty());
    // Its first load carries the purchase behind it.
    CQVArray one(fresh, false);
    // Queueing this auction's first load makes the ADD_ITEM request that carries the purchase and
    // the refresh behind it.
    m.QueueRefresh(0, one, 0, 0, true, 0, 60);
    auto add = q.Of(fresh, ADD_ITEM);
    ASSERT_EQ(add.size(), 1u);
    ASSERT_GE(add[0]->chain.size(), 2u);
    EXPECT_EQ(add[0]->chain[0].type, BUY_IT_NOW_ITEM);
    EXPECT_EQ(add[0]->chain[1].type, REFRESH_AFTER_BID);
}

TEST_F(PlaceBidFixture, ImmediatePaymentFixedPriceListingKeepsNoBid) {
    CAuctionItem* a = AddAuction(m, "150000000001", t0 + 600);
    // A fixed-price listing that requires immediate payment: the buy is refused, the bid type and
    // maximum are reset, and no request is queued.
    a->listingKind = LISTING_FIXED_PRICE;
    a->itemFlags |= IF_IMMEDIATE_PAYMENT;
    m.PlaceBid(a, BIDTYPE_BUY_IT_NOW, 0, 5000, 1, 0, "buyer", "", true, false, false);
    EXPECT_EQ(a->bidType, BIDTYPE_NONE);
    EXPECT_EQ(a->maxBid, 0);
    EXPECT_TRUE(q.requests.empty());
}

TEST_F(PlaceBidFixture, AddingSeveralQueuesPicturesAndOneResort) {
    // A folder of this test's own: other test programs run at the same time.
    std::string folder = ::testing::TempDir() + "/qv-pictures-XXXXXX";
    // mkdtemp replaces the XXXXXX in the string itself, which is why the string's own buffer is
    // passed.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    // The lambda holds its own copy of the path, so every picture lookup goes to this folder.
    GetAuctionServices().pictureFolder = [folder] { return folder; };
    CQVArray list;
    for (const char* n : {"160000000001", "160000000002", "160000000003"})
        list.Add(AddAuction(m, n, t0 + 600));
    // The return value counts the three auctions queued.
    EXPECT_EQ(m.QueueRefresh(0, list, 0, 0, true, 0, 60), 3);
    int resorts = 0;
    for (int i = 0; i < 3; ++i) {
        auto add = q.Of(static_cast<CAuctionItem*>(list.GetAt(i)), ADD_ITEM);
        ASSERT_EQ(add.size(), 1u);
        EXPECT_EQ(add[0]->message, 77);
        ASSERT_GE(add[0]->chain.size(), 1u);
        EXPECT_EQ(add[0]->chain[0].type, GET_ITEM_IMAGE);
        // A single grid resort comes at the end of the last auction's chain, rather than one for
        // each added auction.
        for (auto& link : add[0]->chain) resorts += link.type == RESORT_GRID;
        if (i == 2) {
            EXPECT_EQ(add[0]->chain.back().type, RESORT_GRID);
        }
    }
    EXPECT_EQ(resorts, 1);

    // A picture already on disk is not fetched again.
    std::ofstream(folder + "/160000000001") << "jpeg";
    // Only the request made by the next call remains to be checked.
    q.requests.clear();
    CQVArray one(list.GetAt(0), false);
    m.QueueRefresh(0, one, 0, 0, true, 0, 60);
    // A file named after the item number counts as its picture, so the chain carries no picture
    // fetch and the message differs from the one with a fetch.
    EXPECT_TRUE(q.requests.at(0)->chain.empty());
    EXPECT_EQ(q.requests.at(0)->message, 21);
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

TEST_F(PlaceBidFixture, ConditionalSnipeLogNamesItsCondition) {
    CAuctionItem* a = AddAuction(m, "170000000009", t0 + 600);
    // The bid is made conditional on item 170000000008 being lost; the log line must name that
    // condition.
    a->SetConditionalBid(COND_IF_LOST, "170000000008", 1);
    m.PlaceBid(a, BIDTYPE_SNIPE, 0, 1250, 2, 7, "buyer", "", true, false, false);
    // 1250 cents reads $12.50, with the quantity of 2 and the lead of 7 passed to PlaceBid.
    EXPECT_EQ(logged.back(),
              "Place pending bid: price $12.50, quantity 2, time 7 (condition when 170000000008 auction is lost),");
}

}  // namespace
