#include "ebay/SiteAmount.h"

#include <cstdint>
#include <string>

#include "core/Currency.h"

namespace {

constexpr int kCommaSites[] = {4, 5, 6, 7, 8, 9, 10, 11, 14};  // de, it, at, fr, be (2), nl, es, pl

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == '.' || c == ','; }

// Groups of thousands between the separators at sep: the first of one to
// three digits, every later one of exactly three.
bool GroupsAreThousands(std::string_view digits, char sep) {
    size_t group = 0;
    bool first = true;
    for (char c : digits) {
        if (c == sep) {
            if (group == 0 || group > 3 || (!first && group != 3)) return false;
            first = false;
            group = 0;
        } else {
            ++group;
        }
    }
    return first || group == 3;
}

bool Accumulate(std::string_view digits, int64_t& value) {
    for (char c : digits) {
        if (!IsDigit(c)) continue;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return false;
    }
    return true;
}

}  // namespace

bool SiteUsesDecimalComma(int siteCode) {
    for (int s : kCommaSites)
        if (s == siteCode) return true;
    return false;
}

bool ReadSiteNumber(std::string_view run, int siteCode, int& cents) {
    if (run.empty() || !IsDigit(run.front()) || !IsDigit(run.back())) return false;
    size_t points = 0, commas = 0;
    for (char c : run) {
        if (c == '.') ++points;
        else if (c == ',') ++commas;
        else if (!IsDigit(c)) return false;
    }
    // Which separator, if any, begins the decimals.
    char decimal = 0;
    const size_t last = run.find_last_of(".,");
    if (points && commas) {
        decimal = run[last];
        if ((decimal == '.' ? points : commas) != 1) return false;
    } else if (points + commas == 1) {
        const size_t after = run.size() - last - 1;
        if (after > 3) return false;
        if (after < 3) {
            decimal = run[last];
        } else {
            // "1.234" or "1,234": the site says whether that is a thousand or more than two decimals.
            const char siteDecimal = SiteUsesDecimalComma(siteCode) ? ',' : '.';
            if (run[last] == siteDecimal) return false;
        }
    }
    const std::string_view whole = decimal ? run.substr(0, last) : run;
    const std::string_view fraction = decimal ? run.substr(last + 1) : std::string_view();
    if (fraction.size() > 2) return false;
    const char group = decimal == '.' ? ',' : decimal == ',' ? '.' : (points ? '.' : ',');
    if (whole.find(group) != std::string_view::npos && !GroupsAreThousands(whole, group)) return false;
    int64_t value = 0;
    if (!Accumulate(whole, value)) return false;
    value *= 100;
    if (fraction.size() >= 1) value += (fraction[0] - '0') * 10;
    if (fraction.size() == 2) value += fraction[1] - '0';
    if (value > INT32_MAX) return false;
    cents = static_cast<int>(value);
    return true;
}

bool ReadSiteAmount(std::string_view text, int siteCode, int& cents, int& currencyId) {
    const std::string copy(text);
    int ignored = 0;
    const CurrencyEntry* currency = ParsePriceText(&ignored, copy.c_str());
    if (!currency || currency->id == 0) return false;
    const size_t start = text.find_first_of("0123456789");
    if (start == std::string_view::npos) return false;
    size_t end = start;
    while (end < text.size() && (IsDigit(text[end]) || IsSeparator(text[end]))) ++end;
    // A separator that ends the run ends the sentence, not the amount ("EUR 5,00.").
    std::string_view run = text.substr(start, end - start);
    while (!run.empty() && IsSeparator(run.back())) run.remove_suffix(1);
    // A second number in the text ("US $5.00 - US $9.00", "2 for US $5") is no single amount.
    if (text.find_first_of("0123456789", end) != std::string_view::npos) return false;
    if (!ReadSiteNumber(run, siteCode, cents)) return false;
    currencyId = currency->id;
    return true;
}
