#pragma once
// The status box that eBay shows the signed-in user on an item page, and the
// bookkeeping done when eBay says that an item page is missing.
#include <string>
#include <string_view>

class CAuctionItem;

// What a status box states. Bit 1 marks a good outcome for the user, bit 2 a
// bad one; the higher bits name the case.
enum ItemStatusCode : int {
    kStatusNone = 0,
    kStatusBought = 17,
    kStatusHighBidder = 33,
    kStatusWon = 65,
    kStatusOutbid = 258,
    kStatusOutbidSold = 514,
    kStatusNotWon = 1026,
    kStatusOfferDeclined = 2050,
    kStatusListingEnded = 4096,
    kStatusHighBidderReserveNotMet = 8194,
};
constexpr int kStatusGoodBit = 1;
constexpr int kStatusBadBit = 2;

// Reads the status box of an item page; kStatusNone when there is none or its
// text is not known. The auction is not read.
int ReadStatusMessage(std::string_view page, const CAuctionItem* auction = nullptr);
// True when the page holds the start of any status box (shown or not).
bool HasStatusBox(std::string_view page);
// The code of a status box's text (any case); kStatusNone when not known.
int StatusCodeOfText(std::string text);

// Records that eBay no longer shows the item: stamps the refresh, counts the
// miss (the first miss fixes an unset end time at eBay's now) and returns 220.
int MarkItemPageMissing(CAuctionItem& auction);
