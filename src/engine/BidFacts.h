#pragma once
// What the data file keeps of an auction's bid, to tell whether what the
// engine learnt changed it and must be saved as soon as a user's change.
class CAuctionItem;

// The bid's state (placed, outbid, won, lost, ended, held by the web-snipe
// service), the bid and its result. The price is not among them: a refresh
// that finds only a new price is left to the periodic save.
struct BidFacts {
    int state = 0;
    int flags = 0;
    int bidType = 0;
    int maxBid = 0;
    int bidQuantity = 0;
    int quantityWon = 0;
    bool operator==(const BidFacts&) const = default;
};

// The auction's facts under its lock; empty ones for no auction.
BidFacts BidFactsOf(CAuctionItem* auction);
