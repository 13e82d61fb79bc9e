/*
 * Value rules the records share: money rounding works on the six-decimal fixed text of a double
 * and rounds half away from zero at the asked place, time spans come from CTime differences
 * narrowed to int, and field text is escaped by plain text replacement. The buffer helpers bound
 * each write by the given size and keep the zero terminator.
 */
#include "core/Values.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/TextCoding.h"
#include "platform/Clock.h"

double RoundDecimals(double x, int decimals) {
    const int n = decimals < 0 ? 0 : decimals;
    double increment = 1.0;
    if (n > 0) {
        // "0." followed by n-1 zeros and a "1", read back as a number.
        std::string text = "0." + std::string(static_cast<size_t>(n - 1), '0') + "1";
        std::from_chars(text.data(), text.data() + text.size(), increment);
    }
    if (!std::isfinite(x))
        x = 0.0;
    // The "%f" text, independent of the locale.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return x;  // too long for the buffer: no decimal point to work on
    *end = '\0';
    char* point = std::strchr(buf, '.');
    // With 6 or more decimals asked, or no point in the text, x is returned as it came.
    if (!point || n >= static_cast<int>(end - point - 1))
        return x;
    // Example: x 2.345, decimals 2: the text "2.345000" gives d '5' and r 2.34 (read from "2.34",
    // the rest dropped), so the result is 2.34 + 0.01 = 2.35; -2.345 gives -2.35.
    const char d = point[n + 1];
    double r = 0.0;
    std::from_chars(buf, point + n + 1, r);
    if (d <= '4')
        return r;
    return x >= 0 ? r + increment : r - increment;
}

// Example: 12.345 * 100 is 1234.5 or a hair below in binary; its six-decimal text "1234.500000"
// rounds to 1235 cents.
int AmountToCents(double amount) {
    // An amount beyond the range of cents (a misread page or data file) saturates.
    const double cents = RoundDecimals(amount * 100.0, 0);
    if (cents >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (cents <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(cents);
}

double CentsToAmount(int cents) {
    return cents / 100.0;
}

double RoundAmount(double amount) {
    return RoundDecimals(amount, 2);
}

bool IsValidItemNumber(std::string_view text) {
    if (text.size() < 6)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

CTime GetUtcNowTime(CTime& out) {
    SystemTime utc;
    GetSystemTimeUtc(utc);
    out = utc.year < 1900 ? CTime(0) : CTime(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second);
    return out;
}

int64_t MinutesSince(CTime time) {
    return (CTime::GetCurrentTime() - time) / 60;
}

int SecondsSince(CTime time) {
    return SecondsSince(time, CTime::GetCurrentTime());
}

int SecondsSince(CTime time, CTime reference) {
    return SpanSeconds(reference - time);
}

int TimeYear(CTime time) {
    return time.GetYear();
}

bool IsTimeSet(CTime time) {
    const int year = time.GetYear();
    if (year == 1972)
        return false;
    return year > 2003;
}

std::string EscapeFieldText(std::string_view text) {
    if (text.empty())
        return "*";
    std::string out(text);
    ReplaceAllText(out, "\t", "!@&");
    ReplaceAllText(out, "\r", "!^&");
    ReplaceAllText(out, "\n", "!~&");
    return out;
}

std::string UnescapeFieldText(std::string_view text) {
    if (text == "*")
        return {};
    std::string out(text);
    // Only an exact "*" stands for the empty text; a "*" inside a longer text is kept.
    ReplaceAllText(out, "!@&", "\t");
    ReplaceAllText(out, "!^&", "\r");
    ReplaceAllText(out, "!~&", "\n");
    return out;
}

char* SafeAppendText(char* buffer, const char* text, int bufferSize) {
    if (!buffer || !text || bufferSize <= 0)
        return buffer;
    // strnlen bounded by bufferSize does not read past the buffer when it holds no zero; such a
    // buffer is returned untouched.
    const size_t used = strnlen(buffer, static_cast<size_t>(bufferSize));
    if (used + 1 >= static_cast<size_t>(bufferSize))
        return buffer;  // no room for one character
    const size_t room = static_cast<size_t>(bufferSize) - used - 1;
    // Example: bufferSize 8 holding "abc" leaves room 4, so "defgh" is cut to "defg", giving
    // "abcdefg".
    const size_t n = strnlen(text, room);
    std::memcpy(buffer + used, text, n);
    buffer[used + n] = '\0';
    return buffer;
}

int FormatBuffer(char* buffer, int size, const char* format, ...) {
    if (!buffer || size <= 0)
        return -1;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return -1;
    }
    // vsnprintf returns the full length it wanted, so n >= size means cut: size 4 with "hello"
    // leaves "hel" and returns -1.
    return n >= size ? -1 : n;
}
