#pragma once
// Connects the auction manager to the program's request queue.
#include "engine/AuctionRequestQueue.h"

class CManagerQueue;

class CAuctionQueueAdapter : public IAuctionRequestQueue {
public:
    explicit CAuctionQueueAdapter(CManagerQueue& queue) : queue_(queue) {}

    bool AddRequest(int source, int type, CAuctionItem* auction, qv::MessageTarget* window, int priority,
                    int message, int argument1, int value, int argument2,
                    const std::vector<RequestLink>& chain, uint64_t releaseTick) override;
    bool IsBidQueued(CAuctionItem* auction, int type) override;
    int CountGroupBidRequests(int group, CAuctionItem* leaveOut) override;
    // Only the waiting bid requests go; refreshes stay. A running bid is
    // refused by its serial.
    int DropBidRequests(CAuctionItem* auction) override;
    bool TakeBackDripFed(CAuctionItem* auction) override;

private:
    CManagerQueue& queue_;
};
