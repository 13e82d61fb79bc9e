#pragma once
// Readers of the pages eBay answers a bid or a Buy It Now with. eBay sends no
// status for these: the words on the page decide. Each reader turns the page
// into one result code and stores on the auction what the next step needs
// (address, post body and key of the next request) and what the user sees
// (last result, high-bidder state). The page is read with the auction's lock
// free: the lock is taken only to read a field of the auction and to store.
// When it cannot be taken nothing is stored and the code is still returned.
#include <functional>
#include <string>
#include <string_view>

class CAuctionItem;

// Readers of the item page that the bid readers fall back on. The program
// wires the item-page readers in; without them the fallbacks find nothing.
struct BidPageFallbacks {
    // The status box above the item as an item status code (0 when none).
    std::function<int(std::string_view page)> readStatusMessage;
    // True when the page says the listing has ended.
    std::function<bool(std::string_view page)> itemEndedNotice;
};
void SetBidPageFallbacks(BidPageFallbacks fallbacks);

// Scheme and host of the US site that the operation buttons' relative
// addresses are resolved against.
void SetBidFlowOrigin(const std::string& origin);
std::string GetBidFlowOrigin();

// The review page of the bid flow: 400 prepared, 410-456, 443, 480, 562, 205.
int ParseBidFlowPage(std::string page, CAuctionItem& auction, int recordLastResult);
// The page after the bid post: 500-580.
int ParseBidResultPage(std::string page, CAuctionItem& auction);
// The Buy It Now review page: 400-490, 0, 205, 206.
int ParseBuyItNowReviewPage(std::string page, CAuctionItem& auction);
// The page after the Buy It Now commit: 500-580.
int ParseBuyItNowResultPage(std::string page, CAuctionItem& auction);

// Final-step code from the item's status box: 500, 510, 563, 564 or 580.
int BidOutcomeFromStatusMessage(std::string_view page, CAuctionItem& auction);
// Code of an error box's text: 410-456, 562 or 480.
int ClassifyBidFlowError(std::string_view text);
// 410 when the page asks for a higher bid, else 480.
int MinimumBidMessage(std::string_view page);
// The amount of the "(Enter ..." hint, 0 when none.
double MinimumBidFromPage(std::string_view page);
