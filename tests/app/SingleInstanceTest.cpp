// Real Quorvane processes against each other and against this test acting as
// the running program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "app/CommandLine.h"
#include "core/SettingsStore.h"
#include "fakes/FakeMemberService.h"
#include "platform/InstanceSocket.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kButtonLine =
    "<ADD_QV_AAL_ITEM><COUNT>0</COUNT><URL>https://www.ebay.com/itm/123456789012</URL></ADD_QV_END>";

// A private home, runtime folder and display for the programs this test starts.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/qvsi-XXXXXX";
        base_ = mkdtemp(templ);
        fs::create_directories(base_ / "run");
        fs::permissions(base_ / "run", fs::perms::owner_all);
        fs::create_directories(base_ / "home");
        Set("XDG_RUNTIME_DIR", (base_ / "run").string());
        Set("HOME", (base_ / "home").string());
        Set("XDG_CONFIG_HOME", (base_ / "home/.config").string());
        Set("XDG_DATA_HOME", (base_ / "home/.local/share").string());
        Set("QT_QPA_PLATFORM", "offscreen");
        // The started programs never reach the computer's clock or power.
        Set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (base_ / "no-system-bus").string());
        folder_ = qv::InstanceFolder();
        ASSERT_FALSE(folder_.empty());
        // The started programs log in to the fake member service without
        // asking and reach no other network: every other connection goes to a
        // closed loopback port.
        ASSERT_TRUE(member_.Start());
        WriteSettingString("Options", "MemberName", "member");
        WriteSettingString("Options", "MemberPass", "secret");
        WriteSettingInt("Options", "RememberMe", 1);
        WriteSettingInt("Options\\Internet", "UseIntBrowser", 0);
        WriteSettingString("Options\\Hosts", "CaBundle", member_.CaFile());
        WriteSettingString("Options\\Hosts", "ConnectTo",
                           member_.ConnectToEntry() + ";:443:127.0.0.1:9;:80:127.0.0.1:9");
    }
    void TearDown() override {
        for (pid_t pid : children_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
        fs::remove_all(base_);
    }
    void Set(const char* name, const std::string& value) {
        const char* old = getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    // Starts Quorvane with one argument (none when empty); its output goes to <name>.log.
    pid_t Start(const std::string& name, const std::string& argument = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (base_ / (name + ".log")).string();
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> args{QV_QUORVANE};
        if (!argument.empty())
            args.push_back(argument);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, QV_QUORVANE, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        children_.push_back(pid);
        return pid;
    }
    // The exit code, or -1 when the process did not end within ms.
    int WaitExit(pid_t pid, int ms = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    bool Running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }
    std::string Log(const std::string& name) {
        std::ifstream in(base_ / (name + ".log"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Waits until the log holds the text.
    bool WaitLog(const std::string& name, const std::string& text, int ms = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Log(name).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // This test plays the running program while the started one lives.
    std::vector<qv::InstanceMessage> ServeWhile(qv::InstanceServer& server, pid_t pid, int* exitCode) {
        std::vector<qv::InstanceMessage> got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        *exitCode = -1;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{server.WatchFd(), POLLIN, 0};
            poll(&p, 1, 20);  // the time-outs of silent peers run as well
            server.HandlePending([&](const qv::InstanceMessage& m) {
                got.push_back(m);
                return 1u;
            });
            if (*exitCode < 0) {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
                    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                    break;
                }
            }
        }
        return got;
    }
    bool Answers() {
        uint32_t reply = 0;
        return qv::SendInstanceMessage(folder_, qv::INSTANCE_ACTIVATE, nullptr, 0, &reply, nullptr, 200) &&
               reply == 1;
    }
    bool SendClose() {
        uint8_t payload[8] = {16, 0, 0, 0, 0, 0, 0, 0};
        uint32_t reply = 0;
        return qv::SendInstanceMessage(folder_, qv::INSTANCE_EXTERNAL_MESSAGE, payload, 8, &reply) &&
               reply == 1;
    }

    fs::path base_, folder_;
    fakes::FakeMemberService member_;
    std::vector<pid_t> children_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SingleInstanceTest, ASecondStartHandsOverExactlyOneRecordAndEnds) {
    qv::InstanceServer server(folder_);
    ASSERT_TRUE(server.TryBecomeMain());

    int code = -1;
    pid_t button = Start("button", kButtonLine);
    auto got = ServeWhile(server, button, &code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, uint32_t(qv::INSTANCE_ACTIVATE));
    EXPECT_EQ(got[1].type, uint32_t(qv::INSTANCE_HANDOVER));
    ExternalCommandRecord record{};
    ASSERT_TRUE(DeserializeExternalRecord(got[1].payload.data(), got[1].payload.size(), &record));
    EXPECT_EQ(record.kind, 2);
    EXPECT_STREQ(record.url, "https://www.ebay.com/itm/123456789012");
    EXPECT_EQ(got[1].payload[2084], 0);  // the receiver marks where it came from
    EXPECT_EQ(Log("button").find("main program started"), std::string::npos);

    // A plain second start only brings the running program up.
    pid_t plain = Start("plain");
    got = ServeWhile(server, plain, &code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, uint32_t(qv::INSTANCE_ACTIVATE));

    // Kept minimised on import: the request goes over without bringing the window up.
    fs::create_directories(base_ / "home/.local/share/Quorvane 3/Settings");
    WriteSettingInt("Options\\Advanced", "KeepMinimizedOnImport", 1);
    pid_t quiet = Start("quiet", kButtonLine);
    got = ServeWhile(server, quiet, &code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, uint32_t(qv::INSTANCE_HANDOVER));
    pid_t quietPlain = Start("quietPlain");
    got = ServeWhile(server, quietPlain, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(got.empty());

    // A clock start never reaches the running program and opens no window; it
    // asks the system's time service (none here) and says why it set nothing.
    pid_t clock = Start("clock", "<SYNHRO_TIME></SYNHRO_TIME><EBAY_TIME>5</EBAY_TIME>");
    got = ServeWhile(server, clock, &code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(Log("clock").find("main program started"), std::string::npos);
    EXPECT_NE(Log("clock").find("the computer's clock was not set: no system bus"), std::string::npos)
        << Log("clock");

    // A browser helper start does nothing at all.
    pid_t helper = Start("helper", "--type=renderer");
    got = ServeWhile(server, helper, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(got.empty());
}

TEST_F(SingleInstanceTest, RealProgramsOneMainProgramAndStaleSocketRecovered) {
    // Two simultaneous starts: one main program; the other hands over and ends.
    pid_t first = Start("first");
    pid_t second = Start("second");
    int endedFirst = -1, endedSecond = -1;
    for (int i = 0; i < 1000 && endedFirst < 0 && endedSecond < 0; ++i) {
        endedFirst = WaitExit(first, 5);
        if (endedFirst < 0)
            endedSecond = WaitExit(second, 5);
    }
    ASSERT_TRUE(endedFirst >= 0 || endedSecond >= 0);
    EXPECT_EQ(std::max(endedFirst, endedSecond), 0);
    const bool firstIsMain = endedFirst < 0;
    pid_t main = firstIsMain ? first : second;
    const std::string mainLog = firstIsMain ? "first" : "second";
    ASSERT_TRUE(WaitLog(mainLog, "main program started"));
    EXPECT_TRUE(Running(main));

    // The browser button's start hands its record to the running program.
    pid_t button = Start("button", kButtonLine);
    EXPECT_EQ(WaitExit(button), 0);
    ASSERT_TRUE(WaitLog(mainLog, "hand-over: kind=2"));
    EXPECT_EQ(Count(Log(mainLog), "hand-over:"), 1u);
    EXPECT_NE(Log(mainLog).find("from=1 url=https://www.ebay.com/itm/123456789012"), std::string::npos);

    // A clock record on the socket is refused and changes nothing.
    ExternalCommandRecord clock{};
    clock.kind = 3;
    clock.ebayTime = 12345;
    auto bytes = SerializeExternalRecord(clock);
    uint32_t reply = 9;
    ASSERT_TRUE(qv::SendInstanceMessage(folder_, qv::INSTANCE_HANDOVER, bytes.data(), bytes.size(), &reply));
    EXPECT_EQ(reply, 0u);
    EXPECT_EQ(Count(Log(mainLog), "hand-over:"), 1u);

    // Killed without a chance to clean up: the next start becomes the program.
    kill(main, SIGKILL);
    WaitExit(main);
    EXPECT_TRUE(fs::exists(folder_ / "instance.sock"));
    pid_t next = Start("next");
    ASSERT_TRUE(WaitLog("next", "main program started"));
    EXPECT_TRUE(Answers());

    // Asked to close over the socket, it ends and lets the lock go.
    EXPECT_TRUE(SendClose());
    EXPECT_EQ(WaitExit(next), 0);
    EXPECT_FALSE(qv::IsInstanceRunning(folder_));
}

TEST_F(SingleInstanceTest, SilentConnectionsNeverHoldUpTheRunningProgram) {
    pid_t main = Start("main");
    ASSERT_TRUE(WaitLog("main", "main program started"));
    // Twenty connections of the user's own that never send a byte, all held open.
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, (folder_ / "instance.sock").c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << i;
        silent.push_back(fd);
    }
    // A program that read them one by one would answer only after their time-outs
    // (a second each); one that does not wait on them answers at once.
    const auto asked = std::chrono::steady_clock::now();
    uint32_t reply = 0;
    std::string error;
    EXPECT_TRUE(qv::SendInstanceMessage(folder_, qv::INSTANCE_ACTIVATE, nullptr, 0, &reply, &error)) << error;
    EXPECT_EQ(reply, 1u);
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
    std::printf("ACTIVATE answered in %lld ms beside 20 silent connections\n", static_cast<long long>(tookMs));

    // A second start hands its item over while they are still open.
    pid_t button = Start("button", kButtonLine);
    EXPECT_EQ(WaitExit(button, 15000), 0) << Log("button");
    ASSERT_TRUE(WaitLog("main", "hand-over: kind=2"));
    EXPECT_NE(Log("main").find("url=https://www.ebay.com/itm/123456789012"), std::string::npos);
    for (int fd : silent) close(fd);
    EXPECT_TRUE(SendClose());
    EXPECT_EQ(WaitExit(main), 0);
}

}  // namespace

namespace {

// The folders under root and their modes (links are not followed).
std::map<fs::path, mode_t> FolderModes(const fs::path& root) {
    std::map<fs::path, mode_t> modes;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            modes[it->path()] = st.st_mode & 07777;
    }
    return modes;
}

TEST_F(SingleInstanceTest, FoldersTheProgramMakesUnderUmaskZeroAreTheUsersAlone) {
    const auto before = FolderModes(base_);
    const mode_t mask = ::umask(0);
    const pid_t main = Start("main");
    ::umask(mask);
    ASSERT_TRUE(WaitLog("main", "main program started")) << Log("main");
    EXPECT_TRUE(SendClose());
    EXPECT_EQ(WaitExit(main), 0);
    int made = 0;
    for (const auto& [folder, mode] : FolderModes(base_)) {
        if (before.count(folder))
            continue;
        ++made;
        EXPECT_EQ(mode, 0700u) << folder;
    }
    EXPECT_GT(made, 3) << "the data folder and its sub-folders";
}

}  // namespace
