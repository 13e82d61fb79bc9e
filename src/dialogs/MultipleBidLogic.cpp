/*
 * Decides what the multiple bid dialog may do before any bid is placed. Each auction is classed as
 * never read, eligible (open, not fixed price, read) or neither. ComputeBidRange scans the list
 * for the currency and the price range, and MultipleBidOpeningRefusal turns that result into the
 * reason the dialog closes. PlanMultipleBid repeats the eligibility and without-bid filters,
 * prices each auction, and drops the whole plan when the web-snipe limit would be passed.
 */
#include "dialogs/MultipleBidLogic.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/AuctionItem.h"
#include "core/AuctionReadState.h"
#include "core/Values.h"
#include "engine/ManagerAuctions.h"

bool IsNeverRead(const CAuctionItem* a) {
    // Never read: NoCurrencyNorEndRead, or no currency with a missing page recorded.
    return NoCurrencyNorEndRead(*a) || (a->GetCurrencyId() == 0 && a->missingPageCount != 0);
}

bool IsEligibleForMultipleBid(const CAuctionItem* a) {
    return !a->IsFixedPrice() && !(a->GetState(1) & STATE_BIT_CLOSED) && !IsNeverRead(a);
}

// Tracks two ranges: allLow/allHigh over every eligible auction, and result over those also
// counted, which withoutBidOnly limits to auctions with no bid yet.
MultipleBidRange ComputeBidRange(const std::vector<CAuctionItem*>& auctions, bool withoutBidOnly) {
    MultipleBidRange result;
    int fixedPrice = 0, read = 0, readFixedPrice = 0;
    bool anyUnread = false;
    int allLow = 0, allHigh = 0, firstCurrency = 0;
    bool anyEligible = false, anyCounted = false;
    for (CAuctionItem* a : auctions) {
        if (a->IsFixedPrice())
            ++fixedPrice;
        if (IsNeverRead(a)) {
            anyUnread = true;
        } else {
            ++read;
            readFixedPrice += a->IsFixedPrice() ? 1 : 0;
        }
        if (!IsEligibleForMultipleBid(a))
            continue;
        const int c = a->GetMinimumBid();
        if (!anyEligible) {
            allLow = allHigh = c;
            firstCurrency = a->GetCurrencyId();
            anyEligible = true;
        } else {
            allLow = std::min(allLow, c);
            allHigh = std::max(allHigh, c);
        }
        if (withoutBidOnly && a->bidType != BIDTYPE_NONE)
            continue;
        if (!anyCounted) {
            result.currency = a->GetCurrencyId();
            result.lowest = result.highest = c;
            anyCounted = true;
        } else if (a->GetCurrencyId() != result.currency) {
            result.currency = -1;
            result.allFixedPrice = !auctions.empty() && fixedPrice == static_cast<int>(auctions.size());
            return result;
        } else {
            result.lowest = std::min(result.lowest, c);
            result.highest = std::max(result.highest, c);
        }
    }
    // With nothing counted, for example every eligible auction already bid on under
    // withoutBidOnly, the range of all eligible auctions is used.
    if (result.lowest == 0)
        result.lowest = allLow;
    if (result.highest == 0)
        result.highest = allHigh;
    // An empty list counts as all fixed price: there is nothing to bid on.
    // Auctions never read are no listing of any kind yet.
    result.allFixedPrice = readFixedPrice == read && (read > 0 || !anyUnread);
    result.onlyUnread = !anyEligible && anyUnread;
    if (!anyCounted)
        result.currency = anyEligible ? firstCurrency : 0;
    return result;
}

const char* MultipleBidOpeningRefusal(const MultipleBidRange& range) {
    if (range.currency == -1)
        return kMultipleBidMixedCurrencies;
    if (range.allFixedPrice)
        return "Can not place multiple bids on fixed price auctions.";
    if (range.onlyUnread)
        return "Can not place multiple bids on auctions that were not read from eBay.";
    return nullptr;
}

int InitialWebState(const std::vector<CAuctionItem*>& auctions, int webMode) {
    int eligible = 0, web = 0;
    for (CAuctionItem* a : auctions) {
        if (!IsEligibleForMultipleBid(a))
            continue;
        ++eligible;
        if (a->GetItemFlags(1) & IF_WEB_SNIPE)
            ++web;
    }
    if (web == 0)
        return webMode == 1 ? 1 : 0;
    return web == eligible ? 1 : 2;
}

bool IsBidButtonEnabled(const std::string& account, const std::string& password, const std::string& reentered,
                        int maxBidCents) {
    return !account.empty() && !password.empty() && maxBidCents > 0 && password == reentered;
}

int MultipleBidPrice(const CAuctionItem* a, int maxBidCents, bool includesShipping) {
    // Only a positive shipping cost is subtracted: a bid of 1000 cents with 250 shipping gives
    // 750; 0 and the negative codes leave 1000.
    if (includesShipping && a->shippingCost > 0)
        return maxBidCents - a->shippingCost;
    return maxBidCents;
}

MultipleBidPlan PlanMultipleBid(const std::vector<CAuctionItem*>& auctions, const MultipleBidInput& input,
                                const std::vector<const CAuctionItem*>& pendingWeb) {
    MultipleBidPlan plan;
    plan.pendingWebSnipes = static_cast<int>(pendingWeb.size());
    bool anyWeb = false;
    for (CAuctionItem* a : auctions) {
        if (!IsEligibleForMultipleBid(a))
            continue;
        if (input.withoutBidOnly && a->bidType != BIDTYPE_NONE)
            continue;
        const int price = MultipleBidPrice(a, input.maxBidCents, input.includesShipping);
        // An auction whose minimum bid is above the price is left out rather than refused.
        if (price < a->GetMinimumBid())
            continue;
        // State 2 keeps each auction's own web flag; 0 and 1 apply to all.
        const bool web = input.webState == 2 ? (a->GetItemFlags(1) & IF_WEB_SNIPE) != 0 : input.webState == 1;
        const bool alreadyPending = std::find(pendingWeb.begin(), pendingWeb.end(), a) != pendingWeb.end();
        // Auctions that already have a pending web snipe are not counted twice; 3 pending plus 2
        // new web bids not among them gives 5.
        if (web && !alreadyPending)
            ++plan.pendingWebSnipes;
        anyWeb = anyWeb || web;
        plan.bids.push_back({a, price, web});
    }
    // Only a plan with a web bid can reach the limit; one without web bids goes ahead whatever the
    // pending count.
    plan.webLimitReached = anyWeb && plan.pendingWebSnipes > kWebSnipeLimit;
    if (plan.webLimitReached)
        plan.bids.clear();
    return plan;
}

MultipleBidInputProblem CheckMultipleBidInput(double amount, const MultipleBidInput& input) {
    // Checked before the amount's sign, so NaN, infinity or an amount whose cents reach INT_MAX
    // reports too large even when maxBidCents is 0.
    if (!std::isfinite(amount) || amount * 100.0 >= static_cast<double>(INT_MAX))
        return MBI_AMOUNT_TOO_LARGE;
    if (input.maxBidCents <= 0)
        return MBI_NO_AMOUNT;
    // An instant bid needs no lead; otherwise the lead is minutes * 60 + seconds.
    if (!input.instant && input.LeadSeconds() <= 0)
        return MBI_ZERO_LEAD;
    return MBI_OK;
}

const char* MultipleBidProblemText(MultipleBidInputProblem problem) {
    switch (problem) {
        case MBI_NO_AMOUNT:
            return "Please enter a maximum bid above 0.";
        case MBI_AMOUNT_TOO_LARGE:
            return "The maximum bid is too large.";
        case MBI_ZERO_LEAD:
            return "A snipe needs some time before the auction end. Please enter the minutes or seconds "
                   "before the end.";
        case MBI_OK:
            break;
    }
    // MBI_OK has no text and gets the empty string.
    return "";
}
