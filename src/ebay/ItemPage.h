#pragma once
// The item page reader: turns the public HTML of an eBay item into the fields
// of its auction record. Every value is taken from the first of several page
// layouts that yields it; values no layout yields are left as they were.
#include <string>
#include <string_view>

class CAuctionItem;

// Bits the quantity reader leaves for the listing-format reader during one parse.
enum ItemPageFlag : int {
    kPageBidCountRead = 1,
    kPageQuantitySoldRead = 2,
    kPageQuantityRead = 4,
    kPageRemainingRead = 8,
};

// Listing status given by the item's message block.
constexpr int kListingOutOfStock = 7;

// Parses a downloaded item page into the auction. The page is normalised in
// place. Mode 2 lets a closed item be parsed as open again; any non-zero
// mode lets a failed parse restore a saved closed state. A parse that fails
// part way leaves the record as it was (apart from the missing-page and site
// bookkeeping the result codes describe).
int ParseItemPage(std::string& page, CAuctionItem& auction, int mode);

// The parser proper, writing straight into the auction; state is the
// auction's state word, which becomes closed (4096) when the page says so.
int ParseItemPageText(std::string& page, CAuctionItem& auction, int& state, int& pageFlags);

// True when the item's message block says the listing has ended; listing
// status receives 0 or kListingOutOfStock.
bool ParseItemEndedNotice(std::string_view page, int& listingStatus);
// The first of the item message blocks, taken whole.
bool FindItemMessageBlock(std::string_view page, std::string& element);

// Listing kind and type flags; ux says the page is of today's layouts
// (IsUxLayout), decided by the reader itself when not given.
int ParseListingFormat(std::string_view page, int state, CAuctionItem& auction, int pageFlags);
int ParseListingFormat(std::string_view page, int state, CAuctionItem& auction, int pageFlags, bool ux);
// 0 title found, 1 a title element was found but empty, 205 none.
int ParseItemTitle(std::string_view page, std::string& title, const CAuctionItem& auction);
void CleanTitleText(std::string& title, const CAuctionItem& auction);
// The address behind the place-bid button; 0 or 205.
int ParsePlaceBidUrl(std::string_view page, std::string& address);
