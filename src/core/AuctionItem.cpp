/*
 * Implements the auction record: resetting and partly copying its fields, lock-taking getters and
 * setters, the bid increment tables and the side record of rarely used texts. Setters that see a
 * price, bid count, bidder or quantity change call OfferAlert, which keeps an alert kind only when
 * it is lower than the pending one and switched on. The price and quantity setters skip alerts
 * while the services report loading. Accessors with a lock argument wrap their work in an
 * ItemLockScope. The side record is made on the first non-empty text and swapped atomically, so a
 * reader on another thread sees either none or a whole one.
 */
#include "core/AuctionItem.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/AuctionServices.h"
#include "core/EbayTime.h"
#include "core/Values.h"

namespace {

int CentsOf(double amount) { return AmountToCents(amount); }

CTime Now() {
    return CTime::GetCurrentTime();
}

// False on an empty text, so an empty item number never passes as a plain number in DeleteFiles.
bool IsDigitsOnly(const char* text) {
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

// True only when both texts end together: "abc" against "ABCD" stops with *a at the NUL and *b at
// 'D', so it gives false.
bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

}  // namespace

// Example: size 4 and the text "ab€" (a, b, then the bytes E2 82 AC). max is 3 and text[3] is
// 0x82, a continuation byte, so n falls to 2 and the field holds "ab".
void CopyFieldText(char* field, int size, const char* text) {
    if (size <= 0)
        return;
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    size_t max = static_cast<size_t>(size - 1);
    if (n > max) {
        n = max;
        // Step back over UTF-8 continuation bytes so no character is split.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    // memmove rather than memcpy, so text may lie inside field itself.
    std::memmove(field, text, n);
    field[n] = '\0';
}

// The marker times are fixed instants, the same in any zone of the computer.
CTime AuctionNullTime() {
    return EbayNullTime();
}
CTime AuctionFarTime() {
    return EbayFarTime();
}

// A copy gets its own side record, or none when the other has none, so destroying either slot
// leaves the other's record alive.
CAuctionExtrasSlot::CAuctionExtrasSlot(const CAuctionExtrasSlot& other) {
    if (const CAuctionExtras* theirs = other.slot_.load(std::memory_order_acquire))
        slot_.store(new CAuctionExtras(*theirs), std::memory_order_release);
}

// When other has none, a record of ours is emptied in place rather than deleted, so references
// from Get or Edit stay valid; an empty record compares equal to none under operator==.
CAuctionExtrasSlot& CAuctionExtrasSlot::operator=(const CAuctionExtrasSlot& other) {
    if (this == &other)
        return *this;
    const CAuctionExtras* theirs = other.slot_.load(std::memory_order_acquire);
    if (!theirs) {
        if (CAuctionExtras* mine = slot_.load(std::memory_order_acquire))
            *mine = CAuctionExtras();
        return *this;
    }
    // Edit makes our record when there is none yet, then the texts are copied into it.
    Edit() = *theirs;
    return *this;
}

CAuctionExtrasSlot::~CAuctionExtrasSlot() {
    delete slot_.load(std::memory_order_acquire);
}

// A shared static empty record stands in when none exists, so a read never allocates.
const CAuctionExtras& CAuctionExtrasSlot::Get() const {
    static const CAuctionExtras none;
    const CAuctionExtras* extras = slot_.load(std::memory_order_acquire);
    return extras ? *extras : none;
}

CAuctionExtras& CAuctionExtrasSlot::Edit() {
    CAuctionExtras* extras = slot_.load(std::memory_order_acquire);
    if (extras)
        return *extras;
    auto fresh = std::make_unique<CAuctionExtras>();
    // Two writers may get here at once: the first one's record is kept.
    if (slot_.compare_exchange_strong(extras, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *fresh.release();
    // The race was lost: compare_exchange_strong loaded the winner's pointer into extras, and
    // fresh is freed as it leaves scope.
    return *extras;
}

// Detaches and frees the record; references taken earlier from Get or Edit must not be used after
// this.
void CAuctionExtrasSlot::Drop() {
    delete slot_.exchange(nullptr, std::memory_order_acq_rel);
}

// A new auction gets the add time, RF_NEW, a requested update and the preferred site. A loaded one
// keeps the null add time. When items refresh on start, its last and next update are both the null
// time, so it is due at once.
CAuctionItem::CAuctionItem(bool isNew) {
    // Reset first gives every field a value, so only the fields that differ follow.
    Reset();
    AuctionServices& services = GetAuctionServices();
    CTime now = Now();
    timeAdded = isNew ? now : AuctionNullTime();
    bool refreshOnStart = services.refreshItemsOnStart();
    // now - 80 already lies past the 60 that the age check in IsUpdateDue needs.
    lastUpdate = refreshOnStart ? AuctionNullTime() : now - 80;
    nextUpdate = now + services.itemRefreshInterval(this);
    if (isNew) {
        runtimeFlags |= RF_NEW | RF_UPDATE_REQUESTED;
        siteCode = services.preferredSiteDomain();
    } else if (refreshOnStart) {
        nextUpdate = AuctionNullTime();
    }
    attemptTime = 0;
    attemptCount = 0;
}

CAuctionItem::~CAuctionItem() = default;

// Puts every field at its empty default and drops the side record, which frees any extra texts.
void CAuctionItem::Reset() {
    CTime nullTime = AuctionNullTime(), farTime = AuctionFarTime();
    spare1 = listingKind = spare2 = listingType = 0;
    state = STATE_OPEN;
    savedState = requestState = itemFlags = runtimeFlags = 0;
    extras_.Drop();
    itemNumber.clear(); title.clear();
    currentPrice = buyItNowPrice = startPrice = firstBuyItNow = 0;
    currencyId = 0;
    bidCount = 0;
    // -1 stops SetBidCount and SetHighBidder from offering alert 15 until a count has been seen
    // once.
    previousBidCount = -1;
    quantity = 1;
    moreAvailable = quantityWon = quantitySold = previousQuantitySold = 0;
    endTime = savedEndTime = secondEndTime = farTime;
    deletionTime = timeAdded = nullTime;
    endTimeSource = 0;
    seller.clear();
    sellerFeedback = sellerPositiveFeedback = topRatedSeller = 0;
    highBidder.clear();
    highBidderFeedback = -1;
    location.clear(); shipsTo.clear();
    shippingCost = shippingSource = bidGroup = 0;
    pictureUrl.clear();
    flagMark = itemCost = ebayFees = siteCode = bidType = maxBid = 0;
    bidQuantity = 1;
    snipeLeadSeconds = 0;
    snipeAccount.clear();
    conditionalKind = reserved = 0;
    optionFlags = 0;
    lastUpdate = nextUpdate = nullTime;
    previousQuantity = previousPrice = bidAttempted = missingPageCount = refreshResult = gridMark = 0;
    retryCount = 0;
    checkBlockedSeller = 1;
    prepareResult = preparing = minimumAskingPrice = listingStatus = 0;
    alertSettings.fill(0);
    pendingAlert = alertStateFlags = 0;
    statusCode = statusMark = 0;
    resultText.clear();
    lastResult = keptResult = noticeCode = noticeKind = 0;
    bidSetTime = nullTime;
    watchers = -1;
    webSnipeId = 0;
    attemptTime = 0;
    attemptCount = 0;
}

// Not a full copy. Runtime flags, request state, alert settings, the pending alert, result codes,
// cost, fees, flag mark, watchers and attempt stamps keep this record's values.
void CAuctionItem::CopyFrom(const CAuctionItem& o) {
    // Without this guard, a self-copy would still empty the location, ships-to, picture address
    // and notes.
    if (&o == this)
        return;
    // Listing
    listingKind = o.listingKind;
    listingType = o.listingType;
    CopyFieldText(itemNumber, kItemNumberSize, o.itemNumber);
    CopyFieldText(title, kLongTextSize, o.title);
    // SetExtraText skips an empty text when this record has no side record, so copying from a
    // record without one allocates nothing.
    SetExtraText(&CAuctionExtras::subtitle, o.Extras().subtitle.view());
    listingStatus = o.listingStatus;
    // State and flags
    state = o.state;
    savedState = o.savedState;
    itemFlags = o.itemFlags;
    // Prices and quantities
    currentPrice = o.currentPrice;
    buyItNowPrice = o.buyItNowPrice;
    startPrice = o.startPrice;
    firstBuyItNow = o.firstBuyItNow;
    previousPrice = o.previousPrice;
    bidCount = o.bidCount;
    previousBidCount = o.previousBidCount;
    quantity = o.quantity;
    previousQuantity = o.previousQuantity;
    moreAvailable = o.moreAvailable;
    quantityWon = o.quantityWon;
    quantitySold = o.quantitySold;
    previousQuantitySold = o.previousQuantitySold;
    // Times
    endTime = o.endTime;
    deletionTime = o.deletionTime;
    timeAdded = o.timeAdded;
    savedEndTime = o.savedEndTime;
    secondEndTime = o.secondEndTime;
    endTimeSource = o.endTimeSource;
    lastUpdate = o.lastUpdate;
    nextUpdate = o.nextUpdate;
    // Seller and high bidder
    CopyFieldText(seller, kLongTextSize, o.seller);
    sellerFeedback = o.sellerFeedback;
    sellerPositiveFeedback = o.sellerPositiveFeedback;
    topRatedSeller = o.topRatedSeller;
    CopyFieldText(highBidder, kNameSize, o.highBidder);
    highBidderFeedback = o.highBidderFeedback;
    // Shipping, currency, site
    shippingCost = o.shippingCost;
    shippingSource = o.shippingSource;
    currencyId = o.currencyId;
    siteCode = o.siteCode;
    // Bid
    bidType = o.bidType;
    maxBid = o.maxBid;
    bidQuantity = o.bidQuantity;
    snipeLeadSeconds = o.snipeLeadSeconds;
    CopyFieldText(snipeAccount, kNameSize, o.snipeAccount);
    SetExtraText(&CAuctionExtras::snipePassword, o.Extras().snipePassword.view());
    bidGroup = o.bidGroup;
    conditionalKind = o.conditionalKind;
    SetExtraText(&CAuctionExtras::conditionItem, o.Extras().conditionItem.view());
    bidSetTime = o.bidSetTime;
    // Emptied on the copy
    location.clear(); shipsTo.clear(); pictureUrl.clear();
    // Through SetExtraText: the notes are emptied only when a side record already exists, and none
    // is made for them.
    SetNotes("");
}

// ---- getters ----

int CAuctionItem::GetState(int lock) const {
    // The scope holds the items lock until return when lock is non-zero.
    ItemLockScope scope(this, lock);
    return state;
}

int CAuctionItem::GetItemFlags(int lock) const {
    ItemLockScope scope(this, lock);
    return itemFlags;
}

int CAuctionItem::GetRuntimeFlags(int lock) const {
    ItemLockScope scope(this, lock);
    return runtimeFlags;
}

int CAuctionItem::GetRequestState(int lock) const {
    ItemLockScope scope(this, lock);
    return requestState;
}

int CAuctionItem::GetListingStatus(int lock) const {
    ItemLockScope scope(this, lock);
    return listingStatus;
}

// With countKeys, counts how many of the three prepared keys are set, from 0 to 3; a form key and
// a filter id alone give 2. Without it, the stored prepare result is returned.
int CAuctionItem::GetPreparedBidState(bool countKeys) const {
    if (!countKeys)
        return prepareResult;
    const CAuctionExtras& x = Extras();
    return !x.bidFormKey.empty() + !x.buyItNowKey.empty() + !x.filterId.empty();
}

// kept picks keptResult, which SetLastResult leaves at the last non-zero code until it is cleared.
const std::string& CAuctionItem::GetLastResultMessage(int* outClass, bool kept) {
    return FormatResultMessage(outClass, kept ? keptResult : lastResult);
}

// 0 when StampAttempt has not run since Reset; otherwise the difference between the GetTime of now
// and the stamp.
int64_t CAuctionItem::SecondsSinceAttempt(int* outCount) const {
    if (outCount)
        *outCount = attemptCount;
    if (attemptTime == 0)
        return 0;
    return Now().GetTime() - attemptTime;
}

// In cents, when fees are known or the state is a selling one: 2500 - 1200 - 300 gives 1000. Every
// other case gives 0.
int CAuctionItem::GetProfit() const {
    if (ebayFees != 0 || state == STATE_OPEN_SELLING || state == STATE_CLOSED_SELLING)
        return currentPrice - itemCost - ebayFees;
    return 0;
}

// Only an open snipe with a lead time has a bid time: a lead of 8 gives endTime - 8. All other
// cases give the null time.
CTime CAuctionItem::GetBidTime(CTime* out) const {
    CTime result = AuctionNullTime();
    if ((state & STATE_BIT_OPEN) && bidType == BIDTYPE_SNIPE && snipeLeadSeconds != 0)
        result = endTime - snipeLeadSeconds;
    if (out)
        *out = result;
    return result;
}

namespace {

// One price band: prices below the limit, or at most the limit when inclusive, bid up by
// increment, in the currency's units.
struct Band {
    double limit;
    bool inclusive;  // "<= limit" rather than "< limit"
    double increment;
};

// A currency's bands in rising order, plus the increment for prices past the last band.
struct IncrementRow {
    const Band* bands;
    int count;
    double above;
};

constexpr Band kDollarBands[] = {{1, false, 0.05},  {5, false, 0.25},  {25, false, 0.50},
                                 {100, false, 1},   {250, false, 2.5}, {500, false, 5},
                                 {1000, false, 10}, {2500, false, 25}, {5000, false, 50}};
constexpr Band kPoundBands[] = {{1, false, 0.05}, {5, false, 0.20},  {15, false, 0.50},
                                {60, false, 1},   {150, false, 2},   {300, false, 5},
                                {600, false, 10}, {1500, false, 20}, {3000, false, 50}};
constexpr Band kEuroBands[] = {{50, false, 0.5}, {500, false, 1}, {1000, false, 5}, {5000, false, 10}};
constexpr Band kRupeeBands[] = {{100, false, 25},    {500, false, 50},    {1000, false, 75},
                                {2000, false, 100},  {4000, false, 150},  {10000, false, 200},
                                {25000, false, 300}, {50000, false, 500}, {100000, false, 750}};
constexpr Band kRenminbiBands[] = {{40, true, 1},    {200, true, 5},   {500, true, 10},   {1000, true, 15},
                                   {2000, true, 25}, {5000, true, 50}, {10000, true, 100}};
constexpr Band kYenBands[] = {{120, true, 5},       {600, true, 30},      {3000, true, 60},
                              {12000, true, 120},   {30000, true, 240},   {60000, true, 600},
                              {120000, true, 1200}, {300000, true, 3000}, {600000, true, 7500}};
constexpr Band kHongKongBands[] = {{5, false, 0.10},  {25, false, 0.20}, {100, false, 0.50},
                                   {250, false, 1},   {500, false, 2},   {1000, false, 5},
                                   {2500, false, 10}, {5000, false, 20}, {10000, false, 50}};

// The count comes from the array's size, so a band added to a table needs no other change.
template <size_t N>
constexpr IncrementRow Row(const Band (&bands)[N], double above) {
    return {bands, static_cast<int>(N), above};
}

// Null bands mean "10 % of the price".
IncrementRow RowFor(int currencyId) {
    // currencyId is a row of the currency table; ids not listed, 0 among them, fall to the 10 %
    // rule.
    switch (currencyId) {
        case 1:
        case 3:
        case 6:
        case 8:
        case 9:
        case 17:
            return Row(kDollarBands, 100);
        case 2:
            return Row(kPoundBands, 100);
        case 4:
        case 5:
            return Row(kEuroBands, 50);
        case 7:
            return Row(kRupeeBands, 2000);
        case 10:
            return Row(kRenminbiBands, 200);
        case 11:
            return Row(kYenBands, 12000);
        case 12:
        case 18:
            return Row(kHongKongBands, 100);
        default:
            return {nullptr, 0, 0};
    }
}

}  // namespace

// Example, id 1 at 1234 cents: 12.34 is not below 1 or 5 but is below 25, so the 0.50 band is
// taken. At 600000 cents no band matches and row.above, 100, is used. Yen bands are inclusive, so
// exactly 120 takes 5, not 30.
int BidIncrementCents(int currencyId, int priceCents) {
    double price = priceCents / 100.0;
    IncrementRow row = RowFor(currencyId);
    if (!row.bands)
        return CentsOf(price * 0.10);
    for (int i = 0; i < row.count; ++i) {
        const Band& b = row.bands[i];
        // The first match wins, so each table must list its limits in rising order.
        if (b.inclusive ? price <= b.limit : price < b.limit)
            return CentsOf(b.increment);
    }
    return CentsOf(row.above);
}

// With no bids the current price itself may be bid. Otherwise one increment is added: id 2 at 1000
// cents (10.00, below 15) adds the 0.50 band.
int CAuctionItem::GetMinimumBid() const {
    if (bidCount == 0)
        return currentPrice;
    return currentPrice + BidIncrementCents(currencyId, currentPrice);
}

// False only when outbid or pending, the max bid covers the current price, and the next minimum
// still exceeds it. Example: max 1020 and current 1000 with bids (id 1) give a minimum of 1050, so
// false. A max below the current price gives true.
bool CAuctionItem::IsMaxBidEnough() const {
    bool outbidOrPending = state == STATE_OUTBID || state == STATE_PENDING_BID;
    return !(maxBid >= currentPrice && outbidOrPending && GetMinimumBid() > maxBid);
}

// Bid-now and fixed-price records, and a zero max bid, never count, whatever the state.
bool CAuctionItem::HasActiveBid() const {
    bool active = state == STATE_OUTBID || state == STATE_HIGH_BIDDER || state == STATE_PENDING_BID;
    return active && bidType != BIDTYPE_BID_NOW && maxBid != 0 && listingKind != LISTING_FIXED_PRICE;
}

// Any non-null query answers only whether an update was requested.
bool CAuctionItem::IsUpdateDue(const void* query, bool checkAge) const {
    if (query)
        return (runtimeFlags & RF_UPDATE_REQUESTED) != 0;
    // A non-zero state without the open bit is never due; state 0 still goes on to the checks
    // below.
    if (state != 0 && !(state & STATE_BIT_OPEN))
        return false;
    if (checkAge) {
        // With checkAge, request states 1 and 4 block the update; a last update more than 60 old
        // makes it due.
        if (requestState == 1 || requestState == 4)
            return false;
        if (Now() - lastUpdate > 60)
            return true;
    }
    return (runtimeFlags & RF_UPDATE_REQUESTED) != 0;
}

// Deleted records give false. Unknown end times (null, far or -1) give true. Otherwise true within
// 220 whole days of now, which includes any end in the future, or for any end in the year 2000.
bool CAuctionItem::IsEndRecent() const {
    if (state & STATE_BIT_DELETED)
        return false;
    if (endTime == AuctionNullTime() || endTime == AuctionFarTime() || endTime.GetTime() == -1)
        return true;
    if ((Now() - endTime) / 86400 < 220)
        return true;
    return endTime.GetYear() == 2000;
}

// ---- setters ----

void CAuctionItem::OfferAlert(int kind) {
    // Lower kinds win: with 5 pending, offering 4 replaces it but 10 does not. getAlertSetting is
    // asked only when the kind would win.
    if (CanReplacePendingAlert(kind) && GetAuctionServices().getAlertSetting(kind, this))
        pendingAlert = kind;
}

void CAuctionItem::SetState(int newState, int lock, bool notify) {
    ItemLockScope scope(this, lock);
    AuctionServices& services = GetAuctionServices();
    // With notify, kinds 3, 1 and 2 are set directly, replacing any pending alert whatever its
    // rank. A win on a fixed-price listing raises none.
    if (notify && newState != state) {
        if (newState == STATE_OUTBID && services.getAlertSetting(3, this))
            pendingAlert = 3;
        if (newState == STATE_WON && listingKind != LISTING_FIXED_PRICE && services.getAlertSetting(1, this))
            pendingAlert = 1;
        if (newState == STATE_LOST && services.getAlertSetting(2, this))
            pendingAlert = 2;
    }
    // This flag is set even without notify.
    if (newState == STATE_OUTBID || newState == STATE_HIGH_BIDDER || newState == STATE_WON ||
        newState == STATE_LOST)
        itemFlags |= IF_FINAL_STATE_ANNOUNCED;
    // When closing, an end time that is null, the far time, or in the future by eBay's clock is
    // replaced: by savedEndTime when one was kept, which then goes back to the far time, else by
    // now. With eBay's clock unknown, the local clock is used but a future end time is kept.
    if (newState & STATE_BIT_CLOSED) {
        CTime now;
        bool ebayClockSet = services.getEbayNow(&now);
        if (!ebayClockSet)
            now = Now();
        if (endTime == AuctionFarTime() || endTime == AuctionNullTime() || (ebayClockSet && endTime > now)) {
            if (savedEndTime == AuctionFarTime()) {
                endTime = now;
            } else {
                endTime = savedEndTime;
                savedEndTime = AuctionFarTime();
            }
        }
    }
    state = newState;
}

void CAuctionItem::ModifyItemFlags(int set, int clear, int lock) {
    ItemLockScope scope(this, lock);
    // clear wins for a bit in both: flags 0x1 with set 0x40 and clear 0x1 give 0x40.
    itemFlags = (itemFlags | set) & ~clear;
}

// Only sets the bit; false leaves it as it was, unlike SetMyHighBidFlag.
void CAuctionItem::SetMyHighBid(bool high) {
    if (high)
        itemFlags |= IF_MY_BID_HIGH;
}

bool CAuctionItem::SetMyHighBidFlag(bool high) {
    itemFlags = high ? (itemFlags | IF_MY_BID_HIGH) : (itemFlags & ~IF_MY_BID_HIGH);
    return high;
}

void CAuctionItem::SetImmediatePayment(bool on) {
    itemFlags = on ? (itemFlags | IF_IMMEDIATE_PAYMENT) : (itemFlags & ~IF_IMMEDIATE_PAYMENT);
}

void CAuctionItem::SetPayPal(bool on) {
    itemFlags = on ? (itemFlags | IF_PAYPAL) : (itemFlags & ~IF_PAYPAL);
}

// Codes other than -3 and -2 change nothing.
void CAuctionItem::UpdateDisplayFlags(int code) {
    if (code == -3)
        itemFlags &= ~IF_HIGH_BIDDER_HIDDEN;
    if (code == -2)
        itemFlags &= ~IF_RESERVE_NOT_MET;
}

void CAuctionItem::ModifyRuntimeFlags(int set, int clear, int lock) {
    ItemLockScope scope(this, lock);
    runtimeFlags = (runtimeFlags | set) & ~clear;
}

void CAuctionItem::SetUpdateRequested(bool on) {
    runtimeFlags = on ? (runtimeFlags | RF_UPDATE_REQUESTED) : (runtimeFlags & ~RF_UPDATE_REQUESTED);
}

void CAuctionItem::SetRuntimeFlag4(bool on, int lock) {
    ItemLockScope scope(this, lock);
    runtimeFlags = on ? (runtimeFlags | RF_AFTER_BUY_IT_NOW) : (runtimeFlags & ~RF_AFTER_BUY_IT_NOW);
}

void CAuctionItem::ModifyAlertFlags(int set, int clear, int lock) {
    ItemLockScope scope(this, lock);
    alertStateFlags = (alertStateFlags | set) & ~clear;
}

// false leaves RF_SNIPE_ACCOUNT_SET as it was; this method does not clear it.
void CAuctionItem::SetSnipeUser(const char* text, bool markSet) {
    CopyFieldText(snipeAccount, kNameSize, text);
    if (markSet)
        runtimeFlags |= RF_SNIPE_ACCOUNT_SET;
}

void CAuctionItem::SetHighBidder(const char* text, int mode) {
    // Lower-cased and trimmed of blanks at both ends.
    const char* p = text ? text : "";
    while (*p == ' ' || *p == '\t') ++p;
    std::string name(p);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    CopyFieldText(highBidder, kNameSize, name.c_str());
    // eBay user ids are not case-sensitive: the account as typed by the user may hold capitals.
    if (highBidder[0] && EqualsNoCase(highBidder, snipeAccount))
        itemFlags |= IF_MY_BID_HIGH;
    // With mode 1, the private-id placeholder skips the bid-count step below.
    if (mode == 1 && std::strcmp(highBidder, "user id kept private") == 0)
        return;
    if (highBidder[0] == '\0')
        return;
    // A named bidder with no bids means at least one bid: the count becomes 1. Alert 15 is offered
    // unless previousBidCount still holds Reset's -1.
    if (bidCount > 0)
        return;
    if (previousBidCount != -1)
        OfferAlert(15);
    previousBidCount = bidCount;
    bidCount = 1;
}

void CAuctionItem::SetCurrentPrice(double amount) {
    UpdateCurrentPrice(CentsOf(amount));
}

void CAuctionItem::UpdateCurrentPrice(int cents) {
    // Alerts only for a change from a known price, so 0 to x raises none. The kind is 4 with a bid
    // type set, else 13 with a flag mark, else 5; a drop to 0 offers only 10.
    if (currentPrice != 0 && currentPrice != cents) {
        int kind = bidType != 0 ? 4 : (flagMark != 0 ? 13 : 5);
        if (!GetAuctionServices().isLoading()) {
            if (cents != 0)
                OfferAlert(kind);
            OfferAlert(10);
        }
    }
    previousPrice = currentPrice;
    currentPrice = cents;
    // startPrice takes the first price stored while it is 0, even 0 itself.
    if (startPrice == 0)
        startPrice = cents;
}

int CAuctionItem::SetBuyItNowPrice(double amount) {
    int cents = CentsOf(amount);
    SetBuyItNowPriceCents(cents);
    return cents;
}

void CAuctionItem::SetBuyItNowPriceCents(int cents) {
    buyItNowPrice = cents;
    // firstBuyItNow keeps the first non-zero Buy It Now price.
    if (firstBuyItNow == 0 && cents != 0)
        firstBuyItNow = cents;
}

int CAuctionItem::SetShippingCost(double amount) {
    return shippingCost = CentsOf(amount);
}
int CAuctionItem::SetEbayFees(double amount) {
    return ebayFees = CentsOf(amount);
}
int CAuctionItem::SetSellerPositiveFeedback(double amount) {
    return sellerPositiveFeedback = CentsOf(amount);
}
int CAuctionItem::SetPreparedPrice(double amount) {
    return minimumAskingPrice = CentsOf(amount);
}

// With notify, a change to a non-zero count offers 15 once a count has been seen, and
// previousBidCount keeps the old count. Without notify both become count: after Reset,
// SetBidCount(3, false) then SetBidCount(5, true) offers 15 with previousBidCount at 3.
void CAuctionItem::SetBidCount(int count, bool notify) {
    if (notify) {
        if (count != 0 && count != bidCount && previousBidCount != -1)
            OfferAlert(15);
        previousBidCount = bidCount;
    } else {
        previousBidCount = count;
    }
    bidCount = count;
}

void CAuctionItem::SetQuantity(int newQuantity, int more) {
    // Of 17, 9 and 16, OfferAlert keeps the lowest that is switched on, so 9 wins when it is
    // enabled. more of -1 leaves moreAvailable as it was.
    if (!GetAuctionServices().isLoading() && newQuantity != quantity) {
        OfferAlert(17);
        OfferAlert(9);
        OfferAlert(16);
    }
    previousQuantity = quantity;
    quantity = newQuantity;
    if (more != -1)
        moreAvailable = more;
}

void CAuctionItem::SetQuantitySold(int n) {
    // Kind 14 beats 16 when both are switched on.
    if (!GetAuctionServices().isLoading() && n != quantitySold) {
        OfferAlert(14);
        OfferAlert(16);
    }
    previousQuantitySold = quantitySold;
    quantitySold = n;
}

void CAuctionItem::SetEndTimeEx(CTime time, int source) {
    endTime = time;
    endTimeSource = source;
}

// Defines a setter that stores one field under an ItemLockScope.
#define QV_LOCKED_SETTER(Name, Type, field)         \
    void CAuctionItem::Name(Type value, int lock) { \
        ItemLockScope scope(this, lock);            \
        field = value;                              \
    }

QV_LOCKED_SETTER(SetLastUpdateTime, CTime, lastUpdate)
QV_LOCKED_SETTER(SetNextUpdateTime, CTime, nextUpdate)
QV_LOCKED_SETTER(SetBidType, int, bidType)
QV_LOCKED_SETTER(SetBidGroup, int, bidGroup)
QV_LOCKED_SETTER(SetFlagMark, int, flagMark)
QV_LOCKED_SETTER(SetSite, int, siteCode)
QV_LOCKED_SETTER(SetOptionFlags, int, optionFlags)
QV_LOCKED_SETTER(SetRequestState, int, requestState)
QV_LOCKED_SETTER(SetListingStatus, int, listingStatus)
QV_LOCKED_SETTER(SetPreparing, int, preparing)
QV_LOCKED_SETTER(SetPrepareResult, int, prepareResult)
QV_LOCKED_SETTER(SetGridMark, int, gridMark)
QV_LOCKED_SETTER(SetWebSnipeId, int, webSnipeId)

#undef QV_LOCKED_SETTER

void CAuctionItem::SetConditionalBid(int kind, const char* item, int lock) {
    ItemLockScope scope(this, lock);
    conditionalKind = kind;
    SetExtraText(&CAuctionExtras::conditionItem, item);
}

void CAuctionItem::ClearConditionalBid(int lock) {
    // The empty item makes no side record when there is none.
    SetConditionalBid(COND_NONE, "", lock);
}

void CAuctionItem::SetStatusMessage(int code, const char* text, int lock) {
    ItemLockScope scope(this, lock);
    statusCode = code;
    SetExtraText(&CAuctionExtras::statusText, text);
}

// The first argument is ignored. keptResult follows each non-zero code: codes 12 then 0 leave
// lastResult 0 and keptResult 12. clearKept then empties keptResult too.
void CAuctionItem::SetLastResult(int, int code, int lock, bool clearKept) {
    ItemLockScope scope(this, lock);
    lastResult = code;
    if (code != 0)
        keptResult = code;
    if (clearKept)
        keptResult = 0;
}

void CAuctionItem::SetNotice(int code, int kind, int lock) {
    ItemLockScope scope(this, lock);
    noticeCode = code;
    noticeKind = kind;
}

// 0 always clears the pending alert; any other kind that is switched on replaces it whatever its
// rank.
void CAuctionItem::SetPendingAlert(int kind, int lock) {
    ItemLockScope scope(this, lock);
    if (kind == 0 || GetAuctionServices().getAlertSetting(kind, this))
        pendingAlert = kind;
}

void CAuctionItem::StampAttempt(int lock) {
    ItemLockScope scope(this, lock);
    attemptTime = Now().GetTime();
    ++attemptCount;
}

void CAuctionItem::SetRetryCount(int n) {
    // -1 counts one more retry; any other value is stored as it is.
    retryCount = n == -1 ? retryCount + 1 : n;
}

// Copies exactly kAlertBlockSize bytes, so block must hold that many; null leaves the settings
// unchanged.
void CAuctionItem::SetAlertSettings(const uint8_t* block) {
    if (block)
        std::memcpy(alertSettings.data(), block, kAlertBlockSize);
}

void CAuctionItem::SetBidPageTexts(const char* text1, const char* text2) {
    SetExtraText(&CAuctionExtras::bidPageText1, text1);
    SetExtraText(&CAuctionExtras::bidPageText2, text2);
}

// Empties the three keys that GetPreparedBidState counts, together with the prepare result, so
// both of its forms give 0 afterwards.
void CAuctionItem::ClearPreparedBid(int lock, bool clearPrice) {
    ItemLockScope scope(this, lock);
    for (auto key : {&CAuctionExtras::bidFormKey, &CAuctionExtras::buyItNowKey, &CAuctionExtras::filterId})
        SetExtraText(key, "");
    prepareResult = preparing = 0;
    SetExtraText(&CAuctionExtras::bidPageText1, "");
    SetExtraText(&CAuctionExtras::bidPageText2, "");
    if (clearPrice)
        minimumAskingPrice = 0;
}

bool CAuctionItem::DeleteFiles() {
    // The item number names the file: only a plain number may, so that no
    // text read from a page can point the deletion elsewhere.
    if (!IsDigitsOnly(itemNumber))
        return false;
    // The error_code form returns false for a missing file or a failure instead of throwing.
    std::error_code ec;
    return std::filesystem::remove(std::filesystem::path(GetAuctionServices().pictureFolder()) / itemNumber.str(),
                                   ec);
}

void CAuctionItem::OpenPage(int kind, int pageArgument) {
    GetAuctionServices().openEbayPage(this, kind, pageArgument);
}

// 0 for null text or for an object that is not a CAuctionItem, null included.
int IsItemNumberOf(const void* text, CObject* auction) {
    auto* item = dynamic_cast<CAuctionItem*>(auction);
    return item && text && std::strcmp(static_cast<const char*>(text), item->itemNumber) == 0;
}
