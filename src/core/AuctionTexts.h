#pragma once
// The texts that describe an auction everywhere in the program: its status
// sentence, time left, end date, feedback, shipping, total and status icon.
// Each writes into the caller's buffer (always NUL-terminated, cut to size)
// and never fails; an auction without the needed data gives the empty text.
// The result sentences are CAuctionItem::FormatResultMessage.
class CAuctionItem;

// Plain: "Open Item, High bid ...". Otherwise a markup form with the item
// number and title (both escaped for markup).
char* FormatStateText(const CAuctionItem* auction, char* out, int size, bool plain);
char* FormatTimeLeftText(const CAuctionItem* auction, char* out, int size);
char* FormatEndDateText(const CAuctionItem* auction, char* out, int size);
char* FormatFeedbackText(const CAuctionItem* auction, char* out, int size);
char* FormatShippingText(const CAuctionItem* auction, char* out, int size, int unused, bool longForm,
                         int flags);
char* FormatUserText(const CAuctionItem* auction, char* out, int size);
// amount -1 means the auction's maximum bid.
char* FormatTotalText(const CAuctionItem* auction, char* out, int size, int amount, bool bold);
// Index into the grid's status image list.
int GetStateIcon(const CAuctionItem* auction, int unused, bool withActivity);

// Sentence kept for string resources the result table uses.
constexpr const char* kTextGroupLimitReached = "Cancelling pending bid: group (%s) winning limit reached.";
constexpr const char* kTextUnknownHighBidder =
    "Unknown high bidder, conditional bid logic may run into issues.";
