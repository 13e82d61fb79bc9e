/*
 * Text and HTML scanning helpers: they find text between markers, pull whole elements out even
 * when the same tag is nested inside, read tag attributes into CImputValue inputs, build
 * "&name=value" post bodies, and get hosts, site indexes and item numbers from addresses. Most
 * functions return kFound or kFoundNot and report positions through optional int pointers, so a
 * caller can go on scanning from *endPos. ExtractCore does the element work; WalkElementsOfTag
 * calls it once per begin marker and shares one EndLookup across those calls. The only state is
 * SiteIndexFromUrl's static default site table and the globals that the site and credential
 * functions read.
 */
#include "ebay/HtmlHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/QVArray.h"
#include "core/Sites.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "ebay/TextUtil.h"

using namespace ebay;

namespace {

constexpr size_t npos = std::string_view::npos;

// A negative start counts as 0, so a -1 left in *endPos by a failed call restarts the scan at the
// text's beginning.
size_t StartOf(int start) { return start < 0 ? 0 : static_cast<size_t>(start); }

// Finds what at or after from; npos when from lies beyond the text.
size_t FindAt(std::string_view text, std::string_view what, size_t from) {
    if (from > text.size()) return npos;
    return text.find(what, from);
}

void SetPos(int* pos, size_t value) {
    if (pos) *pos = static_cast<int>(value);
}

// Copies at most size - 1 bytes and always ends the buffer with a NUL: with size 8, "123456789"
// becomes "1234567".
void CopyBounded(char* buffer, int size, std::string_view text) {
    if (!buffer || size <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The core of TextBetweenToBuffer: steps shared by the buffer variants.
// Returns 0 and the content range, or 205.
int BetweenRange(std::string_view source, const char* begin, const char* end, size_t start, size_t* contentStart,
                 size_t* endPos, bool* endMissing) {
    *endMissing = false;
    if (!begin || start > source.size()) return kFoundNot;
    size_t i = source.find(begin, start);
    if (i == npos) return kFoundNot;
    size_t c = i + strlen(begin);
    // A null end leaves e at npos, which counts as a missing end marker; TextBetween then sets
    // *endPos to -1.
    size_t e = end ? FindAt(source, end, c) : npos;
    if (e == npos) {
        *endMissing = true;
        return kFoundNot;
    }
    *contentStart = c;
    *endPos = e;
    return kFound;
}

// The opening "<" of the element around the marker at m.
size_t TagStart(std::string_view source, const char* begin, size_t m) {
    // A begin marker that starts with "<" is itself the tag; otherwise the nearest "<" before it
    // opens the enclosing tag, or position 0 when there is none.
    if (begin[0] == '<') return m;
    size_t t = source.rfind('<', m);
    return t == npos ? 0 : t;
}

// The tag text runs from "<" to the first blank or NUL, at most 255 bytes: "<div class=x>" gives
// "<div", but "<span>" gives "<span>", which is why ExtractCore strips a trailing ">".
std::string_view TagText(std::string_view source, size_t t) {
    size_t stop = t;
    size_t limit = std::min(source.size(), t + 255);
    while (stop < limit && source[stop] != ' ' && source[stop] != '\0') ++stop;
    return source.substr(t, stop - t);
}

// The first end marker at or after a position, remembered across the calls of
// one walk: it is also the first one after any later position up to it.
struct EndLookup {
    size_t from = npos;
    size_t at = npos;
};

size_t FindEnd(std::string_view source, std::string_view end, size_t c, EndLookup* lookup) {
    // The cached result is reused when c lies between from and the cached end marker: no marker
    // lies between from and at, so none lies between c and at either; an at of npos means no
    // marker follows from at all.
    if (lookup && lookup->from != npos && lookup->from <= c && (lookup->at == npos || lookup->at >= c))
        return lookup->at;
    const size_t e = FindAt(source, end, c);
    if (lookup) *lookup = {c, e};
    return e;
}

// Everything of ExtractHtmlElement; tagStart receives the "<" position and
// matchName, when given, must equal the tag's name.
int ExtractCore(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos,
                int start, bool include, int* beginPos, size_t* tagStart, std::string_view matchName,
                bool matchTag, EndLookup* endLookup = nullptr) {
    out.clear();
    size_t from = StartOf(start);
    if (!begin || !*begin || from > source.size()) return kFoundNot;
    size_t m = source.find(begin, from);
    if (m == npos) return kFoundNot;
    SetPos(beginPos, m);
    size_t t = TagStart(source, begin, m);
    if (tagStart) *tagStart = t;
    std::string_view tag = TagText(source, t);
    if (tag.empty()) return kFoundNot;
    // Exact tag-name check: "<div class=x>" has the name "div", which must equal matchName; on a
    // mismatch *endPos gets the tag start, so a walk can continue from there.
    if (matchTag) {
        std::string_view name = tag.substr(1);
        if (!name.empty() && name.back() == '>') name.remove_suffix(1);
        if (name != matchName) {
            SetPos(endPos, t);
            return kFoundNot;
        }
    }
    if (!end || !*end) return kFoundNot;
    size_t endLen = strlen(end);
    size_t c = t + strlen(begin);
    size_t e = FindEnd(source, end, c, endLookup);
    if (e == npos) return kFoundNot;
    // Only a nested opening before the current end marker moves it on, so
    // the search for one stops there instead of running to the page's end.
    const auto nestedBefore = [&](size_t from, size_t limit) {
        // The source is cut to limit + tag.size() - 1 bytes, so a nested opening is found only
        // when it begins before limit.
        return FindAt(source.substr(0, std::min(source.size(), limit + tag.size() - 1)), tag, from);
    };
    // Each nested opening that lies before the current end marker pushes e on to the next end
    // marker. For "<div><div></div></div>" with begin "<div": e is first 10, the opening at 5
    // moves it to 16, and no opening lies between 9 and 16, so the whole element is taken.
    size_t k = nestedBefore(c, e);
    while (k != npos) {
        e = FindAt(source, end, e + endLen);
        if (e == npos) return kFoundNot;
        k = nestedBefore(k + tag.size(), e);
    }
    // With include, out is the whole element from "<" through the end marker and *endPos points
    // past it; without include, out is only the content and *endPos points at the end marker.
    if (include) {
        out.assign(source.substr(t, e + endLen - t));
        SetPos(endPos, e + endLen);
    } else {
        out.assign(source.substr(c, e - c));
        SetPos(endPos, e);
    }
    return kFound;
}

// "</span>" -> "span"
std::string_view EndTagName(const char* end) {
    // An end marker shorter than 3 bytes gives an empty name, which no tag name can equal.
    size_t len = end ? strlen(end) : 0;
    if (len < 3) return {};
    return std::string_view(end + 2, len - 3);
}

// Tries each occurrence of begin from start until the element's own tag is the
// end marker's tag ("</div>" -> "<div").
int WalkElementsOfTag(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos,
                      int start, bool include, int* beginPos, bool matching) {
    out.clear();
    if (!begin || !*begin || !end) return kFoundNot;
    // "</div>" becomes "<div": every "/" and ">" is dropped, wherever it appears.
    std::string tagName;
    for (const char* p = end; *p; ++p)
        if (*p != '/' && *p != '>') tagName += *p;
    // Once an element's content starts after the last end marker, no later
    // begin marker can have an element either: the walk stops there instead of
    // searching the rest of the page again for every begin marker.
    // The content start only grows along the walk, so the end marker after
    // one is looked up again only once the walk has passed it.
    // Looked up only once an element does not do, as most walks end at the first.
    std::optional<size_t> lastEnd;
    const size_t beginLen = strlen(begin);
    EndLookup endLookup;
    size_t from = StartOf(start);
    while (from <= source.size()) {
        size_t m = source.find(begin, from);
        if (m == npos) break;
        size_t t = 0;
        int r = ExtractCore(source, out, begin, end, endPos, static_cast<int>(m), include, beginPos, &t,
                            EndTagName(end), matching, &endLookup);
        // An element is accepted only when its tag text starts with tagName, so "</div>" also
        // accepts "<divx"; with matching set, ExtractCore has already required the exact name.
        if (r == kFound && source.compare(t, tagName.size(), tagName) == 0) return kFound;
        if (!lastEnd) lastEnd = source.rfind(end);
        if (*lastEnd == npos || t + beginLen > *lastEnd) break;
        // Goes on from the byte after this begin marker, so overlapping begin markers are each
        // tried.
        from = m + 1;
    }
    out.clear();
    return kFoundNot;
}

}  // namespace

int TextBetween(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos,
                int start, int backOff) {
    out.clear();
    size_t c = 0, e = 0;
    bool endMissing = false;
    if (BetweenRange(source, begin, end, StartOf(start), &c, &e, &endMissing) != kFound) {
        if (endMissing && endPos) *endPos = -1;
        return kFoundNot;
    }
    SetPos(endPos, e);
    size_t beginLen = strlen(begin);
    // backOff moves the content start back by backOff plus twice the begin length, and only when
    // the result stays above 0: with begin "<b>", backOff 10 and c 100, the content starts at 84.
    if (backOff > 0 && static_cast<size_t>(backOff) + 2 * beginLen < c) c -= backOff + 2 * beginLen;
    out.assign(source.substr(c, e - c));
    return kFound;
}

int TextBetweenToBuffer(std::string_view source, char* buffer, const char* begin, const char* end, int size,
                        int* endPos, int start) {
    if (buffer && size > 0) buffer[0] = '\0';
    size_t c = 0, e = 0;
    bool endMissing = false;
    if (BetweenRange(source, begin, end, StartOf(start), &c, &e, &endMissing) != kFound) {
        if (endMissing && endPos) *endPos = -1;
        return kFoundNot;
    }
    SetPos(endPos, e);
    // Content longer than size fails even though *endPos has already been set to the end marker.
    if (e - c > static_cast<size_t>(std::max(size, 0))) return kFoundNot;
    CopyBounded(buffer, size, source.substr(c, e - c));
    return kFound;
}

int TextBetweenFittingBuffer(std::string_view source, char* buffer, const char* begin, const char* end, int size,
                             int* endPos, int start) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!begin || !*begin) return kFoundNot;
    if (!end) return kFoundNot;
    size_t from = StartOf(start);
    size_t beginLen = strlen(begin);
    // The end marker found for one begin marker is also the first one after
    // every later begin marker that lies before it: it is looked up again only
    // once a begin marker lies beyond it, so a long page is scanned once.
    size_t e = npos;
    bool searched = false;
    // Unlike TextBetweenToBuffer, a begin marker whose content is too long does not end the
    // search: the next begin marker after it is tried until one fits.
    while (from <= source.size()) {
        size_t i = source.find(begin, from);
        if (i == npos) return kFoundNot;
        size_t c = i + beginLen;
        if (!searched || e < c) {
            e = FindAt(source, end, c);
            searched = true;
        }
        if (e == npos) return kFoundNot;  // no end marker after this begin marker, nor after any later one
        if (e - c <= static_cast<size_t>(std::max(size, 0))) {
            SetPos(endPos, e);
            CopyBounded(buffer, size, source.substr(c, e - c));
            return kFound;
        }
        // The next search starts right after this begin marker, inside its content, so begin
        // markers nested in an overlong content are tried as well.
        from = c;
    }
    return kFoundNot;
}

int TextBetweenWithMarkers(std::string_view source, std::string& out, const char* begin, const char* end,
                           int* endPos, int start, bool withMarkers) {
    out.clear();
    if (!begin || !*begin || !end) return kFoundNot;
    size_t i = FindAt(source, begin, StartOf(start));
    if (i == npos) return kFoundNot;
    size_t c = i + strlen(begin);
    // Without an end marker after the first begin marker there is none after a
    // later one either, so the first begin marker decides.
    size_t e = FindAt(source, end, c);
    if (e == npos) return kFoundNot;
    SetPos(endPos, e);
    // withMarkers keeps both the begin and the end marker in out.
    if (withMarkers)
        out.assign(source.substr(i, e + strlen(end) - i));
    else
        out.assign(source.substr(c, e - c));
    return kFound;
}

int ExtractHtmlElement(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos,
                       int start, bool include, int* beginPos) {
    // Only the first begin marker is tried, and the element's tag name is not checked.
    return ExtractCore(source, out, begin, end, endPos, start, include, beginPos, nullptr, {}, false);
}

int ExtractElementOfTag(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos,
                        int start, bool include, int* beginPos) {
    // Walks the begin markers until an element's tag starts with the end marker's tag.
    return WalkElementsOfTag(source, out, begin, end, endPos, start, include, beginPos, false);
}

int ExtractMatchingElement(std::string_view source, std::string& out, const char* begin, const char* end,
                           int* endPos, int start, bool include, int* beginPos) {
    // Only the first begin marker is tried; when its tag name differs from the end marker's,
    // nothing is returned.
    return ExtractCore(source, out, begin, end, endPos, start, include, beginPos, nullptr, EndTagName(end), true);
}

int FindMatchingElement(std::string_view source, std::string& out, const char* begin, const char* end, int* endPos,
                        int start, bool include, int* beginPos) {
    // Walks the begin markers until the tag name equals the end marker's exactly.
    return WalkElementsOfTag(source, out, begin, end, endPos, start, include, beginPos, true);
}

int RemoveMatchingElement(std::string& text, const char* begin, const char* end, int* endPos, int start) {
    std::string element;
    if (ExtractMatchingElement(text, element, begin, end, endPos, start, true) != kFound) return kFoundNot;
    // Removes every copy of the element's text from text, not only the copy that was found.
    ebay::ReplaceAll(text, element, "");
    return kFound;
}

int EnclosingTagText(std::string_view source, std::string& out, const char* marker) {
    if (!marker || !*marker) return kFoundNot;
    size_t m = source.find(marker);
    if (m == npos) return kFoundNot;
    // Takes the text from the "<" before the first marker up to, but not including, the next ">":
    // in "<a id=x>", the marker "id=" gives "<a id=x".
    size_t lt = source.rfind('<', m);
    if (lt == npos) return kFoundNot;
    size_t gt = source.find('>', m);
    if (gt == npos) return kFoundNot;
    out.assign(source.substr(lt, gt - lt));
    return kFound;
}

int HtmlElementText(std::string_view element, std::string& out) {
    out.clear();
    int opens = 0, closes = 0;
    // Counts "<" and ">"; the text is the first run that follows a point where all tags are closed
    // and does not start with "<". "<b>Hi</b>" gives "Hi" and returns 2; a run with no later "<"
    // gives 0.
    for (size_t p = 0; p < element.size(); ++p) {
        char ch = element[p];
        if (ch == '<') ++opens;
        if (ch == '>') ++closes;
        if (closes == opens && closes >= 1 && p + 1 < element.size() && element[p + 1] != '<') {
            size_t runEnd = element.find('<', p + 1);
            if (runEnd == npos) return 0;
            out.assign(element.substr(p + 1, runEnd - p - 1));
            return static_cast<int>(out.size());
        }
    }
    return 0;
}

int HtmlElementTextNoWbr(std::string& element, std::string& out) {
    // Removing wbr tags joins a word split by them into one text run.
    ebay::ReplaceAll(element, "<wbr>", "");
    ebay::ReplaceAll(element, "</wbr>", "");
    ebay::ReplaceAll(element, "<wbr/>", "");
    return HtmlElementText(element, out);
}

int HtmlAttributeValue(std::string_view tag, const char* name, std::string& out) {
    out.clear();
    if (!name) return kFoundNot;
    // The name is read up to 254 bytes and matched as "name=", first as given and then
    // upper-cased.
    std::string key(name, strnlen(name, 254));
    key += '=';
    size_t k = tag.find(key);
    if (k == npos) {
        key = ebay::AsciiUpper(key);
        k = tag.find(key);
        if (k == npos) return kFoundNot;
    }
    size_t v = k + key.size();
    if (v >= tag.size()) return kFoundNot;
    size_t stop;
    // A quoted value ends at the next quote, an unquoted one at the next blank; an unquoted value
    // at the very end of the tag has no blank after it and is not found.
    if (tag[v] == '"') {
        ++v;
        stop = tag.find('"', v);
    } else {
        stop = tag.find(' ', v);
    }
    if (stop == npos) return kFoundNot;
    out.assign(tag.substr(v, stop - v));
    return kFound;
}

int ReadInputAttributes(std::string_view tag, CImputValue& input) {
    int typeResult = HtmlAttributeValue(tag, "type", input.type);
    HtmlAttributeValue(tag, "placeholder", input.placeholder);
    input.placeholder = ebay::AsciiLower(input.placeholder);
    // An input with no type but with a size attribute counts as a text input.
    if (typeResult != kFound) {
        std::string size;
        if (HtmlAttributeValue(tag, "size", size) == kFound) {
            input.type = "text";
            typeResult = kFound;
        }
    }
    input.cls.clear();
    int nameResult = HtmlAttributeValue(tag, "name", input.name);
    HtmlAttributeValue(tag, "value", input.value);
    HtmlAttributeValue(tag, "class", input.cls);
    HtmlAttributeValue(tag, "id", input.id);
    // kFound is 0, so the sum is 0 only when both the type and the name were found.
    return typeResult + nameResult;
}

std::string FormEncodeValue(std::string_view value, bool plusIsBlank) {
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // Blanks always become "+"; with plusIsBlank a "+" is also sent as "+", otherwise every
        // byte goes through UrlEncodeAppend.
        if (ch == ' ' || (plusIsBlank && ch == '+'))
            out += '+';
        else
            ebay::UrlEncodeAppend(out, std::string_view(&ch, 1));
    }
    return out;
}

int BuildPostData(const CQVArray& inputs, std::string& out) {
    out.clear();
    // Objects that are not CImputValue are skipped; each input adds one "&name=value" pair and the
    // body's length is returned.
    for (CObject* obj : inputs) {
        auto* input = dynamic_cast<CImputValue*>(obj);
        if (!input) continue;
        out += '&';
        ebay::UrlEncodeAppend(out, input->name);
        out += '=';
        out += FormEncodeValue(input->value);
    }
    return static_cast<int>(out.size());
}

int HrefValue(std::string_view source, std::string& out, int* endPos, int start) {
    // A quoted href is tried first. An unquoted one ends at a blank or at ">", and the shorter
    // result wins: "href=/a>x y" gives "/a". *endPos takes the ">" search's position.
    if (TextBetween(source, out, "href=\"", "\"", endPos, start) == kFound) return kFound;
    std::string byBlank, byClose;
    int blankPos = endPos ? *endPos : 0;
    int closePos = blankPos;
    int r1 = TextBetween(source, byBlank, "href=", " ", &blankPos, start);
    int r2 = TextBetween(source, byClose, "href=", ">", &closePos, start);
    if (endPos) *endPos = closePos;
    if (r1 == kFound && r2 == kFound) {
        out = byBlank.size() < byClose.size() ? byBlank : byClose;
        return kFound;
    }
    if (r1 == kFound) {
        out = byBlank;
        return kFound;
    }
    if (r2 == kFound) {
        out = byClose;
        return kFound;
    }
    out.clear();
    return kFoundNot;
}

int HrefValueToBuffer(std::string_view source, char* buffer, int size, int* endPos, int start) {
    if (buffer && size > 0) buffer[0] = '\0';
    std::string href;
    int r = HrefValue(source, href, endPos, start);
    if (r == kFound) CopyBounded(buffer, size, href);
    return r;
}

int QueryParamValue(std::string_view address, const char* key, std::string& out) {
    if (!key) return 0;
    std::string upper = ebay::AsciiUpper(address);
    std::string upperKey = ebay::AsciiUpper(key) + "=";
    // The key is matched in any letter case; the value runs to the next "&" or '"', or to the end.
    // The length is returned, so an empty value also gives 0.
    size_t k = upper.find(upperKey);
    if (k == npos) return 0;
    size_t v = k + upperKey.size();
    size_t stop = address.find_first_of("&\"", v);
    if (stop == npos) stop = address.size();
    out.assign(address.substr(v, stop - v));
    return static_cast<int>(out.size());
}

char* UrlSchemeAndHost(std::string_view address, char* buffer, int size, bool keepScheme) {
    if (!buffer || size <= 0) return buffer;
    buffer[0] = '\0';
    size_t dot = address.find('.');
    size_t j = address.size();
    if (dot != npos) {
        for (size_t p = dot + 1; p < address.size(); ++p) {
            if (address[p] == '/' && (p + 1 >= address.size() || address[p + 1] != '/')) {
                j = p;
                break;
            }
        }
    }
    // A host that does not fit the buffer leaves the buffer empty.
    if (j >= static_cast<size_t>(size)) return buffer;
    size_t n = 0;
    size_t http = address.find("http:");
    if (http != npos) {
        n = http > j ? 0 : http;
        if (!keepScheme) n += 7;
    }
    if (n > j) n = j;
    CopyBounded(buffer, size, address.substr(n, j - n));
    return buffer;
}

QuerySeparatorPair DetectQuerySeparators(std::string_view address) {
    // The row whose parameter separator occurs most often wins; ties keep the earlier row, and no
    // occurrence at all gives the first row.
    static const QuerySeparatorPair kRows[] = {{"QQ", "Z"}, {"&", "="}, {"?", "="}};
    int best = 0, bestCount = 0;
    for (int row = 0; row < 3; ++row) {
        int count = 0;
        for (size_t p = address.find(kRows[row].parameter); p != npos; p = FindAt(address, kRows[row].parameter, p + 1))
            ++count;
        if (count > bestCount) {
            best = row;
            bestCount = count;
        }
    }
    return kRows[best];
}

double FirstNumberInText(std::string_view text) {
    // Reads the first run of digits, ".", "-" and "+", at most 63 bytes: "US $12.50" gives 12.5;
    // text without any of them gives 0.
    auto isNumberChar = [](char ch) { return (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+'; };
    size_t p = 0;
    while (p < text.size() && !isNumberChar(text[p])) ++p;
    if (p == text.size()) return 0;
    char run[64];
    int n = 0;
    while (p < text.size() && isNumberChar(text[p]) && n < 63) run[n++] = text[p++];
    run[n] = '\0';
    return ebay::ParseDoubleC(run);
}

int ItemNumberAfterKey(std::string_view source, char* buffer, int size, const char* key, int* position) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!key || !buffer || size <= 0) return kFoundNot;
    // The key is matched in any letter case on a lowered copy, whose offsets are used for source
    // as well.
    std::string lower = ebay::AsciiLower(source);
    std::string lowerKey = ebay::AsciiLower(std::string_view(key, strnlen(key, 63)));
    size_t from = position ? StartOf(*position) : 0;
    size_t k = FindAt(lower, lowerKey, from);
    if (k == npos) return kFoundNot;
    size_t p = k + lowerKey.size();
    // *position moves past the key even when the digits after it are not a valid item number, so a
    // repeated call looks further on.
    if (position) *position = static_cast<int>(p);
    int n = 0;
    while (p < source.size() && source[p] >= '0' && source[p] <= '9' && n < size - 1) buffer[n++] = source[p++];
    buffer[n] = '\0';
    return IsValidItemNumber(buffer) ? kFound : kFoundNot;
}

int SiteIndexFromUrl(std::string_view address) {
    CGlobals* globals = GetGlobalsPtr();
    // Without globals, a site table built once on the first call is used.
    static const std::vector<std::unique_ptr<CPreferredSite>> kDefaultSites = BuildSiteTable();
    const auto& sites = globals ? globals->Sites() : kDefaultSites;
    if (sites.empty()) return 0;
    std::string lower = ebay::AsciiLower(address);
    for (size_t i = 0; i < sites.size(); ++i) {
        if (!sites[i] || sites[i]->domain.empty()) continue;
        // The first site whose domain followed by "/" appears in the address wins; otherwise the
        // current site's domainFlag is returned, or 0.
        if (lower.find(ebay::AsciiLower(sites[i]->domain) + "/") != npos) return static_cast<int>(i);
    }
    CPreferredSite* preferred = globals ? globals->GetCurrentSite() : nullptr;
    return preferred ? preferred->domainFlag : 0;
}

int ItemNumberFromUrl(std::string_view address, char* buffer, int size, int* site) {
    if (site) *site = SiteIndexFromUrl(address);
    if (!buffer || size <= 0) return kFoundNot;
    buffer[0] = '\0';
    std::string upper = ebay::AsciiUpper(address);
    // Search-result addresses are not item addresses unless they also contain "/ITM/".
    if (upper.find("/SCH/") != npos && upper.find("/ITM/") == npos) return kFoundNot;

    // Query keys are tried in this order; the first one followed by a valid item number wins.
    for (const char* key : {"QITEMZ", "&ITEM=", "OID=", "?ITEM=", "IID="})
        if (ItemNumberAfterKey(address, buffer, size, key) == kFound) return kFound;

    auto valid = [&](int r) { return r == kFound && IsValidItemNumber(buffer); };
    // The marker steps run on the upper-cased copy: item numbers are digits, so
    // the result is the same, and lower-case markers in the address still match.
    if (valid(TextBetweenToBuffer(upper, buffer, "-/", "?CMD=", size))) return kFound;
    if (valid(TextBetweenToBuffer(upper, buffer, "-/", "?", size))) return kFound;
    if (valid(TextBetweenFittingBuffer(upper, buffer, "/", "?_", size))) return kFound;
    if (valid(TextBetweenFittingBuffer(upper, buffer, "/", "?PT=", size))) return kFound;
    if (ItemNumberAfterKey(address, buffer, size, "-/") == kFound) return kFound;
    if (valid(TextBetweenToBuffer(upper, buffer, "ITM/", "?", size))) return kFound;

    // Last resort: the final path segment up to "?", or the whole rest after the last "/".
    size_t last = address.rfind('/');
    if (last != npos) {
        if (valid(TextBetweenToBuffer(address, buffer, "/", "?", size, nullptr, static_cast<int>(last))))
            return kFound;
        CopyBounded(buffer, size, address.substr(last + 1));
        if (IsValidItemNumber(buffer)) return kFound;
    }
    return kFoundNot;
}

int GetBidderCredentials(char* user, char* password, const CAuctionItem* auction, const CUsers* userRecord,
                         int size) {
    if (user && size > 0) user[0] = '\0';
    if (password && size > 0) password[0] = '\0';
    std::string name, secret;
    // The auction's own account, when set, comes before the default user; the password is looked
    // up only when a buffer for it is given.
    if (auction && !std::string_view(auction->snipeAccount).empty())
        name = std::string_view(auction->snipeAccount);
    else
        TheGlobals().GetDefaultUserName(name);
    if (password) {
        if (auction && !std::string_view(auction->Extras().snipePassword).empty())
            secret = std::string_view(auction->Extras().snipePassword);
        else
            TheGlobals().GetDefaultUserPassword(secret);
    }
    // A user record overrides both values, even with empty ones; the function always returns
    // kFound.
    if (userRecord) {
        name = userRecord->userName;
        secret = userRecord->password;
    }
    CopyBounded(user, size, name);
    if (password) CopyBounded(password, size, secret);
    return kFound;
}
