// Another user of the computer tries to block the user's sign-in by taking the
// channel's names first. Needs root, to act as two throw-away users: the
// attacker runs a shell under setpriv, the victim signs in (against the
// scripted stand-in of the sign-in browser) in a child dropped to its uid.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "channel/BrowserSignIn.h"
#include "channel/SharedTextChannel.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kVictim = 64101;
constexpr uid_t kAttacker = 64102;

// Runs a shell command as the attacker; its standard output.
std::string AsAttacker(const std::string& script) {
    const std::string command = "setpriv --reuid=" + std::to_string(kAttacker) + " --regid=" +
                                std::to_string(kAttacker) + " --clear-groups sh -c '" + script + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 256> buf{};
        while (fgets(buf.data(), buf.size(), p)) out += buf.data();
        pclose(p);
    }
    return out;
}

class ChannelSquatTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "acting as two other users needs root";
        if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is missing";
        char tmpl[] = "/tmp/qvsquat-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        chmod(base_.c_str(), 0755);
        for (const char* sub : {"run", "home", "comm"}) {
            fs::create_directories(base_ / sub);
            ASSERT_EQ(0, chown((base_ / sub).c_str(), kVictim, kVictim));
            chmod((base_ / sub).c_str(), 0700);
        }
        account_ = "victim" + std::to_string(getpid());
        // The victim runs the stand-in browser: a copy where it can reach it,
        // as the build folder may lie under a home closed to other users.
        fs::create_directories(base_ / "bin");
        chmod((base_ / "bin").c_str(), 0755);
        browser_ = base_ / "bin" / fs::path(QV_FAKE_BROWSER).filename();
        std::error_code copyError;
        fs::copy_file(QV_FAKE_BROWSER, browser_, copyError);
        ASSERT_FALSE(copyError) << copyError.message();
        chmod(browser_.c_str(), 0755);
        if (std::system(("setpriv --reuid=" + std::to_string(kVictim) + " --regid=" +
                         std::to_string(kVictim) + " --clear-groups test -x \"" + browser_.string() + "\"")
                            .c_str()) != 0)
            GTEST_SKIP() << "the other user cannot run programs from " << base_
                         << " (a noexec /tmp?), so the sign-in cannot be run as that user";
    }
    void TearDown() override {
        if (base_.empty()) return;
        for (const std::string& prefix : {"/dev/shm/Merrowgate_", "/dev/shm/MerrowgateEvents_"})
            unlink((prefix + std::to_string(kVictim) + "_" + account_).c_str());
        fs::remove_all(base_);
    }

    // Signs in as the victim in a child process; the sign-in's result, or -1.
    int VictimSignIn(bool withRuntimeDir) {
        pid_t pid = fork();
        if (pid == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(kVictim) != 0 || setuid(kVictim) != 0) _exit(120);
            setenv("HOME", (base_ / "home").c_str(), 1);
            setenv("XDG_DATA_HOME", (base_ / "home" / "data").c_str(), 1);
            if (withRuntimeDir)
                setenv("XDG_RUNTIME_DIR", (base_ / "run").c_str(), 1);
            else
                unsetenv("XDG_RUNTIME_DIR");
            setenv("QV_FAKE_BROWSER", "flow", 1);
            setenv("QV_FAKE_BROWSER_LOG", (base_ / "comm" / "commands.txt").c_str(), 1);
            setenv("QV_FAKE_BROWSER_COMM", (base_ / "comm").c_str(), 1);
            SignInSettings settings;
            settings.program = browser_;
            settings.commFolder = base_ / "comm";
            settings.signInAddress = "https://signin.ebay.com/ws/eBayISAPI.dll?SignIn&ru=";
            settings.replyWaitMs = settings.shownReplyWaitMs = settings.exitWaitMs = 20000;
            settings.stepPauseMs = settings.exitPauseMs = 0;
            SignInReporter quiet;
            BrowserSignIn signIn(settings, quiet);
            _exit(signIn.SignInWithBrowserProgram({account_, "pa$$ W0rd"}));
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    std::string OldName(const char* prefix) const {
        return "/dev/shm/" + std::string(prefix) + "_" + std::to_string(kVictim) + "_" + account_;
    }

    fs::path base_;
    fs::path browser_;  // the copy of the stand-in browser the victim runs
    std::string account_;
};

TEST_F(ChannelSquatTest, AnotherUserCannotBlockTheSignIn) {
    // The ordinary case: nothing in the way.
    EXPECT_EQ(0, VictimSignIn(true));
    const fs::path folder = base_ / "run" / "quorvane";
    struct stat st {};
    ASSERT_EQ(0, lstat(folder.c_str(), &st));
    EXPECT_EQ(kVictim, st.st_uid);
    EXPECT_EQ(0700u, st.st_mode & 0777);

    // The names of the shared-memory channel, taken first by another user.
    EXPECT_EQ("", AsAttacker("umask 0; : > " + OldName("Merrowgate") + " && : > " + OldName("MerrowgateEvents") +
                             " || echo refused"));
    ASSERT_EQ(0, lstat(OldName("MerrowgateEvents").c_str(), &st));
    EXPECT_EQ(kAttacker, st.st_uid);
    EXPECT_EQ(0, VictimSignIn(true));

    // Every name of the channel folder: the attacker can make none of them.
    const std::string victim = std::to_string(kVictim);
    auto quoted = [](const fs::path& p) { return "\"" + p.string() + "\""; };
    const std::string made = AsAttacker(
        "mkdir " + quoted(base_ / "run" / "quorvane2") + " && echo folder; " +
        ": > " + quoted(folder / ("Merrowgate_" + victim + "_" + account_)) + " && echo mapping; " +
        ": > " + quoted(folder / ("MerrowgateEvents_" + victim + "_" + account_)) + " && echo events; " +
        "ln -s /tmp " + quoted(folder / "link") + " && echo link; " +
        "mkdir -p " + quoted(base_ / "home" / "data" / "Quorvane 3" / "Run") + " && echo data");
    EXPECT_EQ("", made);
    EXPECT_EQ(0, VictimSignIn(true));

    // Without a runtime folder the channel lives in the data folder's Run,
    // which is just as closed to the attacker.
    EXPECT_EQ(0, VictimSignIn(false));
    ASSERT_EQ(0, lstat((base_ / "home" / "data" / "Quorvane 3" / "Run").c_str(), &st));
    EXPECT_EQ(kVictim, st.st_uid);
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

}  // namespace
