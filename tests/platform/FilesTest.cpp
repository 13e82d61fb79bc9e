/*
 * Checks the platform file helpers: atomic whole-file writes with a fixed mode, folder creation
 * whose modes ignore the umask, narrowing a tree without following links, folders chosen from XDG
 * variables, private data folders checked against other users' folders and links, log files that
 * refuse links and non-regular files, and the refusal to pick any data folder when HOME is
 * unknown. Each test works in its own emptied folder under a per-process temporary path. Tests
 * that need another user fork or skip when not run as root.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

fs::path Fresh(const char* name) {
    auto dir = fs::temp_directory_path() / ("qv-files-" + std::to_string(getpid())) / name;
    // Removing first means that leftovers from an earlier run with the same pid cannot change the
    // results.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    // The mask keeps the permission bits together with setuid, setgid and sticky; 0 stands for a
    // path that cannot be read with stat.
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(AtomicFile, ReplacesWholeWithItsOwnModeAndLeavesNoTemporaryFile) {
    const auto dir = Fresh("atomic");
    const auto file = dir / "data.qv3";
    ASSERT_TRUE(qv::WriteFileAtomic(file, "first"));
    // Without a mode argument the file gets 0600.
    EXPECT_EQ(ModeOf(file), 0600u);
    // An older copy open to others does not pass its mode on.
    ::chmod(file.c_str(), 0644);
    // Rewriting the file resets it to 0600 even though the file on disk is 0644.
    ASSERT_TRUE(qv::WriteFileAtomic(file, "second version"));
    EXPECT_EQ(ModeOf(file), 0600u);
    ASSERT_TRUE(qv::WriteFileAtomic(file, "third", 0640));
    EXPECT_EQ(ModeOf(file), 0640u);
    std::string text;
    ASSERT_TRUE(qv::ReadWholeFile(file, text));
    EXPECT_EQ(text, "third");
    // Exactly one entry in the folder shows that no temporary file was left beside data.qv3.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    std::string error;
    EXPECT_FALSE(qv::WriteFileAtomic(dir / "missing" / "x", "x", 0600, &error));
    EXPECT_FALSE(error.empty());
    // The file holds "third", which is 5 bytes, more than the limit of 3, so the read fails.
    EXPECT_FALSE(qv::ReadWholeFile(file, text, 3, &error));  // larger than allowed
    EXPECT_FALSE(qv::ReadWholeFile(dir / "nothing", text, 100, &error));
}

TEST(AtomicFile, MakeFoldersCreatesPrivateFoldersAndReportsAFileInTheWay) {
    const auto dir = Fresh("folders");
    ASSERT_TRUE(qv::MakeFolders(dir / "a" / "b" / "c"));
    // Intermediate folders get the default mode 0700 as well, not only the last one.
    EXPECT_EQ(ModeOf(dir / "a" / "b"), 0700u);
    std::ofstream(dir / "file") << "x";
    std::string error;
    // A regular file used as a path component makes the call fail with a message.
    EXPECT_FALSE(qv::MakeFolders(dir / "file" / "sub", 0700, &error));
    EXPECT_FALSE(error.empty());
}

// Sets the process's umask for one test.
struct Umask {
    // umask returns the previous mask, which the destructor puts back, even when an ASSERT leaves
    // the test early.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

TEST(AtomicFile, FoldersGetTheirModeWhateverTheUmask) {
    const auto dir = Fresh("umask");
    struct Case {
        mode_t umask, mode, expected;
    } cases[] = {
        {0000, 0700, 0700}, {0000, 0755, 0755}, {0022, 0755, 0755}, {0077, 0755, 0755}, {0277, 0700, 0700},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a fresh numbered top folder, so that no earlier case has created its
        // folders already.
        const fs::path top = dir / std::to_string(n++);
        {
            // The mask is restored at the end of this block, before the modes are checked.
            Umask mask(c.umask);
            ASSERT_TRUE(qv::MakeFolders(top / "a" / "b", c.mode));
        }
        // The top folder is checked as well, since MakeFolders created it. Under umask 0277, mkdir
        // alone would give 0500, so the expected 0700 shows that the mode is set explicitly.
        for (const fs::path& made : {top, top / "a", top / "a" / "b"})
            EXPECT_EQ(ModeOf(made), c.expected) << made << " under umask 0" << std::oct << c.umask;
    }
    // An existing folder keeps its mode: the user may have chosen it.
    ::chmod((dir / "0").c_str(), 0750);
    // Folder "0" was made with mode 0700 by the first case; the chmod to 0750 must survive a later
    // call that only adds a subfolder.
    ASSERT_TRUE(qv::MakeFolders(dir / "0" / "c", 0700));
    EXPECT_EQ(ModeOf(dir / "0"), 0750u);
}

TEST(AtomicFile, MakeTreePrivateTakesGroupAndOthersRightsAndFollowsNoLink) {
    const auto dir = Fresh("tree");
    const fs::path profile = dir / "profile", outside = dir / "outside";
    {
        // With umask 0 the new folders start at 0777, so every bit MakeTreePrivate removes is
        // visible.
        Umask mask(0);
        fs::create_directories(profile / "Local Storage" / "leveldb");
        std::ofstream(profile / "Visited Links") << "x";
        std::ofstream(profile / "Local Storage" / "leveldb" / "000003.log") << "x";
        fs::create_directories(outside);
        std::ofstream(outside / "theirs") << "x";
    }
    ::chmod((profile / "Visited Links").c_str(), 0666);
    ::chmod((profile / "Local Storage" / "leveldb" / "000003.log").c_str(), 0644);
    ::chmod((outside / "theirs").c_str(), 0644);
    // The link inside the profile points outside it; the unchanged modes of outside and theirs
    // show that the walk did not follow it.
    fs::create_symlink(outside, profile / "link");
    qv::MakeTreePrivate(profile);
    // Folders end at 0700 and files at 0600, whatever group and other bits they had.
    EXPECT_EQ(ModeOf(profile), 0700u);
    EXPECT_EQ(ModeOf(profile / "Local Storage"), 0700u);
    EXPECT_EQ(ModeOf(profile / "Local Storage" / "leveldb"), 0700u);
    EXPECT_EQ(ModeOf(profile / "Visited Links"), 0600u);
    EXPECT_EQ(ModeOf(profile / "Local Storage" / "leveldb" / "000003.log"), 0600u);
    EXPECT_EQ(ModeOf(outside), 0777u);
    EXPECT_EQ(ModeOf(outside / "theirs"), 0644u);
}

// Sets environment variables for one test and puts them back afterwards.
class EnvTest : public ::testing::Test {
protected:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // The prior value, or its absence, is saved before it is overwritten.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    void TearDown() override {
        // Restoring in reverse order means that a variable set twice ends with its original value,
        // which was saved first.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(EnvTest, XdgFoldersFollowTheEnvironment) {
    const auto home = Fresh("home");
    Set("HOME", home.string());
    Set("XDG_DATA_HOME", (home / "data").string());
    // A relative XDG_CONFIG_HOME is ignored, so the config folder falls back to HOME/.config.
    Set("XDG_CONFIG_HOME", "relative/ignored");  // only absolute paths count
    EXPECT_EQ(qv::DataFolder(), home / "data" / "Quorvane 3");
    // DataFolder also creates the folder, private to the user.
    EXPECT_EQ(ModeOf(home / "data" / "Quorvane 3"), 0700u);
    EXPECT_EQ(qv::XdgConfigHome(), home / ".config");
    EXPECT_EQ(qv::ConfigFolder(false), home / ".config" / "Quorvane");

    EXPECT_EQ(qv::DocumentsFolder(), home / "Documents");
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    // The documents folder is read from user-dirs.dirs once that file exists, with $HOME expanded
    // to the current HOME.
    EXPECT_EQ(qv::DocumentsFolder(), home / "Papers");
    EXPECT_EQ(qv::ProgramPath().filename(), "test_platform");
}

// Folders of the data folder against other local users: only a folder of
// this user's, reached without another user's link, below folders no stranger
// can swap, is used.
TEST(PrivateFolder, OnlyTheUsersOwnFolderIsUsed) {
    const auto dir = Fresh("private");
    // As root the test can hand folders to uid 65534; otherwise stranger equals our own uid, and
    // the part that needs another user is skipped below.
    const uid_t stranger = ::geteuid() == 0 ? 65534 : ::geteuid();
    struct Case {
        const char* what;
        std::function<fs::path()> make;
        bool usable;
        mode_t modeAfter;  // of the folder when usable
    };
    // The cases run in order in one shared folder, each under its own names, so that none disturbs
    // another.
    const Case cases[] = {
        {"missing, with missing parents", [&] { return dir / "new" / "a" / "Quorvane 3"; }, true, 0700},
        {"ours at 0777 is narrowed",
         [&] {
             fs::create_directories(dir / "wide");
             ::chmod((dir / "wide").c_str(), 0777);
             return dir / "wide";
         },
         true, 0700},
        {"our own link to our folder",
         [&] {
             fs::create_directories(dir / "real");
             fs::create_directory_symlink(dir / "real", dir / "link");
             return dir / "link";
         },
         true, 0700},
        {"a file in the way",
         [&] {
             std::ofstream(dir / "file") << "x";
             return dir / "file";
         },
         false, 0},
        {"below a folder everyone may write to",
         [&] {
             fs::create_directories(dir / "open" / "sub");
             ::chmod((dir / "open").c_str(), 0777);
             return dir / "open" / "sub";
         },
         false, 0},
        {"below a sticky shared folder",
         [&] {
             fs::create_directories(dir / "sticky" / "mine");
             ::chmod((dir / "sticky").c_str(), 01777);
             return dir / "sticky" / "mine";
         },
         true, 0700},
    };
    for (const Case& c : cases) {
        const fs::path folder = c.make();
        std::string error;
        EXPECT_EQ(c.usable, qv::MakePrivateFolder(folder, &error)) << c.what << ": " << error;
        if (c.usable)
            EXPECT_EQ(c.modeAfter, ModeOf(folder)) << c.what;
        else
            EXPECT_EQ(0u, error.find("The folder " + dir.string())) << c.what << ": " << error;
    }
    if (stranger == ::geteuid())
        GTEST_SKIP() << "another user's folders need root to be made";
    // Another user's folder, and our folder reached through another user's link.
    fs::create_directories(dir / "theirs");
    ::chmod((dir / "theirs").c_str(), 0777);
    // chown and lchown to a foreign uid need root, which the skip above guarantees.
    ASSERT_EQ(0, ::chown((dir / "theirs").c_str(), stranger, stranger));
    std::string error;
    EXPECT_FALSE(qv::MakePrivateFolder(dir / "theirs", &error));
    EXPECT_NE(std::string::npos, error.find("another user")) << error;
    // A refused folder keeps its mode and is not narrowed.
    EXPECT_EQ(0777u, ModeOf(dir / "theirs"));  // left as it is
    fs::create_directories(dir / "ours");
    fs::create_directory_symlink(dir / "ours", dir / "their-link");
    // lchown changes the owner of the link, not of the folder it points to.
    ASSERT_EQ(0, ::lchown((dir / "their-link").c_str(), stranger, stranger));
    EXPECT_FALSE(qv::MakePrivateFolder(dir / "their-link", &error));
    EXPECT_NE(std::string::npos, error.find("link of another user")) << error;
}

// Log files: never through a link, narrowed to the user, and only regular files.
TEST(PrivateFile, LogsAreNotOpenedThroughLinksAndAreNarrowed) {
    const auto dir = Fresh("logs");
    std::ofstream(dir / "victim") << "keep";
    fs::create_symlink(dir / "victim", dir / "log.txt");
    // A symlink at the log path gives -1, and the file it points to keeps its contents.
    EXPECT_EQ(-1, qv::OpenPrivateFile(dir / "log.txt", false));
    std::string text;
    ASSERT_TRUE(qv::ReadWholeFile(dir / "victim", text));
    EXPECT_EQ("keep", text);

    std::ofstream(dir / "old.txt") << "line\n";
    ::chmod((dir / "old.txt").c_str(), 0644);
    const int fd = qv::OpenPrivateFile(dir / "old.txt", false);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(4, ::write(fd, "more", 4));
    ::close(fd);
    // Opening an existing log narrows it to 0600 and writes after the old text, not over it.
    EXPECT_EQ(0600u, ModeOf(dir / "old.txt"));
    ASSERT_TRUE(qv::ReadWholeFile(dir / "old.txt", text));
    EXPECT_EQ("line\nmore", text);

    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
    // A FIFO is not a regular file and is refused.
    EXPECT_EQ(-1, qv::OpenPrivateFile(dir / "fifo", false));  // and does not hang
}

// A user without HOME and without a passwd entry gets no data folder at all,
// least of all one in the shared temporary folder.
TEST(PrivateFolder, NoHomeMeansNoDataFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a user without a passwd entry needs root to be taken on";
    const uid_t nobody = 54321;
    // The uid must have no passwd entry, so that no home folder can be looked up for it.
    ASSERT_EQ(nullptr, ::getpwuid(nobody));
    // The uid change happens in a child, because a process that drops root with setuid cannot take
    // it back.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(3);
        std::string error;
        const bool prepared = qv::PrepareDataFolder({"Comm"}, &error);
        const bool named = error.find("HOME") != std::string::npos;
        const bool inTemp = qv::DataFolder(false).string().rfind("/tmp", 0) == 0;
        ::_exit(prepared ? 1 : !named ? 2 : inTemp ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
