// Runs the readers of the bid flow, bid result and Buy It Now pages over
// arbitrary pages and over real pages cut short or with arbitrary bytes
// spliced in, with the item-page readers they fall back on plugged in. Every
// reader must give one of its own codes and never store an address that
// would send the bid over plain http.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ParserFuzzSetup.h"
#include "core/AuctionItem.h"
#include "ebay/BidResultPage.h"
#include "ebay/ItemPage.h"
#include "ebay/ItemStatus.h"

namespace {

// Pages of the shapes eBay answers with; the splice modes start from them.
const char* const kPages[] = {
    // Review page with the escaped confirm button.
    "<html><head><title>Review your bid</title></head><body><script>var cfg={\\\"csrfToken\\\":\\\"TOK:1\\\"};"
    "var h=\"<button id=confirm_button class=btn data-fallback=\\\"http://offer.ebay.com/bfl/confirm?item=1\\\" "
    "data-postdata='{\\\"item\\\":\\\"1\\\",\\\"decimalPrecision\\\":2}'>Confirm bid</button>\";</script>"
    "<button data-type=OPERATION data-url=/bfl/op?i=1 data-postdata='{\\\"b\\\":2}'>Go</button>"
    "<div id=STATUS_MSG><div id=statusmsg><span>You must bid at least US $16.00</span></div></div>"
    "<div class=app-block-error__content><p>Buyer requirements</p></div></body></html>",
    // Bid result page with the error span, the hint and the retry form.
    "<html><head><title>Bid</title></head><body><span class=\"error\">Your maximum bid: US $1.00</span>"
    "<li class=\"smsgb pbdB\">Enter US $5.00 or more</li><div class=\"sml-cnt\">enter more than</div>"
    "Increase your maximum bid (Enter <span style=\"font-weight:bold\">US $1,250.00</span> or more)"
    "<div class=\"msgPad\"><span class=\"msgTextAlign\">You're the high bidder on this item.</span></div>"
    "<form name=\"reviewbid\" method=\"post\" action=\"https://offer.ebay.com/ws/eBayISAPI.dll\">"
    "<input type=\"hidden\" name=\"item\" value=\"1\"><input type=\"text\" name=\"maxbid\" value=\"\"></form>"
    "Attention Buyer <input name=\"firedFilterId\" value=\"7\"></body></html>",
    // Buy It Now review page.
    "<html><head><title>Review and Commit to Buy</title></head><body><h1>Buy It Now</h1>"
    "<input type=\"hidden\" name=\"uiid\" value=\"U-1\"><input name=\"uiid\" VALUE=\"U-2\">"
    "<form name=\"reviewbin\" method=\"post\" action=\"https://offer.ebay.com/ws/eBayISAPI.dll\">"
    "<input type=\"hidden\" name=\"uiid\" value=\"U-3\"><input type=\"hidden\" name=\"item\" value=\"1\">"
    "<input type=\"submit\" value=\"Commit to Buy\"></form></body></html>",
};

bool IsPrepareCode(int r) { return r == 0 || r == 205 || r == 206 || (r >= 400 && r <= 490) || r == 562; }
bool IsFinalCode(int r) { return r >= 500 && r <= 580; }

std::string MakePage(uint8_t how, const std::string& input) {
    const std::string base = kPages[how % 3];
    const int mode = (how >> 2) % 4;
    if (mode == 0) return input;
    size_t cut = base.size();
    if (input.size() >= 2)
        cut = (static_cast<size_t>(static_cast<uint8_t>(input[0])) << 8 | static_cast<uint8_t>(input[1])) %
              (base.size() + 1);
    std::string page = base.substr(0, cut);
    if (mode == 2) page += input;
    if (mode == 3) page += input + base.substr(cut);
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpParserFuzzing();
    BidPageFallbacks fallbacks;
    fallbacks.readStatusMessage = [](std::string_view page) { return ReadStatusMessage(page); };
    fallbacks.itemEndedNotice = [](std::string_view page) {
        int listingStatus = 0;
        return ParseItemEndedNotice(page, listingStatus);
    };
    SetBidPageFallbacks(fallbacks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string page = MakePage(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    CAuctionItem a(false);
    a.SetItemNumber("256012345678");
    a.SetSnipeUser("bob", false);
    a.maxBid = 1550;
    a.bidQuantity = 2;
    int r = 0;
    switch ((data[0] >> 4) % 7) {
        case 0:
        case 1:
            r = ParseBidFlowPage(page, a, data[0] & 1);
            if (!IsPrepareCode(r) || r == 0 || r == 206) std::abort();
            if (a.Extras().bidPageText1.compare(0, 7, "http://") == 0) std::abort();
            break;
        case 2:
            r = ParseBidResultPage(page, a);
            if (!IsFinalCode(r)) std::abort();
            break;
        case 3:
            r = ParseBuyItNowReviewPage(page, a);
            if (!IsPrepareCode(r)) std::abort();
            if (r != 400 && a.Extras().buyItNowKey[0] != '\0') std::abort();
            break;
        case 4:
            r = ParseBuyItNowResultPage(page, a);
            if (!IsFinalCode(r)) std::abort();
            break;
        case 5:
            r = ClassifyBidFlowError(page);
            if (!IsPrepareCode(r) || r == 0 || r == 205 || r == 206 || r == 490) std::abort();
            if (MinimumBidMessage(page) != 410 && MinimumBidMessage(page) != 480) std::abort();
            break;
        default:
            MinimumBidFromPage(page);
            break;
    }
    return 0;
}
