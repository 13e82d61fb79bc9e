#pragma once
// Running code as if the computer were in another time zone, and literal
// times worked out without the program's own time functions.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace qvtest {

// Sets the process's time zone (TZ, tzset) for the object's lifetime and puts
// the previous one back afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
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
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

// The computer zones every time reader is tried under. Chicago's clocks go
// back at 07:00 UTC on 1 November 2026, two hours before Pacific clocks do;
// Sydney's go forward on 4 October 2026 (southern summer): a test that spans
// such a date sees the computer's clock change between now and the end.
inline constexpr const char* kComputerZones[] = {
    "UTC",        "America/Los_Angeles", "Europe/London",    "Europe/Berlin",
    "Asia/Tokyo", "America/Chicago",     "Australia/Sydney",
};

// Seconds since 1970 of UTC calendar fields.
inline int64_t Utc(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<int64_t>(timegm(&tm));
}

// Day of the month of the n-th Sunday (n = -1: the last one).
inline int NthSunday(int year, int month, int n) {
    std::tm first{};
    first.tm_year = year - 1900;
    first.tm_mon = month - 1;
    first.tm_mday = 1;
    const time_t t = timegm(&first);
    std::tm f{};
    gmtime_r(&t, &f);
    const int firstSunday = 1 + (7 - f.tm_wday) % 7;
    if (n > 0)
        return firstSunday + 7 * (n - 1);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = firstSunday;
    while (last + 7 <= kDays[month - 1]) last += 7;
    return last;
}

// The instant of a US Pacific wall clock, by the rules in force since 2007
// (summer time from the second Sunday of March, 02:00, to the first Sunday of
// November, 02:00). Not meant for the hour a change repeats.
inline int64_t PacificWall(int year, int month, int day, int hour, int minute, int second = 0) {
    const int64_t wall = Utc(year, month, day, hour, minute, second);
    const bool summer = wall >= Utc(year, 3, NthSunday(year, 3, 2), 2, 0) &&
                        wall < Utc(year, 11, NthSunday(year, 11, 1), 2, 0);
    return wall + (summer ? 7 : 8) * 3600;
}

// The instant of a London wall clock (summer time from the last Sunday of
// March, 01:00, to the last Sunday of October, 02:00).
inline int64_t LondonWall(int year, int month, int day, int hour, int minute, int second = 0) {
    const int64_t wall = Utc(year, month, day, hour, minute, second);
    const bool summer = wall >= Utc(year, 3, NthSunday(year, 3, -1), 1, 0) &&
                        wall < Utc(year, 10, NthSunday(year, 10, -1), 2, 0);
    return wall - (summer ? 3600 : 0);
}

// "Mmm-dd-yy hh:mm:ss" (month first) or "dd-Mmm-yy hh:mm:ss" (day first) as
// calendar fields; false when the text is not of that form.
inline bool ReadDateFields(const char* text, bool dayFirst, int* fields) {
    static const char* const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    char month[4] = {};
    int day = 0, yy = 0, h = 0, mi = 0, s = 0;
    const int n = dayFirst ? std::sscanf(text, "%2d-%3c-%2d %2d:%2d:%2d", &day, month, &yy, &h, &mi, &s)
                           : std::sscanf(text, "%3c-%2d-%2d %2d:%2d:%2d", month, &day, &yy, &h, &mi, &s);
    if (n != 6)
        return false;
    const size_t pos = std::string(kMonths).find(month);
    if (pos == std::string::npos || pos % 3 != 0)
        return false;
    const int values[] = {2000 + yy, static_cast<int>(pos / 3) + 1, day, h, mi, s};
    for (int i = 0; i < 6; ++i) fields[i] = values[i];
    return true;
}

}  // namespace qvtest
