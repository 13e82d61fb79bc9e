/*
 * Converts between CTime's seconds since 1970 and broken-down local or UTC fields, using the C
 * library's thread-safe conversions. Every reading of "now" comes from qv::GetClock(), so
 * replacing that clock moves all of these times together.
 */
#include "core/Time.h"

#include <ctime>

#include "platform/Clock.h"

namespace {
void FromTm(const std::tm& tm, SystemTime& out) {
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.dayOfWeek = tm.tm_wday;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
}
}  // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide from the process's zone rules whether daylight-saving time applies to
    // this date.
    tm.tm_isdst = -1;
    seconds_ = static_cast<int64_t>(std::mktime(&tm));
}

bool CTime::GetLocal(SystemTime& out) const {
    std::time_t t = static_cast<std::time_t>(seconds_);
    std::tm tm{};
    // localtime_r returns null when the seconds do not fit a calendar year it can represent; the
    // caller gets false.
    if (!localtime_r(&t, &tm)) return false;
    FromTm(tm, out);
    out.milliseconds = 0;
    return true;
}

bool CTime::GetUtc(SystemTime& out) const {
    std::time_t t = static_cast<std::time_t>(seconds_);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return false;
    FromTm(tm, out);
    out.milliseconds = 0;
    return true;
}

int CTime::GetYear() const {
    SystemTime st;
    return GetLocal(st) ? st.year : 0;
}

CTime CTime::GetCurrentTime() { return CTime(qv::GetClock().NowSeconds()); }

void GetLocalTime(SystemTime& out) {
    int64_t ms = qv::GetClock().NowMs();
    // The clock's milliseconds are split: whole seconds go through CTime for the fields, and the
    // remainder fills the milliseconds that GetLocal set to 0.
    CTime(ms / 1000).GetLocal(out);
    out.milliseconds = static_cast<int>(ms % 1000);
}

void GetSystemTimeUtc(SystemTime& out) {
    int64_t ms = qv::GetClock().NowMs();
    CTime(ms / 1000).GetUtc(out);
    out.milliseconds = static_cast<int>(ms % 1000);
}

uint32_t GetTickCount() { return qv::GetClock().TickCount(); }
