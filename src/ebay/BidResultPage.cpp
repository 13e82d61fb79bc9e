/*
 * Turns the HTML that eBay returns during a bid or a Buy It Now into one numeric result code,
 * using only phrases found in the page text. Each Parse function first normalises its copy of the
 * page with PreparePageText. It then sets early codes from an error span or a sign-in page, and
 * walks an ordered marker table through FirstRow, where the first matching row wins.
 * Attention-buyer and fallback checks come next. Last, it locks the auction briefly to store the
 * code and any follow-up request data. The fallback readers and the site origin sit behind one
 * mutex and are copied out on each read, so the setters may run while pages are being parsed.
 */
#include "ebay/BidResultPage.h"

#include <initializer_list>
#include <mutex>
#include <string_view>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/Globals.h"
#include "core/ResultCodes.h"
#include "ebay/Forms.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/ParserText.h"

namespace txt = ebay::text;
using ebay::kFound;

namespace {

// Guards both g_fallbacks and g_origin; every getter and setter in this file takes it.
std::mutex g_configMutex;
BidPageFallbacks g_fallbacks;
std::string g_origin = "https://www.ebay.com";

// Returns a copy made under the lock, so the std::function readers run after the lock is released
// and a concurrent SetBidPageFallbacks cannot replace them mid-call.
BidPageFallbacks Fallbacks() {
    std::lock_guard<std::mutex> lock(g_configMutex);
    return g_fallbacks;
}

// One row of a marker table: any marker present gives the code.
struct MarkerRow {
    std::initializer_list<std::string_view> markers;
    int code;
};

// The buyer-requirements row; its code comes from the sub-table.
constexpr int kBuyerRequirementsRow = -1;

// Ended-listing phrases shared by two tables; the leading letter is dropped in "his listing" and
// "he listing" so that both "This"/"this" and "The"/"the" match.
#define QV_ENDED_TEXTS                                                                                   \
    {"Cannot proceed", "Auction ended", "item has ended", "Listing ended", "his listing has ended",           \
     "he listing you're looking for has ended", "Bidding has ended"}

// 442, 445 or 446: why the seller's buyer requirements keep the bid out.
int BuyerRequirementsCode(std::string_view page) {
    // Shipping refusal is tested first, so a page naming both shipping and PayPal gives 442.
    if (txt::ContainsAny(page, {"You are registered in a country to which the seller doesn't ship.",
                                 "Sorry, this item cannot be sent to",
                                 "The seller has specified that this item cannot be sent to"}))
        return 442;
    if (txt::ContainsAny(page, {"You either don't have a PayPal account", "your PayPal account is not linked"}))
        return 445;
    // Catch-all when the buyer-requirements heading is present but no known reason is.
    return 446;
}

bool HasBuyerRequirements(std::string_view page) {
    return txt::ContainsAny(page, {"Buyer Requirements", "Buyer requirements"});
}

// The first row whose markers the text holds gives the code (plus offset for
// the buyer-requirements sub-table); notFound when none does.
int FirstRow(std::string_view text, std::initializer_list<MarkerRow> rows, int offset, int notFound,
             int* rowIndex = nullptr) {
    // The index is 1-based because it is incremented before any test; when nothing matches,
    // *rowIndex is left as the caller set it.
    int index = 0;
    for (const MarkerRow& row : rows) {
        ++index;
        // A sentinel row is matched by the "Buyer Requirements" heading, not by its own (empty)
        // markers; offset lifts the sub-table's codes into the caller's range, e.g. 445 + 100 =
        // 545 on the result pages.
        if (row.code == kBuyerRequirementsRow) {
            if (HasBuyerRequirements(text)) {
                if (rowIndex) *rowIndex = index;
                return BuyerRequirementsCode(text) + offset;
            }
            continue;
        }
        if (txt::ContainsAny(text, row.markers)) {
            if (rowIndex) *rowIndex = index;
            return row.code;
        }
    }
    // Passing the current code as notFound keeps an earlier preset, such as 510 from an error span
    // or 543 from a sign-in page, when no row matches.
    return notFound;
}

bool HasErrorSpanWithMaximum(std::string_view page) {
    std::string span;
    int end = 0;
    int start = 0;
    // Visits every span opened by class="error"> in turn, each search resuming where the previous
    // one ended.
    while (ExtractHtmlElement(page, span, "class=\"error\">", "</span>", &end, start) == kFound) {
        if (txt::Contains(span, "Your maximum bid:")) return true;
        // Stops if the end position did not advance, so the loop cannot repeat the same element
        // forever.
        if (end <= start) break;
        start = end;
    }
    return false;
}

bool HasAttentionBuyer(std::string_view page) {
    return txt::ContainsAny(page, {"Attention Buyer", "Attention buyer"});
}

// The attention-buyer codes: activity limit, then the filter form.
int AttentionBuyerCode(std::string_view page, int r, int activityCode, int filterCode, int unchanged) {
    // "ou can" drops the first letter so that "You" and "you" both match.
    if (txt::Contains(page, "ou can increase the activity limits on your account by verifying"))
        r = activityCode;
    // The filter-form marker overrides the activity-limit code. With neither marker present, r
    // still equal to unchanged also becomes filterCode, e.g. 580 gives 544 on a result page. Any
    // other code from the tables is kept.
    if (txt::Contains(page, "name=\"firedFilterId"))
        r = filterCode;
    else if (r == unchanged)
        r = filterCode;
    return r;
}

bool ItemEndedNotice(std::string_view page) {
    // False whenever no itemEndedNotice reader has been wired in.
    BidPageFallbacks fallbacks = Fallbacks();
    return fallbacks.itemEndedNotice && fallbacks.itemEndedNotice(page);
}

// The bidding account's eBay user id, taken before the auction is locked for
// the stores; false when the auction's lock could not be taken to read it.
bool OwnUserId(CAuctionItem& auction, std::string& own) {
    // Prefers the user the globals assign to this item; the auction's snipeAccount is read under
    // its lock only when globals are absent or give an empty name. The password is fetched and
    // discarded.
    if (CGlobals* globals = GetGlobalsPtr()) {
        std::string password;
        globals->GetItemUser(&auction, own, password, true);
        if (!own.empty()) return true;
    }
    // A failed lock returns false, and the caller then stores nothing for a 500 result.
    if (!auction.Lock()) return false;
    own = auction.snipeAccount.str();
    auction.Unlock();
    return true;
}

// Post bodies come from attributes holding escaped quotes; every backslash is removed, not only
// escaping ones.
void RemoveBackslashes(std::string& text) { txt::RemoveAll(text, "\\"); }

}  // namespace

void SetBidPageFallbacks(BidPageFallbacks fallbacks) {
    std::lock_guard<std::mutex> lock(g_configMutex);
    // Moved in under the lock; readers only ever get copies through Fallbacks.
    g_fallbacks = std::move(fallbacks);
}

void SetBidFlowOrigin(const std::string& origin) {
    std::lock_guard<std::mutex> lock(g_configMutex);
    // Joined directly to a button's data-url value in ParseBidFlowPage, with no separator added.
    g_origin = origin;
}

std::string GetBidFlowOrigin() {
    std::lock_guard<std::mutex> lock(g_configMutex);
    return g_origin;
}

int BidOutcomeFromStatusMessage(std::string_view page, CAuctionItem&) {
    BidPageFallbacks fallbacks = Fallbacks();
    // Without a readStatusMessage reader the status is 0 and the result is 580, the value the
    // result parsers keep testing for before trying their next fallback.
    int status = fallbacks.readStatusMessage ? fallbacks.readStatusMessage(page) : 0;
    // Several statuses share a code, e.g. 258, 514 and 2050 all give 510; any value not listed
    // gives 580.
    switch (status) {
        case 33:
        case 65:
            return 500;
        case 258:
        case 514:
        case 2050:
            return 510;
        case 1026:
            return 563;
        case 8194:
            return 564;
        default:
            return 580;
    }
}

int ClassifyBidFlowError(std::string_view text) {
    // Row order is the priority: text holding both "cannot be shipped" and "Auction ended" gives
    // 442. Offset 0 returns the buyer-requirements codes 442/445/446 as they are, and 480 means no
    // row matched.
    return FirstRow(text,
                    {{{"You must bid at least", "You have to bid at least"}, 410},
                     {{"You've been outbid by someone else's"}, 562},
                     {{"no longer be available"}, 456},
                     {{"cannot be shipped"}, 442},
                     {QV_ENDED_TEXTS, 430},
                     {{"Your bid must be lower than", "maximum bid is above or equal to the"}, 411},
                     {{"listing was ended by the seller"}, 455},
                     {{"Problem with quantity"}, 420},
                     {{"Pre-approval Required"}, 440},
                     {{"Transaction Blocked"}, 441},
                     {{"This seller has set buyer requirements for this item"}, 446},
                     {{}, kBuyerRequirementsRow},
                     {{"You have been blocked by CA Parental Controls"}, 447},
                     {{"Sorry, we are experiencing a technical problem"}, 450},
                     {{"Seller not accepting your bid",
                       "the seller is not accepting bids or offers from you at this time"},
                      451},
                     {{"<title>Confirm your account</title>"}, 452},
                     {{"- Invalid Item</div>"}, 453},
                     {{"<title>eBay: Secret Question</title>"}, 454},
                     {{"Problem with bid amount", "Your bid must be at least", "Increase your maximum bid"}, 410},
                     {{"re looking for is no longer available"}, 456}},
                    0, 480);
}

int MinimumBidMessage(std::string_view page) {
    // The smsgb pbdB list item is tried first, then the sml-cnt div; 480 when neither is on the
    // page.
    std::string text;
    if (TextBetween(page, text, "class=\"smsgb pbdB", "</li>") != kFound &&
        ExtractHtmlElement(page, text, "class=\"sml-cnt", "</div>", nullptr, 0, false) != kFound)
        return 480;
    // "Enter" and "or more" need only both appear somewhere in the extracted text, as in "(Enter
    // US $12.50 or more)".
    if ((txt::Contains(text, "Enter") && txt::Contains(text, "or more")) ||
        txt::Contains(text, "enter more than"))
        return 410;
    return 480;
}

double MinimumBidFromPage(std::string_view page) {
    // The hint reads "(Enter US $12.50 or more)", the amount often in a styled
    // span; only the price itself is read, never the numbers of the markup.
    constexpr std::string_view kHint = "(Enter";
    size_t at = page.find(kHint);
    if (at == std::string_view::npos) return 0;
    // At most 128 characters after "(Enter"; substr clamps at the end of the page.
    std::string_view window = page.substr(at + kHint.size(), 128);
    std::string span, amount;
    // With a styled span, only its text is the amount. Otherwise the text up to the first ')' is
    // used, e.g. " US $12.50 or more" for "(Enter US $12.50 or more)".
    if (ExtractHtmlElement(window, span, "<span style", "</span>") == kFound) {
        if (HtmlElementText(span, amount) <= 0) return 0;
    } else {
        size_t close = window.find(')');
        if (close == std::string_view::npos) return 0;
        amount = window.substr(0, close);
    }
    double price = 0;
    // ParsePrice's result is ignored; the return value is whatever it leaves in price, 0 if it
    // never writes it.
    ParsePrice(&price, amount.c_str());
    return price;
}

// The page is taken by value because PreparePageText rewrites it.
int ParseBidFlowPage(std::string page, CAuctionItem& auction, int recordLastResult) {
    // 480 stays until a request is prepared (400) or an error box classifies the page.
    int r = 480;
    std::string address, body, key;
    PreparePageText(page);

    std::string button;
    if (ExtractHtmlElement(page, button, "id=confirm_button", "</button>") == kFound) {
        std::string token;
        // The key is the text after "csrfToken" up to the next '}', with backslashes, colons and
        // quotes removed: \":\"abc\" becomes abc and the key "srt: abc". It is stored even when no
        // form is prepared.
        if (TextBetween(page, token, "csrfToken", "}") == kFound) {
            txt::RemoveBytes(token, "\\:\"");
            key = "srt: " + token;
        }
        // Prepared only with both the address and the post data; without
        // the post data the operation button is tried.
        if (TextBetween(button, address, "data-fallback=\\\"", "\\\"") == kFound &&
            TextBetween(button, body, "data-postdata='", "'") == kFound) {
            RemoveBackslashes(body);
            r = 400;
        } else {
            // Clears half-found values so that they reach neither the operation-button path nor
            // the auction.
            address.clear();
            body.clear();
        }
    }
    // Operation-button path: the address is the origin plus the data-url value up to the next
    // space, and it is kept even when no post data is found; only the body is cleared then.
    if (r != 400 && ExtractHtmlElement(page, button, "data-type=OPERATION", "</button>") == kFound) {
        std::string relative;
        TextBetween(button, relative, "data-url=", " ");
        address = GetBidFlowOrigin() + relative;
        if (TextBetween(button, body, "data-postdata='", "'") == kFound) {
            RemoveBackslashes(body);
            r = 400;
        } else {
            body.clear();
        }
    }
    // Forces https on whichever address was found, including a data-fallback one.
    txt::ReplaceAll(address, "http://", "https://");

    if (r != 400) {
        std::string outer, box;
        // The statusmsg box is looked for only inside STATUS_MSG; the app-block-error content is
        // the second choice.
        bool found = ExtractHtmlElement(page, outer, "id=STATUS_MSG", "</div>") == kFound &&
                     ExtractHtmlElement(outer, box, "id=statusmsg", "</div>") == kFound;
        if (!found) found = ExtractHtmlElement(page, box, "class=app-block-error__content", "</div>") == kFound;
        if (!found) {
            // 205 when the page has no error box at all.
            r = 205;
        } else {
            std::string run;
            // An error box with no text gives 480 rather than a classification.
            r = HtmlElementText(box, run) > 0 ? ClassifyBidFlowError(run) : 480;
        }
        // A sign-in page overrides any classification.
        if (IsSignInPage(page)) r = 443;
    }

    // The auction is updated even when nothing was prepared, so empty address and body overwrite
    // earlier ones; a failed lock stores nothing but the code is still returned.
    if (auction.Lock()) {
        auction.preparing = 1;
        auction.bidAttempted = 1;  // the bid page was reached
        auction.SetPrepareResult(r, 0);
        auction.SetExtraText(&CAuctionExtras::bidFormKey, key.c_str());
        auction.SetBidPageTexts(address.c_str(), body.c_str());
        // Every code except 400 is recorded as the last result, and 443 only when recordLastResult
        // is set.
        if (r != 400 && (recordLastResult || r != 443)) auction.SetLastResult(713, r, 0, false);
        auction.Unlock();
    }
    return r;
}

int ParseBidResultPage(std::string page, CAuctionItem& auction) {
    int r = 580;
    PreparePageText(page);
    double minimumBid = 0;
    // The minimum bid is read only when an error span mentions "Your maximum bid:", and it is
    // stored as the prepared price whatever the final code is.
    if (HasErrorSpanWithMaximum(page)) {
        r = 510;
        minimumBid = MinimumBidFromPage(page);
    }
    // 543 replaces 510 and survives the table when no row matches.
    if (IsSignInPage(page)) r = 543;

    // The reserve-not-met sentence also contains "re currently the high bidder" from the 500 row;
    // because it is listed first, such a page gives 564, not 500. Offset 100 turns the
    // buyer-requirements codes into 542/545/546.
    r = FirstRow(page,
                 {{{"ou're currently the high bidder, but the reserve hasn't been met"}, 564},
                  {QV_ENDED_TEXTS, 530},
                  {{"are the current high bidder", "ou are the high bidder", "ou're the first bidder",
                    "ou're currently the highest bidder", "ou're the high bidder", "ou won the item",
                    "currently one of the high bidders", "re currently the high bidder"},
                   500},
                  {{"ou have been outbid on some items"}, 562},
                  {{"outbid you", "been outbid by another bidder", "ou have been outbid",
                    "you were outbid at the last minute", "ou've just been outbid"},
                   560},
                  {{"Your bid must be lower than", "maximum bid is above or equal to the"}, 511},
                  {{"Problem with quantity"}, 520},
                  {{"listing was ended by the seller"}, 555},
                  {{"or password invalid", "password is not valid"}, 561},
                  {{"Transaction Blocked"}, 541},
                  {{"This seller has set buyer requirements for this item"}, 546},
                  {{}, kBuyerRequirementsRow},
                  {{"ReturnUserEmail&amp;requested="}, 560},
                  {{"You have been blocked by CA Parental Controls"}, 547},
                  {{"Sorry, we are experiencing a technical problem"}, 550},
                  {{"Seller not accepting your bid",
                    "the seller is not accepting bids or offers from you at this time"},
                   551},
                  {{"<title>Confirm your account</title>"}, 552},
                  {{"- Invalid Item</div>"}, 553},
                  {{"<title>eBay: Secret Question</title>"}, 554},
                  {{"Problem with bid amount", "Your bid must be at least", "Increase your maximum bid"}, 510},
                  // The apostrophe as UTF-8 and as the single Windows-1252 byte.
                  {{"you\xE2\x80\x99re looking for is no longer available. Check out this similar item we found "
                    "for you",
                    "you\x92re looking for is no longer available. Check out this similar item we found for you"},
                   556}},
                 100, r);

    // Attention-buyer pages skip every fallback below, including the form search.
    if (HasAttentionBuyer(page)) {
        r = AttentionBuyerCode(page, r, 549, 544, 580);
    } else {
        // Each fallback runs only while r is still 580, so the first one that decides wins.
        if (r == 580 && MinimumBidMessage(page) == 410) r = 510;
        if (r == 580) r = BidOutcomeFromStatusMessage(page, auction);
        if (r == 580 && ItemEndedNotice(page)) r = 530;
        if (r == 580) {
            // A form made without the maximum bid is never stored.
            int maxBid = 0;
            // maxBid is read under a short lock; the form is searched without the lock held.
            const bool maxBidRead = auction.Lock();
            if (maxBidRead) {
                maxBid = auction.maxBid;
                auction.Unlock();
            }
            std::string action, body;
            if (FindPlaceBidForm(page, maxBid, action, body) == kFound) {
                if (maxBidRead && auction.Lock()) {
                    auction.SetBidPageTexts(action.c_str(), body.c_str());
                    auction.Unlock();
                }
                // Returns before the store below, so this 550 is never recorded as the last
                // result.
                return 550;
            }
        }
    }

    std::string own;
    // A 500 needs the own user id first, and OwnUserId releases its own lock before this one is
    // taken; if the id cannot be read, nothing is stored.
    if ((r != 500 || OwnUserId(auction, own)) && auction.Lock()) {
        auction.SetLastResult(713, r, 0, false);
        auction.SetPreparedPrice(minimumBid);
        // 562 marks the user as high bidder too, but only 500 stores the bidder name.
        if (r == 500 || r == 562) {
            auction.SetMyHighBidFlag(true);
            auction.SetState(STATE_HIGH_BIDDER, 0, true);
        }
        if (r == 500) auction.SetHighBidder(own.c_str(), 0);
        // An undecided page sets the flag but changes neither the state nor the bidder name.
        if (r == 580) auction.SetMyHighBidFlag(true);
        auction.Unlock();
    }
    return r;
}

int ParseBuyItNowReviewPage(std::string page, CAuctionItem& auction) {
    int r = 480;
    bool buyItNow = false;
    PreparePageText(page);
    // Both presets survive only when no table row matches.
    if (HasErrorSpanWithMaximum(page)) r = 410;
    if (IsSignInPage(page)) r = 443;

    int row = 0;
    // Ended phrases come first, so an ended listing that still shows "Buy It Now" gives 430, not
    // 400.
    r = FirstRow(page,
                 {{QV_ENDED_TEXTS, 430},
                  {{"Quantity - Quantity must be"}, 420},
                  {{"Buy It Now"}, 400},
                  {{"Review and Commit to Buy"}, 400},
                  {{"Your bid must be lower than", "maximum bid is above or equal to the"}, 411},
                  {{"Problem with bid amount", "Your bid must be at least"}, 410},
                  {{"Problem with quantity"}, 420},
                  {{"Pre-approval Required"}, 440},
                  {{"Transaction Blocked"}, 441},
                  {{"requires immediate payment for this"}, 448},
                  {{"This seller has set buyer requirements for this item"}, 446},
                  {{}, kBuyerRequirementsRow},
                  {{"You have been blocked by CA Parental Controls"}, 447},
                  {{"Sorry, we are experiencing a technical problem"}, 450},
                  {{"Seller not accepting your bid",
                    "the seller is not accepting bids or offers from you at this time"},
                   451},
                  {{"<title>Confirm your account</title>"}, 452},
                  {{"- Invalid Item</div>"}, 453},
                  {{"<title>eBay: Secret Question</title>"}, 454}},
                 0, r, &row);
    // Tied to the table positions of the two 400 rows; inserting a row above them breaks this
    // test.
    buyItNow = (row == 3 || row == 4);

    // The minimum-bid message can only turn the default 480 into 410.
    if (HasAttentionBuyer(page))
        r = AttentionBuyerCode(page, r, 449, 444, 480);
    else if (r == 480)
        r = MinimumBidMessage(page);

    std::string uiid;
    // True by default so that pages other than Buy It Now go on to the form step.
    bool haveUiid = true;
    if (buyItNow) {
        std::string tag;
        // The uiid comes from the value attribute of the input's tag, then from a literal
        // upper-case VALUE form; anything over 1024 characters counts as missing and gives 490.
        haveUiid = EnclosingTagText(page, tag, "name=\"uiid") == kFound &&
                   TextBetween(tag, uiid, "value=\"", "\"") == kFound && uiid.size() <= 1024;
        if (!haveUiid)
            haveUiid = TextBetween(page, uiid, "name=\"uiid\" VALUE=\"", "\">") == kFound && uiid.size() <= 1024;
        if (!haveUiid) {
            uiid.clear();
            r = 490;
        }
    }
    if (haveUiid) {
        // Only 480 and 411 try the reviewbin form. Its captured uiid replaces the one read above,
        // and an empty capture gives 0. A form that is not found returns its own status as r.
        if (r == 480 || r == 411) {
            std::string action, body, captured;
            int found = ParseHtmlForm("reviewbin", page, action, body, nullptr, "uiid", &captured);
            if (found == kFound) {
                uiid = captured;
                r = captured.empty() ? 0 : 400;
            } else {
                r = found;
            }
        }
        // Runs only when r is still 480 after the form step.
        if (r == 480 && ItemEndedNotice(page)) r = 430;
    }

    if (auction.Lock()) {
        auction.preparing = 1;
        // The key is stored only for 400, while every code is recorded as the last result.
        if (r == 400) auction.SetExtraText(&CAuctionExtras::buyItNowKey, uiid.c_str());
        auction.SetLastResult(713, r, 0, false);
        auction.Unlock();
    }
    return r;
}

int ParseBuyItNowResultPage(std::string page, CAuctionItem& auction) {
    int r = 580;
    PreparePageText(page);
    if (HasErrorSpanWithMaximum(page)) r = 510;
    if (IsSignInPage(page)) r = 543;

    // Here buyer requirements are tested before "Transaction Blocked", and a page that still shows
    // the Commit to Buy input gives 510.
    r = FirstRow(page,
                 {{{"Cannot proceed", "Auction ended", "item has ended", "Listing ended", "his listing has ended",
                    "The listing you're looking for has ended", "Bidding has ended"},
                   530},
                  {{"are the current high bidder"}, 500},
                  {{"You bought this item", "you just bought this item",
                    "Thank you! Please pay now to complete your purchase", "Thanks! Please pay for your item"},
                   500},
                  {{"currently one of the high bidders", "you're currently the highest bidder",
                    "re currently the high bidder"},
                   500},
                  {{"outbid you", "you were outbid at the last minute", "ou have been outbid"}, 560},
                  {{"Your bid must be lower than", "maximum bid is above or equal to the"}, 511},
                  {{"Problem with bid amount"}, 510},
                  {{"Problem with quantity"}, 520},
                  {{"or password invalid", "password is not valid"}, 561},
                  {{"requires immediate payment for this"}, 548},
                  {{"This seller has set buyer requirements for this item"}, 546},
                  {{}, kBuyerRequirementsRow},
                  {{"Transaction Blocked"}, 541},
                  {{"<input value=\"Commit to Buy"}, 510},
                  {{"ReturnUserEmail&amp;requested="}, 560},
                  {{"You have been blocked by CA Parental Controls"}, 547},
                  {{"Sorry, we are experiencing a technical problem"}, 550},
                  {{"Seller not accepting your bid",
                    "the seller is not accepting bids or offers from you at this time"},
                   551},
                  {{"<title>Confirm your account</title>"}, 552},
                  {{"- Invalid Item</div>"}, 553},
                  {{"<title>eBay: Secret Question</title>"}, 554}},
                 100, r);

    if (HasAttentionBuyer(page)) {
        r = AttentionBuyerCode(page, r, 549, 544, 580);
    } else if (txt::Contains(page, "You have previously purchased this item")) {
        r = 544;
    } else {
        if (r == 580 && MinimumBidMessage(page) == 410) r = 510;
        if (r == 580) r = BidOutcomeFromStatusMessage(page, auction);
        if (r == 580 && ItemEndedNotice(page)) r = 530;
    }

    std::string own;
    if ((r != 500 || OwnUserId(auction, own)) && auction.Lock()) {
        auction.SetLastResult(713, r, 0, false);
        if (r == 500) {
            auction.SetMyHighBidFlag(true);
            auction.SetState(STATE_HIGH_BIDDER, 0, true);
            auction.SetHighBidder(own.c_str(), 0);
            // A purchase counts the requested quantity as won.
            auction.quantityWon = auction.bidQuantity;
        }
        if (r == 580) auction.SetMyHighBidFlag(true);
        // Set for every stored outcome, not only a purchase.
        auction.SetRuntimeFlag4(true, 0);
        auction.Unlock();
    }
    return r;
}
