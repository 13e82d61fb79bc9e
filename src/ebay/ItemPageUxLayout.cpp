#include "ebay/ItemPageUxLayout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/AuctionItem.h"
#include "core/EbayTime.h"
#include "core/ResultCodes.h"
#include "core/TextCoding.h"
#include "ebay/ItemPageSeller.h"
#include "ebay/ItemStatus.h"
#include "ebay/ParserText.h"
#include "ebay/SiteAmount.h"

namespace {

constexpr size_t npos = std::string_view::npos;
// The longest element these readers take apart; a module of the buy box is a
// few kilobytes, the seller card a little more.
constexpr size_t kMaxModule = 64 * 1024;
// How far from its module's marker a value of the script data may lie.
constexpr size_t kScriptWindow = 600;
constexpr int64_t kMaxDaysAhead = 90;

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether positions of the page, asked in increasing order, lie in its
// markup, in a <script> element or in an HTML comment. One walk along the
// page serves every question, however many occurrences a page holds.
class PageRegions {
public:
    explicit PageRegions(std::string_view page) : page_(page) {}

    enum class Region { kMarkup, kScript, kComment };
    Region At(size_t pos) {
        for (;;) {
            if (next_ == kUnknown) FindNext();
            if (next_ == npos || next_ >= pos) return region_;
            Enter();
        }
    }

private:
    // The next place where the region changes, from scanned_ on.
    void FindNext() {
        if (region_ == Region::kComment) {
            next_ = page_.find("-->", scanned_);
        } else if (region_ == Region::kScript) {
            next_ = page_.find("</script", scanned_);
        } else {
            // Each kind is looked for again only once the walk has passed it:
            // a page of thousands of comments is not searched for its next
            // script once per comment.
            if (script_ == kUnknown || (script_ != npos && script_ < scanned_)) script_ = page_.find("<script", scanned_);
            if (comment_ == kUnknown || (comment_ != npos && comment_ < scanned_)) comment_ = page_.find("<!--", scanned_);
            next_ = std::min(script_, comment_);
        }
    }
    void Enter() {
        if (region_ == Region::kComment) {
            region_ = Region::kMarkup;
            scanned_ = next_ + 3;
        } else if (region_ == Region::kScript) {
            region_ = Region::kMarkup;
            scanned_ = next_ + 8;
        } else if (page_.compare(next_, 4, "<!--") == 0) {
            region_ = Region::kComment;
            scanned_ = next_ + 4;
        } else {
            region_ = Region::kScript;
            scanned_ = next_ + 7;
        }
        next_ = kUnknown;
    }

    static constexpr size_t kUnknown = npos - 1;  // not looked for yet
    std::string_view page_;
    Region region_ = Region::kMarkup;
    size_t scanned_ = 0;
    size_t next_ = kUnknown;
    size_t script_ = kUnknown;   // the next "<script" in markup
    size_t comment_ = kUnknown;  // the next "<!--" in markup
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// How far before a position the opening of its tag is looked for: eBay's tags
// name their class and test id within their first few hundred bytes.
constexpr size_t kMaxTagLookBack = 4096;

// The name of the attribute whose value holds the position at, read along
// the tag that opens before it (a quoted value may hold any byte but its
// quote); empty when at lies in text, in a tag's name or in an attribute's name.
std::string_view AttributeHolding(std::string_view page, size_t at) {
    const size_t from = at > kMaxTagLookBack ? at - kMaxTagLookBack : 0;
    const size_t lt = page.substr(from, at - from).rfind('<');
    if (lt == npos) return {};
    size_t i = from + lt + 1;
    while (i < at && IsNameChar(page[i])) ++i;
    while (i < at) {
        while (i < at && (IsBlank(page[i]) || page[i] == '/')) ++i;
        if (i >= at || page[i] == '>' || page[i] == '<') return {};
        const size_t nameBegin = i;
        while (i < at && !IsBlank(page[i]) && page[i] != '=' && page[i] != '>' && page[i] != '/') ++i;
        if (i >= at) return {};
        const std::string_view name = page.substr(nameBegin, i - nameBegin);
        while (i < at && IsBlank(page[i])) ++i;
        if (i >= at || page[i] != '=') continue;
        ++i;
        while (i < at && IsBlank(page[i])) ++i;
        const bool quoted = page[i] == '"' || page[i] == '\'';
        if (i >= at) return i == at && !quoted ? name : std::string_view();
        // The value ends at its closing quote, else at a blank or the tag's end;
        // it is looked at no further than at.
        const std::string_view ends = quoted ? page.substr(i, 1) : std::string_view(" \t\n\r\f>");
        const size_t begin = quoted ? i + 1 : i;
        const size_t end = page.substr(0, at).find_first_of(ends, begin);
        if (end == npos) return name;
        i = quoted ? end + 1 : end;
    }
    return {};
}

// True when at lies inside the value of one of the attributes of a tag.
bool InAttribute(std::string_view page, size_t at, std::initializer_list<std::string_view> attributes) {
    const std::string_view holder = AttributeHolding(page, at);
    for (std::string_view a : attributes)
        if (!holder.empty() && ebay::text::EqualsNoCase(holder, a)) return true;
    return false;
}

// The next occurrence of a name of eBay's markup: a whole word of a tag's
// class or test id (quoted or not; by default), or of the attributes given,
// outside comments and scripts. The same word in the page's text (a title,
// an item specific) or in another attribute's value is no markup.
size_t FindMarkup(std::string_view page, std::string_view name, size_t from = 0,
                  std::initializer_list<std::string_view> attributes = {"class", "data-testid"}) {
    PageRegions regions(page);
    for (size_t at = ebay::text::Find(page, name, from); at != npos; at = ebay::text::Find(page, name, at + 1)) {
        const char before = at > 0 ? page[at - 1] : ' ';
        const char after = at + name.size() < page.size() ? page[at + name.size()] : ' ';
        if (IsNameChar(after) || !(before == '"' || before == '\'' || before == '=' || IsBlank(before))) continue;
        if (regions.At(at) == PageRegions::Region::kMarkup && InAttribute(page, at, attributes)) return at;
    }
    return npos;
}

// The next occurrence of a marker of the page's script data: inside a
// <script> element.
size_t FindScriptData(std::string_view page, std::string_view marker, size_t from = 0) {
    PageRegions regions(page);
    for (size_t at = ebay::text::Find(page, marker, from); at != npos; at = ebay::text::Find(page, marker, at + 1))
        if (regions.At(at) == PageRegions::Region::kScript) return at;
    return npos;
}

// The name of the tag that opens at lt ("div" for "<div class=...>").
std::string_view TagName(std::string_view page, size_t lt) {
    size_t end = lt + 1;
    while (end < page.size() && IsNameChar(page[end])) ++end;
    return page.substr(lt + 1, end - lt - 1);
}

// The whole element whose opening tag holds pos, nested elements of the same
// tag skipped; empty when it does not close within maxLength bytes.
std::string_view ElementAround(std::string_view page, size_t pos, size_t maxLength = kMaxModule) {
    if (pos == npos) return {};
    const size_t lt = page.rfind('<', pos);
    if (lt == npos) return {};
    const std::string_view name = TagName(page, lt);
    if (name.empty()) return {};
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    const std::string_view scope = page.substr(lt, maxLength);
    size_t depth = 1;
    size_t at = scope.find('>');
    while (at != npos) {
        const size_t nextClose = scope.find(close, at);
        if (nextClose == npos) return {};
        // Only an opening before the close nests; the search for one stops there.
        const size_t nextOpen = scope.substr(0, nextClose).find(open, at);
        if (nextOpen != npos && nextOpen < nextClose) {
            const char c = nextOpen + open.size() < scope.size() ? scope[nextOpen + open.size()] : '\0';
            if (c == ' ' || c == '>' || c == '\t' || c == '/') ++depth;
            at = nextOpen + open.size();
            continue;
        }
        if (--depth == 0) return scope.substr(0, nextClose + close.size());
        at = nextClose + close.size();
    }
    return {};
}

// The element of the first markup occurrence of a name; empty when none.
std::string_view MarkupElement(std::string_view page, std::string_view name) {
    return ElementAround(page, FindMarkup(page, name));
}

void AppendDecoded(std::string& out, std::string_view run) {
    for (size_t i = 0; i < run.size(); ++i) {
        if (run[i] == '&') {
            static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
                {"&nbsp;", " "}, {"&#160;", " "}, {"&amp;", "&"}, {"&#39;", "'"}, {"&quot;", "\""}, {"&pound;", "\xC2\xA3"}};
            bool done = false;
            for (const auto& [entity, text] : kEntities) {
                if (run.substr(i, entity.size()) == entity) {
                    out += text;
                    i += entity.size() - 1;
                    done = true;
                    break;
                }
            }
            if (done) continue;
        }
        const char c = run[i];
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
}

// Walks the text runs of html in order; visit returns false to stop.
template <typename Visit>
void ForEachTextRun(std::string_view html, Visit visit) {
    size_t at = 0;
    while (at < html.size()) {
        if (html[at] == '<') {
            const bool comment = html.compare(at, 4, "<!--") == 0;
            const size_t end = comment ? html.find("-->", at + 4) : html.find('>', at + 1);
            if (end == npos) return;
            at = end + (comment ? 3 : 1);
            continue;
        }
        const size_t lt = html.find('<', at);
        if (lt == npos) return;  // a text the window cuts off
        if (!visit(html.substr(at, lt - at))) return;
        at = lt;
    }
}

void TrimBlanks(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    size_t lead = 0;
    while (lead < text.size() && text[lead] == ' ') ++lead;
    text.erase(0, lead);
}

// The texts of an element, each element's own apart ("2 available", "31
// sold" of separate spans), blanks collapsed but kept; comments split no text.
std::vector<std::string> SpanTexts(std::string_view html) {
    std::vector<std::string> texts;
    std::string text;
    const auto flush = [&] {
        if (text.find_first_not_of(' ') != std::string::npos) texts.push_back(std::move(text));
        text.clear();
    };
    size_t at = 0;
    while (at < html.size()) {
        if (html[at] != '<') {
            const size_t lt = html.find('<', at);
            if (lt == npos) break;  // a text the element's end cuts off
            // A blank that opens the element's text still parts it from the text before.
            if (text.empty() && (html[at] == ' ' || html[at] == '\t' || html[at] == '\n' || html[at] == '\r'))
                text = " ";
            AppendDecoded(text, html.substr(at, lt - at));
            at = lt;
            continue;
        }
        const bool comment = html.compare(at, 4, "<!--") == 0;
        const size_t end = comment ? html.find("-->", at + 4) : html.find('>', at + 1);
        if (end == npos) break;
        if (!comment) flush();
        at = end + (comment ? 3 : 1);
    }
    flush();
    return texts;
}

// The first text run of html that is not blank.
std::string FirstText(std::string_view html) {
    std::string text;
    ForEachTextRun(html, [&](std::string_view run) {
        text.clear();
        AppendDecoded(text, run);
        TrimBlanks(text);
        return text.empty();
    });
    return text;
}

// The number a text begins with ("5,809 sold", "1 bid"), separators of
// thousands dropped; -1 when the text does not begin with one.
int LeadingCount(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || !IsDigit(text[i])) return -1;
    int64_t value = 0;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == ',' || text[i] == '.'); ++i) {
        if (!IsDigit(text[i])) continue;
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) return -1;
    }
    return static_cast<int>(value);
}

// The first count after a word of the text ("More than 10", "Mehr als 10").
int CountIn(std::string_view text) {
    const size_t digit = text.find_first_of("0123456789");
    return digit == npos ? -1 : LeadingCount(text.substr(digit));
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool Digits(std::string_view text, size_t at, size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "2022-12-19T03:30:01.000Z" (or with an offset "+01:00") as seconds since 1970.
bool ReadIsoTime(std::string_view text, int64_t& seconds) {
    int year, month, day, hour, minute, second;
    if (!Digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || text[10] != 'T' || !Digits(text, 11, 2, hour) ||
        text[13] != ':' || !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second))
        return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) ||
        hour > 23 || minute > 59 || second > 59)
        return false;
    size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        const size_t first = ++at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        if (at == first || at - first > 9) return false;
    }
    int offset = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int oh, om;
        if (!Digits(text, at + 1, 2, oh) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !Digits(text, at + 4, 2, om) || oh > 14 || om > 59)
            return false;
        offset = (oh * 60 + om) * 60 * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return false;
    }
    if (at != text.size()) return false;
    seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
              hour * 3600 + minute * 60 + second - offset;
    return true;
}

// The JSON string after key within a window of the script data; false when
// it is absent, empty, longer than maxLength or holds an escape.
bool JsonString(std::string_view window, std::string_view key, size_t maxLength, std::string& out) {
    const size_t at = window.find(key);
    if (at == npos) return false;
    const size_t begin = at + key.size();
    const size_t end = window.find('"', begin);
    if (end == npos || end == begin || end - begin > maxLength) return false;
    const std::string_view value = window.substr(begin, end - begin);
    if (value.find('\\') != npos) return false;
    out.assign(value);
    return true;
}

// The user id in a profile or listings address: ".../usr/<id>?..." or ".../sch/<id>/...".
std::string UserIdFromLink(std::string_view tag) {
    for (std::string_view path : {std::string_view("/usr/"), std::string_view("/sch/")}) {
        const size_t at = tag.find(path);
        if (at == npos) continue;
        const size_t begin = at + path.size();
        const size_t end = tag.find_first_of("/?\"' >&#", begin);
        if (end == npos) return {};
        // "/sch/i.html" is a search, not a member's listings.
        if (path == "/sch/" && tag[end] != '/') return {};
        std::string id(tag.substr(begin, end - begin));
        UrlDecodeInPlace(id);
        return IsEbayUserId(id) ? id : std::string();
    }
    return {};
}

// The feedback score written "(1880)" after the seller's name; -1 when none.
int FeedbackInParentheses(std::string_view text) {
    for (size_t open = text.find('('); open != npos; open = text.find('(', open + 1)) {
        const size_t close = text.find(')', open);
        if (close == npos) return -1;
        std::string_view inside = text.substr(open + 1, close - open - 1);
        while (!inside.empty() && inside.front() == ' ') inside.remove_prefix(1);
        while (!inside.empty() && inside.back() == ' ') inside.remove_suffix(1);
        if (inside.empty() || inside.find_first_not_of("0123456789,.") != npos) continue;
        return LeadingCount(inside);
    }
    return -1;
}

// The opening tag of the first link in html.
std::string_view FirstLinkTag(std::string_view html) {
    const size_t a = html.find("<a ");
    if (a == npos) return {};
    const size_t gt = html.find('>', a);
    return gt == npos ? std::string_view() : html.substr(a, gt - a + 1);
}

// The first string under key that passes accept in the page's own listing
// data: the record that names this very listing, not one of other items' data.
template <typename Accept>
std::string OwnListingString(std::string_view page, const CAuctionItem& auction, std::string_view key,
                             size_t maxLength, Accept accept) {
    const std::string listing = "\"listingId\":\"" + auction.itemNumber.str() + "\"";
    // A page has one; a page with thousands is looked at no further than its first few.
    int looked = 0;
    for (size_t at = FindScriptData(page, key); at != npos && ++looked <= 16; at = FindScriptData(page, key, at + 1)) {
        const size_t from = at > 1500 ? at - 1500 : 0;
        if (page.substr(from, 3000).find(listing) == npos) continue;
        std::string value;
        if (JsonString(page.substr(at, key.size() + maxLength + 1), key, maxLength, value) && accept(value))
            return value;
    }
    return {};
}

// The seller's user id in the page's own listing data.
std::string ScriptSellerUserName(std::string_view page, const CAuctionItem& auction) {
    return OwnListingString(page, auction, "\"sellerUserName\":\"", 64,
                            [](const std::string& id) { return IsEbayUserId(id); });
}

// The end of the timer, else the end in the listing's own data (an ended
// listing's page has no timer); false when the page gives neither.
bool EndTimeText(std::string_view page, const CAuctionItem& auction, std::string& text) {
    const size_t timer = FindScriptData(page, "\"TimerModel\"");
    if (timer != npos && JsonString(page.substr(timer, kScriptWindow), "\"endTime\":{\"value\":\"", 40, text))
        return true;
    text = OwnListingString(page, auction, "\"endDate\":{\"value\":\"", 40, [](const std::string&) { return true; });
    return !text.empty();
}

bool StoreSeller(CAuctionItem& auction, const std::string& id, int feedback) {
    if (!IsEbayUserId(id)) return false;
    CopyFieldText(auction.seller, kLongTextSize, id.c_str());
    if (feedback >= 0) auction.sellerFeedback = feedback;
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool ContainsAnyWord(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (text.find(w) != npos) return true;
    return false;
}

// Texts of the status message that say the listing is over, lower-cased.
constexpr std::string_view kUxEndedMarkers[] = {
    "this listing sold on",     "item sold on",         "this listing was ended", "this listing has ended",
    "this listing ended on",
    "bidding has ended",        "bidding ended on",     "this auction ended",     "the item you're looking for has ended",
    "dieses angebot wurde beendet", "dieser artikel wurde verkauft", "verkauft am", "die auktion ist beendet",
};

}  // namespace

TextRange DescriptionRange(std::string_view page) {
    // The first of the description's containers (an older one may hold a newer
    // one): the element eBay names so, never a text that says the name.
    const size_t at = std::min(FindMarkup(page, "desc_div", 0, {"id"}), FindMarkup(page, "d-item-description"));
    if (at == npos) return {};
    const size_t contentBegin = page.find('>', at);
    if (contentBegin == npos) return {at, page.size()};
    // A description that never closes runs to the end of the page.
    const std::string_view element = ElementAround(page, at, page.size());
    if (element.empty()) return {contentBegin + 1, page.size()};
    const size_t closeAt = static_cast<size_t>(element.data() - page.data()) + element.rfind('<');
    return {contentBegin + 1, std::max(contentBegin + 1, closeAt)};
}

void BlankSellerDescription(std::string& page) {
    const TextRange range = DescriptionRange(page);
    if (range.end > range.begin) std::fill(page.begin() + range.begin, page.begin() + range.end, ' ');
}

PriceBoxKind ReadPriceBoxKind(std::string_view page) {
    if (HasPageMarker(page, "id=\"prcIsum_bidPrice\"", false)) return PriceBoxKind::kAuction;
    if (HasPageMarker(page, "id=\"prcIsum\"", false)) return PriceBoxKind::kFixedPrice;
    if (FindMarkup(page, "x-bid-price") != npos) return PriceBoxKind::kAuction;
    if (FindMarkup(page, "x-bin-price") != npos) return PriceBoxKind::kFixedPrice;
    const size_t box = FindScriptData(page, "\"_type\":\"BuyBoxModule\"");
    if (box == npos) return PriceBoxKind::kUnknown;
    const std::string_view module = page.substr(box, kScriptWindow);
    if (module.find("\"bidInfo\":") != npos || module.find("\"sections\":[\"BID\"") != npos)
        return PriceBoxKind::kAuction;
    if (module.find("\"binModel\":") != npos) return PriceBoxKind::kFixedPrice;
    return PriceBoxKind::kUnknown;
}

bool IsUxLayout(std::string_view page) {
    if (FindScriptData(page, "\"TimerModel\"") != npos) return true;
    for (std::string_view name : {"x-bid-price", "x-bin-price", "x-price-primary", "x-item-title__mainTitle"})
        if (FindMarkup(page, name) != npos) return true;
    return false;
}

bool InTagAttribute(std::string_view page, size_t at, std::string_view attribute) {
    return InAttribute(page, at, {attribute});
}

size_t FindInAttribute(std::string_view page, std::string_view marker, size_t offset, std::string_view attribute) {
    for (size_t at = ebay::text::Find(page, marker); at != npos; at = ebay::text::Find(page, marker, at + 1))
        if (InAttribute(page, at + offset, {attribute})) return at;
    return npos;
}

namespace {

// True when marker occurs with its bytes from `offset` on inside a value of
// the attribute of a tag.
bool ContainsInAttribute(std::string_view page, std::string_view marker, size_t offset, std::string_view attribute) {
    return FindInAttribute(page, marker, offset, attribute) != npos;
}

}  // namespace

bool ContainsInAttribute(std::string_view page, std::string_view text, std::string_view attribute) {
    return ContainsInAttribute(page, text, 0, attribute);
}

bool HasPageMarker(std::string_view page, std::string_view marker, bool ux) {
    const size_t equals = marker.find("=\"");
    if (equals != npos && (marker.starts_with("id=") || marker.starts_with("class=")))
        return ContainsInAttribute(page, marker, equals + 2, marker.substr(0, equals));
    if (!ux) return ebay::text::Contains(page, marker);
    if (marker.starts_with("\"")) return FindScriptData(page, marker) != npos;
    return ContainsInAttribute(page, marker, 0, "href");
}

size_t FindDataMarker(std::string_view page, std::string_view marker, bool ux, size_t from) {
    return ux ? FindScriptData(page, marker, from) : ebay::text::Find(page, marker, from);
}

bool HasUxBuyItNowPrice(std::string_view page) { return FindMarkup(page, "x-bin-price") != npos; }
bool HasUxBestOffer(std::string_view page) { return FindMarkup(page, "x-price-primary__orBestOffer") != npos; }

std::string VisibleText(std::string_view html) {
    std::string text;
    ForEachTextRun(html, [&](std::string_view run) {
        AppendDecoded(text, run);
        return true;
    });
    TrimBlanks(text);
    return text;
}

bool ReadUxTitle(std::string_view page, std::string& title) {
    // The heading's texts without the separators that stand alone in it (a
    // lone "-" before eBay's "Show original title").
    title.clear();
    for (const std::string& text : SpanTexts(MarkupElement(page, "x-item-title__mainTitle")))
        if (text.find_first_not_of(" -") != std::string::npos) title += text;
    TrimBlanks(title);
    return !title.empty();
}

namespace {

// The amount of the price box's module: its primary price's first text.
bool ModulePrice(std::string_view page, std::string_view module, int site, int& cents, int& currency) {
    const std::string_view box = MarkupElement(page, module);
    if (box.empty()) return false;
    const std::string_view primary = MarkupElement(box, "x-price-primary");
    return !primary.empty() && ReadSiteAmount(FirstText(primary), site, cents, currency) && cents > 0;
}

}  // namespace

int ReadUxPrices(std::string_view page, CAuctionItem& auction) {
    int bid = 0, bin = 0, bidCurrency = 0, binCurrency = 0;
    const bool bidRead = ModulePrice(page, "x-bid-price", auction.siteCode, bid, bidCurrency);
    const bool binRead = ModulePrice(page, "x-bin-price", auction.siteCode, bin, binCurrency);
    if (binRead) auction.buyItNowPrice = bin;
    if (bidRead || binRead) {
        auction.currentPrice = bidRead ? bid : bin;
        auction.currencyId = bidRead ? bidCurrency : binCurrency;
        return RC_OK;
    }
    // Neither module: the page's primary price alone.
    int cents = 0, currency = 0;
    const std::string_view primary = MarkupElement(page, "x-price-primary");
    if (primary.empty() || !ReadSiteAmount(FirstText(primary), auction.siteCode, cents, currency) || cents <= 0)
        return RC_MARKER_MISSING;
    auction.currentPrice = cents;
    auction.currencyId = currency;
    return RC_OK;
}

bool ReadUxBidCount(std::string_view page, CAuctionItem& auction) {
    const int shown = LeadingCount(VisibleText(MarkupElement(page, "x-bid-count")));
    if (shown >= 0) {
        auction.SetBidCount(shown, true);
        return true;
    }
    // The buy box's own bid count, never the "bidCount" of another item's data.
    const size_t info = FindScriptData(page, "\"bidInfo\":{");
    if (info == npos) return false;
    const std::string_view window = page.substr(info, kScriptWindow);
    const size_t count = window.find("\"bidCount\":{");
    if (count == npos) return false;
    const std::string_view object = window.substr(count, window.find_first_of("}[", count) - count);
    const size_t value = object.find("\"value\":");
    if (value == npos) return false;
    const std::string_view digits = object.substr(value + 8);
    const size_t end = digits.find_first_not_of("0123456789");
    if (end == 0 || end == npos || (digits[end] != ',' && digits[end] != '}')) return false;
    const int bids = ebay::text::DigitsValue(digits.substr(0, end));
    if (bids < 0) return false;
    auction.SetBidCount(bids, true);
    return true;
}

namespace {

// The availability texts of the listing's own quantity module in the script
// data; each variation has a module of its own under "quantity", not read.
std::vector<std::string> ScriptAvailabilityTexts(std::string_view page) {
    const size_t module = FindScriptData(page, "\"QUANTITY\":{\"_type\":\"QuantityViewModel\"");
    if (module == npos) return {};
    std::string_view window = page.substr(module, 4 * kScriptWindow);
    window = window.substr(0, window.find("\"meta\":{\"name\":\"QUANTITY\""));
    const size_t signal = window.find("\"availabilitySignal\":{");
    if (signal == npos) return {};
    std::string_view spans = window.substr(signal);
    spans = spans.substr(0, spans.find(']'));
    std::vector<std::string> texts;
    for (size_t at = spans.find("\"text\":\""); at != npos; at = spans.find("\"text\":\"", at + 1)) {
        std::string text;
        if (JsonString(spans.substr(at, 80), "\"text\":\"", 64, text)) texts.push_back(std::move(text));
    }
    return texts;
}

// One text of the availability line, lower-cased: a count sold, "last one" or a count available.
void ReadAvailabilityPart(std::string_view part, CAuctionItem& auction, bool& quantityRead, bool& soldRead) {
    if (ContainsAnyWord(part, {"sold", "verkauft", "vendu", "venduti", "vendido"})) {
        if (const int n = CountIn(part); n >= 0) {
            auction.SetQuantitySold(n);
            soldRead = true;
        }
    } else if (ContainsAnyWord(part, {"last one", "letzter artikel", "nur noch 1 "})) {
        auction.SetQuantity(1, 0);
        quantityRead = true;
    } else if (ContainsAnyWord(part, {"available", "verf\xC3\xBC" "gbar", "disponible", "disponibili"})) {
        const int n = CountIn(part);
        if (n < 0) return;  // "Limited quantity available"
        const bool more = ContainsAnyWord(part, {"more than", "mehr als", "plus de", "pi\xC3\xB9 di", "m\xC3\xA1s de"});
        auction.SetQuantity(n, more ? 1 : 0);
        quantityRead = true;
    }
}

}  // namespace

bool ReadUxAvailability(std::string_view page, CAuctionItem& auction, bool& quantityRead, bool& soldRead) {
    quantityRead = soldRead = false;
    std::string_view box = MarkupElement(page, "d-quantity__availability");
    if (box.empty()) box = MarkupElement(page, "x-quantity__availability");
    std::vector<std::string> texts = SpanTexts(box);
    if (texts.empty()) texts = ScriptAvailabilityTexts(page);
    for (const std::string& text : texts) {
        const std::string lower = Lower(text);
        size_t from = 0;
        while (from <= lower.size()) {
            size_t slash = lower.find('/', from);
            if (slash == npos) slash = lower.size();
            ReadAvailabilityPart(std::string_view(lower).substr(from, slash - from), auction, quantityRead, soldRead);
            from = slash + 1;
        }
    }
    return quantityRead || soldRead;
}

int ReadUxEndTime(std::string_view page, CAuctionItem& auction) {
    std::string text;
    if (!EndTimeText(page, auction, text)) return RC_MARKER_MISSING;
    int64_t seconds = 0;
    if (!ReadIsoTime(text, seconds)) return RC_PARSER_ERROR_204;
    CTime now;
    TheEbayTime().GetEbayNow(now);
    if (now == EbayNullTime()) now = CTime::GetCurrentTime();
    if (seconds - now.GetTime() > kMaxDaysAhead * 86400) return RC_PARSER_ERROR_204;
    auction.SetEndTime(CTime(seconds));
    return RC_OK;
}

int ReadUxSeller(std::string_view page, CAuctionItem& auction) {
    // 2022 to 2024: the seller section, "<a href=.../usr/<id>>id</a> (1880)".
    const std::string_view section = MarkupElement(page, "ux-seller-section__item--seller");
    if (!section.empty()) {
        const std::string id = UserIdFromLink(FirstLinkTag(section));
        if (StoreSeller(auction, id, FeedbackInParentheses(VisibleText(section)))) return RC_OK;
    }
    // From 2025: the seller card, "name (feedback)"; a shop's card names the
    // shop, and the seller's user id is in the listing's data.
    const std::string_view card = MarkupElement(page, "x-sellercard-atf__info__about-seller");
    if (!card.empty()) {
        const std::string_view link = FirstLinkTag(card);
        const int feedback = FeedbackInParentheses(VisibleText(card));
        std::string id = UserIdFromLink(link);
        if (id.empty() && link.find("/str/") == npos) {
            id = FirstText(card.substr(card.find(link) + link.size()));
            if (!IsEbayUserId(id)) id.clear();
        }
        if (id.empty()) id = ScriptSellerUserName(page, auction);
        if (StoreSeller(auction, id, feedback)) return RC_OK;
    }
    return StoreSeller(auction, ScriptSellerUserName(page, auction), -1) ? RC_OK : RC_MARKER_MISSING;
}

namespace {

// The first amount of the texts in the listing's currency; false when none.
bool ListingCurrencyAmount(std::string_view html, const CAuctionItem& auction, int& cents) {
    for (const std::string& text : SpanTexts(html)) {
        int amount = 0, currency = 0;
        if (ReadSiteAmount(text, auction.siteCode, amount, currency) && currency == auction.currencyId) {
            cents = amount;
            return true;
        }
    }
    return false;
}

}  // namespace

int ReadUxShipping(std::string_view page, CAuctionItem& auction) {
    const std::string_view line = MarkupElement(page, "ux-labels-values--shipping");
    if (line.empty()) return RC_MARKER_MISSING;
    const size_t valuesAt = FindMarkup(line, "ux-labels-values__values");
    const size_t content = valuesAt == npos ? npos : line.find('>', valuesAt);
    if (content == npos) return RC_MARKER_MISSING;
    const std::string_view values = line.substr(content + 1);
    const std::string text = FirstText(values);
    int cents = 0, currency = 0;
    if (ReadSiteAmount(text, auction.siteCode, cents, currency)) {
        // Only a cost in the listing's currency, which the line may show beside another's.
        if (currency != auction.currencyId && !ListingCurrencyAmount(values, auction, cents)) return RC_MARKER_MISSING;
        if (cents == 0)
            auction.shippingCost = SHIPPING_FREE;
        else
            auction.shippingCost = cents;
        return RC_OK;
    }
    const std::string lower = Lower(text);
    if (ContainsAnyWord(lower, {"free", "kostenlos", "gratuit", "gratis"})) {
        auction.shippingCost = SHIPPING_FREE;
        return RC_OK;
    }
    if (ContainsAnyWord(lower, {"calculate", "berechnet"})) {
        auction.shippingCost = SHIPPING_CALCULATED;
        return RC_OK;
    }
    return RC_MARKER_MISSING;
}

bool UxEndedNotice(std::string_view page) {
    const std::string text = Lower(VisibleText(MarkupElement(page, "d-statusmessage")));
    if (text.empty()) return false;
    for (std::string_view marker : kUxEndedMarkers)
        if (text.find(marker) != npos) return true;
    return false;
}

int ReadUxStatusMessage(std::string_view page) {
    static constexpr std::string_view kBoxes[] = {"msgTextAlign", "v4-1-msg", "vi-container", "vi-tm-pbt10"};
    for (std::string_view name : kBoxes) {
        const std::string_view box = ElementAround(page, FindMarkup(page, name, 0, {"class", "id"}));
        if (const int code = StatusCodeOfText(VisibleText(box)); code != kStatusNone) return code;
    }
    return kStatusNone;
}
