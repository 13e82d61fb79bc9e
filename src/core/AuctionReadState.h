#pragma once
// What a record tells of its readings and of what the user put in it.
#include "core/AuctionItem.h"

// No page of the auction has been read: a read always leaves a currency or an
// end time (adding stamps the update time, so that time says nothing).
inline bool NoCurrencyNorEndRead(const CAuctionItem& auction) {
    return auction.GetCurrencyId() == 0 &&
           (auction.endTime == AuctionNullTime() || auction.endTime == AuctionFarTime());
}

// The record holds something of the user's that a failed reading must not take away.
inline bool HoldsUsersSnipeOrNote(const CAuctionItem& auction) {
    return auction.bidType == BIDTYPE_SNIPE || auction.Extras().notes[0] != '\0';
}
