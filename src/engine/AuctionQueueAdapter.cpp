/*
 * Forwards the auction manager's queue calls to CManagerQueue, filling its extra arguments with
 * fixed values. AddRequest first turns the flat list of links into linked requests.
 */
#include "engine/AuctionQueueAdapter.h"

#include "core/AuctionItem.h"
#include "engine/ManagerQueue.h"
#include "engine/Request.h"

bool CAuctionQueueAdapter::AddRequest(int source, int type, CAuctionItem* auction, qv::MessageTarget* window,
                                      int priority, int message, int argument1, int value, int argument2,
                                      const std::vector<RequestLink>& chain, uint64_t releaseTick) {
    // Built from the last link back, so each request owns the one after it.
    CRequest* next = nullptr;
    // The walk runs back from the last link: for links A, B and C, C is made with next null, then
    // B pointing to C, then A pointing to B, which leads the chain handed to the queue. A link
    // without its own auction takes the main one.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        CAuctionItem* object = it->auction ? it->auction : auction;
        next = new CRequest(source, it->type, object, window, it->priority, -1, it->message, it->argument1,
                            it->argument2, next);
    }
    // The queue takes the chain over whether or not it makes a request.
    return queue_.AddRequest(source, type, auction, window, priority, -1, next, message, argument1, value,
                             true, argument2, 0, releaseTick) != nullptr;
}

bool CAuctionQueueAdapter::IsBidQueued(CAuctionItem* auction, int type) {
    return queue_.IsBidQueued(auction, type);
}

int CAuctionQueueAdapter::CountGroupBidRequests(int group, CAuctionItem* leaveOut) {
    return queue_.CountGroupBidRequests(group, leaveOut);
}

int CAuctionQueueAdapter::DropBidRequests(CAuctionItem* auction) {
    // The queue's result is folded: any negative value gives 0, and anything else gives 1.
    return queue_.DropBidRequests(auction) < 0 ? 0 : 1;
}

bool CAuctionQueueAdapter::TakeBackDripFed(CAuctionItem* auction) {
    return queue_.TakeBackDripFed(auction);
}
