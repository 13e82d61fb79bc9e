#pragma once
// The decisions of the multiple bid dialog, free of widgets: which auctions
// take part, the price range and currency, the price per auction, the web-snipe
// limit and the checks on the input before anything is placed.
#include <string>
#include <vector>

class CAuctionItem;

// What the dialog's range computation found.
struct MultipleBidRange {
    int currency = 0;  // -1: the counted auctions use different currencies
    int lowest = 0;    // cents
    int highest = 0;   // cents
    bool allFixedPrice = false;  // every auction read from eBay is a fixed-price listing (an empty list too)
    bool onlyUnread = false;  // nothing takes a bid, and some auctions were never read from eBay
};

// No page of the auction has been read: no currency, and either no end time
// (the null or far time) or only eBay's missing page (which reads nothing).
bool IsNeverRead(const CAuctionItem* auction);
// An open auction that is no fixed-price listing and was read from eBay.
bool IsEligibleForMultipleBid(const CAuctionItem* auction);
MultipleBidRange ComputeBidRange(const std::vector<CAuctionItem*>& auctions, bool withoutBidOnly);

// Why the dialog closes at once: different currencies first, then every
// auction read from eBay being a fixed-price listing, then nothing to bid on
// but auctions never read; nullptr when there is something to bid on.
const char* MultipleBidOpeningRefusal(const MultipleBidRange& range);
constexpr const char* kMultipleBidMixedCurrencies =
    "Can not place multiple bids on auctions in different currencies.";

// The web box: 0 none of the eligible auctions is a web snipe, 1 all, 2 some
// (each then keeps its own choice).
int InitialWebState(const std::vector<CAuctionItem*>& auctions, int webMode);

bool IsBidButtonEnabled(const std::string& account, const std::string& password, const std::string& reentered,
                        int maxBidCents);

struct MultipleBidInput {
    bool includesShipping = false;
    bool instant = false;
    bool withoutBidOnly = true;
    int webState = 0;  // 0, 1, 2 (indeterminate)
    int maxBidCents = 0;
    int minutes = 0;
    int seconds = 0;
    int LeadSeconds() const { return minutes * 60 + seconds; }
};

// The bid less the shipping cost when the bid includes it; the negative
// shipping codes (free, calculated, digital, pick-up) subtract nothing.
int MultipleBidPrice(const CAuctionItem* auction, int maxBidCents, bool includesShipping);

struct PlannedBid {
    CAuctionItem* auction;
    int price;  // cents
    bool web;
};

struct MultipleBidPlan {
    std::vector<PlannedBid> bids;
    int pendingWebSnipes = 0;      // the pending web snipes with the new ones
    bool webLimitReached = false;  // nothing may be placed
};

// pendingWeb: the auctions that already have a pending web snipe.
MultipleBidPlan PlanMultipleBid(const std::vector<CAuctionItem*>& auctions, const MultipleBidInput& input,
                                const std::vector<const CAuctionItem*>& pendingWeb);

// Problems with the input that stop the dialog before any question.
enum MultipleBidInputProblem {
    MBI_OK = 0,
    MBI_NO_AMOUNT,         // zero or negative
    MBI_AMOUNT_TOO_LARGE,  // no whole number of cents fits
    MBI_ZERO_LEAD,         // a snipe 0:00 before the end would never be placed
};
MultipleBidInputProblem CheckMultipleBidInput(double amount, const MultipleBidInput& input);
const char* MultipleBidProblemText(MultipleBidInputProblem problem);
