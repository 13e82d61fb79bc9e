/*
 * Reads the status message eBay shows the signed-in user on an item page and records an item page
 * that could not be found. ReadStatusMessage takes the first element matching a kStatusBoxes entry
 * and extracts its text. StatusCodeOfText lowercases that text and maps it through kStatusTexts to
 * a status code. MarkItemPageMissing stamps the item's update time, counts consecutive misses and
 * stores the failure result.
 */
#include "ebay/ItemStatus.h"

#include <string>
#include <utility>

#include "core/AuctionItem.h"
#include "core/ResultCodes.h"
#include "core/Values.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/EbayDates.h"
#include "ebay/ParserText.h"

namespace {

struct StatusBox {
    const char* begin;
    const char* end;
};
// Each entry is an element's opening marker and the closing tag that ends it; ReadStatusMessage
// tries them in this order.
constexpr StatusBox kStatusBoxes[] = {
    {"class=\"msgTextAlign", "</span>"},
    {"id=\"v4-1-msg\"", "</div>"},
    {"id=\"vi-container", "</div>"},
    {"class=\"vi-tm-pbt10", "</div>"},
};

struct StatusText {
    const char* text;
    int code;
};
// Tested in this order; the first text found gives the code.
constexpr StatusText kStatusTexts[] = {
    {"you're the highest bidder", kStatusHighBidder},
    {"you're the high bidder", kStatusHighBidder},
    {"you bought this item", kStatusHighBidder},
    {"you have purchased more than", kStatusHighBidder},
    {"has turned down your offer of", kStatusOfferDeclined},
    {"you've been outbid.", kStatusOutbid},
    {"ou won this auction.", kStatusWon},
    {"you didn't win this auction.", kStatusNotWon},
    {"you didn't win this item", kStatusNotWon},
    {"accepted your offer of", kStatusWon},
    {"you are the high bidder on this item, but the reserve was not met", kStatusHighBidderReserveNotMet},
    {"idding has ended on this", kStatusListingEnded},
    {"this buy it now listing has ended", kStatusListingEnded},
    {"he listing you're looking for has ended", kStatusListingEnded},
    {"this listing was ended by the seller", kStatusListingEnded},
};

// Request type of the item-page refresh.
constexpr int kRequestRefreshItem = 703;

}  // namespace

bool HasStatusBox(std::string_view page) {
    for (const StatusBox& box : kStatusBoxes)
        if (ebay::text::Contains(page, box.begin)) return true;
    return false;
}

// Only the first box found in kStatusBoxes order is read: if its text states no known status,
// kStatusNone is returned even when a later box would have matched.
int ReadStatusMessage(std::string_view page, const CAuctionItem*) {
    std::string element;
    bool found = false;
    for (const StatusBox& box : kStatusBoxes) {
        if (ebay::text::PageElement(page, element, box.begin, box.end, nullptr, 0, true) == ebay::kFound) {
            found = true;
            break;
        }
    }
    if (!found) return kStatusNone;
    std::string text;
    HtmlElementText(element, text);
    return StatusCodeOfText(std::move(text));
}

// Matching is case-insensitive because the text is lowered first; "You've been outbid." becomes
// "you've been outbid." and gives kStatusOutbid.
int StatusCodeOfText(std::string text) {
    ebay::text::LowerInPlace(text);
    for (const StatusText& s : kStatusTexts)
        if (ebay::text::Contains(text, s.text)) return s.code;
    return kStatusNone;
}

int MarkItemPageMissing(CAuctionItem& auction) {
    auction.SetUpdateRequested(false);
    auction.SetLastUpdateTime(CTime::GetCurrentTime(), 0);
    // Only on the first miss is an unset end time filled with eBay's current time, and only when
    // that time is known; later misses just increase the count.
    if (auction.missingPageCount == 0) {
        CTime ebayNow;
        if (!IsTimeSet(auction.endTime) && GetEbayNowIfKnown(nullptr, ebayNow)) auction.SetEndTime(ebayNow);
        auction.missingPageCount = 1;
    } else {
        auction.missingPageCount = auction.missingPageCount + 1;
    }
    // The failure is stored under the item-refresh request type, and the same code is returned to
    // the caller.
    auction.SetLastResult(kRequestRefreshItem, RC_ITEM_NUMBER_INCORRECT, 0, false);
    return RC_ITEM_NUMBER_INCORRECT;
}
