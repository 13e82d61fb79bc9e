// The engine does not start on a data folder that another local user owns or
// reaches into; a folder of the user's that is too open is narrowed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "../core/TempHome.h"
#include "core/Globals.h"
#include "engine/ManagerQueue.h"
#include "engine/ManagerThread.h"
#include "engine/QVMain.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(DataFolderStart, AnotherUsersFolderStopsTheStartAndIsLeftAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root to be made";
    TempHome home;
    const fs::path data = home.Root() / "data" / "Quorvane 3";
    fs::create_directories(data);
    ::chmod(data.c_str(), 0777);
    ASSERT_EQ(0, ::chown(data.c_str(), 65534, 65534));

    CManagerQueue queue;
    CManagerThread threads(queue);
    CQVMain main(queue, threads);
    EXPECT_EQ(kDataFolderRefused, main.QVInit(nullptr, nullptr, nullptr));
    EXPECT_NE(std::string::npos, main.StartProblem().find(data.string())) << main.StartProblem();
    EXPECT_NE(std::string::npos, main.StartProblem().find("another user")) << main.StartProblem();
    EXPECT_TRUE(fs::is_empty(data));  // nothing of the user's was written there
    EXPECT_EQ(0777u, ModeOf(data));
}

TEST(DataFolderStart, OwnFoldersOpenToOthersAreNarrowed) {
    TempHome home;
    const fs::path data = home.Root() / "data" / "Quorvane 3";
    fs::create_directories(data / "Comm");
    ::chmod(data.c_str(), 0755);
    ::chmod((data / "Comm").c_str(), 0777);
    std::string problem;
    ASSERT_TRUE(PrepareDataFolders(&problem)) << problem;
    for (const char* sub : {"", "Comm", "Temp", "Settings", "Data", "BackUp"})
        EXPECT_EQ(0700u, ModeOf(data / sub)) << sub;
}

}  // namespace
