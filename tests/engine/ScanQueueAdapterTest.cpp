// The auction manager on the program's request queue.
#include <gtest/gtest.h>

#include "ScanHarness.h"
#include "engine/AuctionEngineBridge.h"
#include "engine/AuctionQueueAdapter.h"
#include "engine/EngineEnvironment.h"
#include "engine/ManagerQueue.h"
#include "engine/Request.h"

namespace {

// Two snipes ending in 3 s are queued together and a worker takes one of them. The test checks
// that the cancellation removes only bid requests from the queue, leaves the user's refresh in
// place, and marks the taken bid as unwanted.
TEST(ScanQueueAdapter, CancelledBidLeavesTheQueueAndATakenOneIsRefused) {
    ScanClock sc;
    CManagerQueue queue(false);
    CAuctionQueueAdapter adapter(queue);
    CManagerAuctions m;
    m.SetQueue(&adapter);
    CAuctionItem* waiting = AddAuction(m, "220000000001", sc.Now() + 3);
    CAuctionItem* taken = AddAuction(m, "220000000002", sc.Now() + 3);
    for (CAuctionItem* a : {waiting, taken})
        m.PlaceBid(a, BIDTYPE_SNIPE, 0, 5000, 1, 5, "buyer", "", true, false, false);
    CQVArray both;
    both.Add(taken);
    both.Add(waiting);
    EXPECT_EQ(m.QueueBids(0, both, 0, 0, true), 2);
    EXPECT_TRUE(adapter.IsBidQueued(waiting, BID_ITEM));
    EXPECT_EQ(adapter.CountGroupBidRequests(0, nullptr), 4);  // a prepare-bid and a bid each

    // The test expects the auction added first to the array to be handed out first, with a
    // REFRESH_AFTER_BID chained behind it.
    CRequest* running = queue.GetNextRequest(0, true, true);
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->object, taken);
    ASSERT_NE(running->Next, nullptr);
    EXPECT_EQ(running->Next->type, REFRESH_AFTER_BID);
    // The running request's argument2 is passed as the bid serial. Once the cancellation has run,
    // the same serial is no longer wanted.
    EXPECT_TRUE(m.IsBidStillWanted(taken, static_cast<uint32_t>(running->argument2)));

    // A refresh of the auction whose bid still waits, queued by the user.
    queue.AddRequest(0, REFRESH_ENDED_ITEM, waiting, nullptr, 60, -1, nullptr, 5, 0, 0, true, 0, 0);
    // After this cancellation the only waiting request left is the user's refresh. The taken bid
    // is already out of the queue.
    m.CancelPendingBids(0, both, true, CANCEL_GROUP_LIMIT, false, true, nullptr);
    EXPECT_EQ(queue.CountWaiting(), 1) << "only the bid requests go";
    // requestState 4 is the value seen after queuing at 294. It stays 4 here because the refresh
    // is still queued.
    EXPECT_EQ(waiting->requestState, 4) << "the refresh still stands for it";
    EXPECT_FALSE(m.IsBidStillWanted(taken, static_cast<uint32_t>(running->argument2)));
    // The worker refuses the taken bid and queues nothing behind it.
    queue.RequestDone(0, running, 0, false);
    EXPECT_EQ(queue.CountWaiting(), 1);
    m.RemoveAllItems(true);
}

// A cancelled bid that was all an auction had queued leaves it idle, so the
// scan reads it when it ends; its drip-fed refresh is never dropped with the bid.
TEST(ScanQueueAdapter, CancelledBidLeavesNoQueuedMarkWithoutARequest) {
    ScanClock sc;
    CManagerQueue queue(false);
    CAuctionQueueAdapter adapter(queue);
    queue.OnUserLogins();
    CManagerAuctions m;
    m.SetQueue(&adapter);
    CAuctionItem* alone = AddAuction(m, "221000000001", sc.Now() + 3);
    CAuctionItem* refreshed = AddAuction(m, "221000000002", sc.Now() + 3);
    for (CAuctionItem* a : {alone, refreshed}) {
        m.PlaceBid(a, BIDTYPE_SNIPE, 0, 5000, 1, 5, "buyer", "", true, false, false);
        CQVArray one(a, false);
        m.QueueBids(0, one, 0, 0, true);
        EXPECT_EQ(a->requestState, 4);
    }
    CQVArray routine(refreshed, false);
    // A routine GET_REFRESH_ITEM at priority 60 goes into the drip feed rather than the waiting
    // queue.
    m.QueueRefresh(0, routine, 0, 0, false, GET_REFRESH_ITEM, 60);
    ASSERT_EQ(queue.CountDripFeed(), 1);

    CQVArray both;
    both.Add(alone);
    both.Add(refreshed);
    // alone loses its only requests, so its requestState drops to 0 and lastResult keeps the
    // cancel reason. refreshed stays at 4 because of its drip-fed refresh.
    m.CancelPendingBids(0, both, true, CANCEL_GROUP_LIMIT, false, true, nullptr);
    EXPECT_EQ(queue.CountWaiting(), 0);
    EXPECT_EQ(queue.CountDripFeed(), 1);
    EXPECT_EQ(alone->requestState, 0);
    EXPECT_EQ(refreshed->requestState, 4);
    EXPECT_EQ(alone->lastResult, CANCEL_GROUP_LIMIT);
    m.RemoveAllItems(true);
}

}  // namespace

namespace {

TEST(ScanQueueAdapter, BridgeHandsTheScanResultToTheCycleAndChecksBidRequests) {
    ScanClock sc;
    CManagerQueue queue(false);
    CAuctionQueueAdapter adapter(queue);
    CManagerAuctions m;
    m.SetQueue(&adapter);
    CAuctionItem* a = AddAuction(m, "260000000001", sc.Now() + 605);
    m.PlaceBid(a, BIDTYPE_SNIPE, 0, 5000, 1, 5, "buyer", "", true, false, false);
    AuctionTickState tick;
    EngineCycleState state;
    state.cycleCount = 7;
    // The bid moment is the end minus the 5 s lead, so secondsToNextBid is 605 − 5 = 600.
    EXPECT_EQ(RunAuctionScan(m, tick, state), 10);
    EXPECT_EQ(state.secondsToNextBid, 600);
    EXPECT_EQ(state.activeSnipes, 1);

    CQVArray one(a, false);
    m.QueueBids(0, one, 0, 0, true);
    CRequest* bid = queue.GetNextRequest(0, true, true);
    ASSERT_NE(bid, nullptr);
    EXPECT_TRUE(IsBidRequestWanted(m, *bid));
    // Resetting the auction makes its taken bid request unwanted. RequestDone then finishes that
    // request before the items are removed.
    m.ResetItems(0, one, true);
    EXPECT_FALSE(IsBidRequestWanted(m, *bid));
    queue.RequestDone(0, bid, 0, false);
    m.RemoveAllItems(true);
}

}  // namespace
