// Setting bids on auctions and turning them, and the scan's findings, into requests.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/AuctionItem.h"
#include "core/AuctionServices.h"
#include "core/GroupItem.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/Syncronize.h"
#include "engine/ManagerAuctions.h"

namespace {

constexpr int kMaxUnknownListed = 10;

const char* SiteName(int domainFlag) {
    return domainFlag == 1 ? "UK" : "US";
}

bool PictureExists(const CAuctionItem* a) {
    std::error_code ec;
    return std::filesystem::exists(
        std::filesystem::path(GetAuctionServices().pictureFolder()) / a->itemNumber.str(), ec);
}

}  // namespace

// Runs its checks in a fixed order and returns the first code that fails: the account's site (a
// question only), the web account, the web snipe count, the group's winning limit and unknown high
// bidders, the Buy It Now question, then timing and the minimum bid.
int CManagerAuctions::CheckBeforeBid(CAuctionItem* a, int bidType, bool checkBuyItNow, int source, int maxBid,
                                     int lead, const char* account, bool ask, bool web) {
    (void)source;
    // The account's eBay site against the auction's: asked whatever ask says.
    if (account && *account && hooks_.accountDomain) {
        // A negative domain skips the question entirely.
        const int domain = hooks_.accountDomain(account);
        if (domain >= 0 && domain != a->siteCode) {
            char text[512];
            std::snprintf(
                text, sizeof text,
                "Your eBay user is on \"eBay %s\" while this auction is on \"eBay %s\". This may cause "
                "issues, check your preferred eBay site in the settings.\nDo you want to bid on \"eBay "
                "%s\" ?",
                SiteName(domain), SiteName(a->siteCode), SiteName(domain));
            // Saying yes moves the auction to the account's site. Saying no, or having no ask
            // hook, leaves the site as it is, and the checks go on either way.
            if (hooks_.ask && hooks_.ask(text, ""))
                a->SetSite(domain, 1);
        }
    }
    if (web) {
        if (!hooks_.haveWebAccount || !hooks_.haveWebAccount())
            return CBB_NO_WEB_ACCOUNT;
        CQVArray pending;
        SelectItems(pending, VIEW_PENDING_BIDS, 0, 0, nullptr, true, nullptr, nullptr);
        int webPending = 0;
        for (CObject* o : pending)
            if (static_cast<CAuctionItem*>(o)->itemFlags & IF_WEB_SNIPE)
                ++webPending;
        // The +1 counts this bid. With L pending web snipes already, the new one makes L+1 and is
        // refused whenever that exceeds the limit.
        if (webPending + 1 > kWebSnipeLimit)
            return CBB_TOO_MANY_WEB_SNIPES;
    }
    // group is null when the auction has no bid group or its values cannot be read. Every later
    // step then behaves as if there were no group.
    GroupValues groupValues;
    const GroupValues* group =
        a->bidGroup && GetGroupManager().GetValues(a->bidGroup, &groupValues) ? &groupValues : nullptr;
    if (!web && group && group->winningLimit > 0) {
        GroupSummary summary;
        CQVArray members;
        GetGroupManager().GetGroupSummary(group->id, nullptr, 0, false, &members, &summary);
        // The limit counts as reached at equality. For example, with a limit of 3 and 3 items won,
        // the bid is refused.
        if (summary.won >= group->winningLimit) {
            if (ask && hooks_.ask)
                hooks_.ask(
                    "Bid group winning limit already reached.\nTo have other bids in this group placed, "
                    "please "
                    "increase the winning items limit",
                    "");
            return CBB_GROUP_LIMIT;
        }
        if (ask && summary.webSnipes > 0 && hooks_.ask)
            hooks_.ask(
                "Note that the web snipe feature will not take ino consideration any local bid group limits "
                "or "
                "conditions before bidding!",
                "There is a pending web snipe in this group.");
        CQVArray unknown;
        // This check runs only for local bids in a group that has a winning limit. The warning
        // lists at most kMaxUnknownListed of the auctions found.
        if (!CollectUnknownHighBidder(members, unknown)) {
            std::string text = "Unknown high bidder, conditional bid logic may run into issues.";
            for (int i = 0; i < unknown.GetSize() && i < kMaxUnknownListed; ++i) {
                auto* u = static_cast<CAuctionItem*>(unknown.GetAt(i));
                text += std::string("\r\n") + u->itemNumber.str() + " - " + u->title.str();
            }
            text += "\r\nPlease manually set auction(s) status";
            if (ask && hooks_.ask)
                hooks_.ask(text, "");
            // Only an onUnknownStatus of -1 turns the warning into a refusal. With any other value
            // the check carries on.
            if (options_.onUnknownStatus == -1)
                return CBB_UNKNOWN_HIGH_BIDDER;
        }
    }
    // A maximum bid equal to the Buy It Now price also triggers the question. Without ask, or
    // without the hook, the bid is never stopped here.
    if (checkBuyItNow && a->buyItNowPrice > 0 && maxBid >= a->buyItNowPrice && ask && hooks_.ask &&
        !hooks_.ask("Maximum bid is above Buy It Now price, are you sure you want to continue?", ""))
        return CBB_DECLINED_BUY_IT_NOW;

    CTime now;
    const bool haveNow = EbayNow(&now);
    // A bid now or Buy It Now is checked only against the end time, and only when eBay's clock is
    // known. It skips the minimum, lead and group timing checks.
    switch (bidType) {
        case BIDTYPE_NONE:
            return CBB_OK;
        case BIDTYPE_BID_NOW:
        case BIDTYPE_BUY_IT_NOW:
            return haveNow && now > a->endTime ? CBB_TOO_LATE : CBB_OK;
        default:
            break;
    }
    // When eBay's clock is unknown, a snipe counts as too late. For example, an auction ending in
    // 8 s with a lead of 10 s is too late. The minimum bid is still checked first, so a low bid
    // reports below minimum even when it is also late.
    const bool tooLate = !haveNow || a->endTime - now < lead;
    if (maxBid < a->GetMinimumBid())
        return CBB_BELOW_MINIMUM;
    if (tooLate)
        return CBB_TOO_LATE;
    if (!web && CheckGroupTiming(a, group, lead) == 0)
        return CBB_GROUP_LIMIT;
    return CBB_OK;
}

// Writes the bid settings under the item lock. After releasing it, the function logs a cancelled
// web snipe, marks the data for saving, queues any request and logs the snipe. It always returns
// 0.
int CManagerAuctions::PlaceBid(CAuctionItem* a, int bidType, int source, int maxBid, int quantity, int lead,
                               const char* account, const char* password, bool lock, bool noQueue, bool web) {
    bool queuePrepare = false;
    bool queueBidNow = false;
    bool webChanged = false;
    {
        // The lock is taken only when asked for; a caller that already holds the item passes
        // false.
        std::optional<ItemLockScope> scope;
        if (lock)
            scope.emplace(a, 1);
        // A web snipe becomes a local one (or no bid): the service must drop it.
        webChanged = (a->itemFlags & IF_WEB_SNIPE) && !(web && bidType == BIDTYPE_SNIPE);
        if (webChanged)
            a->itemFlags &= ~(IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED);
        else if (web && bidType == BIDTYPE_SNIPE)
            a->itemFlags |= IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED;
        a->snipeLeadSeconds = lead;
        a->maxBid = maxBid;
        a->bidQuantity = quantity;
        a->SetSnipeUser(account ? account : "", true);
        a->SetExtraText(&CAuctionExtras::snipePassword, password);
        // A fixed-price listing that requires immediate payment ends with no bid type. Its maxBid
        // is then zeroed below and nothing is queued for it.
        a->bidType = (a->IsFixedPrice() && a->RequiresImmediatePayment()) ? BIDTYPE_NONE : bidType;
        // A bid prepared for the old values must not be posted with the new ones;
        // the worker reads the new values when it prepares again.
        a->ClearPreparedBid(0, false);

        if (bidType == BIDTYPE_SNIPE) {
            CTime now;
            const bool haveNow = EbayNow(&now);
            // toMoment is the number of seconds left to the bid moment, or 0 without a clock. With
            // no clock, a local snipe is therefore treated as within the prepare window.
            const int64_t toMoment = haveNow ? a->GetBidTime() - now : 0;
            if (web) {
                // An auction whose end is not known yet (a new one) has no bid moment.
                if (a->GetBidTime() != AuctionNullTime() && toMoment - 30 <= 300)
                    PostMain(EN_WEB_SYNC);
            } else if (!noQueue && toMoment <= kPrepareWindowSeconds) {
                // This tests the stored type rather than the argument, so a bid forced to none
                // above is not prepared.
                queuePrepare = a->bidType == BIDTYPE_SNIPE;
            }
        } else if (bidType == BIDTYPE_BID_NOW || bidType == BIDTYPE_BUY_IT_NOW) {
            // New auctions are not queued here; adding them through QueueRefresh chains the bid
            // behind the add request.
            queueBidNow = !(a->runtimeFlags & RF_NEW) && a->bidType != BIDTYPE_NONE;
        }
        a->bidSetTime = CTime::GetCurrentTime();
        if (a->bidType == BIDTYPE_NONE)
            a->maxBid = 0;
        if (!noQueue)
            UpdateItemStatus(a, false, false, 0, source, false);
    }
    // The web event is recorded after the item lock has been let go.
    if (webChanged)
        RecordWebEvent(a->itemNumber.c_str(), WEB_EVENT_CANCELLED);
    pendingSave_.NoteChange();
    // Requests are added outside the record's lock: the queue takes its own lock first.
    if (queuePrepare || queueBidNow) {
        CQVArray one(a, false);
        QueueBids(source, one, 0, 0, queueBidNow);
    }
    if (bidType == BIDTYPE_SNIPE) {
        std::string condition;
        if (a->conditionalKind) {
            char c[128];
            std::snprintf(c, sizeof c, "(condition when %s %s)", a->Extras().conditionItem.c_str(),
                          GetConditionName(a->conditionalKind));
            condition = c;
        }
        const std::string prefix = GetAuctionServices().currencyPrefix(a->GetCurrencyId());
        char text[512];
        // maxBid is in hundredths: 1250 is printed as 12.50.
        std::snprintf(text, sizeof text, "Place %spending bid: price %s%.2f, quantity %d, time %d %s,",
                      web ? "web " : "", prefix.c_str(), maxBid / 100.0, quantity, lead, condition.c_str());
        Log(LOG_SYSTEM, 29, source, a, text);
    }
    return 0;
}

namespace {
// A snipe leaves at its bid moment on eBay's clock, to the millisecond; a
// bid now or Buy It Now at once (0).
uint64_t ReleaseTickOf(const CAuctionItem& a) {
    // A release tick of 0 means post at once, so a real tick of 0 is turned into 1. When no moment
    // or tick can be had, the bid is also released at once.
    if (a.bidType != BIDTYPE_SNIPE)
        return 0;
    const CTime moment = a.GetBidTime();
    uint64_t tick = 0;
    if (moment == AuctionNullTime() || !GetAuctionServices().bidReleaseTick(moment, &tick))
        return 0;
    return tick ? tick : 1;
}
}  // namespace

// Returns how many requests the queue accepted. The grid is redrawn for the whole list even when
// none was added.
int CManagerAuctions::QueueBids(int source, const CQVArray& list, int argument1, int value, bool bidNow) {
    int count = 0;
    for (CObject* o : list) {
        auto* a = static_cast<CAuctionItem*>(o);
        // The serial travels with the request so that the worker can tell a bid
        // that was changed or cancelled after it was queued.
        const int serial = static_cast<int>(GetBidSerial(a));
        bool added = false;
        if (bidNow) {
            // A bid now or Buy It Now carries a refresh that runs after the bid. PRE_BID below
            // carries neither a chain nor a release tick.
            const int type = a->bidType == BIDTYPE_BUY_IT_NOW ? BUY_IT_NOW_ITEM : BID_ITEM;
            RequestLink refresh{REFRESH_AFTER_BID, 55, 5};
            added = queue_ && queue_->AddRequest(source, type, a, grid_, 15, 19, argument1, value, serial,
                                                 {refresh}, ReleaseTickOf(*a));
        } else {
            added =
                queue_ && queue_->AddRequest(source, PRE_BID, a, grid_, 20, 41, argument1, value, serial, {});
        }
        if (added)
            ++count;
    }
    SendGrid(GC_REDRAW_QUEUED, list);
    return count;
}

int CManagerAuctions::QueueRefresh(int source, const CQVArray& list, int mode, int value, bool adding,
                                   int type, int priority) {
    const int n = list.GetSize();
    if (n == 0)
        return 0;
    // The message value depends on whether auctions are being added, and whether there is one
    // auction or several.
    const int message = adding ? (n == 1 ? 21 : 77) : 5;
    const bool resort = adding && n > 1;

    // Which auctions get a picture request, and behind whose chain the resort goes.
    std::vector<bool> picture(n, false);
    for (int i = 0; i < n; ++i) {
        auto* a = static_cast<CAuctionItem*>(list.GetAt(i));
        // An auction gets a picture request when mode is 2. When adding, it also gets one if the
        // import option is on and no picture file exists; a filesystem error counts as no file.
        picture[i] = mode == 2 || (adding && options_.importPicture && !PictureExists(a));
    }
    int resortAt = -1;
    if (resort) {
        // The search starts at index min(5, n-1), and the resort is chained behind the first
        // auction there that has a picture request. For example, with n=10 and pictures at 1 and
        // 7, the resort follows auction 7; with no picture from 5 on, it follows auction 9.
        for (int i = std::min(5, n - 1); i < n && resortAt < 0; ++i)
            if (picture[i])
                resortAt = i;
        if (resortAt < 0)
            resortAt = n - 1;
    }

    int count = 0;
    for (int i = 0; i < n; ++i) {
        auto* a = static_cast<CAuctionItem*>(list.GetAt(i));
        // A closed fixed-price listing keeps its state and end time in the saved fields, and its
        // end time is moved to AuctionFarTime.
        if (mode != 0 && (a->GetState(1) & STATE_BIT_CLOSED) && a->listingKind == LISTING_FIXED_PRICE) {
            ItemLockScope scope(a, 1);
            a->savedState = a->state;
            a->savedEndTime = a->endTime;
            a->endTime = AuctionFarTime();
        }
        std::vector<RequestLink> chain;
        // An auction added with a bid now gets the bid, with its serial, and a refresh chained
        // behind the add request.
        if (adding && (a->bidType == BIDTYPE_BID_NOW || a->bidType == BIDTYPE_BUY_IT_NOW)) {
            const int bidType = a->bidType == BIDTYPE_BUY_IT_NOW ? BUY_IT_NOW_ITEM : BID_ITEM;
            chain.push_back({bidType, 15, 19, mode, static_cast<int>(GetBidSerial(a))});
            chain.push_back({REFRESH_AFTER_BID, 55, 5});
        }
        if (picture[i])
            chain.push_back({GET_ITEM_IMAGE, 70, 54});
        if (i == resortAt)
            chain.push_back({RESORT_GRID, 65, 78});

        bool added = false;
        if (queue_) {
            // The ended refresh is put at the head of the chain, so it runs right after the web
            // result and before any picture or resort request.
            if (type == REFRESH_ENDED_ITEM && (a->GetItemFlags(1) & IF_WEB_SNIPE)) {
                // Ask the web-snipe service for the result before the final refresh.
                chain.insert(chain.begin(), RequestLink{REFRESH_ENDED_ITEM, priority, message, mode});
                added =
                    queue_->AddRequest(source, GET_WEB_BID_RESULT, a, grid_, 55, message, 0, value, 0, chain);
            } else {
                // A type of 0 picks ADD_ITEM when adding and GET_REFRESH_ITEM otherwise.
                const int t = type != 0 ? type : (adding ? ADD_ITEM : GET_REFRESH_ITEM);
                added = queue_->AddRequest(source, t, a, grid_, priority, message, mode, value, 0, chain);
            }
        }
        if (added)
            ++count;
    }
    SendGrid(GC_REDRAW_QUEUED, list);
    return count;
}

// Only a refresh of all auctions advances the counter. With refreshFixedLess set, fixed-price,
// live and classified listings are skipped whenever the counter is even, so they are refreshed on
// every other full refresh.
void CManagerAuctions::RefreshAll(int source, CGroupItem* group, bool force) {
    if (!group)
        ++refreshAllCounter_;
    CQVArray soon;
    CQVArray later;
    CTime now;
    const bool haveNow = EbayNow(&now);
    {
        // The list is walked under the items lock (the window or an import may be
        // adding auctions meanwhile); the refreshes are queued once it is let go.
        ScopedGlobalLock items(LOCK_ITEMS);
        // If the items lock cannot be had, nothing is queued.
        if (!items)
            return;
        for (CObject* o : *this) {
            auto* a = static_cast<CAuctionItem*>(o);
            // A group with an id of 0 or less selects every auction.
            if (group && group->id > 0 && a->bidGroup != group->id)
                continue;
            if (a->GetState(1) & STATE_BIT_CLOSED)
                continue;
            if (!force) {
                GroupValues own;
                // A full refresh leaves out auctions whose group has its own refresh interval;
                // force includes them.
                if (!group && a->bidGroup && GetGroupManager().GetValues(a->bidGroup, &own) &&
                    own.refreshInterval != 0)
                    continue;
                const int kind = a->listingKind;
                if (options_.refreshFixedLess && refreshAllCounter_ % 2 == 0 &&
                    (kind == LISTING_FIXED_PRICE || kind == LISTING_LIVE_AUCTION || kind == LISTING_CLASSIFIED))
                    continue;
            }
            // Auctions ending within the hour are queued at priority 46 (for example, one with
            // 1800 s left). Those already past their end, those further off, and all auctions when
            // the clock is unknown go at 60.
            const int64_t left = a->endTime - now;
            if (haveNow && left > 0 && left < 3600)
                soon.Add(a);
            else
                later.Add(a);
        }
    }
    QueueRefresh(source, soon, 0, 0, false, GET_REFRESH_ITEM, 46);
    QueueRefresh(source, later, 0, 0, false, GET_REFRESH_ITEM, 60);
}

// Clears each bid and bumps its serial, so a bid request already queued carries a stale serial.
// Once the lock is released, the queued bid requests are dropped. The function always returns 0.
int CManagerAuctions::ResetItems(int source, const CQVArray& list, bool lock) {
    {
        std::optional<ScopedGlobalLock> items;
        if (lock)
            items.emplace(LOCK_ITEMS);
        for (CObject* o : list) {
            auto* a = static_cast<CAuctionItem*>(o);
            a->bidType = BIDTYPE_NONE;
            a->maxBid = 0;
            a->ClearPreparedBid(0, false);
            BumpBidSerial(a);
            UpdateItemStatus(a, false, false, 0, source, false);
        }
    }
    // An empty list marks nothing for saving.
    if (!list.IsEmpty())
        pendingSave_.NoteChange();
    if (queue_)
        for (CObject* o : list) queue_->DropBidRequests(static_cast<CAuctionItem*>(o));
    return 0;
}
