#pragma once
// The value conventions every record relies on: money as whole cents in an
// int, times as CTime seconds, item numbers as digit texts, and the escaping
// of free text inside the tab-separated data file.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Time.h"

// Money.
int AmountToCents(double amount);
double CentsToAmount(int cents);
double RoundAmount(double amount);
// Rounds half away from zero on the six-decimal text of x.
double RoundDecimals(double x, int decimals);
// True for a text of at least 6 decimal digits and nothing else.
bool IsValidItemNumber(std::string_view text);
inline int ReturnArgument(int value) {
    return value;
}

// Times. Spans are differences of CTime values in seconds.
// The UTC clock's calendar fields read as a local time; CTime(0) when the clock's year is below 1900.
CTime GetUtcNowTime(CTime& out);
int64_t MinutesSince(CTime time);
// reference (or now) minus time, in the low 32 bits.
int SecondsSince(CTime time);
int SecondsSince(CTime time, CTime reference);
inline int SecondsSinceCopy(CTime time) {
    return SecondsSince(time);
}
inline int SecondsSinceCopy(CTime time, CTime reference) {
    return SecondsSince(time, reference);
}
inline int SpanSeconds(int64_t span) {
    return static_cast<int>(static_cast<uint32_t>(span));
}
inline int SpanSeconds(CTime time) {
    return SpanSeconds(time.GetTime());
}
inline int SpanDays(int64_t span) {
    return SpanSeconds(span) / 86400;
}
inline int64_t SpanTotalHours(int64_t span) {
    return span / 3600;
}
inline int64_t SpanTotalMinutes(int64_t span) {
    return span / 60;
}
int TimeYear(CTime time);
// False for any time in the null time's year (1972); otherwise true exactly
// when the local year is after 2003.
bool IsTimeSet(CTime time);

// Free text in the data file: "*" stands for the empty text; TAB, CR and LF
// become "!@&", "!^&" and "!~&".
std::string EscapeFieldText(std::string_view text);
std::string UnescapeFieldText(std::string_view text);

// Appends text to the zero-terminated buffer, cut so the buffer stays within
// bufferSize including its zero. Returns buffer.
char* SafeAppendText(char* buffer, const char* text, int bufferSize);
inline char* AppendTextBounded(char* buffer, const char* text, int bufferSize) {
    return SafeAppendText(buffer, text, bufferSize);
}
// printf into buffer, always zero-terminated when size > 0. Returns the length
// written, or -1 when size is 0 or below (nothing written) or the text was cut.
int FormatBuffer(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
