// Runs the item page reader over arbitrary pages and over a real page (of the
// 2014 layout or of today's x-/ux- layout) cut short or with arbitrary bytes
// spliced into it. A page that fails must leave the listing fields of the
// record as they were; the seller's description never changes a value.
// Its seeds (fuzz/seeds/fuzz_item_page) are the x- page with a title that
// names eBay's markers: class and test-id names, "-_bidPrice", an end-time
// text, the ended texts, the listing status and the timer's data; and the x-
// page with the older layouts' phrases (error texts, status boxes, classified
// and other-site notices, seller, quantity, payment and reserve texts, a
// picture box and an og:image meta with an address of their own, a ships-to
// text) in its title, meta description, an item specific and the listing's data.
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

// An auction page of the x-/ux- layout (attributes unquoted, comments of the
// page's templates, script data of the buy box, the timer and the listing)
// that parses completely; its description imitates eBay's markers.
const char kGoodUxPage[] =
    "<!DOCTYPE html><html lang=en><head><title>Vintage Silk Tie | eBay</title></head><body>"
    "<div data-testid=d-statusmessage class=\"vim d-statusmessage\"></div>"
    "<div class=\"vim x-item-title\"><h1 class=x-item-title__mainTitle><span class=ux-textspans><!--F#f_7[0]-->"
    "Vintage Silk Tie<!--F/--></span></h1></div>"
    "<div data-testid=ux-seller-section class=ux-seller-section><ul><li><div "
    "class=ux-seller-section__item--seller><a href=https://www.ebay.com/usr/seller1?_trksid=p1><span>seller1</span>"
    "</a><span> (</span><a href=https://www.ebay.com/fdbk/feedback_profile/seller1><span>1880</span></a><span>) "
    "</span></div></li></ul></div>"
    "<div class=\"vim x-bid-price\" data-testid=x-bid-price><div class=x-label><span>Current bid:</span></div>"
    "<div class=x-price-primary><span itemprop=price content=14.99><!--F#0--><span class=ux-textspans>US $14.99"
    "<!--F/--></span></span></div><div class=x-bid-count><a href=https://www.ebay.com/bfl/viewbids/256012345678>"
    "<span class=ux-textspans>1 bid</span></a></div></div>"
    "<div class=\"vim x-bin-price\"><div class=x-price-primary><span class=ux-textspans>EUR 1.234,50</span></div>"
    "</div>"
    "<div class=d-quantity__availability><div><span>2 available</span><span> / </span><span>31 sold</span></div>"
    "</div>"
    "<div class=\"ux-labels-values ux-labels-values--shipping\"><div class=ux-labels-values__labels><span>Postage:"
    "</span></div><div class=ux-labels-values__values><div><span>Free</span></div></div></div>"
    "<div class=\"vim d-item-description\" data-testid=d-item-description><div class=x-price-primary><span>US $0.01"
    "</span></div><div data-testid=d-statusmessage><span>This listing sold on Sun, Jul 26.</span></div><script>"
    "{\"TimerModel\":{\"endTime\":{\"value\":\"2020-12-14T13:00:00.000Z\"}}}</script></div>"
    "<script>$vim_C=[{\"BUY_BOX\":{\"_type\":\"BuyBoxModule\",\"bidInfo\":{\"bidCount\":{\"value\":1}}},"
    "\"sellerUserName\":\"seller1\",\"listingId\":\"256012345678\"}]</script>"
    "<script>{\"_type\":\"TimerModel\",\"endTime\":{\"value\":\"2020-12-20T03:30:01.000Z\"}}</script>"
    "</body></html>";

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
        // A real page cut at a point the input chooses, the input spliced in there.
        const bool ux = data[0] & 0x04;
        const char* good = ux ? kGoodUxPage : kGoodPage;
        const size_t length = ux ? sizeof kGoodUxPage - 1 : sizeof kGoodPage - 1;
        size_t cut = length;
        if (input.size() >= 2) cut = (static_cast<size_t>(static_cast<uint8_t>(input[0])) << 8 |
                                      static_cast<uint8_t>(input[1])) % (length + 1);
        page.assign(good, cut);
        if (how == 2) page += input;
        if (how == 3) page += std::string(good + cut, length - cut).substr(input.size() % (length - cut + 1));
    }

    CAuctionItem a(false);
    a.SetItemNumber("256012345678");
    a.siteCode = data[0] & 0x10 ? 1 : 0;
    a.SetSnipeUser("seller1", false);
    const CAuctionItem before = a;
    const int mode = (data[0] >> 5) % 3;
    const bool whole = how != 0 && page == ((data[0] & 0x04) ? kGoodUxPage : kGoodPage);
    const int result = ParseItemPage(page, a, mode);
    // The whole x- page: its description's price and notice are never read.
    if (whole && (data[0] & 0x04) && (result != 0 || a.currentPrice != 1499 || a.listingStatus != 1))
        std::abort();
    // Pages that fail part way change nothing; error pages only the bookkeeping of a miss.
    if ((result == 204 || result == 205) && mode == 0 && !SameListing(before, a)) std::abort();
    if ((result == 219 || result == 263 || result == 268 || result == 269 || result == 275) && !SameListing(before, a))
        std::abort();
    return 0;
}
