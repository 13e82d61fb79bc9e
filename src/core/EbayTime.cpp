#include "core/EbayTime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/DisplayFormats.h"
#include "core/Globals.h"
#include "core/Syncronize.h"
#include "core/TimeZones.h"
#include "platform/Clock.h"

namespace {

std::atomic<CEbayTime*> g_ebayTime{nullptr};

constexpr const char* kPacific = qv::kPacificZone;

char* CopyOut(const std::string& text, char* out, int outLen) {
    if (!out || outLen <= 0)
        return out;
    size_t n = std::min(text.size(), static_cast<size_t>(outLen - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return out;
}

std::string FormatLocal(CTime t, const std::string& pattern) {
    std::time_t tt = static_cast<std::time_t>(t.GetTime());
    std::tm tm{};
    if (!localtime_r(&tt, &tm))
        return {};
    char buf[256];
    size_t n = std::strftime(buf, sizeof buf, pattern.c_str(), &tm);
    return std::string(buf, n);
}

// The wall clock of a zone at t, formatted.
std::string FormatInZone(CTime t, const char* zone, const std::string& pattern) {
    std::time_t wall = static_cast<std::time_t>(qv::InstantToZoneWall(zone, t.GetTime()));
    std::tm tm{};
    if (!gmtime_r(&wall, &tm))
        return {};
    char buf[256];
    size_t n = std::strftime(buf, sizeof buf, pattern.c_str(), &tm);
    return std::string(buf, n);
}

int ProgramStartYear() {
    static const int year = CTime::GetCurrentTime().GetYear();
    return year;
}

bool InBounds(int year, int month, int day, int hour, int minute, int second, int maxYear) {
    return day >= 1 && day <= 31 && month >= 1 && month <= 12 && year > 2004 && year <= maxYear &&
           hour >= 0 && hour <= 24 && minute >= 0 && minute <= 60 && second >= 0 && second <= 60;
}

std::string Trimmed(const char* text, size_t cut) {
    std::string s(text ? text : "");
    if (s.size() > cut)
        s.resize(cut);
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

int Field(const std::string& s, size_t from, size_t len, bool* ok) {
    if (s.size() < from + len) {
        *ok = false;
        return 0;
    }
    int v = 0;
    bool any = false;
    for (size_t i = from; i < from + len; ++i) {
        char c = s[i];
        if (c == ' ' && !any)
            continue;
        if (c < '0' || c > '9') {
            *ok = false;
            return 0;
        }
        any = true;
        v = v * 10 + (c - '0');
    }
    if (!any)
        *ok = false;
    return v;
}

}  // namespace

CTime EbayNullTime() {
    static const CTime marker(qv::WallAsUtc(1972, 6, 21, 15, 0, 0));
    return marker;
}
CTime EbayRemovedTime() {
    static const CTime marker(qv::WallAsUtc(1991, 7, 12, 4, 0, 0));
    return marker;
}
CTime EbayFarTime() {
    static const CTime marker(qv::WallAsUtc(2030, 6, 21, 15, 0, 0));
    return marker;
}
bool EbayIsTimeSet(CTime t) {
    return t != EbayNullTime() && t.GetYear() > 2003;
}

CEbayTime* GetEbayTimePtr() {
    return g_ebayTime.load();
}

CEbayTime& TheEbayTime() {
    if (CEbayTime* t = g_ebayTime.load())
        return *t;
    static CEbayTime fallback;
    CEbayTime* t = g_ebayTime.load();
    return t ? *t : fallback;
}

CEbayTime::CEbayTime() {
    OnChange();
    g_ebayTime.store(this);
}

CEbayTime::~CEbayTime() {
    CEbayTime* self = this;
    g_ebayTime.compare_exchange_strong(self, nullptr);
}

void CEbayTime::OnChange() {
    std::lock_guard<std::mutex> lock(mutex_);
    f_ = Fields{};
    f_.curr = f_.ebay = f_.lastSync = EbayNullTime();
    // The sub-second offset runs on the ticks, which a clock change leaves alone.
}

namespace {
int64_t WallMinusTick() {
    const qv::Clock& clock = qv::GetClock();
    return clock.NowMs() - static_cast<int64_t>(clock.TickMs());
}
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// How far the ticks' offset may lie from the whole-second pair's and still be
// the same clock: the pair is cut to whole seconds on both sides.
constexpr int64_t kPairAgreementMs = 2000;
}  // namespace

void PairFromDateReading(int64_t ebaySecond, uint64_t sentTick, uint64_t receivedTick, CTime& curr,
                         CTime& ebay) {
    // The header was made between the ticks, somewhere in the second it
    // names: eBay's clock at the later tick lay in a range that wide.
    const qv::Clock& clock = qv::GetClock();
    const int64_t nowMs = clock.NowMs();
    const int64_t rangeMs = 999 + static_cast<int64_t>(receivedTick - sentTick);
    const int64_t ebayNowMs =
        ebaySecond * 1000 + rangeMs / 2 + static_cast<int64_t>(clock.TickMs() - receivedTick);
    curr = CTime(FloorDiv(nowMs, 1000));
    const int64_t ebayAtNowSecondMs = ebayNowMs - (nowMs - curr.GetTime() * 1000);
    ebay = CTime(FloorDiv(ebayAtNowSecondMs + 500, 1000));
}

void CEbayTime::NoteRecordLocked() {
    recordWallMinusTick_ = WallMinusTick();
}

bool CEbayTime::FineTickOffsetLocked(int64_t& offset) const {
    if (!fine_.Known() || f_.ebay == EbayNullTime())
        return false;
    const int64_t pairOffset = (f_.ebay.GetTime() - f_.curr.GetTime()) * 1000 + recordWallMinusTick_;
    offset = fine_.TickOffsetMs();
    return std::llabs(offset - pairOffset) <= kPairAgreementMs;
}

int64_t CEbayTime::TickOffsetLocked() const {
    int64_t offset = 0;
    if (!FineTickOffsetLocked(offset))
        offset = f_.ebay.GetTime() * 1000 - f_.curr.GetTime() * 1000 + WallMinusTick();
    return offset;
}

bool CEbayTime::GetEbayNowMs(int64_t& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (f_.ebay == EbayNullTime())
        return false;
    const qv::Clock& clock = qv::GetClock();
    int64_t offset = 0;
    if (FineTickOffsetLocked(offset))
        out = static_cast<int64_t>(clock.TickMs()) + offset;
    else
        out = f_.ebay.GetTime() * 1000 + (clock.NowMs() - f_.curr.GetTime() * 1000);
    return true;
}

bool CEbayTime::EbayMsToTick(int64_t ebayMs, uint64_t& tick) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (f_.ebay == EbayNullTime())
        return false;
    const int64_t t = ebayMs - TickOffsetLocked();
    tick = t < 0 ? 0 : static_cast<uint64_t>(t);
    return true;
}

EbayClockOffset::Reading CEbayTime::AddSecondReading(int64_t ebaySecond, uint64_t sentTick,
                                                     uint64_t receivedTick) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto sent = static_cast<int64_t>(sentTick), received = static_cast<int64_t>(receivedTick);
    const int64_t wallMinusTick = WallMinusTick();
    EbayClockOffset::Reading reading = fine_.Add(ebaySecond, sent, received, wallMinusTick);
    if (!f_.provisional || reading == EbayClockOffset::Reading::Unreadable)
        return reading;
    // A pair started from one answer's Date proves nothing against another's.
    if (reading == EbayClockOffset::Reading::Refused || reading == EbayClockOffset::Reading::RefusedAgain) {
        fine_.Reset();
        fine_.Add(ebaySecond, sent, received, wallMinusTick);
        reading = EbayClockOffset::Reading::Restarted;
    }
    const int64_t windowMs = received - sent;
    if (windowMs > kMaxDateWindowMs)
        return reading;
    // eBay's clock at the received tick lies in [lo, hi]; the clock kept
    // stays when it is within kMaxDateErrorMs of every moment of that range.
    constexpr int64_t kMaxDateErrorMs = 1500;
    const int64_t lo = ebaySecond * 1000, hi = lo + 999 + windowMs;
    const int64_t kept = received + TickOffsetLocked();
    if (kept >= hi - kMaxDateErrorMs && kept <= lo + kMaxDateErrorMs)
        return reading;
    PairFromDateReading(ebaySecond, sentTick, receivedTick, f_.curr, f_.ebay);
    NoteRecordLocked();
    fine_.Reset();
    fine_.Add(ebaySecond, sent, received, wallMinusTick);
    return EbayClockOffset::Reading::Restarted;
}

int64_t CEbayTime::SubSecondUncertaintyMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fine_.Known() ? fine_.WidthMs() : -1;
}

bool CEbayTime::TakeProbeTick(uint64_t earliestTick, uint64_t& tick) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t offset = 0;
    // Only a range the kept clock agrees with is worth narrowing.
    if (!FineTickOffsetLocked(offset))
        return false;
    int64_t at = 0;
    if (!fine_.TakeProbeTick(static_cast<int64_t>(earliestTick), at) || at < 0)
        return false;
    tick = static_cast<uint64_t>(at);
    return true;
}

void CEbayTime::NoteProbeSendLag(uint64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    fine_.NoteProbeSendLag(static_cast<int64_t>(std::min<uint64_t>(ms, EbayClockOffset::kMaxProbeSendLagMs)));
}

CEbayTime::Fields CEbayTime::Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return f_;
}

void CEbayTime::Set(const Fields& f, bool restartDateRange) {
    std::lock_guard<std::mutex> lock(mutex_);
    f_ = f;
    NoteRecordLocked();
    if (restartDateRange)
        fine_.Reset();
}

void CEbayTime::SetMeasured(CTime ebayNow, int sync, int dayLight, int diftime, int lastDiff) {
    std::lock_guard<std::mutex> lock(mutex_);
    f_.curr = CTime::GetCurrentTime();
    f_.ebay = ebayNow;
    f_.lastSync = f_.curr;
    f_.sync = sync;
    f_.dayLight = dayLight;
    f_.diftime = diftime;
    f_.lastDiff = lastDiff;
    NoteRecordLocked();
}

bool CEbayTime::SetHandOver(CTime localTime, CTime ebayTime) {
    if (!EbayIsTimeSet(localTime) || !EbayIsTimeSet(ebayTime))
        return false;
    ScopedGlobalLock items(LOCK_ITEMS);
    std::lock_guard<std::mutex> lock(mutex_);
    f_.curr = localTime;
    f_.ebay = ebayTime;
    NoteRecordLocked();
    return true;
}

void CEbayTime::SetLastSync(CTime t) {
    std::lock_guard<std::mutex> lock(mutex_);
    f_.lastSync = t;
}

void CEbayTime::SetClockSet(int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    f_.clockSet = value;
}

bool CEbayTime::IsSynchronized() const {
    return Get().ebay != EbayNullTime();
}

bool CEbayTime::IsProvisional() const {
    return Get().provisional;
}

CTime& CEbayTime::GetEbayNow(CTime& out) const {
    int64_t ms = 0;
    out = GetEbayNowMs(ms) ? CTime(FloorDiv(ms, 1000)) : EbayNullTime();
    return out;
}

bool CEbayTime::GetSecondsLeft(CTime end, int& seconds) const {
    seconds = 0;
    CTime now;
    GetEbayNow(now);
    if (now == EbayNullTime())
        return false;
    seconds = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(end - now)));
    return true;
}

int CEbayTime::GetTimeLeft(CTime end, int64_t& span) const {
    Fields f = Get();
    if (!EbayIsTimeSet(f.ebay) || !EbayIsTimeSet(end))
        return RESULT_NO_EBAY_TIME;
    CTime now;
    GetEbayNow(now);
    if (!EbayIsTimeSet(now))
        return RESULT_NO_EBAY_TIME;
    span = end - now;
    int64_t minutesPart = span / 60 - (span / 3600) * 60;
    return minutesPart < 0 ? RESULT_ITEM_ENDED : 0;
}

bool CEbayTime::NeedResync(int64_t secondsToNextBid) {
    CTime now = CTime::GetCurrentTime();
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t minutes = (now - f_.lastSync) / 60;
    int64_t threshold = secondsToNextBid < 360 ? 10 : int64_t{TheGlobals().synhronizeeBayClockHours} * 60;
    if (minutes < threshold)
        return false;
    f_.lastSync = now;
    return true;
}

int CEbayTime::UserZoneOffsetSeconds(int64_t instant) const {
    CGlobals& g = TheGlobals();
    CPreferredSite* site = g.GetSite(-1);
    if (!g.customGMTOffset && site && !site->timeZone.empty())
        return qv::ZoneOffsetSeconds(site->timeZone, instant);
    int offset = g.gmtOffset * 3600;
    if (g.dayLight && site && site->IsInDaylightSaving(CTime(instant), nullptr))
        offset += 3600;
    return offset;
}

CTime& CEbayTime::GetUserZoneNow(CTime& out) const {
    CTime now;
    GetEbayNow(now);
    if (now == EbayNullTime()) {
        out = now;
        return out;
    }
    int64_t t = now.GetTime();
    out = CTime(qv::LocalWallToInstant(t + UserZoneOffsetSeconds(t)));
    return out;
}

CTime CEbayTime::ToDisplayTime(CTime t) const {
    Fields f = Get();
    if (f.ebay == EbayNullTime())
        return t;
    if (TheGlobals().displayEndDateInLocalTime)
        return t + (f.curr - f.ebay);
    int64_t s = t.GetTime();
    return CTime(qv::LocalWallToInstant(s + UserZoneOffsetSeconds(s)));
}

int CEbayTime::IsLocalDaylightTime() const {
    std::time_t now = static_cast<std::time_t>(CTime::GetCurrentTime().GetTime());
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_isdst > 0 ? 1 : 0;
}

std::string FormatCountdown(int64_t span, int style) {
    int64_t days = span / 86400, hours = span / 3600 - days * 24, seconds = span - (span / 60) * 60;
    int64_t minutes = span / 60 - (span / 3600) * 60;
    if (days < 0 || hours < 0 || seconds < 0)
        return {};
    const char* pattern;
    bool shortForm = style != 0;
    if (days == 1)
        pattern = shortForm ? "%Dd %Hh %Mm" : "%D day %H hours";
    else if (days > 1)
        pattern = shortForm ? "%Dd %Hh %Mm" : "%D days %H hours";
    else if (hours == 1)
        pattern = shortForm ? "%Hh %Mm" : "%H hour %M mins";
    else if (hours > 1)
        pattern = shortForm ? "%Hh %Mm" : "%H hours %M mins";
    else if (minutes == 0)
        pattern = shortForm ? "%Ss" : "%S secs";
    else if (minutes == 1)
        pattern = shortForm ? "%Mm %Ss" : "%M min %S secs";
    else if (minutes >= 2 && minutes <= 4)
        pattern = shortForm ? "%Mm %Ss" : "%M mins %S secs";
    else if (minutes == -1)
        return {};
    else
        pattern = shortForm ? "%Mm %Ss" : "%M mins";
    std::string out;
    char buf[32];
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
            case 'D':
                std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(days));
                break;
            case 'H':
                std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(hours));
                break;
            case 'M':
                std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(minutes));
                break;
            case 'S':
                std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(seconds));
                break;
            default:
                buf[0] = *p, buf[1] = '\0';
                break;
        }
        out += buf;
    }
    if (!out.empty() && out[0] == '0')
        out.erase(0, 1);
    return out;
}

const char* FormatCountdown(char* out, int outLen, int64_t span, int style) {
    return CopyOut(FormatCountdown(span, style), out, outLen);
}

const char* CEbayTime::FormatTimeLeft(char* out, int outLen, CTime end, bool showEnded, int style) const {
    CopyOut("", out, outLen);
    if (end == EbayRemovedTime())
        return "Item Removed";
    if (end == EbayFarTime())
        return "";
    int64_t span = 0;
    int r = GetTimeLeft(end, span);
    if (r == 0)
        return FormatCountdown(out, outLen, span, style);
    if (r == RESULT_ITEM_ENDED && showEnded)
        return "Item Ended";
    return "";
}

char* FormatDateTimeText(const CTime* t, bool withTime, char* out, int outLen, const char* datePattern) {
    CopyOut("", out, outLen);
    if (!t || !EbayIsTimeSet(*t))
        return out;
    std::string timePattern = GetTimePattern();
    std::string pattern = std::string(datePattern ? datePattern : GetDatePattern().c_str()) + " ";
    if (withTime)
        pattern += timePattern;
    std::string text = FormatLocal(*t, pattern);
    if (TheGlobals().time24Fmt == 0) {
        for (size_t pos; (pos = text.find("AM")) != std::string::npos;) text.replace(pos, 2, "A");
        for (size_t pos; (pos = text.find("PM")) != std::string::npos;) text.replace(pos, 2, "P");
    }
    return CopyOut(text, out, outLen);
}

CTime EbayWallToTime(int64_t wallAsUtc, std::string_view zoneWord, const char* zone) {
    int offset = 0;
    if (qv::ZoneWordOffset(zoneWord, &offset))
        return CTime(wallAsUtc - offset);
    return CTime(qv::ZoneWallToInstant(zone, wallAsUtc));
}

int ParseShortDateTime(CTime& out, const char* text) {
    std::string s = Trimmed(text, 60);
    bool ok = true;
    int month = Field(s, 0, 2, &ok), day = Field(s, 3, 2, &ok), year = Field(s, 6, 2, &ok) + 2000;
    int hour = Field(s, 9, 2, &ok), minute = Field(s, 12, 2, &ok), second = Field(s, 15, 2, &ok);
    if (!ok || !InBounds(year, month, day, hour, minute, second, ProgramStartYear() + 2)) {
        out = CTime(-1);
        return RESULT_BAD_DATE;
    }
    out = CTime(year, month, day, hour, minute, second);
    return 0;
}

int ParseDashDateTime(CTime& out, const char* text) {
    std::string s = Trimmed(text, 60);
    bool ok = true;
    int year = Field(s, 0, 4, &ok), month = Field(s, 5, 2, &ok), day = Field(s, 8, 2, &ok);
    if (!ok || s.size() < 12) {
        out = CTime(-1);
        return RESULT_BAD_DATE;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %s", month, day, year - 2000, s.substr(11).c_str());
    return ParseShortDateTime(out, buf);
}

int ParseCompactDateTime(const char* text, CTime& out) {
    if (!text)
        return 0;
    size_t len = std::strlen(text);
    if (len < 15)
        return 0;
    for (int i = 0; i < 14; ++i)
        if (text[i] < '0' || text[i] > '9')
            return 0;
    std::string s(text, 14);
    bool ok = true;
    int year = Field(s, 0, 4, &ok), month = Field(s, 4, 2, &ok), day = Field(s, 6, 2, &ok);
    int hour = Field(s, 8, 2, &ok), minute = Field(s, 10, 2, &ok), second = Field(s, 12, 2, &ok);
    if (!ok || !InBounds(year, month, day, hour, minute, second, ProgramStartYear() + 2)) {
        out = CTime(-1);
        return RESULT_BAD_DATE;
    }
    out = CTime(year, month, day, hour, minute, second);
    return 0;
}

std::string CEbayTime::FormatDumpTimes(std::string* out) const {
    const char* pattern = "%Y.%m.%d %H:%M:%S";
    Fields f = Get();
    CTime now, user;
    GetEbayNow(now);
    if (now == EbayNullTime())
        now = f.ebay;
    GetUserZoneNow(user);
    // eBay's own time is shown on its Pacific wall clock.
    std::string text =
        "eBayUS:" +
        (f.ebay == EbayNullTime() ? FormatLocal(now, pattern) : FormatInZone(now, kPacific, pattern)) +
        "\teBay:" + FormatLocal(user, pattern) +
        "\tCurrTime:" + FormatLocal(CTime::GetCurrentTime(), pattern) + "\r\n";
    if (out)
        *out = text;
    return text;
}

std::string CEbayTime::FormatClockLine() const {
    Fields f = Get();
    const char* pattern = "%Y.%m.%d %H:%M:%S";
    char buf[256];
    // The computer's clock in its own zone, eBay's on its Pacific wall clock.
    std::snprintf(buf, sizeof buf, "Curr=%s eBay=%s Sync=%d LastSync=%s Diftime=%d DayLight=%d, LastDiff=%d",
                  FormatLocal(f.curr, pattern).c_str(), FormatInZone(f.ebay, kPacific, pattern).c_str(),
                  f.sync, FormatLocal(f.lastSync, pattern).c_str(), f.diftime, f.dayLight, f.lastDiff);
    return buf;
}
