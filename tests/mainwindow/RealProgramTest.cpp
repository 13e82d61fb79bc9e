// The real Quorvane program against the fake eBay: it starts with a fresh
// data folder, takes a hand-over from a second start, refreshes the auction
// from the fake, and on SIGTERM ends by itself with the data file saved; an
// added auction, a renamed bid group and a snipe's result reach the disk
// without an exit, so a kill loses none of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../core/SavedRecord.h"
#include "../core/TempHome.h"
#include "LoopbackSites.h"
#include "ProgramRun.h"
#include "SilentAsk.h"
#include "core/AuctionItem.h"
#include "core/DataFileFormat.h"
#include "core/GroupItem.h"
#include "core/SettingsStore.h"
#include "dialogs/DlgGroup.h"
#include "platform/AtomicFile.h"
#include "support/QtTestSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

#ifdef QV_QUORVANE

using Clock = std::chrono::steady_clock;

// A start, an end after SIGTERM or a save that takes this long hangs: quiet,
// each takes about a second, and a loaded two-core machine many times that.
constexpr int kHangMs = 60000;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Eventually(const std::function<bool()>& condition, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class RealProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        run_ = home_.Root() / "run";
        fs::create_directories(run_);
        fs::permissions(run_, fs::perms::owner_all);
        Set("XDG_RUNTIME_DIR", run_.string());
        Set("QT_QPA_PLATFORM", "offscreen");
        ASSERT_TRUE(sites_.Start());
        sites_.StoreSettings();
    }
    void TearDown() override {
        for (pid_t pid : children_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second.empty())
                unsetenv(it->first.c_str());
            else
                setenv(it->first.c_str(), it->second.c_str(), 1);
        }
    }
    void Set(const char* name, const std::string& value) {
        const char* old = getenv(name);
        saved_.emplace_back(name, old ? old : "");
        setenv(name, value.c_str(), 1);
    }
    // Starts the built program, its output going to <name>.log.
    pid_t Start(const std::string& name, const std::string& argument = {}) {
        std::vector<std::string> args{QV_QUORVANE};
        if (!argument.empty())
            args.push_back(argument);
        return Spawn(name, args);
    }
    // Starts args[0] with those arguments, its output going to <name>.log.
    pid_t Spawn(const std::string& name, std::vector<std::string> args) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (home_.Root() / (name + ".log")).string();
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        children_.push_back(pid);
        return pid;
    }
    int WaitExit(pid_t pid, int ms) {
        int code = -1;
        Eventually(
            [&] {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) != pid)
                    return false;
                children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            ms);
        return code;
    }
    std::string Paths() {
        std::string out;
        for (const auto& r : site_.Requests()) out += "tls " + r.host + r.path + "\n";
        for (const auto& r : sites_.plain->Requests()) out += "plain " + r.host + r.path + "\n";
        return out;
    }
    std::string Log(const std::string& name) { return ReadAll(home_.Root() / (name + ".log")); }
    // An auction of the fake eBay ending in three hours.
    void AddItem(const std::string& number) {
        fakes::BidItem item;
        item.number = number;
        item.endMs = site_.NowMs() + 3 * 3600 * 1000;
        sites_.routes.AddItem(item);
    }
    bool Started(const std::string& name) {
        return Eventually([&] { return Log(name).find("main program started") != std::string::npos; },
                          kHangMs);
    }
    // A second start that hands the item's address over to the running program.
    pid_t HandOver(const std::string& number) {
        return Start("second",
                     "<ADD_QV_AAL_ITEM><COUNT>0</COUNT><URL>https://www.ebay.com/itm/" + number + "</URL></ADD_QV_END>");
    }

    TempHome home_;
    fs::path run_;
    LoopbackSites sites_;
    fakes::FakeEbay& site_ = sites_.site;
    std::vector<pid_t> children_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(RealProgramTest, HandOverRefreshAndSigtermSaveTheData) {
    const std::string number = "284466220011";
    AddItem(number);

    pid_t program = Start("main");
    ASSERT_TRUE(Started("main")) << Log("main");
    // The engine runs: it reads eBay's time from the fake.
    EXPECT_TRUE(
        Eventually([&] { return !site_.Requests().empty() || !sites_.plain->Requests().empty(); }, kHangMs));

    pid_t second = HandOver(number);
    EXPECT_EQ(WaitExit(second, kHangMs), 0) << Log("second");
    auto itemRead = [&] {
        for (const auto& r : site_.Requests())
            if (r.path.size() > number.size() &&
                r.path.compare(r.path.size() - number.size(), number.size(), number) == 0)
                return true;
        return false;
    };
    ASSERT_TRUE(Eventually(itemRead, kHangMs)) << "the handed-over auction is refreshed from the fake\n"
                                               << Log("main") << Paths();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the result reaches the list

    ASSERT_EQ(kill(program, SIGTERM), 0);
    EXPECT_EQ(WaitExit(program, kHangMs), 0) << "ends by itself\n" << Log("main");

    const fs::path data = fs::path(getenv("XDG_DATA_HOME")) / "Quorvane 3" / "Quorvane.qv3";
    ASSERT_TRUE(fs::exists(data)) << Log("main");
    const std::string text = ReadAll(data);
    EXPECT_NE(text.find(number), std::string::npos);
    EXPECT_NE(text.find(number + "\t1\t1\t1\t0\tFake item\t"), std::string::npos)
        << "saved with the title the refresh read\n"
        << text;
}

// An auction the user adds reaches the disk without an exit: killed then
// without a chance to save, the program starts again with it.
TEST_F(RealProgramTest, AddedAuctionSurvivesAKillThreeSecondsLater) {
    const std::string number = "284466220033";
    AddItem(number);
    const fs::path data = fs::path(getenv("XDG_DATA_HOME")) / "Quorvane 3" / "Quorvane.qv3";

    pid_t program = Start("main");
    ASSERT_TRUE(Started("main")) << Log("main");
    pid_t second = HandOver(number);
    ASSERT_EQ(WaitExit(second, kHangMs), 0) << Log("second");
    ASSERT_TRUE(Eventually([&] { return ReadAll(data).find(number) != std::string::npos; }, kHangMs))
        << "saved while running\n"
        << Log("main");
    ASSERT_EQ(kill(program, SIGKILL), 0);
    WaitExit(program, kHangMs);

    program = Start("again");
    ASSERT_TRUE(Started("again")) << Log("again");
    ASSERT_EQ(kill(program, SIGTERM), 0);
    EXPECT_EQ(WaitExit(program, kHangMs), 0) << Log("again");
    EXPECT_NE(ReadAll(data).find(number), std::string::npos) << "loaded again and kept\n" << Log("again");
}

// Under umask 000 the browser engine writes some of its profile files
// readable by all while the program runs; once the program has ended, every
// file of the profile is the user's alone.
TEST_F(RealProgramTest, BrowserProfileFilesArePrivateOnceTheProgramEnds) {
    WriteSettingInt("Options\\Internet", "UseIntBrowser", 1);
    const fs::path profile = fs::path(getenv("XDG_DATA_HOME")) / "Quorvane 3" / "Comm" / "default";
    const mode_t before = umask(0);
    pid_t program = Start("main");
    umask(before);
    ASSERT_TRUE(Started("main")) << Log("main");
    // The browser pane shows at the start and makes its profile.
    ASSERT_TRUE(Eventually([&] { return fs::exists(profile); }, kHangMs)) << Log("main");
    // A file as the engine writes it during the run under umask 000.
    const fs::path visited = profile / "Visited Links";
    { std::ofstream(visited) << "links"; }
    fs::permissions(visited, fs::perms(0666));

    ASSERT_EQ(kill(program, SIGTERM), 0);
    EXPECT_EQ(WaitExit(program, kHangMs), 0) << Log("main");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(profile)) {
        const fs::perms open = entry.status().permissions() & (fs::perms::group_all | fs::perms::others_all);
        EXPECT_EQ(open, fs::perms::none) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
}

// A bid group renamed in the window reaches the disk without an exit, like an
// auction change: killed then, the program starts again with the new name.
// The window runs in a child process (this test program, below), so that the
// kill is a real one.
TEST_F(RealProgramTest, RenamedGroupSurvivesAKillThreeSecondsLater) {
    const fs::path folder = fs::path(getenv("XDG_DATA_HOME")) / "Quorvane 3";
    const fs::path data = folder / "Quorvane.qv3";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    std::string text = std::string(kDataFileHeader) + kDataFileLineEnd + kDataFileGroupMarker + "0000000000" +
                       kDataFileLineEnd;
    FormatGroupLine(text, CGroupItem(3, "Cameras", -1));
    ASSERT_TRUE(qv::WriteFileAtomic(data, text, 0600));
    // A returning user: the settings name the data file (a first start opens
    // the legacy file name instead).
    WriteSettingString("Options\\General", "LastFileName", data.string());
    const fs::path renamed = home_.Root() / "renamed";
    Set("QV_GROUP_CHILD_MARK", renamed.string());

    pid_t child = Spawn(
        "child", {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=RenamingWindowChild.Run"});
    // A child that failed ends at once: no need to wait for the mark then.
    ASSERT_TRUE(Eventually([&] { return fs::exists(renamed) || WaitExit(child, 0) >= 0; }, kHangMs));
    ASSERT_TRUE(fs::exists(renamed)) << Log("child");
    std::string saved;
    EXPECT_TRUE(Eventually(
        [&] {
            saved = ReadAll(data);
            return saved.find("3\t0\tLenses\t") != std::string::npos;
        },
        kHangMs))
        << "saved while running\n"
        << saved << Log("child");
    ASSERT_EQ(kill(child, SIGKILL), 0);
    WaitExit(child, kHangMs);
    EXPECT_EQ(saved.find("Cameras"), std::string::npos) << saved;

    pid_t program = Start("again");
    ASSERT_TRUE(Started("again")) << Log("again");
    ASSERT_EQ(kill(program, SIGTERM), 0);
    EXPECT_EQ(WaitExit(program, kHangMs), 0) << Log("again");
    saved = ReadAll(data);
    EXPECT_NE(saved.find("3\t0\tLenses\t"), std::string::npos) << "loaded again and kept\n" << saved;
    EXPECT_EQ(saved.find("Cameras"), std::string::npos) << saved;
}

// What the engine learns about a snipe reaches the disk without an exit, like
// a change of the user's: the program learns that a pending snipe's auction
// was won and raises the alert; killed then, it starts again with the auction
// won and raises no alert for it again.
TEST_F(RealProgramTest, SnipeResultSurvivesAKillThreeSecondsLater) {
    const std::string number = "284466220055";
    fakes::BidItem item;
    item.number = number;
    item.endMs = site_.NowMs() - 60 * 1000;
    item.bidTaken = true;
    item.outcome = fakes::BidOutcome::HighBidder;
    sites_.routes.AddItem(item);

    const fs::path folder = fs::path(getenv("XDG_DATA_HOME")) / "Quorvane 3";
    const fs::path data = folder / "Quorvane.qv3";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    CAuctionItem snipe(false);
    snipe.SetItemNumber(number.c_str());
    snipe.SetTitle(("Fake item " + number).c_str());
    snipe.listingKind = LISTING_AUCTION;
    snipe.state = STATE_PENDING_BID;
    snipe.currentPrice = 1000;
    snipe.quantity = 1;
    snipe.bidType = BIDTYPE_SNIPE;
    snipe.maxBid = 2500;
    snipe.bidQuantity = 1;
    snipe.snipeLeadSeconds = 5;
    snipe.SetEndTime(CTime(item.endMs / 1000));
    snipe.timeAdded = CTime(item.endMs / 1000 - 86400);
    std::string text = std::string(kDataFileHeader) + kDataFileLineEnd;
    FormatAuctionLine(text, snipe, true);
    text += std::string(kDataFileGroupMarker) + "0000000000" + kDataFileLineEnd;
    ASSERT_TRUE(qv::WriteFileAtomic(data, text, 0600));
    WriteSettingString("Options\\General", "LastFileName", data.string());

    const auto savedState = [&] { return SavedAuctionState(ReadAll(data), number); };
    const auto wonAlerts = [&] {
        const std::string log = ReadAll(folder / "log.txt");
        int count = 0;
        for (size_t at = log.find("Alert - auction won"); at != std::string::npos;
             at = log.find("Alert - auction won", at + 1))
            ++count;
        return count;
    };

    const auto started = Clock::now();
    pid_t program = Start("main");
    ASSERT_TRUE(Started("main")) << Log("main");
    ASSERT_TRUE(Eventually([&] { return wonAlerts() > 0; }, 60000)) << "the result was learnt\n"
                                                                    << Log("main");
    const auto learnt = Clock::now();
    EXPECT_TRUE(Eventually([&] { return savedState() == STATE_WON; }, kHangMs)) << "saved while running\n"
                                                                                << ReadAll(data);
    ASSERT_EQ(kill(program, SIGKILL), 0);
    WaitExit(program, kHangMs);

    // Given as long as the first start took to learn the result (and then
    // some), the second raises no alert: it read the result from the file.
    program = Start("again");
    ASSERT_TRUE(Started("again")) << Log("again");
    std::this_thread::sleep_for(learnt - started + std::chrono::seconds(5));
    ASSERT_EQ(kill(program, SIGTERM), 0);
    EXPECT_EQ(WaitExit(program, kHangMs), 0) << Log("again");
    EXPECT_EQ(wonAlerts(), 1) << ReadAll(folder / "log.txt");
    EXPECT_EQ(savedState(), STATE_WON);
}

// The window of the test above: renames the group in the group dialog, says
// so, and runs until it is killed. Skipped unless that test started it.
TEST(RenamingWindowChild, Run) {
    const char* mark = getenv("QV_GROUP_CHILD_MARK");
    if (!mark || !*mark)
        GTEST_SKIP() << "runs only as the child of the group kill test";
    qv::test::EnsureQApplication();
    SilentAsk ask;
    ProgramRun run(ask);
    ASSERT_TRUE(run.window.EngineStarted());
    ASSERT_NE(GetGroupManager().FindById(3), nullptr) << "the group was loaded";
    {
        CDlgGroup dialog(3, &run.window, nullptr, &run.Auctions());
        dialog.OnInitDialog();
        dialog.show();
        auto* name = dialog.findChild<QLineEdit*>("1011");
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(name->text(), "Cameras");
        name->setText("Lenses");
        QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    }
    ASSERT_EQ(GetGroupManager().FindById(3)->name, "Lenses");
    std::ofstream(mark) << "renamed\n";
    // Killed by the test above; left running on its own, it ends.
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) QTest::qWait(50);
}

#endif

}  // namespace
