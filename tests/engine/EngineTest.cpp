#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/AuctionItem.h"
#include "core/Syncronize.h"
#include "engine/ManagerQueue.h"
#include "engine/ManagerThread.h"
#include "engine/QVMain.h"
#include "platform/Clock.h"
#include "platform/MessageTarget.h"

namespace {

using Steady = std::chrono::steady_clock;

struct Executed {
    int type;
    int worker;
    int64_t fakeMs;
};

// A headless program around the engine: every operation is recorded with the
// worker that ran it and the fake time; refreshes can be held at a gate.
class StubEnvironment : public EngineEnvironment {
public:
    class Executor : public IRequestExecutor {
    public:
        Executor(StubEnvironment& env, int index) : env_(env), index_(index) {}
        int ExecuteCommand(qv::MessageTarget*, int type, void*, int, int, int) override {
            env_.Record(type, index_);
            if (type == GET_DATETIME)
                env_.clockKnown = true;
            if (type == env_.gatedType)
                env_.WaitAtGate();
            return 0;
        }

    private:
        StubEnvironment& env_;
        int index_;
    };

    explicit StubEnvironment(qv::FakeClock& clock) : clock_(clock) {}

    std::unique_ptr<IRequestExecutor> MakeExecutor(int index) override {
        return std::make_unique<Executor>(*this, index);
    }
    bool RefreshItemsOnStart() override { return false; }
    bool RandomizeRefreshTime() override { return false; }
    bool IsClockSynchronised() override { return clockKnown; }
    bool HasSyncTime() override { return clockKnown; }
    std::vector<void*> SignInCheckObjects(bool first) override {
        if (!first)
            return {};
        return {&signInRecord};
    }
    void RunScan(EngineCycleState& state) override {
        std::lock_guard lock(mutex_);
        ++scans;
        state.secondsToNextBid = secondsToNextBid;
    }
    void MakeBackUp() override {
        std::lock_guard lock(mutex_);
        ++backups;
    }
    void ReturnFreeMemory() override {
        std::lock_guard lock(mutex_);
        ++memoryReturns;
    }

    void Record(int type, int index) {
        std::lock_guard lock(mutex_);
        executed_.push_back({type, index, clock_.NowMs()});
        cv_.notify_all();
    }
    void WaitAtGate() {
        std::unique_lock lock(mutex_);
        ++atGate_;
        cv_.notify_all();
        cv_.wait_for(lock, std::chrono::seconds(10), [&] { return gateOpen_; });
        --atGate_;
    }
    void OpenGate() {
        std::lock_guard lock(mutex_);
        gateOpen_ = true;
        cv_.notify_all();
    }
    // Waits (real time, bounded) until the predicate holds for the log of executed requests.
    bool WaitUntil(const std::function<bool(const std::vector<Executed>&)>& done, int realMs = 5000) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(realMs), [&] { return done(executed_); });
    }
    std::vector<Executed> Log() {
        std::lock_guard lock(mutex_);
        return executed_;
    }
    int AtGate() {
        std::lock_guard lock(mutex_);
        return atGate_;
    }

    int gatedType = GET_REFRESH_ITEM;
    std::atomic<bool> clockKnown{true};  // eBay's time; a clock read brings it
    int signInRecord = 0;
    int scans = 0;
    int backups = 0;
    int memoryReturns = 0;
    int64_t secondsToNextBid = 21600000;
    std::mutex mutex_;
    std::condition_variable cv_;

private:
    qv::FakeClock& clock_;
    std::vector<Executed> executed_;
    bool gateOpen_ = false;
    int atGate_ = 0;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetExitEvent();
        SetEngineEnvironment(&env);
    }
    void TearDown() override {
        SetExitEvent();
        main.reset();
        threads.reset();
        queue.reset();
        SetEngineEnvironment(nullptr);
        ResetExitEvent();
    }

    // Stops the engine and checks it did so within its grace and released every lock.
    void StopAndCheck() {
        auto begin = Steady::now();
        main->QVStop();
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - begin).count();
        EXPECT_LT(took, kEngineStopGraceMs + (threads->WorkerCount() + 1) * kWorkerStopGraceMs);
        EXPECT_FALSE(main->IsEngineThreadRunning());
        EXPECT_EQ(threads->Stragglers(), 0);
        std::thread probe([] {
            for (int kind = LOCK_ITEMS; kind <= LOCK_SIGNIN; ++kind) {
                GetSyncronize().SetWaitLimitMs(kind, 50);
                EXPECT_TRUE(GlobalLock(kind)) << "lock " << kind << " still held";
                GlobalUnlock(kind);
                GetSyncronize().SetWaitLimitMs(kind, kind == LOCK_SIGNIN ? 90000 : 5000);
            }
        });
        probe.join();
    }

    // Moves fake time on by one second and lets the engine threads run up to their next wait.
    void Tick(int sleepers) {
        clock.Advance(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        clock.WaitForSleepers(sleepers, 2000);
    }

    // Waits (real time, bounded) until the condition holds.
    static bool Eventually(const std::function<bool()>& condition, int realMs = 2000) {
        auto deadline = Steady::now() + std::chrono::milliseconds(realMs);
        while (!condition()) {
            if (Steady::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // One second of fake time for the drip feed: waits until the engine released
    // the parked requests or the feeder let one in, and a worker ran it, so each
    // run is stamped with the second it was fed in.
    void FeedTick() {
        int parked = queue->CountParked();
        int dripped = queue->CountDripFeed();
        clock.Advance(1000);
        Eventually([&] { return queue->CountParked() < parked || queue->CountDripFeed() < dripped; }, 500);
        Eventually([&] { return queue->CountWaiting() == 0 && queue->CountInProgress() == 0; });
        clock.WaitForSleepers(2, 2000);
    }

    // Moves fake time on until the engine finished its first cycle (which waits
    // for its sign-in checks) and one more pass.
    void PastFirstCycle() {
        for (int i = 0; i < 10 && (main->CycleCount() < 2 || main->IsCycleBusy()); ++i) {
            clock.Advance(1000);
            Eventually([&] { return main->CycleCount() >= 2 && !main->IsCycleBusy(); }, 300);
        }
        ASSERT_GE(main->CycleCount(), 2);
        clock.WaitForSleepers(2, 2000);
    }

    // One second of fake time in which the engine runs a whole pass.
    void CycleTick() {
        int before = main->CycleCount();
        clock.Advance(1000);
        EXPECT_TRUE(Eventually([&] { return main->CycleCount() > before && !main->IsCycleBusy(); }));
        clock.WaitForSleepers(2, 2000);
    }

    CAuctionItem* MakeAuction(int64_t end) {
        auctions.push_back(std::make_unique<CAuctionItem>());
        auctions.back()->endTime = CTime(end);
        return auctions.back().get();
    }

    qv::FakeClock clock{1'750'000'000'000};
    qv::ScopedClock scoped{clock};
    StubEnvironment env{clock};
    std::vector<std::unique_ptr<CAuctionItem>> auctions;
    std::unique_ptr<CManagerQueue> queue = std::make_unique<CManagerQueue>(true);
    std::unique_ptr<CManagerThread> threads = std::make_unique<CManagerThread>(*queue);
    std::unique_ptr<CQVMain> main = std::make_unique<CQVMain>(*queue, *threads);
};

TEST_F(EngineTest, BidIsTakenFirstByTheBidOnlyWorkerWhileRefreshesWait) {
    queue->OnUserLogins();
    for (int i = 0; i < 200; ++i)
        queue->AddRequest(0, GET_REFRESH_ITEM, MakeAuction(1'750'100'000 + i), nullptr, PRIORITY_REFRESH, -1,
                          nullptr, 5, 0, 0, true, 0, REQOPT_QUEUE_DIRECT);
    ASSERT_EQ(threads->Start(), 0);
    ASSERT_EQ(threads->WorkerCount(), 4);
    ASSERT_TRUE(env.WaitUntil([](const std::vector<Executed>& log) {
        int started = 0;
        for (const auto& e : log) started += e.type == GET_REFRESH_ITEM;
        return started == 4;
    }));

    CAuctionItem* snipe = MakeAuction(1'750'000'010);
    queue->AddRequest(0, BID_ITEM, snipe, nullptr, PRIORITY_BID, -1, nullptr, 19, 0, 0, true, 0, 0);
    ASSERT_TRUE(env.WaitUntil([](const std::vector<Executed>& log) {
        for (const auto& e : log)
            if (e.type == BID_ITEM)
                return true;
        return false;
    }));
    std::vector<Executed> log = env.Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log.back().type, BID_ITEM);
    EXPECT_EQ(log.back().worker, 4);  // the bid-only worker
    EXPECT_EQ(queue->CountWaiting(), 196);
    for (int i = 0; i < 4; ++i) EXPECT_LT(log[i].worker, 4);

    env.OpenGate();
    StopAndCheck();
}

TEST_F(EngineTest, AddsWaitForTheFirstSignInChecksThenArriveOnePerSecond) {
    env.gatedType = EBAY_SIGN_IN_TEST;  // the sign-in check takes its time
    for (int i = 0; i < 4; ++i)
        queue->AddRequest(0, ADD_ITEM, MakeAuction(1'750'100'000 - i), nullptr, PRIORITY_REFRESH, -1, nullptr,
                          21, 0, 0, true, 0, 0);
    ASSERT_EQ(queue->CountParked(), 4);
    ASSERT_EQ(main->Start(), 0);
    clock.WaitForSleepers(2);  // the engine thread and the feeder

    Tick(2);
    ASSERT_TRUE(env.WaitUntil([](const std::vector<Executed>& log) {
        for (const auto& e : log)
            if (e.type == EBAY_SIGN_IN_TEST)
                return true;
        return false;
    }));
    for (int second = 0; second < 3; ++second) Tick(2);
    EXPECT_EQ(queue->CountParked(), 4) << "released while the sign-in check runs";
    env.OpenGate();
    ASSERT_TRUE(Eventually([&] { return queue->CountInProgress() == 0; }));
    int64_t releasedAfter = clock.NowMs();
    for (int second = 0; second < 8; ++second) FeedTick();

    std::vector<int64_t> addTimes;
    bool currencyRates = false;
    for (const auto& e : env.Log()) {
        currencyRates |= e.type == GET_CURRENCY_RATES;
        if (e.type == ADD_ITEM)
            addTimes.push_back(e.fakeMs);
    }
    EXPECT_TRUE(currencyRates);
    ASSERT_EQ(addTimes.size(), 4u);
    EXPECT_GE(addTimes.front(), releasedAfter);
    for (size_t i = 1; i < addTimes.size(); ++i) EXPECT_GE(addTimes[i] - addTimes[i - 1], 1000);
    EXPECT_EQ(queue->CountParked(), 0);
    StopAndCheck();
}

TEST_F(EngineTest, FirstCycleRunsAsSoonAsEbayTimeIsReadWithoutWaitingASecond) {
    env.clockKnown = false;
    SetQVMain(main.get());  // the worker that reads the clock wakes the engine through it
    const int64_t started = clock.NowMs();
    ASSERT_EQ(main->Start(), 0);
    // Fake time stands still, so no one-second sleep can end: the clock read
    // must be queued by a pass run at once, and its arrival must start the
    // counted cycle.
    ASSERT_TRUE(Eventually([&] { return main->CycleCount() >= 1; }, 5000));
    EXPECT_EQ(clock.NowMs(), started);
    int clockReads = 0;
    for (const auto& e : env.Log()) clockReads += e.type == GET_DATETIME;
    EXPECT_EQ(clockReads, 1);
    StopAndCheck();
}

TEST_F(EngineTest, HousekeepingWaitsWhileASnipeIsNear) {
    env.secondsToNextBid = 4 * 60;
    ASSERT_EQ(main->Start(), 0);
    clock.WaitForSleepers(2);
    // A day and a bit later nothing gated has run, since the snipe is always 4 minutes away.
    PastFirstCycle();
    clock.Advance(25 * 3600 * 1000LL);
    for (int i = 0; i < 3; ++i) CycleTick();
    {
        std::lock_guard lock(env.mutex_);
        EXPECT_EQ(env.backups, 0);
        EXPECT_GT(env.scans, 0);
        env.secondsToNextBid = 21600000;
    }
    CycleTick();
    CycleTick();
    {
        std::lock_guard lock(env.mutex_);
        EXPECT_EQ(env.backups, 1);
    }
    StopAndCheck();
}

TEST_F(EngineTest, FreeMemoryGoesBackOnlyWhileNoBidIsNearAndAtMostEveryFiveMinutes) {
    const auto returns = [&] {
        std::lock_guard lock(env.mutex_);
        return env.memoryReturns;
    };
    const auto nextBidIn = [&](int64_t seconds) {
        std::lock_guard lock(env.mutex_);
        env.secondsToNextBid = seconds;
    };
    nextBidIn(240);
    ASSERT_EQ(main->Start(), 0);
    clock.WaitForSleepers(2);
    PastFirstCycle();
    // A bid four minutes away or nearer: the allocator's locks are left alone, however long.
    clock.Advance(3600 * 1000LL);
    for (int i = 0; i < 3; ++i) CycleTick();
    EXPECT_EQ(returns(), 0);

    nextBidIn(241);
    CycleTick();
    EXPECT_EQ(returns(), 1);
    for (int i = 0; i < 5; ++i) CycleTick();
    EXPECT_EQ(returns(), 1);
    clock.Advance(293 * 1000LL);  // 299 s after the return, with the tick below
    CycleTick();
    EXPECT_EQ(returns(), 1);
    CycleTick();
    EXPECT_EQ(returns(), 2);
    StopAndCheck();
}

TEST_F(EngineTest, PausedEngineReportsIdleAndSkipsCycles) {
    ASSERT_EQ(main->Start(), 0);
    clock.WaitForSleepers(2);
    PastFirstCycle();
    int cycles = main->CycleCount();
    EXPECT_GE(cycles, 1);
    EXPECT_TRUE(main->WaitEngineIdle(30));
    Tick(2);
    Tick(2);
    EXPECT_EQ(main->CycleCount(), cycles);
    main->ResumeEngine();
    CycleTick();
    EXPECT_GT(main->CycleCount(), cycles);
    StopAndCheck();
}


// A worker still inside a request when its grace time ends is not forgotten:
// stopping goes on without it, but it is waited for before the queue it will
// report to may go, and only once it told the queue it is done.
TEST_F(EngineTest, AWorkerPastItsGraceTimeIsWaitedForBeforeTheQueueGoes) {
    queue->OnUserLogins();
    queue->AddRequest(0, GET_REFRESH_ITEM, MakeAuction(1'750'100'000), nullptr, PRIORITY_REFRESH, -1, nullptr, 5,
                      0, 0, true, 0, REQOPT_QUEUE_DIRECT);
    ASSERT_EQ(main->Start(), 0);
    ASSERT_TRUE(Eventually([&] { return env.AtGate() == 1; }, 5000));

    main->QVStop();  // the refresh stays at the gate past the workers' grace time
    EXPECT_EQ(threads->Stragglers(), 1);
    EXPECT_FALSE(main->WaitStopped(0)) << "the worker is still in its request";
    EXPECT_EQ(queue->CountInProgress(), 1);

    env.OpenGate();
    EXPECT_TRUE(main->WaitStopped(5000));
    EXPECT_EQ(threads->Stragglers(), 0);
    EXPECT_EQ(queue->CountInProgress(), 0) << "the worker reported to the queue before it could go";
}

}  // namespace
