// The real sign-in browser, driven over the channel as the main program drives it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "BrowserFixture.h"
#include "channel/BrowserProcess.h"
#include "channel/BrowserProtocol.h"
#include "channel/SharedTextChannel.h"
#include "channel/BrowserSignIn.h"
#include "ebay/BrowserCookies.h"
#include <curl/curl.h>
#include <unistd.h>
#include "platform/AtomicFile.h"

namespace {

constexpr int64_t kPageMs = 30000;  // generous for a loaded machine; normal runs take well under a second

class MerrowgateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fx.Ready()) << fx.Problem(); }
    void StartBrowser(const std::string& account) {
        ASSERT_EQ(0, channel.Open(SharedTextChannel::kRoleMain, account)) << channel.ErrorText();
        ASSERT_EQ(0, browser.Start(QV_MERROWGATE, {account, account}));
    }
    std::string Command(const std::string& text, int rounds = kHiddenReadRounds) {
        channel.Send(text);
        std::string page;
        EXPECT_EQ(0, ReadBrowserReply(channel, page, kPageMs, rounds)) << text.substr(0, text.find('\t'));
        return page;
    }

    void TypeSignIn() {
        std::string page = Command("URL\t" + fx.SignInUrl());
        EXPECT_NE(std::string::npos, page.find("signin-intro")) << page.substr(0, 300);
        page = Command("FULLINPUT\tuserid\t" + fx.state.expectedUser);
        EXPECT_NE(std::string::npos, page.find("label--animate")) << page.substr(0, 300);
        page = Command("FULLINPUT\tpass\t" + fx.state.expectedPassword);
        EXPECT_NE(std::string::npos, page.find("You are signed in")) << page.substr(0, 300);
        EXPECT_EQ(std::vector<std::string>{fx.state.expectedUser}, fx.state.Users());
        EXPECT_EQ(std::vector<std::string>{fx.state.expectedPassword}, fx.state.Passwords());
    }
    // The engine's own store, converted as the main program converts it.
    void ExpectBothCookiesInStore(const std::string& account) {
        int rows = 0;
        auto cookieFile = fx.CommFolder() / (account + ".ZT2user");
        EXPECT_EQ(0, ReinitCookie(fx.CommFolder() / account / "Cookies", cookieFile, rows));
        std::string text;
        qv::ReadWholeFile(cookieFile, text);
        EXPECT_NE(std::string::npos,
                  text.find("#HttpOnly_.ebay.com\tTRUE\t/\tTRUE\t0\ts\tsession-" + account + "\n"))
            << text;
        EXPECT_NE(std::string::npos, text.find("\tnonsession\tpersistent-" + account + "\n")) << text;
    }

    // Names unique to this process: tests of other suites may run at the same time.
    std::string Account(const char* base) { return base + std::to_string(getpid()); }

    BrowserFixture fx;
    SharedTextChannel channel;
    BrowserProcess browser;
};

TEST_F(MerrowgateTest, SignsInByTypingAndLeavesBothCookiesInItsStore) {
    fx.state.expectedPassword = "Ab1!\"x y'Z~";
    const std::string bob = fx.state.expectedUser = Account("bob");
    StartBrowser(bob);
    TypeSignIn();

    channel.Send("EXIT");
    // Ends by itself (the bound only allows for a loaded machine).
    EXPECT_TRUE(browser.WaitForExit(20000));
    ExpectBothCookiesInStore(bob);

    std::string log;
    qv::ReadWholeFile(fx.DataFolder() / "signin.log", log);
    EXPECT_NE(std::string::npos, log.find("cmd=FULLINPUT | pass")) << log;
    EXPECT_EQ(std::string::npos, log.find(fx.state.expectedPassword));
}

// On a busy machine the engine's network thread can fall behind as the browser
// closes: the cookie store is written out there, after the profile is gone.
// The browser must not end before it has been, or the sign-in is lost.
TEST_F(MerrowgateTest, CookiesReachTheStoreWhenTheNetworkThreadFallsBehindAtTheEnd) {
    fx.state.expectedPassword = "Pa55word";
    const std::string bob = fx.state.expectedUser = Account("bob");
    const std::filesystem::path trigger = fx.Root() / "stall";
    setenv("LD_PRELOAD", QV_STALL_NETWORK_LIB, 1);
    setenv("QV_STALL_TRIGGER", trigger.c_str(), 1);
    setenv("QV_STALL_MS", "3000", 1);
    StartBrowser(bob);
    unsetenv("LD_PRELOAD");
    TypeSignIn();

    qv::WriteFileAtomic(trigger, "", 0600, nullptr);
    channel.Send("EXIT");
    EXPECT_TRUE(browser.WaitForExit(kPageMs));
    ASSERT_TRUE(std::filesystem::exists(trigger.string() + ".stalled")) << "the network thread never stalled";
    ExpectBothCookiesInStore(bob);
}

class CollectingReporter : public SignInReporter {
public:
    void DumpLine(const std::string& line) override { text += line + "\n"; }
    void LogStep(const std::string& step, int result) override { text += step + " " + std::to_string(result) + "\n"; }
    void TracePage(const std::string& step, const std::string& page) override { text += step + "\n" + page + "\n"; }
    std::string text;
};

// A GET of the fake's watch list through the HTTP library with the account's cookie file.
CURLcode FetchWithCookieFile(const BrowserFixture& fx, const std::filesystem::path& cookieFile) {
    CURL* h = curl_easy_init();
    const std::string connectTo = "www.ebay.com:443:127.0.0.1:" + std::to_string(fx.Port());
    curl_slist* connect = curl_slist_append(nullptr, connectTo.c_str());
    curl_easy_setopt(h, CURLOPT_URL, "https://www.ebay.com/myb/WatchList");
    curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect);
    curl_easy_setopt(h, CURLOPT_CAINFO, fx.CaFile().c_str());
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, cookieFile.c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
    CURLcode rc = curl_easy_perform(h);
    curl_slist_free_all(connect);
    curl_easy_cleanup(h);
    return rc;
}

TEST_F(MerrowgateTest, TheMainSideSignInSendsExactlyTheCredentialsAndKeepsTheCookies) {
    fx.state.expectedPassword = "Pa$$w0rd!";
    const std::string bob = fx.state.expectedUser = Account("bob");
    SignInSettings settings;
    settings.program = QV_MERROWGATE;
    settings.commFolder = fx.CommFolder();
    settings.signInAddress = fx.SignInUrl();
    settings.replyWaitMs = kPageMs;
    CollectingReporter reporter;
    BrowserSignIn signIn(settings, reporter);
    ASSERT_EQ(0, signIn.SignIn({bob, fx.state.expectedPassword})) << reporter.text.substr(0, 4000);
    EXPECT_EQ(std::vector<std::string>{bob}, fx.state.Users());
    EXPECT_EQ(std::vector<std::string>{fx.state.expectedPassword}, fx.state.Passwords());
    EXPECT_GE(signIn.Rows(), 2);

    // The HTTP library reads the converted file and sends both cookies.
    ASSERT_EQ(CURLE_OK, FetchWithCookieFile(fx, fx.CommFolder() / (bob + ".ZT2user")));
    auto requests = fx.site.RequestsTo("/myb/WatchList");
    ASSERT_EQ(1u, requests.size());
    const std::string sent = requests[0].Header("Cookie");
    EXPECT_NE(std::string::npos, sent.find("s=session-" + bob)) << sent;
    EXPECT_NE(std::string::npos, sent.find("nonsession=persistent-" + bob)) << sent;

    // No trace of the password anywhere the program writes, and no channel left.
    std::string log;
    qv::ReadWholeFile(fx.DataFolder() / "signin.log", log);
    EXPECT_EQ(std::string::npos, log.find(fx.state.expectedPassword));
    EXPECT_EQ(std::string::npos, reporter.text.find(fx.state.expectedPassword));
    EXPECT_FALSE(std::filesystem::exists(SharedTextChannel::MappingPath(bob)));
    EXPECT_FALSE(std::filesystem::exists(SharedTextChannel::EventsPath(bob)));
}

TEST_F(MerrowgateTest, FailedLoadShowsTheErrorPageAndAMalformedCommandEndsTheBrowser) {
    StartBrowser(Account("carol"));
    EXPECT_NE(std::string::npos, Command("URL\t" + fx.SignInUrl()).find("signin-intro"));
    // A load that fails shows the browser's own error page, naming the address.
    std::string failed = Command("URL\thttps://nowhere.ebay.com/x");
    EXPECT_NE(std::string::npos, failed.find("Failed to load URL https://nowhere.ebay.com/x with error ")) << failed.substr(0, 400);
    channel.Send("URL\t");  // one field: URL needs two
    std::string reply;
    EXPECT_GT(channel.Receive(reply, kPageMs), 0);
    EXPECT_EQ("###FAIL", reply);
    EXPECT_TRUE(browser.WaitForExit(20000));
}

TEST_F(MerrowgateTest, CredentialsAreTypedOnlyOnTheHostTheConversationStartedOn) {
    const std::string dave = Account("dave");
    StartBrowser(dave);
    EXPECT_NE(std::string::npos, Command("URL\t" + fx.SignInUrl()).find("signin-intro"));
    // The same form, reached on another host: nothing may be typed there.
    EXPECT_NE(std::string::npos,
              Command("URL\thttps://www.ebay.com/ws/eBayISAPI.dll?SignIn&ru=").find("signin-intro"));
    std::string page = Command("FULLINPUT\tuserid\t" + dave);  // answered after the pause, without a load
    EXPECT_NE(std::string::npos, page.find("signin-intro"));
    EXPECT_TRUE(fx.state.Users().empty());
    channel.Send("EXIT");
    EXPECT_TRUE(browser.WaitForExit(20000));
    std::string log;
    qv::ReadWholeFile(fx.DataFolder() / "signin.log", log);
    EXPECT_NE(std::string::npos, log.find("FillInput refused on www.ebay.com")) << log;
}

TEST_F(MerrowgateTest, CommandLinesOtherThanTwoWordsAndBadFirstCommandsEndWithoutReply) {
    const std::string erin = Account("erin");
    const std::vector<std::vector<std::string>> lines = {
        {}, {erin}, {erin, erin, erin}, {erin, "", erin}, {"..", erin}, {"a/b", erin}, {"--no-sandbox", erin},
    };
    ASSERT_EQ(0, channel.Open(SharedTextChannel::kRoleMain, erin));
    for (const auto& args : lines) {
        BrowserProcess p;
        ASSERT_EQ(0, p.Start(QV_MERROWGATE, args));
        // Ends without waiting for a command (the bound only allows for a loaded machine).
        EXPECT_TRUE(p.WaitForExit(20000)) << args.size();
        EXPECT_EQ(0, p.ExitStatus());
    }
    std::string nothing;
    EXPECT_EQ(0, channel.Receive(nothing, 0));
    // Two words, but a first command of three fields or of one: the program ends, nothing is written.
    for (const std::string& first : {std::string("URL\ta\tb"), std::string("URL")}) {
        BrowserProcess p;
        ASSERT_EQ(0, p.Start(QV_MERROWGATE, {erin, erin}));
        channel.Send(first);
        EXPECT_TRUE(p.WaitForExit(20000)) << first;
        std::string reply;
        EXPECT_EQ(0, channel.Receive(reply, 0)) << reply;
    }
    EXPECT_FALSE(std::filesystem::exists(fx.CommFolder() / erin));  // no browser was started
}

}  // namespace
