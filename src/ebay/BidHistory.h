#pragma once
// The bid-history page of an auction: the status box eBay shows the
// signed-in user, and the list of bids, purchases or offers, from which the
// auction's high bidder is decided. Four generations of the page's HTML are
// read, newest first.
#include <memory>
#include <string>
#include <vector>

#include "core/Object.h"
#include "core/ResultCodes.h"

class CAuctionItem;

// What a history table lists.
enum BidHistoryKind : int {
    kHistoryUnknown = -1,
    kHistoryOldBids = 0,
    kHistoryPurchases = 1,
    kHistoryOffers = 2,
    kHistoryOfferRetractions = 3,
    kHistoryBids = 4,
};
// "PURCHASE", "OFFER", "OFF_RETR", "BIDS", or "UKNOWN" for any other value.
const char* BidHistoryKindName(int kind);

// One row of a history table.
class CBidHistory : public CObject {
public:
    ~CBidHistory() override = default;
    std::string bidder;  // as shown, URL-decoded; "private listing" when anonymised
    int kind = kHistoryUnknown;
    int feedback = -1;
    int quantity = 0;
    int secondQuantity = 0;
    double price = 0;
    int accepted = 0;
};

// The rows of one page in page order, with what the page said around them.
class CBidHistoryArr : public CObject {
public:
    CBidHistoryArr() = default;
    CBidHistoryArr(CBidHistoryArr&&) = default;
    CBidHistoryArr& operator=(CBidHistoryArr&&) = default;
    ~CBidHistoryArr() override = default;
    CBidHistory& Add(int kind);
    std::vector<std::unique_ptr<CBidHistory>> rows;
    int status = 0;               // ItemStatusCode of the status box
    int quantityWantedColumn = 0;  // the table has a "Qty Wanted" heading
};


// 0, 261 (bidders hidden, sign-in page, or no history title) or 279
// (verification page). hiddenIsError makes anonymised bidders an error.
int ParseBidStatusMessage(std::string& page, CAuctionItem& auction, bool hiddenIsError);

int ParseBidHistoryLabelLayout(std::string& page, CAuctionItem& auction, bool hiddenIsError, CBidHistoryArr& history);
int ParseBidHistoryClassicLayout(std::string& page, CAuctionItem& auction, bool hiddenIsError,
                                 CBidHistoryArr& history);
int ParseBidHistoryGreyLayout(std::string& page, CAuctionItem& auction, bool hiddenIsError, CBidHistoryArr& history);
int ParseBidHistoryTableLayout(std::string& page, CAuctionItem& auction, bool hiddenIsError, CBidHistoryArr& history);

// Sets the auction's high bidder, his feedback and the my-bid mark from the rows.
int DecideHighBidder(const CBidHistoryArr& history, CAuctionItem& auction, bool hiddenIsError);
