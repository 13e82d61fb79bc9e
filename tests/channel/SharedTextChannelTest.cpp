// The channel between two real processes: the test is the main program and a
// forked child plays the sign-in browser from a script.
#include <gtest/gtest.h>

#include <chrono>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <filesystem>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "channel/BrowserProtocol.h"
#include "channel/SharedTextChannel.h"
#include "InstantSleepClock.h"
#include "platform/Clock.h"

namespace {

// The pid keeps names apart between test processes running at once, and the atomic counter keeps
// them apart within one process.
std::string UniqueName() {
    static std::atomic<int> counter{0};
    return "test" + std::to_string(getpid()) + "x" + std::to_string(counter++);
}

// Runs body(channel) in a child process that opened the channel as the
// browser; returns the child's exit code (body's return value), or -1.
class Peer {
public:
    // The child leaves with _exit, both when Open fails (100) and with body's result, so it never
    // runs the parent's destructors or the rest of the tests.
    Peer(const std::string& name, std::function<int(SharedTextChannel&)> body) {
        pid_ = fork();
        if (pid_ == 0) {
            SharedTextChannel ch;
            if (ch.Open(SharedTextChannel::kRoleBrowser, name) != 0) _exit(100);
            _exit(body(ch));
        }
    }
    // Resets pid_ after a successful wait, so the destructor does not kill a child that has
    // already been reaped.
    int Join() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A Peer that was never joined, for example after a failed ASSERT, is killed and reaped, so no
    // child is left behind.
    ~Peer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// Replies with the given texts in turn: the first at once, each further one
// after a "WAIT", until "EXIT"; returns the number of "WAIT" commands (or 90
// for anything unexpected).
int ServePages(SharedTextChannel& ch, const std::vector<std::string>& pages) {
    // Example: with pages {"aa","bbb","ccc","never"} it sends "aa", then "bbb" and "ccc" on two
    // WAITs, and returns 2 at EXIT. A WAIT after the last page returns 90.
    int waits = 0;
    ch.Send(pages[0]);
    for (size_t i = 1;; ++i) {
        std::string cmd;
        if (ch.Receive(cmd, 5000) == 0) return 90;
        if (cmd == "EXIT") return waits;
        if (cmd != "WAIT" || i >= pages.size()) return 90;
        ++waits;
        ch.Send(pages[i]);
    }
}

bool FileExists(const std::filesystem::path& path, mode_t* mode = nullptr, uid_t* uid = nullptr) {
    struct stat st {};
    // lstat reports a symlink as itself, so a link is never taken for the file it points at.
    if (lstat(path.c_str(), &st) != 0) return false;
    if (mode) *mode = st.st_mode & 0777;
    if (uid) *uid = st.st_uid;
    return true;
}

TEST(SharedTextChannel, CommandsAndRepliesAlternateBetweenProcesses) {
    std::string name = UniqueName();
    SharedTextChannel main;
    ASSERT_EQ(0, main.Open(SharedTextChannel::kRoleMain, name)) << main.ErrorText();
    Peer peer(name, [](SharedTextChannel& ch) {
        for (int i = 0; i < 3; ++i) {
            std::string cmd;
            if (ch.Receive(cmd, 5000) == 0) return 1;
            ch.Send("reply to " + cmd);
        }
        return 0;
    });
    for (std::string cmd : {"URL\thttps://a/", "FULLINPUT\tuserid\tbob", "EXIT"}) {
        ASSERT_EQ(0, main.Send(cmd));
        std::string reply;
        // Receive returns the reply's length, so each command gets its own reply before the next
        // one is sent.
        EXPECT_EQ(static_cast<int>(("reply to " + cmd).size()), main.Receive(reply, 5000));
        EXPECT_EQ("reply to " + cmd, reply);
    }
    EXPECT_EQ(0, peer.Join());
}

TEST(SharedTextChannel, ZeroWaitPollsAndTimeoutGivesEmptyText) {
    std::string name = UniqueName();
    SharedTextChannel main;
    ASSERT_EQ(0, main.Open(SharedTextChannel::kRoleMain, name));
    std::string out = "stale";
    // A zero wait only looks. Even when nothing is there, out is set to empty, as the stale text
    // shows.
    EXPECT_EQ(0, main.Receive(out, 0));
    EXPECT_EQ("", out);
    EXPECT_EQ(0, main.Receive(out, 50));  // short real wait, nothing arrives

    Peer peer(name, [](SharedTextChannel& ch) { return ch.Send("page"); });
    ASSERT_EQ(0, peer.Join());
    // The child has already exited, but its reply stays flagged until it is read, so a zero wait
    // finds it.
    EXPECT_EQ(4, main.Receive(out, 0));  // already signalled: answered at once
    EXPECT_EQ("page", out);
    // The first read consumed the flag, so a second look finds nothing.
    EXPECT_EQ(0, main.Receive(out, 0));  // auto-reset: consumed by the first read
}

TEST(SharedTextChannel, LongTextIsCutToTheBlock) {
    std::string name = UniqueName();
    SharedTextChannel main;
    ASSERT_EQ(0, main.Open(SharedTextChannel::kRoleMain, name));
    Peer peer(name, [](SharedTextChannel& ch) {
        // The child sends 2,500,000 characters and the main side gets only the first 1,999,999.
        // The 'a' at index 0 shows that the start is what is kept.
        std::string big(2'500'000, 'x');
        big[0] = 'a';
        return ch.Send(big);
    });
    ASSERT_EQ(0, peer.Join());
    std::string out;
    EXPECT_EQ(1'999'999, main.Receive(out, 1000));
    EXPECT_EQ('a', out[0]);
    EXPECT_EQ(std::string::npos, out.find_first_not_of('x', 1));
}

TEST(SharedTextChannel, OwnerOnlyWhileOpenAndRemovedAfterClose) {
    std::string name = UniqueName();
    {
        SharedTextChannel main;
        ASSERT_EQ(0, main.Open(SharedTextChannel::kRoleMain, name));
        // Both files are owner-only (0600), belong to the effective uid, and carry that uid in
        // their names.
        for (const auto& file : {SharedTextChannel::MappingPath(name), SharedTextChannel::EventsPath(name)}) {
            mode_t mode = 0;
            uid_t uid = 0;
            ASSERT_TRUE(FileExists(file, &mode, &uid)) << file;
            EXPECT_EQ(0600u, mode) << file;
            EXPECT_EQ(geteuid(), uid) << file;
            EXPECT_NE(std::string::npos, file.filename().string().find(std::to_string(geteuid())));
        }
        // The folder that holds them is the user's own and closed to everyone else.
        struct stat folder {};
        ASSERT_EQ(0, lstat(SharedTextChannel::Folder().c_str(), &folder));
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        EXPECT_EQ(0700u, folder.st_mode & 0777);
        // PrivateRunFolder points XDG_RUNTIME_DIR at a temporary folder, so the channel folder is
        // its "quorvane" subfolder.
        EXPECT_EQ(std::filesystem::path(getenv("XDG_RUNTIME_DIR")) / "quorvane", SharedTextChannel::Folder());
    }
    // Leaving the block closed the main side, which removed both files.
    EXPECT_FALSE(FileExists(SharedTextChannel::MappingPath(name)));
    EXPECT_FALSE(FileExists(SharedTextChannel::EventsPath(name)));
}

TEST(SharedTextChannel, BrowserSideOpensOnlyAnExistingOwnerOnlyChannel) {
    std::string name = UniqueName();
    SharedTextChannel browser;
    // The browser side never creates anything. Without the main side's objects, Open gives 1 and
    // an error text with this prefix.
    EXPECT_EQ(1, browser.Open(SharedTextChannel::kRoleBrowser, name));
    EXPECT_EQ(0u, browser.ErrorText().rfind("Could not create file mapping object (", 0)) << browser.ErrorText();
    EXPECT_FALSE(FileExists(SharedTextChannel::EventsPath(name)));  // role 0 never creates

    // An object that others may read is refused, and so is a link in its place.
    const auto events = SharedTextChannel::EventsPath(name);
    // fchmod sets 0644 outright, because the umask may have taken the read bits off open's mode.
    int fd = open(events.c_str(), O_CREAT | O_EXCL | O_RDWR, 0644);
    ASSERT_GE(fd, 0);
    fchmod(fd, 0644);
    close(fd);
    EXPECT_EQ(1, browser.Open(SharedTextChannel::kRoleBrowser, name));
    unlink(events.c_str());
    const auto elsewhere = SharedTextChannel::Folder() / ("elsewhere" + name);
    fd = open(elsewhere.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    // Even a link to an owner-only file in the same folder is refused.
    ASSERT_EQ(0, symlink(elsewhere.c_str(), events.c_str()));
    EXPECT_EQ(1, browser.Open(SharedTextChannel::kRoleBrowser, name));
    unlink(events.c_str());
    unlink(elsewhere.c_str());

    // A name containing a slash is refused for either role.
    EXPECT_EQ(1, browser.Open(SharedTextChannel::kRoleMain, "a/b"));  // not a single name
}

TEST(SharedTextChannel, LeftoverObjectsOfAKilledRunAreReplaced) {
    std::string name = UniqueName();
    // A killed run leaves its names behind, with a reply still flagged.
    for (const auto& file : {SharedTextChannel::MappingPath(name), SharedTextChannel::EventsPath(name)}) {
        // Filling both files with 0x01 imitates a killed run's leftovers with a reply still
        // flagged. Open as main must replace them.
        int fd = open(file.c_str(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, ftruncate(fd, 4096));
        auto* p = static_cast<char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        memset(p, 0x01, 4096);
        munmap(p, 4096);
        close(fd);
    }
    SharedTextChannel main;
    ASSERT_EQ(0, main.Open(SharedTextChannel::kRoleMain, name)) << main.ErrorText();
    std::string out;
    EXPECT_EQ(0, main.Receive(out, 0));  // nothing of the dead run leaks in
    Peer peer(name, [](SharedTextChannel& ch) { return ch.Send("fresh"); });
    EXPECT_EQ(0, peer.Join());
    // 5 is the length of "fresh", so the reply came through the replaced objects.
    EXPECT_EQ(5, main.Receive(out, 1000));
}

TEST(SharedTextChannel, SendDropsAnUnreadReplyAndWipesTheOlderText) {
    std::string name = UniqueName();
    SharedTextChannel main;
    ASSERT_EQ(0, main.Open(SharedTextChannel::kRoleMain, name));
    int sent[2];
    ASSERT_EQ(0, pipe(sent));
    Peer peer(name, [&sent](SharedTextChannel& ch) {
        std::string cmd;
        if (ch.Receive(cmd, 5000) == 0) return 1;
        ch.Send("late reply");  // the main side has given up waiting for it
        (void)!write(sent[1], "s", 1);
        if (ch.Receive(cmd, 5000) == 0) return 2;
        ch.Send("ok");
        return 0;
    });
    // The peer's "late reply" arrives unread. The pipe tells the parent it is there, so the
    // following Send must drop it; otherwise Receive would give "late reply" instead of "ok".
    main.Send("FULLINPUT\tpass\tsecret-password-text");
    // The late reply has arrived, unread, before the next command goes out.
    pollfd arrived{sent[0], POLLIN, 0};
    ASSERT_EQ(1, poll(&arrived, 1, 20000));
    close(sent[0]);
    close(sent[1]);
    main.Send("WAIT");
    std::string out;
    EXPECT_EQ(2, main.Receive(out, 5000));
    EXPECT_EQ("ok", out);
    ASSERT_EQ(0, peer.Join());

    // Nothing of the longer texts before survives behind the short reply.
    SharedTextChannel view;
    ASSERT_EQ(0, view.Open(SharedTextChannel::kRoleBrowser, name));
    // Only the first 64 bytes are compared: "ok" followed by zeros, so neither the password
    // command nor "late reply" remains behind it.
    int fd = open(SharedTextChannel::MappingPath(name).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    auto* block = static_cast<const char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    close(fd);
    std::string raw(block, 64);
    munmap(const_cast<char*>(block), 4096);
    EXPECT_EQ(std::string("ok") + std::string(62, '\0'), raw);
}

TEST(SharedTextChannel, TheBrowserWipesACommandOnceItHasReadIt) {
    std::string name = UniqueName();
    SharedTextChannel main;
    ASSERT_EQ(0, main.Open(SharedTextChannel::kRoleMain, name));
    // The command is sent before the browser process exists. It waits in the block until the child
    // opens the channel and reads it.
    main.Send("FULLINPUT\tpass\tsecret-password-text");
    Peer peer(name, [](SharedTextChannel& ch) {
        std::string cmd;
        return ch.Receive(cmd, 5000) > 0 && cmd == "FULLINPUT\tpass\tsecret-password-text" ? 0 : 1;
    });
    ASSERT_EQ(0, peer.Join());
    int fd = open(SharedTextChannel::MappingPath(name).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    auto* block = static_cast<const char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    close(fd);
    // The child's read zeroed the command, password included.
    EXPECT_EQ(std::string(64, '\0'), std::string(block, 64));
    munmap(const_cast<char*>(block), 4096);
}

struct SettleCase {
    const char* what;
    std::vector<std::string> pages;
    int rounds;
    std::string expected;
    int expectedWaits;
};

TEST(ReadBrowserReply, ReadsUntilThePageSettles) {
    // One character above 200000.
    const std::string big(200'001, 'b');
    // Case 1: "bbb" and "ccc" have equal lengths, so 2 WAITs. Case 2: 10 rounds give 11 readings,
    // the 11th page, and 10 WAITs. Case 3: the big page forces one last reading, so "short" after
    // 2 WAITs. Case 4: 0 rounds give one reading and no WAIT.
    std::vector<SettleCase> cases = {
        {"equal lengths end the reading", {"aa", "bbb", "ccc", "never"}, 10, "ccc", 2},
        {"growing pages stop after rounds+1 readings",
         {"1", "22", "333", "4444", "55555", "666666", "7777777", "88888888", "999999999", "aaaaaaaaaa",
          "bbbbbbbbbbb", "ccccccccccccc"},
         10, "bbbbbbbbbbb", 10},
        {"a reading above 200000 is followed by one last reading", {"x", big, "short", "never"}, 10, "short", 2},
        {"no rounds after SHOW: a single reading", {"page", "never"}, 0, "page", 0},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.what);
        InstantSleepClock clock;
        qv::ScopedClock scoped(clock);
        std::string name = UniqueName();
        SharedTextChannel main;
        ASSERT_EQ(0, main.Open(SharedTextChannel::kRoleMain, name));
        Peer peer(name, [&](SharedTextChannel& ch) { return ServePages(ch, c.pages); });
        std::string out;
        EXPECT_EQ(0, ReadBrowserReply(main, out, 5000, c.rounds));
        EXPECT_EQ(c.expected, out);
        // Each WAIT follows a kSettleGapMs pause on the clock, so the slept total is WAITs times
        // the gap. InstantSleepClock makes that cost no real time.
        EXPECT_EQ(c.expectedWaits * kSettleGapMs, clock.slept.load());
        main.Send("EXIT");
        // ServePages returns how many WAITs it served, which is the child's exit code.
        EXPECT_EQ(c.expectedWaits, peer.Join());
    }
}

TEST(ReadBrowserReply, NoReplyGives209AndA209CharacterPageIsStillAPage) {
    InstantSleepClock clock;
    qv::ScopedClock scoped(clock);
    std::string name = UniqueName();
    SharedTextChannel main;
    ASSERT_EQ(0, main.Open(SharedTextChannel::kRoleMain, name));
    std::string out = "x";
    // With no peer, the 50 ms wait ends in kResultNoReply and out is emptied.
    EXPECT_EQ(kResultNoReply, ReadBrowserReply(main, out, 50, 10));
    EXPECT_EQ("", out);

    // A page 209 characters long, the same number as the no-reply code, must still come back as a
    // page with result 0. Two equal pages make one WAIT.
    std::string page(209, 'p');
    Peer peer(name, [&](SharedTextChannel& ch) { return ServePages(ch, {page, page}); });
    EXPECT_EQ(0, ReadBrowserReply(main, out, 5000, 10));
    EXPECT_EQ(page, out);
    main.Send("EXIT");
    EXPECT_EQ(1, peer.Join());
}

TEST(ReadBrowserReply, AStopEndsTheWaitForASilentBrowser) {
    std::string name = UniqueName();
    SharedTextChannel main;
    ASSERT_EQ(0, main.Open(SharedTextChannel::kRoleMain, name));
    int looks = 0;
    const auto start = std::chrono::steady_clock::now();
    std::string out = "x";
    // Nobody answers; the third look finds the stop.
    EXPECT_EQ(kResultNoReply, ReadBrowserReply(main, out, 60000, 10, [&looks] { return ++looks >= 3; }));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ("", out);
    EXPECT_EQ(3, looks);
    EXPECT_LT(waited, 10000) << "the wait went on to its time-out";

    // A reply that is there is read whatever the stop says later.
    Peer peer(name, [&](SharedTextChannel& ch) { return ServePages(ch, {"page", "page"}); });
    // Zero rounds and a stop that never fires: the one available reading is returned.
    EXPECT_EQ(0, ReadBrowserReply(main, out, 60000, 0, [] { return false; }));
    EXPECT_EQ("page", out);
    main.Send("EXIT");
    peer.Join();
}

TEST(BrowserProtocol, ReplyCodes) {
    struct {
        const char* text;
        // FAIL is matched in any case, but CANCEL only in capitals. The whole text must match, so
        // a trailing space or an extra letter gives 0.
        int code;
    } cases[] = {{"###FAIL", 273},   {"###fail", 273},     {"###Fail", 273}, {"###CANCEL", 294},
                 {"###cancel", 0},   {"###ERROR", 295},    {"<html>", 0},    {"", 0},
                 {"###FAIL ", 0},    {"###ERRORS", 0}};
    for (auto& c : cases) EXPECT_EQ(c.code, BrowserReplyCode(c.text)) << c.text;
}

TEST(BrowserProtocol, SplitStringFields) {
    using V = std::vector<std::string>;
    struct {
        const char* text;
        V fields;
    } cases[] = {
        {"", {}},
        {"EXIT", {"EXIT"}},
        {"URL\t", {"URL"}},
        {"URL\thttps://x/", {"URL", "https://x/"}},
        {"\tx", {"", "x"}},
        {"a\t\tb", {"a", "", "b"}},
        {"WAIT\ta\tb\tc", {"WAIT", "a", "b", "c"}},
    };
    // A trailing empty field is dropped ("URL\t" gives only "URL"), but leading and middle empty
    // fields are kept, and empty text gives no fields.
    for (auto& c : cases) EXPECT_EQ(c.fields, SplitString(c.text, '\t')) << c.text;
    std::string longField(300, 'q');
    EXPECT_EQ(300u, SplitString("URL\t" + longField, '\t')[1].size());  // never shortened
}

}  // namespace
