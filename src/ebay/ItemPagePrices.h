#pragma once
// Money and count values of an item page: current, Buy It Now and sold
// prices, bid count, quantities available, sold and remaining, and the
// shipping cost the item page shows.
#include <string>
#include <string_view>

class CAuctionItem;

// 0 when a current price (with its currency) was read, else 205: a price
// element whose amount is 0 or unreadable reads nothing.
int ParseItemPrices(std::string_view page, CAuctionItem& auction);
// A price text out of a price element; false when none could be produced.
bool PriceTextFromElement(std::string_view element, std::string& text);
// Bid count and quantities; listingStatus 7 means out of stock. Sets the
// page flags of ItemPage.h for what it read.
void ParseBidsAndQuantity(std::string_view page, CAuctionItem& auction, int listingStatus, int& pageFlags);
// The same, told whether the page is of today's layouts (IsUxLayout).
void ParseBidsAndQuantity(std::string_view page, CAuctionItem& auction, int listingStatus, int& pageFlags, bool ux);
// The quantity an availability text states, or -1; result is 0 when one was
// recognised, else 205; more is set for "more than".
int QuantityFromText(std::string text, int& more, std::string_view page, int& result);
// The fshippingCost amount; 0 when one was read, else 205.
int ParseItemShippingCost(std::string_view page, CAuctionItem& auction);
