// The sign-in browser's pieces that need no browser: its log, its reading of
// commands and command lines, the plan of key presses and the exit watchdog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

#include "platform/AtomicFile.h"
#include "signin/SignInCommands.h"
#include "signin/SignInLog.h"

namespace fs = std::filesystem;

namespace {

class SignInLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qvsilog" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_ / "signin.log";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Read(const fs::path& p) {
        std::string s;
        qv::ReadWholeFile(p, s);
        return s;
    }
    fs::path dir_;
    fs::path path_;
};

TEST_F(SignInLogTest, LinesCarryTimestampTextAndOpeningAndClosingLines) {
    SignInLog log;
    log.Init(path_);
    EXPECT_EQ(0, log.Write("%d.6 cmd=%s | %s", 3, "URL", "https://x/"));
    log.Close();
    std::string text = Read(path_);
    // "dd.mm.yyyy hh:mm:ss.mmmm : text \n"
    const std::string pattern = R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{4} : )";
    EXPECT_TRUE(std::regex_search(text, std::regex("^" + pattern + "Begin log --------------- \n"))) << text;
    EXPECT_NE(std::string::npos, text.find(" : 3.6 cmd=URL | https://x/ \n")) << text;
    EXPECT_NE(std::string::npos, text.find(" : close log \n")) << text;
    EXPECT_EQ(-1, log.Write("after close"));
}

TEST_F(SignInLogTest, RollsOverAboveTheLimitAndChecksEveryTenthLine) {
    std::ofstream(path_) << std::string(SignInLog::kRollOverBytes + 1, 'x');
    SignInLog log;
    log.Init(path_);  // the opening line is the first write: it rolls over at once
    EXPECT_EQ(SignInLog::kRollOverBytes + 1, static_cast<long>(fs::file_size(path_.string() + ".old")));
    EXPECT_EQ(std::string::npos, Read(path_).find("xxx"));

    // Grown past the limit again between checks: only the tenth line looks.
    std::ofstream(path_, std::ios::app) << std::string(SignInLog::kRollOverBytes, 'y');
    for (int i = 1; i < 10; ++i) log.Write("line %d", i);
    EXPECT_NE(std::string::npos, Read(path_).find("yyy"));
    log.Write("line 10");
    EXPECT_EQ(std::string::npos, Read(path_).find("yyy"));
    EXPECT_NE(std::string::npos, Read(path_).find("line 10"));
}

TEST_F(SignInLogTest, FailedCopyKeepsAppendingToTheLargeFile) {
    std::ofstream(path_) << std::string(SignInLog::kRollOverBytes + 1, 'x');
    fs::create_directories(path_.string() + ".old");  // a folder in the way: the copy fails
    SignInLog log;
    log.Init(path_);
    log.Write("still here");
    std::string text = Read(path_);
    EXPECT_EQ(0u, text.find("xxx"));
    EXPECT_NE(std::string::npos, text.find("still here"));
}

TEST_F(SignInLogTest, BusyMutexDropsTheLineButCountsIt) {
    SignInLog log;
    log.Init(path_);
    log.SetMutexWaitMs(20);
    int before = log.LineCounter();
    std::thread holder([&] {
        std::lock_guard<std::timed_mutex> l(log.Mutex());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, log.Write("dropped line"));
    holder.join();
    EXPECT_EQ(before + 1, log.LineCounter());
    EXPECT_EQ(std::string::npos, Read(path_).find("dropped line"));
}

TEST_F(SignInLogTest, MissingFolderLeavesTheLogClosed) {
    SignInLog log;
    log.Init(dir_ / "missing" / "signin.log");
    EXPECT_EQ(-1, log.Write("nothing"));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST(SignInCommands, CommandsAndFieldCounts) {
    struct Case {
        const char* text;
        SignInCommand command;
    } cases[] = {
        {"URL\thttps://a/", SignInCommand::Url},
        {"URL\t", SignInCommand::Fail},  // one field
        {"URL", SignInCommand::Fail},
        {"URL\ta\tb", SignInCommand::Fail},
        {"JS\talert(1)", SignInCommand::Js},
        {"JS", SignInCommand::Fail},
        {"FULLINPUT\tuserid\tbob", SignInCommand::FullInput},
        {"FULLINPUT\tuserid", SignInCommand::Fail},
        {"WAIT", SignInCommand::Wait},
        {"WAIT\ta\tb", SignInCommand::Wait},
        {"WAIT\ta\tb\tc", SignInCommand::Fail},  // 4 fields
        {"EXIT\tnow", SignInCommand::Exit},
        {"SHOW", SignInCommand::Show},
        {"RELOAD", SignInCommand::Reload},
        {"url\thttps://a/", SignInCommand::Unknown},  // words are case-sensitive
        {"", SignInCommand::Fail},
    };
    for (const Case& c : cases) EXPECT_EQ(c.command, ParseSignInCommand(c.text).command) << c.text;
    EXPECT_EQ(std::string(300, 'a'), ParseSignInCommand("FULLINPUT\tpass\t" + std::string(300, 'a')).fields[2]);
}

TEST(SignInCommands, KeystrokesHoldShiftWhereAUsKeyboardNeedsIt) {
    auto plan = PlanKeystrokes("Ab1!");
    ASSERT_EQ(4u, plan.size());
    EXPECT_EQ(U'A', plan[0].ch);
    EXPECT_TRUE(plan[0].shift);
    EXPECT_FALSE(plan[1].shift);
    EXPECT_FALSE(plan[2].shift);
    EXPECT_TRUE(plan[3].shift);
    for (char32_t c : std::u32string(U"!\"#$%&()*+:<>?@^_{|}~QZ")) EXPECT_TRUE(NeedsShift(c)) << char(c);
    for (char32_t c : std::u32string(U"az09 ',-./;=[]\\`")) EXPECT_FALSE(NeedsShift(c)) << char(c);
    auto accented = PlanKeystrokes("\xC3\xA9x");  // é is one character, typed as itself
    ASSERT_EQ(2u, accented.size());
    EXPECT_EQ(char32_t(0xE9), accented[0].ch);
}

TEST(SignInCommands, FocusScriptQuotesTheElementId) {
    EXPECT_EQ("var el = document.getElementById(\"userid\");if(el) el.focus();", BuildFocusScript("userid"));
    std::string hostile = BuildFocusScript("x');alert(1);//\"</script>");
    EXPECT_EQ("var el = document.getElementById(\"x');alert(1);//\\\"\\x3c/script>\");if(el) el.focus();", hostile);
}

TEST(SignInCommands, CommandLineOfTwoWords) {
    using V = std::vector<std::string>;
    struct Case {
        V args;
        bool ok;
    } cases[] = {
        {{"bob", "bob"}, true},   {{"bob", "Import"}, true}, {{}, false},          {{"bob"}, false},
        {{"a", "b", "c"}, false}, {{"a", "", "b"}, false},   {{"a b"}, true},      {{"..", "x"}, false},
        {{"a/b", "x"}, false},    {{".", "x"}, false},       {{"a", "b/c"}, false},
    };
    for (const Case& c : cases) {
        std::string cache, channel;
        EXPECT_EQ(c.ok, ParseSignInCommandLine(c.args, cache, channel)) << c.args.size();
    }
    std::string cache, channel;
    ASSERT_TRUE(ParseSignInCommandLine({"bob", "Import"}, cache, channel));
    EXPECT_EQ("bob", cache);
    EXPECT_EQ("Import", channel);
}

// The exit watchdog ends the closing browser after its grace time, but not
// while the browser engine is still ending: that end writes the cookie store
// of the sign-in, which an earlier end would lose. Only a hang is cut.
TEST(SignInCommands, ExitWatchdogWaitsForTheEngineToEndAndCutsOnlyAHang) {
    using namespace std::chrono;
    const auto waitFor = [](const std::atomic<int>& ends) {
        for (auto until = steady_clock::now() + seconds(30); ends == 0 && steady_clock::now() < until;)
            std::this_thread::sleep_for(milliseconds(5));
        return ends.load();
    };
    // The engine still ends long after the grace time: no end meanwhile.
    auto ends = std::make_shared<std::atomic<int>>(0);
    std::function<void()> engineEnded = StartExitWatchdog(20, 60000, [ends] { ++*ends; });
    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_EQ(0, ends->load()) << "ended before the engine did";
    engineEnded();
    EXPECT_EQ(1, waitFor(*ends));

    // An engine that never ends (a hang) is cut after the wait for it.
    auto hung = std::make_shared<std::atomic<int>>(0);
    StartExitWatchdog(20, 50, [hung] { ++*hung; });
    EXPECT_EQ(1, waitFor(*hung));
}

}  // namespace
