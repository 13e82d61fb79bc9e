// The sign-in conversation against a scripted stand-in of the sign-in browser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "channel/BrowserSignIn.h"
#include "ebay/CookieFiles.h"
#include "channel/SharedTextChannel.h"
#include "core/Syncronize.h"
#include "fakes/SignInRoutes.h"
#include "platform/AtomicFile.h"
#include "InstantSleepClock.h"
#include "platform/Clock.h"

namespace fs = std::filesystem;

namespace {

// Collects everything the sign-in reports so the tests can search it afterwards. DumpLine and
// LogStep take the mutex because the two-at-once test shares one reporter between two threads;
// marks is atomic, so it needs no lock.
class RecordingReporter : public SignInReporter {
public:
    void DumpLine(const std::string& line) override {
        std::lock_guard<std::mutex> l(mutex);
        // Every dumped line starts with prefix. No test here sets it, so it stays empty and the
        // lines can be matched from their first character.
        lines.push_back(prefix + line);
    }
    void LogStep(const std::string& step, int result) override {
        std::lock_guard<std::mutex> l(mutex);
        steps.push_back(step + "=" + std::to_string(result));
    }
    void MarkSignInActivity() override { ++marks; }
    // Gives the dumped lines first and then the steps as "step=result", one per line. The tests
    // print it as the failure message and search it for expected or forbidden text.
    std::string All() {
        std::lock_guard<std::mutex> l(mutex);
        std::string s;
        for (auto& x : lines) s += x + "\n";
        for (auto& x : steps) s += x + "\n";
        return s;
    }
    std::mutex mutex;
    std::string prefix;
    std::vector<std::string> lines;
    std::vector<std::string> steps;
    std::atomic<int> marks{0};
};

class BrowserSignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and the test's name in the folder name keep parallel test processes, and each
        // test of this suite, in separate trees.
        root_ = fs::temp_directory_path() / ("qvbsi" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a killed earlier run with the same pid and test name may have left.
        fs::remove_all(root_);
        fs::create_directories(root_ / "Comm");
        // The scripted browser (FakeSignInBrowser's main) reads these three variables: where to
        // log commands, where to leave cookies, and which script to play.
        setenv("QV_FAKE_BROWSER_LOG", (root_ / "commands.txt").c_str(), 1);
        setenv("QV_FAKE_BROWSER_COMM", (root_ / "Comm").c_str(), 1);
        setenv("QV_FAKE_BROWSER", "flow", 1);
        // Here QV_FAKE_BROWSER is the macro that gives the browser program's path, not the
        // environment variable of the same name.
        settings_.program = QV_FAKE_BROWSER;
        settings_.commFolder = root_ / "Comm";
        settings_.signInAddress = "https://signin.ebay.com/ws/eBayISAPI.dll?SignIn&ru=";
        // These waits stay real time even under InstantSleepClock, because they wait for another
        // process. Five seconds leaves room for a slow start of the child.
        settings_.replyWaitMs = 5000;
        settings_.shownReplyWaitMs = 5000;
        settings_.exitWaitMs = 5000;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Commands the browser received, without the "WAIT"s of page settling.
    std::vector<std::string> Commands() {
        std::ifstream f(root_ / "commands.txt");
        std::vector<std::string> out;
        // The number of WAITs depends on how many readings a page needed to settle, so they are
        // dropped to keep the expected lists exact.
        for (std::string line; std::getline(f, line);)
            if (line != "WAIT") out.push_back(line);
        return out;
    }
    // Starts from an empty string, so a missing cookie file reads as empty text. The
    // refused-account test relies on this for "default".
    std::string CookieFile(const std::string& account) {
        std::string s;
        qv::ReadWholeFile(root_ / "Comm" / (account + ".ZT2user"), s);
        return s;
    }

    // clock_ is declared before scoped_, so it is built first and destroyed last; the ScopedClock
    // never refers to a dead clock.
    InstantSleepClock clock_;
    qv::ScopedClock scoped_{clock_};
    fs::path root_;
    SignInSettings settings_;
    RecordingReporter reporter_;
    // Names unique to this process: tests of other suites may run at the same time.
    const SignInAccount bob_{"bob" + std::to_string(getpid()), "pa$$ W0rd"};
};

TEST_F(BrowserSignInTest, TypesNameAndPasswordThenTakesTheCookiesOver) {
    BrowserSignIn signIn(settings_, reporter_);
    EXPECT_EQ(0, signIn.SignIn(bob_)) << reporter_.All();
    // Two rows here match the "(rows=2)" in the final report line checked below.
    EXPECT_EQ(2, signIn.Rows());
    // The whole conversation, in order: open the sign-in address, type the user id, type the
    // password, leave for a blank page, then EXIT, which makes the browser write its cookie
    // database.
    EXPECT_EQ((std::vector<std::string>{"URL\t" + settings_.signInAddress, "FULLINPUT\tuserid\t" + bob_.name,
                                        "FULLINPUT\tpass\tpa$$ W0rd", "URL\tabout:blank", "EXIT"}),
              Commands());
    std::string cookies = CookieFile(bob_.name);
    // The database's session cookie (expiry 0, HttpOnly) must come out with the "#HttpOnly_"
    // prefix. The persistent cookie keeps a nonzero expiry and no prefix.
    EXPECT_NE(std::string::npos, cookies.find("#HttpOnly_.ebay.com\tTRUE\t/\tTRUE\t0\ts\tsession-bob\n")) << cookies;
    EXPECT_NE(std::string::npos, cookies.find(".ebay.com\tTRUE\t/\tTRUE\t1893456000\tnonsession\tpersistent-bob\n"))
        << cookies;
    std::string all = reporter_.All();
    EXPECT_NE(std::string::npos, all.find("9.SignIn OK - 0 (rows=2)")) << all;
    // The password is typed into the browser but must never reach the reporter's text.
    EXPECT_EQ(std::string::npos, all.find(bob_.password)) << all;
    EXPECT_EQ(1, reporter_.marks.load());
    // The channel's mapping file is gone once the sign-in has ended.
    EXPECT_FALSE(fs::exists(SharedTextChannel::MappingPath(bob_.name)));
}

struct PathCase {
    const char* what;
    const char* mode;  // the stand-in's script, or "" for a program that is missing
    int expected;
    std::vector<std::string> commands;  // expected, when not empty
};

TEST_F(BrowserSignInTest, FailurePathsAndManualSteps) {
    const std::string url = "URL\thttps://signin.ebay.com/ws/eBayISAPI.dll?SignIn&ru=";
    const std::vector<PathCase> cases = {
        {"a browser program that is missing", "", 211, {}},
        {"a browser that never answers", "silent", 209, {}},
        {"a sign-in that leaves no cookies", "nocookies", 290, {}},
        {"a check the user answers in the shown window", "verify", 0,
         {url, "FULLINPUT\tuserid\t" + bob_.name, "FULLINPUT\tpass\tpa$$ W0rd", "SHOW", "URL\tabout:blank", "EXIT"}},
        {"the user closes the shown window", "cancel", 294,
         {url, "FULLINPUT\tuserid\t" + bob_.name, "FULLINPUT\tpass\tpa$$ W0rd", "SHOW", "EXIT"}},
        {"a busy page is reloaded once", "busy", 0,
         {url, "FULLINPUT\tuserid\t" + bob_.name, "RELOAD", "FULLINPUT\tpass\tpa$$ W0rd", "URL\tabout:blank", "EXIT"}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case shares the fixture's folder, so the previous case's command log and cookie
        // file are removed first.
        fs::remove(root_ / "commands.txt");
        fs::remove(root_ / "Comm" / (bob_.name + ".ZT2user"));
        SignInSettings s = settings_;
        // An empty mode means a program path that does not exist, which the case expects to give
        // 211.
        if (*c.mode == '\0') s.program = root_ / "no-such-browser";
        // The silent script sleeps 10 s without answering. A 300 ms reply wait makes the case fail
        // with 209 quickly, long before the browser ends.
        if (std::string(c.mode) == "silent") s.replyWaitMs = 300;
        // Set before SignIn starts the browser process, which takes its script from the
        // environment it inherits.
        setenv("QV_FAKE_BROWSER", c.mode, 1);
        BrowserSignIn signIn(s, reporter_);
        EXPECT_EQ(c.expected, signIn.SignIn(bob_)) << reporter_.All();
        if (!c.commands.empty()) {
            EXPECT_EQ(c.commands, Commands());
        }
        // 290 is left out of the no-file check because in that case the browser ran through to
        // EXIT.
        if (c.expected != 0 && c.expected != 290) {
            EXPECT_FALSE(fs::exists(root_ / "Comm" / (bob_.name + ".ZT2user")));
        }
    }
}

TEST_F(BrowserSignInTest, LockHeldElsewhereGives212AndStartsNothing) {
    // A 100 ms lock wait lets the blocked sign-in give up quickly. The last line of the test sets
    // the limit back.
    GetSyncronize().SetWaitLimitMs(LOCK_SIGNIN, 100);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The holder thread takes the global sign-in lock and keeps it until release is set.
    std::thread holder([&] {
        GlobalLock(LOCK_SIGNIN);
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        GlobalUnlock(LOCK_SIGNIN);
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    BrowserSignIn signIn(settings_, reporter_);
    EXPECT_EQ(212, signIn.SignIn(bob_));
    // No command was logged, so no browser was started.
    EXPECT_TRUE(Commands().empty());
    release = true;
    holder.join();
    // Sets the limit back to what CSyncronize::WaitLimitMs gives for this lock, so later tests do
    // not run with 100 ms.
    GetSyncronize().SetWaitLimitMs(LOCK_SIGNIN, CSyncronize::WaitLimitMs(LOCK_SIGNIN));
}

// A sign-in never writes a cookie file that is another account's or the jar
// of requests made without an account; no browser is started for it.
TEST_F(BrowserSignInTest, AccountWhoseCookieFileIsAnothersIsRefused) {
    // The two names differ only in "c" versus "*". The test expects them to lead to the same
    // cookie file, and expects the second to be refused.
    const std::string owner = "ab" + std::to_string(getpid()) + "cc";
    const std::string clash = "ab" + std::to_string(getpid()) + "*c";
    BrowserSignIn first(settings_, reporter_);
    ASSERT_EQ(0, first.SignIn({owner, "secret"})) << reporter_.All();
    const std::string session = CookieFile(owner);
    for (const std::string& name : {clash, std::string("default")}) {
        // Cleared so that lines[0] is this attempt's refusal message. No lock is taken, since no
        // other thread is using the reporter here.
        reporter_.lines.clear();
        BrowserSignIn signIn(settings_, reporter_);
        EXPECT_EQ(RC_COOKIE_FILE_SHARED, signIn.SignIn({name, "secret"})) << name;
        ASSERT_FALSE(reporter_.lines.empty());
        // The refusal names the account in double quotes.
        EXPECT_NE(std::string::npos, reporter_.lines[0].find("\"" + name + "\"")) << reporter_.lines[0];
    }
    // The first owner's cookies are left byte for byte as they were.
    EXPECT_EQ(session, CookieFile(owner));
    EXPECT_TRUE(CookieFile("default").empty());
}

TEST_F(BrowserSignInTest, TwoSignInsAtOnceRunOneAfterTheOther) {
    RecordingReporter shared;
    // Each thread has its own BrowserSignIn but reports into the same reporter, so the order of
    // their lines shows whether they overlapped.
    auto run = [&](const std::string& name, int* result) {
        BrowserSignIn signIn(settings_, shared);
        *result = signIn.SignIn({name, "secret"});
    };
    int r1 = -1, r2 = -1;
    const std::string alice = "alice" + std::to_string(getpid());
    std::thread t1(run, bob_.name, &r1);
    std::thread t2(run, alice, &r2);
    t1.join();
    t2.join();
    EXPECT_EQ(0, r1);
    EXPECT_EQ(0, r2);
    // Each conversation runs from its start to its end before the other starts.
    std::vector<std::string> marks;
    for (const std::string& line : shared.lines) {
        // "1.CreateProcess for " is 20 characters, so substr(20) keeps what follows it.
        if (line.rfind("1.CreateProcess for ", 0) == 0) marks.push_back("start " + line.substr(20));
        if (line.rfind("9.SignIn ", 0) == 0) marks.push_back("end");
    }
    // Two starts and two ends are expected. Ends at positions 1 and 3, as in start, end, start,
    // end, show that the second conversation began only after the first had finished.
    ASSERT_EQ(4u, marks.size()) << shared.All();
    EXPECT_EQ("end", marks[1]);
    EXPECT_EQ("end", marks[3]);
    EXPECT_FALSE(CookieFile(bob_.name).empty());
    EXPECT_FALSE(CookieFile(alice).empty());
}

TEST_F(BrowserSignInTest, WhatToTypeOnEachPage) {
    struct Case {
        const char* what;
        std::string page;
        int code;
        int kind;
        std::string command;
    };
    const std::string userPage = FakeUserIdPage();
    // Cuts from "<form" through "</form>" (7 characters, hence the +7). The cases reuse this form
    // so that only the text before it decides the page kind.
    const std::string form = userPage.substr(userPage.find("<form"), userPage.find("</form>") + 7 - userPage.find("<form"));
    // Kind 1 goes with typing the user id and kind 2 with typing the password. Code 274 comes with
    // kind 0 and an empty command when the page is left to the user.
    const std::vector<Case> cases = {
        {"user-id page", FakeUserIdPage(), 0, 1, "FULLINPUT\tuserid\t" + bob_.name},
        {"password page", FakePasswordPage("bob"), 0, 2, "FULLINPUT\tpass\tpa$$ W0rd"},
        {"greeting Hi", "<div class=\"signin-intro\"><b>Hi</b></div>" + form, 0, 1, "FULLINPUT\tuserid\t" + bob_.name},
        {"label only, inline", "<label for=\"userid\" class=\"label--inline\">x</label>" + form, 0, 1,
         "FULLINPUT\tuserid\t" + bob_.name},
        {"label only, animated", "<label for=\"userid\" class=\"label--animate\">x</label>" + form, 0, 2,
         "FULLINPUT\tpass\tpa$$ W0rd"},
        {"label of another kind", "<label for=\"userid\" class=\"plain\">x</label>" + form, 274, 0, ""},
        {"intro without a greeting is left to the user", "<div class=\"signin-intro\">Sign in</div>" + form, 274,
         0, ""},
    };
    BrowserSignIn signIn(settings_, reporter_);
    for (const Case& c : cases) {
        // Preset to values no case expects, so the checks show that GetSignAttrib overwrites both,
        // even when it gives 274.
        std::string command = "x";
        int kind = -1;
        EXPECT_EQ(c.code, signIn.GetSignAttrib(0, c.page, command, kind, bob_)) << c.what;
        EXPECT_EQ(c.kind, kind) << c.what;
        EXPECT_EQ(c.command, command) << c.what;
    }
    std::string command;
    int kind = 0;
    // A page with no form at all gives some nonzero code.
    EXPECT_NE(0, signIn.GetSignAttrib(0, "<html>no form</html>", command, kind, bob_));
}

TEST(SignInChannelName, UnsafeCharactersAreReplacedAndLongIdsKept) {
    EXPECT_EQ("bob", SignInChannelName("bob"));
    EXPECT_EQ(std::string::npos, SignInChannelName("a/b\\c:d*e").find_first_of("/\\:*"));
    std::string id64(64, 'z');
    // A 64-character id comes back whole, not shortened.
    EXPECT_EQ(id64, SignInChannelName(id64));
}

}  // namespace
