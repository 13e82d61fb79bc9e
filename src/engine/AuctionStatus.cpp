// The status of an auction, the winning limit of bid groups and conditional bids.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/Syncronize.h"
#include "engine/ManagerAuctions.h"

namespace {

constexpr int kNoticeUnknownHighBidder = 282;

bool IsClosed(int state) {
    return (state & STATE_BIT_CLOSED) != 0;
}
bool IsOpen(int state) {
    return (state & STATE_BIT_OPEN) != 0;
}

}  // namespace

// Any kind other than the three known conditions, including 0, gets the "Invalid conditional"
// text. That text is used inside cancellation messages.
const char* GetConditionName(int kind) {
    switch (kind) {
        case COND_IF_WON:
            return "auction is won";
        case COND_IF_LOST:
            return "auction is lost";
        case COND_IF_NO_BIDS:
            return "auction has no bids";
        default:
            return "Invalid conditional";
    }
}

namespace {

// Returns an empty name when the group manager has no values for the auction's bid group, so
// messages then show "()" for the group.
std::string GroupNameOf(const CAuctionItem* a) {
    GroupValues g;
    return GetGroupManager().GetValues(a->bidGroup, &g) ? g.name : std::string();
}

// Formats into a 1024-byte buffer, so longer results are cut off by snprintf. Both strings are
// always passed, and formats with a single %s simply ignore the second.
std::string Printf(const char* format, const std::string& a, const std::string& b = "") {
    char buf[1024];
    std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
    return buf;
}

// The maximum bid covers the price (or equals it while there are no bids) and the next step.
bool MaxBidCovers(const CAuctionItem* a) {
    return (a->maxBid > a->currentPrice || (a->maxBid == a->currentPrice && a->bidCount == 0)) &&
           a->IsMaxBidEnough();
}

}  // namespace

// A match against the auction's own snipe account ignores letter case. Other account names are
// checked only when alsoAccounts is set and the hook is installed. An empty or null name is never
// treated as the user's own.
bool CManagerAuctions::IsOwnUserName(const CAuctionItem* auction, const char* name, bool alsoAccounts) const {
    if (!name || !*name)
        return false;
    // eBay user ids are not case-sensitive, and pages give them in lower case.
    if (strcasecmp(name, auction->snipeAccount) == 0)
        return true;
    return alsoAccounts && hooks_.isAccountName && hooks_.isAccountName(name);
}

// Reports whether any other open auction with a bid and a conditional kind names this auction as
// its condition item. If the items lock cannot be had, it answers false, so no group notice is
// raised for that reason.
bool CManagerAuctions::IsConditionTarget(const CAuctionItem* auction) const {
    ScopedGlobalLock items(LOCK_ITEMS);
    if (!items)
        return false;
    for (CObject* o : *this) {
        auto* b = static_cast<CAuctionItem*>(o);
        if (b == auction || IsClosed(b->state) || !b->bidType || !b->conditionalKind)
            continue;
        if (std::strcmp(b->Extras().conditionItem, auction->itemNumber) == 0)
            return true;
    }
    return false;
}

// The return value is true when no auction in the list has an unknown high bidder, which is the
// opposite of "found some". The out array is cleared first, so it holds only this call's matches.
bool CManagerAuctions::CollectUnknownHighBidder(const CQVArray& list, CQVArray& out) const {
    out.RemoveAll();
    for (CObject* o : list)
        if (static_cast<CAuctionItem*>(o)->IsHighBidderUnknown())
            out.Add(o);
    return out.IsEmpty();
}

// Works out the displayed state in a fixed order: the open-state bidding result, then end-time
// closing and won or lost, then the one-shot status mark, then fixed-price, seller and sold-out
// overrides. Finally it tidies the fields. Group and condition follow-ups run after the lock scope
// closes, because they take the items lock themselves.
int CManagerAuctions::UpdateItemStatus(CAuctionItem* a, bool lock, bool notify, int base, int source,
                                       bool applyMark) {
    // Kept so the follow-ups at the end fire only on a real change into won or lost, not on every
    // refresh.
    int previous = 0;
    int s = 0;
    {
        std::optional<ScopedGlobalLock> items;
        if (lock)
            items.emplace(LOCK_ITEMS);
        previous = a->state;
        // A base of 0 means "derive from the auction's current state".
        if (base == 0)
            base = a->state;
        CTime now;
        const bool haveNow = EbayNow(&now);
        // A snipe is pending only while its bid moment lies ahead (or eBay's time is not known).
        const bool snipeMomentAhead = !haveNow || a->GetBidTime() > now;

        // Example for a snipe with maxBid 50 and currentPrice 40, whose bid moment is ahead:
        // MaxBidCovers holds, so the result is pending. Once the moment has passed it is outbid. A
        // bid-now with the same numbers stays pending.
        if (IsOpen(base)) {
            if (IsOwnUserName(a, a->highBidder, true)) {
                s = STATE_HIGH_BIDDER;
                a->itemFlags |= IF_MY_BID_HIGH;
                if (a->bidType == BIDTYPE_NONE)
                    a->bidType = BIDTYPE_BID_NOW;
            } else if (a->bidType == BIDTYPE_SNIPE || a->bidType == BIDTYPE_BID_NOW) {
                s = STATE_OUTBID;
                if (MaxBidCovers(a)) {
                    if (a->bidType == BIDTYPE_BID_NOW) {
                        s = STATE_PENDING_BID;
                    } else {
                        s = snipeMomentAhead ? STATE_PENDING_BID : STATE_OUTBID;
                    }
                }
            } else {
                // With no bid of its own, an auction once flagged as the user's high bid shows
                // outbid rather than plain open.
                s = (a->itemFlags & IF_MY_BID_HIGH) ? STATE_OUTBID : STATE_OPEN;
            }
        } else {
            s = base;
        }

        const bool endValid = a->endTime != AuctionNullTime() && a->endTime != AuctionFarTime();
        bool closedNow = false;
        // The end time must be a real one, neither the null nor the far sentinel, and eBay's clock
        // must be known. Closing then happens only once now is more than 10 past the end, so an
        // auction right at its end keeps the open-state result.
        if (haveNow && endValid && now - a->endTime > 10) {
            s = STATE_CLOSED;
            closedNow = true;
        }
        if (closedNow || IsClosed(base)) {
            if (IsOwnUserName(a, a->highBidder, true))
                s = STATE_WON;
            else if (((a->itemFlags & IF_MY_BID_HIGH) || a->bidType) && a->listingKind != LISTING_FIXED_PRICE)
                s = STATE_LOST;
        }

        // The status mark is consumed here and reset to 0 below, so it changes the state only on
        // the call that applies it.
        if (applyMark) {
            const int beforeMark = s;
            switch (a->statusMark) {
                case 17:
                case 33:
                case 129:
                    // These marks give high bidder while the state is still open and won
                    // otherwise.
                    s = IsOpen(s) ? STATE_HIGH_BIDDER : STATE_WON;
                    break;
                case 65:
                    s = STATE_WON;
                    break;
                case 258: {
                    // "Outbid" on a snipe whose maximum still covers the price:
                    // pending until its bid moment, outbid once it has passed
                    // (the bid was placed and lost, or could not be placed).
                    const bool covers = a->bidType == BIDTYPE_SNIPE && MaxBidCovers(a);
                    if (!covers)
                        s = STATE_OUTBID;
                    else if (a->maxBid > a->currentPrice)
                        s = snipeMomentAhead ? STATE_PENDING_BID : STATE_OUTBID;
                    break;
                }
                case 514:
                case 1026:
                case 8194:
                    s = STATE_LOST;
                    break;
                case 2050:
                    // Example: an open auction with a bid, minimum bid 20 and maxBid 25 becomes
                    // pending, while a minimum of 25 makes it outbid.
                    if (IsOpen(s))
                        s = (a->bidType && a->GetMinimumBid() < a->maxBid) ? STATE_PENDING_BID : STATE_OUTBID;
                    else if (IsClosed(s))
                        s = STATE_LOST;
                    break;
                default:
                    break;
            }
            // Undoes a mark that would newly turn the auction lost or outbid when it has no bid
            // and its final state was already announced. This keeps the earlier result rather than
            // changing it silently.
            if ((s == STATE_LOST || s == STATE_OUTBID) && s != previous &&
                (a->itemFlags & IF_FINAL_STATE_ANNOUNCED) && a->bidType == BIDTYPE_NONE)
                s = beforeMark;
            a->statusMark = 0;
        }

        // A fixed-price listing where the user is high bidder and no quantity is left counts as
        // won.
        if (a->listingKind == LISTING_FIXED_PRICE && s == STATE_HIGH_BIDDER && a->quantity == 0)
            s = STATE_WON;
        // Being the seller overrides every bidding result, in either the open or the closed form.
        if (IsOwnUserName(a, a->seller, true))
            s = IsClosed(s) ? STATE_CLOSED_SELLING : STATE_OPEN_SELLING;
        // With the out-of-stock option set, a fixed-price listing whose sold count has reached its
        // quantity is closed. Any pending or outbid interest becomes lost, and a high bid becomes
        // won.
        if (options_.closeOutOfStock && IsOpen(s) && a->listingKind == LISTING_FIXED_PRICE &&
            a->quantity == a->quantitySold) {
            if (s == STATE_OPEN)
                s = STATE_CLOSED;
            else if (s == STATE_OPEN_BID_PLACED || s == STATE_OUTBID || s == STATE_PENDING_BID)
                s = STATE_LOST;
            else if (s == STATE_HIGH_BIDDER)
                s = STATE_WON;
        }

        a->SetState(s, 0, notify);

        // The notice flag is set once per auction even when it has no bid, so a bid added later
        // does not raise the notice again.
        if (a->IsHighBidderUnknown() && (a->bidGroup != 0 || IsConditionTarget(a)) &&
            !(a->itemFlags & IF_GROUP_NOTICE_GIVEN)) {
            a->itemFlags |= IF_GROUP_NOTICE_GIVEN;
            if (a->bidType)
                a->SetNotice(kNoticeUnknownHighBidder, 3, 0);
        }
        // Hides the high bidder as "****" when there are bids but the name is empty or is the
        // user's own account in a losing or pending state.
        if ((s == STATE_LOST || s == STATE_OUTBID || s == STATE_PENDING_BID) && a->bidCount > 0 &&
            (a->highBidder[0] == '\0' || std::strcmp(a->highBidder, a->snipeAccount) == 0))
            CopyFieldText(a->highBidder, kNameSize, "****");
        if (s == STATE_LOST || s == STATE_OUTBID)
            a->quantityWon = 0;
        if (s == STATE_HIGH_BIDDER || s == STATE_WON) {
            // Only a known account name replaces the shown high bidder.
            if (a->snipeAccount[0] && strcasecmp(a->highBidder, a->snipeAccount) != 0)
                CopyFieldText(a->highBidder, kNameSize, a->snipeAccount);
            // A won or leading auction gets at least one bid quantity, a max bid no lower than the
            // price, and at least one item won, even when these were never filled in.
            if (a->bidQuantity == 0)
                a->bidQuantity = 1;
            if (a->maxBid == 0)
                a->maxBid = a->currentPrice;
            if (a->quantityWon == 0)
                a->quantityWon = 1;
        }
    }

    // Winning one auction of a limited group may cancel the group's other open snipes.
    if (s == STATE_WON && a->bidGroup != 0)
        CheckGroupWonLimit(a->bidGroup, source);
    if (IsClosed(s)) {
        // Only a transition into won or lost retests conditional bids that depend on this auction.
        // A repeat refresh of the same closed state does not.
        if ((s == STATE_WON || s == STATE_LOST) && s != previous) {
            CQVArray one(a, false);
            ReevaluateDependentBids(one, true, source);
        }
        ItemLockScope scope(a, lock);
        // Keeps quantity at least as large as quantitySold once the auction is closed.
        if (a->quantitySold > a->quantity)
            a->quantity = a->quantitySold;
    }
    return s;
}

// Builds the log line for a cancellation reason. For the unknown-group reason, the other auction's
// number comes from other and is empty when other is null.
std::string CManagerAuctions::CancelReasonText(int reason, const CAuctionItem* a,
                                               const CAuctionItem* other) const {
    const std::string group = GroupNameOf(a);
    const std::string otherNumber = other ? other->itemNumber.str() : std::string();
    switch (reason) {
        case CANCEL_GROUP_HIGH_BID:
            return Printf("Cancelling pending bid: another high-bid in group (%s)", group);
        case CANCEL_GROUP_LIMIT:
            return Printf("Cancelling pending bid: Bid group winning limit already reached.(%s)", group);
        case CANCEL_CONDITION_NOT_MET: {
            std::string condition;
            if (a->conditionalKind)
                condition =
                    Printf(" (condition when %s %s)", a->Extras().conditionItem.str(), GetConditionName(a->conditionalKind));
            return Printf("%s %s", "Conditional bid cancelled - condition not met", condition);
        }
        case CANCEL_GROUP_IN_FLIGHT:
            return Printf(
                "Warning: cancelled pedning bid in group (%s) because of another high bid - winning not "
                "guaranteed.",
                group);
        case CANCEL_GROUP_UNKNOWN:
            return Printf(
                       "Cancelling pending bid: Unknown high bidder on %s, conditional bid logic issues (%s)",
                       otherNumber, group) +
                   Printf(". Please set the status of %s manually.", otherNumber);
        case CANCEL_CONDITION_UNKNOWN:
            return Printf("%s %s", "Conditional bid cancelled - unknown high bidder",
                          Printf(" on auction %s", a->Extras().conditionItem.str())) +
                   Printf(". Please set the status of %s manually.", a->Extras().conditionItem.str());
        case CANCEL_WEB_LIMIT: {
            char buf[256];
            std::snprintf(buf, sizeof buf,
                          "Cancelled web peding bid. Can not place web snipe, over limit of %d pending web "
                          "bids.<br>There is no limit on number of local bids.",
                          kWebSnipeLimit);
            return buf;
        }
        default:
            return "Cancelled peding bid";
    }
}

// Clears the bid on each listed auction under the items lock. It then logs, drops queued bid
// requests and retests dependent conditional bids outside it. texts and affected are filled
// together, one entry per auction not skipped, so texts[i] belongs to affected[i]. The result is
// always 1.
int CManagerAuctions::CancelPendingBids(int source, const CQVArray& list, bool lock, int reason,
                                        bool notifyGrid, bool onlyActive, CAuctionItem* other) {
    CQVArray affected;
    std::vector<std::string> texts;
    std::vector<std::string> webCancelled;
    {
        std::optional<ScopedGlobalLock> items;
        if (lock)
            items.emplace(LOCK_ITEMS);
        for (CObject* o : list) {
            auto* a = static_cast<CAuctionItem*>(o);
            // With onlyActive, auctions without a bid or already closed are left untouched.
            // Without it, even closed auctions are reset to open.
            if (onlyActive && (!a->bidType || IsClosed(a->state)))
                continue;
            // The log text names the condition, which the caller may clear next.
            texts.push_back(CancelReasonText(reason, a, other));
            // The service still holds a web snipe: the next synchronisation cancels it there
            // (the limit's own cancellations were never handed to it).
            if ((a->itemFlags & IF_WEB_SNIPE) && reason != CANCEL_WEB_LIMIT)
                webCancelled.push_back(a->itemNumber.str());
            a->snipeLeadSeconds = 0;
            a->bidType = BIDTYPE_NONE;
            a->maxBid = 0;
            // The state is forced to open, whatever it was before.
            a->state = STATE_OPEN;
            a->itemFlags &= ~(IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED | IF_MY_BID_HIGH);
            if (reason)
                a->SetLastResult(0, reason, 0, false);
            // A bid prepared or queued before the cancellation must never be posted.
            a->ClearPreparedBid(0, false);
            BumpBidSerial(a);
            affected.Add(a);
        }
    }
    for (const std::string& number : webCancelled) RecordWebEvent(number.c_str(), WEB_EVENT_CANCELLED);
    if (!affected.IsEmpty())
        pendingSave_.NoteChange();
    // Logged outside the items lock: the event log takes its own lock.
    if (onlyActive)
        for (CObject* o : affected)
            Log(LOG_BID_CHANGES, 68, source, static_cast<CAuctionItem*>(o), "Cancelled peding bid");
    if (queue_)
        for (CObject* o : affected) queue_->DropBidRequests(static_cast<CAuctionItem*>(o));
    // Conditional bids whose condition item was just cancelled are tested again, with no
    // restriction to closed auctions.
    ReevaluateDependentBids(affected, false, source);
    for (int i = 0; i < affected.GetSize(); ++i) {
        auto* a = static_cast<CAuctionItem*>(affected.GetAt(i));
        // Only condition and web-limit cancellations ask for the alert window.
        const bool alertWindow = reason == CANCEL_CONDITION_NOT_MET || reason == CANCEL_CONDITION_UNKNOWN ||
                                 reason == CANCEL_WEB_LIMIT;
        Log(LOG_BID_CHANGES, 68, source, a, texts[i], alertWindow);
    }
    if (notifyGrid)
        SendGrid(GC_REDRAW_ITEMS, affected);
    return 1;
}

// Decides under the auction's own lock whether its conditional bid must go, then cancels outside
// it. Example: for "if lost" while the other auction is won, cancel is true. For "if won" with an
// unknown high bidder, a setting of 0 keeps the bid and any other value cancels it as unknown. A
// setting of -1 cancels every kind.
bool CManagerAuctions::TestCondition(CAuctionItem* a, CAuctionItem* other, int source) {
    int kind = 0;
    bool cancel = true;
    bool unknown = false;
    {
        ItemLockScope scope(a, 1);
        if (IsClosed(a->state) || !a->bidType || !a->conditionalKind)
            return false;
        kind = a->conditionalKind;
        if (kind == COND_IF_WON)
            cancel = !(other && other->state == STATE_WON);
        else if (kind == COND_IF_LOST)
            cancel = !(other && other->state == STATE_LOST);
        else if (kind == COND_IF_NO_BIDS)
            cancel = a->bidCount == 0;
        if (other && other->IsHighBidderUnknown()) {
            const int setting = options_.onUnknownStatus;
            if (setting == -1) {
                cancel = unknown = true;
            } else if (kind == COND_IF_WON) {
                // 0 treats the unknown high bidder as the user: the condition holds.
                cancel = unknown = setting != 0;
            } else if (kind == COND_IF_LOST) {
                cancel = unknown = setting != 1;
            }
        }
        // A won or lost condition whose condition auction is not found is always cancelled,
        // overriding the unknown-bidder setting.
        if ((kind == COND_IF_WON || kind == COND_IF_LOST) && !other)
            cancel = true;
    }
    if (!cancel)
        return false;
    CQVArray one(a, false);
    CancelPendingBids(source, one, true, unknown ? CANCEL_CONDITION_UNKNOWN : CANCEL_CONDITION_NOT_MET, true,
                      false, other);
    // The conditional part is cleared after the cancellation, since the cancellation text reads
    // it.
    a->ClearConditionalBid(1);
    return true;
}

int CManagerAuctions::CheckCondition(const CQVArray*, CAuctionItem* a, int source) {
    if (!a->conditionalKind)
        return 0;
    // The list argument is ignored. Both the not-met and the unknown cancellation are reported as
    // CANCEL_CONDITION_NOT_MET.
    return TestCondition(a, FindItem(a->Extras().conditionItem), source) ? CANCEL_CONDITION_NOT_MET : 0;
}

void CManagerAuctions::ReevaluateDependentBids(const CQVArray& list, bool onlyClosed, int source) {
    for (CObject* o : list) {
        auto* a = static_cast<CAuctionItem*>(o);
        CQVArray dependents;
        {
            // Workers call this after a refresh or a bid while others change
            // auctions and the window adds to the list: read under the items lock.
            // Without it nothing is cancelled here; each conditional bid's
            // condition is tested again when its bid is due.
            ScopedGlobalLock items(LOCK_ITEMS);
            if (!items)
                continue;
            // With onlyClosed, open auctions and states carrying none of the 0x1030 bits are
            // skipped.
            if (onlyClosed && (IsOpen(a->state) || !(a->state & 0x1030)))
                continue;
            // A reserve not met or a hidden high bidder gives no usable result, so dependents are
            // left for their own bid-time test.
            if (a->itemFlags & (IF_RESERVE_NOT_MET | IF_HIGH_BIDDER_HIDDEN))
                continue;
            for (CObject* d : *this) {
                auto* b = static_cast<CAuctionItem*>(d);
                if (b == a || IsClosed(b->state) || !b->bidType || !b->conditionalKind)
                    continue;
                if (std::strcmp(b->Extras().conditionItem, a->itemNumber) == 0)
                    dependents.Add(b);
            }
        }
        // Tested outside the items lock, since TestCondition takes the auction's lock and the
        // cancellation takes the items lock again.
        for (CObject* d : dependents) {
            auto* b = static_cast<CAuctionItem*>(d);
            if (TestCondition(b, a, source))
                b->SetLastResult(0, CANCEL_DEPENDENT_CONDITION, 1, false);
        }
    }
}

void CManagerAuctions::ReevaluateConditionalBids(int source) {
    CQVArray conditional;
    {
        ScopedGlobalLock items(LOCK_ITEMS);
        if (!items)
            return;
        // This also collects auctions without a bid; TestCondition returns false for those without
        // doing anything.
        for (CObject* o : *this) {
            auto* a = static_cast<CAuctionItem*>(o);
            if (a->conditionalKind && !IsClosed(a->state))
                conditional.Add(a);
        }
    }
    for (CObject* o : conditional) {
        auto* a = static_cast<CAuctionItem*>(o);
        TestCondition(a, FindItem(a->Extras().conditionItem), source);
    }
}

// Counts bids already heading out (f), wins (w), other high bids (h) and unknown own high bids (u)
// in the group. Example: limit 2 with w=1, h=1, f=0 and u=0. The check f+h >= limit-w-u becomes 1
// >= 1, so the bid is cancelled as another high bid in the group.
int CManagerAuctions::CheckGroupLimit(const CQVArray* aboutToBid, CAuctionItem* a, int source) {
    if (a->bidGroup == 0)
        return 0;
    GroupValues group;
    if (!GetGroupManager().GetValues(a->bidGroup, &group) || group.winningLimit <= 0)
        return 0;
    const int limit = group.winningLimit;
    // Queued requests for the group, other than this auction's own, count as in flight. So do
    // other group members in the batch that is about to bid.
    int f = queue_ ? queue_->CountGroupBidRequests(group.id, a) : 0;
    if (aboutToBid)
        for (CObject* o : *aboutToBid)
            if (o != a && static_cast<CAuctionItem*>(o)->bidGroup == group.id)
                ++f;
    int w = 0, h = 0, u = 0;
    CAuctionItem* firstUnknown = nullptr;
    {
        // The group's auctions are read under the items lock. Like the scan's own
        // reads, the check is still made when the lock is not had within its wait
        // limit: it guards a bid about to go out.
        ScopedGlobalLock items(LOCK_ITEMS);
        for (CObject* o : *this) {
            auto* b = static_cast<CAuctionItem*>(o);
            if (b->bidGroup != group.id)
                continue;
            const int state = b->GetState(1);
            if (state == STATE_WON)
                ++w;
            // Another auction's high bid; this auction's own does not stop its bid.
            if (state == STATE_HIGH_BIDDER && b != a)
                ++h;
            // With a setting of 1 an unknown high bidder is not counted. The first such auction is
            // named in the cancellation message.
            if (b != a && options_.onUnknownStatus != 1 && b->IsHighBidderUnknown() &&
                (b->itemFlags & IF_MY_BID_HIGH)) {
                if (!firstUnknown)
                    firstUnknown = b;
                ++u;
            }
        }
    }
    int reason = 0;
    // The order matters: in-flight bids alone reaching the limit take precedence, then wins plus
    // unknowns, then the remaining room being used up.
    if (f >= limit)
        reason = CANCEL_GROUP_IN_FLIGHT;
    else if (w + u >= limit)
        reason = u > 0 ? CANCEL_GROUP_UNKNOWN : CANCEL_GROUP_LIMIT;
    else if (f + h >= limit - w - u)
        reason = u > 0 ? CANCEL_GROUP_UNKNOWN : CANCEL_GROUP_HIGH_BID;
    if (!reason)
        return 0;
    CQVArray one(a, false);
    CancelPendingBids(source, one, true, reason, true, false,
                      reason == CANCEL_GROUP_UNKNOWN ? firstUnknown : nullptr);
    return reason;
}

// Returns false only when the group is not found. Once wins, plus unknown high bidders when the
// setting is 0, reach the limit, every open snipe in the group is cancelled with onlyActive set.
bool CManagerAuctions::CheckGroupWonLimit(int groupId, int source) {
    GroupValues group;
    if (!GetGroupManager().GetValues(groupId, &group))
        return false;
    if (group.winningLimit <= 0)
        return true;
    int count = 0;
    CQVArray openSnipes;
    {
        ScopedGlobalLock items(LOCK_ITEMS);  // made without it too, as the limit check above
        for (CObject* o : *this) {
            auto* b = static_cast<CAuctionItem*>(o);
            if (b->bidGroup != group.id)
                continue;
            const int state = b->GetState(1);
            if (state == STATE_WON)
                ++count;
            if (options_.onUnknownStatus == 0 && b->IsHighBidderUnknown())
                ++count;
            if (IsOpen(state) && b->bidType == BIDTYPE_SNIPE)
                openSnipes.Add(b);
        }
    }
    if (count >= group.winningLimit && !openSnipes.IsEmpty())
        CancelPendingBids(source, openSnipes, true, CANCEL_GROUP_LIMIT, true, true, nullptr);
    return true;
}

// Returns 0 when another group auction that is leading, outbid or pending ends 1 to 49 before this
// auction's bid moment. It also returns 0 when the two bid windows overlap. Example: a ends at T
// with a lead of 10 and b ends at T-30, giving endsBefore 20, so the result is 0.
int CManagerAuctions::CheckGroupTiming(const CAuctionItem* a, const GroupValues* group, int lead) {
    if (!group || group->winningLimit <= 0)
        return 1;
    const CTime moment = a->endTime - lead;
    ScopedGlobalLock items(LOCK_ITEMS);  // made without it too, as the limit check above
    for (CObject* o : *this) {
        auto* b = static_cast<CAuctionItem*>(o);
        if (b == a || b->bidGroup != group->id)
            continue;
        if (b->state != STATE_OUTBID && b->state != STATE_HIGH_BIDDER && b->state != STATE_PENDING_BID)
            continue;
        const int64_t endsBefore = moment - b->endTime;
        if (endsBefore >= 1 && endsBefore <= 49)
            return 0;
        const CTime otherMoment = b->GetBidTime();
        // Overlap: b ends no earlier than a's bid moment, while b's own bid moment comes no later
        // than a's end.
        if (b->endTime >= moment && otherMoment <= a->endTime)
            return 0;
    }
    return 1;
}
