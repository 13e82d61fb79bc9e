#pragma once
// Small text operations the page readers share on top of TextUtil.h: marker
// tests, byte removal, trimming, digit texts and clamped windows.
#include <initializer_list>
#include <string>
#include <string_view>

#include "ebay/TextUtil.h"

namespace ebay::text {

inline std::string Lower(std::string_view text) { return AsciiLower(text); }
inline void LowerInPlace(std::string& text) { text = AsciiLower(text); }
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return ebay::EqualsNoCase(a, b); }
inline int ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    return ebay::ReplaceAll(text, from, to);
}
inline int RemoveAll(std::string& text, std::string_view what) { return ebay::ReplaceAll(text, what, {}); }

// The first position of marker at or after from; npos when absent. Searches
// the page of an active page index through the index.
size_t Find(std::string_view text, std::string_view marker, size_t from = 0);
inline bool Contains(std::string_view text, std::string_view marker) { return Find(text, marker) != std::string_view::npos; }

// The scanning helpers of HtmlHelpers.h with the same results, whose begin
// marker is first looked up through Find (so through a page index).
int PageElement(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos = nullptr,
                int start = 0, bool include = true, int* beginPos = nullptr);
int PageMatchingElement(std::string_view source, std::string& out, const char* begin, const char* end,
                        int* endPos = nullptr, int start = 0, bool include = true);
int PageFindMatchingElement(std::string_view source, std::string& out, const char* begin, const char* end,
                            int* endPos = nullptr, int start = 0, bool include = true);
int PageElementOfTag(std::string_view source, std::string& out, const char* begin, const char* end,
                     int* endPos = nullptr, int start = 0, bool include = true);
int PageTextBetween(std::string_view source, std::string& out, const char* begin, const char* end,
                    int* endPos = nullptr, int start = 0);
bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> markers);

// The page as its reader sees it: the contents of its <script> and <style>
// elements dropped (tags included; an element left open runs to the end).
// Notices the page shows are looked for here, so that texts a page's scripts
// carry for other occasions (error banners, templates) decide nothing.
std::string WithoutScripts(std::string_view page);
// The same into shown, whose memory is reused.
void WithoutScripts(std::string_view page, std::string& shown);

// Drops every byte that occurs in bytes.
void RemoveBytes(std::string& text, std::string_view bytes);

void TrimLeft(std::string& text);
void TrimRight(std::string& text);
inline void Trim(std::string& text) {
    TrimRight(text);
    TrimLeft(text);
}

// True for a non-empty text of ASCII digits only.
bool IsDigitsOnly(std::string_view text);
// The value of a digits-only text, saturated at INT_MAX; -1 when not digits only.
int DigitsValue(std::string_view text);
// True for a non-empty text of digits, signs and points only.
bool IsNumberText(std::string_view text);
// The decimal number a text begins with (blanks skipped), whatever the
// locale; 0 when there is none or it is not finite.
double LeadingNumber(const std::string& text);
// Removes the commas that group thousands ("1,234.50" -> "1234.50"): a comma
// between a digit and exactly three digits that are not followed by another digit.
std::string WithoutThousandsCommas(std::string_view text);

// The bytes [pos, pos + count) of text, clamped at both ends.
std::string_view Window(std::string_view text, long long pos, long long count);

}  // namespace ebay::text
