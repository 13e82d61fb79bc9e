// The engine's bid decisions over simulated minutes: one cycle per fake second,
// a stand-in queue and an executor that posts bids only when they are still wanted.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "ScanHarness.h"
#include "core/ResultCodes.h"

namespace {

constexpr const char* kAccount = "buyer";

struct Executor {
    // Seconds between a request being added and the worker taking it, and between
    // taking it and finishing it (where a bid is posted), by type; 0 by default.
    std::map<int, int> takeDelay;
    std::map<int, int> runDelay;
    std::function<void(CAuctionItem*)> onBidPosted;
    std::function<void(CAuctionItem*)> onEndedRefresh;
    std::map<const CAuctionItem*, int> posted;
    std::map<const CAuctionItem*, int> refused;

    void Run(StubQueue& q, CManagerAuctions& m) {
        const CTime now = CTime::GetCurrentTime();
        for (size_t i = 0; i < q.requests.size(); ++i) {
            auto r = q.requests[i];
            if (r->dropped || r->done)
                continue;
            if (!r->taken && now - r->added >= takeDelay[r->type])
                r->taken = true;
            if (!r->taken || now - r->added < takeDelay[r->type] + runDelay[r->type])
                continue;
            r->done = true;
            if (r->type == BID_ITEM) {
                if (m.IsBidStillWanted(r->auction, r->serial)) {
                    ++posted[r->auction];
                    if (onBidPosted)
                        onBidPosted(r->auction);
                } else {
                    ++refused[r->auction];
                }
            } else if (r->type == REFRESH_ENDED_ITEM) {
                if (onEndedRefresh)
                    onEndedRefresh(r->auction);
            }
            r->auction->SetRequestState(0, 1);
        }
    }
};

class ScanScenario : public ::testing::Test {
protected:
    void SetUp() override {
        m.SetQueue(&q);
        m.Options().randomizeRefreshTime = true;
        m.SeedRandom(7);
        t0 = sc.Now();
    }
    void TearDown() override { m.RemoveAllItems(true); }

    CAuctionItem* Snipe(const char* number, int64_t endsIn, int lead, int group = 0) {
        CAuctionItem* a = AddAuction(m, number, t0 + endsIn);
        a->bidGroup = group;
        m.PlaceBid(a, BIDTYPE_SNIPE, 0, 5000, 1, lead, kAccount, "pw", true, false, false);
        return a;
    }
    // Runs one engine cycle per second for the given seconds; skip(s) leaves a second out.
    void RunSeconds(int seconds, const std::function<bool(int)>& skip = nullptr) {
        for (int s = 0; s < seconds; ++s) {
            if (!skip || !skip(s)) {
                tick.cycleCount++;
                m.OnCycle(&tick);
                ex.Run(q, m);
            }
            sc.clock.Advance(1000);
        }
    }
    // Seconds from the bid moment at which each request of that type was added.
    std::vector<int64_t> Offsets(const CAuctionItem* a, int type, CTime moment) {
        std::vector<int64_t> out;
        for (auto& r : q.Of(a, type)) out.push_back(r->added - moment);
        return out;
    }

    ScanClock sc;
    CManagerAuctions m;
    StubQueue q;
    Executor ex;
    AuctionTickState tick;
    CTime t0;
};

void ExpectOneEach(ScanScenario* t, const std::vector<int64_t>& pre, const std::vector<int64_t>& bid,
                   const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(pre.size(), 1u);
    EXPECT_GE(pre[0], -45);
    EXPECT_LE(pre[0], -41);
    ASSERT_EQ(bid.size(), 1u);
    EXPECT_GE(bid[0], -1);
    EXPECT_LE(bid[0], 5);
}

TEST_F(ScanScenario, SnipesGroupConditionAndRoutineAuctionsOverTenMinutes) {
    struct Case {
        const char* name;
        std::function<bool(int)> skip;
    };
    // Skipped cycles (a busy engine) must still land inside both windows.
    const Case cases[] = {{"every second", nullptr},
                          {"every third second skipped", [](int s) { return s % 3 == 2; }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.RemoveAllItems(true);
        q.requests.clear();
        q.recent.clear();
        ex.posted.clear();
        ex.refused.clear();
        t0 = sc.Now();

        CGroupItem* g = GetGroupManager().AddGroup();
        g->name = "Lenses";
        g->winningLimit = 1;

        CAuctionItem* single = Snipe("100000000001", 300, 5);
        CAuctionItem* first = Snipe("100000000002", 400, 5, g->id);
        CAuctionItem* second = Snipe("100000000003", 410, 5, g->id);
        // A conditional bid on an auction the user then loses.
        CAuctionItem* other = AddAuction(m, "100000000004", t0 + 200);
        other->bidType = BIDTYPE_BID_NOW;
        other->maxBid = 1500;
        other->SetSnipeUser(kAccount, true);
        CAuctionItem* conditional = Snipe("100000000005", 500, 5);
        conditional->SetConditionalBid(COND_IF_WON, other->itemNumber, 1);
        for (int i = 0; i < 1000; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "2%011d", i);
            CAuctionItem* r = AddAuction(m, number, t0 + 1000 + i * 97);
            r->nextUpdate = t0 + (i * 7) % 500;
        }

        ex.onBidPosted = [&](CAuctionItem* a) {
            a->SetHighBidderName(kAccount);
            m.UpdateItemStatus(a, true, true, 0, 0, false);
        };
        ex.onEndedRefresh = [&](CAuctionItem* a) {
            a->statusMark = (a == other) ? 1026 : 65;  // the other auction lost, the snipes won
            m.UpdateItemStatus(a, true, true, 0, 0, true);
        };

        const CTime singleMoment = single->GetBidTime();
        const CTime firstMoment = first->GetBidTime();
        RunSeconds(600, c.skip);

        ExpectOneEach(this, Offsets(single, PRE_BID, singleMoment), Offsets(single, BID_ITEM, singleMoment),
                      "single snipe");
        ExpectOneEach(this, Offsets(first, PRE_BID, firstMoment), Offsets(first, BID_ITEM, firstMoment),
                      "first group snipe");
        EXPECT_EQ(ex.posted[single], 1);
        EXPECT_EQ(ex.posted[first], 1);
        EXPECT_EQ(first->state, STATE_WON);

        // The group is done once the first snipe is won: the second one is cancelled.
        EXPECT_TRUE(q.Of(second, BID_ITEM).empty());
        EXPECT_EQ(ex.posted[second], 0);
        EXPECT_EQ(second->bidType, BIDTYPE_NONE);
        EXPECT_EQ(second->lastResult, CANCEL_GROUP_LIMIT);

        // The condition auction was lost, so the conditional bid went before its moment.
        EXPECT_EQ(other->state, STATE_LOST);
        EXPECT_EQ(conditional->bidType, BIDTYPE_NONE);
        EXPECT_EQ(conditional->lastResult, CANCEL_DEPENDENT_CONDITION);
        EXPECT_TRUE(q.Of(conditional, PRE_BID).empty());
        EXPECT_TRUE(q.Of(conditional, BID_ITEM).empty());

        // Routine auctions are refreshed, never bid on.
        int routine = 0;
        for (auto& r : q.requests) {
            if (r->auction->itemNumber[0] != '2')
                continue;
            EXPECT_FALSE(StubQueue::IsBidType(r->type));
            if (r->type == GET_REFRESH_ITEM)
                ++routine;
        }
        EXPECT_GE(routine, 1000);
        GetGroupManager().DeleteAllObjects();
    }
}

// The win of the first group snipe arrives after the second snipe's bid was
// queued: that bid must not be posted, whether it still waits or a worker took it.
TEST_F(ScanScenario, GroupWinCancelsABidThatIsAlreadyQueued) {
    struct Case {
        const char* name;
        int bidTakeDelay;  // seconds until a worker takes the bid
        int bidRunDelay;   // seconds the worker needs before it posts
    };
    const Case cases[] = {{"still waiting", 6, 0}, {"already taken by a worker", 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.RemoveAllItems(true);
        q.requests.clear();
        q.recent.clear();
        ex = Executor();
        t0 = sc.Now();
        CGroupItem* g = GetGroupManager().AddGroup();
        g->winningLimit = 1;
        CAuctionItem* first = Snipe("300000000001", 100, 5, g->id);
        CAuctionItem* second = Snipe("300000000002", 110, 5, g->id);

        // The first bid's result page shows the user outbid; the final refresh,
        // slowed down, reports the win only after the second bid is queued.
        ex.takeDelay[BID_ITEM] = c.bidTakeDelay;
        ex.runDelay[BID_ITEM] = c.bidRunDelay;
        ex.takeDelay[REFRESH_ENDED_ITEM] = 5;
        ex.onBidPosted = [&](CAuctionItem* a) {
            if (a == first) {
                a->SetHighBidderName("someone");
                m.UpdateItemStatus(a, true, true, 0, 0, false);
            }
        };
        ex.onEndedRefresh = [&](CAuctionItem* a) {
            if (a != first)
                return;
            a->SetHighBidderName(kAccount);
            a->statusMark = 65;
            m.UpdateItemStatus(a, true, true, 0, 0, true);
        };
        RunSeconds(130);

        EXPECT_EQ(first->state, STATE_WON);
        ASSERT_EQ(q.Of(second, BID_ITEM).size(), 1u) << "the second bid was queued before the win";
        EXPECT_EQ(ex.posted[second], 0);
        EXPECT_EQ(second->bidType, BIDTYPE_NONE);
        EXPECT_EQ(second->lastResult, CANCEL_GROUP_LIMIT);
        GetGroupManager().DeleteAllObjects();
    }
}

TEST_F(ScanScenario, ConditionStillOpenAtTheBidMomentCancelsAtTheBid) {
    CAuctionItem* other = AddAuction(m, "400000000001", t0 + 900);
    CAuctionItem* conditional = Snipe("400000000002", 100, 5);
    conditional->SetConditionalBid(COND_IF_WON, other->itemNumber, 1);
    std::vector<std::string> logged;
    m.Hooks().log = [&](int, int, int, const CAuctionItem* a, const std::string& text, bool) {
        if (a == conditional)
            logged.push_back(text);
    };
    RunSeconds(120);
    EXPECT_TRUE(q.Of(conditional, BID_ITEM).empty());
    EXPECT_EQ(q.Of(conditional, PRE_BID).size(), 1u);
    EXPECT_EQ(conditional->lastResult, CANCEL_CONDITION_NOT_MET);
    EXPECT_EQ(conditional->conditionalKind, COND_NONE);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(),
              "Conditional bid cancelled - condition not met  (condition when 400000000001 auction is won)");
}

TEST_F(ScanScenario, ReturnsMinutesToTheNextBidAndKeepsPastMomentsNear) {
    EXPECT_EQ(m.OnCycle(&tick), 360000);
    CAuctionItem* a = Snipe("500000000001", 3605, 5);
    EXPECT_EQ(m.OnCycle(&tick), 60);
    // A bid moment 100 s past still holds the housekeeping back, until 240 s.
    sc.clock.Advance((3600 + 100) * 1000LL);
    a->state = STATE_PENDING_BID;
    m.OnCycle(&tick);
    EXPECT_EQ(tick.secondsToNextBid, -100);
    sc.clock.Advance(140 * 1000LL);
    m.OnCycle(&tick);
    EXPECT_EQ(tick.secondsToNextBid, kNoBidSeconds);
}

TEST_F(ScanScenario, RefreshBeforeBidCadence) {
    struct Case {
        int setting;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {{60, {-300, -240, -180, -120, -60}},
                          {15, {-345, -330, -315, -300, -285, -270, -255, -240, -225, -210, -195, -180,
                                -165, -150, -135, -120, -105, -90,  -75,  -60,  -45,  -30,  -15}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        m.RemoveAllItems(true);
        q.requests.clear();
        m.Options().refreshBeforeBid = c.setting;
        t0 = sc.Now();
        CAuctionItem* a = Snipe("600000000001", 500, 5);
        const CTime moment = a->GetBidTime();
        for (int s = 0; s < 500; ++s) {
            m.OnCycle(&tick);
            for (auto& r : q.requests) r->done = true;  // the refreshes ran
            sc.clock.Advance(1000);
        }
        EXPECT_EQ(Offsets(a, GET_REFRESH_ITEM, moment), c.expected);
        for (auto& r : q.Of(a, GET_REFRESH_ITEM)) EXPECT_EQ(r->priority, 44);
    }
}

TEST_F(ScanScenario, EndedAuctionsAreReadOnceAndRetriedAfterTransferFailures) {
    CAuctionItem* a = AddAuction(m, "700000000001", t0 + 10);
    CAuctionItem* web = AddAuction(m, "700000000002", t0 + 10);
    web->itemFlags |= IF_WEB_SNIPE;
    web->lastUpdate = t0;
    sc.clock.Advance(13 * 1000);
    m.OnCycle(&tick);
    ASSERT_EQ(q.Of(a, REFRESH_ENDED_ITEM).size(), 1u);
    EXPECT_EQ(q.Of(a, REFRESH_ENDED_ITEM)[0]->priority, 60);
    // The web snipe asks the service for its result before the final refresh.
    ASSERT_EQ(q.Of(web, GET_WEB_BID_RESULT).size(), 0u) << "within 30 s of its last update";

    // The refresh failed with a transfer error: retried only 300 s after the last try.
    a->lastResult = 7028;
    q.requests.clear();
    sc.clock.Advance(299 * 1000);
    m.OnCycle(&tick);
    EXPECT_TRUE(q.Of(a, REFRESH_ENDED_ITEM).empty());
    sc.clock.Advance(2 * 1000);
    m.OnCycle(&tick);
    EXPECT_EQ(q.Of(a, REFRESH_ENDED_ITEM).size(), 1u);
    ASSERT_EQ(q.Of(web, GET_WEB_BID_RESULT).size(), 1u);
    EXPECT_EQ(q.Of(web, GET_WEB_BID_RESULT)[0]->chain.at(0).type, REFRESH_ENDED_ITEM);
}

// Ended but still open, by the last result left on it: a cancelled bid or a
// bid's outcome leaves the final read due at once, a failed reading of any
// kind makes it due again 300 s after the last try.
TEST_F(ScanScenario, EndedAuctionIsReadAgainWhateverItsLastResult) {
    struct Case {
        int lastResult;
        bool atOnce;
    };
    const Case cases[] = {
        {0, true},
        {CANCEL_GROUP_LIMIT, true},
        {CANCEL_GROUP_HIGH_BID, true},
        {CANCEL_CONDITION_NOT_MET, true},
        {500, true},
        {RC_BID_SERVER_ERROR, true},
        {205, false},
        {220, false},
        {7028, false},
        {201, false},
    };
    std::vector<CAuctionItem*> auctions;
    int n = 0;
    for (const Case& c : cases) {
        CAuctionItem* a = AddAuction(m, ("71000000000" + std::to_string(n++)).c_str(), t0 + 10);
        a->lastResult = c.lastResult;
        a->lastUpdate = t0;
        auctions.push_back(a);
    }
    sc.clock.Advance(13 * 1000);
    m.OnCycle(&tick);
    for (size_t i = 0; i < auctions.size(); ++i)
        EXPECT_EQ(q.Of(auctions[i], REFRESH_ENDED_ITEM).size(), cases[i].atOnce ? 1u : 0u)
            << cases[i].lastResult;
    sc.clock.Advance(290 * 1000);
    m.OnCycle(&tick);
    for (size_t i = 0; i < auctions.size(); ++i)
        EXPECT_EQ(q.Of(auctions[i], REFRESH_ENDED_ITEM).size(), 1u) << cases[i].lastResult;
}

// eBay's pages stay unreadable for an hour: the final read is tried every
// 300 s, the user is told once, and the first readable page closes the auction.
TEST_F(ScanScenario, EndedAuctionUnreadableForAnHourKeepsBeingReadAndIsReported) {
    std::vector<std::string> logged;
    m.Hooks().log = [&](int, int, int, const CAuctionItem*, const std::string& text, bool) {
        logged.push_back(text);
    };
    CAuctionItem* a = AddAuction(m, "720000000001", t0 + 10);
    bool readable = false;
    std::vector<int64_t> reads;
    ex.onEndedRefresh = [&](CAuctionItem* r) {
        reads.push_back(sc.Now() - t0);
        if (readable)
            r->state = STATE_WON;
        else
            r->lastResult = 205;
    };
    RunSeconds(3600);
    ASSERT_GE(reads.size(), 11u);
    for (size_t i = 1; i < reads.size(); ++i) EXPECT_GE(reads[i] - reads[i - 1], 300);
    EXPECT_GE(reads.back(), 3600 - 302) << "still tried at the end of the hour";
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("720000000001"), std::string::npos);

    readable = true;
    RunSeconds(302);
    EXPECT_EQ(a->state, STATE_WON);
}

TEST_F(ScanScenario, NoRoutineRefreshWithoutRandomizedRefresh) {
    m.Options().randomizeRefreshTime = false;
    CAuctionItem* a = AddAuction(m, "800000000001", t0 + 100000);
    a->nextUpdate = t0;
    sc.clock.Advance(5000);
    m.OnCycle(&tick);
    EXPECT_TRUE(q.requests.empty());
    m.Options().randomizeRefreshTime = true;
    m.OnCycle(&tick);
    EXPECT_EQ(q.Of(a, GET_REFRESH_ITEM).size(), 1u);
    // The next refresh is the half-hour interval with at most 14 s of jitter.
    EXPECT_NEAR(static_cast<double>(a->nextUpdate - sc.Now()), 1800.0, 14.0);
}

}  // namespace
