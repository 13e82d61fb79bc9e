#include "ebay/EbayDates.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <string>

#include "core/Syncronize.h"
#include "ebay/HttpFixture.h"
#include "fakes/FakePages.h"
#include "platform/Clock.h"

namespace {

// Pins the process time zone for one test.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// 2021-01-03 22:25:31 as an instant of UTC.
constexpr int64_t kJan3_222531Utc = 1609712731;

struct ZoneCase {
    const char* zone;
    int64_t utcOffset;  // seconds east of UTC in January
};
const ZoneCase kZones[] = {{"America/Los_Angeles", -8 * 3600}, {"Europe/London", 0}};

TEST(ParseEbayDateText, UsAndUkFormsGiveTheLocalTimeOfTheirFields) {
    SetStartYear(2021);
    for (const ZoneCase& zone : kZones) {
        ScopedTimeZone tz(zone.zone);
        const int64_t local = kJan3_222531Utc - zone.utcOffset;
        struct Case {
            const char* text;
            bool dayFirst;
            int result;
            int64_t time;
        } cases[] = {
            {"Jan-03-21 22:25:31 PST", false, 0, local},
            {"  Jan-03-21 22:25:31 PDT  ", false, 0, local},  // trimmed; zone word skipped
            {"03-Jan-21 22:25:31 GMT", true, 0, local},
            {"Jan-03-21 24:00:00 PST", false, 0, local - (22 * 3600 + 25 * 60 + 31) + 24 * 3600},
            {"Jan-00-21 22:25:31 PST", false, 204, -1},
            {"jan-03-21 22:25:31 PST", false, 204, -1},  // month names are case-sensitive
            {"Jan-03-24 22:25:31 PST", false, 204, -1},  // beyond the start year + 2
            {"Jan-03-04 22:25:31 PST", false, 204, -1},  // before 2005
            {"Jan-03-21 25:00:00 PST", false, 204, -1},
            {"Jan-03-21", false, 204, -1},  // no clock
            {"Jan", false, 204, -1},
            {"", true, 204, -1},
        };
        for (const auto& c : cases) {
            CTime out(123);
            EXPECT_EQ(c.result, ParseEbayDateText(out, c.text, c.dayFirst)) << zone.zone << " " << c.text;
            EXPECT_EQ(c.time, out.GetTime()) << zone.zone << " " << c.text;
        }
        CTime us, uk;
        ParseUsDateText(us, "Jan-03-23 10:00:00 PST");
        ParseUkDateText(uk, "03-Jan-23 10:00:00 GMT");
        EXPECT_EQ(us.GetTime(), uk.GetTime());
    }
    SetStartYear(-1);
}

class OfficialTime : public ::testing::Test {
protected:
    void SetUp() override { ResetOfficialTimeRecord(); }
    void TearDown() override { ResetOfficialTimeRecord(); }
    // 2026-01-05 18:00:00 UTC = 10:00:00 PST.
    static constexpr int64_t kNow = 1767636000;
};

TEST_F(OfficialTime, ReadsThePageInLosAngelesAndLondon) {
    for (const ZoneCase& zone : kZones) {
        ScopedTimeZone tz(zone.zone);
        ResetOfficialTimeRecord();
        qv::FakeClock clock(kNow * 1000);
        qv::ScopedClock use(clock);
        std::string page = fakes::OfficialTimePage(kNow * 1000);
        CEbayTime ebayTime;
        CEbayTime::Fields mark = ebayTime.Get();
        mark.clockSet = 7;
        ebayTime.Set(mark);
        ASSERT_EQ(0, ParseOfficialTimePage(page, ebayTime, 1, 400)) << zone.zone;
        const CEbayTime::Fields target = ebayTime.Get();
        EXPECT_EQ(std::string::npos, page.find('\n'));
        // eBay's Pacific wall clock, kept as a local-calendar time.
        const int64_t pacificWall = kNow - 8 * 3600;
        EXPECT_EQ(pacificWall - zone.utcOffset, target.ebay.GetTime()) << zone.zone;
        EXPECT_EQ(kNow, target.curr.GetTime());
        EXPECT_EQ(kNow, target.lastSync.GetTime());
        EXPECT_EQ(8 * 3600 + zone.utcOffset, target.diftime) << zone.zone;
        EXPECT_EQ(0, target.dayLight);
        EXPECT_EQ(1, target.sync);
        EXPECT_EQ(0, target.lastDiff);  // first reading
        EXPECT_EQ(7, target.clockSet);  // not the reader's
        CTime now;
        EXPECT_TRUE(GetEbayNowIfKnown(nullptr, now));
        EXPECT_EQ(target.ebay.GetTime(), now.GetTime());
    }
}

TEST_F(OfficialTime, DurationDriftAndDaylight) {
    ScopedTimeZone tz("America/Los_Angeles");
    qv::FakeClock clock(kNow * 1000);
    qv::ScopedClock use(clock);
    CEbayTime target;
    CEbayTime::Fields t;
    std::string page = fakes::OfficialTimePage(kNow * 1000);
    ASSERT_EQ(0, ParseOfficialTimePage(page, target, 0, 3000));
    t = target.Get();
    EXPECT_EQ(kNow + 2, t.ebay.GetTime());  // half of 3 s rounds to 2 s
    ResetOfficialTimeRecord();
    page = fakes::OfficialTimePage(kNow * 1000);
    ASSERT_EQ(0, ParseOfficialTimePage(page, target, 0, 2000));
    t = target.Get();
    EXPECT_EQ(kNow, t.ebay.GetTime());  // 1 s is not above 1 s

    // Ten seconds later eBay shows eight more: the computer gained 2 s.
    clock.Advance(10000);
    page = fakes::OfficialTimePage((kNow + 8) * 1000);
    ASSERT_EQ(0, ParseOfficialTimePage(page, target, 0, 0));
    EXPECT_EQ(2, target.Get().lastDiff);

    // A summer moment reads as daylight time.
    const int64_t july = 1783000000;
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

    GetSyncronize().SetWaitLimitMs(LOCK_ITEMS, 50);
    std::promise<void> held, release;
    std::thread holder([&] {
        GlobalLock(LOCK_ITEMS);
        held.set_value();
        release.get_future().wait_for(std::chrono::seconds(10));
        GlobalUnlock(LOCK_ITEMS);
    });
    held.get_future().wait();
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
    site_.SetClockOffsetMs(-90 * 1000);
    ST_STREAM r = Request("https://www.ebay.com/ws/eBayISAPI.dll?EbayTime", "", 2);
    ASSERT_EQ(0, http_.Execute(&r));
    CEbayTime target;
    ASSERT_EQ(0, ParseOfficialTimePage(r.responseText, target, 1, 0));
    const CEbayTime::Fields t = target.Get();
    const int64_t behind = t.curr.GetTime() - t.ebay.GetTime();
    EXPECT_GE(behind, 89);
    EXPECT_LE(behind, 92);
    ResetOfficialTimeRecord();
}

}  // namespace
