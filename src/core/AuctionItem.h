#pragma once
// The auction record: one eBay listing the user watches, bids on, has won or
// lost, or sells. Shared by the engine, the workers, the alert thread and the
// windows; accessors with a lock argument take the items lock when it is non-zero.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/BaseItem.h"
#include "core/FixedText.h"
#include "core/Time.h"

enum AuctionState : int {
    STATE_OPEN = 1,
    STATE_OPEN_BID_PLACED = 3,
    STATE_OUTBID = 5,
    STATE_HIGH_BIDDER = 9,
    STATE_PENDING_BID = 33,
    STATE_OPEN_SELLING = 129,
    STATE_CLOSED = 4096,
    STATE_WON = 4112,
    STATE_LOST = 4128,
    STATE_CLOSED_SELLING = 4224,
};

constexpr int STATE_BIT_OPEN = 0x1;
constexpr int STATE_BIT_DELETED = 0x200;
constexpr int STATE_BIT_REMOVED = 0x800;
constexpr int STATE_BITS_DELETED_OR_REMOVED = STATE_BIT_DELETED | STATE_BIT_REMOVED;
constexpr int STATE_BIT_CLOSED = 0x1000;

enum AuctionBidType : int {
    BIDTYPE_NONE = 0,
    BIDTYPE_SNIPE = 1,
    BIDTYPE_BID_NOW = 4,
    BIDTYPE_BUY_IT_NOW = 8,
};

// Listing kinds.
constexpr int LISTING_AUCTION = 0;
constexpr int LISTING_FIXED_PRICE = 2;
constexpr int LISTING_LIVE_AUCTION = 5;
constexpr int LISTING_CLASSIFIED = 6;

// Listing type bits.
constexpr int LISTTYPE_BIDDABLE = 1;
constexpr int LISTTYPE_BUY_IT_NOW = 2;
constexpr int LISTTYPE_BEST_OFFER = 4;

// Item flags (saved with the record).
constexpr int IF_RESERVE_NOT_MET = 0x1;
constexpr int IF_HIGH_BIDDER_HIDDEN = 0x2;
constexpr int IF_IMMEDIATE_PAYMENT = 0x4;
constexpr int IF_REMOVED_FROM_EBAY = 0x20;
constexpr int IF_MY_BID_HIGH = 0x40;
constexpr int IF_LEGACY_FIELD23 = 0x80;
constexpr int IF_PAYPAL = 0x200;
constexpr int IF_WEB_SNIPE = 0x400;
constexpr int IF_GROUP_NOTICE_GIVEN = 0x800;
constexpr int IF_WEB_SNIPE_UNSYNCED = 0x1000;
constexpr int IF_FINAL_STATE_ANNOUNCED = 0x2000;

// Runtime flags (not saved).
constexpr int RF_NEW = 0x1;
constexpr int RF_UPDATE_REQUESTED = 0x2;
constexpr int RF_AFTER_BUY_IT_NOW = 0x4;
constexpr int RF_SAVE_PAGES = 0x8;
constexpr int RF_BLOCKED_SELLER = 0x10;
constexpr int RF_OVER_GROUP_LIMIT = 0x80;
constexpr int RF_SNIPE_ACCOUNT_SET = 0x100;
constexpr int RF_SAVE_PAGES_2 = 0x200;
constexpr int RF_CONDITION_CHECK_QUEUED = 0x2000;
// The user was told that the final state of the ended auction cannot be read.
constexpr int RF_FINAL_READ_REPORTED = 0x4000;

// Alert-state flags: ending-soon alerts already given.
constexpr int AF_ENDING_KIND6 = 0x100;
constexpr int AF_ENDING_KIND8 = 0x200;
constexpr int AF_ENDING_KIND7 = 0x400;
constexpr int AF_ENDING_KIND12 = 0x800;

// Option flags.
constexpr int OF_FINAL_REFRESH_DONE = 0x1;

// Shipping cost markers.
constexpr int SHIPPING_FREE = -1;
constexpr int SHIPPING_CALCULATED = -2;
constexpr int SHIPPING_DIGITAL = -3;
constexpr int SHIPPING_PICKUP = -4;

// Conditional bid kinds.
constexpr int COND_NONE = 0;
constexpr int COND_IF_WON = 1;
constexpr int COND_IF_LOST = 2;
constexpr int COND_IF_NO_BIDS = 3;

// Fixed text sizes (including the terminating NUL).
constexpr int kItemNumberSize = 32;
constexpr int kLongTextSize = 512;
// The notes hold 512 characters whatever their script: up to three UTF-8
// bytes for each UTF-16 unit of the Windows program's record.
constexpr int kNotesSize = 3 * 512 + 1;
constexpr int kNameSize = 128;
constexpr int kTransactionIdSize = 20;
constexpr int kAlertBlockSize = 96;

// The alert switches of one auction, kept as the raw 96-byte block (six 16-byte pieces).
using AlertBlock = std::array<uint8_t, kAlertBlockSize>;

// Copies text into a fixed field, cut so that it fits with its NUL and never
// in the middle of a UTF-8 character.
void CopyFieldText(char* field, int size, const char* text);
// Marker times: the null time (local 1972-06-21 15:00:00, "not set") and the
// far time (local 2030-06-21 15:00:00, "no value yet" or "never").
CTime AuctionNullTime();
CTime AuctionFarTime();

// The texts of an auction that most records leave empty, kept in a side
// record so that a record without them stays small.
struct CAuctionExtras {
    FixedText<kLongTextSize> subtitle;
    FixedText<kNotesSize> notes;
    FixedText<kNameSize> snipePassword;
    FixedText<kNameSize> bidFormKey;
    FixedText<kNameSize> buyItNowKey;
    FixedText<kNameSize> filterId;
    FixedText<kItemNumberSize> conditionItem;
    FixedText<kTransactionIdSize> transactionId;
    std::string bidPageText1;
    std::string bidPageText2;
    std::string statusText;

    bool operator==(const CAuctionExtras&) const = default;
};

// Where a record keeps its side record: none until the first write that fills
// one of its texts, published at once so that a reader on another thread sees
// either none or a whole one; a copy of the record gets its own copy.
class CAuctionExtrasSlot {
public:
    CAuctionExtrasSlot() = default;
    CAuctionExtrasSlot(const CAuctionExtrasSlot& other);
    CAuctionExtrasSlot& operator=(const CAuctionExtrasSlot& other);
    ~CAuctionExtrasSlot();

    // The side record, or an empty one when there is none.
    const CAuctionExtras& Get() const;
    // The side record, made when there is none yet.
    CAuctionExtras& Edit();
    bool Exists() const { return slot_.load(std::memory_order_acquire) != nullptr; }
    void Drop();
    // By their texts: no side record equals an empty one.
    bool operator==(const CAuctionExtrasSlot& other) const { return Get() == other.Get(); }

private:
    std::atomic<CAuctionExtras*> slot_{nullptr};
};

class CAuctionItem : public CBaseItem {
public:
    explicit CAuctionItem(bool isNew = false);
    ~CAuctionItem() override;
    void Reset() override;
    // Copies listing, state, flags, prices, quantities, times, seller, high bidder,
    // shipping, currency, site and bid fields; location, ships-to, notes and the
    // picture address of this record are emptied.
    void CopyFrom(const CAuctionItem& other);
    // Field by field, every field of the record: true when nothing of it differs.
    bool operator==(const CAuctionItem&) const = default;

    // ---- getters ----
    int GetState(int lock) const;
    int GetItemFlags(int lock) const;
    int GetRuntimeFlags(int lock) const;
    int GetRequestState(int lock) const;
    int GetListingStatus(int lock) const;
    int IsPreparing() const { return preparing; }
    int GetPreparedBidState(bool countKeys) const;
    bool IsFixedPrice() const { return listingKind == LISTING_FIXED_PRICE; }
    bool RequiresImmediatePayment() const { return (itemFlags & IF_IMMEDIATE_PAYMENT) != 0; }
    bool AcceptsPayPal() const { return (itemFlags & IF_PAYPAL) != 0; }
    bool IsHighBidderUnknown() const { return (itemFlags & IF_HIGH_BIDDER_HIDDEN) != 0; }
    bool HasRuntimeFlag4() const { return (runtimeFlags & RF_AFTER_BUY_IT_NOW) != 0; }
    const char* GetTransactionId() const { return Extras().transactionId; }
    const std::string& GetLastResultMessage(int* outClass, bool kept);
    int64_t SecondsSinceAttempt(int* outCount) const;
    int GetProfit() const;
    CTime GetBidTime(CTime* out = nullptr) const;
    int GetMinimumBid() const;
    bool IsMaxBidEnough() const;
    bool HasActiveBid() const;
    bool IsUpdateDue(const void* query, bool checkAge) const;
    bool IsEndRecent() const;
    bool CanReplacePendingAlert(int kind) const { return pendingAlert == 0 || pendingAlert > kind; }
    int GetCurrencyId() const { return currencyId; }

    // ---- setters ----
    void SetState(int newState, int lock, bool notify);
    void ModifyItemFlags(int set, int clear, int lock);
    void AddItemFlags(int bits) { itemFlags |= bits; }
    void SetMyHighBid(bool high);
    bool SetMyHighBidFlag(bool high);
    void SetImmediatePayment(bool on);
    void SetPayPal(bool on);
    void UpdateDisplayFlags(int code);
    void ModifyRuntimeFlags(int set, int clear, int lock);
    void ClearRuntimeFlags(int bits, int lock) { ModifyRuntimeFlags(0, bits, lock); }
    void SetUpdateRequested(bool on);
    void SetRuntimeFlag4(bool on, int lock);
    void ModifyAlertFlags(int set, int clear, int lock);
    void SetTypeFlags(int set, int clear) { listingType = (listingType | set) & ~clear; }
    void SetItemNumber(const char* text) { CopyFieldText(itemNumber, kItemNumberSize, text); }
    void SetTitle(const char* text) { CopyFieldText(title, kLongTextSize, text); }
    void SetNotes(const char* text) { SetExtraText(&CAuctionExtras::notes, text); }
    void SetTransactionId(const char* text) { SetExtraText(&CAuctionExtras::transactionId, text); }
    void SetSnipeUser(const char* text, bool markSet);
    void SetHighBidder(const char* text, int mode);
    void SetHighBidderName(const char* text) { SetHighBidder(text, 0); }
    void SetCurrentPrice(double amount);
    void SetCurrentPriceCents(int cents) { UpdateCurrentPrice(cents); }
    void UpdateCurrentPrice(int cents);
    int SetBuyItNowPrice(double amount);
    void SetBuyItNowPriceCents(int cents);
    int SetShippingCost(double amount);
    int SetEbayFees(double amount);
    int SetSellerPositiveFeedback(double amount);
    int SetPreparedPrice(double amount);
    void SetBidCount(int count, bool notify);
    void SetQuantity(int newQuantity, int more);
    void SetQuantitySold(int n);
    void SetEndTime(CTime time) { endTime = time; }
    void SetEndTimeEx(CTime time, int source);
    void SetLastUpdateTime(CTime time, int lock);
    void SetNextUpdateTime(CTime time, int lock);
    void SetBidType(int type, int lock);
    void SetBidGroup(int id, int lock);
    void SetFlagMark(int id, int lock);
    void SetSite(int code, int lock);
    void SetOptionFlags(int value, int lock);
    void SetRequestState(int value, int lock);
    void SetListingStatus(int value, int lock);
    void SetPreparing(int value, int lock);
    void SetPrepareResult(int code, int lock);
    void SetGridMark(int value, int lock);
    void SetWebSnipeId(int id, int lock);
    void SetCurrencyId(int id) { currencyId = id; }
    void SetConditionalBid(int kind, const char* item, int lock);
    void ClearConditionalBid(int lock);
    void SetStatusMessage(int code, const char* text, int lock);
    void SetLastResult(int unused, int code, int lock, bool clearKept);
    void SetNotice(int code, int kind, int lock);
    void SetPendingAlert(int kind, int lock);
    void StampAttempt(int lock);
    void SetRetryCount(int n);
    void SetAlertSettings(const uint8_t* block);
    void SetBidPageTexts(const char* text1, const char* text2);
    void ClearPreparedBid(int lock, bool clearPrice);
    void SetWatchers(int n) { watchers = n; }
    void EmptyHook1(int) {}
    void EmptyHook2(int) {}
    // Deletes the downloaded picture (the file named by the item number in the Data folder).
    bool DeleteFiles();

    // ---- page commands ----
    void OpenItemPage() { OpenPage(0, 1); }
    void OpenBidHistoryPage() { OpenPage(1, 1); }
    void OpenSellerItemsPage() { OpenPage(2, 1); }
    void OpenAccountPage() { OpenPage(3, 1); }
    void OpenContactSellerPage() { OpenPage(4, 1); }
    void OpenAccountPrintPage() { OpenPage(5, 1); }
    void OpenItemTitlePage() { OpenPage(7, 1); }
    void OpenLeaveFeedbackPage(int, int option) { OpenPage(6, option); }

    // ---- result texts (AuctionTexts.cpp) ----
    // Builds the sentence for a result code into the record's result text; code 0
    // returns the previous text. outClass: 0 code 0, 1 outcome, 2 system/parser/page
    // error, 4 transfer failure or unknown; left as it was for 216, 259, 275, 282.
    const std::string& FormatResultMessage(int* outClass, int code);

    // ---- the rarely used texts ----
    const CAuctionExtras& Extras() const { return extras_.Get(); }
    CAuctionExtras& EditExtras() { return extras_.Edit(); }
    bool HasExtras() const { return extras_.Exists(); }
    // Sets one of them (cut to the field's size); an empty text makes no side record.
    template <class Field>
    void SetExtraText(Field CAuctionExtras::*field, std::string_view text) {
        if (text.empty() && !extras_.Exists()) return;
        EditExtras().*field = text;
    }
    void SetExtraText(auto CAuctionExtras::*field, const char* text) {
        SetExtraText(field, std::string_view(text ? text : ""));
    }

    // ---- fields, in the order of the record, but for a few ints placed where
    // they leave no gap before the next text or time ----
    int spare1;
    int listingKind;
    int spare2;
    int listingType;
    int state;
    int savedState;
    int requestState;
    int itemFlags;
    int runtimeFlags;
    int endTimeSource;
    FixedText<kItemNumberSize> itemNumber;
    FixedText<kLongTextSize> title;
    int currentPrice;
    int buyItNowPrice;
    int startPrice;
    int firstBuyItNow;
    int currencyId;  // row of the currency table; 0 = "??"
    int bidCount;
    int previousBidCount;
    int quantity;
    int moreAvailable;
    int quantityWon;
    int quantitySold;
    int previousQuantitySold;
    CTime endTime;
    CTime deletionTime;
    CTime timeAdded;
    CTime savedEndTime;
    CTime secondEndTime;
    FixedText<kLongTextSize> seller;
    int sellerFeedback;
    int sellerPositiveFeedback;
    int topRatedSeller;
    int highBidderFeedback;
    FixedText<kNameSize> highBidder;
    FixedText<kLongTextSize> location;
    FixedText<kLongTextSize> shipsTo;
    int shippingCost;
    int shippingSource;
    int bidGroup;
    int optionFlags;
    FixedText<kLongTextSize> pictureUrl;
    int flagMark;
    int itemCost;
    int ebayFees;
    int siteCode;
    int bidType;
    int maxBid;
    int bidQuantity;
    int snipeLeadSeconds;
    FixedText<kNameSize> snipeAccount;
    int conditionalKind;
    int reserved;
    CTime lastUpdate;
    CTime nextUpdate;
    int previousQuantity;
    int previousPrice;
    int bidAttempted;
    int missingPageCount;
    int refreshResult;
    int gridMark;
    int retryCount;
    int checkBlockedSeller;
    int prepareResult;
    int preparing;
    int minimumAskingPrice;
    int listingStatus;
    AlertBlock alertSettings;
    int pendingAlert;
    int alertStateFlags;
    int statusCode;
    int statusMark;
    std::string resultText;
    int lastResult;
    int keptResult;
    int noticeCode;
    int noticeKind;
    CTime bidSetTime;
    int watchers;
    int webSnipeId;
    int64_t attemptTime;
    int attemptCount;

private:
    CAuctionExtrasSlot extras_;
    // Offers alert kind k: taken when it beats the pending kind and is switched on.
    void OfferAlert(int kind);
    void OpenPage(int kind, int pageArgument);
};

// Predicate for CQVArray::FindIf: the record's item number equals the text.
int IsItemNumberOf(const void* text, CObject* auction);

// The bid increment in cents for a price in cents, by currency id.
int BidIncrementCents(int currencyId, int priceCents);
