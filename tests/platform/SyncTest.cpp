#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Sync.h"

using namespace qv;

TEST(Sync, MutexIsRecursiveForOwnerAndTimesOutForOthers) {
    TimedMutex m;
    ASSERT_TRUE(m.Lock(0));
    ASSERT_TRUE(m.Lock(0));
    EXPECT_EQ(m.Depth(), 2);
    std::thread other([&] {
        EXPECT_FALSE(m.Lock(20));
        EXPECT_FALSE(m.Unlock());  // not the owner
    });
    other.join();
    EXPECT_TRUE(m.Unlock());
    EXPECT_TRUE(m.Unlock());
    EXPECT_FALSE(m.Unlock());
    std::thread again([&] {
        EXPECT_TRUE(m.Lock(0));
        m.Unlock();
    });
    again.join();
}

TEST(Sync, WaitAnyPrefersFirstSignalledObject) {
    Event exit(true, false);
    Semaphore sem(0, 100);
    sem.Release(3);
    EXPECT_EQ(WaitAny({&exit, &sem}, 0), 1);
    EXPECT_EQ(sem.Count(), 2);
    exit.Set();
    EXPECT_EQ(WaitAny({&exit, &sem}, 0), 0);
    EXPECT_EQ(sem.Count(), 2);  // the exit wins and nothing is taken from the semaphore
    Event idle(false, false);
    EXPECT_EQ(WaitAny({&idle}, 10), kWaitTimeout);
    EXPECT_EQ(WaitAny({}, 10), kWaitFailed);
}

// Two threads hand a turn back and forth through waits on several objects with
// a long time-out: a signal lost between a waiter's look and its sleep would
// stall a round for the whole time-out, and the run would not finish.
TEST(Sync, WaitAnyLosesNoSignalBetweenItsLookAndItsSleep) {
    constexpr int kRounds = 20000;
    Event exit(true, false);
    Semaphore ping(0, 1), pong(0, 1);
    std::atomic<int> stalls{0};
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (WaitAny({&exit, &ping}, 60000) != 1) ++stalls;
            pong.Release();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        ping.Release();
        if (WaitAny({&exit, &pong}, 60000) != 1) ++stalls;
    }
    other.join();
    EXPECT_EQ(stalls.load(), 0);
    // A stalled round would have waited out its minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
}

TEST(Sync, SemaphoreRespectsMaximumAndWakesWaiter) {
    Semaphore sem(0, 2);
    EXPECT_TRUE(sem.Release(2));
    EXPECT_FALSE(sem.Release(1));
    EXPECT_EQ(sem.Count(), 2);
    EXPECT_TRUE(sem.Wait(0));
    EXPECT_TRUE(sem.Wait(0));
    EXPECT_FALSE(sem.Wait(0));
    std::thread producer([&] { sem.Release(1); });
    EXPECT_TRUE(sem.Wait(5000));
    producer.join();
}

TEST(Sync, AutoResetEventWakesOneWaiterOnly) {
    Event e(false, false);
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
    Event manual(true, false);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
}

TEST(Sync, NamedObjectsAreSharedWhileAlive) {
    bool existed = true;
    auto a = NamedObjects::CreateEvent("test.named.event", true, false, &existed);
    EXPECT_FALSE(existed);
    auto b = NamedObjects::CreateEvent("test.named.event", true, false, &existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(NamedObjects::OpenEvent("test.named.event").get(), a.get());
    a.reset();
    b.reset();
    EXPECT_EQ(NamedObjects::OpenEvent("test.named.event"), nullptr);
}

TEST(FakeClockTest, WaitReturnsWhenTimeIsAdvancedOrEventSet) {
    FakeClock clock;
    Event e(true, false);
    std::atomic<int> result{-1};
    std::thread sleeper([&] { result = clock.WaitEvent(e, 1000) ? 1 : 0; });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(999);
    EXPECT_EQ(result.load(), -1);
    clock.Advance(1);
    sleeper.join();
    EXPECT_EQ(result.load(), 0);

    std::thread waiter([&] { result = clock.WaitEvent(e, 1000) ? 1 : 0; });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    e.Set();
    waiter.join();
    EXPECT_EQ(result.load(), 1);
}

TEST(FakeClockTest, WaitOnSeveralEventsTakesTheOneSetOrTimesOutOnFakeTime) {
    FakeClock clock;
    Event exit(true, false), wake(false, false);
    std::atomic<int> result{-2};
    std::thread sleeper([&] { result = clock.WaitAnyEvent({&exit, &wake}, 1000); });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    wake.Set();
    sleeper.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_FALSE(wake.IsSet()) << "an auto-reset event is consumed by the wait";

    std::thread idle([&] { result = clock.WaitAnyEvent({&exit, &wake}, 1000); });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(1000);
    idle.join();
    EXPECT_EQ(result.load(), -1);
}

TEST(SystemClockTest, WaitOnSeveralEventsGivesTheIndexOrMinusOneOnTimeOut) {
    SystemClock clock;
    Event exit(true, false), wake(true, true);
    EXPECT_EQ(clock.WaitAnyEvent({&exit, &wake}, 0), 1);
    EXPECT_EQ(clock.WaitAnyEvent({&exit}, 20), -1);
    EXPECT_EQ(clock.WaitAnyEvent({}, 0), -1);
}
