// The File menu's New, Open and Save As as the main window calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ControlServices.h"
#include "core/MainWindowServices.h"
#include "engine/EngineEnvironment.h"
#include "engine/ManagerQueue.h"
#include "engine/ManagerThread.h"
#include "engine/QVMain.h"
#include "platform/MessageTarget.h"

namespace {

// Each data-file operation is recorded as one text line. New, Open and Save As return 11, 12 and
// 13, so a test can tell whose result the menu command passed back.
class FileEnvironment : public EngineEnvironment {
public:
    int SaveDataFile(int force, int makeBackup) override {
        calls.push_back("save " + std::to_string(force) + "," + std::to_string(makeBackup));
        return 0;
    }
    int NewDataFile(const std::string& path) override {
        calls.push_back("new " + path);
        return 11;
    }
    int OpenDataFile(const std::string& path) override {
        calls.push_back("open " + path);
        return 12;
    }
    int SaveDataFileAs(const std::string& path) override {
        calls.push_back("save as " + path);
        return 13;
    }
    std::vector<std::string> calls;
};

// The chooser records whether each browse was for saving and hands back answer as the path. An
// empty answer is reported as a cancelled choice.
class Chooser : public MainWindowServices {
public:
    bool BrowseDataFile(bool save, std::string& path) override {
        asked.push_back(save);
        path = answer;
        return !answer.empty();
    }
    std::string answer;
    std::vector<bool> asked;
};

class FileCommandsTest : public ::testing::Test {
protected:
    // The environment and window services are installed before QVInit and cleared in TearDown, so
    // a later test never reaches objects from this fixture.
    void SetUp() override {
        SetEngineEnvironment(&env);
        SetMainWindowServices(&chooser);
        main.QVInit(nullptr, nullptr, &grid);
    }
    void TearDown() override {
        SetMainWindowServices(nullptr);
        SetEngineEnvironment(nullptr);
    }
    FileEnvironment env;
    Chooser chooser;
    qv::RecordingTarget grid;
    CManagerQueue queue{false};
    CManagerThread threads{queue};
    CQVMain main{queue, threads};
};

// With no answer, each command returns 0 and calls no data-file operation and posts nothing to the
// grid. New and Save As ask with save set to true, Open with false.
TEST_F(FileCommandsTest, CancelledChoiceDoesNothing) {
    EXPECT_EQ(main.OnFileNew(nullptr), 0);
    EXPECT_EQ(main.OnFileOpen(nullptr), 0);
    EXPECT_EQ(main.OnFileSaveAs(nullptr), 0);
    EXPECT_EQ(chooser.asked, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(env.calls.empty());
    EXPECT_EQ(grid.Count(), 0u);
}

// New and Open each call SaveDataFile(0,0) on the current file before acting; Save As does not.
// Save As reuses the last answer, old.qv3. Only two UI messages reach the grid for the three
// commands, and the first is a view change.
TEST_F(FileCommandsTest, NewAndOpenSaveTheCurrentFileFirstAndTellTheGrid) {
    chooser.answer = "/data/new.qv3";
    EXPECT_EQ(main.OnFileNew(nullptr), 11);
    chooser.answer = "/data/old.qv3";
    EXPECT_EQ(main.OnFileOpen(nullptr), 12);
    EXPECT_EQ(main.OnFileSaveAs(nullptr), 13);
    EXPECT_EQ(env.calls, (std::vector<std::string>{"save 0,0", "new /data/new.qv3", "save 0,0",
                                                   "open /data/old.qv3", "save as /data/old.qv3"}));
    auto views = grid.MessagesOf(MSG_UI_MESSAGE);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].wParam, static_cast<qv::WPARAM>(UIK_VIEW_CHANGED));
}

}  // namespace
