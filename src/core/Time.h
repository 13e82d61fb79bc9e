#pragma once
// Calendar time: CTime is seconds since 1970 UTC (64-bit, so dates after 2038
// work); SystemTime is its broken-down local or UTC form.
#include <compare>
#include <cstdint>

struct SystemTime {
    int year = 0;
    int month = 0;      // 1-12
    int dayOfWeek = 0;  // 0 = Sunday
    int day = 0;        // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

class CTime {
public:
    CTime() = default;
    explicit CTime(int64_t seconds) : seconds_(seconds) {}
    // A local calendar time (the process's time zone); month 1-12.
    CTime(int year, int month, int day, int hour, int minute, int second);

    int64_t GetTime() const { return seconds_; }
    // Broken-down local time; false when the value cannot be converted.
    bool GetLocal(SystemTime& out) const;
    bool GetUtc(SystemTime& out) const;
    int GetYear() const;  // local year, 0 when it cannot be converted

    static CTime GetCurrentTime();  // from the process clock

    friend bool operator==(CTime a, CTime b) { return a.seconds_ == b.seconds_; }
    friend auto operator<=>(CTime a, CTime b) { return a.seconds_ <=> b.seconds_; }
    friend int64_t operator-(CTime a, CTime b) { return a.seconds_ - b.seconds_; }
    CTime operator+(int64_t s) const { return CTime(seconds_ + s); }
    CTime operator-(int64_t s) const { return CTime(seconds_ - s); }

private:
    int64_t seconds_ = 0;
};

// Local and UTC time now from the process clock, with milliseconds.
void GetLocalTime(SystemTime& out);
void GetSystemTimeUtc(SystemTime& out);
// Milliseconds from the process clock's monotonic ticks, wrapping like a 32-bit tick count.
uint32_t GetTickCount();
