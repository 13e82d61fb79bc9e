#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

fs::path Fresh(const char* name) {
    auto dir = fs::temp_directory_path() / ("qv-files-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(AtomicFile, ReplacesWholeKeepsTheModeAndLeavesNoTemporaryFile) {
    const auto dir = Fresh("atomic");
    const auto file = dir / "data.qv3";
    ASSERT_TRUE(qv::WriteFileAtomic(file, "first"));
    EXPECT_EQ(ModeOf(file), 0600u);
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(qv::WriteFileAtomic(file, "second version"));
    EXPECT_EQ(ModeOf(file), 0640u);
    ASSERT_TRUE(qv::WriteFileAtomic(file, "third", 0600, nullptr, true));
    EXPECT_EQ(ModeOf(file), 0600u);
    std::string text;
    ASSERT_TRUE(qv::ReadWholeFile(file, text));
    EXPECT_EQ(text, "third");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    std::string error;
    EXPECT_FALSE(qv::WriteFileAtomic(dir / "missing" / "x", "x", 0600, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(qv::ReadWholeFile(file, text, 3, &error));  // larger than allowed
    EXPECT_FALSE(qv::ReadWholeFile(dir / "nothing", text, 100, &error));
}

TEST(AtomicFile, MakeFoldersCreatesPrivateFoldersAndReportsAFileInTheWay) {
    const auto dir = Fresh("folders");
    ASSERT_TRUE(qv::MakeFolders(dir / "a" / "b" / "c"));
    EXPECT_EQ(ModeOf(dir / "a" / "b"), 0700u);
    std::ofstream(dir / "file") << "x";
    std::string error;
    EXPECT_FALSE(qv::MakeFolders(dir / "file" / "sub", 0700, &error));
    EXPECT_FALSE(error.empty());
}

// Sets environment variables for one test and puts them back afterwards.
class EnvTest : public ::testing::Test {
protected:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    void TearDown() override {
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
    Set("XDG_CONFIG_HOME", "relative/ignored");  // only absolute paths count
    EXPECT_EQ(qv::DataFolder(), home / "data" / "Quorvane 3");
    EXPECT_EQ(ModeOf(home / "data" / "Quorvane 3"), 0700u);
    EXPECT_EQ(qv::XdgConfigHome(), home / ".config");
    EXPECT_EQ(qv::ConfigFolder(false), home / ".config" / "Quorvane");

    EXPECT_EQ(qv::DocumentsFolder(), home / "Documents");
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    EXPECT_EQ(qv::DocumentsFolder(), home / "Papers");
    EXPECT_EQ(qv::ProgramPath().filename(), "test_platform");
}

}  // namespace
