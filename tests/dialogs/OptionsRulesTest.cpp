// The options pages' rules that need no window.
#include <gtest/gtest.h>

#include <climits>

#include "dialogs/OptionsRules.h"

// Each row gives the typed text, whether ParseFieldInt accepts it for the range 0 to 3600, and the
// value it must yield. Surrounding spaces and tabs are accepted, and both bounds are inclusive.
// Fractions, trailing letters, a minus sign, an empty string and a number too large for int are
// refused.
TEST(OptionsRules, TypedNumbersAreCheckedAndRefusalsNameTheField) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"15", true, 15},
        {"  42\t", true, 42},
        {"0", true, 0},
        {"3600", true, 3600},
        {"3601", false, 0},
        {"-1", false, 0},
        {"abc", false, 0},
        {"12abc", false, 0},
        {"", false, 0},
        {"1.5", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // out starts at -7, a value no accepted row yields, so the refusal branch can show that a
        // failed parse leaves the output untouched.
        int out = -7;
        std::string error;
        EXPECT_EQ(ParseFieldInt(c.text, "Default snipe time", 0, 3600, &out, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.text;
        } else {
            EXPECT_EQ(out, -7) << c.text;
            // The refusal text begins with the field name passed in and states the same bounds the
            // call was given.
            EXPECT_EQ(error, "Default snipe time: enter a whole number from 0 to 3600.") << c.text;
        }
    }
}

TEST(OptionsRules, TextLimitNamesTheField) {
    std::string error;
    // Exactly 2048 characters passes, so the limit is inclusive, while 10000 characters fails with
    // a message that names the field and the limit.
    EXPECT_TRUE(CheckFieldLength(std::string(2048, 'a'), "Home page", 2048, &error));
    EXPECT_FALSE(CheckFieldLength(std::string(10000, 'a'), "Home page", 2048, &error));
    EXPECT_EQ(error, "Home page: the text is too long (at most 2048 characters).");
}

TEST(OptionsRules, GeneralPageValues) {
    // Stored auto-refresh minutes below 2 are raised to 2, while 30 is kept as is.
    EXPECT_EQ(StoredAutoRefreshMinutes(0), 2);
    EXPECT_EQ(StoredAutoRefreshMinutes(1), 2);
    EXPECT_EQ(StoredAutoRefreshMinutes(2), 2);
    EXPECT_EQ(StoredAutoRefreshMinutes(30), 30);

    // The offsets run from -12 to +12 in one-hour steps, which makes 25 entries. Index 12 is zero
    // and is labelled "(GMT)" with no sign.
    const auto items = GmtOffsetItems();
    ASSERT_EQ(items.size(), 25u);
    EXPECT_EQ(items.front().first, "(GMT -12)");
    EXPECT_EQ(items.front().second, -12);
    EXPECT_EQ(items[11].first, "(GMT -1)");
    EXPECT_EQ(items[12].first, "(GMT)");
    EXPECT_EQ(items[12].second, 0);
    EXPECT_EQ(items.back().first, "(GMT +12)");
    EXPECT_EQ(items.back().second, 12);

    EXPECT_EQ(DateFormatPresets().size(), 9u);
    // Preset tokens such as W, DD, MMM, MM and YYYY become strftime conversions, joined to the
    // time pattern by a space. With 1 the given time pattern is used. With 0 it is replaced by a
    // 12-hour form ending in %p. A literal percent sign is doubled so that strftime prints it.
    EXPECT_EQ(ExampleDatePattern("W DD MMM,YYYY", "%H:%M:%S", 1), "%a %d %b,%Y %H:%M:%S");
    EXPECT_EQ(ExampleDatePattern("DD.MM.YYYY", "%H:%M:%S", 0), "%d.%m.%Y %I:%M:%S:%p");
    EXPECT_EQ(ExampleDatePattern("100% DD", "%H:%M", 1), "100%% %d %H:%M");
}

// Empty, a bare host, an IPv4 address and the http or socks5 schemes pass. Other schemes, spaces,
// credentials, a path and a scheme with no host are refused.
TEST(OptionsRules, ProxyAddressAndType) {
    struct Case {
        const char* address;
        bool ok;
    } cases[] = {
        {"", true},
        {"proxy.example.net", true},
        {"10.0.0.1", true},
        {"http://proxy.example.net", true},
        {"socks5://proxy.example.net", true},
        {"ftp://proxy.example.net", false},
        {"file://etc", false},
        {"proxy example", false},
        {"user:pw@proxy", false},
        {"proxy/path", false},
        {"http://", false},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CheckProxyAddress(c.address, &error), c.ok) << c.address;
        if (!c.ok) {
            // rfind at position 0 checks that the error starts with the "Proxy address:" field
            // prefix.
            EXPECT_EQ(error.rfind("Proxy address:", 0), 0u) << error;
        }
    }
    std::string error;
    // A 10000-character host holds no refused character, so its refusal comes from a length cap.
    EXPECT_FALSE(CheckProxyAddress(std::string(10000, 'h'), &error));

    // With a first argument of 1, a stored type of -1 becomes 0. With 0 the type stays -1. A set
    // type such as 5 is kept in either case.
    EXPECT_EQ(StoredProxyType(1, -1), 0);
    EXPECT_EQ(StoredProxyType(0, -1), -1);
    EXPECT_EQ(StoredProxyType(1, 5), 5);
}

TEST(OptionsRules, AdvancedLimits) {
    struct Case {
        int value;
        bool ok;
    } threads[] = {{0, true}, {1, true}, {6, true}, {7, false}, {-1, false}, {INT_MAX, false}};
    // Working threads accept 0 through 6. The values 7, -1 and INT_MAX are refused.
    for (const Case& c : threads) {
        std::string error;
        EXPECT_EQ(CheckWorkingThreads(c.value, &error), c.ok) << c.value;
        // Only the first value past the limit has its message checked.
        if (c.value == 7) {
            EXPECT_EQ(error, "Maximum Working threads is a 6");
        }
    }
    // The window runs from 15 to 60 seconds inclusive, and values below or above it get the same
    // message.
    const Case refresh[] = {{14, false}, {15, true}, {60, true}, {61, false}, {-5, false}};
    for (const Case& c : refresh) {
        std::string error;
        EXPECT_EQ(CheckRefreshBeforeBid(c.value, &error), c.ok) << c.value;
        if (!c.ok) {
            EXPECT_EQ(error, "Auction refresh interval before bid must be between 15 and 60 seconds");
        }
    }
}
