/*
 * Routes marker searches through the thread's active page index when the text is that index's very
 * page, and through plain string_view search otherwise. Each Page* reader first moves start to its
 * begin marker with that search, then passes the same arguments to the HtmlHelpers extractor it
 * wraps. On a missing marker it clears out and returns kFoundNot without calling the extractor.
 * The other helpers stand alone: script and style removal, byte removal, trimming, digit texts and
 * clamped windows.
 */
#include "ebay/ParserText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "ebay/HtmlHelpers.h"
#include "ebay/PageIndex.h"

namespace ebay::text {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

size_t Find(std::string_view text, std::string_view marker, size_t from) {
    // Only when the active index covers this very text, with the same data pointer and size; a
    // substring of the indexed page is searched directly.
    if (const PageIndex* index = ActivePageIndex(text)) return index->Find(marker, from);
    return text.find(marker, from);
}

namespace {
// Moves start to the begin marker's first occurrence at or after it; false when there is none.
bool AdvanceToBegin(std::string_view source, const char* begin, int& start) {
    // A null or empty begin leaves start as it is, even when negative, and counts as found.
    if (!begin || !*begin) return true;
    const size_t at = Find(source, begin, start < 0 ? 0 : static_cast<size_t>(start));
    if (at == std::string_view::npos) return false;
    start = static_cast<int>(at);
    return true;
}
}  // namespace

// On a miss only out is cleared; endPos and beginPos keep their values.
int PageElement(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos, int start,
                bool include, int* beginPos) {
    if (!AdvanceToBegin(source, begin, start)) {
        out.clear();
        return kFoundNot;
    }
    return ExtractHtmlElement(source, out, begin, end, endPos, start, include, beginPos);
}

int PageMatchingElement(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos,
                        int start, bool include) {
    if (!AdvanceToBegin(source, begin, start)) {
        out.clear();
        return kFoundNot;
    }
    return ExtractMatchingElement(source, out, begin, end, endPos, start, include);
}

int PageFindMatchingElement(std::string_view source, std::string& out, const char* begin, const char* end,
                            int* endPos, int start, bool include) {
    if (!AdvanceToBegin(source, begin, start)) {
        out.clear();
        return kFoundNot;
    }
    return FindMatchingElement(source, out, begin, end, endPos, start, include);
}

int PageElementOfTag(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos,
                     int start, bool include) {
    if (!AdvanceToBegin(source, begin, start)) {
        out.clear();
        return kFoundNot;
    }
    return ExtractElementOfTag(source, out, begin, end, endPos, start, include);
}

int PageTextBetween(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos,
                    int start) {
    if (!AdvanceToBegin(source, begin, start)) {
        out.clear();
        return kFoundNot;
    }
    return TextBetween(source, out, begin, end, endPos, start);
}

namespace {
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '-' || c == '_' || c == ':';
}

// The length of the tag name at pos (just after "<" or "</") when it is one of
// the elements whose contents are not shown, else 0.
size_t HiddenTagAt(std::string_view page, size_t pos) {
    // Case-insensitive, and the name must end at a non-name byte or the page's end: "<Script " and
    // "<style>" match, "<scripts" and "<style-x" do not. An end tag never matches, since pos then
    // points at "/".
    for (std::string_view name : {std::string_view("script"), std::string_view("style")}) {
        if (pos + name.size() > page.size() || !EqualsNoCase(page.substr(pos, name.size()), name)) continue;
        const size_t after = pos + name.size();
        if (after == page.size() || !IsNameChar(page[after])) return name.size();
    }
    return 0;
}

// Where the element `name`, whose start tag's name ends at `open`, ends: just
// after its end tag, or at the page's end when it is never closed.
size_t HiddenElementEnd(std::string_view page, size_t open, std::string_view name) {
    // The first end tag of that name closes the element; "</scripts" is passed over because a name
    // byte follows. An end tag without ">" runs to the page's end.
    for (size_t at = page.find("</", open); at != std::string_view::npos; at = page.find("</", at + 2)) {
        if (at + 2 + name.size() > page.size() || !EqualsNoCase(page.substr(at + 2, name.size()), name)) continue;
        const size_t after = at + 2 + name.size();
        if (after < page.size() && IsNameChar(page[after])) continue;
        const size_t close = page.find('>', after);
        return close == std::string_view::npos ? page.size() : close + 1;
    }
    return page.size();
}
}  // namespace

std::string WithoutScripts(std::string_view page) {
    std::string shown;
    WithoutScripts(page, shown);
    return shown;
}

void WithoutScripts(std::string_view page, std::string& shown) {
    shown.clear();
    shown.reserve(page.size());
    size_t copied = 0;
    for (size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
        const size_t nameLength = HiddenTagAt(page, at + 1);
        if (nameLength == 0) continue;
        shown.append(page.substr(copied, at - copied));
        copied = HiddenElementEnd(page, at + 1 + nameLength, page.substr(at + 1, nameLength));
        // An unclosed element, or one closing at the page's very end, leaves nothing more to copy.
        if (copied >= page.size()) return;
        // The next search starts at copied, so an element right after this end tag is found.
        // Example: "a<script>x</script>b" finds "<" at 1, appends "a", ends the element at 19 just
        // past ">", sets at to 18 and appends "b", giving "ab".
        at = copied - 1;
    }
    shown.append(page.substr(copied));
}

// Each marker goes through Contains, so the page index is used; an empty list gives false.
bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> markers) {
    for (std::string_view m : markers)
        if (Contains(text, m)) return true;
    return false;
}

namespace {
// Few bytes to drop: each one's next occurrence is found with memchr and the
// runs between them are moved down whole, so a page costs a few fast scans.
constexpr size_t kMaxScannedBytes = 4;

// Needs 1 to kMaxScannedBytes bytes: at holds that many slots, and min_element over an empty range
// could not be dereferenced; RemoveBytes checks both.
void RemoveFewBytes(std::string& text, std::string_view bytes) {
    char* const data = text.data();
    const size_t size = text.size();
    const auto next = [&](char byte, size_t from) {
        const void* hit = std::memchr(data + from, byte, size - from);
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : size;
    };
    size_t at[kMaxScannedBytes];
    for (size_t i = 0; i < bytes.size(); ++i) at[i] = next(bytes[i], 0);
    size_t read = 0, write = 0;
    for (;;) {
        // The nearest pending occurrence is the next byte to drop. Example: "a,b.c" with ",."
        // starts with at {1,3}; drop 1 needs no move, drop 3 moves "b" to 1, drop 5 (the size)
        // moves "c" to 2, leaving "abc".
        const size_t drop = *std::min_element(at, at + bytes.size());
        if (write != read) std::memmove(data + write, data + read, drop - read);
        write += drop - read;
        if (drop == size) break;
        read = drop + 1;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (at[i] == drop) at[i] = next(bytes[i], read);
    }
    text.resize(write);
}
}  // namespace

void RemoveBytes(std::string& text, std::string_view bytes) {
    if (text.empty() || bytes.empty()) return;
    if (bytes.size() <= kMaxScannedBytes) {
        RemoveFewBytes(text, bytes);
        return;
    }
    // Larger sets use a table of all 256 byte values and compact the text in one pass.
    bool drop[256] = {};
    for (char c : bytes) drop[static_cast<unsigned char>(c)] = true;
    size_t w = 0;
    for (char c : text)
        if (!drop[static_cast<unsigned char>(c)]) text[w++] = c;
    text.resize(w);
}

void TrimLeft(std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    text.erase(0, i);
}

void TrimRight(std::string& text) {
    size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    text.resize(n);
}

bool IsDigitsOnly(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

int DigitsValue(std::string_view text) {
    if (!IsDigitsOnly(text)) return -1;
    long long v = 0;
    for (char c : text) {
        v = v * 10 + (c - '0');
        // Stops as soon as the value passes INT_MAX, so v never overflows: "99999999999" gives
        // INT_MAX, while "" or "1a" gave -1 above.
        if (v > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(v);
}

bool IsNumberText(std::string_view text) {
    if (text.empty()) return false;
    // Order and count are not checked: "1.2.3", "-" and "+." all pass.
    for (char c : text)
        if (!(IsDigit(c) || c == '.' || c == '-' || c == '+')) return false;
    return true;
}

double LeadingNumber(const std::string& text) {
    const double v = ParseDoubleC(text.c_str());
    // Infinities and NaN from the parse become 0.
    return std::isfinite(v) ? v : 0;
}

std::string WithoutThousandsCommas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: in "1,234,567" both commas go, giving "1234567"; "1,2345" keeps its comma
        // because a fourth digit follows, ",123" because no digit precedes, and "1,23" because
        // three digits do not follow.
        const bool grouping = text[i] == ',' && i > 0 && IsDigit(text[i - 1]) && i + 3 < text.size() &&
                              IsDigit(text[i + 1]) && IsDigit(text[i + 2]) && IsDigit(text[i + 3]) &&
                              (i + 4 >= text.size() || !IsDigit(text[i + 4]));
        if (!grouping) out.push_back(text[i]);
    }
    return out;
}

std::string_view Window(std::string_view text, long long pos, long long count) {
    const long long size = static_cast<long long>(text.size());
    long long begin = pos < 0 ? 0 : pos;
    // end comes from the unclamped pos, so a negative pos shortens the window: Window("abc", -2,
    // 3) gives "a". A negative count, or a pos at or past the end, gives an empty view.
    long long end = pos + count;
    if (end > size) end = size;
    if (begin >= end) return {};
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

}  // namespace ebay::text
