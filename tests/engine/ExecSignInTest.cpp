// The sign-in check and the sign-in request of the executor against the fake
// eBay's watch list, with a stand-in for the sign-in browser; the choice of
// the sign-in page.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "ExecFixture.h"
#include "RecordingExecDump.h"
#include "core/Logs.h"
#include "core/Syncronize.h"
#include "engine/RequestTypes.h"
#include "fakes/SignInRoutes.h"

namespace {

// The US sign-in address ends with an empty return parameter, while the UK one carries an encoded
// return to the UK home page.
constexpr const char* kUsSignIn = "https://signin.ebay.com/ws/eBayISAPI.dll?SignIn&ru=";
constexpr const char* kUkSignIn =
    "https://signin.ebay.co.uk/ws/eBayISAPI.dll?SignIn&ru=https%3A%2F%2Fwww.ebay.co.uk%2F";
constexpr int kUkSite = 1;  // index of eBay UK in the site table

class ExecSignInTest : public ExecFixture {
protected:
    void SetUp() override {
        ExecFixture::SetUp();
        globals_->Init(nullptr, nullptr);  // the site table
        // at(0) throws if the site table set up no account; the first account is pinned to site 0.
        account_ = globals_->Users().at(0).get();
        account_->siteIndex = 0;
        state_.expectedUser = kAccount;
        AddSignInRoutes(site_, state_);
        ExecServices services = GetExecServices();
        services.signInWithBrowserProgram = [this](CSignInRecord&, const std::string& name,
                                                   const std::string&) {
            names_.push_back(name);
            return browserResult_;
        };
        // Counted atomically, so a bump from any thread is seen by the test.
        services.markSignInActivity = [this] { ++marks_; };
        SetExecServices(services);
        exec_ = std::make_unique<CExec>(0, &dump_);
    }
    void TearDown() override {
        // Clears any sign-in program path a test set, before the base fixture tears down.
        SetSignInProgram({});
        ExecFixture::TearDown();
    }

    // The account's cookie file holds eBay's session cookie, or none.
    void SetSignedIn(bool signedIn) {
        // The cookie file holds one Netscape-format line; only its name changes, "s" counting as
        // eBay's session cookie and "other" not.
        const std::string cookie = signedIn ? "s" : "other";
        qv::WriteFileAtomic(
            std::filesystem::path(globals_->GetCommFolder()) / (std::string(kAccount) + ".ZT2user"),
            "# Netscape HTTP Cookie File\n\n.ebay.com\tTRUE\t/\tTRUE\t4070908800\t" + cookie + "\tsession-" +
                kAccount + "\n");
    }

    RecordingExecDump dump_;
    FakeSignInState state_;
    CUsers* account_ = nullptr;
    std::vector<std::string> names_;
    int browserResult_ = 0;
    std::atomic<int> marks_{0};
};

TEST_F(ExecSignInTest, CheckSignsInOnlyWhenTheWatchListAsksForIt) {
    struct Case {
        bool signedIn;
        int browserResult;
        int expected;
        size_t signIns;
    };
    const Case cases[] = {
        {true, 0, 0, 0},       // the watch list came back: no browser
        {false, 0, 0, 1},      // a sign-in page: one sign-in, its result
        {false, 294, 294, 1},  // the user closed the window
        {false, 290, 290, 1},  // the browser kept no cookies
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signedIn=" << c.signedIn << " browser=" << c.browserResult);
        SetSignedIn(c.signedIn);
        site_.ClearRequests();
        names_.clear();
        dump_.text.clear();
        browserResult_ = c.browserResult;
        CSignInRecord record;
        record.account = account_;
        // -1 marks the result as untouched, so the test can tell whether a sign-in ran.
        record.signInResult = -1;
        EXPECT_EQ(c.expected, exec_->ExecuteCommand(nullptr, EBAY_SIGN_IN_TEST, &record, 0, 0, 0));
        EXPECT_EQ(0, record.transferResult);
        EXPECT_EQ(c.signIns, names_.size());
        if (c.signIns) {
            EXPECT_EQ(kAccount, names_[0]);
            EXPECT_EQ(c.browserResult, record.signInResult);
        } else {
            EXPECT_EQ(-1, record.signInResult);
            EXPECT_NE(std::string::npos, dump_.text.find("NoNeedSignIn\tp=0\t")) << dump_.text;
        }
        auto pages = site_.RequestsTo("/myb/WatchList");
        ASSERT_EQ(1u, pages.size());
        EXPECT_EQ("my.ebay.com", pages[0].host);
        // The session cookie reaches the watch-list page only when the cookie file named it "s".
        EXPECT_EQ(c.signedIn, pages[0].Header("Cookie").find("s=session-bob") != std::string::npos);
    }
}

TEST_F(ExecSignInTest, CheckWithoutAccountOrWithAFailedTransferStartsNoSignIn) {
    CSignInRecord noAccount;
    // Both a record without an account and no record at all give 272 without any request.
    EXPECT_EQ(272, exec_->ExecuteCommand(nullptr, EBAY_SIGN_IN_TEST, &noAccount, 0, 0, 0));
    EXPECT_EQ(272, exec_->ExecuteCommand(nullptr, EBAY_SIGN_IN_TEST, nullptr, 0, 0, 0));
    EXPECT_TRUE(site_.Requests().empty());

    // With the fake stopped, the watch-list fetch fails; that code is both returned and kept in
    // transferResult, and the browser is never started.
    site_.Stop();  // nothing listens on the fake's port any more
    CSignInRecord record;
    record.account = account_;
    int result = exec_->ExecuteCommand(nullptr, EBAY_SIGN_IN_TEST, &record, 0, 0, 0);
    EXPECT_GT(result, 7000);
    EXPECT_EQ(result, record.transferResult);
    EXPECT_TRUE(names_.empty());
    EXPECT_NE(std::string::npos, dump_.text.find("CheckSignIn\tp=" + std::to_string(result))) << dump_.text;
}

TEST_F(ExecSignInTest, SignInWaitsForTheLockAndGivesUpWithoutStartingAnything) {
    // The lock wait is cut to 200 ms so the test does not sit through the 90000 ms restored
    // afterwards.
    GetSyncronize().SetWaitLimitMs(LOCK_SIGNIN, 200);
    std::promise<void> held, release;
    // The other thread holds the sign-in lock until released, at most 10 seconds.
    std::thread other([&] {
        ScopedGlobalLock lock(LOCK_SIGNIN);
        held.set_value();
        release.get_future().wait_for(std::chrono::seconds(10));
    });
    held.get_future().wait();
    CSignInRecord record;
    record.account = account_;
    // 212 when the lock cannot be had in time: no browser starts, signInResult stays 0, but the
    // sign-in request is still marked.
    EXPECT_EQ(212, exec_->ExecuteCommand(nullptr, EBAY_SIGN_IN, &record, 0, 0, 0));
    release.set_value();
    other.join();
    GetSyncronize().SetWaitLimitMs(LOCK_SIGNIN, 90000);
    EXPECT_TRUE(names_.empty());
    EXPECT_EQ(0, record.signInResult);
    EXPECT_GE(marks_.load(), 1);  // the queue knows a sign-in was asked for

    EXPECT_EQ(0, exec_->ExecuteCommand(nullptr, EBAY_SIGN_IN, &record, 0, 0, 0));
    EXPECT_EQ(1u, names_.size());
}

TEST_F(ExecSignInTest, SignInWithoutTheBrowserProgramReports211) {
    const std::filesystem::path dumpFolder = home_.Root() / "dump";
    std::filesystem::create_directories(dumpFolder);
    CDumpLog dumpLog(dumpFolder.string());
    ExecServices services = GetExecServices();
    services.signInWithBrowserProgram = nullptr;  // the real sign-in
    SetExecServices(services);
    SetSignInProgram(home_.Root() / "missing" / "Merrowgate");
    SetSignedIn(false);
    CSignInRecord record;
    record.account = account_;
    EXPECT_EQ(211, exec_->ExecuteCommand(nullptr, EBAY_SIGN_IN_TEST, &record, 0, 0, 0));
    EXPECT_EQ(211, record.signInResult);
    std::string log;
    qv::ReadWholeFile(dumpLog.Path(), log);
    // The dump log must show the attempt to start that program, and the password must appear
    // nowhere in it.
    EXPECT_NE(std::string::npos,
              log.find("1.CreateProcess " + (home_.Root() / "missing" / "Merrowgate").string()))
        << log;
    EXPECT_EQ(std::string::npos, log.find(kPassword));

    // Nobody to sign in: nothing is started.
    globals_->Users().clear();
    CSignInRecord nobody;
    EXPECT_EQ(272, exec_->ExecuteCommand(nullptr, EBAY_SIGN_IN, &nobody, 0, 0, 0));
}

TEST_F(ExecSignInTest, SignInPageFollowsTheAccountElseTheAuctionElseThePreferredSite) {
    struct Case {
        const char* what;
        int accountSite;  // -2: no account
        int auctionCode;  // -1: no auction
        int preferred;
        int flag;
    };
    // -1 for the account's site and auction code 2 mean "use the preferred site"; flag 1 means the
    // UK page. E.g. an account on site 0 with a UK auction and UK preferred gets the US page and
    // 0: the account's own site wins.
    const Case cases[] = {
        {"account on the UK site", kUkSite, 0, 0, 1},
        {"account on the US site, UK auction", 0, 1, kUkSite, 0},
        {"account on the preferred site", -1, 0, kUkSite, 1},
        {"UK auction", -2, 1, 0, 1},
        {"US auction", -2, 0, kUkSite, 0},
        {"auction on the preferred site (UK)", -2, 2, kUkSite, 1},
        {"auction on the preferred site (US)", -2, 2, 0, 0},
        {"no auction", -2, -1, kUkSite, 1},
        {"no auction, US preferred", -2, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        globals_->preferredSite = c.preferred;
        CUsers account;
        account.siteIndex = c.accountSite;
        CAuctionItem auction;
        auction.siteCode = c.auctionCode;
        std::string address;
        EXPECT_EQ(c.flag, exec_->SelectSignInPage(address, c.accountSite == -2 ? nullptr : &account,
                                                  c.auctionCode == -1 ? nullptr : &auction));
        EXPECT_EQ(c.flag == 1 ? kUkSignIn : kUsSignIn, address);
    }
}

}  // namespace
