#include "ebay/EbayDates.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/Logs.h"
#include "core/PcClock.h"
#include "core/Syncronize.h"
#include "core/TimeZones.h"
#include "core/Values.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/TextUtil.h"
#include "platform/Clock.h"

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::atomic<int> g_startYear{-1};

OfficialTimeRecord NullRecord() {
    OfficialTimeRecord r;
    r.curr = r.ebay = r.lastSync = EbayNullTime();
    return r;
}

std::mutex g_recordMutex;
OfficialTimeRecord g_record = NullRecord();
// The computer's wall clock minus its ticks and the program's own settings of
// it (ms) at the last reading taken.
int64_t g_recordWallMinusTick = 0;
bool g_jumpReported = false;
// A reading this far (s) off the kept pair while the computer's clock held still is refused.
constexpr int64_t kMaxReadingJumpSeconds = 60;

// What moves only when somebody else steps the computer's clock: the
// program's own settings of it (after each reading it takes) are no step.
int64_t WallMinusTick() {
    const qv::Clock& clock = qv::GetClock();
    return clock.NowMs() - static_cast<int64_t>(clock.TickMs()) - PcClockOwnStepsMs();
}

// True when the reading moves eBay's clock more than a minute against the
// pair the clock keeps although nobody but the program stepped the computer's
// clock since: the pair stays, and the first such reading is logged. A clock
// that forgot its pair (after a clock change) or started it from a Date
// header takes any reading.
bool RefuseJump(const CEbayTime& target, CTime now, CTime ebayTime) {
    const CEbayTime::Fields f = target.Get();
    if (!EbayIsTimeSet(f.ebay) || !EbayIsTimeSet(f.curr) || f.provisional)
        return false;
    const int64_t kept = f.ebay.GetTime() - f.curr.GetTime();
    const int64_t read = ebayTime.GetTime() - now.GetTime();
    const bool stepped = std::llabs(WallMinusTick() - g_recordWallMinusTick) > 1000;
    if (std::llabs(read - kept) <= kMaxReadingJumpSeconds || stepped)
        return false;
    if (!g_jumpReported && GetManagerLog())
        WriteLog(LOG_ERRORS, 0, nullptr, 0, 0, 0,
                 "The official eBay time is %lld s off the clock kept; the kept one stays",
                 static_cast<long long>(read - kept));
    g_jumpReported = true;
    return true;
}

// 1-12 for a month name of the table (case-sensitive, first three letters), else 0.
int MonthNumber(std::string_view text, size_t pos) {
    if (pos + 3 > text.size())
        return 0;
    for (int m = 0; m < 12; ++m)
        if (text.compare(pos, 3, kMonths[m]) == 0)
            return m + 1;
    return 0;
}

// The number written in `count` characters at pos (leading digits only);
// -1 when the text is too short or holds no digit there.
int NumberAt(std::string_view text, size_t pos, size_t count) {
    if (pos + count > text.size())
        return -1;
    int value = 0, digits = 0;
    for (size_t i = pos; i < pos + count && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    return digits ? value : -1;
}

int LocalYearNow() {
    SystemTime now{};
    if (!CTime::GetCurrentTime().GetLocal(now))
        return 0;
    return now.year;
}

bool ValidClock(int hour, int minute, int second) {
    return hour >= 0 && hour <= 24 && minute >= 0 && minute <= 60 && second >= 0 && second <= 60;
}

struct Reading {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool daylight = false;
    std::string_view zoneWord;  // PDT or PST when the page says which
    bool found = false;
};

// Source A: the element id="currentTime" ("hh:mm:ss PM ..., ...dd, Month yyyy").
int ReadCurrentTimeElement(std::string_view page, Reading& r) {
    std::string element, text;
    if (ExtractMatchingElement(page, element, "id=\"currentTime\"", "</span>") != 0)
        return 0;
    HtmlElementText(element, text);
    if (text.empty())
        return 0;
    int hour = NumberAt(text, 0, 2), minute = NumberAt(text, 3, 2), second = NumberAt(text, 6, 2);
    size_t first = text.find(',');
    size_t second2 = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
    if (second2 == std::string::npos || second2 < 2)
        return kDateUnreadable;
    int month = MonthNumber(text, second2 + 2);
    if (!month)
        return kDateUnreadable;
    if (text.find(" PM") != std::string::npos) {
        if (hour < 12)
            hour += 12;
    } else if (hour == 12) {
        hour = 0;
    }
    r.day = NumberAt(text, second2 - 2, 2);
    r.month = month;
    r.year = text.size() >= 4 ? NumberAt(text, text.size() - 4, 4) : -1;
    r.hour = hour;
    r.minute = minute;
    r.second = second;
    r.daylight = page.find("Pacific Daylight Time") != std::string_view::npos;
    if (r.daylight)
        r.zoneWord = "PDT";
    else if (page.find("Pacific Standard Time") != std::string_view::npos)
        r.zoneWord = "PST";
    r.found = true;
    return 0;
}

// Source B: the observatory clock line "<BR>Mmm. dd, hh:mm:ss PDT".
void ReadObservatoryClock(std::string_view page, Reading& r) {
    if (page.find("US Naval Observatory Master Clock Time") == std::string_view::npos)
        return;
    size_t pdt = page.find("PDT");
    if (pdt == std::string_view::npos || pdt <= 30)
        return;
    std::string window(page.substr(pdt - 30, 33));
    std::string text;
    if (TextBetween(window, text, "<BR>", "PDT") != 0)
        return;
    int month = MonthNumber(text, 0);
    int day = NumberAt(text, 5, 2), hour = NumberAt(text, 9, 2), minute = NumberAt(text, 12, 2),
        second = NumberAt(text, 15, 2);
    if (!month || day < 0 || hour < 0 || minute < 0 || second < 0)
        return;
    r.month = month;
    r.day = day;
    r.hour = hour;
    r.minute = minute;
    r.second = second;
    r.year = LocalYearNow();
    r.found = true;
}

// Source C: "The official eBay Time is now:" in its layouts, or class="currTime".
int ReadOfficialTimeText(std::string_view page, Reading& r) {
    std::string text;
    bool oldLayout = false;
    if (TextBetween(page, text, "The official eBay Time is now:</p><p><b>", "</b></p>") != 0 &&
        TextBetween(page, text, "The official eBay Time is now:</p><p class=\"currTime\"><b>", "</b></p>") !=
            0) {
        if (TextBetween(page, text, "(eBay Time)</B><BR><font size=\"2\">", "</font><br>") == 0) {
            oldLayout = true;
        } else {
            std::string element;
            if (ExtractHtmlElement(page, element, "class=\"currTime\"", "</p>") != 0)
                return 0;
            HtmlElementText(element, text);
            if (text.empty())
                return 0;
        }
    }
    size_t c = text.find(',');
    if (c == std::string::npos)
        return kDateUnreadable;
    int day, month;
    size_t c2;
    if (oldLayout) {
        day = NumberAt(text, c + 2, 2);
        month = MonthNumber(text, c + 5);
        c2 = text.find(',', c + 5);
    } else {
        month = MonthNumber(text, c + 2);
        c2 = text.find(',', c + 2);
        day = (c2 != std::string::npos && c2 >= 2) ? NumberAt(text, c2 - 2, 2) : -1;
    }
    if (!month || c2 == std::string::npos || c2 < 2)
        return kDateUnreadable;
    r.year = NumberAt(text, c2 + 2, 4);
    r.hour = NumberAt(text, c2 + 7, 2);
    r.minute = NumberAt(text, c2 + 10, 2);
    r.second = NumberAt(text, c2 + 13, 2);
    r.day = day;
    r.month = month;
    r.daylight = text.find("PDT") != std::string::npos;
    r.zoneWord = r.daylight ? "PDT" : (text.find("PST") != std::string::npos ? "PST" : "");
    r.found = true;
    return 0;
}

// The computer's wall clock at `now` with the minutes and seconds of eBay's
// Pacific wall clock at `ebay`, less eBay's wall clock: the whole hours
// between the computer's zone and eBay's, plus any clock error.
int WholeHourDifference(CTime now, CTime ebay) {
    const int64_t localWall = now.GetTime() + qv::LocalOffsetSeconds(now.GetTime());
    const int64_t pacificWall = qv::InstantToZoneWall(qv::kPacificZone, ebay.GetTime());
    const int64_t sameHour = localWall - localWall % 3600 + pacificWall % 3600;
    return static_cast<int>(sameHour - pacificWall);
}

// A reading taken: eBay's clock read ebayTime when the computer's read now;
// provisional when it came from an answer's Date header. A pair started from
// a Date header measures no drift: the reading after it is a first one.
// The caller holds the record's mutex and the items lock.
void StoreReadingLocked(CTime now, CTime ebayTime, bool daylight, int syncValue, bool provisional) {
    g_jumpReported = false;
    g_recordWallMinusTick = WallMinusTick();
    if (g_record.provisional)
        g_record.lastDiff = 0;
    else if (EbayIsTimeSet(g_record.ebay))
        g_record.lastDiff = static_cast<int>((now.GetTime() - ebayTime.GetTime()) -
                                             (g_record.curr.GetTime() - g_record.ebay.GetTime()));
    g_record.provisional = provisional;
    g_record.dayLight = daylight ? 1 : 0;
    g_record.sync = syncValue;
    g_record.ebay = ebayTime;
    g_record.curr = now;
    g_record.lastSync = now;
    g_record.diftime = WholeHourDifference(now, ebayTime);
}

// The record (all but the clock-set mark) into target.
void CopyRecordLocked(CEbayTime& target, bool restartDateRange = false) {
    OfficialTimeRecord copy = g_record;
    copy.clockSet = target.Get().clockSet;
    target.Set(copy, restartDateRange);
}

}  // namespace

int GetStartYear() {
    int year = g_startYear.load();
    if (year < 0) {
        year = LocalYearNow();
        g_startYear.store(year);
    }
    return year;
}

void SetStartYear(int year) {
    g_startYear.store(year);
}

int ParseEbayDateText(CTime& out, const char* text, bool dayFirst) {
    out = CTime(-1);
    if (!text)
        return kDateUnreadable;
    std::string t(text, strnlen(text, 255));
    size_t b = t.find_first_not_of(' ');
    size_t e = t.find_last_not_of(' ');
    t = b == std::string::npos ? std::string() : t.substr(b, e - b + 1);

    int day = dayFirst ? NumberAt(t, 0, 2) : NumberAt(t, 4, 2);
    int month = MonthNumber(t, dayFirst ? 3 : 0);
    int yy = NumberAt(t, 7, 2);
    if (!month || day <= 0 || yy < 0)
        return kDateUnreadable;
    int year = 2000 + yy;

    std::string clock;
    for (size_t i = 9; i < t.size() && i <= 23; ++i)
        if ((t[i] >= '0' && t[i] <= '9') || t[i] == ':')
            clock += t[i];
    int hour = NumberAt(clock, 0, 2), minute = NumberAt(clock, 3, 2), second = NumberAt(clock, 6, 2);

    if (day > 31 || month > 12 || year < 2005 || year > GetStartYear() + 2 ||
        !ValidClock(hour, minute, second))
        return kDateUnreadable;
    const std::string_view zoneWord =
        qv::FindZoneWord(std::string_view(t).substr(std::min<size_t>(9, t.size())));
    out = EbayWallToTime(qv::WallAsUtc(year, month, day, hour, minute, second), zoneWord,
                         dayFirst ? qv::kLondonZone : qv::kPacificZone);
    return 0;
}

int ParseUsDateText(CTime& out, const char* text, const CAuctionItem*) {
    return ParseEbayDateText(out, text, false);
}

int ParseUkDateText(CTime& out, const char* text, const CAuctionItem*) {
    return ParseEbayDateText(out, text, true);
}

OfficialTimeRecord GetOfficialTimeRecord() {
    std::lock_guard lock(g_recordMutex);
    return g_record;
}

void ResetOfficialTimeRecord() {
    std::lock_guard lock(g_recordMutex);
    g_record = NullRecord();
    g_jumpReported = false;
}

bool GetEbayNowIfKnown(const void*, CTime& out) {
    TheEbayTime().GetEbayNow(out);
    return IsTimeSet(out);
}

int ParseOfficialTimePage(std::string& page, CEbayTime& target, int syncValue, int durationMs) {
    std::lock_guard recordLock(g_recordMutex);
    if (g_record.ebay == EbayNullTime())
        g_record.lastDiff = 0;
    // The process time zone is set once at start; it is never changed here,
    // since other threads read it at the same time.
    ebay::ReplaceAll(page, "\n", "");
    ebay::ReplaceAll(page, "\r", "");

    Reading r;
    int result = ReadCurrentTimeElement(page, r);
    if (result == 0) {
        ReadObservatoryClock(page, r);
        Reading c;
        result = ReadOfficialTimeText(page, c);
        if (c.found)
            r = c;
    }
    if (result == 0 && !r.found)
        result = kDateUnreadable;
    if (result == 0 && (r.day < 1 || r.day > 31 || r.year < 1970 || !ValidClock(r.hour, r.minute, r.second)))
        result = kDateUnreadable;

    if (result == 0) {
        ScopedGlobalLock items(LOCK_ITEMS);
        if (!items.Locked()) {
            result = kDateUnreadable;
        } else {
            CTime now = CTime::GetCurrentTime();
            CTime ebayTime = EbayWallToTime(qv::WallAsUtc(r.year, r.month, r.day, r.hour, r.minute, r.second),
                                            r.zoneWord, qv::kPacificZone);
            const int halfSeconds = (durationMs / 2 + 500) / 1000;
            if (halfSeconds > 1)
                ebayTime = ebayTime + halfSeconds;
            // The target keeps its own pair, which may have been taken
            // again since against a clock the program set.
            if (RefuseJump(target, now, ebayTime))
                return kReadingRefused;
            const CEbayTime::Fields kept = target.Get();
            StoreReadingLocked(now, ebayTime, r.daylight, syncValue, false);
            // The Date headers read so far measured the pair it replaces.
            CopyRecordLocked(target, kept.provisional);
            if (kept.provisional && GetManagerLog())
                WriteLog(
                    LOG_ERRORS, 0, nullptr, 0, 0, 0,
                    "The official eBay time replaces eBay's clock started from a Date header (%lld s off it)",
                    static_cast<long long>((ebayTime.GetTime() - now.GetTime()) -
                                           (kept.ebay.GetTime() - kept.curr.GetTime())));
        }
    }
    // The record's previous pair may be older than the target's, taken again
    // after the program set the computer's clock: a failure keeps the target's.
    return result;
}

bool StartClockFromDateHeader(CEbayTime& target, int64_t ebaySecond, uint64_t sentTick, uint64_t receivedTick) {
    // A date before 2004 or a long wait for it tells eBay's time too loosely.
    if (!EbayIsTimeSet(CTime(ebaySecond)) || receivedTick < sentTick ||
        receivedTick - sentTick > static_cast<uint64_t>(kMaxDateWindowMs))
        return false;
    std::lock_guard recordLock(g_recordMutex);
    ScopedGlobalLock items(LOCK_ITEMS);
    if (!items.Locked())
        return false;
    CTime now, ebayTime;
    PairFromDateReading(ebaySecond, sentTick, receivedTick, now, ebayTime);
    bool daylight = false;
    qv::ZoneOffsetSeconds(qv::kPacificZone, ebayTime.GetTime(), &daylight);
    StoreReadingLocked(now, ebayTime, daylight, 1, true);
    CopyRecordLocked(target);
    // The reading counts among the Date headers that correct the pair.
    target.AddSecondReading(ebaySecond, sentTick, receivedTick);
    return true;
}

void TakePairAfterClockSetting(CEbayTime& target, CTime curr, CTime ebay) {
    std::lock_guard recordLock(g_recordMutex);
    g_record.curr = g_record.lastSync = curr;
    g_record.ebay = ebay;
    CEbayTime::Fields f = target.Get();
    f.curr = f.lastSync = curr;
    f.ebay = ebay;
    target.Set(f);
}
