#pragma once
// The user's date and time forms as strftime patterns, and money texts.
#include <cstddef>
#include <string>

struct CurrencyEntry;
class CAuctionItem;

// The program-wide patterns (set when the options are loaded).
std::string GetUserDateFormat();  // letter codes, "MMM DD,YYYY" at start
std::string GetDatePattern();     // "%m %d,%y" before the first conversion
std::string GetTimePattern();     // "%H:%M:%S" before the first conversion
void SetUserDateFormat(const std::string& format);
void SetDatePattern(const std::string& pattern);
void SetTimePattern(const std::string& pattern);

// "MMM DD,YYYY" -> "%b %d,%Y".
char* ConvertDateFormat(const char* userFormat, char* out, size_t size);
std::string ConvertDateFormat(const std::string& userFormat);
// "h:mm:ss tt" -> "%I:%M:%S %p", then ApplyHourFormat.
char* ConvertTimeFormat(const char* systemFormat, char* out, size_t size, int* is24);
std::string ConvertTimeFormat(const std::string& systemFormat, int* is24);
// Makes the pattern 24-hour (is24 non-zero) or 12-hour (0); -1 settles is24
// from the pattern. Returns 1.
int ApplyHourFormat(std::string& pattern, int* is24);
char* FormatDateTimePattern(const char* userFormat, char* out, size_t size, int* is24);

// The system's short date and time formats in the letter-code form
// ("M/d/yyyy", "HH:mm:ss"), from the C library's locale.
std::string SystemShortDateFormat();
std::string SystemTimeFormat();

// "12.50", "$12.50" or "~ EUR 9.00" (see the money options).
char* FormatMoneyText(int cents, const CurrencyEntry* currency, char* out, size_t size, bool forceConvert);
std::string FormatMoneyText(int cents, const CurrencyEntry* currency, bool forceConvert);
// The auction's amount for a grid column, formatted; empty for 0.
char* FormatItemMoney(int column, const CAuctionItem* auction, char* out, size_t size, bool forceConvert);
