/*
 * Tests price parsing, saved currency rates, date and time pattern conversion, money texts and
 * timing statistics. Currency entries are program-wide rows found by id, so tests that set a rate
 * put it back to 0 at the end.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/DisplayFormats.h"
#include "core/Globals.h"
#include "core/SettingsStore.h"
#include "core/TempHome.h"
#include "core/TimingStatistics.h"

TEST(PriceText, CurrencyAndCents) {
    // Each case pairs a price text with the currency row and cents it must give; row 0 is the
    // unknown currency, and "C $19.999" is 1999.9 cents, rounded to 2000.
    struct Case {
        const char* text;
        int id;
        int cents;
    } cases[] = {
        {"US $1,234.50", 1, 123450},
        {"EUR 12,50", 4, 1250},
        {"EUR 1.234,56", 4, 123456},  // thousands point, decimal comma
        {"EUR 1.234.567,89", 4, 123456789},
        {"US $1,234,567", 1, 123456700},
        {"GBP 1,234", 2, 123400},  // a comma before three digits groups thousands
        {"\xA3"
         "5.00",
         2, 500},
        {"\xC2\xA3"
         "5.00",
         2, 500},
        {"HKD 8.00", 18, 800},
        {"HK$ 8.00", 12, 800},
        {"NT$ 100", 15, 10000},
        {"$5.00", 1, 500},
        {"C $19.999", 6, 2000},  // rounded half away from zero
        {"EUR 0,5", 4, 50},
        {"12.50", 0, 0},
        {"?? 3.10", 0, 310},
        {"US $ 7.5  ", 1, 750},
        {"US $ free", 1, 0},
        {"US $99999999999.00", 1, 0},  // beyond an int of cents
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that 0 is written when no amount can be read.
        int cents = -1;
        CurrencyEntry* e = ParsePriceText(&cents, c.text);
        EXPECT_EQ(e->id, c.id) << c.text;
        EXPECT_EQ(cents, c.cents) << c.text;
    }
    double amount = 0;
    EXPECT_EQ(ParsePrice(&amount, "EUR 12,50")->id, 4);
    EXPECT_DOUBLE_EQ(amount, 12.5);
    EXPECT_EQ(FindCurrency(22)->id, 0);
    EXPECT_EQ(FindCurrency(-1)->id, 0);
    EXPECT_STREQ(FindCurrency(21)->isoCode, "RON");
}

TEST(PriceText, ReadingDoesNotDependOnTheLocale) {
    const char* old = setlocale(LC_NUMERIC, nullptr);
    // The name setlocale returns may be overwritten by the next call, so it is copied first.
    std::string saved = old ? old : "C";
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale here";
    int cents = 0;
    // In a German locale the comma is the decimal mark, so a locale-dependent parse would read
    // this text differently.
    ParsePriceText(&cents, "US $1,234.50");
    EXPECT_EQ(cents, 123450);
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(CurrencyRates, SavedAndLoadedWithoutTouchingTheDollar) {
    TempHome home;
    FindCurrency(4)->rate = 0.9;
    FindCurrency(1)->rate = 1.0;
    // Each rate is saved as CR<id> under Options\Valut with six decimals; a row with no rate is
    // saved as 0.000000.
    SaveCurrencyRates();
    std::string text;
    ReadSettingString(text, "Options\\Valut", "CR0", "");
    EXPECT_EQ(text, "0.000000");
    ReadSettingString(text, "Options\\Valut", "CR4", "");
    EXPECT_EQ(text, "0.900000");
    WriteSettingString("Options\\Valut", "CR1", "7.5");
    WriteSettingString("Options\\Valut", "CR2", "not a number");
    FindCurrency(4)->rate = 0;
    // On load the dollar keeps 1.0 whatever CR1 holds, and a value that is not a number reads as
    // 0.
    LoadCurrencyRates();
    EXPECT_DOUBLE_EQ(FindCurrency(4)->rate, 0.9);
    EXPECT_DOUBLE_EQ(FindCurrency(1)->rate, 1.0);
    EXPECT_DOUBLE_EQ(FindCurrency(2)->rate, 0.0);
    FindCurrency(4)->rate = 0;
}

TEST(DisplayFormats, DateAndTimePatterns) {
    struct DateCase {
        const char* user;
        const char* pattern;
    } dates[] = {{"MMM DD,YYYY", "%b %d,%Y"}, {"M/d/yyyy", "%m/%d/%Y"}, {"DD.MM.YYYY", "%d.%m.%Y"},
                 {"d mmm yy", "%d %b %y"},    {"MMMM W", "%B %a"},      {"W DD MMM,YYYY", "%a %d %b,%Y"},
                 {"DD% MM", "%d%% %m"},       {"%n%s", "%%N%%S"}};
    // Date letters map to strftime fields (MMM to %b, MMMM to %B, W to %a); a literal % is doubled
    // so it prints, and other letters are upper-cased.
    for (const DateCase& c : dates) EXPECT_EQ(ConvertDateFormat(std::string(c.user)), c.pattern) << c.user;

    struct TimeCase {
        const char* system;
        int is24In;
        const char* pattern;
        int is24Out;
    } times[] = {
        {"HH:mm:ss", -1, "%H:%M:%S", 1},      {"H:mm:ss", -1, "%H:%M:%S", 1},
        {"h:mm:ss tt", -1, "%I:%M:%S %p", 0}, {"h:mm:ss tt", 1, "%H:%M:%S ", 1},
        {"HH:mm:ss", 0, "%I:%M:%S:%p", 0},
    };
    for (const TimeCase& c : times) {
        // -1 takes the clock from the system pattern and reports it back; 1 or 0 forces 24 or 12
        // hours, dropping %p but keeping its blank, or appending :%p.
        int is24 = c.is24In;
        EXPECT_EQ(ConvertTimeFormat(std::string(c.system), &is24), c.pattern) << c.system;
        EXPECT_EQ(is24, c.is24Out) << c.system;
    }
}

TEST(DisplayFormats, MoneyTexts) {
    TempHome home;
    CGlobals g;
    g.Init(nullptr, nullptr);
    CurrencyEntry* usd = FindCurrency(1);
    EXPECT_EQ(FormatMoneyText(1250, usd, false), "$12.50");
    EXPECT_EQ(FormatMoneyText(-1250, usd, false), "$-12.50");
    g.hideLocalCurrency = 1;
    // Hiding the local currency drops the dollar sign only; other currencies keep their code.
    EXPECT_EQ(FormatMoneyText(1250, usd, false), "12.50");
    EXPECT_EQ(FormatMoneyText(1250, FindCurrency(4), false), "EUR 12.50");
    g.hideLocalCurrency = 0;
    FindCurrency(4)->rate = 0.9;
    g.SetDisplayCurrency(4);
    g.showInCurrency = 1;
    // At a rate of 0.9, 1000 cents become 900 EUR cents, and the tilde marks a converted amount;
    // passing true converts even with showInCurrency off.
    EXPECT_EQ(FormatMoneyText(1000, usd, false), "~ EUR 9.00");
    g.showInCurrency = 0;
    EXPECT_EQ(FormatMoneyText(1000, usd, false), "$10.00");
    EXPECT_EQ(FormatMoneyText(1000, usd, true), "~ EUR 9.00");
    std::string text = "unchanged";
    EXPECT_FALSE(g.FormatConverted(text, 1000, usd, usd));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(g.FormatConverted(text, 1000, usd, FindCurrency(4)));
    EXPECT_EQ(text, "EUR 9.00");
    EXPECT_EQ(g.ConvertMoney(1000, FindCurrency(2), usd), 1000);  // no rate yet: one to one
    g.SetDisplayCurrency(0);

    CAuctionItem item;
    item.currencyId = 1;
    item.currentPrice = 1000;
    item.shippingCost = 250;
    char buf[32];
    // Code 18 gives price plus shipping, 1000 + 250 = 1250 cents; code 5 the current price; code 4
    // reads maxBid and gives empty text for 0.
    EXPECT_STREQ(FormatItemMoney(18, &item, buf, sizeof buf, false), "$12.50");
    EXPECT_STREQ(FormatItemMoney(5, &item, buf, sizeof buf, false), "$10.00");
    item.maxBid = 0;
    EXPECT_STREQ(FormatItemMoney(4, &item, buf, sizeof buf, false), "");
    FindCurrency(4)->rate = 0;
}

TEST(TimingStatistics, RingsTextsAndStorage) {
    TempHome home;
    TimingStatistics s;
    RecordTiming(s, 712, 1200, true, 0);
    RecordTiming(s, 712, 1800, true, 0);
    // The two timings for 712 average (1200 + 1800) / 2 = 1500 ms, shown as 1.50 seconds.
    EXPECT_EQ(FormatStatisticsText(s, 712), "1.50 sec. per last 2 time(s)");
    RecordTiming(s, 701, 850, false, 0);
    EXPECT_EQ(FormatStatisticsText(s, 701), "0.85 sec. per last 1 time(s)");
    for (int i = 1; i <= 11; ++i) RecordTiming(s, i % 2 ? 702 : 703, i * 100, false, 0);
    // After eleven more timings ring 0 has wrapped: the last, 1100, is in slot 0 and the next goes
    // to slot 1.
    EXPECT_EQ(s.rings[0][0], 1100u);
    EXPECT_EQ(s.positions[0], 1);
    EXPECT_EQ(FormatStatisticsText(s, 713), "");
    EXPECT_EQ(FormatStatisticsText(s, 740), "");
    RecordTiming(s, 741, 5, false, 0);
    // 741 has no text even after a timing is recorded for it.
    EXPECT_EQ(FormatStatisticsText(s, 741), "");
    char small[6];
    EXPECT_STREQ(FormatStatisticsText(s, 712, small, sizeof small), "1.50 ");

    SaveStatistics(s);
    TimingStatistics back;
    LoadStatistics(back);
    EXPECT_EQ(back.positions[0], 1);
    EXPECT_EQ(back.rings[1][1], 1800u);
    EXPECT_EQ(back.totals[1], 0);  // totals are not stored
    ResetStatistics(back, true);
    EXPECT_EQ(FormatStatisticsText(back, 712), "");
}
