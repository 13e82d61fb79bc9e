#include "ebay/ItemPagePrices.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/ResultCodes.h"
#include "core/Values.h"
#include "ebay/Forms.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/ItemPage.h"
#include "ebay/ItemPageUxLayout.h"
#include "ebay/ParserText.h"

namespace {

using ebay::kFound;
using ebay::text::Contains;

constexpr long long kPriceWindow = 764;

struct Marker {
    const char* begin;
    const char* end;
};

constexpr const char* kBidLabels[] = {"urrent bid:", "inning bid:", "tarting bid:"};
constexpr Marker kBidPriceElements[] = {
    {"class=\"vi-is-prcp", "</span>"},
    {"class=\"vi-is1-prcp", "</span>"},
    {"id=\"w1-13-_bidPrice", "</span>"},
    {"id=\"w1-11-_bidPrice", "</span>"},
    {"id=\"w1-9-_bidPrice", "</span>"},
    {" vi-price-np", "</div>"},
    {"_bidPrice", "</span>"},
};
constexpr const char* kFixedLabels[] = {
    "tarts at:", "old for:", "Sold For:", "rice:", "Was:", "w29 vi-price"};
constexpr Marker kFixedPriceElements[] = {
    {"class=\"vi-is1-prcd", "</span>"},
    {"class=\"vi-is-prcd", "</span>"},
    {"class=\"vi-is-prcp", "</span>"},
    {"class=\"vi-is1-prcp", "</span>"},
};
constexpr Marker kSalePriceElements[] = {
    {"id=\"mm-saleDscPrc\"", "</span>"},
    {"id=\"mm-saleOrgPrc\"", "</span>"},
    {"id=\"prcIsum\"", "</span>"},
};

// The longest "-_bidPrice" element taken for a price: its tag opens at most
// this far before the marker and it closes within this many characters.
// Price spans are a few dozen characters; a page with thousands of elements
// that never close costs a bounded look around each of them, not a search of
// the rest of the page.
constexpr size_t kMaxBidPriceElement = 4096;

// Where a marker next occurs inside windows that move forward along the page:
// each character is searched about once over the whole walk, and never
// beyond the end of the furthest window asked about.
class MarkerCursor {
public:
    explicit MarkerCursor(std::string_view marker) : marker_(marker) {}

    // True when the marker lies wholly inside [from, limit) of the page. from
    // and limit never go back between calls.
    bool Within(std::string_view page, size_t from, size_t limit) {
        if (at_ != npos && at_ >= from)
            return at_ + marker_.size() <= limit;
        size_t start = from;
        if (at_ == npos && scannedTo_ >= marker_.size())
            start = std::max(start, scannedTo_ - marker_.size() + 1);
        const size_t hit = start < limit ? page.substr(0, limit).find(marker_, start) : npos;
        if (hit != npos) {
            at_ = hit;
            return true;
        }
        at_ = npos;
        scannedTo_ = std::max(scannedTo_, limit);
        return false;
    }

private:
    static constexpr size_t npos = std::string_view::npos;
    std::string_view marker_;
    size_t at_ = npos;      // the first occurrence at or after the last `from`, when known
    size_t scannedTo_ = 0;  // when at_ is npos: no occurrence lies wholly before this
};

// Which price elements can lie inside the window after a label: an element
// kind can only be taken from a window that holds its begin marker and an
// end marker. Labels are walked forward, so however many there are, each
// marker costs about one pass over the page.
class ElementCursors {
public:
    explicit ElementCursors(std::string_view page) : page_(page) {}
    template <size_t N>
    ElementCursors& Add(const Marker (&markers)[N]) {
        for (const Marker& m : markers) Add(m.begin, m.end);
        return *this;
    }
    ElementCursors& Add(const char* begin, const char* end) {
        kinds_.push_back({MarkerCursor(begin), MarkerCursor(end)});
        return *this;
    }

    // False when no element can be taken from the window.
    bool MayHoldElement(std::string_view window) {
        const size_t from = static_cast<size_t>(window.data() - page_.data());
        const size_t limit = from + window.size();
        for (Kind& k : kinds_)
            if (k.begin.Within(page_, from, limit) && k.end.Within(page_, from, limit))
                return true;
        return false;
    }

private:
    struct Kind {
        MarkerCursor begin, end;
    };
    std::string_view page_;
    std::vector<Kind> kinds_;
};

bool FirstElement(std::string_view text, std::string& out, const auto& markers) {
    for (const Marker& m : markers)
        if (ebay::text::PageElement(text, out, m.begin, m.end, nullptr, 0, true) == kFound)
            return true;
    return false;
}

// Amount of a price text and its currency row; found only when not 0.00 and
// in a known currency (a bare number, such as the offer of the page's
// structured data, may be in the viewer's currency, not the listing's).
struct Price {
    double amount = 0;
    CurrencyEntry* currency = nullptr;
    bool found() const { return RoundAmount(amount) != 0 && currency && currency->id != 0; }
};
Price ReadPrice(const std::string& text) {
    Price p;
    p.currency = ParsePrice(&p.amount, text.c_str());
    return p;
}

void SetCurrent(CAuctionItem& auction, const Price& p) {
    auction.SetCurrentPrice(p.amount);
    auction.SetCurrencyId(p.currency ? p.currency->id : 0);
}

// Stage A: a price element shortly after a bid label.
bool LabelledBidPrice(std::string_view page, CAuctionItem& auction) {
    std::string element, text;
    for (const char* label : kBidLabels) {
        ElementCursors cursors(page);
        cursors.Add(kBidPriceElements);
        size_t from = 0;
        for (size_t at; (at = ebay::text::Find(page, label, from)) != std::string_view::npos;) {
            from = at + 5;
            std::string_view window = ebay::text::Window(page, static_cast<long long>(at), kPriceWindow);
            if (!cursors.MayHoldElement(window) || !FirstElement(window, element, kBidPriceElements))
                continue;
            if (!PriceTextFromElement(element, text))
                continue;
            Price p = ReadPrice(text);
            if (!p.found())
                return false;
            SetCurrent(auction, p);
            return true;
        }
    }
    return false;
}

// The element "-_bidPrice" ... "</span>" around the occurrence at `at`, looked
// for only within kMaxBidPriceElement characters of it.
bool BidPriceElement(std::string_view page, size_t at, std::string& element) {
    const size_t lookBack = std::min(at, kMaxBidPriceElement);
    const size_t tag = page.substr(at - lookBack, lookBack + 1).rfind('<');
    if (tag == std::string_view::npos && lookBack < at)
        return false;
    const size_t from = tag == std::string_view::npos ? 0 : at - lookBack + tag;
    const std::string_view around = page.substr(from, at - from + kMaxBidPriceElement);
    return ebay::text::PageElement(around, element, "-_bidPrice", "</span>", nullptr,
                                   static_cast<int>(at - from), true) == kFound;
}

// Stage B: price spans with generated ids, then the JSON bid price. Only
// "-_bidPrice" inside a tag's id names a price span, never the same word in
// the page's text or another attribute (a title may say it).
bool GeneratedBidPrice(std::string_view page, CAuctionItem& auction) {
    std::string element, text;
    size_t previous = std::string_view::npos;
    size_t nextEnd = 0;  // the first "</span>" at or after the current occurrence
    for (size_t at = ebay::text::Find(page, "-_bidPrice"); at != std::string_view::npos;
         at = ebay::text::Find(page, "-_bidPrice", at + 10)) {
        if (!InTagAttribute(page, at, "id"))
            continue;
        // Searched from 30 characters before, an occurrence that close to the
        // previous one finds that one's element again.
        const bool nearPrevious = previous != std::string_view::npos && previous + 30 >= at;
        previous = at;
        if (nearPrevious)
            continue;
        if (nextEnd != std::string_view::npos && nextEnd < at)
            nextEnd = ebay::text::Find(page, "</span>", at);
        if (nextEnd == std::string_view::npos)
            break;  // no later element can close
        if (nextEnd - at > kMaxBidPriceElement)
            continue;
        if (!BidPriceElement(page, at, element) || !PriceTextFromElement(element, text))
            continue;
        Price p = ReadPrice(text);
        if (p.found()) {
            SetCurrent(auction, p);
            return true;
        }
    }
    if (ebay::text::PageTextBetween(page, text, "bidPrice\":\"", "\",") != kFound)
        return false;
    std::string priceText;
    if (!PriceTextFromElement(text, priceText))
        priceText = text;
    Price p = ReadPrice(priceText);
    if (!p.found())
        return false;
    SetCurrent(auction, p);
    return true;
}

// Stage C: the text of a Buy It Now or sale price, when the page has one.
bool SalePriceText(std::string_view page, std::string& text) {
    if (ebay::text::PageElement(page, text, "id=\"mm-saleDscPrc\"", "</span>", nullptr, 0, true) == kFound)
        return true;
    if (ebay::text::PageElement(page, text, "id=\"mm-saleOrgPrc\"", "</span>", nullptr, 0, true) == kFound)
        return true;
    std::string offers;
    if (ebay::text::PageMatchingElement(page, offers, "itemprop=\"offers\"", "</span>", nullptr, 0, true) ==
            kFound &&
        !Contains(offers, "_bidPrice") && Contains(offers, "id=\"prcIsum")) {
        if (ebay::text::PageTextBetween(offers, text, "iscounted price</b>", "</span>") == kFound)
            return true;
        if (ebay::text::PageElement(offers, text, "itemprop=\"price\"", "</span>", nullptr, 0, true) ==
            kFound)
            return true;
    }
    if (ebay::text::PageTextBetween(page, text, ",\"binPrice\":\"", "\",") == kFound)
        return true;
    if (ebay::text::PageTextBetween(page, text, ",\"binPrice\":", ",") == kFound)
        return true;
    return ebay::text::PageTextBetween(page, text, ",\"price\":\"", "\",") == kFound;
}

// Stage D, steps 2 to 4: the price element in a label's window.
bool FixedPriceElement(std::string_view window, std::string& element) {
    if (FirstElement(window, element, kFixedPriceElements)) {
        if (Contains(element, "Discounted price")) {
            std::string crossed;
            if (ebay::text::PageElement(element, crossed, "<b", "</b>", nullptr, 0, true) == kFound)
                ebay::text::RemoveAll(element, crossed);
        }
        return true;
    }
    if (FirstElement(window, element, kSalePriceElements))
        return true;
    std::string block, inner;
    if (ebay::text::PageElement(window, block, "class=\"mm-dp u-flL", "</div>", nullptr, 0, true) == kFound &&
        ebay::text::PageTextBetween(block, inner, "price</span>", "</div>") == kFound) {
        element = "<tag>" + inner + "</tag>";
        return true;
    }
    return false;
}

}  // namespace

bool PriceTextFromElement(std::string_view elementIn, std::string& text) {
    std::string element(elementIn);
    ebay::text::ReplaceAll(element, "&#163;", "GBP");
    std::string font;
    if (ebay::text::PageElement(element, font, "<font", "</font>", nullptr, 0, true) == kFound) {
        std::string currency;
        if (HtmlElementText(font, currency) == 0) {
            text = font;
            return false;
        }
        std::string amount;
        if (ebay::text::PageTextBetween(element, amount, "</font>", "</span>") != kFound) {
            text = font;
            return false;
        }
        ebay::text::TrimLeft(amount);
        text = currency + " " + amount;
        return true;
    }
    if (HtmlElementText(element, text) > 0)
        return true;
    text = element;
    return false;
}

int ParseItemPrices(std::string_view page, CAuctionItem& auction) {
    // Today's price box, where the page has one: what the older layouts'
    // elements and labels would find there may be the seller's words.
    if (ReadUxPrices(page, auction) == RC_OK)
        return 0;
    bool current = LabelledBidPrice(page, auction);
    if (!current)
        current = GeneratedBidPrice(page, auction);

    bool priceRead = current;
    std::string text, priceText;
    bool skipFixed = false;
    if (SalePriceText(page, text)) {
        if (!PriceTextFromElement(text, priceText))
            priceText = text;
        Price p = ReadPrice(priceText);
        if (p.found()) {
            auction.SetBuyItNowPrice(p.amount);
            if (!current) {
                SetCurrent(auction, p);
                skipFixed = true;
                priceRead = true;
            }
        }
    }

    if (!skipFixed) {
        std::vector<const char*> labels(std::begin(kFixedLabels), std::end(kFixedLabels));
        if (!current)
            labels.push_back("vi-is1-solid vi-is1-tbll");
        std::string element;
        bool done = false;
        for (const char* label : labels) {
            ElementCursors cursors(page);
            cursors.Add(kFixedPriceElements).Add(kSalePriceElements).Add("class=\"mm-dp u-flL", "</div>");
            size_t from = 0;
            for (size_t at; !done && (at = ebay::text::Find(page, label, from)) != std::string_view::npos;) {
                from = at + 15;
                std::string_view window = ebay::text::Window(page, static_cast<long long>(at), kPriceWindow);
                if (!cursors.MayHoldElement(window) || !FixedPriceElement(window, element))
                    continue;
                if (!PriceTextFromElement(element, text))
                    continue;
                Price p = ReadPrice(text);
                done = true;
                if (!p.found())
                    break;
                auction.SetBuyItNowPrice(p.amount);
                const std::string_view l(label);
                if (!current || l == "old for:" || l == "Sold For:") {
                    SetCurrent(auction, p);
                    priceRead = true;
                }
            }
            if (done)
                break;
        }
    }
    // A price element that gave no amount is no price: the page is not read,
    // and the auction keeps the price and currency it had.
    return priceRead ? 0 : RC_MARKER_MISSING;
}

int QuantityFromText(std::string text, int& more, std::string_view page, int& result) {
    using namespace ebay::text;
    result = RC_MARKER_MISSING;
    more = 0;
    if (text.empty()) {
        if (Contains(page, "more than 10 available")) {
            more = 1;
            result = 0;
            return 10;
        }
        return -1;
    }
    for (std::string_view junk : {"<nobr>", "lots", "|", "/"}) RemoveAll(text, junk);
    if (size_t at = text.find("more than"); at != std::string::npos) {
        more = 1;
        text.erase(0, at + 9);
    }
    CleanPageText(text);
    std::string digits = text;
    RemoveBytes(digits, " ,");
    if (IsDigitsOnly(digits)) {
        result = 0;
        return DigitsValue(digits);
    }
    // Looked for before the blanks go, so that the two words still match.
    if (Contains(text, "last one")) {
        result = 0;
        return 1;
    }
    return -1;
}

void ParseBidsAndQuantity(std::string_view page, CAuctionItem& auction, int listingStatus, int& pageFlags) {
    ParseBidsAndQuantity(page, auction, listingStatus, pageFlags, IsUxLayout(page));
}

void ParseBidsAndQuantity(std::string_view page, CAuctionItem& auction, int listingStatus, int& pageFlags, bool ux) {
    using namespace ebay::text;
    std::string text, element, inner;
    // The listing's data: on today's layouts only the page's scripts (a title may say the same).
    // The older layouts' elements and phrases (the bid link's count, "sold",
    // the sold picture, the quantity texts) are read only on their own pages:
    // on today's, a seller's title or item specific may say them.
    const auto dataText = [&](std::string& out, const char* begin, const char* end) {
        const size_t at = FindDataMarker(page, begin, ux);
        if (at == std::string_view::npos) {
            out.clear();
            return ebay::kFoundNot;
        }
        return ebay::text::PageTextBetween(page, out, begin, end, nullptr, static_cast<int>(at));
    };

    if (dataText(text, "\"totalBids\":", ",\"") != kFound && !ux) {
        text.clear();
        const std::string marker = std::string("/bfl/viewbids/") + auction.itemNumber.str();
        if (ebay::text::PageElementOfTag(page, element, marker.c_str(), "</a>", nullptr, 0, true) == kFound &&
            (ebay::text::PageElement(element, inner, "\"qty-test\"", "</span>", nullptr, 0, true) == kFound ||
             ebay::text::PageElement(element, inner, "id=\"\"", "</span>", nullptr, 0, true) == kFound))
            HtmlElementText(inner, text);
    }
    if (IsDigitsOnly(text)) {
        auction.SetBidCount(DigitsValue(text), true);
        pageFlags |= kPageBidCountRead;
    } else if (ReadUxBidCount(page, auction)) {
        pageFlags |= kPageBidCountRead;
    }

    if (!ux && ebay::text::PageElement(page, element, "eBayISAPI.dll?ViewBidsLogin", "</a>", nullptr, 0, true) ==
                   kFound) {
        HtmlElementText(element, text);
        RemoveAll(text, " sold");
        text = WithoutThousandsCommas(text);
        if (IsDigitsOnly(text)) {
            auction.SetQuantitySold(DigitsValue(text));
            pageFlags |= kPageQuantitySoldRead;
        }
    }
    if (dataText(text, "\"qtyPurchased\":", ",") == kFound && IsDigitsOnly(text)) {
        auction.SetQuantitySold(DigitsValue(text));
        pageFlags |= kPageQuantitySoldRead;
    }
    if (!ux && auction.quantitySold == 0 && Contains(page, "pics/viewitem/imgSoldCvi"))
        auction.SetQuantitySold(1);

    std::string available;
    int total = -1;
    if (dataText(text, "\"totalQty\":", ",") == kFound && IsDigitsOnly(text)) {
        available = "<b>" + text + "</b>";
        total = DigitsValue(text);
    }
    else if (!ux && (ebay::text::PageElement(page, element, "qtySubTxt", "</span>", nullptr, 0, true) == kFound ||
                     ebay::text::PageElement(page, element, "mqtyDiv", "</span>", nullptr, 0, true) == kFound))
        available = element;

    if (listingStatus == kListingOutOfStock) {
        auction.SetQuantity(auction.quantitySold, 0);
    } else if (!ux || total >= 0) {
        HtmlElementText(available, text);
        RemoveAll(text, " available");
        LowerInPlace(text);
        int more = 0, result = 0;
        const int quantity = QuantityFromText(text, more, page, result);
        if (result == 0) {
            auction.SetQuantity(quantity, more);
            pageFlags |= kPageQuantityRead;
        }
    }

    if (dataText(text, "\"remainingQty\":", ",") == kFound && IsDigitsOnly(text)) {
        const int remaining = DigitsValue(text);
        pageFlags |= kPageRemainingRead;
        // The quantity a buyer can still have is what remains, not the total
        // ever listed; the sales are the difference when the page gives no count.
        if (listingStatus != kListingOutOfStock) {
            if (!(pageFlags & kPageQuantitySoldRead) && total >= remaining)
                auction.SetQuantitySold(total - remaining);
            auction.SetQuantity(remaining, -1);
        }
    }

    if (!(pageFlags & (kPageQuantityRead | kPageQuantitySoldRead | kPageRemainingRead)) &&
        listingStatus != kListingOutOfStock) {
        bool quantityRead = false, soldRead = false;
        ReadUxAvailability(page, auction, quantityRead, soldRead);
        if (quantityRead) pageFlags |= kPageQuantityRead;
        if (soldRead) pageFlags |= kPageQuantitySoldRead;
    }
}

int ParseItemShippingCost(std::string_view page, CAuctionItem& auction) {
    std::string content, inner;
    if (ebay::text::PageElement(page, content, "id=\"fshippingCost\"", "</span>", nullptr, 0, false) !=
        kFound)
        return RC_MARKER_MISSING;
    if (ebay::text::PageElement(content, inner, "<span>", "</span>", nullptr, 0, false) != kFound)
        return RC_MARKER_MISSING;
    double amount = 0;
    ParsePrice(&amount, inner.c_str());
    if (RoundAmount(amount) == 0)
        return RC_MARKER_MISSING;
    auction.SetShippingCost(amount);
    return 0;
}
