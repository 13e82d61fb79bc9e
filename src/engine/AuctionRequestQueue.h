#pragma once
// What the auction manager needs of the request queue: adding a request with
// the requests chained behind it, and the questions the bid rules ask.
#include <cstdint>
#include <vector>

#include "engine/RequestTypes.h"
#include "platform/MessageTarget.h"

class CAuctionItem;

// One request of a chain: queued when the request before it completes.
struct RequestLink {
    int type = 0;
    int priority = 0;
    int message = 5;
    int argument1 = 0;
    int argument2 = 0;
    CAuctionItem* auction = nullptr;  // null: the auction of the main request
};

class IAuctionRequestQueue {
public:
    virtual ~IAuctionRequestQueue() = default;
    // Adds a request (thread affinity -1, under the queue lock); chain runs after
    // it, first to last. False when no new request was made (a duplicate, or refused).
    // A bid with a release tick leaves when the program clock's ticks reach it.
    virtual bool AddRequest(int source, int type, CAuctionItem* auction, qv::MessageTarget* window,
                            int priority, int message, int argument1, int value, int argument2,
                            const std::vector<RequestLink>& chain, uint64_t releaseTick = 0) = 0;
    // True when a request of that type was queued for the auction's current bid moment.
    virtual bool IsBidQueued(CAuctionItem* auction, int type) = 0;
    // Bid, Buy It Now and prepare-bid requests waiting or running for the group's
    // auctions (every auction when group is 0), leaving out one auction.
    virtual int CountGroupBidRequests(int group, CAuctionItem* leaveOut) = 0;
    // Deletes the auction's waiting bid, Buy It Now and prepare-bid requests.
    virtual int DropBidRequests(CAuctionItem* auction) = 0;
    // Takes the auction's plain refresh back out of the drip feed. True when
    // no other request stands for it: its request state is then 0.
    virtual bool TakeBackDripFed(CAuctionItem* auction) { return false; }
};
