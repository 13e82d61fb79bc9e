#pragma once
// The seller's account status page (eBay fees of one sold item) and an item's
// shipping page (its shipping cost when the item page does not show it).
#include <string>

class CAuctionItem;

// 0 read, 205 no transaction table, 267 not signed in. The page is cleaned in place.
int ParseSellerAccountPage(std::string& page, CAuctionItem& auction);
// 0 stored, 276 no shipping text recognised.
int ParseShippingRates(std::string& page, CAuctionItem& auction);
