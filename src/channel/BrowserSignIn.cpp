#include "channel/BrowserSignIn.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "channel/BrowserProcess.h"
#include "channel/BrowserProtocol.h"
#include "channel/SharedTextChannel.h"
#include "core/Logs.h"
#include "core/QVArray.h"
#include "core/Syncronize.h"
#include "core/Utilities.h"
#include "ebay/BrowserCookies.h"
#include "ebay/CookieFiles.h"
#include "ebay/Forms.h"
#include "ebay/HtmlHelpers.h"
#include "platform/Clock.h"
#include "platform/Sync.h"

namespace {

constexpr const char* kBusyMarker = "aria-label=\"Busy animation";
constexpr const char* kAboutBlank = "about:blank";

bool Contains(const std::string& text, const char* marker) { return text.find(marker) != std::string::npos; }

}  // namespace

std::string SignInChannelName(const std::string& accountName) {
    // eBay user ids have up to 64 characters; the whole id names the channel,
    // the browser's folder and the cookie file, so the HTTP client finds the
    // same file for every id.
    std::string name = accountName;
    MakeFileNameSafe(name);
    return name;
}

BrowserSignIn::BrowserSignIn(SignInSettings settings, SignInReporter& reporter)
    : settings_(std::move(settings)), reporter_(reporter) {}

void BrowserSignIn::Dump(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    reporter_.DumpLine(buf);
}

int BrowserSignIn::SignIn(const SignInAccount& account) {
    reporter_.MarkSignInActivity();
    // The browser's cookies would land in another account's cookie file.
    if (std::optional<std::string> rival = ClaimCookieFile(account.name)) {
        const std::string text = CookieFileRivalText(account.name, *rival);
        reporter_.DumpLine(text);
        if (GetManagerLog()) WriteLog(LOG_ERRORS, 0, nullptr, 0, 0, 0, "%s", text.c_str());
        return RC_COOKIE_FILE_SHARED;
    }
    ScopedGlobalLock lock(LOCK_SIGNIN);
    if (!lock) return kSignInLockNotObtained;
    // The browser this sign-in started is always ended by the conversation
    // itself; other sign-in browsers (a list import's) are left alone.
    return SignInWithBrowserProgram(account);
}

int BrowserSignIn::SignInWithBrowserProgram(const SignInAccount& account) {
    rows_ = 0;
    const std::string channelName = SignInChannelName(account.name);
    SharedTextChannel channel;
    if (channel.Open(SharedTextChannel::kRoleMain, channelName) != 0) {
        // The browser could never answer: fail now instead of after the reply time.
        Dump("1.OpenChannel %s - %s", channelName.c_str(), channel.ErrorText().c_str());
        Dump("10.FAIL ERROR %d", kResultNoReply);
        return kResultNoReply;
    }

    BrowserProcess browser;
    Dump("1.CreateProcess for %s", channelName.c_str());
    int error = browser.Start(settings_.program, {channelName, channelName});
    if (error != 0) {
        Dump("1.CreateProcess %s %s %s - ERROR [%d]", settings_.program.c_str(), channelName.c_str(),
             channelName.c_str(), error);
        return kSignInProgramNotStarted;
    }

    const std::string first = MakeUrlCommand(settings_.signInAddress);
    channel.Send(first);
    Dump("2.SendData l=%ld", static_cast<long>(first.size()));
    std::string page;
    if (ReadBrowserReply(channel, page, settings_.replyWaitMs, kHiddenReadRounds) != 0) {
        reporter_.LogStep("3.ReadData", kResultNoReply);
        browser.Terminate();
        Dump("10.FAIL ERROR %d", kResultNoReply);
        return kResultNoReply;
    }
    Dump("3.Readed Data l=%d", static_cast<int>(page.size()));
    reporter_.TracePage("3.Readed Data", page);
    int b = BrowserReplyCode(page);
    if (b == kResultBrowserCancel) {
        browser.Terminate();
        Dump("10.FAIL ERROR %d", b);
        return b;
    }
    if (b == kResultBrowserFail || b == kResultBrowserError) reporter_.LogStep("4.SingIn::Cancel ", b);

    int r = RunSignInSteps(channel, account, page);
    Dump("5.ProcessSingIn err=%d", r);
    reporter_.LogStep("5.ProcessSingIn", r);

    if (r == 0) {
        // Leave eBay's pages before the browser closes.
        const std::string blank = MakeUrlCommand(kAboutBlank);
        channel.Send(blank);
        Dump("6.SendData l=%ld", static_cast<long>(blank.size()));
        std::string reply;
        channel.Receive(reply, settings_.replyWaitMs);
        reporter_.TracePage("7.Readed Data", reply);
        reporter_.LogStep("7.ReadData l=", static_cast<int>(reply.size()));
    }

    channel.Send(kCommandExit);
    qv::GetClock().SleepMs(settings_.exitPauseMs);
    bool ended = browser.WaitForExit(settings_.exitWaitMs);
    if (!ended) browser.Terminate();
    Dump("8.WaitForSingleObject end %d", ended ? 0 : qv::kWaitTimeout);

    if (r == 0) {
        const std::filesystem::path database = settings_.commFolder / channelName / "Cookies";
        const std::filesystem::path cookieFile = settings_.commFolder / (channelName + ".ZT2user");
        r = ReinitCookie(database, cookieFile, rows_, [this](const std::string& line) { reporter_.DumpLine(line); });
        if (r == 0 && rows_ == 0) r = kSignInNoCookies;
    }
    Dump("9.SignIn %s - %d (rows=%d)", r == 0 ? "OK" : "Faild", r, rows_);
    return r;
}

bool BrowserSignIn::Pause(int64_t ms) {
    if (!settings_.stopped) {
        qv::GetClock().SleepMs(ms);
        return true;
    }
    for (int64_t left = ms; left > 0; left -= kStopCheckMs) {
        if (settings_.stopped()) return false;
        qv::GetClock().SleepMs(std::min(left, kStopCheckMs));
    }
    return !settings_.stopped();
}

int BrowserSignIn::GetSignAttrib(int step, const std::string& page, std::string& command, int& kind,
                                 const SignInAccount& account) {
    char stepName[64];
    std::snprintf(stepName, sizeof stepName, "P0.%d.GetSignAttrib", step);
    command.clear();
    kind = kSignInKindUnknown;

    CQVArray inputs(true);
    std::string action;
    std::string body;
    int e = ParseSignInForm(page, &inputs, action, body, true);
    Dump("%s err=%d", stepName, e);
    reporter_.LogStep(stepName, e);
    if (e != 0) return e;

    std::string element;
    if (ExtractHtmlElement(page, element, "class=\"signin-intro\"", "</div>") == 0) {
        if (Contains(element, "Hello") || Contains(element, ">Hi<"))
            kind = kSignInKindUserId;
        else if (Contains(element, "Welcome"))
            kind = kSignInKindPassword;
    } else {
        int found = ExtractHtmlElement(page, element, "for=\"userid\"", "</label>");
        if (found != 0) return found;
        if (Contains(element, "label--inline"))
            kind = kSignInKindUserId;
        else if (Contains(element, "label--animate"))
            kind = kSignInKindPassword;
        else
            return kSignInPageNotRecognised;
    }
    if (kind == kSignInKindUserId) {
        command = MakeFullInputCommand("userid", account.name);
    } else if (kind == kSignInKindPassword) {
        command = MakeFullInputCommand("pass", account.password);
    } else {
        // An empty command would be a malformed one that closes the browser;
        // a page we cannot fill is the user's to finish.
        return kSignInPageNotRecognised;
    }
    return 0;
}

int BrowserSignIn::RunSignInSteps(SharedTextChannel& channel, const SignInAccount& account, std::string page) {
    int n = 0;
    int64_t wait = settings_.replyWaitMs;
    bool shown = false;
    bool reloaded = false;
    int kind = kSignInKindUnknown;
    std::string command;
    int a = 0;
    bool askPage = true;  // ask GetSignAttrib before sending
    bool pause = true;    // the pause before an ordinary command

    for (;;) {
        if (askPage) {
            a = GetSignAttrib(n, page, command, kind, account);
            Dump("P1.%d.GetJSQuery %d flag=%d", n, a, kind);
        }
        if (a != 0) {
            shown = true;
            command = std::string(kCommandShow);
            wait = settings_.shownReplyWaitMs;
        } else if (pause && !Pause(settings_.stepPauseMs)) {
            return kResultNoReply;
        }
        askPage = true;
        pause = true;
        channel.Send(command);
        Dump("P2.%d.SendData l=%d, flag=%d", n, static_cast<int>(command.size()), kind);
        int read = ReadBrowserReply(channel, page, wait, shown ? 0 : kHiddenReadRounds, settings_.stopped);
        Dump("P3.%d.ReadData %d", n, read == 0 ? static_cast<int>(page.size()) : read);
        if (read != 0) return kResultNoReply;
        reporter_.TracePage("P3.X.ReadData", page);

        int code = BrowserReplyCode(page);
        if (code != 0) {
            if (shown || code == kResultBrowserCancel) return code;
            a = code;
            askPage = false;
            continue;
        }
        if (!shown && !reloaded && Contains(page, kBusyMarker)) {
            Dump("P3A.%d.RELOAD", n);
            reloaded = true;
            kind = kSignInKindReloaded;
            command = std::string(kCommandReload);
            ++n;
            if (!Pause(settings_.stepPauseMs)) return kResultNoReply;
            askPage = false;
            pause = false;
            continue;
        }
        if (a == 0 && !shown && (kind == kSignInKindUserId || kind == kSignInKindReloaded) && n <= 3) {
            ++n;
            continue;
        }
        SignInPageState state;
        std::string action;
        std::string body;
        int e = ParseSignInSecurityPage(page, state, action, body);
        Dump("P4.ProcessSignIN  err=%d", e);
        reporter_.LogStep("P4.ProcessSignIN", e);
        if (e == 0 || shown) return e;
        a = e;
        askPage = false;
    }
}
