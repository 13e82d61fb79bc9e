/*
 * Drives CWakeTimer through fakes. FakeAlarm records every Set and Cancel and blocks in Wait until
 * the test fires or interrupts it, and FakeKeepAwake counts holds and releases. A RecordingTarget
 * collects the MSG_WAKE_TIMER messages, whose wParam codes are the timer's reports. The fixture
 * pins the New York zone and installs a fake clock, so due times and alarm instants are fixed
 * numbers. The tests cover re-arming, refusal of past times, a daylight-saving change, firing, an
 * alarm that cannot open, and keep-awake counting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "TempHome.h"
#include "core/AuctionItem.h"
#include "core/WakeTimer.h"
#include "platform/Clock.h"

namespace {

// An alarm that fires when the test says so.
class FakeAlarm : public qv::WakeAlarm {
public:
    // The timer owns the FakeAlarm, but the State stays with the fixture, so the test can fire the
    // alarm and read what it was given. The mutex guards sets, cancels, fire and interrupted.
    // openAllowed is read without the lock, so it must be set before Make.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool openAllowed = true;
        bool fire = false;
        bool interrupted = false;
        std::vector<int64_t> sets;
        int cancels = 0;
    };
    explicit FakeAlarm(State& s) : s_(s) {}
    bool Open() override { return s_.openAllowed; }
    bool Set(int64_t utc) override {
        std::lock_guard lock(s_.mutex);
        s_.sets.push_back(utc);
        return true;
    }
    bool Cancel() override {
        std::lock_guard lock(s_.mutex);
        ++s_.cancels;
        return true;
    }
    qv::WakeWait Wait() override {
        // When opening is refused, Wait fails at once instead of blocking. This mirrors Open,
        // which returns the same flag.
        if (!s_.openAllowed)
            return qv::WakeWait::Failed;
        std::unique_lock lock(s_.mutex);
        // The 20 s bound keeps a test that never fires from hanging. If the bound passes with
        // neither flag set, Wait also returns Fired.
        s_.cv.wait_for(lock, std::chrono::seconds(20), [&] { return s_.fire || s_.interrupted; });
        // interrupted stays set until ClearInterrupt, so every Wait until then returns
        // Interrupted.
        if (s_.interrupted)
            return qv::WakeWait::Interrupted;
        // fire is cleared so that each fire wakes exactly one Wait.
        s_.fire = false;
        return qv::WakeWait::Fired;
    }
    void Interrupt() override {
        std::lock_guard lock(s_.mutex);
        s_.interrupted = true;
        s_.cv.notify_all();
    }
    void ClearInterrupt() override {
        std::lock_guard lock(s_.mutex);
        s_.interrupted = false;
    }
    void Close() override {}

private:
    State& s_;
};

class FakeKeepAwake : public qv::KeepAwake {
public:
    explicit FakeKeepAwake(int& holds, int& releases) : holds_(holds), releases_(releases) {}
    bool Hold(const std::string&) override {
        ++holds_;
        held_ = true;
        return true;
    }
    void Release() override {
        // A release counts only while a hold is active, so a second Release or a destructor after
        // Release adds nothing.
        if (held_)
            ++releases_;
        held_ = false;
    }
    bool Holding() const override { return held_; }
    std::string LastError() const override { return {}; }

private:
    int& holds_;
    int& releases_;
    bool held_ = false;
};

// Returns the wParam codes of the owner's MSG_WAKE_TIMER messages in the order they arrived.
std::vector<int> Codes(qv::RecordingTarget& owner) {
    std::vector<int> codes;
    for (const qv::Message& m : owner.MessagesOf(MSG_WAKE_TIMER)) codes.push_back(static_cast<int>(m.wParam));
    return codes;
}

}  // namespace

// Members are built in declaration order, so the zone is pinned before the clock is installed. The
// ScopedClock is removed before the FakeClock it refers to is destroyed.
class WakeTimer : public ::testing::Test {
protected:
    std::unique_ptr<CWakeTimer> Make() {
        return std::make_unique<CWakeTimer>(std::make_unique<FakeAlarm>(alarm_),
                                            std::make_unique<FakeKeepAwake>(holds_, releases_));
    }
    PinnedZone zone_{"America/New_York"};
    qv::FakeClock clock_{1710003600LL * 1000};  // 2024-03-09 12:00 in New York (EST)
    qv::ScopedClock scoped_{clock_};
    FakeAlarm::State alarm_;
    int holds_ = 0;
    int releases_ = 0;
    qv::RecordingTarget owner_;
};

TEST_F(WakeTimer, ArmingTwiceCancelsTheFirstAndKeepsOneThread) {
    auto timer = Make();
    CTime first = CTime::GetCurrentTime() + 600, second = CTime::GetCurrentTime() + 1200;
    // Re-arming reports the cancellation of the first time between the two WT_SET codes. It also
    // hands the alarm both instants as UTC seconds, while only one thread waits.
    EXPECT_TRUE(timer->Arm(&owner_, &first, MSG_WAKE_TIMER));
    EXPECT_TRUE(timer->Arm(&owner_, &second, MSG_WAKE_TIMER));
    EXPECT_EQ(Codes(owner_), (std::vector<int>{WT_SET, WT_CANCELLED, WT_SET}));
    EXPECT_EQ(timer->WaitingThreads(), 1);
    EXPECT_EQ(alarm_.sets, (std::vector<int64_t>{first.GetTime(), second.GetTime()}));
    EXPECT_EQ(timer->DueTime(), second);

    // A cancel of an armed timer reports WT_CANCELLED, ends the waiting thread and puts DueTime
    // back to AuctionFarTime.
    timer->Cancel(true, true);
    EXPECT_EQ(Codes(owner_).back(), WT_CANCELLED);
    EXPECT_EQ(timer->WaitingThreads(), 0);
    EXPECT_FALSE(timer->IsArmed());
    EXPECT_EQ(timer->DueTime(), AuctionFarTime());
}

TEST_F(WakeTimer, PastTimesAreRefusedAndNowIsAccepted) {
    auto timer = Make();
    CTime past = CTime::GetCurrentTime() - 1, now = CTime::GetCurrentTime();
    // One second in the past is refused without any message, while exactly now is accepted.
    EXPECT_FALSE(timer->Arm(&owner_, &past, MSG_WAKE_TIMER));
    EXPECT_TRUE(owner_.Messages().empty());
    EXPECT_TRUE(timer->Arm(&owner_, &now, MSG_WAKE_TIMER));
    // A cancel of a timer that is not armed says nothing.
    auto idle = Make();
    idle->Cancel(true, false);
    // Both timers share owner_, so the single WT_SET here comes from the first timer, and the idle
    // cancel added nothing.
    EXPECT_EQ(Codes(owner_), (std::vector<int>{WT_SET}));
}

TEST_F(WakeTimer, DueTimeAcrossADaylightSavingChangeKeepsItsInstant) {
    // Armed in winter time for 03:30 the morning after clocks go forward: the
    // alarm must come at 07:30 UTC (EDT), not at the 08:30 the winter offset gives.
    auto timer = Make();
    CTime due(2024, 3, 10, 3, 30, 0);
    EXPECT_TRUE(timer->Arm(&owner_, &due, MSG_WAKE_TIMER));
    ASSERT_EQ(alarm_.sets.size(), 1u);
    // 1710055800 is the fixture clock's 1710003600 plus 14 h 30 min. Using the winter offset would
    // give one hour more, 1710059400.
    EXPECT_EQ(alarm_.sets[0], 1710055800);
}

TEST_F(WakeTimer, FiringRunsTheWakeActionsThenReportsTheDueTime) {
    auto timer = Make();
    int actions = 0;
    timer->SetWakeActions([&] {
        ++actions;
        return true;
    });
    CTime due = CTime::GetCurrentTime() + 60;
    // The reply runs on the timer's thread after the message is counted: wait for it too.
    std::mutex reportedMutex;
    std::condition_variable reportedCv;
    std::optional<CTime> reported;
    owner_.SetReply([&](const qv::Message& m) {
        // lParam carries a pointer to the due time. The reply copies the value under the lock and
        // wakes the test thread.
        if (m.wParam == WT_FIRED) {
            std::lock_guard lock(reportedMutex);
            reported = *reinterpret_cast<const CTime*>(m.lParam);
            reportedCv.notify_all();
        }
        return 0;
    });
    ASSERT_TRUE(timer->Arm(&owner_, &due, MSG_WAKE_TIMER));
    {
        std::lock_guard lock(alarm_.mutex);
        alarm_.fire = true;
        alarm_.cv.notify_all();
    }
    // The two messages are WT_SET and WT_FIRED. The wake action has already run once by then.
    ASSERT_TRUE(owner_.WaitForCount(2, 5000));
    EXPECT_EQ(Codes(owner_), (std::vector<int>{WT_SET, WT_FIRED}));
    EXPECT_EQ(actions, 1);
    {
        std::unique_lock lock(reportedMutex);
        ASSERT_TRUE(reportedCv.wait_for(lock, std::chrono::seconds(5), [&] { return reported.has_value(); }));
        EXPECT_EQ(*reported, due);
    }
    // The thread ends after reporting, and the timer's state is checked only after that. The loop
    // polls for up to about a second.
    for (int i = 0; i < 500 && timer->WaitingThreads() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(timer->DueTime(), AuctionFarTime());
    EXPECT_FALSE(timer->IsArmed());
    // Arming again after a wake does not report a cancellation.
    CTime next = CTime::GetCurrentTime() + 120;
    EXPECT_TRUE(timer->Arm(&owner_, &next, MSG_WAKE_TIMER));
    EXPECT_EQ(Codes(owner_), (std::vector<int>{WT_SET, WT_FIRED, WT_SET}));
}

TEST_F(WakeTimer, WithoutTheRightToWakeArmingFailsAndReportsTheFailure) {
    // This must be set before Make because Open reads it. Arm still reports WT_SET first, then
    // WT_FAILED, which the test waits for, and the alarm is never given a time.
    alarm_.openAllowed = false;
    auto timer = Make();
    CTime due = CTime::GetCurrentTime() + 60;
    EXPECT_FALSE(timer->Arm(&owner_, &due, MSG_WAKE_TIMER));
    ASSERT_TRUE(owner_.WaitForCount(2, 5000));
    EXPECT_EQ(Codes(owner_), (std::vector<int>{WT_SET, WT_FAILED}));
    EXPECT_TRUE(alarm_.sets.empty());
}

TEST_F(WakeTimer, KeepAwakeAsksOncePerChange) {
    auto timer = Make();
    // SetKeepAwake returns true only when the state changes. A repeated request neither holds nor
    // releases again.
    EXPECT_TRUE(timer->SetKeepAwake(true));
    EXPECT_FALSE(timer->SetKeepAwake(true));
    EXPECT_EQ(holds_, 1);
    EXPECT_TRUE(timer->SetKeepAwake(false));
    EXPECT_FALSE(timer->SetKeepAwake(false));
    EXPECT_EQ(releases_, 1);
    EXPECT_TRUE(timer->SetKeepAwake(true));
    timer.reset();  // closing gives the request back
    EXPECT_EQ(releases_, 2);
}

// Here the command helpers run nothing. The console command fails and empties its output, the
// hidden command reports success, and AllowWakeTimers returns 0.
TEST(WakeCommands, NothingIsRunOnThisSystem) {
    std::string out = "x";
    EXPECT_FALSE(RunConsoleCommand("ipconfig /renew", &out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(RunHiddenCommand(nullptr, "arp -d *", true));
    EXPECT_EQ(AllowWakeTimers(), 0);
}
