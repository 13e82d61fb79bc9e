// The first run loads the data file the previous version had open last: which
// names are loaded and which are skipped (and why), and the real window over
// the real engine, whose grid shows the file's auctions while the program's
// own data file keeps its name and takes them at the next save.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../core/TempHome.h"
#include "DataFileText.h"
#include "LoopbackSites.h"
#include "ProgramRun.h"
#include "SilentAsk.h"
#include "controls/BaseWnd.h"
#include "core/Logs.h"
#include "dialogs/PreviousVersionImport.h"
#include "engine/EngineEnvironment.h"
#include "platform/PreviousProfile.h"
#include "platform/RegistryStore.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Stores the path under the previous version's profile key as the LastFileName value of
// Options\General, which is where FindPreviousDataFile looks; each call overwrites the value, so
// the cases below do not depend on their order.
void NamePreviousFile(const std::string& path) {
    qv::RegistryStore().SetString(PreviousProfileKey("Options\\General"), "LastFileName", path);
}

// Binary read, so the bytes compare exactly; a file that cannot be opened gives an empty string,
// because the stream's iterator starts at end.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// For each case the name is stored and FindPreviousDataFile is asked. A loaded name comes back as
// the path with no skip text. A skipped one comes back with an empty path and a skip text that
// holds both the reason and the name.
TEST(PreviousDataFile, WhichNamesAreLoaded) {
    TempHome home;
    const fs::path good = home.Root() / "old" / "Auctions.qv3";
    fs::create_directories(good.parent_path());
    // A real data file holding one auction number, so that the "a data file here" case has
    // something readable.
    std::ofstream(good, std::ios::binary) << DataFileText({"285566330301"});
    const fs::path notes = home.Root() / "old" / "notes.txt";
    // This file exists and can be opened, but it is no data file. That keeps its reason apart from
    // the plain "cannot be read" of a missing file or a folder.
    std::ofstream(notes) << "shopping list\n";
    // A null reason marks the cases whose skip text must be empty: the loaded file, and no name at
    // all.
    const struct {
        const char* what;
        std::string named;
        bool loaded;
        const char* reason;  // in the line that says why not
    } cases[] = {
        {"none named", "", false, nullptr},
        {"a data file here", good.string(), true, nullptr},
        {"a drive letter", "C:\\Users\\Bob\\Documents\\Quorvane.qvf", false, "is a Windows path"},
        {"a drive letter and slashes", "D:/Quorvane/Quorvane.qvf", false, "is a Windows path"},
        {"backslashes only", "Quorvane 3\\Quorvane.qvf", false, "is a Windows path"},
        {"a file that is no data file", notes.string(), false, "cannot be read as a data file"},
        {"a file that is gone", (home.Root() / "old" / "Gone.qv3").string(), false, "cannot be read"},
        {"a folder", (home.Root() / "old").string(), false, "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NamePreviousFile(c.named);
        // A fresh store reads back the value just written.
        const PreviousDataFile found = FindPreviousDataFile(qv::RegistryStore());
        EXPECT_EQ(found.path, c.loaded ? c.named : std::string());
        if (c.reason) {
            // The reasons are matched as substrings, so the whole text need not be fixed; the name
            // is looked for as well, so the user can tell which file was skipped.
            EXPECT_NE(found.skipped.find(c.reason), std::string::npos) << found.skipped;
            EXPECT_NE(found.skipped.find(c.named), std::string::npos) << found.skipped;
        } else {
            // A file that was loaded, or no name at all, leaves no skip text.
            EXPECT_EQ(found.skipped, "");
        }
    }
}

// The first run's questions answered at once: the guide is closed, the
// accounts page cancelled.
class FirstRunAsk : public SilentAsk {
public:
    // Calls the close callback at once, so whatever follows the guide's closing runs in the same
    // call. The count lets the test wait until the first-run step has been reached.
    void ShowFirstRunGuide(QWidget*, std::function<void()> closed) override {
        ++firstRunGuides;
        closed();
    }
    // -1 is the cancel answer, so the accounts page after the guide opens no dialog.
    int RunOptions(QWidget*, int) override { return -1; }
};

// Collects the text of every manager log entry that contains the given text. With no manager log
// the list is empty.
std::vector<std::string> LogLinesWith(const std::string& text) {
    std::vector<std::string> lines;
    if (CManagerLog* log = GetManagerLog())
        for (const CLogItem* e : log->Entries())
            if (std::string(e->text).find(text) != std::string::npos)
                lines.emplace_back(e->text);
    return lines;
}

// Each case is a whole first run in a fresh home. One case names a data file that exists, the
// other a Windows path. The previous file must be left unchanged in both cases, and only a loaded
// file's auctions reach the program's own data file.
TEST(PreviousDataFile, FirstRunShowsItsAuctionsAndSkipsAWindowsPath) {
    const std::vector<std::string> numbers = {"285566330401", "285566330402", "285566330403"};
    const struct {
        const char* what;
        bool windowsPath;
    } cases[] = {{"a data file here", false}, {"a Windows path", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The application and the message shutdown state are set up again for each case, because
        // the run before has ended its window.
        qv::test::EnsureQApplication();
        qv::ResetMessageShutdown();
        // A new TempHome per case keeps the stored name, the data folders and the log from
        // carrying over into the next case.
        TempHome home;
        LoopbackSites sites;
        // The loopback sites serve the auctions, and their stored settings point the engine at
        // them.
        ASSERT_TRUE(sites.Start());
        sites.StoreSettings();
        for (const std::string& number : numbers) {
            fakes::BidItem item;
            item.number = number;
            // Ending an hour from the fake site's clock, so every auction is still open while the
            // test runs.
            item.endMs = sites.site.NowMs() + 3600 * 1000;
            sites.routes.AddItem(item);
        }
        const fs::path previous = home.Root() / "Documents" / "Quorvane.qvf";
        fs::create_directories(previous.parent_path());
        std::ofstream(previous, std::ios::binary) << DataFileText(numbers);
        // Kept so that, after the run, the test can show the previous version's file was never
        // written.
        const std::string previousBytes = ReadAll(previous);
        const std::string windowsPath = "C:\\Documents and Settings\\Bob\\My Documents\\Quorvane.qvf";
        NamePreviousFile(c.windowsPath ? windowsPath : previous.string());
        // The path the program's own data file must keep, whatever file the first run loaded.
        const fs::path own = fs::path(getenv("XDG_DATA_HOME")) / "Quorvane 3" / "Quorvane.qvf";

        FirstRunAsk ask;
        std::string saved;
        {
            ProgramRun run(ask);
            CQuorvaneDlg& window = run.window;
            ASSERT_TRUE(window.EngineStarted());
            // The guide has been shown and closed, so the first-run step that loads the previous
            // file has been reached.
            QV_WAIT_UNTIL(ask.firstRunGuides == 1, 10000);
            if (c.windowsPath) {
                // First wait for the skip line. Then every line that mentions a Windows path is
                // counted, and there must be exactly one, so the skip is logged once and names
                // that path.
                QV_WAIT_UNTIL(!LogLinesWith("is a Windows path").empty(), 10000);
                const std::vector<std::string> lines = LogLinesWith("Windows path");
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_NE(lines[0].find(windowsPath), std::string::npos) << lines[0];
                EXPECT_EQ(run.Grid().GetItemCount(), 0);
            } else {
                QV_WAIT_UNTIL(run.Grid().GetItemCount() == 3, 10000);
                std::set<std::string> shown;
                // Compared as a set, because the test does not rely on the order of the rows.
                for (int row = 0; row < 3; ++row) shown.insert(run.Grid().AuctionAt(row)->itemNumber.str());
                EXPECT_EQ(shown, std::set<std::string>(numbers.begin(), numbers.end()));
                // Exactly one such line, so the load is reported once and counts all three
                // auctions.
                EXPECT_EQ(LogLinesWith("Loaded 3 auctions from the previous version's").size(), 1u);
                qv::test::SaveScreenshot(window, "MainWindowPreviousDataFile");
            }
            // The program's own data file keeps its name.
            EXPECT_EQ(GetEngineEnvironment().DataFilePath(), own.string());
            // Ends the run as the session's end does, which saves. ProgramRun's destructor then
            // sees the window destroyed and does not end it again.
            window.OnEndSession();
            // Read after the save, because that is the file the auctions were written to.
            saved = GetEngineEnvironment().DataFilePath();
        }
        // Cleared after the run, so the next case starts from a clean shutdown state.
        qv::ResetMessageShutdown();
        // The previous version's file is left as it was; the program's own
        // data file holds the auctions now.
        EXPECT_EQ(ReadAll(previous), previousBytes);
        if (!c.windowsPath) {
            // Only the folder is compared. The file must lie in the program's own data folder and
            // not beside the previous version's file.
            EXPECT_EQ(fs::path(saved).parent_path(), own.parent_path());
            const std::string text = ReadAll(saved);
            // Each served number must appear in the saved file, so the auctions of the loaded file
            // were carried into the program's own file.
            for (const std::string& number : numbers) EXPECT_NE(text.find(number), std::string::npos) << number;
        }
    }
}

}  // namespace
