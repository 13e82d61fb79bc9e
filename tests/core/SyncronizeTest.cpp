/*
 * Exercises CSyncronize: per-kind recursive locks with per-kind wait limits, request, bid-request
 * and alert semaphores, and exit events that stay set until reset. The global instance is also
 * used through GlobalLock and ItemLockScope. The tests show several rules. Lock kinds outside the
 * known set fall back to the items lock. A set exit event wins over pending semaphore counts
 * without using them up. Waits run on the program clock, so a fake clock can drive them. The load
 * test runs producers and consumers together and checks that each queued item is taken exactly
 * once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "core/BaseItem.h"
#include "core/Syncronize.h"
#include "platform/Clock.h"

TEST(Syncronize, OutOfRangeKindsFallBackToItemsLock) {
    CSyncronize sync;
    // Kind 9 is not a known kind. The other thread then fails on kind 0 and on LOCK_ITEMS but gets
    // LOCK_QUEUE, which shows that 9 took the items lock and the queue lock stays separate.
    ASSERT_TRUE(sync.Lock(9));
    std::thread other([&] {
        // A 20 ms limit makes each of the two failing Lock calls give up quickly instead of after
        // the 5000 ms default.
        sync.SetWaitLimitMs(LOCK_ITEMS, 20);
        EXPECT_FALSE(sync.Lock(0));
        EXPECT_FALSE(sync.Lock(LOCK_ITEMS));
        EXPECT_TRUE(sync.Lock(LOCK_QUEUE));
        sync.Unlock(LOCK_QUEUE);
    });
    other.join();
    EXPECT_TRUE(sync.Lock(0));  // recursive for the owner
    sync.Unlock(0);
    // Both acquisitions by this thread are released, so the items lock is free when the object
    // goes away.
    sync.Unlock(9);
}

TEST(Syncronize, DefaultWaitLimits) {
    // WaitLimitMs is static and gives the default for a kind, whatever a SetWaitLimitMs call
    // changed. An unknown kind such as 42 gets the items lock's 5000 ms.
    EXPECT_EQ(CSyncronize::WaitLimitMs(LOCK_ITEMS), 5000);
    EXPECT_EQ(CSyncronize::WaitLimitMs(LOCK_DUMP), 5000);
    EXPECT_EQ(CSyncronize::WaitLimitMs(LOCK_SIGNIN), 90000);
    EXPECT_EQ(CSyncronize::WaitLimitMs(42), 5000);
}

TEST(Syncronize, ExitWinsOverQueuedRequests) {
    CSyncronize sync;
    // Passing true signals both the request and the bid-request semaphores, so each ends up at 5.
    for (int i = 0; i < 5; ++i) sync.SignalRequest(true);
    EXPECT_EQ(sync.GetRequestSemaphore()->Count(), 5);
    EXPECT_EQ(sync.GetBidRequestSemaphore()->Count(), 5);
    EXPECT_EQ(sync.WaitRequest(true), WAIT_RESULT_TAKEN);
    sync.SetExitEvent();
    // The bid wait just before took its count from the bid semaphore. With exit set, WaitRequest
    // reports the exit ahead of the 5 waiting request counts and leaves them in place.
    EXPECT_EQ(sync.WaitRequest(false), WAIT_RESULT_EXIT);
    EXPECT_EQ(sync.GetRequestSemaphore()->Count(), 5);
    sync.ResetExitEvent();
    sync.SetHandOverWaitMs(10);
    // With exit cleared and no alert signalled, WaitAlert gives up after the 10 ms hand-over wait.
    EXPECT_EQ(sync.WaitAlert(), WAIT_RESULT_TIMEOUT);
}

TEST(Syncronize, ExitEventWaitWithZeroTimeout) {
    CSyncronize sync;
    // A zero timeout only polls the event. It reads false until the event is set and true
    // afterwards, until reset.
    EXPECT_FALSE(sync.WaitExitEvent(0));
    sync.SetExitEvent();
    EXPECT_TRUE(sync.WaitExitEvent(0));
    sync.ResetExitEvent();
    sync.SetProcessExit();
    // Setting process exit twice needs only one reset to clear it.
    sync.SetProcessExit();
    EXPECT_TRUE(sync.WaitProcessExit(0));
    sync.ResetProcessExit();
    EXPECT_FALSE(sync.WaitProcessExit(0));
}

// Many producers hand work to ordinary workers and one bid-only worker through
// the request semaphores, as the queue does; alerts go through their own
// semaphore. Every item is taken exactly once and every waiter ends on the exit event.
TEST(Syncronize, RequestAndAlertHandOverUnderLoad) {
    CSyncronize sync;
    sync.SetHandOverWaitMs(20);  // workers also poll on time-out
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 300;
    std::deque<int> requests;
    std::deque<int> alerts;
    // Requests use ids 0..1199 (4 producers × 300) and alerts use 1200..2399, so each item has its
    // own counter. That makes twice the produced count in all.
    std::vector<std::atomic<int>> taken(kProducers * kPerProducer * 2);
    std::atomic<int> exits{0};

    // A wake-up can find the list empty because another worker or a time-out poll already took the
    // item. A failed Lock also skips the take.
    auto takeFrom = [&](std::deque<int>& list, int lockKind) {
        if (!sync.Lock(lockKind))
            return;
        if (!list.empty()) {
            taken[static_cast<size_t>(list.front())]++;
            list.pop_front();
        }
        sync.Unlock(lockKind);
    };
    auto worker = [&](bool bidWorker) {
        for (;;) {
            // Any result other than exit, including a time-out, leads to one take attempt.
            int r = sync.WaitRequest(bidWorker);
            if (r == WAIT_RESULT_EXIT)
                break;
            takeFrom(requests, LOCK_QUEUE);
        }
        exits++;
    };
    auto alertThread = [&] {
        for (;;) {
            int r = sync.WaitAlert();
            if (r == WAIT_RESULT_EXIT)
                break;
            takeFrom(alerts, LOCK_ALERTS);
        }
        exits++;
    };
    auto producer = [&](int p) {
        for (int i = 0; i < kPerProducer; ++i) {
            const int id = p * kPerProducer + i;
            ASSERT_TRUE(sync.Lock(LOCK_QUEUE));
            requests.push_back(id);
            sync.Unlock(LOCK_QUEUE);
            // Every third item (i = 0, 3, 6 …) is also offered to the bid worker: 100 of each
            // producer's 300.
            sync.SignalRequest(i % 3 == 0);
            ASSERT_TRUE(sync.Lock(LOCK_ALERTS));
            alerts.push_back(kProducers * kPerProducer + id);
            sync.Unlock(LOCK_ALERTS);
            sync.SignalAlert();
        }
    };

    std::vector<std::thread> consumers;
    // Four ordinary workers, one bid worker and one alert thread give the six exits checked at the
    // end.
    for (int i = 0; i < 4; ++i) consumers.emplace_back(worker, false);
    consumers.emplace_back(worker, true);
    consumers.emplace_back(alertThread);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) producers.emplace_back(producer, p);
    for (auto& t : producers) t.join();

    // Wait (bounded) until both lists are drained, then stop everyone.
    for (int i = 0; i < 1000; ++i) {
        bool empty = false;
        // If either lock times out, the pass counts as not empty and polls again.
        if (sync.Lock(LOCK_QUEUE)) {
            if (sync.Lock(LOCK_ALERTS)) {
                empty = requests.empty() && alerts.empty();
                sync.Unlock(LOCK_ALERTS);
            }
            sync.Unlock(LOCK_QUEUE);
        }
        if (empty)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Exit is set only after the drain, so no item is left untaken. It reaches waiters still
    // blocked on a semaphore.
    sync.SetExitEvent();
    for (auto& t : consumers) t.join();
    EXPECT_EQ(exits.load(), 6);
    for (size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(taken[i].load(), 1) << "item " << i;
}

TEST(Syncronize, LockIsRecursiveForItsOwnerAndTimesOutForOthers) {
    CSyncronize sync;
    // A 30 ms limit keeps the other thread's failing Lock short.
    sync.SetWaitLimitMs(LOCK_SIGNIN, 30);
    ASSERT_TRUE(sync.Lock(LOCK_SIGNIN));
    ASSERT_TRUE(sync.Lock(LOCK_SIGNIN));
    sync.Unlock(LOCK_SIGNIN);  // still held once
    std::thread other([&] {
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(sync.Lock(LOCK_SIGNIN));
        // The failing Lock returns only after waiting at least the whole limit.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    });
    other.join();
    sync.Unlock(LOCK_SIGNIN);
    std::thread now([&] {
        EXPECT_TRUE(sync.Lock(LOCK_SIGNIN));
        sync.Unlock(LOCK_SIGNIN);
    });
    now.join();
    EXPECT_FALSE(sync.Unlock(LOCK_SIGNIN));  // not held by this thread any more
    // After CloseAll, Lock fails at once and WaitRequest reports exit.
    sync.CloseAll();
    EXPECT_FALSE(sync.Lock(LOCK_ITEMS));  // closed objects fail at once
    EXPECT_EQ(sync.WaitRequest(false), WAIT_RESULT_EXIT);
}

// A record accessor whose items-lock wait times out waits on; it never touches
// the record while another thread holds the lock.
TEST(Syncronize, ItemAccessorWaitsOutALongHolder) {
    // The global instance is the one GlobalLock and ItemLockScope use. Its items limit is cut to
    // 10 ms, so the holder's 60 ms spans several time-outs.
    CSyncronize& global = GetSyncronize();
    global.SetWaitLimitMs(LOCK_ITEMS, 10);
    std::atomic<bool> holding{false}, released{false};
    std::thread holder([&] {
        ASSERT_TRUE(GlobalLock(LOCK_ITEMS));
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // several wait limits
        released = true;
        GlobalUnlock(LOCK_ITEMS);
    });
    while (!holding) std::this_thread::yield();
    CBaseItem item;
    {
        // The scope's constructor returns only once the holder has released, so a timed-out wait
        // is retried rather than skipped.
        ItemLockScope scope(&item, 1);
        EXPECT_TRUE(released.load());
    }
    holder.join();
    // Restores the default, since the global instance outlives this test.
    global.SetWaitLimitMs(LOCK_ITEMS, CSyncronize::WaitLimitMs(LOCK_ITEMS));
}

TEST(Syncronize, ExitWaitsRunOnTheProgramClock) {
    qv::FakeClock clock;
    // While the scoped clock is in place, CSyncronize's timed waits sleep on the fake clock.
    qv::ScopedClock scoped(clock);
    CSyncronize sync;
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = sync.WaitExitEvent(1000) ? 1 : 0; });
    // Waits until the waiter sleeps on the fake clock; advancing earlier would pass time before
    // the wait began.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(999);
    EXPECT_EQ(result.load(), -1);  // still waiting: only 999 ms have passed
    // The 1000th ms ends the wait with false, since exit was never set.
    clock.Advance(1);
    waiter.join();
    EXPECT_EQ(result.load(), 0);

    std::thread importCancel([&] { result = sync.WaitProcessExit(10000) ? 1 : 0; });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    // Setting the event wakes the waiter with no time advanced.
    sync.SetProcessExit();
    importCancel.join();
    EXPECT_EQ(result.load(), 1);
}
