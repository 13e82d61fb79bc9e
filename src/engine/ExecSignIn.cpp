// The executor's sign-in: the sign-in check on the account's watch list, the
// choice of the sign-in page, and the conversation with the sign-in browser
// reporting into the dump log, the request dump and the queue.
#include <mutex>

#include "channel/BrowserSignIn.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/Sites.h"
#include "ebay/Forms.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "platform/Paths.h"

namespace {

constexpr int kCheckWithoutAccount = 272;
constexpr const char* kSignInPath = "/ws/eBayISAPI.dll?SignIn&ru=";
constexpr const char* kWatchListPath = "/myb/WatchList";
constexpr const char* kSignInProgramName = "Merrowgate";

std::mutex g_programMutex;
std::filesystem::path g_program;

// Where a sign-in reports: the dump log, the executor's step lines and
// request dump, and the queue's sign-in mark. The password never leaves here:
// every text is cleaned of it, typed or URL-encoded, before it is written.
class ExecSignInReporter : public SignInReporter {
public:
    ExecSignInReporter(CExec& exec, ExecDump* dump, const std::string& password)
        : exec_(exec), dump_(dump), password_(password) {}

    void DumpLine(const std::string& line) override { DumpLogPrintf("%s", Clean(line).c_str()); }
    void LogStep(const std::string& step, int result) override { exec_.LogStep(Clean(step).c_str(), result); }
    void TracePage(const std::string& step, const std::string& page) override {
        if (dump_)
            dump_->AddTrace(Clean(step + "\r\n" + page + "\r\n"));
    }
    void MarkSignInActivity() override {
        ExecServices services = GetExecServices();
        if (services.markSignInActivity)
            services.markSignInActivity();
    }

private:
    std::string Clean(const std::string& text) const { return MaskPassword(text, password_); }

    CExec& exec_;
    ExecDump* dump_;
    const std::string& password_;
};

// The domain flag of a site; no site at all counts as the UK's.
int SiteFlag(CGlobals& globals, int siteIndex) {
    CPreferredSite* site = globals.GetSite(siteIndex);
    return site ? site->domainFlag : 1;
}

}  // namespace

void SetSignInProgram(const std::filesystem::path& program) {
    std::lock_guard<std::mutex> lock(g_programMutex);
    g_program = program;
}

std::filesystem::path GetSignInProgram() {
    {
        std::lock_guard<std::mutex> lock(g_programMutex);
        if (!g_program.empty())
            return g_program;
    }
    return qv::ProgramFolder() / kSignInProgramName;
}

int CExec::CheckSignIn(CSignInRecord* record, int source) {
    if (!record || !record->account)
        return kCheckWithoutAccount;
    std::string name, encodedPassword;
    GetAccountCredentials(record->auction, record->account, name, nullptr, nullptr, &encodedPassword);
    request_.SetRequest(nullptr, name.c_str(), 1, nullptr);
    request_.password = encodedPassword;
    request_.address = "https://" + GetExecHosts().myEbayHost + kWatchListPath;
    currentAccount_ = record->account;
    int result = Execute(&request_);
    record->transferResult = result;
    if (result != 0) {
        LogStep("CheckSignIn", result);
        return result;
    }
    if (NeedsSignInForWatchList(request_.responseText))
        return SignIn(record, source);
    LogStep("NoNeedSignIn", 0);
    return 0;
}

int CExec::SelectSignInPage(std::string& address, CUsers* account, CAuctionItem* auction) {
    const ExecHosts hosts = GetExecHosts();
    address = "https://" + hosts.signInHost + kSignInPath;
    CGlobals& globals = TheGlobals();
    int flag = 0;
    if (account)
        flag = SiteFlag(globals, account->siteIndex);  // -1: the program's preferred site
    else if (!auction || auction->siteCode == 2)
        flag = SiteFlag(globals, -1);
    else
        flag = auction->siteCode;
    if (flag == 1) {
        std::string home;
        UrlEncodeCopy("https://" + hosts.ukHomeHost + "/", home);
        address = "https://" + hosts.ukSignInHost + kSignInPath + home;
        SetUkSite(1);
    }
    return flag;
}

int CExec::SignInWithBrowserProgram(CSignInRecord& record, const std::string& name,
                                    const std::string& password) {
    record.word0 = 0;
    // Without an account there is nobody to sign in: starting the browser
    // would only end in a wait for a reply that never comes.
    if (name.empty())
        return kCheckWithoutAccount;
    SignInSettings settings;
    settings.program = GetSignInProgram();
    settings.commFolder = TheGlobals().GetCommFolder();
    SelectSignInPage(settings.signInAddress, record.account, record.auction);
    ExecSignInReporter reporter(*this, dump_, password);
    BrowserSignIn browser(std::move(settings), reporter);
    return browser.SignInWithBrowserProgram({name, password});
}
