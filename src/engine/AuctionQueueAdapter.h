#pragma once
// Connects the auction manager to the program's request queue.
#include "engine/AuctionRequestQueue.h"

class CManagerQueue;

class CAuctionQueueAdapter : public IAuctionRequestQueue {
public:
    explicit CAuctionQueueAdapter(CManagerQueue& queue) : queue_(queue) {}

    bool AddRequest(int source, int type, CAuctionItem* auction, qv::MessageTarget* window, int priority, int message,
                    int argument1, int value, int argument2, const std::vector<RequestLink>& chain) override;
    bool IsBidQueued(CAuctionItem* auction, int type) override;
    int CountGroupBidRequests(int group, CAuctionItem* leaveOut) override;
    // The queue removes requests only all at once per auction; a waiting bid of a
    // cancelled auction is refused instead when a worker takes it (bid serial).
    int DropBidRequests(CAuctionItem*) override { return 0; }

private:
    CManagerQueue& queue_;
};
