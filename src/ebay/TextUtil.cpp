/*
 * Case changes, case-blind search and compare, replace-all and URL encoding, all over the core
 * text helpers, plus number reading in the "C" locale. Every helper but ReplaceAll works on a
 * copy.
 */
#include "ebay/TextUtil.h"

#include "core/TextCoding.h"

#include <cstring>
#include <locale.h>
#include <cstdlib>

namespace ebay {

namespace {
// Only 'a' to 'z' and 'A' to 'Z' shift by 32; every other byte, including UTF-8 bytes above 127,
// passes unchanged.
char Upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch; }
char Lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }
}  // namespace

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = Upper(ch);
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = Lower(ch);
    return out;
}

// Both sides are lowered into new strings first, so each call makes two copies.
bool ContainsNoCase(std::string_view text, std::string_view what) {
    return AsciiLower(text).find(AsciiLower(what)) != std::string::npos;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

int ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    return ReplaceAllText(text, what, with);
}

std::string UrlEncoded(std::string_view text) {
    std::string copy(text);
    UrlEncode(copy);
    return copy;
}

void UrlEncodeAppend(std::string& out, std::string_view text) { out += UrlEncoded(text); }

double ParseDoubleC(const char* text) {
    // The locale is made on the first call and kept for the process, so '.' is always the decimal
    // point here.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l(text, nullptr, cLocale);
}

}  // namespace ebay
