/*
 * Turns the user's letter-code date forms and the locale's time forms into strftime patterns,
 * keeps the current patterns program-wide, and formats cent amounts as money text. The three
 * patterns live in one function-local static guarded by its mutex, and the setters cap each at 63
 * characters. Each conversion is a chain of ReplaceAll steps, longest code first, with temporary
 * markers so that text already produced is not matched again. Money goes through
 * CGlobals::ConvertMoney when a display currency applies, then prints with a point and two
 * decimals. The char* variants wrap the string ones through CopyOut.
 */
#include "core/DisplayFormats.h"

#include <langinfo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/Globals.h"
#include "core/Values.h"

namespace {

struct Patterns {
    std::mutex mutex;
    std::string userDate = "MMM DD,YYYY";
    std::string date = "%m %d,%y";
    std::string time = "%H:%M:%S";
};

// A function-local static, so the defaults exist even when another static initialiser calls a
// getter first.
Patterns& ThePatterns() {
    static Patterns p;
    return p;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` (such as
    // "%" to "%%") is not rewritten again and the loop ends.
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

char* CopyOut(const std::string& text, char* out, size_t size) {
    if (!out || size == 0)
        return out;
    // Copies at most size-1 bytes and always terminates the result. A null out or a size of 0
    // returns out unchanged.
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return out;
}

// strftime patterns back to letter codes, for the locale's formats.
std::string PatternToLetters(std::string p, bool time) {
    const std::pair<const char*, const char*> date[] = {{"%Y", "yyyy"}, {"%y", "yy"}, {"%m", "MM"},
                                                        {"%d", "dd"},   {"%e", "d"},  {"%b", "MMM"},
                                                        {"%B", "MMMM"}, {"%a", "ddd"}};
    const std::pair<const char*, const char*> clock[] = {
        {"%H", "HH"}, {"%I", "hh"},          {"%M", "mm"},       {"%S", "ss"},
        {"%p", "tt"}, {"%r", "hh:mm:ss tt"}, {"%T", "HH:mm:ss"}, {"%R", "HH:mm"}};
    // Example: the date pattern "%m/%d/%y" becomes "MM/dd/yy", and the time pattern "%H:%M:%S"
    // becomes "HH:mm:ss".
    if (time)
        for (auto& [from, to] : clock) ReplaceAll(p, from, to);
    else
        for (auto& [from, to] : date) ReplaceAll(p, from, to);
    return p;
}

}  // namespace

std::string GetUserDateFormat() {
    std::lock_guard<std::mutex> lock(ThePatterns().mutex);
    return ThePatterns().userDate;
}
std::string GetDatePattern() {
    std::lock_guard<std::mutex> lock(ThePatterns().mutex);
    return ThePatterns().date;
}
std::string GetTimePattern() {
    std::lock_guard<std::mutex> lock(ThePatterns().mutex);
    return ThePatterns().time;
}
void SetUserDateFormat(const std::string& format) {
    std::lock_guard<std::mutex> lock(ThePatterns().mutex);
    ThePatterns().userDate = format.substr(0, 63);
}
void SetDatePattern(const std::string& pattern) {
    std::lock_guard<std::mutex> lock(ThePatterns().mutex);
    ThePatterns().date = pattern.substr(0, 63);
}
void SetTimePattern(const std::string& pattern) {
    std::lock_guard<std::mutex> lock(ThePatterns().mutex);
    ThePatterns().time = pattern.substr(0, 63);
}

std::string ConvertDateFormat(const std::string& userFormat) {
    std::string s = userFormat;
    // Uppercasing first lets "mmm dd,yyyy" work like "MMM DD,YYYY". It also uppercases any literal
    // letters in the form.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A typed "%" is shown as itself, never read as a conversion.
    ReplaceAll(s, "%", "%%");
    // Placeholders keep a replaced code from being matched again by a shorter one.
    const std::pair<const char*, const char*> steps[] = {{"MMMM",
                                                          "\x01"
                                                          "B"},
                                                         {"MMM",
                                                          "\x01"
                                                          "b"},
                                                         {"MM",
                                                          "\x01"
                                                          "m"},
                                                         {"M",
                                                          "\x01"
                                                          "m"},
                                                         {"YYYY",
                                                          "\x01"
                                                          "Y"},
                                                         {"YY",
                                                          "\x01"
                                                          "y"},
                                                         {"DD",
                                                          "\x01"
                                                          "d"},
                                                         {"D",
                                                          "\x01"
                                                          "d"},
                                                         {"W",
                                                          "\x01"
                                                          "a"}};
    // Trace of "MMM DD,YYYY": MMM becomes \x01b, DD becomes \x01d and YYYY becomes \x01Y. The last
    // step then gives "%b %d,%Y". W becomes the weekday code %a.
    for (auto& [from, to] : steps) ReplaceAll(s, from, to);
    // Markers turn into "%" only now, after the user's own "%" were doubled, so those two kinds of
    // "%" stay distinct.
    ReplaceAll(s, "\x01", "%");
    return s;
}

char* ConvertDateFormat(const char* userFormat, char* out, size_t size) {
    return CopyOut(ConvertDateFormat(std::string(userFormat ? userFormat : "")), out, size);
}

int ApplyHourFormat(std::string& pattern, int* is24) {
    // With -1 the pattern is left as it is, and is24 becomes 1 when the pattern contains an H. For
    // example, "%H:%M:%S" gives 1.
    if (*is24 == -1) {
        *is24 = pattern.find('H') != std::string::npos ? 1 : 0;
    } else if (*is24 != 0) {
        ReplaceAll(pattern, "I", "H");
        // ":%p" is removed before a bare "%p" so that its separator goes with it: "%I:%M:%S:%p"
        // becomes "%H:%M:%S".
        ReplaceAll(pattern, ":%p", "");
        ReplaceAll(pattern, "%p", "");
    } else {
        ReplaceAll(pattern, "H", "I");
        // A 12-hour pattern without an am/pm marker gets one appended: "%H:%M:%S" becomes
        // "%I:%M:%S:%p".
        if (pattern.find("%p") == std::string::npos)
            pattern += ":%p";
    }
    return 1;
}

std::string ConvertTimeFormat(const std::string& systemFormat, int* is24) {
    std::string s = systemFormat;
    // The placeholders Q, Z, W and X stand in for H, M, S and p. If "HH" became "%H" directly, the
    // following "H" step would turn it into "%%H".
    const std::pair<const char*, const char*> steps[] = {
        {"HH", "%Q"}, {"H", "%Q"}, {"mm", "%Z"}, {"ss", "%W"}, {"hh", "%I"},
        {"h", "%I"},  {"m", "%Z"}, {"s", "%W"},  {"tt", "%X"}, {"t", "%X"}};
    for (auto& [from, to] : steps) ReplaceAll(s, from, to);
    ReplaceAll(s, "Q", "H");
    ReplaceAll(s, "Z", "M");
    ReplaceAll(s, "W", "S");
    ReplaceAll(s, "X", "p");
    // Trace of "h:mm:ss tt": it becomes "%I:%Z:%W %X", then "%I:%M:%S %p", and an is24 of -1 then
    // settles to 0.
    ApplyHourFormat(s, is24);
    return s;
}

char* ConvertTimeFormat(const char* systemFormat, char* out, size_t size, int* is24) {
    return CopyOut(ConvertTimeFormat(std::string(systemFormat ? systemFormat : ""), is24), out, size);
}

char* FormatDateTimePattern(const char* userFormat, char* out, size_t size, int* is24) {
    // The appended time part always contains %H, so an is24 of -1 always settles to 1 here. With
    // 0, "MMM DD,YYYY" gives "%b %d,%Y %I:%M:%S:%p".
    std::string p = ConvertDateFormat(std::string(userFormat ? userFormat : "")) + " %H:%M:%S";
    ApplyHourFormat(p, is24);
    return CopyOut(p, out, size);
}

std::string SystemShortDateFormat() {
    const char* f = nl_langinfo(D_FMT);
    // When the locale gives a null or empty format, the fixed default is converted instead.
    std::string p = f && *f ? f : "%m/%d/%y";
    return PatternToLetters(p, false);
}

std::string SystemTimeFormat() {
    const char* f = nl_langinfo(T_FMT);
    std::string p = f && *f ? f : "%H:%M:%S";
    return PatternToLetters(p, true);
}

int CGlobals::ConvertMoney(int cents, CurrencyEntry* from, CurrencyEntry* to) {
    if (!to)
        to = GetSiteCurrency(-1);
    if (!from || from == to)
        return cents;
    double fromRate = from->rate, toRate = to->rate;
    // When the source rate rounds to 0.00, the factor stays 1 and the amount passes through
    // unscaled. Example: 1000 cents at rate 1.0 to rate 0.9 gives a factor of 0.9, and 9.0 goes to
    // AmountToCents.
    double factor = std::round(fromRate * 100.0) == 0 ? 1.0 : toRate / fromRate;
    return AmountToCents(factor * cents / 100.0);
}

bool CGlobals::FormatConverted(std::string& out, int cents, CurrencyEntry* from, CurrencyEntry* to) {
    if (!to)
        to = GetSiteCurrency(-1);
    // false means no converted text was written to out, because both currencies are the same
    // entry.
    if (from == to)
        return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%.2f", to->prefix, ConvertMoney(cents, from, to) / 100.0);
    out = buf;
    return true;
}

std::string FormatMoneyText(int cents, const CurrencyEntry* currency, bool forceConvert) {
    CGlobals& g = TheGlobals();
    std::string prefix;
    CurrencyEntry* display = g.GetDisplayCurrency();
    // The amount is converted only when the conversion is forced or showInCurrency is set, and
    // only if the display rate is not 0.00. The "~ " prefix marks the converted amount as
    // approximate.
    if (display && (forceConvert || g.showInCurrency) && std::round(display->rate * 100.0) != 0) {
        cents = g.ConvertMoney(cents, const_cast<CurrencyEntry*>(currency), display);
        currency = display;
        prefix = "~ ";
    }
    if (!currency)
        currency = FindCurrency(0);
    char buf[64];
    // Amounts are shown with a point whatever the locale.
    long long whole = std::llabs(static_cast<long long>(cents)) / 100,
              part = std::llabs(static_cast<long long>(cents)) % 100;
    // The sign is printed apart from the absolute parts and after the currency prefix, so -1250
    // cents with a "$" prefix shows as "$-12.50" and -5 shows as "-0.05".
    const char* sign = cents < 0 ? "-" : "";
    CPreferredSite* site = g.GetCurrentSite();
    // With hideLocalCurrency set, the current site's own currency is shown without its short
    // prefix.
    if (g.hideLocalCurrency && site && site->currencyId == currency->id)
        std::snprintf(buf, sizeof buf, "%s%s%lld.%02lld", prefix.c_str(), sign, whole, part);
    else
        std::snprintf(buf, sizeof buf, "%s%s%s%lld.%02lld", prefix.c_str(), currency->shortPrefix, sign,
                      whole, part);
    return buf;
}

char* FormatMoneyText(int cents, const CurrencyEntry* currency, char* out, size_t size, bool forceConvert) {
    return CopyOut(FormatMoneyText(cents, currency, forceConvert), out, size);
}

char* FormatItemMoney(int column, const CAuctionItem* auction, char* out, size_t size, bool forceConvert) {
    // out is cleared first, so both early returns leave an empty string.
    CopyOut("", out, size);
    if (!auction)
        return out;
    int amount;
    switch (column) {
        case 4:
            amount = auction->maxBid;
            break;
        case 6:
            amount = auction->shippingCost;
            break;
        case 9:
            amount = auction->buyItNowPrice;
            break;
        case 18:
            // Column 18 is the price plus shipping, and negative shipping is ignored. A price of
            // 1000 with shipping 250 gives 1250; with shipping -1 it gives 1000.
            amount = auction->currentPrice + (auction->shippingCost > 0 ? auction->shippingCost : 0);
            break;
        case 21:
            amount = auction->itemCost;
            break;
        case 22:
            amount = auction->ebayFees;
            break;
        case 23:
            amount = auction->GetProfit();
            break;
        default:
            amount = auction->currentPrice;
            break;
    }
    // A zero amount leaves the cell blank rather than showing "0.00". Unlisted columns fall back
    // to the current price.
    if (amount == 0)
        return out;
    return FormatMoneyText(amount, FindCurrency(auction->GetCurrencyId()), out, size, forceConvert);
}
