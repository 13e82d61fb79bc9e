// The main window's commands: every command is a named action that reaches
// the handler its row names, the menus and strips hold them, the popup states,
// the commands that act on the computer through their ports, the bottom pane
// switch, the delete strip, the search box and the splitter's rules.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <memory>

#include "../core/TempHome.h"
#include "controls/AppProfile.h"
#include "controls/BaseWnd.h"
#include "controls/ProgramIcons.h"
#include "controls/WindowUtils.h"
#include "core/ControlServices.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/PcClock.h"
#include "dialogs/DlgFlags.h"
#include "ebay/EbayDates.h"
#include "fakes/FakePages.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ImportCommands.h"
#include "mainwindow/LogPane.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "mainwindow/SearchBox.h"
#include "mainwindow/Splitter.h"
#include "mainwindow/ToolBar.h"
#include "mainwindow/ViewList.h"
#include "platform/Clock.h"
#include "support/QtTestSupport.h"
#include "support/WhenShown.h"

namespace {

// Stands in for the main engine: every method returns a fixed value, except that
// AddAuctionFromText records its text and NextSnipe reports `snipeIn`, which the suspend test
// changes between commands.
class Engine : public IMainEngine {
public:
    int Init(qv::MessageTarget*, qv::MessageTarget*, qv::MessageTarget*) override { return 0; }
    std::string Problem() const override { return {}; }
    std::string StartReport() const override { return {}; }
    int Start() override { return 0; }
    void Exit() override {}
    int Save(const char*) override { return 0; }
    OpenBidCounts CountOpenBids() override { return {}; }
    std::string ClockText() override { return "12:00:00 PST"; }
    std::string CountdownText() override { return "01:00"; }
    bool AddAuctionFromText(const std::string& text, bool, qv::MessageTarget*, int) override {
        added.push_back(text);
        return true;
    }
    int ImportListPage(qv::MessageTarget*, const ExternalCommandRecord&) override { return 0; }
    // Writes 0 to the bid and leaves the item untouched; the returned count is what the suspend
    // command weighs, for example 300 for "five minutes before a snipe".
    int64_t NextSnipe(const std::vector<std::string>&, int64_t* bid, std::string* item) override {
        *bid = 0;
        return snipeIn;
    }
    void RefreshItem(const std::string&) override {}
    void RefreshAll() override {}
    void OnSystemTimeChange() override {}
    CManagerAuctions* Auctions() override { return nullptr; }

    // Zero by default, which the suspend test also uses for the case where it expects a suspend.
    int64_t snipeIn = 0;
    // Each text handed to AddAuctionFromText, in the order it came.
    std::vector<std::string> added;
};

// Answers the window's questions with no user: the login gate and exit confirmation pass, and
// messages and questions are kept as text so tests can compare them. Question returns `answer`,
// and RunDialog shows the dialog and hands it to `shown` before it reports Accepted.
class Ask : public MainWindowAsk {
public:
    bool LoginGate(QWidget*) override { return true; }
    bool ConfirmExit(QWidget*, bool*) override { return true; }
    void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text.toStdString()); }
    bool Question(QWidget*, const QString& title, const QString& text, bool okCancel) override {
        // Kept as "title|text|ok" or "title|text|yes", so a test can check the kind of question
        // from the last three characters.
        questions.push_back(title.toStdString() + "|" + text.toStdString() + (okCancel ? "|ok" : "|yes"));
        return answer;
    }
    // The dialog is shown without a modal loop, so the `shown` hook can read its controls and take
    // a screenshot, and then this returns straight away.
    int RunDialog(QDialog& dialog) override {
        dialog.show();
        shown(dialog);
        return QDialog::Accepted;
    }
    void ShowFirstRunGuide(QWidget*, std::function<void()>) override {}
    // False by default, so every question is declined unless a test sets this first.
    bool answer = false;
    std::function<void(QDialog&)> shown = [](QDialog&) {};
    std::vector<std::string> messages, questions;
};

// Records which handler a command reached, with its two numbers.
class RecordingCommands : public CMainCommands {
public:
    using CMainCommands::CMainCommands;
// For each handler name the macro defines an override that records "Name a b". For example,
// ShowSecondPane called with 1350 and 0 becomes "ShowSecondPane 1350 0", which is the form of the
// handler column in kCommandRows.
#define QV_RECORD(name) \
    void name(int a, int b) override { calls.push_back(std::string(#name) + " " + std::to_string(a) + " " + std::to_string(b)); }
    QV_MAIN_COMMAND_HANDLERS(QV_RECORD)
#undef QV_RECORD
    std::vector<std::string> calls;
};

// Each test gets a temporary home, the stub engine, the stub asker, and a main window shown at
// 1100 by 600. The icon theme is pointed away while the test runs and is put back in TearDown.
class MainCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        qv::ResetMessageShutdown();
        TheGlobals().minimizeOnClose = 1;
        // No desktop icon theme, as under a plain X session.
        themePaths = QIcon::themeSearchPaths();
        themeName = QIcon::themeName();
        // A search path inside the temporary home and the theme name "none" leave no theme icons
        // to find; the strip icon test asserts exactly that before it checks anything.
        QIcon::setThemeSearchPaths({QString::fromStdString((home.Root() / "no-icon-theme").string())});
        QIcon::setThemeName("none");
        // The window is built only after the theme change, so its buttons take their icons with no
        // theme present.
        window = std::make_unique<CQuorvaneDlg>(engine, &ask);
        window->EnsureInitialized();
        window->resize(1100, 600);
        window->show();
    }
    void TearDown() override {
        // The window goes first, while the replaced theme is still set, and only then are the
        // process-wide icon settings restored for later tests.
        window.reset();
        QIcon::setThemeSearchPaths(themePaths);
        QIcon::setThemeName(themeName);
        qv::ResetMessageShutdown();
    }
    // Looks the action up by object name. EXPECT rather than ASSERT reports a missing name and
    // returns null, and the row loop then skips that row instead of stopping.
    QAction* Named(const char* name) {
        auto* a = window->findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Every action reachable from a menu, with the menus below it.
    void Walk(QMenu* menu, std::map<int, QAction*>& out) {
        // Lets a menu that fills or updates its entries on aboutToShow do so before its actions
        // are read.
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            // Submenus are walked in turn and separators are skipped; leaf actions are keyed by
            // their data id, so a second action with the same id replaces the first in `out`.
            if (a->menu())
                Walk(a->menu(), out);
            else if (!a->isSeparator())
                out[a->data().toInt()] = a;
        }
    }

    // Its root gives the icon search path a folder and is where the clock test opens its log.
    TempHome home;
    QStringList themePaths;
    QString themeName;
    Engine engine;
    Ask ask;
    // Held by pointer so TearDown can destroy it at a chosen point, before the icon theme is
    // restored.
    std::unique_ptr<CQuorvaneDlg> window;
};

// Each command of the main window's table: its action and the handler it reaches.
const struct {
    // Object name passed to findChild.
    const char* action;
    // The value the action carries in its data, which is also the id OnCommand and the strips use.
    int id;
    // The single recorder entry that one trigger must produce, for example "GridCommand 73 0" for
    // the Flag command.
    const char* handler;
} kCommandRows[] = {
    {"actionAbout", 256, "About 0 0"},
    {"actionAdd", 1003, "AddFromBox 0 0"},
    {"actionRefreshAll", 1006, "RefreshAll 0 0"},
    {"actionSyncClock", 1010, "SynchronizeClock 0 0"},
    {"actionImport", 1012, "ImportSheet 1 0"},
    {"actionOptions", 1015, "Options -1 0"},
    {"actionCheckUpdates", 1018, "CheckForUpdates 0 0"},
    {"actionSave", 1111, "Save 0 0"},
    {"actionDeleteItems", 1125, "GridCommand 61 0"},
    {"actionFindButton", 1129, "Find 0 0"},
    {"actionSaveAs", 1135, "SaveAs 0 0"},
    {"actionStatistics", 1319, "Statistics 0 0"},
    {"actionNew", 1320, "New 0 0"},
    {"actionOpen", 1323, "Open 0 0"},
    {"actionGridColumns", 1324, "GridColumns 0 0"},
    {"actionLicense", 1327, "LicenseAgreement 0 0"},
    {"actionQuickStart", 1328, "QuickStart 0 0"},
    {"actionFlag", 1334, "GridCommand 73 0"},
    {"actionWebsite", 1338, "OpenMakerPage 1338 0"},
    {"actionEmailBugReport", 1340, "EmailBugReport 0 0"},
    {"actionRestore", 1346, "RestoreBackup 0 0"},
    {"actionViewLog", 1350, "ShowSecondPane 1350 0"},
    {"actionViewBrowser", 1351, "ShowSecondPane 1351 0"},
    {"actionViewDetails", 1352, "ShowSecondPane 1352 0"},
    {"actionImportCsv", 1360, "FileImport 1 0"},
    {"actionImportTab", 1362, "FileImport 2 0"},
    {"actionImportText", 1364, "FileImport 3 0"},
    {"actionImportQvf", 1368, "FileImport 4 0"},
    {"actionImportQv3", 1383, "FileImport 6 0"},
    {"actionImportDat", 1370, "FileImport 5 0"},
    {"actionExportExcel", 1535, "Export 1 0"},
    {"actionExportCsv", 1532, "Export 2 0"},
    {"actionExportTab", 1533, "Export 3 0"},
    {"actionExportText", 1534, "Export 4 0"},
    {"actionExportQvf", 1366, "Export 5 0"},
    {"actionExportQv3", 1379, "Export 6 0"},
    {"actionAddFavorite", 1375, "AddFavourite 0 0"},
    {"actionOrganizeFavorites", 1376, "ImportSheet 4 0"},
    {"actionSuspend", 1378, "Suspend 0 0"},
    {"actionOnlineHelp", 1386, "OpenMakerPage 1386 0"},
    {"actionClearFind", 1489, "ClearFind 0 0"},
    {"actionAddEbayAuction", 1504, "AddAuctionDialog 1504 0"},
    {"actionAddSearchResult", 1506, "AddAuctionDialog 1506 0"},
    {"actionEbayUser", 1508, "EbayUser 0 0"},
    {"actionShowGridImages", 1510, "ShowGridImages 0 0"},
    {"actionModeCompact", 1512, "GridCommand 65 1"},
    {"actionModeExtended", 1514, "GridCommand 65 3"},
    {"actionModeDefault", 1515, "GridCommand 65 0"},
    {"actionModeSeller", 1516, "GridCommand 65 2"},
    {"actionTrayOpen", 1517, "OpenFromTray 0 0"},
    {"actionMultipleBid", 1520, "GridCommand 74 0"},
    {"actionBid", 1522, "GridCommand 74 0"},
    {"actionSearchCurrentView", 1523, "SearchOnlyCurrentView 0 0"},
    {"actionOpenPages", 1524, "OpenPages 1 0"},
    {"actionNote", 1526, "GridCommand 76 0"},
    {"actionCancelPending", 1528, "GridCommand 75 0"},
    {"actionViewMessages", 1531, "ViewMessages 0 0"},
    {"actionFind", 2500, "FocusSearch 0 0"},
    {"actionBackupCenter", 2501, "BackupRestoreCenter 0 0"},
    {"actionImportPrevious", 2503, "ImportFromPrevious 0 0"},
    {"actionExportSettings", 2505, "ImportExportSettings 2 0"},
    {"actionImportSettings", 2506, "ImportExportSettings 1 0"},
    {"actionCustomImport", 2507, "ImportExportSettings 3 0"},
    {"actionLoginDialog", 2508, "LoginDialog 0 0"},
    {"actionUndelete", 2509, "GridCommand 70 0"},
    {"actionDeleteAll", 2510, "GridCommand 70 1"},
    {"actionDisplayCurrency", 2513, "DisplayCurrency 0 0"},
    {"actionMoveToFile", 2520, "MoveToFile 0 0"},
    {"actionBackup", 2528, "Backup 0 0"},
    {"actionExit", 57665, "Exit 0 0"},
};

// The window's command object is swapped for a recorder, and then every table row is triggered
// once and must reach exactly its own handler.
TEST_F(MainCommandsTest, EveryCommandIsANamedActionThatReachesItsHandler) {
    // The reference is taken before the move because ReplaceCommands takes ownership, and the test
    // still has to read the recorded calls.
    auto recorder = std::make_unique<RecordingCommands>(*window);
    RecordingCommands& rec = *recorder;
    window->ReplaceCommands(std::move(recorder));
    for (const auto& row : kCommandRows) {
        SCOPED_TRACE(row.action);
        QAction* a = Named(row.action);
        if (!a)
            continue;
        EXPECT_EQ(a->data().toInt(), row.id);
        // Cleared before each trigger, so the comparison shows both which handler ran and that
        // only one ran.
        rec.calls.clear();
        a->trigger();
        EXPECT_EQ(rec.calls, std::vector<std::string>{row.handler});
    }
    // Favourites entries, and the two ids that do nothing.
    rec.calls.clear();
    // Favourite ids count from 49152: 49152 + 7 reaches Favourite 7, and 59152 is 49152 + 10000,
    // the last id accepted. 59153 is refused, and 1488 and 57670 are accepted without reaching any
    // handler.
    EXPECT_TRUE(window->OnCommand(49152 + 7));
    EXPECT_TRUE(window->OnCommand(59152));
    EXPECT_TRUE(window->OnCommand(1488));
    EXPECT_TRUE(window->OnCommand(57670));
    EXPECT_FALSE(window->OnCommand(59153));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Favourite 7 0", "Favourite 10000 0"}));
    // The accelerators reach the same handlers.
    rec.calls.clear();
    // Each accelerator's name carries the command id it runs, and each must reach the same handler
    // as that command's menu action.
    for (const char* name : {"accel1010-9", "accel1334-11", "accel1351-5"}) Named(name)->trigger();
    EXPECT_EQ(rec.calls,
              (std::vector<std::string>{"SynchronizeClock 0 0", "GridCommand 73 0", "ShowSecondPane 1351 0"}));
}

TEST_F(MainCommandsTest, MenusAndStripsHoldTheCommands) {
    // The strip of menu buttons; only its buttons with a menu are walked, and what they hold fills
    // `reachable`.
    CIToolBar* menuStrip = window->Strip(1050);
    ASSERT_NE(menuStrip, nullptr);
    EXPECT_EQ(menuStrip->Order(), (std::vector<int>{131, 147, 132, 148, 1012, 129, 134, 135}));
    std::map<int, QAction*> reachable;
    for (int id : menuStrip->Order()) {
        QToolButton* b = menuStrip->Button(id);
        ASSERT_NE(b, nullptr) << id;
        // The 1100-wide window leaves room for every menu button, so none is hidden by the strip's
        // fitting rule.
        EXPECT_TRUE(b->isVisible()) << id;
        if (b->menu())
            Walk(b->menu(), reachable);
    }
    EXPECT_EQ(menuStrip->Button(129)->toolTip(), "Change current view");
    // The strip of action buttons, in its left-to-right order.
    EXPECT_EQ(window->Strip(1053)->Order(), (std::vector<int>{1522, 1528, 1006, 1125, 1012, 1010, 1015, 1018}));
    EXPECT_EQ(window->Strip(1053)->Button(1006)->toolTip(), "Refresh all items");
    // The strip that replaces the action strip in the Deleted view: Undelete, Delete and Delete
    // All.
    EXPECT_EQ(window->DeleteStrip()->Order(), (std::vector<int>{2509, 1125, 2510}));
    EXPECT_EQ(window->DeleteStrip()->Button(2510)->toolTip(), "Delete All items");
    // Both pane strips carry the same three pane switches as checkable buttons.
    for (int strip : {1057, 1058}) {
        EXPECT_EQ(window->Strip(strip)->Order(), (std::vector<int>{1350, 1351, 1352}));
        EXPECT_TRUE(window->Strip(strip)->Button(1350)->isCheckable());
    }
    EXPECT_EQ(window->Strip(1058)->Spacing(), 1);
    // Every menu command is in a menu; the rest sit on buttons, the tray or the
    // search menu, or come with the grid's own entries of the Auction menu,
    // which need a selection (MainWindowPanesTest).
    const std::set<int> elsewhere = {1003, 1129, 1489, 1517, 1523, 1012, 2509, 2510, 1520};
    // These come with the grid's Auction menu entries, which appear only with a selection.
    const std::set<int> gridEntries = {1522, 1524, 1526, 1334, 1528};
    for (const auto& row : kCommandRows) {
        // Any row that is in neither set must have turned up somewhere in the walked menus.
        if (!elsewhere.count(row.id) && !gridEntries.count(row.id)) {
            EXPECT_TRUE(reachable.count(row.id)) << row.action;
        }
    }
    // Each command sits in the menus once (the views submenus number their own entries).
    std::map<int, int> entries;
    // Held in a std::function so the lambda can call itself for submenus. It emits no aboutToShow,
    // because the menus were already filled by the walk above.
    std::function<void(QMenu*)> count = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                count(a->menu());
            else if (!a->isSeparator() && a->data().toInt() < kSelectOnlyFirst)
                ++entries[a->data().toInt()];
        }
    };
    for (int id : menuStrip->Order())
        if (QMenu* menu = menuStrip->Button(id)->menu())
            count(menu);
    // An id counted twice would mean one command appears under two menu entries.
    for (const auto& [id, n] : entries)
        EXPECT_EQ(n, 1) << id;
    // "Select Only" and "Refresh Only" list the views by their place in the views list.
    EXPECT_TRUE(reachable.count(kSelectOnlyFirst + 1));   // Open auctions
    EXPECT_TRUE(reachable.count(kSelectOnlyFirst + 16));  // Buy It Now only
    EXPECT_FALSE(reachable.count(kSelectOnlyFirst + 14));  // Deleted
    // The Refresh Only list reaches view 7 and no further.
    EXPECT_TRUE(reachable.count(kRefreshOnlyFirst + 7));
    EXPECT_FALSE(reachable.count(kRefreshOnlyFirst + 8));  // stops before Closed auctions
    std::vector<int> routed;
    // With the hook replaced, a view entry's id must arrive unchanged, and this time it does not
    // go through the recorder of command handlers.
    window->Commands().hooks.gridMenuCommand = [&](int id) { routed.push_back(id); };
    reachable.at(kSelectOnlyFirst + 3)->trigger();
    EXPECT_EQ(routed, std::vector<int>{kSelectOnlyFirst + 3});

    // Screenshots only; nothing below is checked.
    qv::test::SaveScreenshot(*window, "MainWindowStrips");
    for (int id : menuStrip->Order()) {
        QToolButton* b = menuStrip->Button(id);
        if (!b->menu())
            continue;
        // Each menu is popped up under its button, given a pass of the event loop so it can be
        // laid out and drawn, captured, and hidden again.
        b->menu()->popup(b->mapToGlobal(QPoint(0, b->height())));
        QApplication::processEvents();
        qv::test::SaveScreenshot(*b->menu(), "MainMenu" + b->text().toStdString());
        b->menu()->hide();
    }
}

// The check marks are set when a menu is about to show, so the signal is emitted again after every
// change of state before the marks are read.
TEST_F(MainCommandsTest, ViewMenuAndSearchMenuShowTheirStates) {
    QMenu* view = window->findChild<QMenu*>("menuView");
    ASSERT_NE(view, nullptr);
    // Picks the log pane as the bottom pane, so only the log entry of the View menu is checked.
    window->ShowSecondPane(1350, true);
    emit view->aboutToShow();
    EXPECT_TRUE(Named("actionViewLog")->isChecked());
    EXPECT_FALSE(Named("actionViewBrowser")->isChecked());
    EXPECT_FALSE(Named("actionShowGridImages")->isChecked());
    TheGlobals().showInCurrency = 1;
    emit view->aboutToShow();
    EXPECT_TRUE(Named("actionDisplayCurrency")->isChecked());
    // Globals live for the whole process, so the value is set back for later tests.
    TheGlobals().showInCurrency = 0;

    QMenu* search = window->findChild<QMenu*>("menuSearch");
    TheGlobals().findCurrentView = 1;
    emit search->aboutToShow();
    EXPECT_TRUE(Named("actionSearchCurrentView")->isChecked());
    Named("actionSearchCurrentView")->trigger();  // toggles the option and stores it at once
    EXPECT_EQ(TheGlobals().findCurrentView.load(), 0);
    // The default of 1 means a result of 0 can only come from a value that was written.
    EXPECT_EQ(ReadSettingInt("Options\\Advanced", "FindCurrentView", 1), 0);
    emit search->aboutToShow();
    EXPECT_FALSE(Named("actionSearchCurrentView")->isChecked());
}

// The three pane commands pick which pane fills the bottom of the splitter; choosing the pane
// already shown collapses it, and the strips' checks follow the choice.
TEST_F(MainCommandsTest, PaneCommandsToggleAndCollapse) {
    CSSplitter* splitter = window->Splitter();
    window->OnCommand(1350);
    EXPECT_EQ(window->SecondSel(), 1350);
    EXPECT_FALSE(splitter->Collapsed());
    // The log command places the log pane as the splitter's bottom window.
    EXPECT_EQ(splitter->BottomWindow(), window->LogPane());
    EXPECT_TRUE(window->Strip(1057)->IsChecked(1350));
    EXPECT_TRUE(window->Strip(1058)->IsChecked(1350));
    window->OnCommand(1350);  // the same pane again collapses it
    EXPECT_EQ(window->SecondSel(), 0);
    EXPECT_TRUE(splitter->Collapsed());
    EXPECT_FALSE(window->Strip(1057)->IsChecked(1350));
    // No browser window in the main window: F6 collapses the bottom pane.
    window->OnCommand(1350);
    window->OnCommand(1351);
    EXPECT_EQ(window->SecondSel(), 0);
    EXPECT_TRUE(splitter->Collapsed());
    // The details pane does open, in splitter slot 2.
    window->OnCommand(1352);
    EXPECT_EQ(window->SecondSel(), 1352);
    EXPECT_EQ(splitter->Slot(), 2);
    // The pane strip's button runs the same command.
    window->Strip(1057)->Button(1350)->click();
    EXPECT_EQ(window->SecondSel(), 1350);
    EXPECT_TRUE(window->Strip(1057)->IsChecked(1350));
    EXPECT_FALSE(window->Strip(1057)->IsChecked(1352));
}

// A view-changed message sent to the window's message target swaps the action strip for the delete
// strip when the view is Deleted, and swaps them back for any other view, here Won.
TEST_F(MainCommandsTest, DeletedViewShowsTheDeleteStrip) {
    ViewFilter deleted{1, VIEWID_DELETED, -1, 0, 0};
    // Buffer the send fills; the test does not read it.
    STR_MESSAGE record;
    ::SendStrMessage(&record, window->MessageTarget(), UIK_VIEW_CHANGED, &deleted, 0);
    EXPECT_TRUE(window->DeleteStrip()->isVisible());
    EXPECT_FALSE(window->Strip(1053)->isVisible());
    qv::test::SaveScreenshot(*window, "MainWindowDeletedView");
    ViewFilter won{1, VIEWID_WON, -1, 0, 0};
    ::SendStrMessage(&record, window->MessageTarget(), UIK_VIEW_CHANGED, &won, 0);
    EXPECT_FALSE(window->DeleteStrip()->isVisible());
    EXPECT_TRUE(window->Strip(1053)->isVisible());
}

TEST_F(MainCommandsTest, ClockCommandShowsItsTextsAndLogsTheResult) {
    // A log opened in the temporary home, so the log entry written by the command can be read
    // back.
    CManagerLog log;
    log.Open(home.Root().string());
    CMainCommands& c = window->Commands();
    std::vector<int> clockSets;
    // The read reports a 5 second difference found in 250 ms; the 250 ms shows up in the log
    // status as "0.25 sec.".
    c.ports.synchronizeClock = [](int* difference, int* ms) {
        *difference = 5;
        *ms = 250;
        return true;
    };
    // The read did not set the computer's clock, so the command has to set it itself through
    // setComputerClock.
    c.ports.clockWasSet = [] { return false; };
    c.ports.setComputerClock = [&](std::string*) {
        clockSets.push_back(1);
        return true;
    };
    TheGlobals().synchronizeClock = 1;
    TheGlobals().useEBayTimeServer = 1;
    window->OnCommand(1010);
    ASSERT_GE(log.EntryCount(), 1u);
    const CLogItem* entry = log.Entries().back();
    EXPECT_STREQ(entry->text, "Synchronizing with eBay time : 5 s difference.");
    EXPECT_STREQ(entry->status, "res=1 (0.25 sec.)");
    EXPECT_EQ(entry->kind, LOG_SYSTEM);
    // The clock is set beside the window.
    ASSERT_TRUE(c.WaitClockSetting(10000));
    EXPECT_EQ(clockSets.size(), 1u);

    // The clock set itself, or the option off: nothing more is set.
    c.ports.clockWasSet = [] { return true; };
    window->OnCommand(1010);
    TheGlobals().synchronizeClock = 0;
    c.ports.clockWasSet = [] { return false; };
    window->OnCommand(1010);
    // Waiting here covers both commands before it; neither may have added a setting.
    ASSERT_TRUE(c.WaitClockSetting(10000));
    EXPECT_EQ(clockSets.size(), 1u);
    TheGlobals().synchronizeClock = 1;

    // A failed read shows the failure text, trailing space included, in the right-hand status
    // field.
    c.ports.synchronizeClock = [](int*, int*) { return false; };
    window->OnCommand(1010);
    EXPECT_EQ(window->StatusRight()->text().toStdString(), "Unable to synchronize clock ");
    ASSERT_TRUE(c.WaitClockSetting(10000));
    // Set back so later tests start with the eBay time server off.
    TheGlobals().useEBayTimeServer = 0;

    // The third argument picks eBay or official time. A difference of 1 or -1 is left out of the
    // text, while -2 is written out with its sign.
    EXPECT_EQ(ClockResultText(true, 1, true), "Synchronizing with eBay time ");
    EXPECT_EQ(ClockResultText(true, -1, false), "Synchronizing with official time ");
    EXPECT_EQ(ClockResultText(true, -2, false), "Synchronizing with official time : -2 s difference.");
}

// When the reading could not set the computer's clock, the command sets it
// itself: eBay's clock then runs on a pair taken against the clock just set,
// so it stays eBay's true time.
TEST_F(MainCommandsTest, ClockCommandKeepsEbaysClockTrueAcrossItsOwnSetting) {
    // The fake clock starts at a fixed millisecond count, and the command's own setting moves it
    // through the setter below.
    qv::FakeClock clock(1'797'364'805'000);
    qv::ScopedClock scoped(clock);
    CEbayTime ebayTime;
    int64_t behindSeconds = 0;
    CMainCommands& c = window->Commands();
    // Each read measures eBay as running `behindSeconds` ahead of the computer and reports that
    // same difference.
    c.ports.synchronizeClock = [&](int* difference, int* ms) {
        ebayTime.SetMeasured(CTime::GetCurrentTime() + behindSeconds, 1, 0, 0, static_cast<int>(behindSeconds));
        *difference = static_cast<int>(behindSeconds);
        *ms = 0;
        return true;
    };
    c.ports.clockWasSet = [] { return false; };
    // The time service steps the computer's clock by what it is asked.
    SetPcTimeSetter([&clock](CTime target, CTime now, bool) {
        clock.SetNowMs(clock.NowMs() + (target - now) * 1000);
        return true;
    });
    TheGlobals().synchronizeClock = 1;
    // One small gap of 15 s and one large gap of 20 minutes.
    for (int64_t behind : {15, 20 * 60}) {
        SCOPED_TRACE(behind);
        behindSeconds = behind;
        // eBay's time in ms at the moment of the command; the computer's clock must land on it.
        // Starting at 1'797'364'805'000 with 15 s behind gives 1'797'364'820'000.
        const int64_t ebayMs = clock.NowMs() + behind * 1000;
        window->OnCommand(1010);
        ASSERT_TRUE(c.WaitClockSetting(10000));
        EXPECT_EQ(ebayMs, clock.NowMs()) << "the computer's clock is set to eBay's";
        clock.Advance(60'000);
        CTime ebayNow;
        ebayTime.GetEbayNow(ebayNow);
        // A minute after the setting, eBay's clock must read the set time plus 60 s, for example
        // 1'797'364'880 s in the 15 s case, and must not have shifted again by the step the
        // command made.
        EXPECT_EQ(ebayMs / 1000 + 60, ebayNow.GetTime());
    }
    // Clears the setter so later tests do not move a fake clock that has already gone.
    SetPcTimeSetter({});
}

// The computer's clock runs three minutes fast; the command reads eBay's
// official page and sets the computer's clock right. Ten minutes later the
// page shows no time, and ten minutes after that it is honest again: eBay's
// clock stays true at each command, and so does the computer's.
TEST_F(MainCommandsTest, ClockCommandKeepsEbaysClockTrueAfterAPageWithoutTheTime) {
    qv::FakeClock clock(1'797'364'805'000);
    qv::ScopedClock scoped(clock);
    // Starts from an empty official-time record, so nothing kept from earlier tests is taken into
    // account.
    ResetOfficialTimeRecord();
    CEbayTime ebayTime;
    // eBay's clock runs with the computer's ticks, three minutes behind its wall clock.
    const int64_t ebayAtStart = clock.NowMs() - 180'000;
    const uint64_t tickAtStart = clock.TickMs();
    // The truth is counted from TickMs and not from NowMs, so the computer's clock can be wrong,
    // and be set, while the truth is unaffected.
    const auto truthMs = [&] { return ebayAtStart + static_cast<int64_t>(clock.TickMs() - tickAtStart); };
    bool honest = true;
    CMainCommands& c = window->Commands();
    c.ports.synchronizeClock = [&](int* difference, int* ms) {
        // The page without the time has the usual layout, but "soon" stands where the time would
        // be.
        std::string page = honest ? fakes::OfficialTimePage(truthMs())
                                  : std::string("<html><body><p>The official eBay Time is now:</p><p "
                                                "class=\"currTime\"><b>soon</b></p></body></html>");
        ParseOfficialTimePage(page, ebayTime, 1, 0);
        *difference = ebayTime.Get().lastDiff;
        *ms = 0;
        // The result is whether the parse left eBay's clock synchronized, so the page without the
        // time reports the state the earlier reading left.
        return ebayTime.IsSynchronized();
    };
    SetPcTimeSetter([&clock](CTime target, CTime now, bool) {
        clock.SetNowMs(clock.NowMs() + (target - now) * 1000);
        return true;
    });
    TheGlobals().synchronizeClock = 1;
    // Runs the honest page, then the page without the time, then the honest page again, with ten
    // minutes on the clock after each command.
    for (bool pageHonest : {true, false, true}) {
        SCOPED_TRACE(pageHonest ? "honest page" : "page without the time");
        honest = pageHonest;
        window->OnCommand(1010);
        ASSERT_TRUE(c.WaitClockSetting(10000));
        CTime ebayNow;
        ebayTime.GetEbayNow(ebayNow);
        // Times are compared in whole seconds, so a tolerance of 1000 ms allows for the rounding.
        EXPECT_LE(std::llabs(ebayNow.GetTime() * 1000 - truthMs()), 1000);
        EXPECT_LE(std::llabs(clock.NowMs() - truthMs()), 1000) << "the computer's clock";
        clock.Advance(600'000);
    }
    SetPcTimeSetter({});
}

// eBay's clock is read off the window's thread: while the read waits on the
// network the window still handles what is posted to it, and the command ends
// with the read's result.
TEST_F(MainCommandsTest, ClockCommandKeepsTheWindowAnsweringWhileEbaysClockIsRead) {
    // The port queues a call onto the window and waits up to five seconds for it to run. It can
    // run only if the window's thread is free while the read goes on.
    std::mutex mutex;
    std::condition_variable answered;
    bool windowAnswered = false, sawAnswerDuringRead = false;
    window->Commands().ports.synchronizeClock = [&](int* difference, int* ms) {
        QMetaObject::invokeMethod(
            window.get(),
            [&] {
                std::lock_guard lock(mutex);
                windowAnswered = true;
                answered.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(mutex);
        // A window blocked in this read would answer only after it: the wait then ends unanswered.
        sawAnswerDuringRead = answered.wait_for(lock, std::chrono::seconds(5), [&] { return windowAnswered; });
        *difference = 0;
        *ms = 10;
        return false;
    };
    // The checks follow OnCommand directly, so the command must return only after the read has
    // ended and its failure has been shown.
    window->OnCommand(1010);
    EXPECT_TRUE(sawAnswerDuringRead);
    EXPECT_EQ(window->StatusRight()->text().toStdString(), "Unable to synchronize clock ");
}

// Suspend is held back for a snipe 300 s away and carried out for one 900 s away and for the zero
// case.
TEST_F(MainCommandsTest, SuspendWaitsForANearSnipe) {
    std::vector<int> suspends;
    window->Commands().ports.suspend = [&](std::string*) {
        suspends.push_back(1);
        return true;
    };
    engine.snipeIn = 300;  // five minutes before a snipe
    window->OnCommand(1378);
    EXPECT_TRUE(suspends.empty());
    engine.snipeIn = 900;
    window->OnCommand(1378);
    engine.snipeIn = 0;
    window->OnCommand(1378);
    EXPECT_EQ(suspends.size(), 2u);
}

// A successful and a failed backup each give their message. The bug-report command asks an
// OK/Cancel question. The backup centre exits to its companion program only after a yes.
TEST_F(MainCommandsTest, QuestionsBoxesAndTheBackupCentre) {
    CMainCommands& c = window->Commands();
    bool backedUp = true;
    c.ports.backup = [&] { return backedUp; };
    window->OnCommand(2528);
    backedUp = false;
    window->OnCommand(2528);
    EXPECT_EQ(ask.messages, (std::vector<std::string>{"Backup completed successfully.", "Error BackUp!"}));

    window->OnCommand(1340);
    ASSERT_EQ(ask.questions.size(), 1u);
    // Only the first 41 characters, the question's opening sentence, are compared.
    EXPECT_EQ(ask.questions[0].substr(0, 41), "Are you having auction-specific problems?");
    EXPECT_EQ(ask.questions[0].substr(ask.questions[0].size() - 3), "|ok");

    std::vector<std::string> exits;
    c.ports.exitTo = [&](const std::string& companion) { exits.push_back(companion); };
    ask.answer = false;
    window->OnCommand(2501);
    EXPECT_TRUE(exits.empty());
    ask.answer = true;
    window->OnCommand(2501);
    EXPECT_EQ(exits, std::vector<std::string>{"Cindervault"});
    EXPECT_NE(ask.questions.back().find("Program needs to close to initiate the QV Backup/Restore."),
              std::string::npos);

    // The display currency: without one chosen, the balloon; with one, the setting toggles.
    TheGlobals().displayCurrency = 0;
    window->OnCommand(2513);
    EXPECT_EQ(window->LastBalloon(), "Please choose currency in Options -> General -> Show in.");
    EXPECT_EQ(window->CheckDisplayCurrencySet(), 0);

    // The About box: the version line and the maker's link.
    std::string version, link;
    // The About box labels are found by control id: 1273 holds the version line and 1403 holds the
    // link.
    ask.shown = [&](QDialog& box) {
        version = static_cast<QLabel*>(FindControl(&box, 1273))->text().toStdString();
        link = static_cast<QLabel*>(FindControl(&box, 1403))->text().toStdString();
        qv::test::SaveScreenshot(box, "AboutBox");
    };
    window->OnCommand(256);
    EXPECT_EQ(version, "Quorvane version " + GetProgramVersionText());
    // rfind from position 0 returns 0 only when the link text starts with an https anchor.
    EXPECT_EQ(link.rfind("<a href='https://", 0), 0u);
}

// Only http and https addresses are opened, in any letter case. A space becomes %20 and "&amp;"
// becomes "&"; every other scheme, a bare path and an empty text give an empty result.
TEST_F(MainCommandsTest, FavouriteAddressesOpenOnlyForTheWeb) {
    const struct {
        const char* stored;
        const char* opened;
    } cases[] = {
        {"https://www.ebay.com/sch/i.html?_nkw=brass lamp&amp;_sop=1",
         "https://www.ebay.com/sch/i.html?_nkw=brass%20lamp&_sop=1"},
        {"HTTP://www.ebay.co.uk/sch/i.html", "HTTP://www.ebay.co.uk/sch/i.html"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"/usr/bin/xterm", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FavouriteAddress(c.stored), c.opened) << c.stored;
}

// The search box runs its find from a timer checked against the fake clock, and it searches only
// once the typing has paused. It must not search after 300 ms, must search after 601 ms, and must
// not search the same text twice.
TEST_F(MainCommandsTest, SearchWaitsForTheLastKeyAndClearsAtOnce) {
    qv::FakeClock clock;
    qv::ScopedClock scoped(clock);
    CEditSearch box;
    std::vector<std::string> searched;
    std::vector<bool> again;
    std::vector<bool> clearShown;
    box.SetFinder(
        [&](const std::string& text, bool searchAgain) {
            searched.push_back(text);
            again.push_back(searchAgain);
            return true;
        },
        [] {});
    box.SetClearFindButton([&](bool show) { clearShown.push_back(show); });
    box.show();
    box.setFocus();
    // Activating the window lets the box really get focus. The timer is checked only after the box
    // reports focus, waiting up to 2000 ms.
    QApplication::setActiveWindow(&box);
    QV_WAIT_UNTIL(box.HasFocusFlag(), 2000);
    EXPECT_TRUE(box.TimerActive());
    QTest::keyClicks(&box, "abc");
    EXPECT_TRUE(searched.empty());  // not per key
    clock.Advance(300);
    box.OnTimer();
    EXPECT_TRUE(searched.empty());
    clock.Advance(301);
    box.OnTimer();
    EXPECT_EQ(searched, std::vector<std::string>{"abc"});
    EXPECT_FALSE(again.back()) << "typing skips a text that is searched already";
    // A further tick with the text unchanged starts no second search.
    box.OnTimer();
    EXPECT_EQ(searched.size(), 1u);
    box.clear();  // emptied: searched at once, "Clear find" hidden
    EXPECT_EQ(searched.back(), "");
    EXPECT_EQ(clearShown.back(), false);
    // Long texts and pattern characters go to the find as they are.
    const std::string odd = std::string(10000, 'x') + ".*[(\\";
    box.setText(QString::fromStdString(odd));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(searched.back(), odd);
    EXPECT_TRUE(again.back()) << "Enter searches even an unchanged text";
    // ClearFind empties the box, stops its timer and leaves the "Search" placeholder showing.
    box.ClearFind();
    EXPECT_FALSE(box.TimerActive());
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_EQ(box.placeholderText(), "Search");
}

TEST_F(MainCommandsTest, StripButtonsShowTheProgramsOwnIconsWithoutAnIconTheme) {
    // With a theme present, the buttons could show theme icons and the program's own drawing would
    // not be tested.
    ASSERT_FALSE(QIcon::hasThemeIcon("view-refresh")) << "this test needs no icon theme";
    int buttons = 0;
    for (int strip : {1053, 1057, 1058}) {
        for (int id : window->Strip(strip)->Order()) {
            SCOPED_TRACE(std::to_string(strip) + " " + std::to_string(id));
            QToolButton* b = window->Strip(strip)->Button(id);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->isVisible());
            EXPECT_FALSE(b->toolTip().isEmpty());
            EXPECT_FALSE(b->icon().isNull());
            // Drawn, not merely set: some pixels of the 16 x 16 picture are opaque.
            const QImage picture = b->icon().pixmap(16, 16).toImage();
            int opaque = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) opaque += qAlpha(picture.pixel(x, y)) > 128;
            EXPECT_GT(opaque, 20);
            ++buttons;
        }
    }
    // 8 buttons on the action strip and 3 on each pane strip make 14.
    EXPECT_EQ(buttons, 14);
    // A name the program draws none for is left to the theme: no icon.
    EXPECT_TRUE(ProgramIcon("no-such-icon").isNull());
}

// Arguments are the total height, the bottom pane height, the two minimums and the bar. A bottom
// of -1, and bottoms that would leave the top under 120, all put the line at the minimum top of
// 120.
TEST(SplitterRules, LineAndStoredHeightsAreClamped) {
    // total 500, minimum top 120, minimum bottom 40, bar 3.
    const struct {
        int bottom, line;
    } lines[] = {{80, 419}, {10, 460}, {1000, 120}, {-1, 120}, {380, 120}};
    for (const auto& c : lines) EXPECT_EQ(SplitLinePosition(500, c.bottom, 120, 40, 3), c.line) << c.bottom;
    const struct {
        int stored, used;
    } heights[] = {{-1, -1}, {-5, 0}, {0, 0}, {200, 200}, {5000, 600}};
    // -1 is kept as it is, other negatives become 0, and anything over the limit of 600 becomes
    // 600.
    for (const auto& c : heights) EXPECT_EQ(ClampStoredHeight(c.stored, 600), c.used) << c.stored;
}

TEST(ToolBarLayout, LeftButtonsThatDoNotFitAreHidden) {
    // Strip 200 wide, spacing 6: right-aligned 50 at 149..199; left ones from 2.
    const auto places = LayoutToolBar({60, 60, 50, 60}, {false, false, true, false}, 200, 6);
    EXPECT_EQ(places[2].x, 149);
    EXPECT_EQ(places[0].x, 2);
    EXPECT_TRUE(places[0].shown);
    EXPECT_EQ(places[1].x, 68);
    EXPECT_TRUE(places[1].shown);  // ends at 128, left of 149
    EXPECT_EQ(places[3].x, 134);
    EXPECT_FALSE(places[3].shown);
}

// A strip disables a button by id and ignores an id it does not hold. It swaps Bid for Multiple
// Bid in the same place, and a button the strip is too narrow for is both hidden and disabled.
TEST_F(MainCommandsTest, StripButtonsHideDisableAndReplace) {
    CIToolBar* actions = window->Strip(1053);
    actions->EnableButton(1528, false);
    EXPECT_FALSE(actions->Button(1528)->isEnabled());
    actions->EnableButton(4242, false);  // not in the strip: nothing
    actions->ReplaceButton(1522, 1520);
    EXPECT_EQ(actions->Order().front(), 1520);
    EXPECT_EQ(actions->Button(1520)->text(), "Multiple Bid");
    actions->resize(60, actions->height());
    EXPECT_FALSE(actions->Button(1018)->isVisible());
    EXPECT_FALSE(actions->Button(1018)->isEnabled());
}

}  // namespace

namespace {

// A double-click on a found item's Flag cell asks through the flag dialog; nothing else is flagged.
TEST_F(MainCommandsTest, ImportFlagCellAsksThroughTheFlagDialog) {
    // The hook picks the flag whose entry carries 3 and accepts, so ChooseFlag returns 3; the next
    // hook rejects, and ChooseFlag returns -1.
    qv::test::WhenShown<CDlgFlags>([](CDlgFlags* d) {
        QTreeWidget* list = d->List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 3) {
                list->setCurrentItem(list->topLevelItem(i));
                list->topLevelItem(i)->setSelected(true);
            }
        qv::test::SaveScreenshot(*d, "ImportFlagDialog");
        d->accept();
    });
    EXPECT_EQ(window->Imports()->ChooseFlag(window.get()), 3);
    qv::test::WhenShown<CDlgFlags>([](CDlgFlags* d) { d->reject(); });
    EXPECT_EQ(window->Imports()->ChooseFlag(window.get()), -1);
}

}  // namespace
