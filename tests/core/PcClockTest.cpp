/*
 * Tests SyncPcClock, which applies only the part of the eBay offset below one hour to the computer
 * clock. It does so through a replaceable setter and moves the caller's two times to the present.
 * Whole hours, such as a zone difference, are left alone: 2 h 3 min moves the clock 3 minutes, and
 * -9 h + 2 s moves it 2 seconds. When the setter refuses, or none is installed, the result is 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TempHome.h"
#include "core/PcClock.h"
#include "platform/Clock.h"

namespace {

// FakeClock counts milliseconds while CTime counts seconds.
int64_t Ms(CTime t) {
    return t.GetTime() * 1000;
}

}  // namespace

TEST(PcClock, MovesOnlyMinutesAndSeconds) {
    PinnedZone zone("Europe/Berlin");
    struct Case {
        const char* name;
        CTime now;
        int64_t ebayAhead;  // seconds eBay is ahead of the computer
        CTime set;
    };
    const Case cases[] = {
        {"15 s ahead across the hour", CTime(2024, 5, 6, 10, 59, 50), 15, CTime(2024, 5, 6, 11, 0, 5)},
        {"20 s behind across the hour", CTime(2024, 5, 6, 11, 0, 10), -20, CTime(2024, 5, 6, 10, 59, 50)},
        {"2 h 3 min: only the minutes", CTime(2024, 5, 6, 9, 10, 0), 2 * 3600 + 3 * 60,
         CTime(2024, 5, 6, 9, 13, 0)},
        {"zone offset -9 h kept", CTime(2024, 5, 6, 20, 30, 0), -9 * 3600 + 2, CTime(2024, 5, 6, 20, 30, 2)},
        {"midnight crossing", CTime(2024, 12, 31, 23, 59, 58), 5, CTime(2025, 1, 1, 0, 0, 3)},
        {"past 2038", CTime(2040, 1, 1, 12, 0, 0), 30, CTime(2040, 1, 1, 12, 0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::FakeClock clock(Ms(c.now));
        qv::ScopedClock scoped(clock);
        std::vector<int64_t> setTo;
        SetPcTimeSetter([&](CTime t, CTime now, bool interactive) {
            setTo.push_back(t.GetTime());
            EXPECT_EQ(now, c.now);
            EXPECT_TRUE(interactive);  // a command of the user
            return true;
        });
        // The pair measured earlier: eBay's time and the computer's at that moment.
        const int64_t measuredLocal = c.now.GetTime() - 600;
        int64_t ebay = measuredLocal + c.ebayAhead;
        int64_t local = measuredLocal;
        EXPECT_EQ(SyncPcClock(ebay, local), c.set.GetTime());
        EXPECT_EQ(ebay, c.now.GetTime() + c.ebayAhead);
        EXPECT_EQ(local, c.set.GetTime());
        ASSERT_EQ(setTo.size(), 1u);
        EXPECT_EQ(setTo[0], c.set.GetTime());
    }
    // The setter captures locals by reference, so it is cleared before they go out of scope.
    SetPcTimeSetter({});
}

TEST(PcClock, RefusalReturnsZero) {
    qv::FakeClock clock(1'700'000'000'000);
    qv::ScopedClock scoped(clock);
    SetPcTimeSetter([](CTime, CTime, bool) { return false; });
    int64_t ebay = 1'700'000'010, local = 1'700'000'000;
    EXPECT_EQ(SyncPcClock(ebay, local), 0);
    // A refused set returns 0 and leaves the eBay time as it was.
    EXPECT_EQ(ebay, 1'700'000'010);
    SetPcTimeSetter({});
    ebay = 1'700'000'010;
    local = 1'700'000'000;
    EXPECT_EQ(SyncPcClock(ebay, local), 0);  // no setter: the clock is never set
}
