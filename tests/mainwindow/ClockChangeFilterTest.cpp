// What a change of the computer's clock calls for, on the fake clock: small
// steps of a virtual machine's clock neither re-read eBay time nor log, a real
// step or a daylight-saving change does both, and the log line comes at most
// once a minute.
#include <gtest/gtest.h>

#include "core/PcClock.h"
#include "mainwindow/ClockChangeFilter.h"
#include "platform/Clock.h"

namespace {

constexpr int64_t kHourMs = 3'600'000;

class ClockChangeFilterTest : public ::testing::Test {
protected:
    // The wall clock jumps by ms while the monotonic clock stands still.
    void Step(int64_t ms) { clock.SetNowMs(clock.NowMs() + ms); }

    qv::FakeClock clock;
    qv::ScopedClock scoped{clock};
    ClockChangeFilter filter;
};

TEST_F(ClockChangeFilterTest, HundredSmallStepsNeitherResyncNorLog) {
    int resyncs = 0, lines = 0;
    for (int i = 0; i < 100; ++i) {
        clock.Advance(100);               // time passes as it should
        Step(i % 2 == 0 ? 400 : -399);    // and the clock is nudged to and fro
        const auto d = filter.OnClockSet();
        resyncs += d.resync;
        lines += d.log;
    }
    EXPECT_EQ(resyncs, 0);
    EXPECT_EQ(lines, 0);
}

TEST_F(ClockChangeFilterTest, OneTwoHourStepResyncsAndLogsOnce) {
    clock.Advance(5000);
    Step(2 * kHourMs);
    const auto d = filter.OnClockSet();
    EXPECT_TRUE(d.resync);
    EXPECT_TRUE(d.log);
    EXPECT_EQ(d.stepMs, 2 * kHourMs);
    // The same notification again (the clock did not move since): nothing.
    const auto again = filter.OnClockSet();
    EXPECT_FALSE(again.resync);
    EXPECT_FALSE(again.log);
}

TEST_F(ClockChangeFilterTest, StepsAroundOneSecondAndStepsThatAddUp) {
    struct Case {
        const char* what;
        std::vector<int64_t> steps;
        std::vector<bool> resyncs;
    };
    const Case cases[] = {
        {"999 ms forward is small", {999}, {false}},
        {"one second forward", {1000}, {true}},
        {"one second back", {-1000}, {true}},
        {"small steps one way add up to a second", {600, 600}, {false, true}},
        {"after a re-read the count starts again", {1500, 600, 300}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClockChangeFilter fresh;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            clock.Advance(70'000);
            Step(c.steps[i]);
            EXPECT_EQ(fresh.OnClockSet().resync, c.resyncs[i]) << "step " << i;
        }
    }
}

TEST_F(ClockChangeFilterTest, DaylightChangeAlwaysResyncsAndLinesComeAtMostOnceAMinute) {
    auto d = filter.OnDaylightChange();
    EXPECT_TRUE(d.resync);
    EXPECT_TRUE(d.log);

    // Big steps every ten seconds: each re-reads eBay time, one line a minute.
    int resyncs = 0, lines = 0;
    for (int i = 0; i < 12; ++i) {
        clock.Advance(10'000);
        Step(i % 2 == 0 ? 5000 : -5000);
        d = filter.OnClockSet();
        resyncs += d.resync;
        lines += d.log;
    }
    EXPECT_EQ(resyncs, 12);
    EXPECT_EQ(lines, 2);  // at 60 s and at 120 s after the first line
}

// The program setting the clock to eBay's time has read eBay time already: its
// own step neither re-reads nor logs; a refused setting moved nothing, and a
// step by somebody else afterwards still counts.
TEST_F(ClockChangeFilterTest, TheProgramsOwnSettingOfTheClockIsNoChange) {
    bool agree = true;
    SetPcTimeSetter([&](CTime target, CTime, bool) {
        if (agree)
            clock.SetNowMs(target.GetTime() * 1000);
        return agree;
    });
    clock.Advance(5000);
    ASSERT_TRUE(SetPcTime(CTime::GetCurrentTime() + 25 * 60));
    auto d = filter.OnClockSet();
    EXPECT_FALSE(d.resync);
    EXPECT_FALSE(d.log);
    EXPECT_EQ(d.stepMs, 0);

    agree = false;
    ASSERT_FALSE(SetPcTime(CTime::GetCurrentTime() - 90));
    EXPECT_FALSE(filter.OnClockSet().resync);

    Step(-3000);
    d = filter.OnClockSet();
    EXPECT_TRUE(d.resync);
    EXPECT_EQ(d.stepMs, -3000);
    SetPcTimeSetter({});
}

}  // namespace
