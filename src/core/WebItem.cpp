/*
 * Gives a synchronisation row the null set time and decides whether it awaits action.
 */
#include "core/WebItem.h"

#include "core/AuctionItem.h"

CWEBItem::CWEBItem() : time(AuctionNullTime()) {}

bool CWEBItem::IsPending() const {
    if (action == WEB_ACTION_NO_CHANGE || action == WEB_ACTION_LIMITED)
        return false;
    return changed != 0 && pending != 0;
}
