#pragma once
// Connects the auction manager to the program's request queue.
#include "engine/AuctionRequestQueue.h"

class CManagerQueue;

class CAuctionQueueAdapter : public IAuctionRequestQueue {
public:
    explicit CAuctionQueueAdapter(CManagerQueue& queue) : queue_(queue) {}

    bool AddRequest(int source, int type, CAuctionItem* auction, qv::MessageTarget* window, int priority,
                    int message, int argument1, int value, int argument2,
                    const std::vector<RequestLink>& chain) override;
    bool IsBidQueued(CAuctionItem* auction, int type) override;
    int CountGroupBidRequests(int group, CAuctionItem* leaveOut) override;
    // The queue removes an auction's requests all at once: its waiting requests
    // go and running ones lose their chained requests. The next scan queues the
    // refreshes it still needs; a running bid is refused by its serial.
    int DropBidRequests(CAuctionItem* auction) override;

private:
    CManagerQueue& queue_;
};
