// The item refresh: the item page always; then, as the auction and the
// request call for, the bid history, the seller's account page and the
// shipping rates. Transfers and page readers run unlocked: each reader works
// on a copy of the auction, locked only to take the copy and to store it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/AuctionCopyRead.h"
#include "core/AuctionItem.h"
#include "core/AuctionReadState.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "ebay/TextUtil.h"
#include "engine/Exec.h"
#include "engine/RequestTypes.h"
#include "platform/Clock.h"

namespace {

constexpr int kNoReader = 201;
constexpr int kLockNotObtained = 212;

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Which of the extra pages a refresh reads.
struct PagePlan {
    bool history = false;
    bool seller = false;
};

PagePlan DecidePages(const CAuctionItem& a, int type, int value) {
    PagePlan p;
    bool hidden = StartsWith(a.highBidder, "user id kept private") || StartsWith(a.highBidder, "Bidder ");
    bool wide = a.listingKind == LISTING_FIXED_PRICE || a.quantity != 1 || a.currentPrice >= 200;
    bool closed = (a.state & STATE_BIT_CLOSED) != 0;
    bool afterBid = type == REFRESH_AFTER_BID || type == REFRESH_ENDED_ITEM;
    if (a.previousPrice != 0 && a.previousPrice != a.currentPrice) p.history = true;

    bool kindCheck = false;  // continue at "not live and not classified"
    if (hidden || wide) {
        if (afterBid || value == 2) p.history = p.seller = true;
        if (closed) p.history = p.seller = true;
        if (type == ADD_ITEM) {
            p.history = p.seller = true;
            kindCheck = true;
        }
    }
    if (!kindCheck && (type == ADD_ITEM || value == 2)) kindCheck = true;
    if (kindCheck && a.listingKind != LISTING_LIVE_AUCTION && a.listingKind != LISTING_CLASSIFIED)
        p.history = true;
    if (afterBid && ((a.itemFlags & IF_MY_BID_HIGH) || a.bidType == BIDTYPE_SNIPE)) p.history = true;
    if (a.runtimeFlags & (RF_SAVE_PAGES | RF_SAVE_PAGES_2)) p.history = true;
    if (value == 2 || type == ADD_ITEM || closed || a.retryCount == 0) p.seller = true;
    if (a.listingKind == LISTING_LIVE_AUCTION || a.listingKind == LISTING_CLASSIFIED) p.history = false;
    return p;
}

// Runs a page reader on its own copy of the page: a reader changes the page
// in place, and it may run more than once. 201 when there is no reader.
template <typename Reader, typename... More>
int ReadPage(const Reader& reader, const std::string& page, CAuctionItem& record, More... more) {
    if (!reader) return kNoReader;
    std::string copy = page;
    return reader(copy, record, more...);
}

// What the item page reader is given. eBay's missing page is recognised by
// its text, whatever the status it came with. Any other 404 is a failed
// reading like any other answer, except for a number just added that holds
// nothing of the user's and was never read (no currency, no end: what any
// read leaves): for that one eBay's bare 404 says it does not know the number.
const std::string& ItemPageAnswer(const ST_STREAM& request, const CAuctionItem& record, int type) {
    static const std::string kMissingPage =
        "<html><body>Looks like this page is missing. If you still need help,</body></html>";
    if (request.httpStatus != 404 || type != ADD_ITEM || HoldsUsersSnipeOrNote(record)) return request.responseText;
    return NoCurrencyNorEndRead(record) ? kMissingPage : request.responseText;
}

int CallbackTail() {
    static const int tail = [] {
        std::srand(0);
        return std::rand() % 1000;
    }();
    return tail;
}

}  // namespace

int CExec::ParseRefreshItem(CAuctionItem* auction, int type, int value, std::string* pageCopy) {
    if (!auction) return 0;
    ExecServices services = GetExecServices();
    ExecHosts hosts = GetExecHosts();
    CGlobals& globals = TheGlobals();
    std::string account, unusedPassword;
    globals.GetItemUser(auction, account, unusedPassword, true);
    unusedPassword.clear();

    int result = 0;
    int firstResult = -1;
    bool otherSiteTried = false;
    bool historySignIn = false;
    bool sellerSignIn = false;
    // Read under the lock: another worker may be writing the auction's record back from its own read.
    std::string number;
    {
        ItemLockScope scope(auction, 1);
        number = auction->itemNumber.str();
    }

restart:
    // 1. Item page.
    int siteBefore;
    {
        ItemLockScope scope(auction, 1);
        siteBefore = auction->siteCode;
    }
    request_.SetRequest(nullptr, account.c_str(), 2, nullptr);
    request_.address = "https://" + hosts.itemHost + "/itm/-/" + number + "?nordt=true&rt=nc";
    result = Execute(&request_);
    if (pageCopy) *pageCopy = request_.responseText;
    const auto noteResult = [&](CAuctionItem& record, int code) {
        record.lastResult = code;
        if (type == ADD_ITEM && record.checkBlockedSeller && globals.FindSeller(record.seller.str()))
            record.runtimeFlags |= RF_BLOCKED_SELLER;
    };
    if (result == 0) {
        int read = kNoReader;
        const bool stored = ReadIntoAuction(*auction, [&](CAuctionItem& record) {
            read = ReadPage(services.parseItemPage, ItemPageAnswer(request_, record, type), record, value);
            noteResult(record, read);
        });
        if (stored) {
            result = read;
            LogStep("ParseRefreshItem", result);
        } else {
            // The page arrived but could not be read into the auction: not an up-to-date item.
            result = kLockNotObtained;
        }
    } else if (auction->Lock()) {
        noteResult(*auction, result);
        auction->Unlock();
    }
    if (firstResult < 0) firstResult = result;

    // 2. The other site, once, for a newly added auction eBay does not know here.
    // A page saying the item is not offered on this site has already moved the
    // auction to the UK site; switching again would only ask the same site twice.
    if ((result == 274 || result == 220) && type == ADD_ITEM && !otherSiteTried) {
        otherSiteTried = true;
        if (auction->Lock()) {
            if (auction->siteCode == siteBefore) auction->siteCode = (auction->siteCode == 1) ? 0 : 1;
            auction->lastResult = 0;
            auction->SetLastResult(0, 0, 0, true);
            auction->Unlock();
        }
        // The first reading stays: gone here and unreadable there is still gone.
        goto restart;
    }

    // 3. The plain item address.
    if (result == 204) {
        size_t query = request_.address.find('?');
        std::string plain = request_.address.substr(0, query);
        request_.SetRequest(nullptr, account.c_str(), 2, nullptr);
        request_.address = plain;
        int transfer = Execute(&request_);
        int read = kNoReader;
        if (transfer == 0 && ReadIntoAuction(*auction, [&](CAuctionItem& record) {
                read = ReadPage(services.parseItemPage, ItemPageAnswer(request_, record, type), record, value);
                record.lastResult = read;
            })) {
            result = read;
            LogStep("ParseRefreshItemII", result);
        }
    }

    // 4. A gone item reads nothing more.
    if (result == 220 || (firstResult == 220 && result == 205)) return 220;

    // 5. What else to read.
    PagePlan plan;
    {
        ItemLockScope scope(auction, 1);
        plan = DecidePages(*auction, type, value);
    }

    // 6. Bid history.
    bool readHistory;
    {
        ItemLockScope scope(auction, 1);
        readHistory = (!(auction->runtimeFlags & RF_BLOCKED_SELLER) && plan.history) || auction->HasRuntimeFlag4();
    }
    if (globals.refreshBidHistory.load() && readHistory) {
        request_.SetRequest(nullptr, account.c_str(), 2, nullptr);
        request_.address = "https://" + hosts.itemHost + "/bfl/viewbids/" + number;
        if (Execute(&request_) == 0) {
            int r = kNoReader;
            if (!ReadIntoAuction(*auction, [&](CAuctionItem& record) {
                    r = ReadPage(services.parseBidStatusMessage, request_.responseText, record, true);
                }))
                r = kNoReader;
            LogStep("ParseBidHistory", r);
            if (r == 261 && !historySignIn) {
                historySignIn = true;
                int signIn = InOperationSignIn(auction);
                LogStep("IntSignIn", signIn);
                firstResult = -1;
                goto restart;
            }
            if (r == 279) result = 279;
        }
    }

    // 7. The seller's account page, for auctions one of the user's accounts sells.
    std::string seller;
    {
        ItemLockScope scope(auction, 1);
        seller = auction->seller;
    }
    CUsers* sellerAccount = plan.seller && !seller.empty() ? globals.FindUser(seller, false, "") : nullptr;
    if (sellerAccount && !sellerAccount->password.empty()) {
        for (;;) {
            request_.SetRequest(nullptr, account.c_str(), 2, nullptr);
            request_.address = "https://" + hosts.accountHost +
                               "/ws/eBayISAPI.dll?ViewAccount&pagination=0&printerfriendly=true&skip=0&userid=" +
                               ebay::UrlEncoded(seller) + "&daysback=-4&acctpagetype=0&itemId=" +
                               number + "&showZero=0&sortorder=0&hc=1";
            if (Execute(&request_) != 0) break;
            int r = kNoReader;
            if (!ReadIntoAuction(*auction, [&](CAuctionItem& record) {
                    r = ReadPage(services.parseSellerAccountPage, request_.responseText, record);
                }))
                r = kNoReader;
            LogStep("ParseSellerProfit", r);
            if (!((r == 443 || r == 267) && !sellerSignIn)) break;
            sellerSignIn = true;
            CSignInRecord record;
            record.account = sellerAccount;
            record.auction = auction;
            int signIn = SignIn(&record, 0);
            LogStep("IntSignIn", signIn);
        }
    }

    // 8. Shipping rates.
    bool wantShipping;
    std::string snipeAccount;
    {
        ItemLockScope scope(auction, 1);
        snipeAccount = auction->snipeAccount.str();
        wantShipping = auction->shippingSource != 1 &&
                       (type == ADD_ITEM || value != 0 || (auction->runtimeFlags & RF_SNIPE_ACCOUNT_SET) ||
                        (auction->retryCount == 1 && (auction->shippingSource == 0 || auction->shippingSource == 2) &&
                         auction->shippingCost == 0));
    }
    if (wantShipping) {
        int country = 0;
        std::string zip;
        CUsers* own = globals.FindUser(snipeAccount, false, "");
        CUsers* fallbackUser = globals.GetDefaultUser(true);
        if (own && own->country != 0) {
            country = own->country;
            zip = own->zip;
        } else if (globals.shipCountry.load() != 0) {
            country = globals.shipCountry.load();
            zip = globals.GetText(&CGlobals::shipZipCode_);
        } else if (fallbackUser && fallbackUser->country != 0) {
            country = fallbackUser->country;
            zip = fallbackUser->zip;
        } else if (CPreferredSite* site = globals.GetCurrentSite()) {
            country = site->countryCode;
            zip = globals.GetText(&CGlobals::shipZipCode_);
        }
        if (zip.size() > 31) zip.resize(31);
        if (country != 0) {
            SystemTime now{};
            GetLocalTime(now);
            char stamp[32], callback[96];
            std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", now.year % 100, now.month, now.day,
                          now.hour, now.minute, now.second);
            std::snprintf(callback, sizeof callback, "jQuery170%04d%s_%010lu%03d", workerIndex_, stamp,
                          static_cast<unsigned long>(qv::GetClock().NowMs() / 1000), CallbackTail());
            request_.SetRequest(nullptr, account.c_str(), 2, nullptr);
            request_.address = "https://" + hosts.itemHost + "/itm/getrates?item=" + number +
                               "&_trksid=p2047675.l2682&quantity=&country=" + std::to_string(country) +
                               "&zipCode=" + ebay::UrlEncoded(zip) + "&co=0&cb=" + callback;
            if (Execute(&request_) == 0) {
                int r = kNoReader;
                if (!ReadIntoAuction(*auction, [&](CAuctionItem& record) {
                        r = ReadPage(services.parseShippingRates, request_.responseText, record);
                    }))
                    r = kNoReader;
                LogStep("ParseShipping", r);
            }
            auction->ClearRuntimeFlags(RF_SNIPE_ACCOUNT_SET, 1);
        }
    }

    // 9.
    auction->SetRequestState(0, 1);
    return result;
}
