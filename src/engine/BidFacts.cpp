#include "engine/BidFacts.h"

#include "core/AuctionItem.h"

BidFacts BidFactsOf(CAuctionItem* a) {
    if (!a)
        return {};
    ItemLockScope lock(a, 1);
    const int flags =
        a->itemFlags & (IF_MY_BID_HIGH | IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED | IF_FINAL_STATE_ANNOUNCED);
    return {a->state, flags, a->bidType, a->maxBid, a->bidQuantity, a->quantityWon};
}
