// Runs the item page reader over arbitrary pages and over a real page cut
// short or with arbitrary bytes spliced into it. A page that fails must leave
// the listing fields of the record as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ParserFuzzSetup.h"
#include "core/AuctionItem.h"
#include "ebay/ItemPage.h"

namespace {

// An auction page of the 2014 layout that parses completely.
const char kGoodPage[] =
    "<html><head><title>Nikon F3 Camera | eBay</title></head><body>"
    "<div id=\"mainContent\"><b class=\"g-hdn\">Item</b><h1 id=\"itemTitle\"><span class=\"g-hdn\">Details "
    "about</span>Nikon F3 Camera</h1>"
    "<div class=\"msgPad\"><span class=\"msgTextAlign\">You've been outbid.</span></div>"
    "<div class=\"u-flL lable\">Current bid:</div><div class=\"u-flL w29 vi-price\"><span "
    "id=\"prcIsum_bidPrice\">US $152.50</span></div>"
    "<a href=\"https://www.ebay.com/bfl/viewbids/256012345678?item=1\"><span id=\"qty-test\">12</span></a>"
    "<span id=\"qtySubTxt\">More than 10 available</span>{\"totalQty\":5,\"remainingQty\":2,\"qtyPurchased\":1,"
    "<a id=\"bidBtn_btn\">Bid</a><span class=\"vi-tm-left\"><span id=\"bb_tlft\">Dec 20, 2026</span> "
    "<span>18:30:00 PST</span></span><span class=\"vi-buybox-watchcount\">37</span>"
    "<span id=\"fshippingCost\"><span>$12.95</span></span><div class=\"vi-shp-pdg-rt\">Worldwide</div>"
    "<div class=\"si-content\"><a href=\"https://myworld.ebay.com/seller1?t=1\"><span class=\"mbg-nw\">seller1"
    "</span></a><a href=\"/ws/eBayISAPI.dll?ViewFeedback&amp;userid=seller1\">4821</a><div "
    "id=\"si-fb\">99.7%&nbsp;Positive feedback</div></div>"
    "<div id=\"why2buy\"><div class=\"w2b-brdr\"><span class=\"w2b-head\">9</span> watchers</div></div>"
    "</div></body></html>";

bool SameListing(const CAuctionItem& a, const CAuctionItem& b) {
    return std::strcmp(a.title, b.title) == 0 && std::strcmp(a.seller, b.seller) == 0 &&
           std::strcmp(a.location, b.location) == 0 && std::strcmp(a.shipsTo, b.shipsTo) == 0 &&
           std::strcmp(a.pictureUrl, b.pictureUrl) == 0 && std::strcmp(a.highBidder, b.highBidder) == 0 &&
           a.currentPrice == b.currentPrice && a.buyItNowPrice == b.buyItNowPrice && a.bidCount == b.bidCount &&
           a.quantity == b.quantity && a.quantitySold == b.quantitySold && a.listingKind == b.listingKind &&
           a.listingType == b.listingType && a.endTime == b.endTime && a.watchers == b.watchers &&
           a.shippingCost == b.shippingCost && a.itemFlags == b.itemFlags && a.lastUpdate == b.lastUpdate &&
           a.retryCount == b.retryCount;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpParserFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string page;
    const int how = data[0] % 4;
    if (how == 0) {
        page = input;
    } else {
        // The real page cut at a point the input chooses, the input spliced in there.
        const size_t good = sizeof kGoodPage - 1;
        size_t cut = good;
        if (input.size() >= 2) cut = (static_cast<size_t>(static_cast<uint8_t>(input[0])) << 8 |
                                      static_cast<uint8_t>(input[1])) % (good + 1);
        page.assign(kGoodPage, cut);
        if (how == 2) page += input;
        if (how == 3) page += std::string(kGoodPage + cut, good - cut).substr(input.size() % (good - cut + 1));
    }

    CAuctionItem a(false);
    a.SetItemNumber("256012345678");
    a.siteCode = data[0] & 0x10 ? 1 : 0;
    a.SetSnipeUser("seller1", false);
    const CAuctionItem before = a;
    const int mode = (data[0] >> 5) % 3;
    const int result = ParseItemPage(page, a, mode);
    // Pages that fail part way change nothing; error pages only the bookkeeping of a miss.
    if ((result == 204 || result == 205) && mode == 0 && !SameListing(before, a)) std::abort();
    if ((result == 219 || result == 263 || result == 268 || result == 269 || result == 275) && !SameListing(before, a))
        std::abort();
    return 0;
}
