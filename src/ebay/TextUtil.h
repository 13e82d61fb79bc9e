#pragma once
// Small text helpers of the eBay readers: ASCII case folding (never the
// locale's, which would touch UTF-8 bytes), single-pass replace-all, URL
// encoding and locale-independent number reading.
#include <string>
#include <string_view>

namespace ebay {

std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool ContainsNoCase(std::string_view text, std::string_view what);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Replaces every occurrence of what in one pass; returns the number replaced.
int ReplaceAll(std::string& text, std::string_view what, std::string_view with);

// The URL encoding of a copy of text (UrlEncode).
std::string UrlEncoded(std::string_view text);
void UrlEncodeAppend(std::string& out, std::string_view text);

// Reads a decimal number whatever the process locale; 0 when none.
double ParseDoubleC(const char* text);

}  // namespace ebay
