#pragma once
// Text scanning over eBay's pages: every page reader cuts what it needs out of
// the flat page text with these functions (no HTML tree is ever built).
//
// Conventions shared by every function here:
// - Results are 0 when found and kFoundNot (205) when a marker is missing.
// - Positions are byte indexes into the source; a start below 0 counts as 0 and
//   a start beyond the text is a failed search.
// - Searches are case-sensitive byte searches unless a function says it folds
//   case (ASCII only); nothing is entity-decoded.
// - Markers are NUL-terminated texts; a null marker counts as missing.
// - "Buffer" outputs are caller arrays of `size` bytes; they are always
//   NUL-terminated and never overrun.
#include <string>
#include <string_view>

#include "core/Object.h"

class CAuctionItem;
class CQVArray;
class CUsers;

namespace ebay {
constexpr int kFound = 0;
constexpr int kFoundNot = 205;  // marker missing
constexpr int kNoInputs = 206;  // a form without usable inputs
}  // namespace ebay

// One input of an HTML form. The placeholder is kept lower-cased.
class CImputValue : public CObject {
public:
    CImputValue() = default;
    ~CImputValue() override = default;
    void CopyFrom(const CImputValue& other) { *this = other; }

    std::string type;
    std::string id;
    std::string name;
    std::string value;
    std::string cls;  // the "class" attribute
    std::string placeholder;
};

// One row of the query-separator table: between parameters, between key and value.
struct QuerySeparatorPair {
    const char* parameter;
    const char* keyValue;
};

// ---- Marker family ----

// Text between the first begin marker at or after start and the next end
// marker. endPos receives the end marker's position, -1 when only the end
// marker is missing, and is left alone when the begin marker is missing.
// A non-zero backOff makes the output begin backOff + strlen(begin) bytes
// before the begin marker (list readers use it to take in a row's opening).
int TextBetween(std::string_view source, std::string& out, const char* begin, const char* end,
                int* endPos = nullptr, int start = 0, int backOff = 0);

// TextBetween into a buffer; a text longer than size is refused (205), a text
// of exactly size bytes arrives cut to size - 1.
int TextBetweenToBuffer(std::string_view source, char* buffer, const char* begin, const char* end, int size,
                        int* endPos = nullptr, int start = 0);

// TextBetweenToBuffer that moves on to the next begin marker while the end
// marker is missing or the text does not fit.
int TextBetweenFittingBuffer(std::string_view source, char* buffer, const char* begin, const char* end,
                             int size, int* endPos = nullptr, int start = 0);

// The text from the first begin marker to the end marker after it (205 when
// either is missing); withMarkers includes both markers in the output.
int TextBetweenWithMarkers(std::string_view source, std::string& out, const char* begin, const char* end,
                           int* endPos = nullptr, int start = 0, bool withMarkers = false);

// One whole element found by a marker inside (or at) its opening tag; nested
// elements of the same tag text are skipped. With include the output runs from
// the opening "<" through the end marker and endPos is just after it; without,
// it is the content and endPos is the end marker's position. beginPos receives
// the marker's position.
int ExtractHtmlElement(std::string_view source, std::string& out, const char* begin, const char* end,
                       int* endPos = nullptr, int start = 0, bool include = true, int* beginPos = nullptr);

// ExtractHtmlElement at the first occurrence of begin whose element is of the
// end marker's tag ("</div>" -> "<div").
int ExtractElementOfTag(std::string_view source, std::string& out, const char* begin, const char* end,
                        int* endPos = nullptr, int start = 0, bool include = true, int* beginPos = nullptr);

// ExtractHtmlElement that fails (endPos = the tag's "<") when the element's
// tag is not the end marker's tag.
int ExtractMatchingElement(std::string_view source, std::string& out, const char* begin, const char* end,
                           int* endPos = nullptr, int start = 0, bool include = true,
                           int* beginPos = nullptr);

// ExtractElementOfTag built on ExtractMatchingElement.
int FindMatchingElement(std::string_view source, std::string& out, const char* begin, const char* end,
                        int* endPos = nullptr, int start = 0, bool include = true, int* beginPos = nullptr);

// Finds the matching element (markers included) and removes every copy of it.
int RemoveMatchingElement(std::string& text, const char* begin, const char* end, int* endPos = nullptr,
                          int start = 0);

// The tag around the first occurrence of marker, from "<" up to (not
// including) ">". On 205 the output keeps its value.
int EnclosingTagText(std::string_view source, std::string& out, const char* marker);

// ---- Element text and attributes ----

// The first text run that follows a complete tag; returns its length.
int HtmlElementText(std::string_view element, std::string& out);
// HtmlElementText after deleting every <wbr>, </wbr> and <wbr/> from element.
int HtmlElementTextNoWbr(std::string& element, std::string& out);
// Value of attribute name="..." (or name=value up to a blank); the upper-case
// spelling of the name is tried when the given one is absent.
int HtmlAttributeValue(std::string_view tag, const char* name, std::string& out);
// Fills an input record from an <input ...> tag: 0 when type and name were found.
int ReadInputAttributes(std::string_view tag, CImputValue& input);
// Builds "&name=value" pairs from a list of CImputValue, form-encoded; returns the length.
int BuildPostData(const CQVArray& inputs, std::string& out);
// Form encoding of one value: a blank is sent as "+", every other byte as
// UrlEncode has it. With plusIsBlank a "+" is taken for a blank that was
// already replaced (the values of an input list), else it is sent as "%2B".
std::string FormEncodeValue(std::string_view value, bool plusIsBlank = true);

int HrefValue(std::string_view source, std::string& out, int* endPos = nullptr, int start = 0);
int HrefValueToBuffer(std::string_view source, char* buffer, int size, int* endPos = nullptr, int start = 0);
// Value of key in an address (key folded to upper case); returns its length,
// 0 when absent (out unchanged).
int QueryParamValue(std::string_view address, const char* key, std::string& out);
// Scheme and host of an address (without "http://" unless keepScheme).
char* UrlSchemeAndHost(std::string_view address, char* buffer, int size, bool keepScheme);
QuerySeparatorPair DetectQuerySeparators(std::string_view address);
double FirstNumberInText(std::string_view text);

// ---- Item numbers and sites ----

int ItemNumberAfterKey(std::string_view source, char* buffer, int size, const char* key, int* position = nullptr);
int ItemNumberFromUrl(std::string_view address, char* buffer, int size, int* site = nullptr);
// The site-table position of the first site whose domain + "/" occurs in the
// address (case-folded); without one, the preferred site's UK-domain flag.
int SiteIndexFromUrl(std::string_view address);

// The eBay account for an auction's requests: the auction's own account when
// it has one, else the default account; a given user record replaces both.
// Copies are cut to size - 1 bytes; the result is 0. The password is for the
// caller's memory only: never log or show it.
int GetBidderCredentials(char* user, char* password, const CAuctionItem* auction, const CUsers* userRecord,
                         int size);
