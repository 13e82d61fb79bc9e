/*
 * Checks the core value helpers: amounts to whole cents with saturation at the int limits, decimal
 * rounding, item-number checks, the null-time cutoff, spans measured from an injected clock,
 * field-text escaping, and bounded string appending and formatting. The local-time tests run under
 * a fixed TZ that SetUp installs and TearDown puts back, so their results do not depend on the
 * machine's own zone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "core/Values.h"
#include "platform/Clock.h"

namespace {

TEST(Values, AmountToCentsAndRounding) {
    struct Case {
        double amount;
        int cents;
    };
    // Halves round away from zero in both signs: 1.005 gives 101 and -2.345 gives -235. A tiny
    // negative amount, -0.004, gives plain 0. 21474836.47 and -21474836.48 are exactly INT_MAX and
    // INT_MIN cents, so they land on the limits whether they convert or saturate.
    const Case cases[] = {{1.005, 101},         {-2.345, -235},       {2.344, 234},       {0.0, 0},
                          {19.99, 1999},        {-0.004, 0},
                          // Amounts beyond the range of cents saturate.
                          {256012345678.0, INT_MAX}, {-256012345678.0, INT_MIN}, {1e80, INT_MAX},
                          {21474836.47, INT_MAX}, {-21474836.48, INT_MIN}};
    for (const auto& c : cases) {
        // Every failure in the loop reports the same source line, so the trace names the amount
        // that failed.
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(AmountToCents(c.amount), c.cents);
    }
    // Infinity and NaN both come back as 0.0, not as themselves.
    EXPECT_EQ(RoundDecimals(std::numeric_limits<double>::infinity(), 2), 0.0);
    EXPECT_EQ(RoundDecimals(std::nan(""), 2), 0.0);
    // Rounding works on the six-decimal text, so a value a few ten-millionths below 0.005 rounds up.
    EXPECT_DOUBLE_EQ(RoundAmount(0.0049999996), 0.01);
    EXPECT_DOUBLE_EQ(RoundAmount(1.234), 1.23);
    EXPECT_DOUBLE_EQ(RoundDecimals(1.23456, 6), 1.23456);  // nothing to cut
    EXPECT_DOUBLE_EQ(RoundDecimals(1e80, 2), 1e80);        // longer than the text buffer: unchanged
    EXPECT_DOUBLE_EQ(CentsToAmount(-1999), -19.99);
}

// Only strings made wholly of digits and at least six long pass. Five digits, the empty string, a
// trailing letter and a leading minus all fail. Six and twelve digits pass, and twelve is the
// longest checked.
TEST(Values, ItemNumbers) {
    EXPECT_FALSE(IsValidItemNumber("12345"));
    EXPECT_FALSE(IsValidItemNumber(""));
    EXPECT_FALSE(IsValidItemNumber("123456a"));
    EXPECT_FALSE(IsValidItemNumber("-123456"));
    EXPECT_TRUE(IsValidItemNumber("123456"));
    EXPECT_TRUE(IsValidItemNumber("335512345678"));
}

// The TZ variable is changed process-wide, so each test must put it back for the tests that
// follow. tzset has to run after every change, or the C library keeps using the zone it read
// before.
class LocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // An empty string cannot tell "TZ was unset" from "TZ was empty", so hadTz_ records which
        // case held. TearDown then either restores the value or removes the variable.
        oldTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", oldTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::string oldTz_;
    bool hadTz_ = false;
};

TEST_F(LocalTimeTest, IsTimeSet) {
    // Any time before the first second of 2004 local time counts as not set. The next two lines
    // bracket that cut.
    EXPECT_FALSE(IsTimeSet(CTime(1972, 6, 21, 15, 0, 0)));  // the null time
    EXPECT_FALSE(IsTimeSet(CTime(2003, 12, 31, 23, 59, 59)));
    EXPECT_TRUE(IsTimeSet(CTime(2004, 1, 1, 0, 0, 0)));
    EXPECT_TRUE(IsTimeSet(CTime(2030, 6, 21, 15, 0, 0)));  // the far time counts as set
    EXPECT_EQ(TimeYear(CTime(2004, 1, 1, 0, 0, 0)), 2004);
}

TEST_F(LocalTimeTest, TimesFromTheInjectedClock) {
    qv::FakeClock clock(1'700'000'000'000);  // 2023-11-14 22:13:20 UTC
    qv::ScopedClock scoped(clock);
    // GetUtcNowTime stores the UTC wall-clock fields as if they were local. Reading them back with
    // GetLocal therefore gives the UTC hour and minute of the fake clock, not the pinned zone's
    // local time.
    CTime utcAsLocal;
    GetUtcNowTime(utcAsLocal);
    SystemTime st;
    ASSERT_TRUE(utcAsLocal.GetLocal(st));
    EXPECT_EQ(st.year, 2023);
    EXPECT_EQ(st.hour, 22);
    EXPECT_EQ(st.minute, 13);

    // then lies 125 s before the clock. SecondsSince gives 125, and MinutesSince truncates 125 /
    // 60 to 2. After the clock advances by 3600000 ms, the gap is 3725 s, which gives 62 minutes.
    const CTime then(1'700'000'000 - 125);
    EXPECT_EQ(SecondsSince(then), 125);
    // The result is the second time minus the first: (T - 100) - (T - 125) = 25.
    EXPECT_EQ(SecondsSinceCopy(then, CTime(1'700'000'000 - 100)), 25);
    EXPECT_EQ(MinutesSince(then), 2);
    clock.Advance(3600'000);
    EXPECT_EQ(MinutesSince(then), 62);
    EXPECT_EQ(SpanSeconds(int64_t{0x100000005}), 5);  // low 32 bits
    // 259205 seconds holds three whole days plus 5 s, and the remainder is dropped.
    EXPECT_EQ(SpanDays(3 * 86400 + 5), 3);
    // 7200 * 1000000 seconds is beyond 32 bits. Total hours use the whole 64-bit value: 7.2e9 /
    // 3600 = 2000000.
    EXPECT_EQ(SpanTotalHours(int64_t{7200} * 1000000), 2000000);
    // Negative spans keep their sign: -120 s is -2 minutes.
    EXPECT_EQ(SpanTotalMinutes(-120), -2);
}

// Empty text is written as a single "*", and only that exact string reads back as empty; "**"
// stays as it is. Per the round trip below, TAB becomes "!@&", CR becomes "!^&" and LF becomes
// "!~&".
TEST(Values, FieldTextEscaping) {
    EXPECT_EQ(EscapeFieldText(""), "*");
    EXPECT_EQ(UnescapeFieldText("*"), "");
    EXPECT_EQ(UnescapeFieldText("**"), "**");
    EXPECT_EQ(EscapeFieldText("a\tb\r\nc"), "a!@&b!^&!~&c");
    EXPECT_EQ(UnescapeFieldText(EscapeFieldText("a\tb\r\nc")), "a\tb\r\nc");
    // The escaping cannot tell a literal "!@&" from an escaped TAB.
    EXPECT_EQ(UnescapeFieldText(EscapeFieldText("x!@&y")), "x\ty");
}

// SafeAppendText copies at most size - 1 characters in total and always ends with a zero. Once the
// buffer is full, later appends leave it unchanged.
TEST(Values, SafeAppendTextAtTheBufferEdges) {
    char buf[8] = "abc";
    SafeAppendText(buf, "defghij", sizeof buf);
    EXPECT_STREQ(buf, "abcdefg");          // cut to 7 characters and the zero
    SafeAppendText(buf, "x", sizeof buf);  // already full to size - 1
    EXPECT_STREQ(buf, "abcdefg");
    char small[4] = "";
    AppendTextBounded(small, "xy", sizeof small);
    EXPECT_STREQ(small, "xy");
}

// The buffers are filled with 0x55 first, so any byte the call writes beyond its limit shows up.
TEST(Values, FormatBuffer) {
    char buf[8];
    std::memset(buf, 0x55, sizeof buf);
    EXPECT_EQ(FormatBuffer(buf, 0, "%d", 42), -1);
    EXPECT_EQ(buf[0], '\x55');  // a zero-size buffer is never written
    EXPECT_EQ(FormatBuffer(buf, 8, "%d-%s", 42, "ab"), 5);
    EXPECT_STREQ(buf, "42-ab");
    std::memset(buf, 0x55, sizeof buf);
    // Text that does not fit returns -1 but still leaves "abc" and its zero in the four bytes.
    // Byte 4 keeps its fill.
    EXPECT_EQ(FormatBuffer(buf, 4, "%s", "abcdef"), -1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], '\x55');
    // Seven characters plus the zero fill all 8 bytes exactly, so this counts as a fit and returns
    // the length.
    EXPECT_EQ(FormatBuffer(buf, 8, "%s", "abcdefg"), 7);  // exactly fits
}

}  // namespace
