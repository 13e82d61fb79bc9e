// The main window over the program's own engine and the fake eBay, as a user
// meets it across restarts: "Delete All" empties only the deleted list, every
// way of adding puts the auction into the bid group shown, adds keep the find
// and the scroll position and never give an auction two rows, a list page
// handed over is imported, and the remembered group and the grid's column
// layout come back after a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRunTest.h"
#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/ImportRecords.h"
#include "core/QVArray.h"
#include "core/Syncronize.h"
#include "dialogs/AdvancedPages.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgImportConfirm.h"
#include "dialogs/DlgImportProgress.h"
#include "engine/ImportRun.h"
#include "engine/ManagerAuctions.h"
#include "engine/ManagerQueue.h"
#include "engine/ProgramGlobals.h"
#include "engine/RequestTypes.h"
#include "fakes/ListRoutes.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnSet.h"
#include "mainwindow/GroupView.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "mainwindow/ViewList.h"
#include "support/QtTestSupport.h"

namespace {

class MainWindowLists : public ProgramRunTest {
protected:
    // A search whose one result page lists these auctions.
    void ServeSearch(const std::string& keywords, const std::vector<std::string>& numbers) {
        Serve(numbers);
        fakes::ListResult result;
        result.pages.emplace_back();
        for (const std::string& number : numbers) {
            fakes::ListItem item;
            item.number = number;
            item.bids = 1;
            result.pages.back().push_back(item);
        }
        lists.SetSearch(keywords, result);
    }
    static int RowOf(CAuctionListGtrl& grid, const std::string& number) {
        for (int row = 0; row < grid.GetItemCount(); ++row)
            if (const CAuctionItem* a = grid.AuctionAt(row); a && a->itemNumber.str() == number)
                return row;
        return -1;
    }
    static int Rows(CAuctionListGtrl& grid, const std::string& number) {
        int rows = 0;
        for (int row = 0; row < grid.GetItemCount(); ++row)
            if (const CAuctionItem* a = grid.AuctionAt(row); a && a->itemNumber.str() == number)
                ++rows;
        return rows;
    }
    static int GroupOf(CManagerAuctions& auctions, const std::string& number) {
        ScopedGlobalLock lock(LOCK_ITEMS);
        const CAuctionItem* a = auctions.FindItem(number.c_str());
        return a ? a->bidGroup : -1;
    }
    static int Size(CQVArray& list) {
        ScopedGlobalLock lock(LOCK_ITEMS);
        return list.GetSize();
    }
    static ExternalCommandRecord Record(const std::string& url) {
        ExternalCommandRecord record{};
        std::strncpy(record.url, url.c_str(), sizeof record.url - 1);
        record.kind = 2;
        return record;
    }
    // Hands a record over as another start of the program does; the result it
    // reports. A list page's import is confirmed as it comes, and a text the
    // progress window keeps at the end is closed.
    static int HandOver(ProgramRun& r, const std::string& url) {
        std::optional<int> result;
        const auto connection = QObject::connect(&r.window, &CQuorvaneDlg::externalRecordProcessed,
                                                 [&](int handled) { result = handled; });
        QTimer answers;
        QObject::connect(&answers, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* confirm = qobject_cast<CDlgImportConfirm*>(modal))
                confirm->accept();
            else if (auto* progress = qobject_cast<CDlgImportProgress*>(modal);
                     progress && !progress->WorkerRunning())
                progress->CancelButton()->click();
        });
        answers.start(10);
        r.window.OnHandover(Record(url));
        const bool reported = QTest::qWaitFor([&] { return result.has_value(); }, 20000);
        QObject::disconnect(connection);
        EXPECT_TRUE(reported) << url;
        return result.value_or(-1);
    }
    // The program reads each added auction in the background, one a second once
    // the sign-in is done, and selects an auction added on its own (bringing it
    // into view) when its read comes. Waits until no add's read is left: none
    // parked, let in one a second, waiting or running (a read leaves the queue
    // once the grid has shown it). Read in that order, a read moving on is seen.
    static void WaitForTheAddsReads() {
        CManagerQueue* queue = GetManagerQueue();
        ASSERT_NE(queue, nullptr);
        QV_WAIT_UNTIL(queue->IsReady() && queue->CountParked() == 0 && queue->CountDripFeed() == 0 &&
                          queue->CountOfType(ADD_ITEM) == 0,
                      120000);
    }
    static CGroupItem* MakeGroup(const char* name) {
        CGroupItem* group = GetGroupManager().AddGroup();
        group->name = name;
        return group;
    }

    fakes::ListRoutes lists{sites.site};
};

TEST_F(MainWindowLists, DeleteAllEmptiesTheDeletedListAndLeavesTheGridAsItWas) {
    const std::string kept1 = "284466230001", kept2 = "284466230002", deleted1 = "284466230003",
                      deleted2 = "284466230004";
    Serve({kept1, kept2, deleted1, deleted2});
    std::vector<std::string> questions;
    int answer = QMessageBox::No;
    SetDialogMessageHook([&](const QString& text, DialogMessageKind kind) {
        questions.push_back(text.toStdString() + (kind == DialogMessageKind::Question ? " ?" : ""));
        return answer;
    });
    {
        ProgramRun& r = Start();
        AddAndShow(r, {kept1, kept2, deleted1, deleted2});
        for (const std::string& number : {deleted1, deleted2}) {
            CAuctionItem* a = r.Grid().AuctionAt(RowOf(r.Grid(), number));
            ASSERT_NE(a, nullptr);
            r.Auctions().DeleteItems(0, CQVArray(a, false), 0, 0, false, true);
        }
        Settle();
        ASSERT_EQ(r.Grid().GetItemCount(), 2);
        ASSERT_EQ(Size(r.Auctions().DeletedList()), 2);

        // The auto-delete page's button asks first; No changes nothing.
        CDlgSettingAutoDelete page(&TheGlobals());
        page.deleteAll->click();
        QV_WAIT_UNTIL(questions.size() == 1u, 5000);
        Settle();
        EXPECT_EQ(questions[0], "Would you like to remove all items? ?");
        EXPECT_EQ(Size(r.Auctions().DeletedList()), 2);
        EXPECT_EQ(r.Grid().GetItemCount(), 2);

        // Yes: the deleted list empties, every auction of the list keeps its row.
        answer = QMessageBox::Yes;
        page.deleteAll->click();
        QV_WAIT_UNTIL(Size(r.Auctions().DeletedList()) == 0, 5000);
        Settle();
        EXPECT_EQ(r.Grid().GetItemCount(), 2);
        EXPECT_GE(RowOf(r.Grid(), kept1), 0);
        EXPECT_GE(RowOf(r.Grid(), kept2), 0);
        EXPECT_EQ(Size(r.Auctions().MainList()), 2);
    }
    // The data file agrees after a restart.
    ProgramRun& again = Start();
    EXPECT_EQ(Size(again.Auctions().MainList()), 2);
    EXPECT_EQ(Size(again.Auctions().DeletedList()), 0);
    EXPECT_EQ(again.Grid().GetItemCount(), 2);
}

TEST_F(MainWindowLists, DeleteAllWhileTheDeletedViewIsShownEmptiesItsRows) {
    const std::string kept = "284466230011", deleted = "284466230012";
    Serve({kept, deleted});
    SetDialogMessageHook([](const QString&, DialogMessageKind) { return int(QMessageBox::Yes); });
    ProgramRun& r = Start();
    AddAndShow(r, {kept, deleted});
    r.Auctions().DeleteItems(0, CQVArray(r.Grid().AuctionAt(RowOf(r.Grid(), deleted)), false), 0, 0, false,
                             true);
    Settle();
    ViewFilter deletedView;
    deletedView.mask = 1;
    deletedView.viewId = VIEW_DELETED;
    r.Grid().ApplyViewFilter(deletedView);
    ASSERT_EQ(r.Grid().GetItemCount(), 1);

    EXPECT_EQ(r.Grid().RemoveAll(), 1);
    Settle();
    EXPECT_EQ(r.Grid().GetItemCount(), 0);
    EXPECT_EQ(Size(r.Auctions().DeletedList()), 0);
    EXPECT_EQ(Size(r.Auctions().MainList()), 1);
}

// The views count the deleted list as it is now: once "Undelete" empties the
// Deleted view, "Deleted" shows no count.
TEST_F(MainWindowLists, TheDeletedCountFollowsUndelete) {
    const std::string first = "284466230021", second = "284466230022";
    Serve({first, second});
    ProgramRun& r = Start();
    AddAndShow(r, {first, second});
    const auto deletedText = [] { return ViewDisplayName(*FindView(GetViewsList(), VIEWID_DELETED)); };
    for (const std::string& number : {first, second}) {
        r.Auctions().DeleteItems(0, CQVArray(r.Grid().AuctionAt(RowOf(r.Grid(), number)), false), 0, 0, false,
                                 true);
        Settle();
    }
    QV_WAIT_UNTIL(deletedText() == "Deleted (2)", 5000);
    ViewFilter deletedView;
    deletedView.mask = 1;
    deletedView.viewId = VIEW_DELETED;
    r.Grid().ApplyViewFilter(deletedView);
    ASSERT_EQ(r.Grid().GetItemCount(), 2);

    // "Undelete" from the grid's menu, row by row.
    for (const char* left : {"Deleted (1)", "Deleted"}) {
        EXPECT_EQ(r.Grid().RestoreDeleted(0), 1);
        Settle();
        QV_WAIT_UNTIL(deletedText() == left, 5000);
    }
    EXPECT_EQ(r.Grid().GetItemCount(), 0);
    EXPECT_EQ(Size(r.Auctions().MainList()), 2);
}

TEST_F(MainWindowLists, EveryWayOfAddingPutsTheAuctionIntoTheGroupShown) {
    const std::string outside = "284466240001", typed = "284466240002", dropped = "284466240003",
                      handed = "284466240004", listed1 = "284466240005", listed2 = "284466240006";
    Serve({outside, typed, dropped, handed});
    ServeSearch("lamp", {listed1, listed2});
    ProgramRun& r = Start();
    TheGlobals().onImportAlert = 0;
    AddAndShow(r, {outside});
    CGroupItem* lamps = MakeGroup("Lamps");
    const int group = lamps->id;
    r.window.GroupPane()->SelectGroup(group, true);
    ASSERT_EQ(r.Grid().GetItemCount(), 0) << "the auction without a group is not in the group's view";

    // The add box and its button.
    auto* box = static_cast<QLineEdit*>(FindControl(&r.window, IDC_ADD_ITEM_BOX));
    ASSERT_NE(box, nullptr);
    box->setText(QString::fromStdString(typed));
    r.window.findChild<QToolButton*>("addButton")->click();
    // A text dropped on the window.
    QMimeData mime;
    mime.setText(QString::fromStdString("https://www.ebay.com/itm/" + dropped));
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window: the application delivers drops only inside a drag it runs.
    static_cast<QObject&>(r.window).event(&drop);
    EXPECT_TRUE(drop.isAccepted());
    // An item page and a list page handed over by another start.
    EXPECT_EQ(HandOver(r, "https://www.ebay.com/itm/" + handed), 1);
    EXPECT_EQ(HandOver(r, "https://www.ebay.com/sch/i.html?_nkw=lamp"), 1);

    const std::vector<std::string> added = {typed, dropped, handed, listed1, listed2};
    QV_WAIT_UNTIL(r.Grid().GetItemCount() == 5, 10000);
    // The view is read again (as a change of view does): they all stay.
    r.Grid().ApplyViewFilter(r.Grid().CurrentViewFilter());
    Settle();
    EXPECT_EQ(r.Grid().GetItemCount(), 5);
    for (const std::string& number : added) {
        EXPECT_EQ(GroupOf(r.Auctions(), number), group) << number;
        EXPECT_EQ(Rows(r.Grid(), number), 1) << number;
    }
    EXPECT_EQ(GroupOf(r.Auctions(), outside), 0);
    EXPECT_EQ(r.window.GroupPane()->ButtonText(), "Lamps (5)");
    qv::test::SaveScreenshot(r.window, "MainWindowGroupShown");
}

TEST_F(MainWindowLists, AListPageHandedOverThatGivesNothingIsNotReportedAsHandled) {
    const std::string loaded = "284466240011";
    ServeSearch("owned", {loaded});
    ServeSearch("empty", {});
    ProgramRun& r = Start();
    TheGlobals().onImportAlert = 0;
    AddAndShow(r, {loaded});
    EXPECT_EQ(HandOver(r, "https://www.ebay.com/sch/i.html?_nkw=empty"), 0);
    EXPECT_EQ(HandOver(r, "https://www.ebay.com/sch/i.html?_nkw=owned"), 0) << "already in the list";
    EXPECT_EQ(r.Grid().GetItemCount(), 1);
}

TEST_F(MainWindowLists, AddsKeepTheFindAndTheScrollAndGiveEachAuctionOneRow) {
    const std::string found = "284466220501", other = "284466250002", added = "284466250003";
    std::vector<std::string> fillers;
    for (int i = 10; i < 40; ++i) fillers.push_back("2844662500" + std::to_string(i));
    const std::vector<std::string> scheduled = {"284466250101", "284466250102", "284466250103"};
    Serve({found, other, added});
    Serve(fillers);
    ServeSearch("tripod", scheduled);
    ProgramRun& r = Start();
    CAuctionListGtrl& grid = r.Grid();
    AddAndShow(r, {found, other});
    AddAndShow(r, fillers);

    // The find shows the one auction; an add that does not match is appended and the find stays.
    auto* find = static_cast<QLineEdit*>(FindControl(&r.window, IDC_SEARCH_BOX));
    ASSERT_NE(find, nullptr);
    find->setText("220501");
    QTest::keyClick(find, Qt::Key_Return);  // Enter searches at once
    ASSERT_EQ(grid.GetItemCount(), 1);
    ASSERT_TRUE(r.window.AddItemsFromText(added, false));
    Settle();
    EXPECT_EQ(grid.GetItemCount(), 2);
    EXPECT_EQ(RowOf(grid, found), 0);
    EXPECT_EQ(RowOf(grid, added), 1);
    EXPECT_EQ(find->text(), "220501");

    // Without the find, scrolled to the end: a scheduled import on its own
    // thread gives each of its auctions one row, and the grid stays where it was.
    // The adds' reads would each select their auction: they are in first.
    ASSERT_NO_FATAL_FAILURE(WaitForTheAddsReads());
    find->clear();
    QTest::keyClick(find, Qt::Key_Return);
    Settle();
    ASSERT_EQ(grid.GetItemCount(), 33);
    grid.EnsureVisible(32, true);
    const int top = grid.Core().GetTopRow();
    ASSERT_GT(top, 0) << "the grid must be scrolled for this test";
    std::atomic<bool> done{false};
    std::thread import([&] {
        CImportItems job;
        job.type = IMPORT_SEARCH;
        job.url = "https://www.ebay.com/sch/i.html?_nkw=tripod";
        job.limit = 50;
        job.sheduled = 1;
        RunImport(job);
        done = true;
    });
    QV_WAIT_UNTIL(done.load(), 20000);
    import.join();
    Settle();
    EXPECT_EQ(grid.GetItemCount(), 36);
    for (const std::string& number : scheduled) EXPECT_EQ(Rows(grid, number), 1) << number;
    EXPECT_EQ(grid.Core().GetTopRow(), top);
}

TEST_F(MainWindowLists, TheRememberedGroupIsShownWithItsCountAfterARestart) {
    std::vector<std::string> inGroup;
    for (int i = 1; i <= 5; ++i) inGroup.push_back("28446626000" + std::to_string(i));
    const std::string outside = "284466260010";
    Serve(inGroup);
    Serve({outside});
    {
        ProgramRun& r = Start();
        AddAndShow(r, {outside});
        CGroupItem* cameras = MakeGroup("Cameras");
        r.window.GroupPane()->SelectGroup(cameras->id, true);
        AddAndShow(r, inGroup);
    }
    ProgramRun& again = Start();
    EXPECT_EQ(again.window.GroupPane()->ButtonText(), "Cameras (5)");
    EXPECT_EQ(again.Grid().GetItemCount(), 5);
    EXPECT_EQ(RowOf(again.Grid(), outside), -1);
    qv::test::SaveScreenshot(again.window, "MainWindowRememberedGroup");

    // Another auction of the group counts at once on the button.
    const std::string more = "284466260011";
    Serve({more});
    AddAndShow(again, {more});
    Settle();
    EXPECT_EQ(again.window.GroupPane()->ButtonText(), "Cameras (6)");
}

TEST_F(MainWindowLists, TheGridsColumnLayoutComesBackAfterARestart) {
    {
        ProgramRun& r = Start();
        CAuctionListGtrl& grid = r.Grid();
        grid.ApplyColumnSet(kViewModeSeller, false);
        // Seller mode: "Watchers" hidden, "Seller" shown in bold (as the column
        // chooser and menu leave them), "Bids" dragged to the front, "High Bid" wider.
        r.window.Columns().FindEntryInCurrentSet(COL_WATCHERS)->shown = false;
        r.window.Columns().FindEntryInCurrentSet(COL_SELLER)->shown = true;
        r.window.Columns().FindEntryInCurrentSet(COL_SELLER)->bold = true;
        grid.ApplyColumnSet(kViewModeSeller, true);
        std::vector<int> order = grid.Core().ShownSubItems();
        order.erase(std::find(order.begin(), order.end(), COL_BIDS));
        order.insert(order.begin(), COL_BIDS);
        grid.Core().OnHeaderReordered(order);
        grid.Core().OnHeaderResized(COL_HIGH_BID, 171);
        static_cast<QCheckBox*>(FindControl(&r.window, 1510))->setChecked(true);
        ASSERT_NE(grid.GetPictureView(), 0);
    }
    ProgramRun& again = Start();
    CAuctionListGtrl& grid = again.Grid();
    CGridHeaderManager& columns = again.window.Columns();
    EXPECT_EQ(columns.GetViewMode(), kViewModeSeller);
    const std::vector<int> shown = grid.Core().ShownSubItems();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], COL_PICTURE) << "picture view puts the pictures first";
    EXPECT_EQ(shown[1], COL_BIDS);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), COL_WATCHERS), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), COL_SELLER), 1);
    EXPECT_EQ(grid.Core().SubItem(COL_HIGH_BID).width, 171);
    EXPECT_TRUE(columns.GetColumn(COL_SELLER)->bold);
    EXPECT_TRUE(static_cast<QCheckBox*>(FindControl(&again.window, 1510))->isChecked());
    EXPECT_NE(grid.GetPictureView(), 0);
}

}  // namespace
