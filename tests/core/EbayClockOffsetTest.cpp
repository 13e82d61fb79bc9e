#include <gtest/gtest.h>

#include "core/EbayClockOffset.h"
#include "core/EbayTime.h"
#include "platform/Clock.h"

namespace {

using Reading = EbayClockOffset::Reading;

// eBay's clock runs kAhead ms ahead of the computer's wall clock, whose ticks
// are kWallMinusTick ms behind it.
constexpr int64_t kWallMinusTick = 1'797'364'000'000;
constexpr int64_t kAhead = 437;
constexpr int64_t kTrueOffset = kWallMinusTick + kAhead;  // eBay ms minus ticks

int64_t EbaySecondAt(int64_t tick) {
    return (tick + kTrueOffset) / 1000;
}

// An answer stamped by eBay `stampAfterMs` after it left, back after `roundTripMs`.
Reading Read(EbayClockOffset& offset, int64_t sentTick, int64_t stampAfterMs, int64_t roundTripMs,
             int64_t wallMinusTick = kWallMinusTick) {
    return offset.Add(EbaySecondAt(sentTick + stampAfterMs), sentTick, sentTick + roundTripMs, wallMinusTick);
}

TEST(EbayClockOffsetTest, AnswersAtManyPlacesInTheSecondPinTheBoundary) {
    struct Case {
        const char* name;
        int64_t step, stampAfter, roundTrip;
        int64_t maxError;
    } cases[] = {
        // The range is as wide as the gaps between the readings' places plus a round trip.
        {"instant answers every 10 ms", 10, 0, 0, 5},
        {"4 ms round trips, stamped halfway", 37, 2, 4, 21},
        {"answers held 100 ms, stamped on the way out", 53, 100, 101, 77},
        {"answers held 100 ms, stamped on arrival", 53, 1, 101, 77},
    };
    for (const Case& c : cases) {
        EbayClockOffset offset;
        for (int64_t tick = 5'000; tick < 5'000 + 60 * c.step; tick += c.step)
            Read(offset, tick, c.stampAfter, c.roundTrip);
        ASSERT_TRUE(offset.Known()) << c.name;
        EXPECT_LE(std::llabs(offset.TickOffsetMs() - kTrueOffset), c.maxError) << c.name;
        EXPECT_LE(offset.WidthMs(), 2 * c.maxError) << c.name;
    }
}

TEST(EbayClockOffsetTest, OneReadingKnowsOnlyTheWholeSecond) {
    EbayClockOffset offset;
    EXPECT_FALSE(offset.Known());
    EXPECT_EQ(Reading::Taken, Read(offset, 10'000, 0, 0));
    EXPECT_EQ(999, offset.WidthMs());
    EXPECT_LE(std::llabs(offset.TickOffsetMs() - kTrueOffset), 999);
}

TEST(EbayClockOffsetTest, BadReadingsAreNotTaken) {
    EbayClockOffset offset;
    EXPECT_EQ(Reading::Unreadable, offset.Add(EbaySecondAt(10'000), 10'000, 9'999, kWallMinusTick));
    EXPECT_EQ(Reading::Unreadable, offset.Add(0, 10'000, 10'010, kWallMinusTick));
    EXPECT_FALSE(offset.Known());
}

TEST(EbayClockOffsetTest, AJumpOfMoreThanAMinuteOnASteadyClockKeepsTheOffsetAndIsReportedOnce) {
    EbayClockOffset offset;
    for (int64_t tick = 5'000; tick < 6'000; tick += 10) Read(offset, tick, 0, 0);
    const int64_t kept = offset.TickOffsetMs();

    const int64_t farSecond = EbaySecondAt(7'000) + 61;
    EXPECT_EQ(Reading::Refused, offset.Add(farSecond, 7'000, 7'000, kWallMinusTick));
    EXPECT_EQ(Reading::RefusedAgain, offset.Add(farSecond + 1, 8'000, 8'000, kWallMinusTick));
    EXPECT_EQ(kept, offset.TickOffsetMs());
    // Another good reading, and a later jump is reported again.
    EXPECT_EQ(Reading::Taken, Read(offset, 9'000, 0, 0));
    EXPECT_EQ(Reading::Refused, offset.Add(EbaySecondAt(10'000) - 120, 10'000, 10'000, kWallMinusTick));
    EXPECT_EQ(kept, offset.TickOffsetMs());
}

TEST(EbayClockOffsetTest, AfterTheComputersClockSteppedAFarReadingIsTaken) {
    EbayClockOffset offset;
    for (int64_t tick = 5'000; tick < 6'000; tick += 10) Read(offset, tick, 0, 0);
    // The computer slept for two minutes: its ticks stood still, its wall clock did not.
    const int64_t slept = 120'000;
    const int64_t second = EbaySecondAt(7'000) + slept / 1000;
    EXPECT_EQ(Reading::Taken, offset.Add(second, 7'000, 7'000, kWallMinusTick + slept));
    EXPECT_LE(std::llabs(offset.TickOffsetMs() - (kTrueOffset + slept)), 999);
}

TEST(EbayClockOffsetTest, AReadingThatDisagreesWithinTheMinuteStartsTheRangeAgain) {
    EbayClockOffset offset;
    for (int64_t tick = 5'000; tick < 6'000; tick += 10) Read(offset, tick, 0, 0);
    // eBay's clock was set 2 s on: the older readings no longer fit and are dropped.
    EXPECT_EQ(Reading::Restarted, offset.Add(EbaySecondAt(7'000) + 2, 7'000, 7'000, kWallMinusTick));
    EXPECT_EQ(999, offset.WidthMs());
    EXPECT_LE(std::llabs(offset.TickOffsetMs() - (kTrueOffset + 2'000)), 999);
}

TEST(EbayClockOffsetTest, ReadingsOlderThanTheirAgeNoLongerNarrowTheRange) {
    EbayClockOffset offset;
    for (int64_t tick = 5'000; tick < 6'000; tick += 10) Read(offset, tick, 0, 0);
    ASSERT_LE(offset.WidthMs(), 10);
    Read(offset, 5'000 + EbayClockOffset::kMaxAgeMs + 2'000, 0, 0);
    EXPECT_EQ(999, offset.WidthMs());
}

// eBay's clock in the program: the whole-second pair of the official time,
// refined by answers' Date headers on the ticks.
class EbayTimeSubSecondTest : public ::testing::Test {
protected:
    static constexpr int64_t kStartMs = 1'797'364'800'000;  // a whole second
    qv::FakeClock clock_{kStartMs, 1'000'000};
    qv::ScopedClock scoped_{clock_};
    CEbayTime ebay_;

    // eBay's whole second at the computer's current tick, eBay 437 ms ahead.
    int64_t EbaySecondNow() const {
        return (clock_.NowMs() + kAhead) / 1000;
    }
    // Date headers read at every 10 ms of one second.
    void ReadDateHeaders() { ReadDateHeadersInto(ebay_); }
    void ReadDateHeadersInto(CEbayTime& clock) {
        for (int i = 0; i < 100; ++i) {
            clock.AddSecondReading(EbaySecondNow(), clock_.TickMs(), clock_.TickMs());
            clock_.Advance(10);
        }
    }
};

TEST_F(EbayTimeSubSecondTest, DateHeadersGiveEbaysMillisecondAndItsWholeSecond) {
    int64_t ms = 0;
    EXPECT_FALSE(ebay_.GetEbayNowMs(ms));
    ebay_.SetMeasured(CTime(EbaySecondNow()), 1, 0, 0, 0);
    ASSERT_TRUE(ebay_.GetEbayNowMs(ms));
    EXPECT_EQ(kStartMs, ms);  // the whole-second pair alone
    ReadDateHeaders();
    ASSERT_TRUE(ebay_.GetEbayNowMs(ms));
    EXPECT_NEAR(static_cast<double>(clock_.NowMs() + kAhead), static_cast<double>(ms), 5.0);

    // 600 ms into the computer's second eBay is already in the next one.
    clock_.Advance(600 - clock_.NowMs() % 1000);
    CTime now;
    ebay_.GetEbayNow(now);
    EXPECT_EQ(clock_.NowMs() / 1000 + 1, now.GetTime());

    // eBay's clock reaches kStartMs + 5 s 2963 ms of ticks from now (it reads kStartMs + 2037 ms).
    uint64_t tick = 0;
    ASSERT_TRUE(ebay_.EbayMsToTick(kStartMs + 5'000, tick));
    EXPECT_NEAR(static_cast<double>(clock_.TickMs() + 2'963), static_cast<double>(tick), 5.0);
}

TEST_F(EbayTimeSubSecondTest, AStepOfTheComputersClockDoesNotMoveEbaysTime) {
    ebay_.SetMeasured(CTime(EbaySecondNow()), 1, 0, 0, 0);
    ReadDateHeaders();
    int64_t before = 0, after = 0;
    ASSERT_TRUE(ebay_.GetEbayNowMs(before));
    clock_.SetNowMs(clock_.NowMs() + 2'000);
    ASSERT_TRUE(ebay_.GetEbayNowMs(after));
    EXPECT_EQ(before, after);
    clock_.SetNowMs(clock_.NowMs() - 4'000);
    ASSERT_TRUE(ebay_.GetEbayNowMs(after));
    EXPECT_EQ(before, after);
}

TEST_F(EbayTimeSubSecondTest, DateHeadersFarFromTheOfficialTimeAreNotUsed) {
    // The official time says eBay is 437 ms ahead; some host's Date header says 9 s.
    ebay_.SetMeasured(CTime(EbaySecondNow()), 1, 0, 0, 0);
    for (int i = 0; i < 100; ++i, clock_.Advance(10))
        ebay_.AddSecondReading(EbaySecondNow() + 9, clock_.TickMs(), clock_.TickMs());
    int64_t ms = 0;
    ASSERT_TRUE(ebay_.GetEbayNowMs(ms));
    EXPECT_EQ(kStartMs + 1'000, ms);  // the whole-second pair, a second after it was read
}

// A pair started from an answer's Date header follows the next Date that came
// back within 2 s: eBay's clock is then within 1.5 s of eBay's whatever the
// pair said, and the Dates after it narrow it as any. A Date that waited
// longer, or a pair of the official time, is not moved by one.
TEST_F(EbayTimeSubSecondTest, APairStartedFromADateFollowsTheNextCloseDate) {
    struct Case {
        const char* name;
        int64_t pairOffMs;  // the pair against eBay's clock
        bool provisional;
        int64_t windowMs;  // from the request leaving to the Date coming back
        bool follows;
    };
    const Case cases[] = {
        {"90 s behind, an instant answer", -90'000, true, 0, true},
        {"5 s behind, 300 ms", -5'000, true, 300, true},
        {"3 s ahead, 2 s", 3'000, true, 2'000, true},
        {"1.2 s ahead, 1.5 s", 1'200, true, 1'500, true},
        {"within the answer's doubt", -400, true, 0, true},
        {"90 s behind, 2.5 s", -90'000, true, 2'500, false},
        {"official, 90 s behind", -90'000, false, 0, false},
        {"official, 5 s behind", -5'000, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEbayTime clock;
        CEbayTime::Fields f;
        f.curr = CTime(clock_.NowMs() / 1000);
        f.ebay = CTime((clock_.NowMs() + kAhead + c.pairOffMs) / 1000);
        f.lastSync = f.curr;
        f.provisional = c.provisional;
        clock.Set(f);
        const auto errorMs = [&] {
            int64_t ms = 0;
            EXPECT_TRUE(clock.GetEbayNowMs(ms));
            return ms - (clock_.NowMs() + kAhead);
        };
        const int64_t before = errorMs();
        // eBay makes its answer halfway through the wait.
        const uint64_t sent = clock_.TickMs();
        clock_.Advance(c.windowMs / 2);
        const int64_t second = EbaySecondNow();
        clock_.Advance(c.windowMs - c.windowMs / 2);
        clock.AddSecondReading(second, sent, clock_.TickMs());
        if (c.follows) {
            EXPECT_LE(std::llabs(errorMs()), 1500);
        } else {
            EXPECT_EQ(before, errorMs());
        }
        EXPECT_EQ(f.lastSync.GetTime(), clock.Get().lastSync.GetTime()) << "no clock request";
        EXPECT_EQ(c.provisional, clock.IsProvisional());
        if (c.provisional) {
            ReadDateHeadersInto(clock);
            EXPECT_LE(std::llabs(errorMs()), 10);
        }
        clock_.Advance(60'000);
    }
}

}  // namespace

namespace {

// A probe reading of eBay's clock: eBay, `trueOffset` ms ahead of the ticks,
// stamps its second `stampAfterMs` after the probe left; back after roundTripMs.
void Probe(EbayClockOffset& offset, int64_t trueOffset, int64_t sentTick, int64_t stampAfterMs,
           int64_t roundTripMs) {
    offset.Add((sentTick + stampAfterMs + trueOffset) / 1000, sentTick, sentTick + roundTripMs, kWallMinusTick);
}

TEST(EbayClockOffsetProbeTest, ProbesPlacedAtTheExpectedBoundaryNarrowTheRangeToTheRoundTrip) {
    struct Case {
        const char* name;
        int64_t ahead;  // eBay's milliseconds ahead of the computer's
        int64_t stampAfter, roundTrip;
    } cases[] = {
        {"437 ms ahead, instant answers", 437, 0, 0},
        {"437 ms ahead, 2 ms round trips stamped on arrival", 437, 1, 2},
        {"a boundary just after the computer's", 1, 0, 1},
        {"a boundary just before the computer's", 999, 0, 1},
        {"60 ms round trips stamped on the way out", 250, 59, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t trueOffset = kWallMinusTick + c.ahead;
        EbayClockOffset offset;
        int64_t tick = 10'000;
        Probe(offset, trueOffset, tick, c.stampAfter, c.roundTrip);  // the first reading: a whole second
        int probes = 0;
        for (int64_t at = 0; offset.TakeProbeTick(tick + 200, at); ++probes) {
            ASSERT_GE(at, tick + 200);  // never before the earliest tick asked for
            ASSERT_LT(at, tick + 200 + 1000);
            Probe(offset, trueOffset, at, c.stampAfter, c.roundTrip);
            tick = at + c.roundTrip;
            // Whatever the probes read, the range always holds the true offset.
            ASSERT_LE(offset.TickOffsetMs() - offset.WidthMs() / 2 - 1, trueOffset);
            ASSERT_GE(offset.TickOffsetMs() + offset.WidthMs() / 2 + 1, trueOffset);
        }
        EXPECT_LE(probes, 8);
        EXPECT_LE(offset.WidthMs(), EbayClockOffset::kProbeWidthMs + c.roundTrip);
        EXPECT_LE(std::llabs(offset.TickOffsetMs() - trueOffset),
                  (EbayClockOffset::kProbeWidthMs + c.roundTrip) / 2 + 1);
    }
}

// A probe whose request leaves only after a connection and its TLS handshake
// still reaches eBay before the boundary it aims at: it starts earlier by the
// time the last one took to leave.
TEST(EbayClockOffsetProbeTest, ProbesThatLeaveLateByTheirHandshakeStillNarrowTheRange) {
    struct Case {
        const char* name;
        int64_t sendLag, roundTrip;
    } cases[] = {
        {"handshake on loopback, 2 ms round trips", 30, 2},
        {"handshake across the network, 60 ms round trips", 180, 60},
        {"a handshake longer than the lag taken into account", 1'500, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t trueOffset = kWallMinusTick + 437;
        EbayClockOffset offset;
        int64_t tick = 10'000;
        Probe(offset, trueOffset, tick, 0, c.roundTrip);
        int probes = 0;
        for (int64_t at = 0; offset.TakeProbeTick(tick + 200, at); ++probes) {
            ASSERT_GE(at, tick + 200);
            const int64_t sent = at + c.sendLag;
            Probe(offset, trueOffset, sent, c.roundTrip / 2, c.roundTrip);
            offset.NoteProbeSendLag(c.sendLag);
            tick = sent + c.roundTrip;
            ASSERT_LE(offset.TickOffsetMs() - offset.WidthMs() / 2 - 1, trueOffset);
            ASSERT_GE(offset.TickOffsetMs() + offset.WidthMs() / 2 + 1, trueOffset);
        }
        if (c.sendLag <= EbayClockOffset::kMaxProbeSendLagMs) {
            EXPECT_LE(probes, 8);
            EXPECT_LE(offset.WidthMs(), EbayClockOffset::kProbeWidthMs + c.roundTrip);
        }
    }
}

TEST(EbayClockOffsetProbeTest, NoProbeBeforeAReadingAndNoMoreThanTheBudgetInTheWindow) {
    EbayClockOffset offset;
    int64_t at = 0;
    EXPECT_FALSE(offset.TakeProbeTick(10'000, at));

    // Answers that never arrive near a boundary (one second each way) leave the range wide.
    offset.Add((10'000 + kTrueOffset) / 1000, 10'000, 11'000, kWallMinusTick);
    int taken = 0;
    int64_t tick = 12'000;
    while (offset.TakeProbeTick(tick, at) && taken < 100) {
        ++taken;
        tick = at + 1'000;
    }
    EXPECT_EQ(EbayClockOffset::kProbeBudget, taken);
    // The budget comes back once the window has passed.
    EXPECT_TRUE(offset.TakeProbeTick(12'000 + EbayClockOffset::kProbeWindowMs, at));
}

}  // namespace

namespace {

TEST(EbayClockOffsetTest, ManyLooseReadingsDoNotPushOutTheFewThatPinnedTheBoundary) {
    EbayClockOffset offset;
    // Instant answers just either side of a boundary pin it to a few ms.
    const int64_t boundaryTick = 20'000 - kAhead;  // eBay's second 20 s on, on the ticks
    Read(offset, boundaryTick - 3, 0, 0);
    Read(offset, boundaryTick + 3, 0, 0);
    const int64_t width = offset.WidthMs();
    ASSERT_LE(width, 8);
    // Then a busy minute: pages held 200 ms, many of them.
    for (int64_t tick = 21'000; tick < 81'000; tick += 97) Read(offset, tick, 100, 200);
    EXPECT_EQ(width, offset.WidthMs());
    EXPECT_LE(std::llabs(offset.TickOffsetMs() - kTrueOffset), 4);
}

}  // namespace
