// Runs the bid-history reader (every page layout) over arbitrary pages and
// over a real page with arbitrary bytes spliced into it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ParserFuzzSetup.h"
#include "core/AuctionItem.h"
#include "ebay/BidHistory.h"

namespace {

const char kHistoryPage[] =
    "<html><head><title>Bid History</title></head><body>"
    "<div class=\"statusMessage\"><span>You've been outbid. Bid again before it's too late</span></div>"
    "<h1>Bid History</h1><div class=\"app-bid-history-container-wrapper\"><table>"
    "<tr><th class=\"ui-component-table_tr_heading\">Qty Wanted</th></tr>"
    "<tr class=\"ui-component-table_tr_detailinfo\"><td><a href=\"/ws/eBayISAPI.dll?ViewBidderProfile&amp;b=1\">"
    "me_user</a><span class=\"app-feedback-star_count\">57</span></td></tr>"
    "<tr class=\"ui-component-table_tr_detailinfo\"><td><a href=\"/ws/eBayISAPI.dll?ViewBidderProfile&amp;b=2\">"
    "private listing</a></td></tr></table></div>"
    "<table><tr><td class=\"titleHeadFont\">Offer history</td></tr><tr><td><table></table><table>"
    "<tr bgcolor=\"#ccc\"><th></th><th>User ID</th><th>Price</th><th>Quantity</th><th>Status</th></tr>"
    "<tr bgcolor=\"#fff\"><td>1</td><td>b%41d</td><td>US $1.00</td><td>2</td><td>Accepted</td></tr>"
    "</table></td></tr></table>"
    "<table><tr><td class=\"tabHeadDesignFont\">Qty Wanted</td></tr><tr><td class=\"onheadNav\">w***k</td>"
    "<td class=\"contentValueFont\"><span>US $3.00</span></td><td class=\"contentValueFont\">2</td>"
    "<td class=\"contentValueFont\">1</td></tr></table>"
    "<div class=\"ui-label-value-list__label-value-wrapper\">Highest Bidder<div "
    "class=\"ui-label-value-list__value\">x***y</div></div>"
    "<div class=\"cc-stdmargin__container-row\"><div class=\"cc-stdmargin__container-left\">Bidder 1</div></div>"
    "</body></html>";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpParserFuzzing();
    return 0;
}

// The first byte picks the page form and the third parser argument, and the rest is the page text;
// an empty input has no such byte and is skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string page;
    // Bit 0 set feeds the input as the whole page; clear splices it into the reference page.
    if (data[0] & 1) {
        page = input;
    } else {
        // The length leaves out the string literal's closing NUL.
        const size_t good = sizeof kHistoryPage - 1;
        // cut runs from 0 to good inclusive, so the input can land before the first byte or after
        // the last; a 10-byte input with a 1000-byte page gives cut 10.
        const size_t cut = input.size() % (good + 1);
        page.assign(kHistoryPage, cut);
        page += input;
        // Appending the rest of the reference page after the input keeps every byte of that page
        // in the result.
        page.append(kHistoryPage + cut, good - cut);
    }
    CAuctionItem a(false);
    a.SetItemNumber("256012345678");
    // "me_user" is the bidder name in the reference page's first bid row, so the page's own rows
    // name the record's user.
    a.SetSnipeUser("me_user", false);
    a.quantity = 0;
    // Bit 1 of the first byte sets the last argument; the result is ignored, so only crashes and
    // sanitizer reports count as failures.
    ParseBidStatusMessage(page, a, (data[0] & 2) != 0);
    return 0;
}
