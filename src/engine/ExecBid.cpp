// The operations that place the user's money on eBay: preparing a bid ahead
// of its moment, sending it at the moment, and Buy It Now. Every transfer
// runs with the bidding account's cookie file; the auction is locked only
// inside the page readers and accessors.
#include <cstdio>
#include <string>

#include "core/AuctionItem.h"
#include "core/Logs.h"
#include "core/ResultCodes.h"
#include "ebay/BidResultPage.h"
#include "ebay/Forms.h"
#include "engine/Exec.h"
#include "engine/RequestTypes.h"
#include "platform/Clock.h"

namespace {

// Result codes compared against what the page readers return; the bid and Buy It Now loops choose
// their next step from these values.
constexpr int kNotPrepared = 207;
constexpr int kPrepared = 400;
constexpr int kFormToPost = 444;
constexpr int kSignInPage = 443;
constexpr int kTechnicalProblem = 450;
constexpr int kBidAccepted = 500;
constexpr int kBidSignedOut = 543;
constexpr int kAttentionBuyer = 544;
constexpr int kBidFormFound = 550;
constexpr int kOutbid = 560;
constexpr int kUnrecognized = 580;
// kFirstPrepareFailure and kLastPrepareFailure bound an inclusive range. When ProcessBid ends with
// nothing posted and its result inside the range, the result is turned into a bid result by
// BidCodeOfPrepare.
constexpr int kFirstPrepareFailure = 410;
constexpr int kLastPrepareFailure = 490;

// Formats cents as a decimal amount with two places: 12345 gives "123.45", 5 gives "0.05" and -5
// gives "-0.05".
std::string Amount(int cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", cents / 100.0);
    return text;
}

// The bid values taken in one reading under the item lock, so every address and body built from
// them agrees while the transfers run unlocked.
struct BidFields {
    std::string item;
    std::string maxBid;
    int quantity = 1;
    std::string filterId;
    std::string bidFormKey;
    std::string buyItNowKey;
};

// A quantity of zero or less becomes 1, so every address built from the snapshot carries at least
// "quant=1".
BidFields ReadBidFields(CAuctionItem* auction) {
    ItemLockScope scope(auction, 1);
    BidFields f;
    f.item = auction->itemNumber;
    f.maxBid = Amount(auction->maxBid);
    f.quantity = auction->bidQuantity > 0 ? auction->bidQuantity : 1;
    f.filterId = auction->Extras().filterId;
    f.bidFormKey = auction->Extras().bidFormKey;
    f.buyItNowKey = auction->Extras().buyItNowKey;
    return f;
}

// True only when both stored bid page texts are non-empty. ProcessBid calls it after clearing the
// preparation, so it sees only texts that the answer's reader stored.
bool HasBidPageTexts(CAuctionItem* auction) {
    ItemLockScope scope(auction, 1);
    return !auction->Extras().bidPageText1.empty() && !auction->Extras().bidPageText2.empty();
}

// Locked reading of the prepared-bid state; countKeys is passed through. ProcessBid asks with true
// before preparing on the spot and with false elsewhere.
int PreparedBidState(CAuctionItem* auction, bool countKeys) {
    ItemLockScope scope(auction, 1);
    return auction->GetPreparedBidState(countKeys);
}

// Copies the prepared form's address and body under one lock, so the pair always comes from the
// same preparation.
void ReadBidPageTexts(CAuctionItem* auction, std::string& address, std::string& body) {
    ItemLockScope scope(auction, 1);
    address = auction->Extras().bidPageText1;
    body = auction->Extras().bidPageText2;
}

// The bid an operation was started for. The user may cancel or change it
// while the operation waits on eBay; from then on the operation must post
// nothing more, and what it prepared belongs to the old values.
struct BidWanted {
    int bidType = 0;
    int maxBid = 0;
    int quantity = 0;

    // Reads bid type, maximum and quantity under one lock.
    static BidWanted Of(CAuctionItem* auction) {
        ItemLockScope scope(auction, 1);
        return {auction->bidType, auction->maxBid, auction->bidQuantity};
    }
    // All three values must match a fresh reading: a maximum raised from 1000 to 1200 cents, or a
    // changed bid type, counts as overtaken.
    bool StillWanted(CAuctionItem* auction) const {
        BidWanted now = Of(auction);
        return now.bidType == bidType && now.maxBid == maxBid && now.quantity == quantity;
    }
};

// A preparation the user overtook: what it stored was made for the old
// values, so it is forgotten and the bid prepares again when it is due.
int DropOvertakenPreparation(CAuctionItem* auction) {
    // After clearing, kNotPrepared is returned, so ProcessBid leaves the prepared path and cannot
    // post the stale form.
    auction->ClearPreparedBid(1, false);
    return kNotPrepared;
}

}  // namespace

// Resets request_ for the account and stores the encoded password and the json choice as 1 or 0.
// Every post and fetch in this file calls it first, so no address, body or header is carried over
// from the previous transfer.
void CExec::SetBidRequest(const std::string& account, const std::string& encodedPassword, bool json) {
    request_.SetRequest(nullptr, account.c_str(), 1, nullptr);
    request_.password = encodedPassword;
    request_.json = json ? 1 : 0;
}

// Builds the legacy MakeBid address from the snapshot. Item 123 with a maximum of 1050 cents and
// quantity 2 gives "...&item=123&maxbid=10.50&quant=2".
std::string CExec::OldMakeBidAddress(CAuctionItem* auction) {
    BidFields f = ReadBidFields(auction);
    return "https://" + GetExecHosts().offerHost +
           "/ws/eBayISAPI.dll?MfcISAPICommand=MakeBid&item=" + f.item + "&maxbid=" + f.maxBid +
           "&quant=" + std::to_string(f.quantity);
}

// Builds the legacy MakeBid body. It carries the stored bid form key, the Buy It Now key as uiid,
// and the encoded name and password. ProcessBid falls back to it when no form is found on a page.
std::string CExec::OldMakeBidBody(CAuctionItem* auction, const std::string& encodedName,
                                  const std::string& encodedPassword) {
    BidFields f = ReadBidFields(auction);
    return "MfcISAPICommand=MakeBid&item=" + f.item + "&key=" + f.bidFormKey + "&maxbid=" + f.maxBid +
           "&quant=" + std::to_string(f.quantity) + "&uiid=" + f.buyItNowKey +
           "&mode=1&javascriptenabled=0&fromreg=1&user=" + encodedName + "&pass=" + encodedPassword;
}

// Clears any earlier preparation and reads the item page through ParseRefreshItem to find the
// place-bid address. It then fetches that address with the maximum appended, and ParseBidFlowPage
// reads the answer into the auction. The result is a transfer code or the last reader result; a
// null auction gives 0.
int CExec::PrepareBid(CAuctionItem* auction) {
    if (!auction)
        return 0;
    // Taken before any transfer, so a change made by the user during the waits is caught after
    // each response.
    const BidWanted wanted = BidWanted::Of(auction);
    auction->ClearPreparedBid(1, true);
    std::string name, password, encodedName, encodedPassword;
    GetAccountCredentials(auction, nullptr, name, &password, &encodedName, &encodedPassword);

    std::string page;
    // Only the raw page text is needed here; pageCopy receives it before the refresh reads it.
    ParseRefreshItem(auction, 0, 0, &page);

    int r = kNotPrepared;
    ExecServices services = GetExecServices();
    std::string placeBid;
    // With no page, no parse service, a failed parse or an empty address, the function returns
    // kNotPrepared without sending anything.
    if (page.empty() || !services.parsePlaceBidUrl || services.parsePlaceBidUrl(page, placeBid) != 0 ||
        placeBid.empty())
        return r;

    // signedIn allows one sign-in during the operation; technicalAttempts caps the fetches
    // answered by the technical-problem page.
    bool signedIn = false;
    int technicalAttempts = 0;
    for (;;) {
        SetBidRequest(name, encodedPassword, true);
        const BidFields bid = ReadBidFields(auction);
        char tail[96];
        // "_=" carries the current second followed by "000": at NowMs 5000123 the tail holds
        // "_=5000000".
        std::snprintf(tail, sizeof tail, "&maxbid=%s&_=%u000", bid.maxBid.c_str(),
                      static_cast<unsigned>(qv::GetClock().NowMs() / 1000));
        request_.address = placeBid + tail;
        int transfer = Execute(&request_);
        // A failed transfer returns its own code, unread and unlogged as a page result.
        if (transfer != 0) {
            LogStep("ProcessBidSubmission", transfer);
            return transfer;
        }
        // The third argument tells the reader whether a sign-in already ran in this operation.
        r = ParseBidFlowPage(request_.responseText, *auction, signedIn ? 1 : 0);
        LogStep("ProcessBidSubmission", r);
        // Checked after every response, so nothing more is fetched or posted for a bid the user
        // changed meanwhile.
        if (!wanted.StillWanted(auction))
            return DropOvertakenPreparation(auction);
        // A sign-in page after the sign-in ends the preparation with kSignInPage.
        if (r == kSignInPage) {
            if (signedIn)
                return r;
            signedIn = true;
            int signIn = InOperationSignIn(auction);
            char line[128];
            std::snprintf(line, sizeof line, "PreBid-IntSignIn i=%s err=%d", bid.item.c_str(), signIn);
            if (CDumpLog* log = GetDumpLog())
                log->WriteLine(line);
            LogStep("PreBid-IntSignIn", signIn);
            // Sets the preparing state again after the sign-in, before the place-bid address is
            // fetched once more.
            auction->SetPreparing(1, 1);
            continue;
        }
        if (r == kTechnicalProblem) {
            // The third technical-problem answer in a row ends the preparation with
            // kTechnicalProblem.
            if (++technicalAttempts >= 3)
                return r;
            continue;
        }
        // The page holds a form to post. It is sent without json, and the answer is read as signed
        // in.
        if (r == kFormToPost) {
            SetBidRequest(name, encodedPassword, false);
            std::string address, body;
            // A nonzero result from FindBidForm means no form was found, so a MakeBid post with
            // fp=2 is built from a fresh snapshot instead.
            if (FindBidForm(request_.responseText, address, body, name, password) != 0) {
                BidFields f = ReadBidFields(auction);
                std::string query = "MfcISAPICommand=MakeBid&fp=2&co_partnerid=&item=" + f.item +
                                    "&maxbid=" + f.maxBid + "&quant=" + std::to_string(f.quantity);
                address = "https://" + GetExecHosts().offerHost + "/ws/eBayISAPI.dll?" + query;
                body = query + "&siteid=0&co_partnerId=2&UsingSSL=1&user=" + encodedName +
                       "&firedFilterId=" + f.filterId;
            }
            request_.address = address;
            request_.postData = body;
            // When this post's transfer fails, r keeps kFormToPost.
            if (Execute(&request_) == 0)
                r = ParseBidFlowPage(request_.responseText, *auction, 1);
            LogStep("ProcessBidSubmission2", r);
            if (!wanted.StillWanted(auction))
                return DropOvertakenPreparation(auction);
        }
        // Any other answer ends the loop and is returned unchanged.
        return r;
    }
}

// Sends the bid at its moment. It posts the stored form if there is one; otherwise it prepares on
// the spot, and failing that it posts the legacy MakeBid form when the state says prepared. It
// then reads eBay's answer and follows sign-out, repeated-form and confirmation pages. A null
// auction gives 0.
int CExec::ProcessBid(CAuctionItem* auction) {
    if (!auction)
        return 0;
    const BidWanted wanted = BidWanted::Of(auction);
    // The prepared state from before the bid; SetPrepareResult puts it back at the end.
    int saved = PreparedBidState(auction, false);
    auction->SetPreparing(0, 1);
    std::string name, password, encodedName, encodedPassword;
    GetAccountCredentials(auction, nullptr, name, &password, &encodedName, &encodedPassword);

    // If the bid is overtaken before anything is sent, kPrepared is what returns.
    int r = kPrepared;
    // pass is shared by the repeated-form and confirmation branches. A stored form is re-posted
    // only while pass is 0, and confirmations go on while pass is at most 1.
    int pass = 0;
    bool signInRetried = false;
    // everPosted decides at the end whether a preparation failure or a transfer failure becomes
    // the bid's last result.
    bool everPosted = false;
    // Nothing more is posted once the user cancelled or changed the bid.
    auto Overtaken = [&] {
        if (wanted.StillWanted(auction))
            return false;
        LogStep("ProcessBidCancelled", r);
        return true;
    };
    for (;;) {
        if (Overtaken())
            break;
        SetBidRequest(name, encodedPassword, true);
        bool posted = false;
        std::string address, body;
        ReadBidPageTexts(auction, address, body);
        bool prepared = !address.empty() && !body.empty();
        bool oldForm = false;
        if (!prepared) {
            oldForm = true;
            // Prepares on the spot only when the state counted with keys is 0.
            if (PreparedBidState(auction, true) == 0) {
                r = PrepareBid(auction);
                ReadBidPageTexts(auction, address, body);
                prepared = r == kPrepared && !address.empty() && !body.empty();
                // If preparing did not give a full form, oldForm stays true, and the legacy post
                // is tried when the state reads kPrepared.
                oldForm = !prepared;
            }
        }
        if (Overtaken())
            break;
        if (prepared) {
            SetBidRequest(name, encodedPassword, true);
            posted = true;
            request_.address = address;
            request_.postData = body;
            {
                ItemLockScope scope(auction, 1);
                // The bid form key travels as an extra header with the stored form post.
                request_.extraHeader = auction->Extras().bidFormKey;
            }
            r = Execute(&request_);
        } else if (oldForm && PreparedBidState(auction, false) == kPrepared) {
            SetBidRequest(name, encodedPassword, true);
            posted = true;
            request_.postData = OldMakeBidBody(auction, encodedName, encodedPassword);
            request_.address = OldMakeBidAddress(auction);
            r = Execute(&request_);
        }
        // Cleared after every pass, whether posted or not, so a form is posted again only if the
        // answer's reader stores a new one.
        auction->ClearPreparedBid(1, false);
        if (posted) {
            // Only a pass that posted reads an answer; otherwise r keeps the preparation's result.
            r = ReadBidAnswer(auction, r, "ProcessBid");
            everPosted = true;
        }

        // After one sign-out answer comes one more pass. It finds no stored form and prepares
        // again; a second sign-out ends the bid.
        if (r == kBidSignedOut) {
            if (signInRetried)
                break;
            signInRetried = true;
            LogBidAnswer(auction, r, "signing in and bidding again");
            continue;
        }
        if (r == kBidFormFound) {
            // Another bid form is posted once. The same code also stands for
            // eBay's "technical problem" page, which stores no form: eBay may
            // have taken the bid then, so nothing is sent again.
            if (pass != 0 || !HasBidPageTexts(auction))
                break;
            pass = 1;
            LogBidAnswer(auction, r, "eBay asked for its bid form again; posting it");
            continue;
        }
        // A confirmation page: the form found on it is posted, or the legacy MakeBid form when
        // none is found.
        if (r == kAttentionBuyer) {
            if (Overtaken())
                break;
            std::string formAddress, formBody;
            if (FindBidForm(request_.responseText, formAddress, formBody, name, password) != 0) {
                formBody = OldMakeBidBody(auction, encodedName, encodedPassword);
                formAddress = OldMakeBidAddress(auction);
            }
            request_.address = formAddress;
            request_.postData = formBody;
            const int transfer = Execute(&request_);
            r = ReadBidAnswer(auction, transfer, "ProcessBid2");
            // A failed transfer, a server error or a page nobody knows ends the
            // bid like any failed post: eBay may have taken it, so it is never
            // sent again.
            if (transfer != 0 || r == RC_BID_SERVER_ERROR || r == kUnrecognized || r == kBidAccepted ||
                r == kOutbid)
                break;
            // Starting from pass 0, at most two more confirmations follow; after a re-posted form
            // (pass 1), at most one.
            if (pass <= 1) {
                ++pass;
                LogBidAnswer(auction, r, "confirming again");
                continue;
            }
            break;
        }
        break;
    }
    // A bid that failed while it was still being prepared is the bid's failure.
    if (!everPosted && r >= kFirstPrepareFailure && r <= kLastPrepareFailure) {
        r = BidCodeOfPrepare(r);
        auction->SetLastResult(BID_ITEM, r, 1, false);
    } else if (!everPosted && IsTransferFailure(r)) {
        auction->SetLastResult(BID_ITEM, r, 1, false);
    }
    // Restores the prepared state saved at the start.
    auction->SetPrepareResult(saved, 1);
    return r;
}

// Turns a post's outcome into a result code. A transfer failure, or an HTTP status of 500 or more,
// is stored as the bid's last result and no page is read. Otherwise the reader read interprets the
// page. ProcessBid passes no reader argument.
int CExec::ReadBidAnswer(CAuctionItem* auction, int transfer, const char* step, AnswerReader read) {
    int r = transfer;
    if (transfer != 0) {
        // The post may have reached eBay: what became of it, the next refresh reads.
        auction->SetLastResult(BID_ITEM, r, 1, false);
    } else if (request_.httpStatus >= 500) {
        // A server error page says nothing about the bid.
        r = RC_BID_SERVER_ERROR;
        auction->SetLastResult(BID_ITEM, r, 1, false);
    } else {
        r = read(request_.responseText, *auction);
    }
    LogStep(step, r);
    return r;
}

// Adds a bid-changes log line: the message for code, then " - " and what happens next. The message
// is formatted under the item lock.
void CExec::LogBidAnswer(CAuctionItem* auction, int code, const char* next) {
    RequestLogEntry entry;
    entry.kind = LOG_BID_CHANGES;
    entry.subKind = BID_ITEM;
    entry.auction = auction;
    entry.thread = workerIndex_;
    entry.icon = 68;
    {
        ItemLockScope scope(auction, 1);
        entry.text = auction->FormatResultMessage(nullptr, code) + " - " + next;
    }
    GetEngineEnvironment().AddLogItem(entry);
}

// Works in two phases. First it fetches the BinConfirm review page, with one sign-in and up to two
// retries on a technical-problem answer. Then it commits with the reviewed values, posts a form or
// confirmation page once, and retries one technical answer. A null auction gives 0.
int CExec::ProcessBuyItNow(CAuctionItem* auction) {
    if (!auction)
        return 0;
    const BidWanted wanted = BidWanted::Of(auction);
    auction->ClearPreparedBid(1, true);
    std::string name, password, encodedName, encodedPassword;
    GetAccountCredentials(auction, nullptr, name, &password, &encodedName, &encodedPassword);
    const std::string offer = "https://" + GetExecHosts().offerHost + "/ws/eBayISAPI.dll?";

    int r = 0;
    int attempts = 0;
    bool signedIn = false;
    for (;;) {
        BidFields f = ReadBidFields(auction);
        SetBidRequest(name, encodedPassword, false);
        request_.address = offer + "MfcISAPICommand=BinConfirm&fb=1&co_partnerid=&item=" + f.item +
                           "&quantity=" + std::to_string(f.quantity) + "&input_bin=Buy+It+Now+%3E";
        int transfer = Execute(&request_);
        // A failed transfer returns at once, before anything is committed.
        if (transfer != 0)
            return transfer;
        r = ParseBuyItNowReviewPage(request_.responseText, *auction);
        LogStep("ProcessBuyItNowSubmission", r);
        // A second sign-in page ends the first phase with kSignInPage, which the commit loop
        // passes straight through.
        if (r == kSignInPage && !signedIn) {
            signedIn = true;
            int signIn = InOperationSignIn(auction);
            auction->SetPreparing(1, 1);
            LogStep("SetPreBidSignIn", signIn);
            continue;
        }
        if (r == kTechnicalProblem && attempts <= 1) {
            ++attempts;
            continue;
        }
        break;
    }

    // Nothing is committed once the user cancelled or changed the purchase.
    auto Overtaken = [&] {
        if (wanted.StillWanted(auction))
            return false;
        LogStep("ProcessBuyItNowCancelled", r);
        return true;
    };
    bool extraCommit = false;
    for (;;) {
        BidFields f = ReadBidFields(auction);
        // Only a result of kPrepared posts the commit, and only if the user has not changed the
        // purchase.
        if (r == kPrepared) {
            if (Overtaken())
                break;
            request_.postData = "MfcISAPICommand=BinConfirm&item=" + f.item + "&maxbid=" + f.maxBid +
                                "&quant=" + std::to_string(f.quantity) + "&uiid=" + f.buyItNowKey +
                                "&acceptbinbid=0&mode=1&userid=default&javascriptenabled=1&siteid=0"
                                "&co_partnerId=2&UsingSSL=1&user=" +
                                encodedName;
            request_.address = offer + "MfcISAPICommand=BinConfirm&fb=1&item=" + f.item +
                               "&price=" + f.maxBid + "&quantity=" + std::to_string(f.quantity);
            r = ReadBidAnswer(auction, Execute(&request_), "ProcessBuyItNow", ParseBuyItNowResultPage);
        } else if (r == 0) {
            r = ParseBuyItNowResultPage(request_.responseText, *auction);
            LogStep("ProcessBuyItNow", r);
        }
        // A form or confirmation page is posted once, and the loop ends whatever comes back.
        if (r == kFormToPost || r == kAttentionBuyer) {
            if (Overtaken())
                break;
            std::string address, body;
            if (FindBidForm(request_.responseText, address, body, name, password) != 0) {
                std::string query = "MfcISAPICommand=BinConfirm&fp=2&co_partnerid=&item=" + f.item +
                                    "&maxbid=" + f.maxBid + "&quant=" + std::to_string(f.quantity);
                address = offer + query;
                body = query + "&siteid=0&co_partnerId=2&UsingSSL=1&user=" + encodedName +
                       "&firedFilterId=" + f.filterId;
            }
            request_.address = address;
            request_.postData = body;
            r = ReadBidAnswer(auction, Execute(&request_), "ProcessBuyItNow2", ParseBuyItNowResultPage);
            break;
        }
        // One technical-problem answer leads to one more commit post, by setting r back to
        // kPrepared.
        if (r == kTechnicalProblem && !extraCommit) {
            extraCommit = true;
            r = kPrepared;
            continue;
        }
        break;
    }
    return r;
}
