#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "HeldWork.h"
#include "core/AuctionItem.h"
#include "core/Syncronize.h"
#include "engine/ManagerQueue.h"
#include "platform/Clock.h"

namespace {

// The clock as a busy machine shows it: a wait whose time has come returns
// only when the test lets the waiting thread run on (opens the gate).
class LateWakingClock : public qv::Clock {
public:
    explicit LateWakingClock(qv::FakeClock& time) : time_(time) {}
    int64_t NowMs() const override { return time_.NowMs(); }
    uint64_t TickMs() const override { return time_.TickMs(); }
    bool WaitEvent(qv::Event& event, int64_t ms) override {
        const bool taken = time_.WaitEvent(event, ms);
        runOn.Hold();
        return taken;
    }
    void SleepMs(int64_t ms) override {
        qv::Event never(true, false);
        WaitEvent(never, ms);
    }
    WorkGate runOn;

private:
    qv::FakeClock& time_;
};

// A fake clock that counts the waits begun on it: each one is a wake-up of the thread once it ends.
class CountingClock : public qv::Clock {
public:
    explicit CountingClock(qv::FakeClock& time) : time_(time) {}
    int64_t NowMs() const override { return time_.NowMs(); }
    uint64_t TickMs() const override { return time_.TickMs(); }
    bool WaitEvent(qv::Event& event, int64_t ms) override {
        ++waits;
        return time_.WaitEvent(event, ms);
    }
    int WaitAnyEvent(const std::vector<qv::Event*>& events, int64_t ms) override {
        ++waits;
        return time_.WaitAnyEvent(events, ms);
    }
    void SleepMs(int64_t ms) override {
        ++waits;
        time_.SleepMs(ms);
    }
    std::atomic<int> waits{0};

private:
    qv::FakeClock& time_;
};

// A queue without its feeder thread (the tests feed it), on a fake clock.
class ManagerQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetExitEvent();
        DrainSemaphores();
    }
    void TearDown() override { DrainSemaphores(); }

    static void DrainSemaphores() {
        while (GetSyncronize().GetRequestSemaphore()->Wait(0)) {
        }
        while (GetSyncronize().GetBidRequestSemaphore()->Wait(0)) {
        }
    }

    CAuctionItem* MakeAuction(int64_t endSeconds) {
        auctions.push_back(std::make_unique<CAuctionItem>());
        auctions.back()->endTime = CTime(endSeconds);
        return auctions.back().get();
    }

    CRequest* Add(int type, void* object, int priority, CRequest* next = nullptr, int id = -1,
                  int options = 0) {
        return queue.AddRequest(0, type, object, nullptr, priority, id, next, 5, 0, 0, true, 0, options);
    }

    qv::FakeClock clock{1'750'000'000'000};
    qv::ScopedClock scoped{clock};
    std::vector<std::unique_ptr<CAuctionItem>> auctions;
    CManagerQueue queue{false};
};

TEST_F(ManagerQueueTest, LowestPriorityFirstOldestAmongEqualsAndAffinityRespected) {
    queue.OnUserLogins();
    CAuctionItem* a = MakeAuction(1);
    CAuctionItem* b = MakeAuction(2);
    CAuctionItem* c = MakeAuction(3);
    Add(GET_ITEM_IMAGE, a, PRIORITY_PICTURE);
    Add(BID_ITEM, a, PRIORITY_BID);
    Add(BUY_IT_NOW_ITEM, b, PRIORITY_BID);
    Add(SAVE_SETTINGS, nullptr, PRIORITY_SAVE, nullptr, 3);  // only worker 3 may run it
    Add(REFRESH_AFTER_BID, c, PRIORITY_REFRESH_AFTER_BID);

    std::vector<int> order;
    while (CRequest* r = queue.GetNextRequest(0, true, false)) {
        order.push_back(r->type);
        EXPECT_EQ(r->worker, 0);
        EXPECT_TRUE(r->Source & SOURCE_TAKEN);
        queue.RequestDone(0, r, 0, true);
    }
    EXPECT_EQ(order, (std::vector<int>{BID_ITEM, BUY_IT_NOW_ITEM, REFRESH_AFTER_BID, GET_ITEM_IMAGE}));
    CRequest* pinned = queue.GetNextRequest(3, true, false);
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned->type, SAVE_SETTINGS);
    queue.RequestDone(3, pinned, 0, true);
}

TEST_F(ManagerQueueTest, DuplicatesMergeIntoTheWaitingRequestTakingTheLargerNumber) {
    queue.OnUserLogins();
    CAuctionItem* a = MakeAuction(1);
    // Refreshes queued directly (as the feeder does) merge against the waiting list.
    ASSERT_NE(Add(GET_REFRESH_ITEM, a, 60, nullptr, -1, REQOPT_QUEUE_DIRECT), nullptr);
    EXPECT_EQ(Add(GET_REFRESH_ITEM, a, 44, new CRequest(0), -1, REQOPT_QUEUE_DIRECT), nullptr);
    EXPECT_EQ(queue.CountWaiting(), 1);

    CAuctionItem* b = MakeAuction(2);
    Add(REFRESH_AFTER_BID, b, 44);
    CRequest* raised = Add(REFRESH_AFTER_BID, b, 60);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->Priority, 60);
    EXPECT_EQ(queue.CountWaiting(), 2);
    // A different worker affinity is not a duplicate.
    Add(REFRESH_AFTER_BID, b, 60, nullptr, 2);
    EXPECT_EQ(queue.CountWaiting(), 3);
}

TEST_F(ManagerQueueTest, LoadsAreParkedUntilSignInThenDripFedEarliestEndFirst) {
    CAuctionItem* late = MakeAuction(3000);
    CAuctionItem* early = MakeAuction(1000);
    CAuctionItem* middle = MakeAuction(2000);
    EXPECT_EQ(Add(ADD_ITEM, late, 60), nullptr);
    EXPECT_EQ(Add(ADD_ITEM, early, 60), nullptr);
    EXPECT_EQ(Add(GET_REFRESH_ITEM, middle, 60), nullptr);
    Add(GET_CURRENCY_RATES, nullptr, PRIORITY_SAVE);  // other types are not held back
    EXPECT_EQ(queue.CountParked(), 3);
    EXPECT_EQ(queue.CountWaiting(), 1);
    EXPECT_FALSE(queue.FeedOne());

    queue.OnUserLogins();
    EXPECT_EQ(queue.CountParked(), 0);
    EXPECT_EQ(queue.CountDripFeed(), 3);
    EXPECT_EQ(early->GetRequestState(1), 4);

    std::vector<void*> fed;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.FeedOne());
        EXPECT_EQ(queue.CountWaiting(), 2 + i);
    }
    EXPECT_FALSE(queue.FeedOne());
    while (CRequest* r = queue.GetNextRequest(0, false, false)) {
        if (r->type != GET_CURRENCY_RATES)
            fed.push_back(r->object);
        queue.RequestDone(0, r, 0, true);
        clock.Advance(5000);  // keep the throttle out of the way
    }
    EXPECT_EQ(fed, (std::vector<void*>{early, middle, late}));
    EXPECT_EQ(queue.AddedCount(), 2);
}

// Refresh rounds that come faster than the drip feed lets requests in: each
// auction keeps one entry per request type, merged like a waiting duplicate.
TEST_F(ManagerQueueTest, DripFeedHoldsOneEntryPerAuctionAndType) {
    queue.OnUserLogins();
    std::vector<CAuctionItem*> list;
    for (int i = 0; i < 50; ++i) list.push_back(MakeAuction(1000 + i));
    for (int round = 0; round < 4; ++round)
        for (CAuctionItem* a : list) Add(GET_REFRESH_ITEM, a, round % 2 ? 46 : 60);
    Add(ADD_ITEM, list[0], 60);  // another type of the same auction has its own entry
    EXPECT_EQ(queue.CountDripFeed(), 51);

    // The merged entry took the larger number, as a waiting duplicate does.
    ASSERT_TRUE(queue.FeedOne());
    CRequest* first = queue.GetNextRequest(0, false, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object, list[0]);
    EXPECT_EQ(first->Priority, 60);
    queue.RequestDone(0, first, 0, true);

    // Once let in, the auction may be drip-fed again.
    Add(GET_REFRESH_ITEM, list[0], 60);
    EXPECT_EQ(queue.CountDripFeed(), 51);
}

// An ended auction's final read does not wait behind its routine refresh.
TEST_F(ManagerQueueTest, DripFedRefreshIsTakenBackOnlyWhenNothingElseStandsForTheAuction) {
    queue.OnUserLogins();
    CAuctionItem* alone = MakeAuction(1000);
    CAuctionItem* busy = MakeAuction(1001);
    CAuctionItem* chained = MakeAuction(1002);
    Add(GET_REFRESH_ITEM, alone, 60);
    Add(GET_REFRESH_ITEM, busy, 60);
    Add(BID_ITEM, busy, PRIORITY_BID);
    Add(GET_REFRESH_ITEM, chained, 60,
        new CRequest(0, GET_ITEM_IMAGE, chained, nullptr, 70, -1, 54, 0, 0, nullptr));
    EXPECT_EQ(alone->GetRequestState(1), 4);

    EXPECT_TRUE(queue.TakeBackDripFed(alone));
    EXPECT_EQ(alone->GetRequestState(1), 0);
    EXPECT_FALSE(queue.TakeBackDripFed(busy));
    EXPECT_EQ(busy->GetRequestState(1), 4);
    EXPECT_FALSE(queue.TakeBackDripFed(chained)) << "a refresh with chained work stays";
    EXPECT_EQ(queue.CountDripFeed(), 1);
    // A queued mark that no request stands for is cleared as well.
    alone->SetRequestState(4, 1);
    EXPECT_TRUE(queue.TakeBackDripFed(alone));
    EXPECT_EQ(alone->GetRequestState(1), 0);
}

TEST_F(ManagerQueueTest, FeederThreadLetsOneRequestInPerSecond) {
    CManagerQueue fed(true);
    fed.OnUserLogins();
    std::vector<std::unique_ptr<CAuctionItem>> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(std::make_unique<CAuctionItem>());
        fed.AddRequest(0, ADD_ITEM, items.back().get(), nullptr, 60, -1, nullptr, 21, 0, 0, true, 0, 0);
    }
    for (int second = 1; second <= 3; ++second) {
        ASSERT_TRUE(clock.WaitForSleepers(1));
        clock.Advance(1000);
        for (int spin = 0; spin < 2000 && fed.CountWaiting() < second; ++spin)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(fed.CountWaiting(), second);
        EXPECT_EQ(fed.CountDripFeed(), 3 - second);
    }
}

TEST_F(ManagerQueueTest, IdleFeederSleepsUntilARequestIsDripFedThenLetsItInAtItsNextSecond) {
    CountingClock counting(clock);
    qv::ScopedClock scope(counting);
    auto item = std::make_unique<CAuctionItem>();
    CManagerQueue fed(true);
    fed.OnUserLogins();
    const auto eventually = [](const std::function<bool()>& condition) {
        for (int spin = 0; spin < 2000 && !condition(); ++spin)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    };

    // Half a minute with nothing to let in: the feeder sleeps through it in one wait.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    for (int second = 0; second < 30; ++second) clock.Advance(1000);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(counting.waits.load(), 1);

    // Drip-fed half a second into a second of the feeder's: it wakes, and lets
    // the request in when that second ends, not before.
    clock.Advance(500);
    fed.AddRequest(0, ADD_ITEM, item.get(), nullptr, 60, -1, nullptr, 21, 0, 0, true, 0, 0);
    ASSERT_TRUE(eventually([&] { return counting.waits.load() == 2 && clock.Sleepers() == 1; }));
    clock.Advance(499);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(fed.CountDripFeed(), 1);
    EXPECT_EQ(fed.CountWaiting(), 0);
    clock.Advance(1);
    EXPECT_TRUE(eventually([&] { return fed.CountWaiting() == 1; }));
    EXPECT_EQ(fed.CountDripFeed(), 0);
}

TEST_F(ManagerQueueTest, ThrottleAllowsTwoLoadsPerWorkerInFiveSeconds) {
    queue.OnUserLogins();
    for (int i = 0; i < 4; ++i) Add(GET_REFRESH_ITEM, MakeAuction(i), 60, nullptr, -1, REQOPT_QUEUE_DIRECT);
    CRequest* first = queue.GetNextRequest(2, true, false);
    CRequest* second = queue.GetNextRequest(2, true, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DrainSemaphores();

    // The third is refused: the worker passes the signal on and backs off 450 ms;
    // another worker can take the request while it backs off.
    CRequest* third = reinterpret_cast<CRequest*>(1);
    std::thread worker([&] { third = queue.GetNextRequest(2, true, false); });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_TRUE(GetSyncronize().GetRequestSemaphore()->Wait(0));
    clock.Advance(CManagerQueue::ThrottleSleepMs(2));
    worker.join();
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(CManagerQueue::ThrottleSleepMs(2), 450);
    // Another worker is not held back, and worker 2 may go on 5000 ms after its first.
    CRequest* other = queue.GetNextRequest(0, true, false);
    EXPECT_NE(other, nullptr);
    clock.Advance(5000);
    EXPECT_NE(queue.GetNextRequest(2, true, false), nullptr);
    EXPECT_EQ(queue.CountInProgress(), 4);
}

// A refused refresh waits on the clock only while the back-off lasts: once its
// time has come, a worker is about to take it, though the one backing off may
// not have run on yet. Until it has, it still counts as backing off, since it
// still sleeps on the clock.
TEST_F(ManagerQueueTest, AThrottledRefreshWaitsOnTheClockOnlyUntilTheBackOffEnds) {
    queue.OnUserLogins();
    for (int i = 0; i < 3; ++i) Add(GET_REFRESH_ITEM, MakeAuction(i), 60, nullptr, -1, REQOPT_QUEUE_DIRECT);
    ASSERT_NE(queue.GetNextRequest(2, true, false), nullptr);
    ASSERT_NE(queue.GetNextRequest(2, true, false), nullptr);
    LateWakingClock late(clock);
    qv::ScopedClock lateScope(late);

    std::thread worker([&] { EXPECT_EQ(queue.GetNextRequest(2, true, false), nullptr); });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(queue.CountWaitingOnClock(), 1);
    EXPECT_EQ(queue.CountBackingOff(), 1);

    clock.Advance(CManagerQueue::ThrottleSleepMs(2));
    ASSERT_TRUE(late.runOn.WaitEntered());
    EXPECT_EQ(queue.CountWaitingOnClock(), 0)
        << "the back-off is over: the refresh waits for a worker, not the clock";
    EXPECT_EQ(queue.CountBackingOff(), 1);

    late.runOn.Open();
    worker.join();
    EXPECT_EQ(queue.CountBackingOff(), 0);
    EXPECT_EQ(queue.CountWaiting(), 1);
}

TEST_F(ManagerQueueTest, BidOnlyWorkerTakesOnlyBidsAndPrepareBids) {
    CAuctionItem* a = MakeAuction(1);
    CAuctionItem* b = MakeAuction(2);
    Add(BUY_IT_NOW_ITEM, a, PRIORITY_BID);
    Add(GET_DATETIME, nullptr, PRIORITY_CLOCK);
    EXPECT_EQ(queue.GetNextRequest(6, true, true), nullptr);
    Add(PRE_BID, b, PRIORITY_PREPARE_BID);
    EXPECT_TRUE(GetSyncronize().GetBidRequestSemaphore()->Wait(0));
    CRequest* r = queue.GetNextRequest(6, true, true);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, PRE_BID);
    EXPECT_EQ(b->GetRequestState(1), 4);
    EXPECT_EQ(GetSigninActivityState(), SIGNIN_ACTIVITY_RECENT);
    queue.RequestDone(6, r, 0, true);
}

TEST_F(ManagerQueueTest, DeleteDropsTheAuctionsRequestsEverywhere) {
    CAuctionItem* doomed = MakeAuction(1);
    CAuctionItem* kept = MakeAuction(2);
    Add(ADD_ITEM, doomed, 60);  // parked
    queue.OnUserLogins();
    Add(GET_REFRESH_ITEM, doomed, 60);  // drip-fed
    Add(BID_ITEM, doomed, PRIORITY_BID);
    Add(GET_ITEM_IMAGE, doomed, PRIORITY_PICTURE);
    // A running request of another auction whose chained request acts on the doomed one.
    Add(REFRESH_AFTER_BID, kept, 55,
        new CRequest(0, GET_ITEM_IMAGE, doomed, nullptr, 70, -1, 54, 0, 0, nullptr));
    CRequest* running = queue.GetNextRequest(0, false, false);
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->type, BID_ITEM);
    queue.RequestDone(0, running, 0, true);
    running = queue.GetNextRequest(0, false, false);
    ASSERT_EQ(running->type, REFRESH_AFTER_BID);

    Add(DELETE_ITEM, doomed, PRIORITY_DELETE);
    EXPECT_EQ(queue.CountWaiting(), 1);  // just the deletion
    EXPECT_EQ(queue.CountDripFeed(), 0);
    EXPECT_EQ(running->Next, nullptr);
    EXPECT_EQ(queue.DeleteCount(), 1);
    queue.RequestDone(0, running, 0, true);
    EXPECT_EQ(queue.CountWaiting(), 1);
}

TEST_F(ManagerQueueTest, ChainedRequestQueuedOnlyWhenAsked) {
    CAuctionItem* a = MakeAuction(1);
    Add(BID_ITEM, a, PRIORITY_BID,
        new CRequest(0, REFRESH_AFTER_BID, a, nullptr, 55, -1, 5, 0, 0,
                     new CRequest(0, GET_ITEM_IMAGE, a, nullptr, 70, -1, 54, 0, 0, nullptr)));
    CRequest* bid = queue.GetNextRequest(0, true, false);
    queue.RequestDone(0, bid, 500, true);
    ASSERT_EQ(queue.CountWaiting(), 1);
    CRequest* refresh = queue.GetNextRequest(0, true, false);
    ASSERT_EQ(refresh->type, REFRESH_AFTER_BID);
    ASSERT_NE(refresh->Next, nullptr);  // its own chain came along
    queue.RequestDone(0, refresh, 220, false);
    EXPECT_EQ(queue.CountWaiting(), 0);
    EXPECT_EQ(queue.CountInProgress(), 0);
}

TEST_F(ManagerQueueTest, BidQueuedOncePerBidMomentWithinThreeMinutes) {
    CAuctionItem* a = MakeAuction(1'750'000'100);
    a->bidType = BIDTYPE_SNIPE;
    a->snipeLeadSeconds = 5;
    EXPECT_FALSE(queue.IsBidQueued(a, PRE_BID));
    Add(PRE_BID, a, PRIORITY_PREPARE_BID);
    EXPECT_TRUE(queue.IsBidQueued(a, PRE_BID));
    EXPECT_FALSE(queue.IsBidQueued(a, BID_ITEM));
    a->snipeLeadSeconds = 8;  // a new bid moment may be queued again
    EXPECT_FALSE(queue.IsBidQueued(a, PRE_BID));
    a->snipeLeadSeconds = 5;

    clock.Advance(3 * 60 * 1000);
    Add(BID_ITEM, MakeAuction(2), PRIORITY_BID);  // adding a bid drops entries 3 minutes old
    EXPECT_FALSE(queue.IsBidQueued(a, PRE_BID));
    EXPECT_EQ(queue.CountRecentBids(), 1);
    EXPECT_EQ(queue.CountGroupBidRequests(0, nullptr), 2);
    EXPECT_EQ(queue.CountGroupBidRequests(0, a), 1);
}

TEST_F(ManagerQueueTest, PictureRefusedWhileOneRunsAndDescribe) {
    CAuctionItem* a = MakeAuction(1);
    a->SetItemNumber("123456789");
    Add(GET_ITEM_IMAGE, a, PRIORITY_PICTURE);
    CRequest* running = queue.GetNextRequest(1, true, false);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(Add(GET_ITEM_IMAGE, a, PRIORITY_PICTURE), nullptr);
    EXPECT_EQ(queue.CountWaiting(), 0);
    std::string text;
    queue.DescribeRequest(running, text, true);
    EXPECT_EQ(text.rfind("type=707 source=-2147483648 thread=1 priority=70 item=123456789 next=0 GetIt=", 0),
              0u)
        << text;
    queue.RequestDone(1, running, 0, true);
}

TEST(Request, ConstructorsCopyAndDump) {
    CRequest plain(7);
    EXPECT_EQ(plain.ID, -1);
    EXPECT_EQ(plain.Message, 5);
    EXPECT_EQ(plain.Source, 7);
    auto* chained = new CRequest(0);
    CRequest full(1, BID_ITEM, nullptr, nullptr, 15, 3, 19, 4, 5, chained);
    EXPECT_EQ(full.ID, 3);
    EXPECT_NE(
        full.DumpText().find("CRequest\r\ntype=713\tID=3\tSource=1\tPriority=15\tNext=1\tMessage=19\r\n"),
        std::string::npos);
    CRequest copy(0);
    copy.created = CTime(42);
    copy.Copy(full);
    EXPECT_EQ(copy.created, CTime(42));
    EXPECT_EQ(copy.argument2, 5);
    EXPECT_EQ(copy.DetachNext(), chained);  // shared after a copy: only one keeps it
    EXPECT_NE(copy.DumpText().find("Next=0"), std::string::npos);
}

}  // namespace
