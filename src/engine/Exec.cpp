// Construction, settings, credentials and dispatch of the executor.
#include "engine/Exec.h"

#include <mutex>

#include "core/AuctionItem.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "ebay/Forms.h"
#include "engine/RequestDump.h"
#include "engine/RequestTypes.h"
#include "platform/Clock.h"

namespace {

std::mutex g_execConfigMutex;
ExecHosts g_hosts;
ExecServices g_services;

}  // namespace

void SetExecHosts(const ExecHosts& hosts) {
    std::lock_guard<std::mutex> lock(g_execConfigMutex);
    g_hosts = hosts;
}

ExecHosts GetExecHosts() {
    std::lock_guard<std::mutex> lock(g_execConfigMutex);
    return g_hosts;
}

void SetExecServices(ExecServices services) {
    std::lock_guard<std::mutex> lock(g_execConfigMutex);
    g_services = std::move(services);
}

ExecServices GetExecServices() {
    std::lock_guard<std::mutex> lock(g_execConfigMutex);
    return g_services;
}

CExec::CExec(ExecDump* dump) : CExec(-1, dump) {}

CExec::CExec(int workerIndex, ExecDump* dump) : workerIndex_(workerIndex), dump_(dump) {
    request_.Reset();
    ApplySettings();
}

CExec::~CExec() = default;

void CExec::Reset() {
    CQVHTTP::Reset();
    workerIndex_ = -1;
    request_.Reset();
    startMs_ = endMs_ = 0;
}

void CExec::ApplySettings() {
    CGlobals& globals = TheGlobals();
    if (CPreferredSite* site = globals.GetCurrentSite()) SetAcceptLanguage(site->language.c_str());
    SetCookieUser("Default", globals.GetCommFolder().c_str());
    std::string proxyHost = globals.GetText(&CGlobals::proxyName_);
    SetProxy(globals.useProxy.load(), proxyHost.c_str(), globals.proxyPort.load(), globals.proxyType.load());
}

int CExec::GetDurationMs() const { return static_cast<int>(endMs_ - startMs_); }

CUsers* CExec::GetAccountCredentials(CAuctionItem* auction, CUsers* account, std::string& name,
                                     std::string* password, std::string* encodedName,
                                     std::string* encodedPassword) {
    std::string pass;
    if (account) {
        name = account->userName;
        pass = account->password;
        if (pass.empty() && auction) {
            ItemLockScope scope(auction, 1);
            pass = auction->Extras().snipePassword;
        }
    } else {
        account = TheGlobals().GetItemUser(auction, name, pass, true);
    }
    if (password) *password = pass;
    if (encodedName) UrlEncodeCopy(name, *encodedName);
    if (encodedPassword) UrlEncodeCopy(pass, *encodedPassword);
    return account;
}

int CExec::ExecuteCommand(qv::MessageTarget*, int type, void* object, int source, int value, int) {
    startMs_ = qv::GetClock().NowMs();
    request_.Reset();
    if (dump_) dump_->Clear();
    ApplySettings();
    currentAuction_ = nullptr;
    currentAccount_ = nullptr;
    currentType_ = type;

    auto* auction = static_cast<CAuctionItem*>(object);
    auto* signIn = static_cast<CSignInRecord*>(object);
    int result = 0;
    switch (type) {
        case GET_DATETIME:
            result = SyncEbayTime(static_cast<CEbayTime*>(object));
            break;
        case EBAY_TIME_PROBE:
            result = ProbeEbayTime(static_cast<CEbayTime*>(object));
            break;
        case GET_REFRESH_ITEM:
        case ADD_ITEM:
        case REFRESH_AFTER_BID:
        case REFRESH_ENDED_ITEM:
            currentAuction_ = auction;
            result = ParseRefreshItem(auction, type, value, nullptr);
            break;
        case GET_ITEM_IMAGE:
            currentAuction_ = auction;
            result = GetItemImage(auction);
            break;
        case EBAY_SIGN_IN:
            currentAuction_ = signIn ? signIn->auction : nullptr;
            result = SignIn(signIn, source);
            break;
        case BID_ITEM:
            currentAuction_ = auction;
            result = ProcessBid(auction);
            break;
        case DOWNLOAD_FILE:
            result = DownloadFile(static_cast<CDownloadRequest*>(object));
            break;
        case GET_URL_TO_FILE:
            result = GetUrlToFile(static_cast<CUrlToFileRequest*>(object));
            break;
        case GET_URL_WITH_PROXY:
            result = TestProxy(static_cast<CProxyTestRequest*>(object));
            break;
        case BUY_IT_NOW_ITEM:
            currentAuction_ = auction;
            result = ProcessBuyItNow(auction);
            break;
        case EBAY_DIRECT_SIGN_IN:
            currentAuction_ = signIn ? signIn->auction : nullptr;
            DirectSignIn(signIn);
            result = 0;
            break;
        case PRE_BID:
            currentAuction_ = auction;
            result = PrepareBid(auction);
            break;
        case GET_CURRENCY_RATES:
            result = GetCurrencyRates();
            break;
        case WEB_GET_ITEMS:
        case WEB_SEND_ITEMS:
        case GET_WEB_BID_RESULT: {
            ExecServices services = GetExecServices();
            if (services.webRequest)
                result = services.webRequest(type, object);
            else if (type == WEB_GET_ITEMS)
                result = GetWebItems(static_cast<CWebSyncRecord*>(object));
            else if (type == WEB_SEND_ITEMS)
                result = SendWebItems(static_cast<CWebSyncRecord*>(object));
            else
                result = GetWebBidResult(auction);
            break;
        }
        case CALL_OBJECT: {
            auto* call = static_cast<CExecCallObject*>(object);
            currentAuction_ = nullptr;
            if (call && call->Call(0) != 0) {
                qv::GetClock().SleepMs(2000);
                call->CallAgain(0);
            }
            result = 0;
            break;
        }
        case ADD_WATCH_LIST:
            currentAuction_ = auction;
            result = SendToEbay(auction);
            break;
        case EBAY_SIGN_IN_TEST:
            currentAuction_ = signIn ? signIn->auction : nullptr;
            result = CheckSignIn(signIn, source);
            break;
        default:
            result = 0;
            break;
    }
    endMs_ = qv::GetClock().NowMs();
    if (dump_) dump_->SetError(result);
    return result;
}

int RunExecCommand(int spare, int type, void* object, int source, int value, int* duration, ExecDump* dump) {
    // A dump of its own when the caller gives none.
    RequestDump own;
    own.Dump().Reset(type);
    if (!dump) dump = &own;
    CExec exec(-1, dump);
    int result = exec.ExecuteCommand(nullptr, type, object, source, value, spare);
    if (dump) dump->SetError(result);
    if (duration) *duration = exec.GetDurationMs();
    if (type == GET_DATETIME && dump) {
        CEbayTime* clock = static_cast<CEbayTime*>(object);
        if (clock && clock->Get().lastDiff > 10) dump->WriteZip();
    }
    return result;
}
