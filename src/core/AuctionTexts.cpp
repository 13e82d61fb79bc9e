/*
 * Turns an auction record's result codes, state and fields into the texts the windows show.
 * FormatResultMessage passes a code through ResultSentence: a chain of fixed tables, single codes
 * and code ranges, where the first match gives both the sentence and a class, and it keeps the
 * sentence in the record's resultText. Each Format*Text function writes into a buffer the caller
 * owns. It returns that buffer untouched when the buffer is null or its size is not positive, and
 * otherwise clears it before writing. Parts that depend on options, currency or clocks are taken
 * from GetAuctionServices(). GetStateIcon picks an icon number by layering overrides on a base
 * chosen from the state.
 */
#include "core/AuctionTexts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/AuctionItem.h"
#include "core/Utilities.h"
#include "core/AuctionServices.h"
#include "core/ResultCodes.h"
#include "core/Values.h"

namespace {

// Appends text within size (including the NUL); nothing when there is no room.
void Append(char* out, int size, const char* text) {
    if (out && size > 0)
        SafeAppendText(out, text, size);
}

// Replaces what the buffer holds rather than adding to it. Clearing it first makes Append start
// from an empty string.
void Put(char* out, int size, const std::string& text) {
    if (!out || size <= 0)
        return;
    out[0] = '\0';
    Append(out, size, text.c_str());
}

// Escapes &, < and > so an item number or title cannot break the font and bold markup that
// FormatStateText builds around it. For example, "A<B & C" becomes "A&lt;B &amp; C".
std::string EscapeMarkup(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += *p;
        }
    }
    return out;
}

// A state not listed here gives an empty name, so the state text just leaves the name out.
const char* StateName(int state) {
    switch (state) {
        case STATE_OPEN:
            return "Open Item";
        case STATE_OPEN_BID_PLACED:
            return "Open Item, My bid placed";
        case STATE_OUTBID:
            return "Open Item, Outbid";
        case STATE_HIGH_BIDDER:
            return "Open Item, High bid";
        case STATE_PENDING_BID:
            return "Open Item, Pending bid";
        case STATE_OPEN_SELLING:
            return "Open selling item";
        case STATE_CLOSED:
            return "Closed Item ";
        case STATE_WON:
            return "Closed Item , You Won";
        case STATE_LOST:
            return "Closed Item , Lost";
        case STATE_CLOSED_SELLING:
            return "Closed selling item";
        default:
            return "";
    }
}

// Texts of the prepare-bid and bid failures, by the last two digits.
// Rows without a maximum-bid argument take (V, N).
struct BidFailureText {
    // Bid failures (510-590) use this same row by subtracting 100, so 540 finds row 440.
    int code;  // the prepare-bid code
    const char* text;
};

// Searched from start to end, and the first matching code wins. Codes 410, 411 and 420 are not
// here because their sentences also need the maximum bid, prices or quantity from the record.
constexpr BidFailureText kBidFailures[] = {
    {430, "%s on %s FAILED: Auction already ended"},
    {440, "%s on %s FAILED: Need pre-approval"},
    {441, "%s on %s FAILED: Transaction Blocked.Cannot bid on this kind of item."},
    {442,
     "%s error %s : You are registered in a country to which the seller doesn't ship. Bid disallowed by "
     "eBay."},
    {443, "eBay login error to %s on %s. See Settings > Users > Delete cookies and test eBay account"},
    {444, "%s on %s FAILED: Attention buyer ."},
    {445,
     "%s error %s : You either don't have a PayPal account or your PayPal account is not linked to your eBay "
     "account."},
    {446, "%s on %s : This eBay seller has set buyer requirements that you do not meet, unable to bid."},
    {447, "%s error %s : You have been blocked by CA Parental Controls."},
    {448, "%s error %s : Seller requires immediate payment for this item with PayPal."},
    {449,
     "%s on %s FAILED: eBay Activity Limit reached - verify your eBay user account or talk to an eBay rep to "
     "increase your buying activity limits."},
    {450, "%s on %s FAILED: eBay -> Sorry, we are experiencing a technical problem"},
    {451, "%s on %s FAILED: Seller not accepting your bid"},
    {452, "%s on %s FAILED: Confirm your account"},
    {453, "%s on %s FAILED: eBay returned \"Invalid Item\""},
    {454, "%s on %s FAILED: eBay asks for \"Secret Questions\" to help secure account"},
    {455, "%s error %s : This listing was ended by the seller because there was an error in the listing."},
    {456, "%s on %s FAILED: Auction is no longer available"},
    {480, "%s on %s : Unrecognized auction status "},
    {490, "Possible eBay login error to %s on %s (parser)"},
};

// Sentences with the item number as the only argument.
struct ItemText {
    int code;
    const char* text;
    // The class handed back to the caller along with the sentence.
    int cls;
};

// Each text here has exactly one %s, which is filled with the item number. A code found in this
// table never reaches the switch or the ranges further down.
constexpr ItemText kItemTexts[] = {
    {208, "eBay login on %s FAILED.See Settings > Users > Delete cookies and test eBay account", 1},
    {217, "Won auction %s", 1},
    {218, "Outbid auction %s", 1},
    {219, "Page Not Responding for %s: try to access the feature again", 2},
    {220, "#%s Auction number incorrect, or item removed from eBay", 2},
    {260, "eBay login on %s FAILED, eBay requires CAPTCHA verification", 1},
    {262, "#%s eBay live Auction", 2},
    {263, "Communication error for %s: eBay returned system connection error", 2},
    {265, "No access to Mature Audience auction %s (non-US id)", 2},
    {268, "Refresh on %s FAILED (Identity Assurance - Place Your Credit Card on File)", 1},
    {269,
     "Refresh on %s FAILED (eBay Error: technical difficulties, unable to complete request at this time)", 1},
    {270, "#%s - listing ended early by seller", 2},
    {285, "eBay login on %s FAILED, eBay requested PIN verification", 1},
    {288, "eBay login on %s FAILED, Confirm your account", 1},
    {500, "Bid on %s SUCCEEDED: You are the high bidder", 1},
    {560, "Bid on %s LOST: you've been outbid", 1},
    {561, "Bid on %s FAILED: Invalid username or password!", 1},
    {563, "Bid on %s LOST: you didn't win this item", 1},
    {564, "Bid on %s LOST: You're currently the high bidder, but the reserve hasn't been met", 1},
    {100003, "%s : WebServer - Invalid username or passpord ", 1},
    {100005, "%s : WebServer - Comunication Error", 1},
    {500001, "%s : WebServer - Database error", 1},
};

// Codes that ResultSentence reports as "System determine error" with class 2.
bool IsSystemError(int code) {
    switch (code) {
        case 201:
        case 202:
        case 203:
        case 206:
        case 207:
        case 209:
        case 211:
        case 212:
            return true;
        default:
            return false;
    }
}

// The sentence and class of a non-zero code; class -1 leaves the caller's value.
std::string ResultSentence(const CAuctionItem& a, int code, int* cls) {
    // The checks run in a fixed order and the first match returns. So a code's place in this chain
    // decides its text and class. The class starts at 1, which stays for matches that do not set
    // it (261, 279, 286).
    const char* n = a.itemNumber;
    *cls = 1;
    if (IsSystemError(code)) {
        *cls = 2;
        return StringPrintf("System determine error  %s : %d", n, code);
    }
    if (code == 204 || code == 205) {
        *cls = 2;
        return StringPrintf("Parser error  %s : %d", n, code);
    }
    if (code == 266) {
        *cls = 2;
        return StringPrintf("Parser bid history error  %s : %d", n, code);
    }
    if (code == 261)
        return StringPrintf("Refresh bid history on %s FAILED (%d eBay login)", n, code);
    for (const ItemText& t : kItemTexts) {
        if (t.code == code) {
            *cls = t.cls;
            return StringPrintf(t.text, n);
        }
    }
    switch (code) {
        case 216:
            *cls = -1;
            // The group name comes from the groupName service. Its default returns an empty
            // string.
            return StringPrintf(kTextGroupLimitReached, GetAuctionServices().groupName(a.bidGroup).c_str());
        case 259:
            *cls = -1;
            return "Conditional bid cancelled - condition not met";
        case 275:
            *cls = -1;
            return "Access to this eBay item is blocked due to legal restrictions in some countries";
        case 279:
            return "Bid history, eBay requires CAPTCHA verification";
        case 282:
            *cls = -1;
            return kTextUnknownHighBidder;
        case 286:
            return "eBay Reset your password)";
        default:
            break;
    }
    // This is checked before the prepare and bid ranges, so this code gets its own sentence with
    // class 4 even if its value falls inside one of those ranges.
    if (code == RC_BID_SERVER_ERROR) {
        *cls = 4;
        return StringPrintf(
            "Bid on %s: Communication error, eBay answered with a server error. Whether the bid was "
            "taken is unknown until the next refresh of the item",
            n);
    }
    // Bid codes are shifted down by 100 so that both ranges share the texts below. For example,
    // 543 becomes base 443 with the verb "Bid", and 443 itself keeps base 443 with "Prepare bid".
    bool prepare = code >= 410 && code <= 490;
    bool bid = code >= 510 && code <= 590;
    if (prepare || bid) {
        int base = prepare ? code : code - 100;
        const char* v = code >= 500 ? "Bid" : "Prepare bid";
        // maxBid is in hundredths, so 2599 is shown as 25.99.
        double m = a.maxBid / 100.0;
        if (base == 410) {
            // A zero minimum asking price is not printed, and the shorter sentence is used.
            if (a.minimumAskingPrice != 0)
                return StringPrintf("%s on %s for %.2f FAILED: bid below minimum asking price of %.2f", v, n, m,
                              a.minimumAskingPrice / 100.0);
            return StringPrintf("%s on %s for %.2f FAILED: bid below asking price", v, n, m);
        }
        if (base == 411) {
            if (a.buyItNowPrice != 0)
                return StringPrintf("%s on %s for %.2f FAILED: Your bid must be below the Buy It Now price of %.2f",
                              v, n, m, a.buyItNowPrice / 100.0);
            return StringPrintf("%s on %s for %.2f FAILED: Your bid must be below the Buy It Now price", v, n, m);
        }
        if (base == 420)
            return StringPrintf("%s on %s FAILED: Bad quantity '%d'", v, n, a.bidQuantity);
        // A base inside the range that has no row (for example 415) falls through to class 4 and
        // the transfer or unknown texts below.
        for (const BidFailureText& t : kBidFailures)
            if (t.code == base)
                return StringPrintf(t.text, v, n);
    }
    *cls = 4;
    // The service's text is passed through "%s", so any % sign inside it is printed as it is and
    // not read as a format.
    if (IsTransferFailure(code))
        return StringPrintf("%s", GetAuctionServices().commErrorText(code).c_str());
    return StringPrintf("Uknown error %ld", static_cast<long>(code));
}

}  // namespace

// Code 0 leaves resultText as it was and reports class 0. Any other code rebuilds resultText. The
// returned reference is to that member, so it changes on the next call. When ResultSentence gives
// class -1 (for example code 216), *outClass keeps whatever the caller put there. outClass may be
// null.
const std::string& CAuctionItem::FormatResultMessage(int* outClass, int code) {
    if (code == 0) {
        if (outClass)
            *outClass = 0;
        return resultText;
    }
    int cls = 0;
    resultText = ResultSentence(*this, code, &cls);
    if (outClass && cls >= 0)
        *outClass = cls;
    return resultText;
}

char* FormatStateText(const CAuctionItem* a, char* out, int size, bool plain) {
    if (!out || size <= 0)
        return out;
    out[0] = '\0';
    if (!a)
        return out;
    // In the non-plain form the state words sit in a black font span, followed by the bold,
    // escaped item number and the blue title. In the plain form only the state words are written.
    if (!plain)
        Append(out, size, " <font color=\"black\">(");
    int s = a->GetState(1);
    if (s & STATE_BITS_DELETED_OR_REMOVED)
        Append(out, size, "Deleted ");
    // The deleted or removed bits are stripped before the lookup so that StateName still finds the
    // base state. They are shown as the "Deleted " prefix instead.
    Append(out, size, StateName(s & ~STATE_BITS_DELETED_OR_REMOVED));
    if (a->runtimeFlags & RF_NEW)
        Append(out, size, " - New added");
    // ", Removed" is added only while the auction is open and some of its pages were missing.
    if (a->missingPageCount != 0 && (s & STATE_BIT_OPEN))
        Append(out, size, ", Removed");
    if (a->conditionalKind != COND_NONE)
        Append(out, size, ", Conditional Bid");
    // The listing kinds are checked with else-if, so at most one of these is added.
    if (a->listingKind == LISTING_LIVE_AUCTION)
        Append(out, size, ", eBay live auction");
    else if (a->listingKind == LISTING_CLASSIFIED)
        Append(out, size, ", eBay Classified Ads");
    else if (a->listingKind == LISTING_FIXED_PRICE)
        Append(out, size, ", fixed price");
    // Each of these notes starts on a new line, after the comma-joined state words.
    if (a->runtimeFlags & RF_OVER_GROUP_LIMIT)
        Append(out, size, "\nThis bid is over bid limit and will be cancelled");
    if (a->itemFlags & IF_RESERVE_NOT_MET)
        Append(out, size, "\nReserve not met");
    if (a->itemFlags & IF_HIGH_BIDDER_HIDDEN)
        Append(out, size, "\nUknown high bidder");
    if (!plain) {
        Append(out, size, ")</font><b> ");
        Append(out, size, EscapeMarkup(a->itemNumber).c_str());
        Append(out, size, "</b> <font color=\"blue\"><b>");
        Append(out, size, EscapeMarkup(a->title).c_str());
        Append(out, size, "</b></font>");
    }
    return out;
}

char* FormatTimeLeftText(const CAuctionItem* a, char* out, int size) {
    if (!out || size <= 0)
        return out;
    out[0] = '\0';
    if (!a)
        return out;
    // A closed auction gets a fixed text, and the countdown service is not called for it.
    if (a->state & STATE_BIT_CLOSED)
        Put(out, size, (a->itemFlags & IF_REMOVED_FROM_EBAY) ? "Item Removed" : "Item Ended");
    else
        Put(out, size, GetAuctionServices().timeLeftText(a->endTime));
    return out;
}

char* FormatEndDateText(const CAuctionItem* a, char* out, int size) {
    if (!out || size <= 0)
        return out;
    out[0] = '\0';
    // The far end time is treated like a missing record, and the text stays empty.
    if (!a || a->endTime == AuctionFarTime())
        return out;
    Put(out, size, GetAuctionServices().endDateText(a->endTime));
    return out;
}

char* FormatFeedbackText(const CAuctionItem* a, char* out, int size) {
    if (!out || size <= 0)
        return out;
    out[0] = '\0';
    // -1 means no feedback is known. The positive share is in hundredths of a percent, so 9875
    // prints "98.75%".
    if (!a || a->sellerFeedback == -1)
        return out;
    Put(out, size,
        StringPrintf("Feedback Score: %d\r\nPositive Feedback: %.2f%%", a->sellerFeedback,
               a->sellerPositiveFeedback / 100.0));
    return out;
}

char* FormatShippingText(const CAuctionItem* a, char* out, int size, int, bool longForm, int flags) {
    if (!out || size <= 0)
        return out;
    out[0] = '\0';
    if (!a)
        return out;
    // The special shipping values become words. Zero leaves the text empty. Any other value is an
    // amount whose money text comes from the service, which gets the flags. The unnamed int
    // argument is not used.
    switch (a->shippingCost) {
        case SHIPPING_PICKUP:
            Put(out, size, "Pick up");
            break;
        case SHIPPING_DIGITAL:
            Put(out, size, longForm ? "Digital delivery" : "Digital");
            break;
        case SHIPPING_CALCULATED:
            Put(out, size, "Calculate");
            break;
        case SHIPPING_FREE:
            Put(out, size, "FREE");
            break;
        case 0:
            break;
        default:
            Put(out, size, GetAuctionServices().shippingMoneyText(a, flags));
    }
    return out;
}

char* FormatUserText(const CAuctionItem* a, char* out, int size) {
    if (!out || size <= 0)
        return out;
    // The record is passed to the userText service as it is, and whatever the service returns
    // replaces the buffer. The default service returns an empty string.
    Put(out, size, GetAuctionServices().userText(a));
    return out;
}

char* FormatTotalText(const CAuctionItem* a, char* out, int size, int amount, bool bold) {
    if (!out || size <= 0)
        return out;
    out[0] = '\0';
    if (!a)
        return out;
    // An amount of -1 means the auction's maximum bid is used.
    int total = amount == -1 ? a->maxBid : amount;
    const char* open = bold ? "<b>" : "";
    const char* close = bold ? "</b>" : "";
    std::string prefix = GetAuctionServices().currencyPrefix(a->currencyId);
    int ship = a->shippingCost;
    // With calculated shipping no cost is added, and the text ends in "+ shipping" instead.
    if (ship == SHIPPING_CALCULATED) {
        Put(out, size, StringPrintf("%sTotal: %s%.2f + shipping%s", open, prefix.c_str(), total / 100.0, close));
        return out;
    }
    // The special shipping values and zero add nothing. Other values are added in hundredths: a
    // maxBid of 2500 with shipping 450 gives "Total: $29.50" with the default "$" prefix.
    if (ship != SHIPPING_FREE && ship != SHIPPING_DIGITAL && ship != SHIPPING_PICKUP)
        total += ship;
    Put(out, size, StringPrintf("%sTotal: %s%.2f%s", open, prefix.c_str(), total / 100.0, close));
    return out;
}

int GetStateIcon(const CAuctionItem* a, int, bool withActivity) {
    // A null record gets icon 16.
    if (!a)
        return 16;
    int s = a->state;
    int icon;
    switch (s) {
        case STATE_OPEN:
        case STATE_OPEN_SELLING:
            icon = 1;
            break;
        case STATE_OUTBID:
            icon = 4;
            break;
        case STATE_HIGH_BIDDER:
            icon = 3;
            break;
        case STATE_PENDING_BID:
            icon = a->conditionalKind != COND_NONE ? 9 : 7;
            break;
        case STATE_CLOSED:
        case STATE_CLOSED_SELLING:
            icon = 2;
            break;
        case STATE_WON:
            icon = 5;
            break;
        case STATE_LOST:
            icon = 6;
            break;
        default:
            icon = 27;
    }
    // Starting from the state's base icon, each later check overrides the ones before it, so the
    // last check that applies wins. A group auction adds 12 to whatever base it has (outbid 4
    // becomes 16, fixed price 8 becomes 20). Live, classified, missing pages, deleted and
    // over-limit then replace that value outright.
    bool open = (s & STATE_BIT_OPEN) != 0;
    if (open && a->listingKind == LISTING_FIXED_PRICE)
        icon = 8;
    if (a->bidGroup != 0)
        icon += 12;
    if (a->listingKind == LISTING_LIVE_AUCTION)
        icon = 11;
    if (a->listingKind == LISTING_CLASSIFIED)
        icon = 12;
    if (a->missingPageCount != 0)
        icon = 10;
    if (s & STATE_BITS_DELETED_OR_REMOVED)
        icon = 65;
    if (open && (a->runtimeFlags & RF_OVER_GROUP_LIMIT))
        icon = 37;
    // When activity is asked for, requestState 1, 2 or 4 overrides every icon above. State 0 shows
    // 32 only when an update is due and the listing is not a classified ad. Other values keep the
    // icon chosen above.
    if (withActivity) {
        switch (a->requestState) {
            case 1:
                icon = 34;
                break;
            case 2:
                icon = 29;
                break;
            case 4:
                icon = 42;
                break;
            case 0:
                if (a->IsUpdateDue(nullptr, false) && a->listingKind != LISTING_CLASSIFIED)
                    icon = 32;
                break;
            default:
                break;
        }
    }
    return icon;
}
