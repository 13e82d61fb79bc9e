/*
 * Keeps the table of known currencies and turns price texts into a currency row and an amount in
 * cents. ParsePriceText finds the first table mark in the text, strips it, and passes the rest to
 * ReadDecimalCents, which uses DecimalSeparator to decide whether point or comma separates the
 * cents. LoadCurrencyRates and SaveCurrencyRates move each row's rate to and from the settings
 * store, and the rates live in the shared table, so every lookup sees the last loaded values.
 */
#include "core/Currency.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/SettingsStore.h"
#include "core/TextCoding.h"

namespace {

// Row index equals id for rows 0 to 21, which FindCurrency relies on. Only the US dollar starts
// with a rate; the others stay 0 until LoadCurrencyRates. The last row, with null marks, lies
// outside every loop bound of kCurrencyCount.
CurrencyEntry g_currencies[kCurrencyCount + 1] = {
    {0, "??", "? ", "?", 0.0, "", "? "},
    {1, "US $", "$", "USD", 1.0, "US dollar", "$"},
    {2, "GBP", "GBP ", "GBP", 0.0, "Great british pound", "GBP "},
    {3, "AU $", "AU $", "AUD", 0.0, "Australian dollar", "AU $"},
    {4, "EUR", "EUR ", "EUR", 0.0, "Euro", "EUR "},
    {5, "CHF", "CHF ", "CHF", 0.0, "Switzerland Francs", "CHF "},
    {6, "C $", "C $", "CAD", 0.0, "Canadian dollar", "C $"},
    {7, "INR", "INR ", "INR", 0.0, "India Rupees", "INR "},
    {8, "PLN", "PLN ", "PLN", 0.0, "Poski zloti", "PLN "},
    {9, "MYR", "MYR ", "MYR", 0.0, "Malaysian Ringgit", "MYR "},
    {10, "RMB", "RMB ", "CNY", 0.0, "Chinese Yuan", "RMB "},
    {11, "JPY", "JPY ", "JPY", 0.0, "Japan Yen", "JPY "},
    {12, "HK$", "HK$ ", "HKD", 0.0, "Hong Kong Dollar", "HK$ "},
    {13, "SEK", "SEK ", "SEK", 0.0, "Swedish Krona", "SEK "},
    {14, "NOK", "NOK ", "NOK", 0.0, "Norwegian Krone", "NOK "},
    {15, "NT$", "NT$ ", "TWD", 0.0, "New Taiwan Dollar", "NT$ "},
    {16, "PHP", "PHP ", "PHP", 0.0, "Philippines Peso", "PHP "},
    {17, "SGD", "SGD ", "SGD", 0.0, "Singapore Dollar", "SGD "},
    {18, "HKD", "HK$ ", "HKD", 0.0, "Hong Kong Dollar", "HK$ "},
    {19, "BGN", "BGN ", "BGN", 0.0, "Bulgarian Lev", "BGN "},
    {20, "RUB", "RUB ", "RUB", 0.0, "Russian Ruble", "RUB "},
    {21, "RON", "RON ", "RON", 0.0, "Romanian Leu", "RON "},
    {0, nullptr, nullptr, nullptr, 0.0, nullptr, ""},
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Which separator is the decimal one in a run of digits, points and commas:
// with both, the last one; a lone comma followed by one or two digits; a lone
// point unless it repeats (then the points group thousands).
char DecimalSeparator(const std::string& run) {
    // Examples: "1.234,56" gives ','; "12,50" gives ','; "1,234" gives 0 (three digits follow);
    // "1.234.567" gives 0; "12.345" gives '.'. With 0, ReadDecimalCents skips every separator.
    size_t lastPoint = run.rfind('.'), lastComma = run.rfind(',');
    bool point = lastPoint != std::string::npos, comma = lastComma != std::string::npos;
    if (point && comma)
        return lastPoint > lastComma ? '.' : ',';
    if (comma) {
        size_t digitsAfter = run.size() - lastComma - 1;
        return (run.find(',') == lastComma && digitsAfter >= 1 && digitsAfter <= 2) ? ',' : 0;
    }
    if (point)
        return run.find('.') == lastPoint ? '.' : 0;
    return 0;
}

}  // namespace

CurrencyEntry* GetCurrencyTable() {
    return g_currencies;
}

CurrencyEntry* FindCurrency(int id) {
    for (int i = 0; i < kCurrencyCount; ++i)
        if (g_currencies[i].id == id)
            return &g_currencies[i];
    return &g_currencies[0];
}

bool ReadDecimalCents(const std::string& text, int* cents) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    size_t start = i;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == ',')) ++i;
    std::string run = text.substr(start, i - start);
    // A separator only counts between digits: "12." and ",5" end at the separator.
    while (!run.empty() && (run.back() == '.' || run.back() == ',')) run.pop_back();
    // A run that is empty or starts with a separator, as ",5", has no leading digit, so no number
    // is read.
    if (run.empty() || run[0] < '0' || run[0] > '9')
        return false;
    const char dec = DecimalSeparator(run);
    int64_t whole = 0;
    int fraction[3] = {0, 0, 0};
    int fractionDigits = 0;
    bool inFraction = false;
    for (char c : run) {
        if (c == dec) {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            if (inFraction) {
                if (fractionDigits < 3)
                    fraction[fractionDigits] = c - '0';
                ++fractionDigits;
            } else {
                whole = whole * 10 + (c - '0');
                // Checking after each digit stops before whole*10 could overflow; the total is
                // checked again because whole*100 can pass INT32_MAX when whole does not.
                if (whole > INT32_MAX)
                    return false;
            }
        }
    }
    // Two fraction digits are kept and the third rounds: "12.345" gives 1234 + 1 = 1235 cents,
    // later digits are ignored, and the sign comes last, so "-12.345" gives -1235.
    int64_t value = whole * 100 + fraction[0] * 10 + fraction[1] + (fraction[2] >= 5 ? 1 : 0);
    if (value > INT32_MAX)
        return false;
    *cents = static_cast<int>(negative ? -value : value);
    return true;
}

CurrencyEntry* ParsePriceText(int* cents, const char* text) {
    int dummy = 0;
    if (!cents)
        cents = &dummy;
    *cents = 0;
    if (!text)
        return &g_currencies[0];
    std::string s(text);
    while (!s.empty() && IsSpace(s.back())) s.pop_back();
    ReplaceAllText(s, "\xC2\xA3", "GBP");  // the pound sign in UTF-8
    ReplaceAllText(s, "\xA3", "GBP");      // and in Windows-1252
    CurrencyEntry* found = nullptr;
    const char* mark = nullptr;
    // Every row is tried with one kind of mark before the next kind, so in "AU $5" pass 0 finds
    // row 3's "AU $" before pass 1 could match row 1's "$". Row 0 is searched too, and a hit on it
    // still reads the amount.
    for (int pass = 0; pass < 3 && !found; ++pass) {
        for (int i = 0; i < kCurrencyCount && !found; ++i) {
            CurrencyEntry& e = g_currencies[i];
            const char* m = pass == 0 ? e.displayCode : pass == 1 ? e.prefix : e.isoCode;
            if (s.find(m) != std::string::npos) {
                found = &e;
                mark = m;
            }
        }
    }
    if (!found)
        return &g_currencies[0];
    // Every occurrence of the mark goes, so "EUR 12,50" leaves " 12,50", read as 1250; an
    // unreadable number leaves *cents at 0.
    ReplaceAllText(s, mark, "");
    int value = 0;
    if (ReadDecimalCents(s, &value))
        *cents = value;
    return found;
}

CurrencyEntry* ParsePrice(double* amount, const char* text) {
    int cents = 0;
    CurrencyEntry* e = ParsePriceText(&cents, text);
    if (amount)
        *amount = cents / 100.0;
    return e;
}

void LoadCurrencyRates() {
    for (int i = 0; i < kCurrencyCount; ++i) {
        CurrencyEntry& e = g_currencies[i];
        // The US dollar is the base and keeps its rate of 1.
        if (e.id == CURRENCY_USD)
            continue;
        std::string text;
        ReadSettingString(text, "Options\\Valut", "CR" + std::to_string(e.id), "0.00");
        // The rate is written with a point whatever the locale; read it the same way.
        double rate = 0.0;
        const char* b = text.c_str();
        while (*b == ' ' || *b == '\t') ++b;
        auto [p, ec] = std::from_chars(b, text.c_str() + text.size(), rate);
        // A missing key gives the default "0.00"; unreadable, infinite or negative text also
        // leaves the rate at 0, as if never loaded.
        if (ec != std::errc() || !std::isfinite(rate) || rate < 0)
            rate = 0.0;
        e.rate = rate;
    }
}

void SaveCurrencyRates() {
    for (int i = 0; i < kCurrencyCount; ++i) {
        char buf[64];
        // Every row is written, row 0 and the US dollar included, with six fixed decimals (0.85
        // becomes "0.850000"); text that does not fit the buffer is written as an empty value.
        auto [end, ec] =
            std::to_chars(buf, buf + sizeof buf, g_currencies[i].rate.load(), std::chars_format::fixed, 6);
        WriteSettingString("Options\\Valut", "CR" + std::to_string(g_currencies[i].id),
                           std::string(buf, ec == std::errc() ? end : buf));
    }
}
