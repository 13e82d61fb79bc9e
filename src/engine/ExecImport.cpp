// The executor's list-import fetches: the first and later pages of search and
// seller lists, and the My eBay lists read through the sign-in browser.
#include <cstdio>
#include <functional>
#include <mutex>

#include "channel/BrowserProcess.h"
#include "channel/BrowserProtocol.h"
#include "channel/BrowserSignIn.h"
#include "channel/SharedTextChannel.h"
#include "core/Globals.h"
#include "core/ImportRecords.h"
#include "core/Logs.h"
#include "core/Sites.h"
#include "ebay/Forms.h"
#include "ebay/ImportFilter.h"
#include "ebay/MyEbayPages.h"
#include "engine/Exec.h"
#include "engine/ImportRun.h"
#include "engine/ManagerAuctions.h"
#include "platform/Sync.h"

namespace {

// Taken as the channel name when SetImportChannelName receives an empty name.
constexpr const char* kDefaultImportChannel = "Import";
constexpr int kConfirmationForm = 278;
constexpr int kSecondSignIn = 208;
constexpr int kImportBusy = 212;
// Only the first 59 characters of the user name go into the channel word.
constexpr size_t kChannelWordMax = 59;
// How long the browser is given to exit after kCommandExit before it is terminated.
constexpr int64_t kExitWaitMs = 10000;
// How long an import waits for g_importChannel; after that it reports kImportBusy and does
// nothing.
constexpr int64_t kImportLockWaitMs = 60000;

// One My eBay import at a time in this program; other programs are kept out
// by the channel, which is created exclusively. The program's own timed lock
// (a mutex and a condition), not std::timed_mutex: its timed lock is invisible
// to the thread sanitizer, which then reports every release as a fault.
qv::TimedMutex g_importChannel;

// Holds g_importChannel until it goes out of scope, when it was taken.
class ImportChannelHold {
public:
    // held_ records whether Lock succeeded within waitMs, so the destructor releases only a lock
    // that was taken.
    explicit ImportChannelHold(int64_t waitMs) : held_(g_importChannel.Lock(waitMs)) {}
    ~ImportChannelHold() {
        if (held_)
            g_importChannel.Unlock();
    }
    // Not copyable, so the lock is released exactly once.
    ImportChannelHold(const ImportChannelHold&) = delete;
    ImportChannelHold& operator=(const ImportChannelHold&) = delete;
    bool Held() const { return held_; }

private:
    bool held_;
};
// g_channelNameMutex guards g_channelName, which any thread may set and read.
std::mutex g_channelNameMutex;
std::string g_channelName = kDefaultImportChannel;

// Where the sign-in steps of an import report: the dump log and the step
// lines, never with the password.
class ImportSignInReporter : public SignInReporter {
public:
    // Keeps the password by reference: the reporter must not outlive the string. In
    // ImportWithBrowserProgram it refers to job->pass.
    ImportSignInReporter(CExec& exec, const std::string& password) : exec_(exec), password_(password) {}
    // Every line passes through MaskPassword before it is written.
    void DumpLine(const std::string& line) override {
        DumpLogPrintf("%s", MaskPassword(line, password_).c_str());
    }
    void LogStep(const std::string& step, int result) override {
        exec_.LogStep(MaskPassword(step, password_).c_str(), result);
    }

private:
    CExec& exec_;
    const std::string& password_;
};

}  // namespace

void SetImportChannelName(const std::string& name) {
    std::lock_guard lock(g_channelNameMutex);
    g_channelName = name.empty() ? kDefaultImportChannel : name;
}

std::string GetImportChannelName() {
    std::lock_guard lock(g_channelNameMutex);
    return g_channelName;
}

// Fetches an import page for the account. If the page is a sign-in security page whose
// confirmation form points at an https eBay address, that form is posted once. The caller still
// receives the first page, and the first transfer's result is returned.
int CExec::GetImportData(ImportPageRequest* r) {
    std::string name, encodedPassword;
    // Without an account the name and password stay empty.
    if (r->account)
        GetAccountCredentials(nullptr, r->account, name, nullptr, nullptr, &encodedPassword);
    request_.SetRequest(nullptr, name.c_str(), 2, nullptr);
    request_.password = encodedPassword;
    request_.address = r->address;
    // finalAddress points into r only during Execute; it is reset at once, so request_ keeps no
    // pointer into the caller's request.
    request_.finalAddress = &r->finalAddress;
    request_.useTempFile = 1;
    request_.headerFlag = r->requestFlag;
    currentAccount_ = r->account;
    const int result = Execute(&request_);
    request_.finalAddress = nullptr;
    if (result == 0) {
        // The check runs on a copy: it strips the line ends the pager needs.
        std::string copy = request_.responseText;
        SignInPageState state;
        std::string action, body;
        int c = ParseSignInSecurityPage(copy, state, action, body);
        if (c != 0)
            LogStep("GetImportData", 0);
        // The confirmation is posted only to an eBay address with an https prefix; rfind at
        // position 0 tests the prefix.
        if (c == kConfirmationForm && IsEbayPageAddress(action) && action.rfind("https://", 0) == 0) {
            // Saved so the list page, not the confirmation answer, goes back to the caller.
            const std::string page = request_.responseText;
            request_.SetRequest(nullptr, name.c_str(), 2, nullptr);
            request_.password = encodedPassword;
            request_.address = action;
            request_.postData = body;
            if (Execute(&request_) == 0) {
                std::string confirmed = request_.responseText;
                c = ParseSignInSecurityPage(confirmed, state, action, body);
            }
            LogStep("ProcessSignIN_Confirm", c);
            request_.responseText = page;
        }
    }
    r->page = request_.responseText;
    return result;
}

// A plain fetch for an import page. A mode of 0 becomes 2, and no password is set.
int CExec::FetchPage(ImportPageRequest* r) {
    std::string name;
    if (r->account)
        GetAccountCredentials(nullptr, r->account, name);
    request_.SetRequest(nullptr, name.c_str(), r->mode ? r->mode : 2, nullptr);
    request_.useTempFile = 1;
    request_.address = r->address;
    request_.headerFlag = r->requestFlag;
    currentAccount_ = r->account;
    const int result = Execute(&request_);
    r->page = request_.responseText;
    return result;
}

// Imports a My eBay list through the external sign-in browser. It takes the import lock, opens the
// shared channel and starts the browser with the channel word and name. Each container page is
// then asked for in turn, signing in once when a page is the sign-in page, and the parsed items
// pass through the import filter. The last parameter is unused. Failures go to the job's progress
// and log.
int CExec::ImportWithBrowserProgram(int type, CImportItems* job, bool resetCounters, int) {
    if (resetCounters)
        job->ResetCounters();
    job->SetProgressText("Loading ..");
    SignInAccount account{job->user, job->pass};
    const std::string word = SignInChannelName(job->user.substr(0, kChannelWordMax));
    CGlobals& globals = TheGlobals();
    CUsers* user = globals.FindUser(job->user, true, "");
    const int siteIndex = user && user->siteIndex != -1 ? user->siteIndex : -1;
    // The UK flag picks the list of container pages and is also set globally through SetUkSite.
    const bool uk = globals.GetSiteDomainFlag(siteIndex) == 1;
    SetUkSite(uk ? 1 : 0);
    const std::vector<std::string> pages = MyEbayContainerPages(type, uk);

    // Held until the function returns, so it covers the browser's whole run.
    const ImportChannelHold busy(kImportLockWaitMs);
    if (!busy.Held()) {
        const std::string summary = FormatImportFailure(kImportBusy, false, "", "");
        job->SetProgressText(summary);
        job->AppendLog(summary);
        return 0;
    }
    const std::string channelName = GetImportChannelName();
    SharedTextChannel channel;
    BrowserProcess browser;
    // The comma expression writes the dump line only after the channel opened, just before Start.
    if (channel.Open(SharedTextChannel::kRoleMain, channelName) != 0 ||
        (DumpLogPrintf("Im.CreateProcess import for %s", word.c_str()),
         browser.Start(GetSignInProgram(), {word, channelName}) != 0)) {
        DumpLogPrintf("Im.CreateProcess %s - ERROR [%d]", word.c_str(), kSignInProgramNotStarted);
        channel.Close();
        return kSignInProgramNotStarted;
    }
    // A cancel also ends a wait for the browser's reply.
    const std::function<bool()> stopped = [job] { return job->StopRequested(); };
    SignInSettings settings;
    settings.program = GetSignInProgram();
    settings.commFolder = globals.GetCommFolder();
    settings.stopped = stopped;
    ImportSignInReporter reporter(*this, job->pass);
    BrowserSignIn signIn(settings, reporter);

    ImportItemList fetched;
    AuctionNumberIndex index(GetManagerAuctions());
    bool signedIn = false;
    int e = 0;
    int failure = 0;
    bool failureFromSignIn = false;
    std::string address;
    // k advances only at the end of a pass, so after a sign-in the same page is asked for again.
    // The loop also ends as soon as failure is set.
    for (size_t k = 0; k < pages.size() && failure == 0;) {
        if (job->StopRequested())
            break;
        address = pages[k];
        job->AppendLog(address);
        job->SetProgressText(FormatImportText("Loading page %d of %d", static_cast<int>(k) + 1,
                                              static_cast<int>(pages.size())));
        const std::string command = MakeUrlCommand(address);
        channel.Send(command);
        DumpLogPrintf("Im%d.SendData l=%ld", static_cast<int>(k), static_cast<long>(command.size()));
        std::string reply;
        if (ReadBrowserReply(channel, reply, kReplyWaitMs, kHiddenReadRounds, stopped) != 0) {
            // A read that ended because of a cancel is not a failure; the cancel path after the
            // loop handles it.
            if (!stopped())
                failure = kResultNoReply;
            break;
        }
        DumpLogPrintf("Im%d.ReadData l=%ld", static_cast<int>(k), static_cast<long>(reply.size()));
        const int code = BrowserReplyCode(reply);
        if (code == kResultBrowserCancel) {
            failure = code;
            break;
        }
        e = code;
        // A sign-in page after the sign-in ends the import with kSecondSignIn, reported as a
        // sign-in failure.
        if (code == 0 && IsSignInPage(reply)) {
            if (signedIn) {
                failure = kSecondSignIn;
                failureFromSignIn = true;
                break;
            }
            signedIn = true;
            const int r = signIn.RunSignInSteps(channel, account, reply);
            DumpLogPrintf("Im%d.ProcessSingIn err=%d", static_cast<int>(k), r);
            LogStep("Im.ProcessSingIn", r);
            if (r != 0) {
                failure = r;
                failureFromSignIn = true;
            }
            continue;  // the same page again
        }
        if (code == 0) {
            job->KeepPage(reply);
            // fetched holds only this page's items; job->found adds up the counts of all pages.
            fetched.clear();
            const int n = ParseMyEbayContainerItems(reply, fetched);
            job->found += n;
            // When the filter returns false, the page loop ends with no failure, and what was
            // gathered is finished like a complete run.
            if (n > 0 && !FilterImportedItems(type, fetched, *job, index.Function()))
                break;
        }
        ++k;
        // e holds the latest page's code; only a nonzero code left by the last page becomes the
        // failure.
        if (k == pages.size() && e != 0)
            failure = e;
    }
    fetched.clear();
    // A cancel is checked again after the loop, since the loop may also end on one.
    if (stopped()) {
        // Cancelled: the browser may still be loading a page; it is not waited for.
        browser.Terminate();
        DumpLogPrintf("Im%d. cancelled", 0);
        channel.Close();
        return 0;
    }
    if (failure != 0) {
        const std::string summary =
            FormatImportFailure(failure, failureFromSignIn, failureFromSignIn ? job->user : "", address);
        job->SetProgressText(summary);
        job->AppendLog(summary);
        browser.Terminate();
        DumpLogPrintf("Im%d. Failed err=%d", 0, failure);
        channel.Close();
        return 0;
    }
    // On success the browser is told to exit and given kExitWaitMs before it is terminated.
    channel.Send(kCommandExit);
    if (!browser.WaitForExit(kExitWaitMs))
        browser.Terminate();
    job->AppendLog(FormatImportText("All=%d\tTo Import=%d\tOld imported=%d\tdeleted=%d\tDublicate=%d",
                                    job->found, static_cast<int>(job->items.size()), job->oldLoadedAuctions,
                                    job->deletedCount, job->dublicateAuctions));
    // The job is told there was nothing to load only when there are no new items and no old loaded
    // auctions.
    if (job->items.empty() && job->oldLoadedAuctions == 0) {
        job->SetProgressText("No auction(s) to load");
        job->AppendLog("No auction(s) to load");
    }
    DumpLogPrintf("Im%d. end err=%d", 0, e);
    channel.Close();
    return e;
}
