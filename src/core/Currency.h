#pragma once
// The currencies the program knows, reading price texts into a currency and
// an amount in cents, and the exchange rates against the US dollar.
#include <atomic>
#include <string>

struct CurrencyEntry {
    int id;
    const char* displayCode;   // the mark searched first in price texts
    const char* prefix;        // put in front of amounts; the second mark searched
    const char* isoCode;       // ISO 4217; the third mark searched
    std::atomic<double> rate;  // units per US dollar; 0 until loaded (counts as 1)
    const char* name;
    char shortPrefix[6];
};

constexpr int kCurrencyCount = 22;  // rows with ids 0..21
constexpr int CURRENCY_USD = 1;

// The table, kCurrencyCount rows followed by a terminating row of id 0.
CurrencyEntry* GetCurrencyTable();

// The row with that id, or row 0 (the unknown currency) when there is none.
CurrencyEntry* FindCurrency(int id);

// The currency of a price text and its amount in cents. Decimal commas and
// thousands separators are read the way the text writes them ("EUR 1.234,56",
// "US $1,234.56", "EUR 12,50"), whatever the program's locale. A text without
// a known mark gives row 0 and 0 cents; an amount beyond the range of an int
// reads as 0 cents.
CurrencyEntry* ParsePriceText(int* cents, const char* text);
CurrencyEntry* ParsePrice(double* amount, const char* text);

// Reads a decimal number at the start of text (blanks skipped) in either
// separator convention into cents, rounded half away from zero; false when
// there is no number or it does not fit an int.
bool ReadDecimalCents(const std::string& text, int* cents);

// Rates in section "Options\Valut", keys "CR<id>".
void LoadCurrencyRates();
void SaveCurrencyRates();
