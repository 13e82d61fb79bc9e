// The search-result page readers and the paging rules of seller and search
// imports. Every layout reader scans the page once from its start, block by
// block, so a page is read in time linear in its length.
#include "ebay/ImportSearchParser.h"

#include <climits>
#include <cstring>

#include "ebay/HtmlHelpers.h"
#include "ebay/ImportFilter.h"
#include "ebay/ParserText.h"
#include "ebay/TextUtil.h"

namespace {

using ebay::kFound;
using ebay::kFoundNot;
constexpr size_t kMaxAddress = 2048;

// Returns the element's plain text as HtmlElementText writes it into a fresh string; every label,
// price and count below passes through here.
std::string Text(std::string_view element) {
    std::string out;
    HtmlElementText(element, out);
    return out;
}

// Takes the text by value, so the trimmed copy is returned and the caller's string stays
// unchanged.
std::string RightTrimmed(std::string text) {
    ebay::text::TrimRight(text);
    return text;
}

// The element begin … end (of the end marker's tag) inside source; empty when missing.
std::string Element(std::string_view source, const char* begin, const char* end) {
    std::string out;
    // Any result other than kFound clears out, so callers can test for a missing element with
    // empty() alone.
    if (ExtractElementOfTag(source, out, begin, end) != kFound)
        out.clear();
    return out;
}

// Whatever TextBetween leaves in out is returned; callers treat an empty result as a missing
// marker.
std::string Between(std::string_view source, const char* begin, const char* end) {
    std::string out;
    TextBetween(source, out, begin, end);
    return out;
}

// Removes every occurrence of each part, one part after another in the listed order, so the order
// of overlapping parts decides what is left.
std::string Without(std::string text, std::initializer_list<const char*> parts) {
    for (const char* part : parts) ebay::ReplaceAll(text, part, "");
    return text;
}

// A pager number: the first run of digits in the text, tags and "," passed over.
int PagerNumber(std::string text) {
    // Example: "Page <b>1,234</b>" loses its comma, the first digit is the '1', and LeadingInt
    // reads 1234. Text with no digit gives 0, which FindNextPage then compares as page zero.
    ebay::ReplaceAll(text, ",", "");
    size_t digit = text.find_first_of("0123456789");
    return digit == std::string::npos ? 0 : LeadingInt(std::string_view(text).substr(digit));
}

// Item number and site from the link element: its href when it has one.
bool NumberFromLink(std::string_view link, char (&number)[32], int& site) {
    std::string href;
    std::string_view address = link;
    // The href is preferred; when the link has none, or an empty one, the whole link element is
    // searched for the number instead.
    if (HrefValue(link, href) == kFound && !href.empty())
        address = href;
    // sizeof number is 32, the size of the caller's buffer, so the number is bounded by it.
    return ItemNumberFromUrl(address, number, sizeof number, &site) == kFound;
}

// The item gets its page position, number and site, and ownership passes to the list; the returned
// pointer stays usable after later appends because the list owns the items through unique_ptr.
CImportItem* Append(ImportItemList& list, const char* number, int site, int position) {
    auto item = std::make_unique<CImportItem>(position);
    item->SetItemNumber(number);
    item->site = site;
    list.push_back(std::move(item));
    return list.back().get();
}

// Walks the blocks begin … end of a page (elements of the end marker's tag).
class BlockWalk {
public:
    // step is added to each block's end to get the next search start. plainElement selects
    // ExtractHtmlElement rather than ExtractElementOfTag, and from is the first search start.
    BlockWalk(std::string_view page, int step = 0, bool plainElement = false, int from = 0)
        : page_(page), from_(from), step_(step), plain_(plainElement) {}
    // The next block; position is where the block ends.
    bool Next(const char* begin, const char* end, std::string& block, int& position) {
        // A step or BackTen can push the start to or past the page end; the walk stops there.
        if (from_ < 0 || static_cast<size_t>(from_) >= page_.size())
            return false;
        int endPos = 0;
        int r = plain_ ? ExtractHtmlElement(page_, block, begin, end, &endPos, from_)
                       : ExtractElementOfTag(page_, block, begin, end, &endPos, from_);
        // The end must lie past the start. Without this, a block ending at or before from_ would
        // restart the search at the same place and loop forever.
        if (r != kFound || endPos <= from_)
            return false;
        position = endPos;
        from_ = endPos + step_;
        return true;
    }
    // Layouts whose next search (and item position) starts ten characters before the block's end.
    void BackTen(int& position) {
        // Example: a block ending at 500 with step 0 gives position 490, and the next search
        // begins at 490, so a begin marker inside the last ten characters of the previous block
        // can still be found.
        position -= 10;
        from_ = position + step_;
    }

private:
    std::string_view page_;
    int from_ = 0;
    int step_;
    bool plain_;
};

// Fills Layout11 items. The title is replaced only when the vip anchor is found; otherwise the
// caller's label stays. When both a bid amount and a buy-it-now amount exist, the bid amount is
// the price and the buy-it-now amount goes to the second price.
void ReaderA(std::string_view block, CImportItem& item) {
    std::string title =
        Without(Element(block, "class=\"vip", "</a>"), {"<span class=\"newly\">New listing</span>"});
    if (!title.empty())
        item.label = Text(title);
    std::string bid = Element(block, "class=\"bid", "</div>");
    if (!bid.empty()) {
        item.SetPrice(Text(Element(bid, "amt", "</span>")));
        std::string label = Text(Element(bid, "lbl", "</span>"));
        // The count is the text before the first space: "12 bids" gives "12" and 12. With no
        // space, npos makes substr take the whole label.
        item.bidCount = LeadingInt(label.substr(0, label.find(' ')));
    }
    std::string bin = Element(block, "class=\"bin", "</div>");
    if (!bin.empty()) {
        item.buyItNow = 1;
        std::string amount = Without(Text(Element(bin, "amt", "</span>")), {"&nbsp;"});
        if (item.price.empty())
            item.SetPrice(amount);
        else
            item.SetSecondPrice(amount);
    }
}

// Used by Layout12 and Layout13. Unlike ReaderA, the buy-it-now amount always goes to the second
// price, buyItNow is never set here, and the shipping row text becomes secondText.
void ReaderB(std::string_view block, CImportItem& item) {
    std::string bid = Element(block, "class=\"bid\"", "</div>");
    if (!bid.empty())
        item.SetPrice(Text(Element(bid, "class=\"g-b amt\"", "</span>")));
    std::string label = Element(block, "class=\"lbl", "</span>");
    if (ebay::ContainsNoCase(label, "bid"))
        item.bidCount = LeadingInt(Without(ebay::AsciiLower(Text(label)), {" bids", " bid"}));
    std::string bin = Element(block, "<div class=\"bin\">", "</div>");
    if (!bin.empty())
        item.SetSecondPrice(Text(Element(bin, "itemprop=\"price\">", "</span>")));
    std::string row = Element(block, "class=\"lrow", "</div>");
    if (!row.empty())
        item.secondText = Without(Text(row), {"&nbsp;shipping", "shipping"});
}

// ---- the layouts ----

int Layout1(std::string_view page, ImportItemList& list) {
    // Uses plain element extraction over the item tables. ParsePage runs this layout only when the
    // page contains the table marker.
    BlockWalk walk(page, 0, true);
    std::string block;
    int position = 0;
    while (walk.Next("<table id=\"item_", "</table>", block, position)) {
        char number[32];
        // A block without an item number ends the walk instead of being skipped; items read so far
        // are kept.
        if (ItemNumberAfterKey(block, number, sizeof number, "id=\"item_") != kFound)
            break;
        CImportItem* item = Append(list, number, 0, position);
        item->label = Text(Element(block, "<div class=\"title standard\">", "</div>"));
        // The PayPal flag is just the presence of this image alt text anywhere in the block.
        item->payPal = ebay::text::Contains(block, "alt=\"This seller accepts PayPal\"") ? 1 : 0;
        std::string prices = Element(block, "<div class=\"prices\">", "</div>");
        item->buyItNow = ebay::text::Contains(prices, "alt=\"Buy It Now\"") ? 1 : 0;
        size_t bin = prices.find("<span class=\"bin");
        if (bin != std::string::npos)
            item->SetPrice(Text(ebay::text::Window(prices, bin, 60)));
        size_t ship = block.find("<span class=\"shipping");
        if (ship != std::string::npos)
            item->secondText = Text(ebay::text::Window(block, ship, 100));
    }
    return static_cast<int>(list.size());
}

void RemoveNewListing(std::string& text) {
    for (const char* mark : {"<span class=\"LIGHT_HIGHLIGHT\">New listing</span>",
                             "<span class=LIGHT_HIGHLIGHT>New listing</span>",
                             "<span class=\"LIGHT_HIGHLIGHT\">New Listing</span>",
                             "<span class=LIGHT_HIGHLIGHT>New Listing</span>"})
        ebay::ReplaceAll(text, mark, "");
}

int Layout2(std::string_view page, ImportItemList& list) {
    // Reading starts after the left-rail element when the page has one; otherwise it starts at 0.
    int start = 0;
    std::string rail;
    int railEnd = 0;
    if (ExtractElementOfTag(page, rail, "s-answer-region-left-rail-bottom", "</div>", &railEnd) == kFound)
        start = railEnd;
    size_t stop = page.find("items found from eBay international sellers");
    if (stop == std::string_view::npos)
        stop = page.find("esults matching fewer words");
    // Blocks ending after the cut are never read: the walk runs on the page up to it.
    BlockWalk walk(page.substr(0, stop == std::string_view::npos ? page.size() : stop), 30, false, start);
    std::string block;
    int position = 0;
    while (walk.Next("s-item__link", "</a>", block, position)) {
        std::string href;
        char number[32];
        int site = 0;
        // A block whose href gives no item number is skipped, not ended on, so other links with
        // the same class do not stop the walk.
        if (HrefValue(block, href) != kFound ||
            ItemNumberFromUrl(href, number, sizeof number, &site) != kFound)
            continue;
        CImportItem* item = Append(list, number, site, position);
        std::string title = Element(block, "s-item__title", "</h3>");
        RemoveNewListing(title);
        item->label = Text(title);
    }
    return static_cast<int>(list.size());
}

int Layout3(std::string_view page, ImportItemList& list) {
    // Same item-link class as Layout2, but quoted and over the whole page. The href is read as the
    // text after href=" up to the next quote.
    BlockWalk walk(page, 30);
    std::string block;
    int position = 0;
    while (walk.Next("\"s-item__link\"", "</a>", block, position)) {
        char number[32];
        int site = 0;
        std::string href = Between(block, "href=\"", "\"");
        if (href.empty() || ItemNumberFromUrl(href, number, sizeof number, &site) != kFound)
            continue;
        CImportItem* item = Append(list, number, site, position);
        item->label = Text(Element(block, "s-item__title", "</h3>"));
    }
    return static_cast<int>(list.size());
}

int Layout4(std::string_view page, ImportItemList& list) {
    BlockWalk walk(page, 30);
    std::string block;
    int position = 0;
    while (walk.Next("swipeWatchLayer", "</div>", block, position)) {
        // The id is read from the attribute of the details div inside the swipe block; the label
        // comes from its pre element.
        std::string id = Between(Element(block, "vlevt dtlDv brkWrds", "</div>"), "id=\"", "\"");
        // The id attribute is taken as the number only when it is one.
        if (!IsImportItemNumber(id))
            continue;
        CImportItem* item = Append(list, id.c_str(), 0, position);
        item->label = Text(Element(block, "preTxt", "</pre>"));
    }
    return static_cast<int>(list.size());
}

int Layout5(std::string_view page, ImportItemList& list) {
    // limit is the page's own result count, or INT_MAX when none is shown. Example: a page
    // reporting 3 results yields at most 3 items, even if more info blocks follow.
    const int limit = ResultCountOnPage(page);
    BlockWalk walk(page, 5);
    std::string block;
    int position = 0;
    while (static_cast<int>(list.size()) < limit && walk.Next("s-item__info", "</div>", block, position)) {
        std::string link;
        if (ExtractMatchingElement(block, link, "href=\"", "</a>") != kFound)
            continue;
        char number[32];
        int site = 0;
        // The href is taken from after href= up to the next quote followed by a space.
        std::string href = Between(link, "href=", "\" ");
        if (href.empty() || ItemNumberFromUrl(href, number, sizeof number, &site) != kFound)
            continue;
        // Position is the block end plus 5, the walk's step, so it equals where the next search
        // starts.
        CImportItem* item = Append(list, number, site, position + 5);
        item->label = Text(Element(block, "class=\"s-item__title", "</h3>"));
        std::string price = Element(block, "class=\"s-item__price", "</div>");
        if (!price.empty())
            item->SetPrice(Text(price));
        std::string bids = Element(block, "class=\"s-item__bids", "</div>");
        // Example: "4 bids" becomes "4" and then 4.
        if (!bids.empty())
            item->bidCount = LeadingInt(Without(Text(bids), {" bids"}));
    }
    return static_cast<int>(list.size());
}

int Layout6(std::string_view page, ImportItemList& list) {
    const int limit = ResultCountOnPage(page);
    // A plain-element walk over listing li blocks, capped at the page's result count like Layout5.
    BlockWalk walk(page, 5, true);
    std::string block;
    int position = 0;
    while (static_cast<int>(list.size()) < limit && walk.Next("listingId=\"", "</li>", block, position)) {
        std::string number = Between(block, "listingId=\"", "\"");
        if (!IsImportItemNumber(number))
            continue;
        CImportItem* item = Append(list, number.c_str(), 0, position + 5);
        item->label = Text(
            Without(Element(block, "class=\"vip", "</a>"), {"<span class=\"newly\">New listing</span>"}));
        int priceEnd = 0;
        std::string price;
        // The second lvprice element is searched from the end of the first. A block with two
        // prices fills both; a block with one sets only the price.
        if (ExtractElementOfTag(block, price, "class=\"lvprice prc", "</li>", &priceEnd) == kFound) {
            item->SetPrice(Text(Without(price, {"<b>", "</b>"})));
            std::string second;
            if (ExtractElementOfTag(block, second, "class=\"lvprice prc", "</li>", nullptr, priceEnd) ==
                kFound)
                item->SetSecondPrice(Text(Without(second, {"<b>", "</b>"})));
        }
        std::string format = ebay::AsciiLower(Element(block, "class=\"lvformat", "</li>"));
        // A buy-it-now or best-offer format marks buyItNow. Any other non-empty format is read as
        // a bid count from the text before its first space.
        if (format.find("buy it now") != std::string::npos ||
            format.find("best offer") != std::string::npos) {
            item->buyItNow = 1;
        } else if (!format.empty()) {
            std::string text = Text(Without(format, {"<b>"}));
            item->bidCount = LeadingInt(text.substr(0, text.find(' ')));
        }
    }
    return static_cast<int>(list.size());
}

// Layouts 7 to 10: table rows with a details cell, bids and prices.
struct RowLayout {
    // RowLayoutReader tries these in order and keeps the first one that occurs anywhere on the
    // page as the block begin for that page.
    std::initializer_list<const char*> firstMarkers;  // tried in order for the first block
    const char* laterMarker2;                         // a second marker for later blocks, or null
    const char* linkBegin;
    const char* linkEnd;
};

// layout selects the few differences among 7 to 10: layout 10 uses another PayPal marker, only 9
// reads shipping, and only 8 applies the duplicate-price rule.
void ReadRowFields(int layout, std::string_view block, CImportItem& item) {
    item.payPal = ebay::text::Contains(block, layout == 10 ? "class=\"pay\">" : "class=\"pay rt") ? 1 : 0;
    std::string binCell = Element(block, "class=\"bids bin", "</td>");
    // A bin cell holds either Buy It Now or a bid count. A plain bids cell may hold both a count
    // and a Buy It Now note.
    if (!binCell.empty()) {
        if (ebay::ContainsNoCase(binCell, "Buy It Now"))
            item.buyItNow = 1;
        else
            item.bidCount = LeadingInt(Without(Text(binCell), {" Bids", " Bid", "bids", "bid"}));
    } else {
        std::string bids = Element(block, "class=\"bids", "</td>");
        if (!bids.empty()) {
            item.bidCount =
                LeadingInt(Without(ebay::AsciiLower(Text(bids)), {" bids", " bid", "bids", "bid"}));
            if (ebay::ContainsNoCase(bids, "Buy It Now"))
                item.buyItNow = 1;
        }
    }
    // Four spellings of the price cell are tried in turn; the first non-empty one is used.
    std::string prices = Element(block, "class=\"prc", "</td>");
    if (prices.empty())
        prices = Element(block, "class='prc", "</td>");
    if (prices.empty())
        prices = Element(block, "class=\"prices", "</td>");
    if (prices.empty())
        prices = Element(block, "itemprop=\"price", "</td>");
    if (!prices.empty()) {
        std::string main = Element(prices, "class=\"g-b", "</div>");
        std::string price = Text(main.empty() ? prices : main);
        // Outside layout 10, a buy-it-now item's main amount is its buy-it-now price and goes to
        // the second price. A nested div fills the second price only when it is still empty.
        if (item.buyItNow && layout != 10)
            item.SetSecondPrice(price);
        else
            item.SetPrice(price);
        std::string second = Element(prices, "<div>", "</div>");
        if (!second.empty() && item.secondPrice.empty())
            item.SetSecondPrice(Text(second));
    }
    if (layout == 9) {
        std::string ship = Element(block, "class=\"tfsp\">", "</span>");
        if (ship.empty())
            ship = Element(block, "class=\"tfsp\">", "</div>");
        if (!ship.empty())
            item.secondText = Text(ship);
    }
    // Layout 8 keeps an equal price and second price only once: with bidCount -1 the price is
    // dropped, otherwise the second price is.
    if (layout == 8 && !item.price.empty() && item.price == item.secondPrice) {
        if (item.bidCount == -1)
            item.price.clear();
        else
            item.secondPrice.clear();
    }
}

int RowLayoutReader(int layout, std::string_view page, ImportItemList& list, const RowLayout& spec) {
    const char* marker = nullptr;
    // With none of the markers on the page, the layout does not apply and 0 is returned.
    for (const char* m : spec.firstMarkers)
        if (ebay::text::Contains(page, m)) {
            marker = m;
            break;
        }
    if (!marker)
        return 0;
    BlockWalk walk(page);
    std::string block;
    int position = 0;
    // The first marker is tried for every block. laterMarker2 is tried from the same start only
    // when the first marker finds nothing further, which picks up a trailing block with a
    // different class.
    while (walk.Next(marker, "</table>", block, position) ||
           (spec.laterMarker2 && walk.Next(spec.laterMarker2, "</table>", block, position))) {
        walk.BackTen(position);
        std::string link = Element(block, spec.linkBegin, spec.linkEnd);
        char number[32];
        int site = 0;
        // A block without a readable link ends the walk; items already read stay in the list.
        if (link.empty() || !NumberFromLink(link, number, site))
            break;
        CImportItem* item = Append(list, number, site, position);
        // Layout 9 takes its title from the link text and falls back to the ittl div. The other
        // layouts take it from the vip anchor and fall back to the link text.
        std::string title =
            layout == 9 ? RightTrimmed(Text(link)) : Text(Element(block, "class=\"vip", "</a>"));
        if (title.empty())
            title = layout == 9 ? Text(Element(block, "class=\"ittl\"", "</div>")) : Text(link);
        item->label = title;
        ReadRowFields(layout, block, *item);
    }
    return static_cast<int>(list.size());
}

int Layout7(std::string_view page, ImportItemList& list) {
    return RowLayoutReader(7, page, list, {{"class=\"li nol"}, nullptr, "class=\"ttl", "</div>"});
}
int Layout8(std::string_view page, ImportItemList& list) {
    return RowLayoutReader(8, page, list,
                           {{"class=\"li rsit", "class=\"li r"}, nullptr, "class=\"ittl", "</div>"});
}
int Layout9(std::string_view page, ImportItemList& list) {
    // The markers are tried in the listed order, so the more specific class="li n"> wins over
    // class="li n when both occur.
    return RowLayoutReader(
        9, page, list,
        {{"class=\"li n\">", "class=\"li n", "class=\"li\" r", "class=\"li\"", "class=\"li r"},
         "class=\"li lv-last\" r",
         "class=\"dtl",
         "</td>"});
}
int Layout10(std::string_view page, ImportItemList& list) {
    return RowLayoutReader(
        10, page, list,
        {{"class=\"nol", "class=\"lview nol", "class=\"lview rh nol"}, nullptr, "class=\"details", "</td>"});
}

int Layout11(std::string_view page, ImportItemList& list) {
    // Block walk with a 50-character step, capped at the page's result count. The label is first
    // set from the trimmed vip anchor, then ReaderA sets it again from the same anchor with any
    // New listing span removed.
    const int limit = ResultCountOnPage(page);
    BlockWalk walk(page, 50);
    std::string block;
    int position = 0;
    while (static_cast<int>(list.size()) < limit &&
           walk.Next("class=\"mimg itmcd img", "</div>", block, position)) {
        std::string link = Element(block, "class=\"vip", "</a>");
        // A block without a vip anchor ends the walk; an anchor that gives no number is only
        // skipped.
        if (link.empty())
            break;
        char number[32];
        int site = 0;
        if (!NumberFromLink(link, number, site))
            continue;
        CImportItem* item = Append(list, number, site, position);
        item->label = RightTrimmed(Text(link));
        ReaderA(block, *item);
    }
    return static_cast<int>(list.size());
}

int Layout12(std::string_view page, ImportItemList& list) {
    // Same walk as Layout11 but without a result-count cap. Names come from the itemprop anchor,
    // and the other fields from ReaderB.
    BlockWalk walk(page, 50);
    std::string block;
    int position = 0;
    while (walk.Next("class=\"lyr\"", "</div>", block, position)) {
        std::string link = Element(block, "itemprop=\"name", "</a>");
        if (link.empty())
            break;
        char number[32];
        int site = 0;
        if (!NumberFromLink(link, number, site))
            continue;
        CImportItem* item = Append(list, number, site, position);
        item->label = RightTrimmed(Text(link));
        ReaderB(block, *item);
    }
    return static_cast<int>(list.size());
}

int Layout13(std::string_view page, ImportItemList& list) {
    // cells chooses the block markers once for the whole page. Pages with rsittlref cells are
    // walked by those cells, and their title element ends at a div; other pages are walked by
    // pcell cells, and the title ends at an anchor.
    const bool cells = ebay::text::Contains(page, "class=\"ic rsittlref\"");
    BlockWalk walk(page);
    std::string block;
    int position = 0;
    auto next = [&] {
        if (!cells)
            return walk.Next("class=\"pcell", "</td>", block, position);
        return walk.Next("rsittlref\"", "</td>", block, position);
    };
    while (next()) {
        std::string link = Element(block, "class=\"ittl", cells ? "</div>" : "</a>");
        char number[32];
        int site = 0;
        if (link.empty() || !NumberFromLink(link, number, site))
            continue;
        CImportItem* item = Append(list, number, site, position);
        item->label = RightTrimmed(Text(link));
        // An empty trimmed link text falls back to the vip anchor's text.
        if (item->label.empty())
            item->label = Text(Element(block, "class=\"vip", "</a>"));
        ReaderB(block, *item);
    }
    return static_cast<int>(list.size());
}

int Layout14(std::string_view page, ImportItemList& list) {
    BlockWalk walk(page);
    std::string block;
    int position = 0;
    // Only the title and number are read here; no price or bid fields.
    while (walk.Next("class=\"ittl\"", "</div>", block, position)) {
        std::string link = Element(block, "class=\"ittl", "</a>");
        char number[32];
        int site = 0;
        if (link.empty() || !NumberFromLink(link, number, site))
            continue;
        CImportItem* item = Append(list, number, site, position);
        item->label = Text(link);
    }
    return static_cast<int>(list.size());
}

int Layout16To18(int layout, std::string_view page, ImportItemList& list) {
    static const struct {
        const char* begin;
        const char* end;
        const char* linkBegin;
        const char* linkEnd;
    } kRows[] = {{"class=\"lvt\"", "</table>", "class=\"lv-pb5\"", "</div>"},
                 {"class=\"clu clu", "</div>", "class=\"vip", "</a>"},
                 {"class=\"my_itl-itR", "</tr>", "id=\"ttl_", "</a>"}};
    // layout must be 16, 17 or 18, since it indexes kRows at layout - 16.
    const auto& row = kRows[layout - 16];
    BlockWalk walk(page);
    std::string block;
    int position = 0;
    while (walk.Next(row.begin, row.end, block, position)) {
        walk.BackTen(position);
        std::string link = Element(block, row.linkBegin, row.linkEnd);
        char number[32];
        int site = 0;
        if (link.empty() || !NumberFromLink(link, number, site))
            break;
        CImportItem* item = Append(list, number, site, position);
        item->label = Text(link);
        if (layout == 16) {
            int linkEnd = 0;
            std::string first;
            // For layout 16 the link element is itself the first lv-pb5 div. The price is the next
            // lv-pb5 div, searched from where that first one ends.
            ExtractElementOfTag(block, first, "class=\"lv-pb5\"", "</div>", &linkEnd);
            std::string price;
            if (ExtractElementOfTag(block, price, "class=\"lv-pb5\">", "</div>", nullptr, linkEnd) == kFound)
                item->SetPrice(Text(price));
        } else if (layout == 17) {
            item->SetPrice(Text(Element(block, "class=\"g-std", "</b>")));
        } else {
            // Layout 18 reads the bid count from the ViewBids link text.
            std::string bids = Element(block, "eBayISAPI.dll?ViewBids", "</a>");
            if (!bids.empty())
                item->bidCount = LeadingInt(Text(bids));
            // Returns the cell text up to the first </br> with <br> removed, or the whole cell's
            // text when that part is empty.
            auto priceOf = [&](const char* marker) {
                std::string cell = Element(block, marker, "</p>");
                std::string between = Without(Between(cell, ">", "</br>"), {"<br>"});
                return between.empty() ? Text(cell) : between;
            };
            // Without a g-a00 paragraph no price is set, and the loop moves on to the next block.
            if (Element(block, "class=\"g-a00", "</p>").empty())
                continue;
            item->SetPrice(priceOf("class=\"g-a00"));
            // A listing with Buy it now but no Bid now has its single amount moved to the second
            // price, which leaves price empty.
            if (ebay::text::Contains(block, ">Buy it now</a>") &&
                !ebay::text::Contains(block, ">Bid now</a>")) {
                item->secondPrice = item->price;
                item->price.clear();
            }
            std::string second = priceOf("class=\"g-a00 g-PdgTp");
            if (!second.empty() && Element(block, "class=\"g-a00 g-PdgTp", "</p>").size())
                item->SetSecondPrice(second);
        }
    }
    return static_cast<int>(list.size());
}

// Returns true when the page says it holds no results, and ParsePage then returns 0 without trying
// any layout. Scheduled jobs also accept the zero-results message and listing-count forms; every
// job accepts the header and null-search headings.
bool EmptyResults(std::string_view page, const CImportItems& job) {
    if (job.sheduled) {
        if (ebay::text::Contains(Element(page, "class=\"msg", "</div>"), ">0 results") ||
            ebay::text::Contains(Element(page, "class=\"listingscnt", "</span>"), "0 listings"))
            return true;
    }
    return ebay::text::Contains(Element(page, "class=\"rsHdr", "</h1>"), "results found for") ||
           ebay::text::Contains(Element(page, "srp-save-null-search__heading", "</h3>"),
                                "No exact matches found");
}

// Compacts the page in place. out never passes the read position, so writing never overwrites
// unread bytes. Bytes 1 to 30, which include tab, newline and carriage return, are dropped, and
// 0xC2 and 0xA0 become spaces, so the pair C2 A0 becomes two spaces. Every later offset moves left
// by the bytes dropped before it.
void NormalisePage(std::string& page) {
    size_t out = 0;
    for (char ch : page) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 1 && c <= 30)
            continue;
        page[out++] = (c == 0xA0 || c == 0xC2) ? ' ' : ch;
    }
    page.resize(out);
}

}  // namespace

// Skips spaces and tabs, takes one sign, then reads digits up to the first non-digit; no digits
// gives 0. Example: "  -42abc" gives -42. The value stops at INT_MAX as soon as it passes it, so a
// huge negative gives -INT_MAX, not INT_MIN.
int LeadingInt(std::string_view text) {
    size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        negative = text[p++] == '-';
    long long value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        value = value * 10 + (text[p] - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// Example: rcnt text "(1,234)" loses spaces, commas and brackets and gives 1234. Controls text "56
// results" gives 56. With neither element present, INT_MAX tells the capped readers there is no
// limit.
int ResultCountOnPage(std::string_view page) {
    std::string count = Element(page, "class=\"rcnt\"", "</span>");
    if (!count.empty()) {
        std::string text = Text(count);
        ebay::text::RemoveBytes(text, " ,()");
        if (!text.empty())
            return LeadingInt(text);
    }
    std::string controls = Element(page, "srp-controls__count", "</div>");
    if (!controls.empty()) {
        std::string text = Without(Text(controls), {" results", " result"});
        ebay::text::RemoveBytes(text, " ,");
        if (!text.empty())
            return LeadingInt(text);
    }
    return INT_MAX;
}

// Joins href onto base. &amp; is unescaped first, and an http or https href, whatever its case, is
// returned whole. A colon before any / ? # marks another scheme and gives an empty result, as does
// a base without "://".
std::string ResolvePageAddress(std::string_view base, std::string_view href) {
    std::string h(href);
    ebay::ReplaceAll(h, "&amp;", "&");
    const std::string lower = ebay::AsciiLower(h.substr(0, 8));
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0)
        return h;
    if (h.find(':') != std::string::npos && h.find(':') < h.find_first_of("/?#"))
        return {};  // another scheme (javascript:, data:, ...)
    const std::string b(base);
    const size_t schemeEnd = b.find("://");
    if (schemeEnd == std::string::npos)
        return {};
    if (h.rfind("//", 0) == 0)
        return b.substr(0, schemeEnd + 1) + h;
    const size_t hostEnd = b.find_first_of("/?#", schemeEnd + 3);
    const std::string origin = b.substr(0, hostEnd);
    // An empty href resolves to the whole base, query included.
    if (h.empty())
        return b;
    if (h[0] == '/')
        return origin + h;
    // A query-only href replaces the base's query and fragment and keeps its path.
    if (h[0] == '?')
        return b.substr(0, b.find_first_of("?#")) + h;
    std::string path =
        hostEnd == std::string::npos ? "/" : b.substr(hostEnd, b.find_first_of("?#", hostEnd) - hostEnd);
    // A relative href keeps the base path up to and including its last slash; for example, path
    // /a/b with href c gives /a/c. A base with no path uses "/".
    path = path.substr(0, path.rfind('/') + 1);
    return origin + path + h;
}

int CImportBaseParser::GetStartUrl(const CImportItems& job, std::string& out) {
    // A built address wins over the job's url when it is set; the return is always 1.
    out = job.builtAddress.empty() ? job.url : job.builtAddress;
    return 1;
}

int CImportBaseParser::ParsePage(std::string&, ImportItemList&, CImportItems&) {
    // The base reads nothing: ParsePage yields no items, and each block and field reader returns
    // 201. CImportSearchParser defines its own versions of these below.
    return 0;
}
int CImportBaseParser::NextItemBlock(std::string_view, std::string&, int&) {
    return 201;
}
int CImportBaseParser::ReadTitle(std::string_view, CImportItem&) {
    return 201;
}
int CImportBaseParser::ReadItemNumber(std::string_view, CImportItem&) {
    return 201;
}
int CImportBaseParser::ReadBids(std::string_view, CImportItem&) {
    return 201;
}
int CImportBaseParser::ReadPrice(std::string_view, CImportItem&) {
    return 201;
}
int CImportBaseParser::ReadPayPalFlag(std::string_view, CImportItem&) {
    return 201;
}

int CImportBaseParser::FindNextPage(std::string_view page, std::string_view address, std::string& next,
                                    int& current, int& total) {
    // Tries the pager forms in a fixed order. At the first one that gives a link it returns 1 with
    // next set; if none does, it returns 0 with next cleared. current and total are written only
    // by forms that show page numbers and are otherwise left as passed.
    next.clear();
    // The response headers stand in front of the page: the last Location header.
    const size_t body = std::min(page.find('<'), page.size());
    const std::string_view headers = page.substr(0, body);
    // rfind takes the last Location header. Its value runs to the next carriage return, or to the
    // end of the headers, and a value of kMaxAddress bytes or more is ignored. The value serves
    // only as the base for the paging-table form.
    if (size_t at = headers.rfind("Location: "); at != std::string_view::npos) {
        size_t end = headers.find('\r', at);
        std::string_view value =
            headers.substr(at + 10, end == std::string_view::npos ? std::string_view::npos : end - at - 10);
        if (value.size() < kMaxAddress)
            next.assign(value);
    }
    const std::string base = next.empty() ? std::string(address) : next;

    std::string element = Element(page, "pagination__next", "</a>");
    if (!element.empty()) {
        char href[kMaxAddress];
        if (HrefValueToBuffer(element, href, sizeof href) == kFound) {
            next = href;
            return 1;
        }
    }

    std::string paging = Element(page, "id=\"paging", "</div>");
    std::string cell = paging.empty() ? std::string() : Element(paging, "<td>", "</td>");
    if (!cell.empty()) {
        current = PagerNumber(Between(cell, "Page", "</b>"));
        total = PagerNumber(Between(cell, "of", "</td>"));
        // Page 3 of 3 ends paging, and so does an unreadable total, which reads as 0.
        if (current >= total) {
            next.clear();
            return 0;
        }
        std::string nextCell = Element(paging, "class=\"next", "</span>");
        if (!nextCell.empty()) {
            std::string href = Between(nextCell, "href=\"", "\">");
            // The relative href is put after the base's scheme and host. An empty href, or one too
            // long for the buffer, ends paging.
            if (href.empty() || href.size() > kMaxAddress - 1) {
                next.clear();
                return 0;
            }
            char host[kMaxAddress];
            UrlSchemeAndHost(base, host, sizeof host, true);
            next = std::string(host) + href;
            return 1;
        }
    }

    std::string left = Element(page, "class=\"pgn-td-l", "</td>");
    if (!left.empty()) {
        size_t label = left.find("<span>Page</span>");
        if (label != std::string::npos) {
            std::string span;
            // The numbers sit in the span after the "<span>Page</span>" label; 17 is that label's
            // length.
            ExtractHtmlElement(left, span, "<span>", "</span>", nullptr, static_cast<int>(label) + 17);
            current = PagerNumber(Between(span, "<span>", "</span>"));
            total = PagerNumber(Between(span, "of", "</span>"));
        } else {
            std::string span = Element(left, "<span>", "</span>");
            current = PagerNumber(Between(span, "<b>", "</b>"));
            total = PagerNumber(Between(span, "of", "</span>"));
        }
        std::string centre = Element(page, "class=\"pgn-td-c", "</td>");
        std::string link = Element(centre, "class=\"pgn-n\"", "</span>");
        // Returns 1 even when the centre cell holds no link, and next is then empty.
        next = Between(link, "href=\"", "\">");
        return 1;
    }

    // c is set only by the class="page" pager. It alone enables the _pgn rewrite below, so numbers
    // from the pg-cnt pager do not.
    int c = 0;
    std::string count = Element(page, "class=\"pg-cnt", "</div>");
    std::string cw = count.empty() ? std::string() : Element(count, "class=\"pg-cw", "</span>");
    if (!cw.empty()) {
        current = PagerNumber(Text(Element(count, "class=\"pg-cpp", "</span>")));
        total = PagerNumber(Between(cw, "of", "</span>"));
    }
    std::string rp = Element(page, "class=\"pg-rp", "</b>");
    if (!rp.empty()) {
        next = Between(rp, "href=\"", "\"");
        return 1;
    }
    std::string pager = Element(page, "class=\"page\"", "</div>");
    if (!pager.empty()) {
        pager = Without(pager, {"<span>", "</span>", "<b>", "</b>", " ", "<i>", "</i>"});
        c = current = PagerNumber(Between(pager, "Page", "of"));
        total = PagerNumber(Between(pager, "of", "</div>"));
    }
    std::string titled = Element(page, "title=\"Next page of results", "</a>");
    if (!titled.empty()) {
        next = Between(titled, "href=\"", "\">");
        return 1;
    }
    // QfrtsZ followed by one to seven digits is advanced by 50; for example, QfrtsZ100 becomes
    // QfrtsZ150. Eight or more digits skip this form.
    if (size_t at = address.find("QfrtsZ"); at != std::string_view::npos) {
        size_t p = at + 6, digits = 0;
        while (p + digits < address.size() && digits < 8 &&
               std::isdigit(static_cast<unsigned char>(address[p + digits])))
            ++digits;
        if (digits > 0 && digits <= 7) {
            const int n = LeadingInt(address.substr(p, digits));
            next = std::string(address);
            next.replace(p, digits, std::to_string(n + 50));
            return 1;
        }
    }
    // Rewrites _pgn from c to c + 1, so page 2 of 5 with "&_pgn=2" becomes "&_pgn=3". The
    // separators come from whichever listed _pgn form the address already has, else from
    // DetectQuerySeparators. When _pgn with value c is absent, the parameter is appended.
    if (c != 0 && c < total) {
        static const QuerySeparatorPair kRows[] = {{"QQ", "Z"}, {"&", "="}, {"?", "="}};
        QuerySeparatorPair pair = DetectQuerySeparators(address);
        for (const auto& row : kRows)
            if (address.find(std::string(row.parameter) + "_pgn" + row.keyValue) != std::string_view::npos) {
                pair = row;
                break;
            }
        next = std::string(address);
        const std::string from = std::string("_pgn") + pair.keyValue + std::to_string(c);
        const std::string to = std::string("_pgn") + pair.keyValue + std::to_string(c + 1);
        if (ebay::ReplaceAll(next, from, to) == 0)
            next += pair.parameter + to;
        return 1;
    }
    // Last form: the gspr next link. If it is missing too, next is cleared below.
    std::string gspr = Element(page, "class=\"gspr next", "</a>");
    if (!gspr.empty()) {
        next = Between(gspr, "href=\"", "\">");
        return 1;
    }
    next.clear();
    return 0;
}

int CImportSearchParser::ParsePage(std::string& page, ImportItemList& list, CImportItems& job) {
    // Tries layouts 1 to 18 in turn and stops at the first that yields items. Layout 15 walks
    // blocks with NextItemBlock and MakeItem, and layouts 16 to 18 share Layout16To18, which is
    // why their table slots are null.
    list.clear();
    if (EmptyResults(page, job))
        return 0;
    // The phrase is searched before normalising only to learn whether it occurs; its offset is
    // searched again on the normalised page.
    const size_t cut = page.find("More items related to");
    NormalisePage(page);
    using Reader = int (*)(std::string_view, ImportItemList&);
    static const Reader kLayouts[] = {Layout1,  Layout2,  Layout3, Layout4,  Layout5,  Layout6,
                                      Layout7,  Layout8,  Layout9, Layout10, Layout11, Layout12,
                                      Layout13, Layout14, nullptr, nullptr,  nullptr,  nullptr};
    for (int layout = 1; layout <= 18 && list.empty(); ++layout) {
        if (layout == 1 && !ebay::text::Contains(page, "<table id=\"item_"))
            continue;
        int found = 0;
        if (layout == 15) {
            int misses = 0;
            int position = 0;
            std::string block;
            // Three unreadable blocks in a row end the walk; any readable block resets the count.
            while (misses < 3 && NextItemBlock(page, block, position) == kFound) {
                if (auto item = MakeItem(block, position)) {
                    list.push_back(std::move(item));
                    misses = 0;
                } else {
                    ++misses;
                }
            }
            found = static_cast<int>(list.size());
        } else if (layout >= 16) {
            found = Layout16To18(layout, page, list);
        } else {
            found = kLayouts[layout - 1](page, list);
        }
        // A reader that reports zero may still have appended items; clearing them keeps the loop
        // condition true so the next layout is tried.
        if (found == 0)
            list.clear();
    }
    if (cut != std::string::npos) {
        // The page was normalised after the cut was found; positions are of the
        // normalised page, so the cut is taken again there.
        const size_t normalisedCut = page.find("More items related to");
        // Items after the related-items phrase are dropped. If the phrase no longer appears after
        // normalising, none are dropped.
        std::erase_if(list, [&](const auto& item) {
            return normalisedCut != std::string::npos && static_cast<size_t>(item->position) > normalisedCut;
        });
    }
    return static_cast<int>(list.size());
}

int CImportSearchParser::NextItemBlock(std::string_view page, std::string& block, int& position) {
    int endPos = 0;
    // Three title-row markers are tried first from position, the last two with an extra argument
    // of 50. A hit moves position to the block end.
    if (TextBetween(page, block, "class=\"ebcCpr", "</tr>", &endPos, position) == kFound ||
        TextBetween(page, block, "class=\"ebcTtl", "</tr>", &endPos, position, 50) == kFound ||
        TextBetween(page, block, "class=\"ebUpper ebcTtl", "</tr>", &endPos, position, 50) == kFound) {
        // A block that does not end past position is refused, so the caller's walk cannot stall.
        if (endPos <= position)
            return kFoundNot;
        position = endPos;
        return kFound;
    }
    static const std::pair<const char*, const char*> kRows[] = {{"class=\"ebHlOdd", "</tr>"},
                                                                {"class=\"single", "</tr>"},
                                                                {"class=\"ebB1 ebHl1 ebLower", "</tr>"},
                                                                {"class=\"ebB1 ebHl1 ebUpper", "</tr>"},
                                                                {"class=\"ebUpper", "</tr>"},
                                                                {"class=\"ebLower", "</tr>"},
                                                                {"class=\"ebDetails", "</ul>"}};
    int last = kFoundNot;
    // Each row class that still occurs after position is tried in order. A hit moves position 40
    // past the block end. The result of the last try is returned, or kFoundNot when no class
    // occurs.
    for (const auto& [begin, end] : kRows) {
        if (page.find(begin, static_cast<size_t>(position)) == std::string_view::npos)
            continue;
        last = ExtractHtmlElement(page, block, begin, end, &endPos, position);
        if (last == kFound && endPos > position) {
            position = endPos + 40;
            return kFound;
        }
    }
    return last;
}

std::unique_ptr<CImportItem> CImportSearchParser::MakeItem(std::string_view block, int position) {
    auto item = std::make_unique<CImportItem>(position);
    // The number and the title are both read before anything is checked, because ReadTitle can
    // supply the number from its QitemZ link when ReadItemNumber finds none.
    const int number = ReadItemNumber(block, *item);
    const int title = ReadTitle(block, *item);
    if (number != kFound && title != kFound)
        return nullptr;
    // An item that has only a title is dropped unless a valid number was still found.
    if (!IsImportItemNumber(item->itemNumber))
        return nullptr;
    // The results of the bids, price and PayPal readers are not checked; a missing cell just
    // leaves that field as it was.
    ReadBids(block, *item);
    ReadPrice(block, *item);
    ReadPayPalFlag(block, *item);
    return item;
}

int CImportSearchParser::ReadItemNumber(std::string_view block, CImportItem& item) {
    char number[32];
    // value=" is tried first, then QitemZ.
    if (ItemNumberAfterKey(block, number, sizeof number, "value=\"") != kFound &&
        ItemNumberAfterKey(block, number, sizeof number, "QitemZ") != kFound)
        return kFoundNot;
    item.SetItemNumber(number);
    return kFound;
}

int CImportSearchParser::ReadTitle(std::string_view block, CImportItem& item) {
    std::string element;
    if (ExtractHtmlElement(block, element, "class=\"ebcTtl", "</td>") != kFound &&
        ExtractHtmlElement(block, element, "class=\"ebUpper ebcTtl", "</td>") != kFound &&
        ExtractHtmlElement(block, element, "class=\"ens fontnormal\">", "</h3>") != kFound)
        return kFoundNot;
    // The title's link supplies a number only when the item has none yet.
    if (!item.itemNumber[0]) {
        char number[32];
        if (ItemNumberAfterKey(element, number, sizeof number, "QitemZ") == kFound)
            item.SetItemNumber(number);
    }
    std::string title;
    // With a link, the title is the anchor text between its first > and </a>. Without one, it is
    // the subtitle span's text. Bold tags are removed in either case.
    size_t link = element.find("<a href=");
    if (link != std::string::npos) {
        size_t open = element.find('>', link);
        size_t close = element.find("</a>", link);
        if (open != std::string::npos && close != std::string::npos && open < close)
            title = element.substr(open + 1, close - open - 1);
    } else {
        title = Text(Element(element, "class=\"ebcAttrSubtitle", "</span>"));
    }
    item.label = Without(title, {"<b>", "</b>"});
    return kFound;
}

int CImportSearchParser::ReadBids(std::string_view block, CImportItem& item) {
    std::string cell;
    if (ExtractHtmlElement(block, cell, "class=\"ebcBid", "</td>") != kFound)
        return kFoundNot;
    if (ebay::text::Contains(cell, "alt=\"Buy It Now"))
        item.buyItNow = 1;
    std::string text = Text(cell);
    ebay::text::TrimLeft(text);
    // Text starting with '-' after the left trim means zero bids; otherwise the leading number is
    // read.
    item.bidCount = !text.empty() && text[0] == '-' ? 0 : LeadingInt(text);
    return kFound;
}

int CImportSearchParser::ReadPrice(std::string_view block, CImportItem& item) {
    std::string cell;
    if (ExtractHtmlElement(block, cell, "class=\"ebcPr", "</td>") != kFound &&
        ExtractHtmlElement(block, cell, "class=\"ebPrc", "</li>") != kFound)
        return kFoundNot;
    std::string price = Text(cell);
    // Each price is stored only when it is 1 to 31 bytes long; longer text is ignored.
    if (!price.empty() && price.size() <= 31)
        item.SetPrice(price);
    std::string span = Text(Element(cell, "<span>", "</span>"));
    if (!span.empty() && span.size() <= 31)
        item.SetSecondPrice(span);
    return kFound;
}

int CImportSearchParser::ReadPayPalFlag(std::string_view block, CImportItem& item) {
    // Always returns kFound, and the flag is always written as either 1 or 0.
    item.payPal = ebay::text::Contains(block, "alt=\"This seller accepts PayPal\"") ? 1 : 0;
    return kFound;
}
