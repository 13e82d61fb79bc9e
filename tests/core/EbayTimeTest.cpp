/*
 * Checks the eBay clock kept by CEbayTime against a fake computer clock. Each fixture test pins
 * the computer's zone to Berlin, installs the fake clock through a scoped override, and calls
 * SyncAt to record an eBay reading before asking for time left, display times, clock lines or
 * resync decisions. UseSite picks the preferred site and applies its zone, so eBay's "now" and end
 * times are shown on the site's wall clock rather than the computer's. Free tests cover the
 * countdown texts and the fixed marker instants, the latter in each computer zone of a list.
 */
#include <gtest/gtest.h>

#include "core/DisplayFormats.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/TempHome.h"
#include "core/TimeZones.h"
#include "platform/Clock.h"
#include "support/TimeZoneTestSupport.h"

namespace {

using qvtest::Utc;

class EbayTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        globals_ = std::make_unique<CGlobals>();
        globals_->Init(nullptr, nullptr);
        SetDatePattern("%Y-%m-%d");
        SetTimePattern("%H:%M:%S");
    }
    // Puts the fake computer clock at the given UTC second and records an eBay reading skew
    // seconds later; each later reading of eBay's now adds whatever the fake clock has advanced
    // since to that reading.
    void SyncAt(int64_t utcSeconds, int64_t skew = 0) {
        clock_.SetNowMs(utcSeconds * 1000);
        // eBay's clock is `skew` seconds ahead of the computer's.
        ebay_.SetMeasured(CTime(utcSeconds + skew), 1, 0, 0, 0);
    }
    // Sets the preferred site and applies its time zone; in these tests site 0 shows Pacific time
    // and site 1 London time.
    void UseSite(int index) {
        globals_->preferredSite = index;
        globals_->ApplySiteTimeZone();
    }
    // Converts an instant with ToDisplayTime, which follows the site zone unless the local-time or
    // custom-offset settings choose otherwise, then formats it with the date and time patterns set
    // in SetUp.
    std::string Shown(CTime t) {
        char buf[64];
        CTime display = ebay_.ToDisplayTime(t);
        return FormatDateTimeText(&display, true, buf, sizeof buf, nullptr);
    }
    // Formats eBay's current time on the site's wall clock.
    std::string UserNow() {
        CTime t;
        ebay_.GetUserZoneNow(t);
        char buf[64];
        return FormatDateTimeText(&t, true, buf, sizeof buf, nullptr);
    }
    // Style 0 gives the long countdown text and style 1 the short one.
    std::string Left(CTime end, int style = 0) {
        char buf[64];
        return ebay_.FormatTimeLeft(buf, sizeof buf, end, true, style);
    }

    PinnedZone zone_{"Europe/Berlin"};  // the computer's zone differs from every site's
    TempHome home_;
    qv::FakeClock clock_;
    // Declared after clock_, so the override is made after the fake clock exists and undone before
    // that clock is destroyed.
    qv::ScopedClock scoped_{clock_};
    std::unique_ptr<CGlobals> globals_;
    CEbayTime ebay_;
};

}  // namespace

// Before any SetMeasured call, every query reports that no eBay time is known and leaves its
// result empty, zero or the null marker.
TEST_F(EbayTimeTest, NothingIsDecidedBeforeTheFirstSynchronisation) {
    int64_t span = 123;
    EXPECT_EQ(ebay_.GetTimeLeft(CTime(Utc(2030, 1, 1, 0, 0)), span), RESULT_NO_EBAY_TIME);
    EXPECT_EQ(Left(CTime(Utc(2030, 1, 1, 0, 0))), "");
    CTime now;
    EXPECT_EQ(ebay_.GetEbayNow(now), EbayNullTime());
    int seconds = 5;
    EXPECT_FALSE(ebay_.GetSecondsLeft(CTime(Utc(2030, 1, 1, 0, 0)), seconds));
    EXPECT_EQ(seconds, 0);
    EXPECT_FALSE(ebay_.SetHandOver(EbayNullTime(), CTime(Utc(2024, 1, 1, 0, 0))));
}

TEST_F(EbayTimeTest, EbayNowFollowsTheComputerClockFromTheLastReading) {
    SyncAt(Utc(2024, 5, 1, 12, 0), 90);  // the computer is 90 s behind eBay
    clock_.Advance(30'000);
    CTime now;
    // 12:00 plus the 90 s skew plus the 30 s the computer clock advanced gives 12:02.
    EXPECT_EQ(ebay_.GetEbayNow(now).GetTime(), Utc(2024, 5, 1, 12, 2));
    int seconds = 0;
    EXPECT_TRUE(ebay_.GetSecondsLeft(CTime(Utc(2024, 5, 1, 12, 3)), seconds));
    // From eBay's 12:02 to an end at 12:03 leaves 60 seconds.
    EXPECT_EQ(seconds, 60);
}

// Up to a minute after the end, and again from exactly one hour to 59 s past it, the auction is
// not reported ended and the text is blank; at 90 s and 3660 s after the end it is. The span
// equals the raw offset in every case.
TEST_F(EbayTimeTest, TimeLeftAroundTheEnd) {
    SyncAt(Utc(2024, 5, 1, 12, 0));
    const int64_t now = Utc(2024, 5, 1, 12, 0);
    struct Case {
        int64_t offset;
        int result;
        const char* text;
    } cases[] = {
        {-30, 0, ""},
        {-90, RESULT_ITEM_ENDED, "Item Ended"},
        {-3600, 0, ""},
        {-3659, 0, ""},
        {-3660, RESULT_ITEM_ENDED, "Item Ended"},
        {7, 0, "7 secs"},
        {187, 0, "3 mins 07 secs"},
        {86400 + 4 * 3600 + 5 * 60, 0, "1 day 04 hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        int64_t span = 0;
        EXPECT_EQ(ebay_.GetTimeLeft(CTime(now + c.offset), span), c.result);
        EXPECT_EQ(span, c.offset);
        EXPECT_EQ(Left(CTime(now + c.offset)), c.text);
    }
    // The removed and far marker times give fixed text without any buffer: Item Removed for the
    // first, blank for the second.
    EXPECT_STREQ(ebay_.FormatTimeLeft(nullptr, 0, EbayRemovedTime(), true, 0), "Item Removed");
    EXPECT_STREQ(ebay_.FormatTimeLeft(nullptr, 0, EbayFarTime(), true, 0), "");
}

// Long forms keep the two largest units, and 301 s reads just 5 mins while 187 s keeps its
// seconds; short forms show days, hours and minutes from a day up, hours and minutes from an hour,
// and minutes and seconds below. Negative spans give empty text.
TEST(Countdown, LongAndShortForms) {
    struct Case {
        int64_t span;
        const char* longText;
        const char* shortText;
    } cases[] = {
        {86400 + 4 * 3600 + 5 * 60, "1 day 04 hours", "1d 04h 05m"},
        {3 * 86400 + 60, "3 days 00 hours", "3d 00h 01m"},
        {3600 + 120, "1 hour 02 mins", "1h 02m"},
        {4 * 3600 + 10 * 60, "4 hours 10 mins", "4h 10m"},
        {187, "3 mins 07 secs", "3m 07s"},
        {65, "1 min 05 secs", "1m 05s"},
        {7, "7 secs", "7s"},
        {5 * 60 + 1, "5 mins", "5m 01s"},
        {0, "0 secs", "0s"},
        {-5, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatCountdown(c.span, 0), c.longText) << c.span;
        EXPECT_EQ(FormatCountdown(c.span, 1), c.shortText) << c.span;
    }
}

// 09:00 UTC is 01:00 PST; the end at 11:00 UTC is 04:00 PDT, three wall hours later but two real
// hours, and the countdown counts the real two.
TEST_F(EbayTimeTest, LosAngelesSpringForward) {
    UseSite(0);
    // 2024-03-10 01:00 PST; clocks jump from 02:00 to 03:00 an hour later.
    SyncAt(Utc(2024, 3, 10, 9, 0));
    EXPECT_EQ(UserNow(), "2024-03-10 01:00:00");
    const CTime end(Utc(2024, 3, 10, 11, 0));  // 04:00 PDT
    EXPECT_EQ(Shown(end), "2024-03-10 04:00:00");
    EXPECT_EQ(Left(end), "2 hours 00 mins");
    clock_.Advance(90 * 60 * 1000);
    // Ninety real minutes after 01:00 PST the wall clock has skipped from 02:00 to 03:00 and reads
    // 03:30 PDT, leaving 30 minutes.
    EXPECT_EQ(UserNow(), "2024-03-10 03:30:00");
    EXPECT_EQ(Left(end), "30 mins");
    // Back to standard time in November.
    SyncAt(Utc(2024, 11, 3, 8, 30));  // 01:30 PDT, the first of two
    // An hour after the first 01:30 (08:30 UTC) comes 09:30 UTC, which the Pacific wall clock
    // shows as 01:30 again.
    clock_.Advance(3600 * 1000);
    EXPECT_EQ(UserNow(), "2024-11-03 01:30:00");  // the second 01:30, PST
}

// 00:30 UTC is 00:30 GMT and the end at 02:30 UTC is 03:30 BST, so the shown time jumps three
// hours while the countdown counts two.
TEST_F(EbayTimeTest, LondonSpringForwardWhileLosAngelesIsAlreadyOnSummerTime) {
    UseSite(1);
    SyncAt(Utc(2024, 3, 31, 0, 30));  // 00:30 GMT
    EXPECT_EQ(UserNow(), "2024-03-31 00:30:00");
    const CTime end(Utc(2024, 3, 31, 2, 30));  // 03:30 BST
    EXPECT_EQ(Shown(end), "2024-03-31 03:30:00");
    EXPECT_EQ(Left(end), "2 hours 00 mins");
    // A London wall clock read off a UK page becomes the right instant.
    EXPECT_EQ(EbayWallToTime(qv::WallAsUtc(2024, 3, 31, 3, 30, 0), "", qv::kLondonZone), end);
    // In winter London's wall clock equals UTC, so noon on the wall is noon UTC.
    EXPECT_EQ(EbayWallToTime(qv::WallAsUtc(2024, 1, 15, 12, 0, 0), "", qv::kLondonZone).GetTime(),
              Utc(2024, 1, 15, 12, 0));
}

// 19:00 UTC on 1 July 2040 is 12:00 PDT; the end at 23:05 UTC next day is 16:05 PDT, and 86400 +
// 4·3600 + 5·60 gives the 101100 seconds checked below, all beyond the range of a signed 32-bit
// count of seconds.
TEST_F(EbayTimeTest, EndTimesAfter2038) {
    UseSite(0);
    SyncAt(Utc(2040, 7, 1, 19, 0));  // 12:00 PDT in 2040
    const CTime end(Utc(2040, 7, 2, 23, 5));
    EXPECT_EQ(Left(end), "1 day 04 hours");
    EXPECT_EQ(Left(end, 1), "1d 04h 05m");
    EXPECT_EQ(Shown(end), "2040-07-02 16:05:00");
    EXPECT_EQ(Shown(CTime(Utc(2041, 1, 2, 20, 0))), "2041-01-02 12:00:00");  // PST
    int seconds = 0;
    EXPECT_TRUE(ebay_.GetSecondsLeft(end, seconds));
    EXPECT_EQ(seconds, 101100);
}

// With displayEndDateInLocalTime set the end shows on the computer's clock: 14:00 UTC is 15:00 in
// Berlin, less the minute eBay runs ahead, giving 14:59.
TEST_F(EbayTimeTest, DisplayInLocalTimeAndCustomOffset) {
    UseSite(0);
    SyncAt(Utc(2024, 1, 10, 12, 0), 60);  // eBay a minute ahead
    globals_->displayEndDateInLocalTime = 1;
    EXPECT_EQ(Shown(CTime(Utc(2024, 1, 10, 14, 0))), "2024-01-10 14:59:00");  // Berlin, computer's clock
    globals_->displayEndDateInLocalTime = 0;
    // A custom offset of 3 hours replaces the site zone, turning 14:00 UTC into 17:00 in January.
    globals_->customGMTOffset = 1;
    globals_->gmtOffset = 3;
    globals_->dayLight = 1;
    EXPECT_EQ(Shown(CTime(Utc(2024, 1, 10, 14, 0))), "2024-01-10 17:00:00");
    EXPECT_EQ(Shown(CTime(Utc(2024, 7, 10, 14, 0))), "2024-07-10 18:00:00");  // the site's summer adds one
}

// Curr is the computer's clock in Berlin (12:00 UTC shown as 13:00) and eBay is the reading a
// minute ahead shown on the Pacific wall clock, 12:01 UTC as 04:01.
TEST_F(EbayTimeTest, ClockLinesShowEbayOnItsPacificWallClock) {
    UseSite(0);
    SyncAt(Utc(2024, 1, 10, 12, 0), 60);  // eBay a minute ahead; the computer is in Berlin
    // rfind from position 0 only checks that the text starts with the expected prefix.
    EXPECT_EQ(ebay_.FormatClockLine().rfind("Curr=2024.01.10 13:00:00 eBay=2024.01.10 04:01:00 Sync=1", 0),
              0u)
        << ebay_.FormatClockLine();
    EXPECT_EQ(ebay_.FormatDumpTimes(nullptr).rfind("eBayUS:2024.01.10 04:01:00\t", 0), 0u)
        << ebay_.FormatDumpTimes(nullptr);
}

// Just after a sync no resync is needed even with 3600 s left; ten minutes on, 300 s left is
// enough to ask for one, and that true answer records the current time, 12:10, as the last sync.
// Far from a bid, 11 hours after 12:10 are not enough and 12 hours are.
TEST_F(EbayTimeTest, ResyncEveryTenMinutesNearABid) {
    SyncAt(Utc(2024, 5, 1, 12, 0));
    EXPECT_FALSE(ebay_.NeedResync(3600));
    clock_.Advance(9 * 60 * 1000);
    EXPECT_FALSE(ebay_.NeedResync(300));
    clock_.Advance(60 * 1000);
    EXPECT_TRUE(ebay_.NeedResync(300));
    EXPECT_EQ(ebay_.Get().lastSync.GetTime(), Utc(2024, 5, 1, 12, 10));
    clock_.Advance(11 * 3600 * 1000);
    EXPECT_FALSE(ebay_.NeedResync(-1000 + 4000));
    clock_.Advance(3600 * 1000);
    EXPECT_TRUE(ebay_.NeedResync(4000));
    CEbayTime fresh;
    // A CEbayTime that never received a reading asks for a sync.
    EXPECT_TRUE(fresh.NeedResync(4000));  // never synchronised
}

TEST_F(EbayTimeTest, DateTextParsers) {
    clock_.SetNowMs(Utc(2024, 5, 1, 12, 0) * 1000);
    CTime out(77);
    EXPECT_EQ(ParseCompactDateTime("20240501120000", out), 0);
    EXPECT_EQ(out.GetTime(), 77);  // exactly 14 characters: left alone
    EXPECT_EQ(ParseCompactDateTime("20240501120000x", out), 0);
    // With a fifteenth character present, the first 14 digits are read as year, month, day, hour,
    // minute and second.
    EXPECT_EQ(out, CTime(2024, 5, 1, 12, 0, 0));
    EXPECT_EQ(ParseCompactDateTime("20241301120000x", out), RESULT_BAD_DATE);
    // A month of 13 makes the parse fail and sets out to -1.
    EXPECT_EQ(out.GetTime(), -1);
    // Short dates are month/day/two-digit year, and the spaces around them are ignored.
    EXPECT_EQ(ParseShortDateTime(out, "  05/01/24 13:14:15  "), 0);
    EXPECT_EQ(out, CTime(2024, 5, 1, 13, 14, 15));
    EXPECT_EQ(ParseDashDateTime(out, "2024-05-01 13:14:15"), 0);
    EXPECT_EQ(out, CTime(2024, 5, 1, 13, 14, 15));
    // Day 32, hour 25, plain text and empty input fail, and so do the two-digit years 04 and 99;
    // each failure sets out to -1.
    for (const char* bad : {"05/32/24 13:14:15", "05/01/04 13:14:15", "05/01/99 13:14:15",
                            "05/01/24 25:00:00", "garbage", ""}) {
        EXPECT_EQ(ParseShortDateTime(out, bad), RESULT_BAD_DATE) << bad;
        EXPECT_EQ(out.GetTime(), -1);
    }
}

// eBay's clock and the marker times do not move with the computer's zone, and
// a span across a change of Pacific or local clocks is a real count of seconds.
TEST(EbayClockInEveryZone, SpansAreRealSecondsAcrossClockChanges) {
    // Each round sets the process time zone to one from the list, and the scope object undoes it
    // at the end of the round.
    for (const char* zone : qvtest::kComputerZones) {
        qvtest::ScopedTimeZone tz(zone);
        SCOPED_TRACE(zone);
        // The null and far marker times are the same UTC instants whatever the computer's zone.
        EXPECT_EQ(EbayNullTime().GetTime(), Utc(1972, 6, 21, 15, 0));
        EXPECT_EQ(EbayFarTime().GetTime(), Utc(2030, 6, 21, 15, 0));
        // Saturday 31 October 2026, 09:00 PDT; Pacific clocks go back an hour
        // on Sunday at 02:00, Berlin's and London's went back a week before.
        qv::FakeClock clock(Utc(2026, 10, 31, 16, 0) * 1000);
        qv::ScopedClock use(clock);
        CEbayTime ebay;
        // eBay reads 16:00:05 UTC while the computer clock says 16:00:00.
        ebay.SetMeasured(CTime(Utc(2026, 10, 31, 16, 0) + 5), 1, 1, 0, 0);  // eBay 5 s ahead
        // Sunday 10:00 PST, 26 hours of real time later.
        const CTime end = EbayWallToTime(qv::WallAsUtc(2026, 11, 1, 10, 0, 0), "", qv::kPacificZone);
        // 10:00 PST is 18:00 UTC, 26 real hours after 16:00 UTC although the Pacific wall clock
        // moves only 25 hours.
        EXPECT_EQ(end.GetTime(), Utc(2026, 11, 1, 18, 0));
        int64_t span = 0;
        EXPECT_EQ(ebay.GetTimeLeft(end, span), 0);
        // eBay's now is 5 s ahead of the computer, so 26·3600 − 5 seconds remain.
        EXPECT_EQ(span, 26 * 3600 - 5);
        // Advancing the computer clock by all but 3 of those seconds leaves exactly 3.
        clock.Advance((26 * 3600 - 5 - 3) * int64_t{1000});
        int seconds = 0;
        EXPECT_TRUE(ebay.GetSecondsLeft(end, seconds));
        EXPECT_EQ(seconds, 3);
    }
}
