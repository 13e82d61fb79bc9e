// The executor's transfer: entity fix-up, the eBay site choice, one followed
// meta refresh and the trace; and the step lines of the diagnostics.
#include <cstdio>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "core/TextCoding.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/TextUtil.h"
#include "engine/Exec.h"
#include "engine/RequestTypes.h"

namespace {

// True for the request types whose address may be switched to the UK site before sending; every
// other type keeps its address as given.
bool ChoosesSite(int type) {
    switch (type) {
        case GET_REFRESH_ITEM:
        case ADD_ITEM:
        case EBAY_SIGN_IN:
        case BID_ITEM:
        case BUY_IT_NOW_ITEM:
        case 724:
        case REFRESH_AFTER_BID:
        case PRE_BID:
        case REFRESH_ENDED_ITEM:
        case EBAY_SIGN_IN_TEST:
            return true;
        default:
            return false;
    }
}

// The address a meta refresh on the page leads to; empty when none.
std::string MetaRefreshTarget(const std::string& page, const std::string& current) {
    std::string tag, target;
    if (TextBetween(page, tag, "meta http-equiv=\"refresh", "/>") != ebay::kFound) return {};
    if (TextBetween(tag, target, "url=", "\"") != ebay::kFound) return {};
    ebay::ReplaceAll(target, "\"", "");
    ebay::ReplaceAll(target, "/", "");
    if (current.size() < 8) return current;
    size_t slash = current.find('/', 8);
    if (slash == std::string::npos) return current;
    return current.substr(0, slash) + "/" + target;
}

}  // namespace

void CExec::ChooseSite(std::string& address) {
    CGlobals& globals = TheGlobals();
    int flag = 0;
    if (currentAuction_) {
        int code = currentAuction_->siteCode;
        // Site code 2 defers to the preferred site; any other code is used as the domain flag
        // itself.
        flag = (code == 2) ? globals.GetSiteDomainFlag(globals.preferredSite.load()) : code;
    } else if (currentAccount_ && currentAccount_->siteIndex != -1) {
        flag = globals.GetSiteDomainFlag(currentAccount_->siteIndex);
    } else {
        flag = globals.GetSiteDomainFlag(globals.preferredSite.load());
    }
    // Flag 1 selects the UK site: every ".<usDomain>/" in the address becomes ".<ukDomain>/". Any
    // other flag keeps the address and clears the UK mark.
    if (flag == 1) {
        SetUkSite(1);
        ExecHosts hosts = GetExecHosts();
        ebay::ReplaceAll(address, "." + hosts.usDomain + "/", "." + hosts.ukDomain + "/");
    } else {
        SetUkSite(0);
    }
}

int CExec::Execute(ST_STREAM* request) {
    int result = 0;
    // At most two transfers: the request itself and one meta refresh it leads to. A refresh on the
    // second page is not followed.
    for (int transfer = 0; transfer < 2; ++transfer) {
        FixUrlEntities(request->address);
        // Site choice needs an auction or an account to decide by, and only applies to the types
        // in ChoosesSite.
        if ((currentAuction_ || currentAccount_) && ChoosesSite(currentType_)) ChooseSite(request->address);
        request->requestId = workerIndex_;
        request->responseText.clear();
        {
            // The stop check and publishing running_ share one lock with Stop. A Stop that comes
            // before this block ends the call before any transfer. One that comes during the
            // transfer finds running_ and sets its stop flag.
            std::lock_guard lock(stopMutex_);
            if (stopped_)
                return RC_TRANSFER_STOPPED;
            running_ = request;
        }
        result = CHTTP::Execute(request);
        {
            std::lock_guard lock(stopMutex_);
            running_ = nullptr;
        }
        // Each transfer, including a followed refresh, gets its own trace entry when a dump is
        // attached.
        if (dump_) dump_->AddTrace(request->FormatTrace(), request->MaskedResponseText());
        if (transfer == 1) break;
        std::string next = MetaRefreshTarget(request->responseText, request->address);
        if (next.empty()) break;
        // A refresh is fetched as a page, the way a browser follows it: the
        // body just sent (a bid, a purchase, a sign-in) is never sent again.
        request->address = next;
        request->postData.clear();
    }
    return result;
}

// Marks the executor stopped for good: later transfers in Execute return RC_TRANSFER_STOPPED. The
// request in flight, if any, is told to stop.
void CExec::Stop() {
    std::lock_guard lock(stopMutex_);
    stopped_ = true;
    if (running_)
        running_->stop = 1;
}

// Returns 1 when a line was appended to the dump header and 0 when there is no dump. A tag "Bid"
// with result 0 gives "Bid\tp=0\ttime=<elapsed>\r\n". The elapsed time is that of request_, cut to
// int.
int CExec::LogStep(const char* tag, int result) {
    if (!dump_) return 0;
    char line[512];
    std::snprintf(line, sizeof line, "%s\tp=%d\ttime=%d\r\n", tag, result,
                  static_cast<int>(request_.GetElapsed()));
    dump_->AppendHeader(line);
    return 1;
}
