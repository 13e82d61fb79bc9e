// The once-a-second scan of every auction, and when each auction is refreshed.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/Logs.h"
#include "core/Syncronize.h"
#include "engine/ManagerAuctions.h"

namespace {

constexpr int kNeverSeconds = 99999999;
constexpr int kEndingSoonBits[4] = {AF_ENDING_KIND6, AF_ENDING_KIND12, AF_ENDING_KIND8, AF_ENDING_KIND7};
constexpr int kAllEndingSoonBits = AF_ENDING_KIND6 | AF_ENDING_KIND12 | AF_ENDING_KIND8 | AF_ENDING_KIND7;

bool IsFixedLessKind(int kind) {
    return kind == LISTING_FIXED_PRICE || kind == LISTING_LIVE_AUCTION || kind == LISTING_CLASSIFIED;
}

// Whole minutes, truncated toward zero.
int64_t Minutes(int64_t seconds) {
    return seconds / 60;
}

// Auctions whose fields are read under one take of the items lock.
constexpr int kScanChunk = 256;

// An ended auction whose last reading failed is read again this often; a
// day after its end, once an hour.
constexpr int64_t kFinalReadRetrySeconds = 300;
constexpr int64_t kFinalReadLateRetrySeconds = 3600;
constexpr int64_t kFinalReadLateAfterSeconds = 86400;
// The user is told when the final state still cannot be read this long after the end.
constexpr int64_t kFinalReadReportSeconds = 900;

int64_t FinalReadRetrySeconds(int64_t sinceEnd) {
    return sinceEnd > kFinalReadLateAfterSeconds ? kFinalReadLateRetrySeconds : kFinalReadRetrySeconds;
}

// A last result that a failed reading of the item left. Cancelled bids, bid
// outcomes and success leave the final read due at once.
bool IsFailedRead(int lastResult) {
    if (lastResult == 0)
        return false;
    const bool cancelReason =
        (lastResult >= 255 && lastResult <= 259) || (lastResult >= 281 && lastResult <= 287);
    const bool bidOutcome = lastResult >= 400 && lastResult < 600;
    return !cancelReason && !bidOutcome;
}

}  // namespace

// The fields one scan step reads.
struct ScanSnapshot {
    int state, bidType, requestState, lastResult, ebayFees, optionFlags, itemFlags, runtimeFlags;
    int conditionalKind, alertStateFlags, flagMark, bidCount, listingKind;
    CTime endTime, lastUpdate, nextUpdate, bidMoment;
};

namespace {

// Called with the items lock held. The bid moment is the record's (end less the
// lead, for open snipes), with the null time computed once per scan.
ScanSnapshot Take(const CAuctionItem* a, CTime nullTime) {
    const bool hasMoment =
        (a->state & STATE_BIT_OPEN) && a->bidType == BIDTYPE_SNIPE && a->snipeLeadSeconds != 0;
    return ScanSnapshot{a->state,
                        a->bidType,
                        a->requestState,
                        a->lastResult,
                        a->ebayFees,
                        a->optionFlags,
                        a->itemFlags,
                        a->runtimeFlags,
                        a->conditionalKind,
                        a->alertStateFlags,
                        a->flagMark,
                        a->bidCount,
                        a->listingKind,
                        a->endTime,
                        a->lastUpdate,
                        a->nextUpdate,
                        hasMoment ? a->endTime - a->snipeLeadSeconds : nullTime};
}

}  // namespace

int CManagerAuctions::GetRefreshInterval(const CAuctionItem* auction) const {
    int interval = options_.autoRefresh;
    if (auction->bidGroup != 0) {
        if (GroupValues group; GetGroupManager().GetValues(auction->bidGroup, &group) && group.refreshInterval != 0)
            interval = group.refreshInterval < 0 ? kNeverSeconds : group.refreshInterval;
    }
    if (interval >= 1800 && auction->bidType == BIDTYPE_SNIPE)
        interval /= 2;
    return interval;
}

int CManagerAuctions::ScheduleNextRefresh(CAuctionItem* auction, const CTime* from) {
    int64_t interval = GetRefreshInterval(auction);
    if (options_.randomizeRefreshTime) {
        uint32_t r;
        {
            std::lock_guard<std::mutex> guard(randomMutex_);
            r = random_();
        }
        interval += (r % 2 == 0) ? static_cast<int64_t>(r % 15) : -static_cast<int64_t>(r % 15);
    }
    if (options_.refreshFixedLess && IsFixedLessKind(auction->listingKind))
        interval *= 2;
    const CTime start = from ? *from : CTime::GetCurrentTime();
    auction->SetNextUpdateTime(start + interval, 1);
    return 0;
}

void CManagerAuctions::RescheduleRefresh(CGroupItem* group) {
    rememberedFixedLess_ = options_.refreshFixedLess;
    rememberedAutoRefresh_ = options_.autoRefresh;
    rememberedRandomize_ = options_.randomizeRefreshTime;
    if (!options_.randomizeRefreshTime)
        return;
    const CTime now = CTime::GetCurrentTime();
    ScopedGlobalLock items(LOCK_ITEMS);
    if (!items)
        return;
    for (CObject* o : *this) {
        auto* a = static_cast<CAuctionItem*>(o);
        if (group && group->id > 0 && a->bidGroup != group->id)
            continue;
        if (a->GetState(1) & STATE_BIT_CLOSED)
            a->SetNextUpdateTime(AuctionNullTime(), 1);
        else if (a->GetState(1) & STATE_BIT_OPEN)
            ScheduleNextRefresh(a, &now);
    }
}

void CManagerAuctions::OnRefreshSettingsChanged() {
    LoadSettings();
    if (rememberedFixedLess_ != static_cast<int>(options_.refreshFixedLess) ||
        rememberedAutoRefresh_ != options_.autoRefresh ||
        rememberedRandomize_ != static_cast<int>(options_.randomizeRefreshTime))
        RescheduleRefresh(nullptr);
}

int CManagerAuctions::OnCycle(void* context) {
    auto& tick = *static_cast<AuctionTickState*>(context);
    tick.Reset();
    tick.secondsToNextBid = kNoBidSeconds;
    tick.localNow = CTime::GetCurrentTime();
    CTime ebayNow;
    const bool ebayValid = EbayNow(&ebayNow);
    // Until eBay's offset is known the computer's clock is the best there is:
    // bids are still placed, only routine refreshes wait for it.
    tick.ebayNow = ebayValid ? ebayNow : tick.localNow;
    scanEbayValid_ = ebayValid;
    scanNullTime_ = AuctionNullTime();
    scanFarTime_ = AuctionFarTime();

    // Fields are read a chunk at a time under the items lock, decided on outside it.
    std::array<ScanSnapshot, kScanChunk> snapshots;
    std::array<CAuctionItem*, kScanChunk> auctions;
    for (int start = 0;; start += kScanChunk) {
        int n = 0;
        {
            ScopedGlobalLock lock(LOCK_ITEMS);
            const int size = GetSize();
            if (start >= size)
                break;
            n = std::min(kScanChunk, size - start);
            for (int j = 0; j < n; ++j) {
                auctions[j] = static_cast<CAuctionItem*>(GetAt(start + j));
                snapshots[j] = Take(auctions[j], scanNullTime_);
            }
        }
        for (int j = 0; j < n; ++j) ScanAuction(tick, auctions[j], snapshots[j]);
    }

    QueueBids(tick.source, tick.bid, 0, 0, true);
    QueueBids(tick.source, tick.prepareBid, 0, 0, false);
    QueueRefresh(tick.source, tick.ended, 0, 0, false, REFRESH_ENDED_ITEM, 60);
    QueueRefresh(tick.source, tick.beforeBid, 0, 0, false, GET_REFRESH_ITEM, 44);
    QueueRefresh(tick.source, tick.endingWithinHour, 0, 0, false, GET_REFRESH_ITEM, 46);
    QueueRefresh(tick.source, tick.conditionChecks, 0, 0, false, REFRESH_ENDED_ITEM, 40);
    QueueRefresh(tick.source, tick.routineRefresh, 0, 0, false, GET_REFRESH_ITEM, 60);
    return static_cast<int>(tick.secondsToNextBid / 60);
}

void CManagerAuctions::ReportUnreadEnd(CAuctionItem* a, int lastResult) {
    a->ModifyRuntimeFlags(RF_FINAL_READ_REPORTED, 0, 1);
    std::string number;
    {
        ItemLockScope lock(a, 1);
        number = a->itemNumber.str();
    }
    char text[256];
    std::snprintf(
        text, sizeof text,
        "Auction %s ended but its final state could not be read (%d); trying again every %d minutes",
        number.c_str(), lastResult, static_cast<int>(kFinalReadRetrySeconds / 60));
    Log(LOG_REFRESH, 34, 0, a, text, true);
}

void CManagerAuctions::ScanAuction(AuctionTickState& tick, CAuctionItem* a, const ScanSnapshot& s) {
    const CTime nullTime = scanNullTime_;
    const CTime& now = tick.ebayNow;
    const bool endSet = s.endTime != nullTime && s.endTime != scanFarTime_;

    // Final refresh of a closed auction once its fees are known.
    if ((s.state & STATE_BIT_CLOSED) && s.ebayFees != 0 && !(s.optionFlags & OF_FINAL_REFRESH_DONE)) {
        if (s.requestState == 0 && s.lastResult == 0 && now - s.endTime > 60) {
            a->SetOptionFlags(s.optionFlags | OF_FINAL_REFRESH_DONE, 1);
            tick.ended.Add(a);
        }
    }
    if (!(s.state & STATE_BIT_OPEN))
        return;

    const bool ended = endSet && now - s.endTime > 2;
    // A routine refresh still waiting in the drip feed must not hold the final read back.
    const bool requestFree =
        s.requestState == 0 || (ended && s.requestState == 4 && queue_ && queue_->TakeBackDripFed(a));
    if (ended && requestFree) {
        // Ended but still open: read its final state, again and again while the page cannot be read.
        const int64_t sinceUpdate = tick.localNow - s.lastUpdate;
        const bool failed = IsFailedRead(s.lastResult);
        const bool due = !failed || sinceUpdate > FinalReadRetrySeconds(now - s.endTime);
        const bool web = (s.itemFlags & IF_WEB_SNIPE) != 0;
        if (failed && !(s.runtimeFlags & RF_FINAL_READ_REPORTED) && now - s.endTime > kFinalReadReportSeconds)
            ReportUnreadEnd(a, s.lastResult);
        else if (!failed && (s.runtimeFlags & RF_FINAL_READ_REPORTED))
            a->ModifyRuntimeFlags(0, RF_FINAL_READ_REPORTED, 1);
        if (due && (!web || sinceUpdate > 30)) {
            a->SetLastUpdateTime(tick.localNow, 1);
            tick.ended.Add(a);
        }
    } else if (ended) {
        // Busy with a request: its result decides what follows.
    } else if (scanEbayValid_ && options_.randomizeRefreshTime && tick.localNow > s.nextUpdate) {
        ScheduleNextRefresh(a, &tick.localNow);
        const int64_t m = Minutes(s.endTime - now);
        if (endSet && m >= 1 && m <= 59)
            tick.endingWithinHour.Add(a);
        else
            tick.routineRefresh.Add(a);
    }

    if (tick.rescan && s.bidType != BIDTYPE_SNIPE && endSet) {
        const int64_t m = Minutes(s.endTime - now);
        if (m >= 1 && m <= 79 && tick.endingWithinHour.IndexOf(a) < 0)
            tick.endingWithinHour.Add(a);
    }

    if (s.bidType == BIDTYPE_SNIPE && s.bidMoment != nullTime) {
        if (tick.rescan)
            tick.beforeBid.Add(a);
        ++tick.activeSnipes;
        const int64_t h = now - s.bidMoment;
        const int before = options_.refreshBeforeBid > 0 ? options_.refreshBeforeBid : 60;

        if (h >= -359 && h <= -1 && h <= -before && h % before == 0) {
            a->SetNextUpdateTime(tick.localNow + GetRefreshInterval(a), 1);
            if (tick.beforeBid.IndexOf(a) < 0)
                tick.beforeBid.Add(a);
        }
        if (s.conditionalKind == COND_IF_NO_BIDS && !(s.runtimeFlags & RF_CONDITION_CHECK_QUEUED) &&
            h >= -10 && h <= -6) {
            a->ModifyRuntimeFlags(RF_CONDITION_CHECK_QUEUED, 0, 1);
            tick.conditionChecks.Add(a);
        }
        if (h >= -kPrepareWindowSeconds && h <= -kPrepareWindowSeconds + 4 &&
            !(queue_ && queue_->IsBidQueued(a, PRE_BID)))
            tick.prepareBid.Add(a);
        if (h >= -1 && h <= 5 && !(queue_ && queue_->IsBidQueued(a, BID_ITEM))) {
            if (CheckGroupLimit(&tick.bid, a, tick.source) != 0)
                return;
            if (CheckCondition(&tick.bid, a, tick.source) != 0)
                return;
            tick.bid.Add(a);
        }
        const int64_t v = s.bidMoment - now;
        if ((v > 0 && v < tick.secondsToNextBid) || std::llabs(v) < 240)
            tick.secondsToNextBid = v;
    }

    // Ending-soon alerts, once per auction, after the engine settled in.
    if (tick.cycleCount <= 20 || (s.alertStateFlags & kAllEndingSoonBits) || !endSet)
        return;
    const int64_t left = s.endTime - now;
    if (left <= 0)
        return;
    auto enabled = [&](int kind) { return hooks_.alertSetting && hooks_.alertSetting(kind, a) != 0; };
    for (int k = 0; k < 4; ++k) {
        const int kind = kEndingSoonKinds[k];
        const int64_t m = static_cast<int64_t>(tick.endingSoonMinutes[k]) * 60;
        if (m == 0 || left >= m)
            continue;
        if (kind == 6 && s.bidType == BIDTYPE_NONE)
            continue;
        if (kind == 12 && s.flagMark == 0)
            continue;
        if (kind == 8 && (s.bidCount != 0 || s.listingKind == LISTING_FIXED_PRICE))
            continue;
        if (!enabled(kind))
            continue;
        a->ModifyAlertFlags(kEndingSoonBits[k], 0, 1);
        if (hooks_.buildAlert)
            hooks_.buildAlert(kind, a);
        break;
    }
}
