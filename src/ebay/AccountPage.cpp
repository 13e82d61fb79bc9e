/*
 * Reads an item's eBay fees from the seller's account page and its shipping cost from a shipping
 * page, and writes both into a CAuctionItem. Both scan the HTML with ExtractHtmlElement, each
 * search restarting where the previous element ended.
 */
#include "ebay/AccountPage.h"

#include <vector>

#include "core/AuctionItem.h"
#include "core/ResultCodes.h"
#include "core/Values.h"
#include "ebay/EndTimeShippingText.h"
#include "ebay/Forms.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/ParserText.h"

namespace {

using ebay::kFound;

constexpr int kResultNotSignedIn = 267;
constexpr int kResultNoShipping = 276;

// The cells of one table row, in order.
std::vector<std::string> RowCells(std::string_view row) {
    std::vector<std::string> cells;
    std::string cell;
    int start = 0;
    // Stops when no cell is found or the end fails to move forward, so the same cell is never read
    // twice.
    for (int end = 0; ExtractHtmlElement(row, cell, "<td", "</td>", &end, start, true) == kFound && end > start;
         start = end)
        cells.push_back(cell);
    return cells;
}

// A fee of a thousand or more is written with a grouping comma ("$1,250.00"),
// which would otherwise end the number at its first digit.
double CellNumber(const std::string& cell) {
    std::string text;
    HtmlElementText(cell, text);
    return FirstNumberInText(ebay::text::WithoutThousandsCommas(text));
}

}  // namespace

int ParseSellerAccountPage(std::string& page, CAuctionItem& auction) {
    CleanPageText(page);
    ebay::text::RemoveBytes(page, "\r\n");
    // Both a sign-in form and a page showing "View Account Status" count as not signed in.
    if (IsSignInPage(page) || ebay::text::Contains(page, "View Account Status")) return kResultNotSignedIn;
    // Rows are searched only from the "Transaction type" heading onward.
    const size_t table = page.find("Transaction type");
    if (table == std::string::npos) return RC_MARKER_MISSING;

    const std::string itemNumber = auction.itemNumber.str();
    double total = 0;
    std::string row, text;
    int start = static_cast<int>(table);
    for (int end = 0; ExtractHtmlElement(page, row, "<tr", "</tr>", &end, start, true) == kFound && end > start;
         start = end) {
        const std::vector<std::string> cells = RowCells(row);
        // Rows with fewer than six cells are skipped, and so are rows whose second cell is not
        // this item's number.
        if (cells.size() < 6) continue;
        HtmlElementText(cells[1], text);
        if (text != itemNumber) continue;
        total += CellNumber(cells[4]);
        // Each matching row adds its fifth cell and subtracts its sixth: rows 10.00/0.00 and
        // 0.00/2.50 give 7.50.
        total -= CellNumber(cells[5]);
    }
    // A total that rounds to zero leaves the stored fees untouched.
    if (RoundAmount(total) != 0) auction.SetEbayFees(RoundAmount(total));
    return 0;
}

int ParseShippingRates(std::string& page, CAuctionItem& auction) {
    std::string element, text;
    const size_t at = page.find("#instrTextTable");
    if (at != std::string::npos &&
        ExtractHtmlElement(page, element, "<div", "</div>", nullptr, static_cast<int>(at), true) == kFound) {
        // Backslash-n and backslash-t appear in the div as two-character escape sequences and are
        // removed before the text is read.
        ebay::text::RemoveAll(element, "\\n");
        ebay::text::RemoveAll(element, "\\t");
        HtmlElementText(element, text);
        if (!text.empty()) {
            // Any result other than "no shipping" ends the search; otherwise the #shpCntId link
            // text is tried next.
            if (int r = ApplyShippingText(text, auction); r != kResultNoShipping) return r;
        }
    }
    // The marker's quotes are backslash-escaped, matching markup that is written with escaped
    // quotes.
    if (ExtractHtmlElement(page, element, "href=\\\"#shpCntId\\\"", "</a>", nullptr, 0, true) == kFound) {
        HtmlElementText(element, text);
        if (!text.empty()) return ApplyShippingText(text, auction);
    }
    return kResultNoShipping;
}
