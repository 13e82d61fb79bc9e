/*
 * Runs the keep-awake request, relative clock setting, network time query and sleep watch against
 * a mocked system bus that the fixture starts for each test. Each test then reads what the mock's
 * logind and time service saw through the session's Ask queries. SleepEvents collects the watch's
 * callbacks, which arrive on the watch's own thread, under a mutex and wakes waiters on each one.
 * The last test points the bus address at a path that does not exist and checks that each part
 * reports failure while the program goes on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <optional>
#include <mutex>
#include <vector>
#include <string>
#include <thread>

#include "core/WakeTimer.h"
#include "platform/KeepAwake.h"
#include "platform/SleepWatch.h"
#include "platform/TimeDate.h"
#include "support/DbusMockSession.h"

class SystemBus : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing = DbusMockSession::Missing();
        // Missing names the absent tools; an empty result means all are present.
        ASSERT_TRUE(missing.empty()) << "install " << missing << " (scripts/install-deps.sh)";
        session_ = std::make_unique<DbusMockSession>();
        ASSERT_TRUE(session_->Ready()) << "the mocked system bus did not start";
    }
    std::unique_ptr<DbusMockSession> session_;
};

TEST_F(SystemBus, KeepAwakeHoldsOneInhibitorLockUntilReleased) {
    CWakeTimer timer;  // the system's keep-awake request: logind on the mocked bus
    EXPECT_TRUE(timer.SetKeepAwake(true));
    // A second request for the same state returns false, so only one inhibitor lock is taken.
    EXPECT_FALSE(timer.SetKeepAwake(true));
    EXPECT_EQ(session_->WaitForInhibitors(1), 1);
    std::string answer = session_->Ask("inhibitors");
    // The lock covers sleep and idle and is of the blocking kind.
    EXPECT_NE(answer.find("sleep:idle,Quorvane,"), std::string::npos) << answer;
    EXPECT_NE(answer.find(",block"), std::string::npos) << answer;

    EXPECT_TRUE(timer.SetKeepAwake(false));
    // logind sees the lock's descriptor closed.
    EXPECT_EQ(session_->WaitForInhibitors(0), 0);

    EXPECT_TRUE(timer.SetKeepAwake(true));
    EXPECT_EQ(session_->WaitForInhibitors(1), 1);
    // Close releases a held lock just as SetKeepAwake(false) does.
    timer.Close();
    EXPECT_EQ(session_->WaitForInhibitors(0), 0);
}

TEST_F(SystemBus, ClockIsMovedRelativelyAndARefusalKeepsItsReason) {
    // The second argument appears as the last field of each call in the mock's log: 1, then 0.
    qv::ClockSetResult set = qv::SetClockRelative(-4'500'000, true);
    EXPECT_TRUE(set.ok) << set.error;
    // Without the user, polkit may not ask.
    set = qv::SetClockRelative(2'000'000, false);
    EXPECT_TRUE(set.ok) << set.error;
    EXPECT_EQ(session_->Ask("settime"), "CALLS -4500000:1:1;2000000:1:0");

    EXPECT_EQ(qv::NetworkTimeSyncOn(), std::optional<bool>(true));  // the service's default
    // Turning sync off in the mock is read back as false.
    ASSERT_EQ(session_->Ask("ntp off"), "OK");
    EXPECT_EQ(qv::NetworkTimeSyncOn(), std::optional<bool>(false));

    ASSERT_EQ(session_->Ask("refuse"), "OK");
    // Once the mock refuses, the service's reason is carried in the error text.
    qv::ClockSetResult refused = qv::SetClockRelative(1'000'000, false);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("Automatic time synchronization is enabled"), std::string::npos)
        << refused.error;
}

// What the sleep watch reported, as its thread reports it.
struct SleepEvents {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> notices;
    std::vector<std::string> problems;

    // The callbacks capture this, so the events object must outlive the watch's thread. Each test
    // declares it before the watch.
    qv::SleepWatchHandlers Handlers() {
        qv::SleepWatchHandlers h;
        h.prepareForSleep = [this](bool suspending) {
            std::lock_guard lock(mutex);
            notices.push_back(suspending);
            changed.notify_all();
        };
        h.problem = [this](const std::string& why) {
            std::lock_guard lock(mutex);
            problems.push_back(why);
            changed.notify_all();
        };
        return h;
    }
    // Waits up to 10 s for at least n notices; it returns false on time-out.
    bool AwaitNotices(size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return notices.size() >= n; });
    }
    bool AwaitProblem() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return !problems.empty(); });
    }
};

// The watch's own view of its delay lock, polled until it is as wanted or the
// time is up: logind counts the lock as soon as it answers, the watch only once
// its thread has handled that answer.
bool AwaitHoldingDelay(const qv::SleepWatch& watch, bool want) {
    // Polls every 2 ms for up to 10 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (watch.HoldingDelay() != want) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(SystemBus, SleepWatchDelaysSleepUntilReadyAndTakesTheLockAgainAfterResume) {
    SleepEvents events;
    auto watch = qv::MakeLogindSleepWatch();
    ASSERT_TRUE(watch->Start(events.Handlers()));
    // Start takes a delay inhibitor for sleep.
    ASSERT_EQ(session_->WaitForInhibitors(1), 1);
    ASSERT_TRUE(AwaitHoldingDelay(*watch, true));
    EXPECT_NE(session_->Ask("inhibitors").find(" sleep,Quorvane,Arms the wake timer for the next bid,delay"),
              std::string::npos);

    // Ready without a sleep being prepared changes nothing.
    watch->ReadyForSleep();
    EXPECT_TRUE(watch->HoldingDelay());

    // The mock announces a sleep, and the watch reports true for suspending.
    ASSERT_EQ(session_->Ask("sleep"), "OK");
    ASSERT_TRUE(events.AwaitNotices(1));
    EXPECT_TRUE(events.notices[0]);
    EXPECT_EQ(session_->WaitForInhibitors(1, 300), 1) << "held until the program is ready";
    // Only ReadyForSleep during a prepared sleep releases the delay lock.
    watch->ReadyForSleep();
    EXPECT_FALSE(watch->HoldingDelay());
    EXPECT_EQ(session_->WaitForInhibitors(0), 0);

    // On resume the watch reports false and takes a fresh delay lock for the next sleep.
    ASSERT_EQ(session_->Ask("resume"), "OK");
    ASSERT_TRUE(events.AwaitNotices(2));
    EXPECT_FALSE(events.notices[1]);
    EXPECT_EQ(session_->WaitForInhibitors(1), 1) << "taken again for the next sleep";

    watch->Stop();
    EXPECT_EQ(session_->WaitForInhibitors(0), 0);
    std::lock_guard lock(events.mutex);
    EXPECT_TRUE(events.problems.empty()) << events.problems.front();
}

TEST(SystemBusMissing, WithoutABusTheProgramRunsOn) {
    // Saved so the original address, or its absence, is restored at the end for later tests.
    const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::string saved = old ? old : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus", 1);
    auto keepAwake = qv::MakeLogindKeepAwake();
    // Without a bus, Hold fails, holds nothing and leaves an error text.
    EXPECT_FALSE(keepAwake->Hold("test"));
    EXPECT_FALSE(keepAwake->Holding());
    EXPECT_FALSE(keepAwake->LastError().empty());
    qv::ClockSetResult set = qv::SetClockRelative(1, false);
    EXPECT_FALSE(set.ok);
    EXPECT_FALSE(set.error.empty());
    // nullopt means the setting could not be read, unlike true or false.
    EXPECT_EQ(qv::NetworkTimeSyncOn(), std::nullopt);
    // The timer records the state even when the request could not be made.
    CWakeTimer timer;
    EXPECT_TRUE(timer.SetKeepAwake(true));
    EXPECT_TRUE(timer.KeepAwakeState());
    // The sleep watch says why it cannot follow sleep and resume.
    SleepEvents events;
    auto watch = qv::MakeLogindSleepWatch();
    // Start still succeeds; the failure arrives through the problem handler.
    ASSERT_TRUE(watch->Start(events.Handlers()));
    ASSERT_TRUE(events.AwaitProblem());
    EXPECT_NE(events.problems[0].find("no system bus"), std::string::npos) << events.problems[0];
    watch->Stop();
    EXPECT_FALSE(watch->HoldingDelay());
    if (old)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
