// The auction grid's commands over fixture auctions: the delete question and
// what deleting, restoring and the "Deleted" view do; the keyboard and click
// tables; refresh batches; the context menu and its bid groups; the header's
// sort menu; copying item numbers; opening many pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <memory>

#include "controls/BaseWnd.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/MainWindowServices.h"
#include "core/QVArray.h"
#include "core/TempHome.h"
#include "core/UserFile.h"
#include "dialogs/DialogMessages.h"
#include "engine/ManagerAuctions.h"
#include "engine/RequestTypes.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnSet.h"
#include "mainwindow/GridColumns.h"
#include "mainwindow/GridCommandLogic.h"
#include "support/QtTestSupport.h"

namespace {

// Stands in for the request queue: each AddRequest is kept with its type, priority and auction in
// call order and reported as accepted, so a test can read what a grid command queued without
// running any request.
class RecordingQueue : public IAuctionRequestQueue {
public:
    bool AddRequest(int, int type, CAuctionItem* a, qv::MessageTarget*, int priority, int, int, int, int,
                    const std::vector<RequestLink>&, uint64_t) override {
        requests.push_back({type, priority, a});
        return true;
    }
    // The bid queries report nothing queued and drop nothing, so the grid sees no queued bid work
    // on any fixture auction.
    bool IsBidQueued(CAuctionItem*, int) override { return false; }
    int CountGroupBidRequests(int, CAuctionItem*) override { return 0; }
    int DropBidRequests(CAuctionItem*) override { return 0; }
    // One recorded call; auction is the pointer the grid passed, compared by identity against the
    // fixture's auctions.
    struct Request {
        int type, priority;
        CAuctionItem* auction;
    };
    std::vector<Request> requests;
};

// Records the flag presets instead of running the dialog.
class FlagGrid : public CAuctionListGtrl {
public:
    // Each preset is kept before the real dialog runs, so a test can see how many times a key
    // opened the dialog and with which presets; the result is still the base class's.
    bool ShowFlagsDialog(int preset) override {
        presets.push_back(preset);
        return CAuctionListGtrl::ShowFlagsDialog(preset);
    }
    std::vector<int> presets;
};

// The main window as the grid's message target: answers "New bid group" with a group.
class MainStandIn : public CBaseWnd {
public:
    // Members are built before the constructor body runs, so widget already exists when it is
    // attached as this window.
    MainStandIn() { AttachWindow(&widget); }
    // The group id handed back for the next "New bid group" request; 0 makes the grid treat the
    // request as cancelled.
    int newGroup = 0;
    int asked = 0;

protected:
    // Only the message carrying this wParam is answered here: it is counted, its string payload is
    // released by this receiver, and newGroup is returned; every other message goes to the base
    // window.
    qv::LRESULT OnWindowMessage(const qv::Message& message) override {
        if (message.msg == MSG_UI_MESSAGE && message.wParam == 23) {
            ++asked;
            ReleaseStrMessage(reinterpret_cast<STR_MESSAGE*>(message.lParam));
            return newGroup;
        }
        return CBaseWnd::OnWindowMessage(message);
    }

private:
    QWidget widget;
};

// Items 101 to 121 titled "Item 1" to "Item 21": at twenty items every line is listed with no dot
// lines, and at twenty-one the text is the twenty-item text plus four dot lines and the last item.
TEST(GridCommandLogic, DeleteQuestionListsTwentyThenTheEllipsisAndTheLast) {
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 1; i <= 21; ++i) items.emplace_back(std::to_string(100 + i), "Item " + std::to_string(i));
    EXPECT_EQ(gridcmd::DeleteQuestion({items[0]}), "Would you like to remove item(s)?\r\n101 - Item 1");
    const std::vector<std::pair<std::string, std::string>> twenty(items.begin(), items.begin() + 20);
    const std::string t20 = gridcmd::DeleteQuestion(twenty);
    EXPECT_NE(t20.find("\r\n120 - Item 20"), std::string::npos);
    EXPECT_EQ(t20.find("\r\n."), std::string::npos) << "exactly twenty: no ellipsis";
    const std::string t21 = gridcmd::DeleteQuestion(items);
    EXPECT_EQ(t21, t20 + "\r\n.\r\n.\r\n.\r\n.\r\n121 - Item 21");
}

// Boundary cases: an open auction 60 to 3599 seconds from its end goes to Soon, while 59 seconds
// or an hour and more goes to Normal; a running request, an ended auction while everything is
// shown, or an auction that is not recent is skipped.
TEST(GridCommandLogic, RefreshBatchesByTimeLeftAndWhatIsSkipped) {
    using gridcmd::RefreshBatch;
    const struct {
        bool recent;
        int request;
        int state;
        bool allShown;
        long long secondsLeft;
        RefreshBatch batch;
    } cases[] = {
        {true, 0, STATE_OPEN, false, 30 * 60, RefreshBatch::Soon},
        {true, 0, STATE_OPEN, false, 24 * 3600, RefreshBatch::Normal},
        {true, 0, STATE_OPEN, false, 59, RefreshBatch::Normal},        // under a minute
        {true, 0, STATE_OPEN, false, 60, RefreshBatch::Soon},
        {true, 0, STATE_OPEN, false, 3599, RefreshBatch::Soon},
        {true, 0, STATE_OPEN, false, 3600, RefreshBatch::Normal},      // an hour away
        {true, 0, STATE_WON, false, -600, RefreshBatch::Normal},       // ended
        {true, 0, STATE_WON, true, -600, RefreshBatch::Skip},          // closed, refreshing all
        {true, 1, STATE_OPEN, false, 30 * 60, RefreshBatch::Skip},     // request running
        {false, 0, STATE_WON, false, -400 * 86400LL, RefreshBatch::Skip},  // long ended
    };
    // Several cases share a secondsLeft (30 minutes, -600), so a failure message may need the
    // case's other fields to tell them apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsLeft);
        EXPECT_EQ(gridcmd::ClassifyRefresh(c.recent, c.request, c.state, c.allShown, c.secondsLeft), c.batch);
    }
}

// The description column depends on whether the image was hit, the bid-group column acts only when
// the auction has a group, fees open only for a closed selling auction, and column -1 and the
// watchers column fall back to the title page.
TEST(GridCommandLogic, OpeningACellActsByItsColumn) {
    using gridcmd::OpenAction;
    const struct {
        int column;
        bool onImage;
        int state;
        bool group;
        OpenAction action;
    } cases[] = {
        {COL_ITEM_NUMBER, false, STATE_OPEN, false, OpenAction::ItemPage},
        {COL_FLAG, false, STATE_OPEN, false, OpenAction::FlagDialog},
        {COL_DESCRIPTION, true, STATE_OPEN, false, OpenAction::NotesDialog},
        {COL_DESCRIPTION, false, STATE_OPEN, false, OpenAction::TitlePage},
        {COL_SHIPPING, false, STATE_OPEN, false, OpenAction::ShippingDialog},
        {COL_BIDS, false, STATE_OPEN, false, OpenAction::BidHistory},
        {COL_SOLD, false, STATE_OPEN, false, OpenAction::BidHistory},
        {COL_SELLER, false, STATE_OPEN, false, OpenAction::SellerItems},
        {COL_BID_GROUP, false, STATE_OPEN, true, OpenAction::GroupDialog},
        {COL_BID_GROUP, false, STATE_OPEN, false, OpenAction::Nothing},
        {COL_NOTES, false, STATE_OPEN, false, OpenAction::NotesDialog},
        {COL_ITEM_COST, false, STATE_OPEN, false, OpenAction::ItemCostDialog},
        {COL_EBAY_FEES, false, STATE_CLOSED_SELLING, false, OpenAction::FeesPage},
        {COL_EBAY_FEES, false, STATE_WON, false, OpenAction::Nothing},
        {-1, false, STATE_OPEN, false, OpenAction::TitlePage},
        {COL_WATCHERS, false, STATE_OPEN, false, OpenAction::TitlePage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(gridcmd::OpenActionFor(c.column, c.onImage, c.state, c.group), c.action);
    }
}

// Eight open USD auctions numbered 300000000001 upward across three sellers, shown in the All
// view; the tests treat row r as auctions[r], so a selected row's item number is 300000000001 + r.
class GridCommands : public ::testing::Test {
protected:
    // The queue is attached to the manager before the grid is initialised; afterwards the page
    // opener and the dialog hook are replaced, so opened pages and questions are recorded instead
    // of shown.
    void SetUp() override {
        qv::test::EnsureQApplication();
        globals = std::make_unique<CGlobals>();
        globals->Init(nullptr, nullptr);
        manager = std::make_unique<CManagerAuctions>();
        manager->SetQueue(&queue);
        columns.LoadSettings();
        for (int i = 0; i < 8; ++i) {
            auto* a = new CAuctionItem();
            a->SetItemNumber(std::to_string(300000000001LL + i).c_str());
            a->SetTitle(("Fixture item " + std::to_string(i)).c_str());
            // i % 3 gives the sellers seller0, seller1 and seller2, which the page test counts.
            a->seller = "seller" + std::to_string(i % 3);
            a->state = STATE_OPEN;
            a->currencyId = CURRENCY_USD;
            // Auction i ends i + 1 days from now, so none is within the Soon window unless a test
            // moves its end.
            a->endTime = CTime::GetCurrentTime() + 86400 * (i + 1);
            manager->Add(a);
            auctions.push_back(a);
        }
        grid.resize(900, 300);
        grid.Initialise(main.MessageTarget(), manager.get(), &columns);
        ShowView(VIEW_ALL);
        grid.SetPageOpener([this](const std::string& address) { opened.push_back(address); });
        // Every question is recorded and answered with answer, which tests change to No to see a
        // refusal.
        SetDialogMessageHook([this](const QString& text, DialogMessageKind) {
            questions.push_back(text.toStdString());
            return answer;
        });
    }
    // The hook is reset so later tests see the real dialogs, and the grid is detached before the
    // lists are emptied; the group manager comes from GetGroupManager, so its groups are deleted
    // here for the next test.
    void TearDown() override {
        SetDialogMessageHook({});
        manager->SetGridWnd(nullptr);
        manager->RemoveAllItems(true);
        manager->DeletedList().DeleteAllObjects();
        manager->RemovedList().DeleteAllObjects();
        GetGroupManager().DeleteAllObjects();
    }
    void ShowView(int view) {
        ViewFilter f;
        f.mask = 1;
        f.viewId = view;
        grid.ApplyViewFilter(f);
    }
    // The selection is cleared first, so exactly the listed rows end up selected.
    void Select(std::initializer_list<int> rows) {
        grid.ClearSelection();
        for (int r : rows) grid.SelectItem(r, true, false);
    }
    std::vector<std::string> SelectedNumbers() {
        CQVArray list;
        grid.GetSelectedAuctions(list);
        std::vector<std::string> out;
        for (CObject* o : list) out.push_back(static_cast<CAuctionItem*>(o)->itemNumber.str());
        return out;
    }

    // Declared first because members are built in declaration order: the application must exist
    // before the widget members main and grid are constructed.
    struct QtApp {
        QtApp() { qv::test::EnsureQApplication(); }
    } app;
    TempHome home;
    std::unique_ptr<CGlobals> globals;
    std::unique_ptr<CManagerAuctions> manager;
    RecordingQueue queue;
    CGridHeaderManager columns;
    MainStandIn main;
    FlagGrid grid;
    std::vector<CAuctionItem*> auctions;
    std::vector<std::string> opened;
    std::vector<std::string> questions;
    // Yes by default, so delete commands go through unless a test sets No.
    int answer = QMessageBox::Yes;
};

// Row 2 holds 300000000003; the question lists it, and after Yes it leaves the main list for the
// deleted list, leaving seven rows.
TEST_F(GridCommands, DeleteKeyAsksAndMovesTheAuctionToTheDeletedList) {
    Select({2});
    QTest::keyClick(&grid, Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Would you like to remove item(s)?\r\n300000000003 - Fixture item 2");
    EXPECT_EQ(grid.GetItemCount(), 7);
    EXPECT_EQ(manager->DeletedList().IndexOf(auctions[2]), 0);
    EXPECT_EQ(manager->IndexOf(auctions[2]), -1);
    // After the delete, row 2 holds 300000000004 and stays selected.
    EXPECT_EQ(SelectedNumbers(), std::vector<std::string>{"300000000004"}) << "the next row takes its place";

    // No keeps everything.
    answer = QMessageBox::No;
    Select({0});
    // With No, DeleteItems returns false and the row count is unchanged.
    EXPECT_FALSE(grid.DeleteItems(-1, false, false));
    EXPECT_EQ(grid.GetItemCount(), 7);
}

// Shift+Delete sends the auction to the removed list and skips the deleted list; a plain delete in
// the Deleted view does the same to an auction already in the deleted list, leaving that list
// empty.
TEST_F(GridCommands, ShiftOrTheDeletedViewDeletesForGood) {
    Select({1});
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(manager->RemovedList().IndexOf(auctions[1]), 0);
    EXPECT_EQ(manager->DeletedList().IndexOf(auctions[1]), -1);

    Select({0});
    ASSERT_TRUE(grid.DeleteItems(-1, false, false));
    ShowView(VIEW_DELETED);
    ASSERT_EQ(grid.GetItemCount(), 1);
    Select({0});
    ASSERT_TRUE(grid.DeleteItems(-1, false, false));
    EXPECT_GE(manager->RemovedList().IndexOf(auctions[0]), 0);
    EXPECT_EQ(manager->DeletedList().GetSize(), 0);
}

// Rows 6 and 7 are the last two; six rows remain and the new last row, row 5 with 300000000006, is
// selected.
TEST_F(GridCommands, DeletingTheLastRowsSelectsTheNewLastRow) {
    Select({6, 7});
    ASSERT_TRUE(grid.DeleteItems(-1, false, false));
    ASSERT_EQ(grid.GetItemCount(), 6);
    EXPECT_EQ(SelectedNumbers(), std::vector<std::string>{"300000000006"});
}

// Thirteen more auctions make 21 rows; answering No keeps them all while the question is still
// recorded.
TEST_F(GridCommands, DeleteQuestionOfManyAuctionsShowsTwentyAndTheLast) {
    for (int i = 0; i < 13; ++i) {
        auto* a = new CAuctionItem();
        a->SetItemNumber(std::to_string(400000000001LL + i).c_str());
        // The titles are markup; only the question's line layout is checked.
        a->SetTitle("<a href='https://evil.example/'>x</a>");
        a->state = STATE_OPEN;
        manager->Add(a);
    }
    ShowView(VIEW_ALL);
    ASSERT_EQ(grid.GetItemCount(), 21);
    answer = QMessageBox::No;
    grid.SelectViewItems(VIEW_ALL, false);
    grid.DeleteItems(-1, false, false);
    ASSERT_EQ(questions.size(), 1u);
    const std::string& q = questions[0];
    EXPECT_NE(q.find("\r\n.\r\n.\r\n.\r\n.\r\n"), std::string::npos);
    // 1 question line + 20 auctions + 4 dots + the last one.
    EXPECT_EQ(std::count(q.begin(), q.end(), '\n'), 25);
}

// A restored auction keeps its group, maximum bid and bid type.
TEST_F(GridCommands, RestoredAuctionComesBackWithItsBidAndGroup) {
    CGroupItem* group = GetGroupManager().AddGroup();
    auctions[3]->bidGroup = group->id;
    auctions[3]->maxBid = 2500;
    auctions[3]->bidType = BIDTYPE_SNIPE;
    Select({3});
    ASSERT_TRUE(grid.DeleteItems(-1, false, false));
    ShowView(VIEW_DELETED);
    Select({0});
    // RestoreDeleted returns how many auctions came back: one here.
    EXPECT_EQ(grid.RestoreDeleted(-1), 1);
    EXPECT_EQ(grid.GetItemCount(), 0) << "the Deleted view is selected again";
    ShowView(VIEW_ALL);
    EXPECT_EQ(grid.GetItemCount(), 8);
    EXPECT_GE(manager->IndexOf(auctions[3]), 0);
    EXPECT_EQ(auctions[3]->bidGroup, group->id);
    EXPECT_EQ(auctions[3]->maxBid, 2500);
    EXPECT_EQ(auctions[3]->bidType, BIDTYPE_SNIPE);
}

// Rows 1 and 4 go to the deleted list and the new row 0 (auctions[0]) goes to the removed list;
// restoring one leaves 8 - 3 + 1 = 6 in the All view and one in the Deleted view.
TEST_F(GridCommands, AfterARestartTheDataFileHoldsWhatTheViewsShowed) {
    Select({1, 4});
    ASSERT_TRUE(grid.DeleteItems(-1, false, false));
    Select({0});
    ASSERT_TRUE(grid.DeleteItems(-1, false, true));  // for good
    ShowView(VIEW_DELETED);
    Select({0});
    ASSERT_EQ(grid.RestoreDeleted(-1), 1);
    auto rows = [this](int view) {
        ShowView(view);
        std::vector<std::string> out;
        for (int r = 0; r < grid.GetItemCount(); ++r) out.push_back(grid.AuctionAt(r)->itemNumber.str());
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> all = rows(VIEW_ALL), deleted = rows(VIEW_DELETED);
    ASSERT_EQ(all.size(), 6u);
    ASSERT_EQ(deleted.size(), 1u);

    // The file is written under XDG_DATA_HOME, which this test expects to be set in the
    // environment.
    const std::string path = std::string(getenv("XDG_DATA_HOME")) + "/restart.qv3";
    CUserFile file(manager.get(), &GetGroupManager());
    file.SetFileName(path);
    // The saved file is loaded into a fresh manager and group manager, so only what the file holds
    // can reach them.
    ASSERT_EQ(file.Save(true, false), 0);
    CManagerAuctions again;
    CGroupManager groups;
    CUserFile reader(&again, &groups);
    reader.SetFileName(path);
    ASSERT_EQ(reader.Load(false, false), 0);
    auto numbers = [](const CQVArray& list) {
        std::vector<std::string> out;
        for (CObject* o : list) out.push_back(static_cast<CAuctionItem*>(o)->itemNumber.str());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(numbers(again.MainList()), all);
    EXPECT_EQ(numbers(again.DeletedList()), deleted);
    // The second manager's items are cleared before it goes out of scope at the end of the test.
    again.RemoveAllItems(true);
    again.DeletedList().DeleteAllObjects();
}

// With nothing selected, Return, Delete and Down ask nothing, open nothing and select nothing;
// Ctrl+A selects all eight rows.
TEST_F(GridCommands, WithoutASelectionOnlyCtrlAActs) {
    grid.ClearSelection();
    QTest::keyClick(&grid, Qt::Key_Return);
    QTest::keyClick(&grid, Qt::Key_Delete);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(grid.GetFirstSelectedItem(), -1) << "the arrow keys do nothing";
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedNumbers().size(), 8u);
}

// Ctrl+Shift+5 opens the flags dialog twice, with presets 5 and then 14, and both selected
// auctions end up with flag 14; Shift+2 opens it once with preset 11.
TEST_F(GridCommands, CtrlShiftDigitOpensTheFlagDialogTwice) {
    Select({0, 1});
    QTest::keyClick(&grid, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid.presets, (std::vector<int>{5, 14}));
    EXPECT_EQ(auctions[0]->flagMark, 14);
    EXPECT_EQ(auctions[1]->flagMark, 14);
    EXPECT_TRUE(manager->PendingSave().Pending()) << "a changed flag is saved soon";
    grid.presets.clear();
    QTest::keyClick(&grid, Qt::Key_2, Qt::ShiftModifier);
    EXPECT_EQ(grid.presets, std::vector<int>{11});
}

// A flag-cell click turns flag 0 into 1 and 1 into 0 on every selected auction and leaves other
// values, such as 3, untouched.
TEST_F(GridCommands, FlagCellClickTogglesOnlyNoFlagAndFlag) {
    auctions[0]->flagMark = 0;
    auctions[1]->flagMark = 3;
    auctions[2]->flagMark = 1;
    Select({0, 1, 2});
    // Only subItem is set; the click acts on the current selection.
    ReportNotify click;
    click.subItem = COL_FLAG;
    EXPECT_FALSE(manager->PendingSave().Pending());
    grid.OnClickItem(click);
    EXPECT_TRUE(manager->PendingSave().Pending()) << "a toggled flag is saved soon";
    EXPECT_EQ(auctions[0]->flagMark, 1);
    EXPECT_EQ(auctions[1]->flagMark, 3);
    EXPECT_EQ(auctions[2]->flagMark, 0);
}

// Thirty minutes left falls in Soon and a day left in Normal, as in the ClassifyRefresh table; the
// requests are queued in row order with the priorities 46 and 60.
TEST_F(GridCommands, RefreshQueuesSoonAndLaterAuctionsAtTheirPriorities) {
    auctions[0]->endTime = CTime::GetCurrentTime() + 30 * 60;
    auctions[1]->endTime = CTime::GetCurrentTime() + 86400;
    Select({0, 1});
    QTest::keyClick(&grid, Qt::Key_F5);
    ASSERT_EQ(queue.requests.size(), 2u);
    EXPECT_EQ(queue.requests[0].auction, auctions[0]);
    EXPECT_EQ(queue.requests[0].priority, 46);
    EXPECT_EQ(queue.requests[1].auction, auctions[1]);
    EXPECT_EQ(queue.requests[1].priority, 60);
}

// Item numbers of the selected rows are joined with CRLF, and no line break follows the last one.
TEST_F(GridCommands, CtrlCCopiesItemNumbersOnePerLine) {
    Select({0, 2});
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "300000000001\r\n300000000003");
}

TEST_F(GridCommands, ContextMenuOffersTheGroupsAndNewGroupJoinsTheSelection) {
    CGroupItem* first = GetGroupManager().AddGroup();
    first->name = "Cameras";
    grid.ClearSelection();
    // With no selection, CreateItemMenu returns no menu.
    EXPECT_EQ(grid.CreateItemMenu(nullptr), nullptr) << "no selection, no menu";
    Select({1, 2});
    std::unique_ptr<QMenu> menu(grid.CreateItemMenu(nullptr));
    ASSERT_TRUE(menu);
    QStringList texts;
    // Separators are skipped, so first() and last() are real actions.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts.first(), "Add to bid group");
    EXPECT_EQ(texts.last(), "&Refresh item(s) (CTRL+F5)\tF5");
    EXPECT_TRUE(texts.contains("Set Auction Status"));
    // Menu actions are found by their object names, which stay fixed while the texts carry
    // accelerators and shortcuts.
    QAction* cancel = menu->findChild<QAction*>("actionGridCancelPending");
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->isEnabled()) << "no bid is placed on the selection";
    EXPECT_FALSE(menu->findChild<QAction*>("actionGridFeedback")->isEnabled());
    EXPECT_TRUE(menu->findChild<QAction*>("actionGridBid")->isEnabled());

    // Each bid group gets an action named with its id and captioned with its name.
    QAction* group = menu->findChild<QAction*>(QStringLiteral("actionGridGroup%1").arg(first->id));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->text(), "Cameras");
    EXPECT_FALSE(manager->PendingSave().Pending());
    group->trigger();
    EXPECT_EQ(auctions[1]->bidGroup, first->id);
    EXPECT_EQ(auctions[2]->bidGroup, first->id);
    EXPECT_TRUE(manager->PendingSave().Pending()) << "a changed group is saved soon";

    // The new-group action asks the main window once and puts the selection into the group id it
    // returns.
    main.newGroup = 42;
    menu->findChild<QAction*>("actionGridNewBidGroup")->trigger();
    EXPECT_EQ(main.asked, 1);
    EXPECT_EQ(auctions[1]->bidGroup, 42);
    // With 0 returned, the group set before is kept.
    main.newGroup = 0;
    menu->findChild<QAction*>("actionGridNewBidGroup")->trigger();
    EXPECT_EQ(auctions[1]->bidGroup, 42) << "a cancelled new group changes nothing";
    // "No bid group" sets the group to 0.
    menu->findChild<QAction*>("actionGridNoBidGroup")->trigger();
    EXPECT_EQ(auctions[2]->bidGroup, 0);
}

// Marking the auction won clears bit 2 of itemFlags; marking it open again sets endTime to
// AuctionFarTime.
TEST_F(GridCommands, StatusCommandsSetTheStateAndClearUnknownHighBidder) {
    auctions[4]->itemFlags |= 2;
    Select({4});
    std::unique_ptr<QMenu> menu(grid.CreateItemMenu(nullptr));
    menu->findChild<QAction*>("actionGridStatusWon")->trigger();
    EXPECT_EQ(auctions[4]->state, STATE_WON);
    EXPECT_EQ(auctions[4]->itemFlags & 2, 0);
    menu->findChild<QAction*>("actionGridStatusOpen")->trigger();
    EXPECT_EQ(auctions[4]->state, STATE_OPEN);
    EXPECT_TRUE(auctions[4]->endTime == AuctionFarTime()) << "the next refresh reads the end again";
}

// Only the my-bid column offers a sort menu, while the description column gets none; the chosen
// action sets the price sort mode to 0 and makes the high-bid column the sort column.
TEST_F(GridCommands, SortByValueFromMyBidSortsByHighBid) {
    grid.SetSortModes(0, 1);
    std::unique_ptr<QMenu> menu(grid.CreateSortMenu(COL_MY_BID, nullptr));
    ASSERT_TRUE(menu);
    EXPECT_EQ(grid.CreateSortMenu(COL_DESCRIPTION, nullptr), nullptr);
    menu->findChild<QAction*>("actionGridSort520")->trigger();
    EXPECT_EQ(grid.PriceSortMode(), 0);
    EXPECT_EQ(grid.Core().SortSubItem(), COL_HIGH_BID);
}

// 8 fixture auctions plus 192 make 200 rows; Return opens one item page per selected auction.
TEST_F(GridCommands, OpeningTwoHundredPagesOpensEachEbayAddressOnce) {
    for (int i = 0; i < 192; ++i) {
        auto* a = new CAuctionItem();
        a->SetItemNumber(std::to_string(500000000001LL + i).c_str());
        a->state = STATE_OPEN;
        a->seller = "s";
        manager->Add(a);
    }
    ShowView(VIEW_ALL);
    grid.SelectViewItems(VIEW_ALL, false);
    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 200u);
    // rfind with position 0 matches only at the start, so this checks that each address begins
    // with the item-page prefix.
    for (const std::string& address : opened)
        EXPECT_EQ(address.rfind("https://www.ebay.com/itm/", 0), 0u) << address;
    // One page per seller for the seller's other items.
    opened.clear();
    // The sellers are seller0, seller1, seller2 and "s", so one page opens for each of the four.
    std::unique_ptr<QMenu> menu(grid.CreateItemMenu(nullptr));
    menu->findChild<QAction*>("actionGridSellerItems")->trigger();
    EXPECT_EQ(opened.size(), 4u);
}

}  // namespace
