// The real sign-in browser, driven over the channel as the main program drives it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "BrowserFixture.h"
#include "channel/BrowserProcess.h"
#include "channel/BrowserProtocol.h"
#include "channel/SharedTextChannel.h"
#include "ebay/BrowserCookies.h"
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

    BrowserFixture fx;
    SharedTextChannel channel;
    BrowserProcess browser;
};

TEST_F(MerrowgateTest, SignsInByTypingAndLeavesBothCookiesInItsStore) {
    fx.state.expectedPassword = "Ab1!\"x y'Z~";
    StartBrowser("bob");
    std::string page = Command("URL\t" + fx.SignInUrl());
    EXPECT_NE(std::string::npos, page.find("signin-intro")) << page.substr(0, 300);
    page = Command("FULLINPUT\tuserid\tbob");
    EXPECT_NE(std::string::npos, page.find("label--animate")) << page.substr(0, 300);
    page = Command("FULLINPUT\tpass\t" + fx.state.expectedPassword);
    EXPECT_NE(std::string::npos, page.find("You are signed in")) << page.substr(0, 300);
    EXPECT_EQ(std::vector<std::string>{"bob"}, fx.state.Users());
    EXPECT_EQ(std::vector<std::string>{fx.state.expectedPassword}, fx.state.Passwords());

    channel.Send("EXIT");
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(browser.WaitForExit(6000));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 3000);

    int rows = 0;
    auto cookieFile = fx.CommFolder() / "bob.ZT2user";
    EXPECT_EQ(0, ReinitCookie(fx.CommFolder() / "bob" / "Cookies", cookieFile, rows));
    std::string text;
    qv::ReadWholeFile(cookieFile, text);
    EXPECT_NE(std::string::npos, text.find("#HttpOnly_.ebay.com\tTRUE\t/\tTRUE\t0\ts\tsession-bob\n")) << text;
    EXPECT_NE(std::string::npos, text.find(".ebay.com\tTRUE\t/\tTRUE\t")) << text;
    EXPECT_NE(std::string::npos, text.find("\tnonsession\tpersistent-bob\n")) << text;

    std::string log;
    qv::ReadWholeFile(fx.DataFolder() / "signin.log", log);
    EXPECT_NE(std::string::npos, log.find("cmd=FULLINPUT | pass")) << log;
    EXPECT_EQ(std::string::npos, log.find(fx.state.expectedPassword));
}

}  // namespace
