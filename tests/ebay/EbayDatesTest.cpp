/*
 * Tests reading of eBay date texts and of the official-time page, mostly repeated under every zone
 * in kComputerZones via ScopedTimeZone, so a result may depend only on the text and never on the
 * computer's local zone. ParseEbayDateText is checked against a table of texts, expected codes and
 * UTC instants. The OfficialTime fixture clears the shared official-time record around each test,
 * because ParseOfficialTimePage stores its reading there and GetEbayNowIfKnown reads it back. A
 * FakeClock installed through ScopedClock fixes the computer's "now", so the current-time, sync
 * and drift fields come out exact. The last test fetches the page from the HttpFixture fake site
 * through the client.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <string>

#include "core/Syncronize.h"
#include "ebay/EbayDates.h"
#include "ebay/HttpFixture.h"
#include "fakes/FakePages.h"
#include "platform/Clock.h"
#include "support/TimeZoneTestSupport.h"

namespace {

using qvtest::kComputerZones;
using qvtest::ScopedTimeZone;
using qvtest::Utc;

// A date text reads as the same instant on every computer: the zone word
// decides, else Pacific rules (month first) or London rules (day first).
TEST(ParseEbayDateText, EveryComputerZoneReadsTheSameInstant) {
    // The start year bounds the accepted years: 2005 up to 2026 + 2 = 2028. That is why the "-29"
    // and "-04" cases fail. It is reset to -1 at the end so later tests are not bound by it.
    SetStartYear(2026);
    struct Case {
        const char* text;
        bool dayFirst;
        int result;
        int64_t time;
    } cases[] = {
        {"Jan-03-21 22:25:31 PST", false, 0, Utc(2021, 1, 4, 6, 25, 31)},
        {"  Jan-03-21 22:25:31 PDT  ", false, 0, Utc(2021, 1, 4, 5, 25, 31)},  // trimmed; the word decides
        {"Jan-03-21 22:25:31", false, 0, Utc(2021, 1, 4, 6, 25, 31)},  // no word: Pacific rules, winter
        {"Jul-03-26 10:00:00", false, 0, Utc(2026, 7, 3, 17, 0)},      // no word: Pacific rules, summer
        {"03-Jan-21 22:25:31 GMT", true, 0, Utc(2021, 1, 3, 22, 25, 31)},
        {"20-Dec-26 20:00:00 GMT", true, 0, Utc(2026, 12, 20, 20, 0)},  // 12:00:00 Pacific time
        {"05-Jul-26 20:00:00 BST", true, 0, Utc(2026, 7, 5, 19, 0)},
        {"05-Jul-26 20:00:00", true, 0, Utc(2026, 7, 5, 19, 0)},  // no word: London rules
        {"05-Jul-26 12:00:00 PDT", true, 0, Utc(2026, 7, 5, 19, 0)},
        // Sunday 8 March 2026: Pacific clocks jump from 02:00 to 03:00.
        {"Mar-08-26 01:30:00", false, 0, Utc(2026, 3, 8, 9, 30)},
        {"Mar-08-26 03:30:00", false, 0, Utc(2026, 3, 8, 10, 30)},
        // Sunday 1 November 2026: 01:30 comes twice; the zone word tells which.
        {"Nov-01-26 01:30:00 PDT", false, 0, Utc(2026, 11, 1, 8, 30)},
        {"Nov-01-26 01:30:00 PST", false, 0, Utc(2026, 11, 1, 9, 30)},
        // Sunday 29 March 2026: London clocks jump from 01:00 to 02:00.
        {"29-Mar-26 00:30:00", true, 0, Utc(2026, 3, 29, 0, 30)},
        {"29-Mar-26 02:30:00", true, 0, Utc(2026, 3, 29, 1, 30)},
        {"Jan-03-21 24:00:00 PST", false, 0, Utc(2021, 1, 4, 8, 0)},  // 24:00 is the next day's 00:00
        {"Jan-00-21 22:25:31 PST", false, 204, -1},
        {"jan-03-21 22:25:31 PST", false, 204, -1},  // month names are case-sensitive
        {"Jan-03-29 22:25:31 PST", false, 204, -1},  // beyond the start year + 2
        {"Jan-03-04 22:25:31 PST", false, 204, -1},  // before 2005
        {"Jan-03-21 25:00:00 PST", false, 204, -1},
        {"Jan-03-21", false, 204, -1},  // no clock
        {"Jan", false, 204, -1},
        {"", true, 204, -1},
    };
    for (const char* zone : kComputerZones) {
        ScopedTimeZone tz(zone);
        for (const auto& c : cases) {
            CTime out(123);
            // out starts at 123, so the expected -1 on failure shows that a failed parse
            // overwrites it rather than leaving it alone. A worked case: 22:25:31 PST on 3 January
            // plus 8 hours is 06:25:31 UTC on 4 January.
            EXPECT_EQ(c.result, ParseEbayDateText(out, c.text, c.dayFirst)) << zone << " " << c.text;
            EXPECT_EQ(c.time, out.GetTime()) << zone << " " << c.text;
        }
        // Noon PST on 20 December is 20:00 UTC, which is also 20:00 GMT. So the month-first and
        // day-first readers must agree on the instant.
        CTime us, uk;
        ParseUsDateText(us, "Dec-20-26 12:00:00 PST");
        ParseUkDateText(uk, "20-Dec-26 20:00:00 GMT");
        EXPECT_EQ(us.GetTime(), uk.GetTime()) << zone;
    }
    SetStartYear(-1);
}

class OfficialTime : public ::testing::Test {
protected:
    // The official-time record is shared state, so it is cleared on both sides of each test to
    // keep readings from leaking between tests.
    void SetUp() override { ResetOfficialTimeRecord(); }
    void TearDown() override { ResetOfficialTimeRecord(); }
    // 2026-01-05 18:00:00 UTC = 10:00:00 PST.
    static constexpr int64_t kNow = 1767636000;
};

TEST_F(OfficialTime, EveryComputerZoneReadsTheSameInstant) {
    for (const char* zone : kComputerZones) {
        ScopedTimeZone tz(zone);
        ResetOfficialTimeRecord();
        qv::FakeClock clock(kNow * 1000);
        qv::ScopedClock use(clock);
        std::string page = fakes::OfficialTimePage(kNow * 1000);
        CEbayTime ebayTime;
        // clockSet is set to the marker 7 and written back before parsing, so the check afterwards
        // shows whether parsing keeps that field as it found it.
        CEbayTime::Fields mark = ebayTime.Get();
        mark.clockSet = 7;
        ebayTime.Set(mark);
        // A 400 ms duration is half of 0.4 s, which is not above 1 s, so the eBay time is not
        // shifted and equals kNow exactly.
        ASSERT_EQ(0, ParseOfficialTimePage(page, ebayTime, 1, 400)) << zone;
        const CEbayTime::Fields target = ebayTime.Get();
        EXPECT_EQ(std::string::npos, page.find('\n'));
        EXPECT_EQ(Utc(2026, 1, 5, 18, 0), target.ebay.GetTime()) << zone;  // 10:00:00 PST
        EXPECT_EQ(kNow, target.curr.GetTime());
        EXPECT_EQ(kNow, target.lastSync.GetTime());
        EXPECT_EQ(0, target.dayLight);
        EXPECT_EQ(1, target.sync);
        EXPECT_EQ(0, target.lastDiff);  // first reading
        EXPECT_EQ(7, target.clockSet);  // not the reader's
        CTime now;
        // The record was just filled and the fake clock has not moved, so the "now" it reports is
        // the eBay time just read.
        EXPECT_TRUE(GetEbayNowIfKnown(nullptr, now));
        EXPECT_EQ(target.ebay.GetTime(), now.GetTime());
    }
    // Diftime: the whole hours between the computer's zone and eBay's.
    const struct {
        const char* zone;
        int diftime;
    } offsets[] = {{"America/Los_Angeles", 0},
                   {"Europe/London", 8 * 3600},
                   {"Asia/Tokyo", 17 * 3600},
                   {"America/New_York", 3 * 3600}};
    for (const auto& o : offsets) {
        ScopedTimeZone tz(o.zone);
        ResetOfficialTimeRecord();
        qv::FakeClock clock(kNow * 1000);
        qv::ScopedClock use(clock);
        std::string page = fakes::OfficialTimePage(kNow * 1000);
        CEbayTime target;
        ASSERT_EQ(0, ParseOfficialTimePage(page, target, 1, 0));
        EXPECT_EQ(o.diftime, target.Get().diftime) << o.zone;
    }
}

TEST_F(OfficialTime, DurationDriftAndDaylight) {
    ScopedTimeZone tz("America/Los_Angeles");
    qv::FakeClock clock(kNow * 1000);
    qv::ScopedClock use(clock);
    CEbayTime target;
    CEbayTime::Fields t;
    std::string page = fakes::OfficialTimePage(kNow * 1000);
    // 3000 ms halves to 1.5 s, which is above 1 s, so it is added to the page's time and rounded
    // to whole seconds.
    ASSERT_EQ(0, ParseOfficialTimePage(page, target, 0, 3000));
    t = target.Get();
    EXPECT_EQ(kNow + 2, t.ebay.GetTime());  // half of 3 s rounds to 2 s
    // Clearing the record makes the next parse a first reading again, so no drift is measured
    // against the previous one.
    ResetOfficialTimeRecord();
    page = fakes::OfficialTimePage(kNow * 1000);
    ASSERT_EQ(0, ParseOfficialTimePage(page, target, 0, 2000));
    t = target.Get();
    EXPECT_EQ(kNow, t.ebay.GetTime());  // 1 s is not above 1 s

    // Ten seconds later eBay shows eight more: the computer gained 2 s.
    clock.Advance(10000);
    page = fakes::OfficialTimePage((kNow + 8) * 1000);
    // The record was not cleared here, so this is a second reading and lastDiff is measured
    // against the one before it.
    ASSERT_EQ(0, ParseOfficialTimePage(page, target, 0, 0));
    EXPECT_EQ(2, target.Get().lastDiff);

    // A summer moment reads as daylight time.
    const int64_t july = 1783000000;
    // The clock and the page are set to the same moment, so only the daylight flag and the eBay
    // time are under test.
    clock.SetNowMs(july * 1000);
    page = fakes::OfficialTimePage(july * 1000);
    ASSERT_EQ(0, ParseOfficialTimePage(page, target, 0, 0));
    EXPECT_EQ(1, target.Get().dayLight);
    EXPECT_EQ(july, target.Get().ebay.GetTime());
}

TEST_F(OfficialTime, OtherLayoutsAndFailures) {
    ScopedTimeZone tz("America/Los_Angeles");
    qv::FakeClock clock(kNow * 1000);
    qv::ScopedClock use(clock);
    const int64_t expected = kNow;  // 10:00:00 PST on 2026-01-05
    struct Case {
        std::string page;
        int result;
    } cases[] = {
        {"<p>(eBay Time)</B><BR><font size=\"2\">Monday, 05 January, 2026 10:00:00 PST</font><br></p>", 0},
        {"<p class=\"currTime\">Monday, January 05, 2026 10:00:00 PST</p>", 0},
        {"<span id=\"currentTime\">10:00:00 AM Pacific, Monday 05, January 2026</span>", 0},
        {"x<span id=\"currentTime\">10:00:00 PM Pacific, Monday 04, January 2026</span>"
         "US Naval Observatory Master Clock Time padding padding <BR>Jan. 05, 10:00:00 PDT",
         0},  // the observatory line replaces the first time
        {"<span id=\"currentTime\">10:00:00 AM no commas</span>", 204},
        {"The official eBay Time is now:</p><p><b>Monday, Foo 05, 2026 10:00:00 PST</b></p>", 204},
        {"The official eBay Time is now:</p><p><b>Monday, January 05</b></p>", 204},
        {"<html>no time here</html>", 204},
    };
    // Each case starts from a cleared record and a fresh target, so a failing page shows what
    // parsing leaves behind on its own.
    for (auto& c : cases) {
        ResetOfficialTimeRecord();
        CEbayTime target;
        EXPECT_EQ(c.result, ParseOfficialTimePage(c.page, target, 1, 0)) << c.page;
        if (c.result == 0) {
            EXPECT_EQ(expected, target.Get().ebay.GetTime()) << c.page;
        } else {
            EXPECT_EQ(EbayNullTime(), target.Get().ebay) << c.page;  // the previous (null) values
        }
    }
}

TEST_F(OfficialTime, HeldItemsLockGives204AndKeepsThePreviousReading) {
    ScopedTimeZone tz("America/Los_Angeles");
    qv::FakeClock clock(kNow * 1000);
    qv::ScopedClock use(clock);
    CEbayTime target;
    std::string page = fakes::OfficialTimePage(kNow * 1000);
    ASSERT_EQ(0, ParseOfficialTimePage(page, target, 1, 0));
    const CEbayTime::Fields first = target.Get();

    // A 50 ms wait limit makes the parse give up quickly while the other thread holds the items
    // lock. It is set back to 5000 afterwards.
    GetSyncronize().SetWaitLimitMs(LOCK_ITEMS, 50);
    std::promise<void> held, release;
    std::thread holder([&] {
        GlobalLock(LOCK_ITEMS);
        held.set_value();
        release.get_future().wait_for(std::chrono::seconds(10));
        GlobalUnlock(LOCK_ITEMS);
    });
    // Waiting on held guarantees that the lock is taken before the parse is attempted. The
    // 10-second wait_for bounds how long the holder keeps it if release is never set.
    held.get_future().wait();
    // Both the clock and the page move 60 s ahead, so any reading stored by the blocked parse
    // would differ from the first one.
    clock.Advance(60000);
    page = fakes::OfficialTimePage((kNow + 60) * 1000);
    EXPECT_EQ(204, ParseOfficialTimePage(page, target, 1, 0));
    const CEbayTime::Fields second = target.Get();
    release.set_value();
    holder.join();
    GetSyncronize().SetWaitLimitMs(LOCK_ITEMS, 5000);
    EXPECT_EQ(first.ebay.GetTime(), second.ebay.GetTime());
    EXPECT_EQ(first.curr.GetTime(), second.curr.GetTime());
}

// The fake's clock offset shows on its official-time page as read through the client.
TEST_F(HttpFixture, OfficialTimePageFromTheFakeFollowsItsClockOffset) {
    ScopedTimeZone tz("America/Los_Angeles");
    ResetOfficialTimeRecord();
    // The fake site's clock runs 90 s behind. Accepting 89 to 92 s allows for request time and
    // whole-second rounding.
    site_.SetClockOffsetMs(-90 * 1000);
    auto r = Request("https://www.ebay.com/ws/eBayISAPI.dll?EbayTime", "", 2);
    ASSERT_EQ(0, http_.Execute(&r));
    CEbayTime target;
    ASSERT_EQ(0, ParseOfficialTimePage(r.responseText, target, 1, 0));
    const CEbayTime::Fields t = target.Get();
    const int64_t behind = t.curr.GetTime() - t.ebay.GetTime();
    EXPECT_GE(behind, 89);
    EXPECT_LE(behind, 92);
    // This test is not in the OfficialTime fixture, so it clears the shared record itself.
    ResetOfficialTimeRecord();
}

}  // namespace
