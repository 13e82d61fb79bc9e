// The main window's panes and drop target over the program's own engine and
// the fake eBay: text dropped on the window adds an auction and what is not
// one adds nothing and says so in the event log pane; a refresh that fails
// shows its line there; the splitter, the chosen pane and the log pane's
// column widths come back after a restart; the Auction menu holds the grid's
// own entries for the selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ProgramRunTest.h"
#include "controls/AppProfile.h"
#include "core/AuctionItem.h"
#include "core/Syncronize.h"
#include "fakes/FakeEbay.h"
#include "dialogs/DlgAddAuction.h"
#include "mainwindow/LogPane.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/Splitter.h"
#include "support/QtTestSupport.h"
#include "support/WhenShown.h"

namespace {

class MainWindowPanes : public ProgramRunTest {
protected:
    // Drags the text over the window and drops it, as the desktop does; whether the drag was accepted.
    static bool Drop(CQuorvaneDlg& window, const std::string& text) {
        QMimeData data;
        data.setText(QString::fromStdString(text));
        QDragEnterEvent enter(QPoint(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        Settle();
        return enter.isAccepted() && drop.isAccepted();
    }
    // The log pane's rows as "message|auction" with both time cells required non-empty.
    static std::vector<std::string> PaneLines(CQuorvaneDlg& window, bool* timesShown = nullptr) {
        std::vector<std::string> lines;
        CLogViewListGtrl* list = window.LogPane()->List();
        auto cell = [list](int row, int column) { return list->GetItemInfo(row, column, nullptr).text.toStdString(); };
        for (int row = 0; row < list->GetItemCount(); ++row) {
            lines.push_back(cell(row, 0) + "|" + cell(row, 1));
            if (timesShown && !cell(row, 1).empty())
                *timesShown = !cell(row, 2).empty() && !cell(row, 3).empty();
        }
        return lines;
    }
    static int LinesHolding(CQuorvaneDlg& window, const std::string& part) {
        int n = 0;
        for (const std::string& line : PaneLines(window))
            if (line.find(part) != std::string::npos)
                ++n;
        return n;
    }
};

TEST_F(MainWindowPanes, DroppedItemNumberIsAddedAndWhatIsNotAnAuctionAddsNothing) {
    Serve("110000000001");
    ProgramRun& r = Start();
    r.window.ShowSecondPane(PANE_LOG, true);

    const struct {
        const char* why;
        std::string text;
    } refused[] = {
        {"a megabyte of digits", std::string(1 << 20, '1')},
        {"a file address", "file:///etc/passwd"},
        {"a script address", "javascript:alert(110000000002)"},
        {"a host that is not eBay", "https://ebay.example.com/itm/110000000002"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.why);
        const int before = LinesHolding(r.window, "was not added");
        Drop(r.window, c.text);
        EXPECT_EQ(r.Grid().GetItemCount(), 0);
        QV_WAIT_UNTIL(LinesHolding(r.window, "was not added") == before + 1, 5000);
    }
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        EXPECT_EQ(r.Auctions().FindItem("110000000002"), nullptr);
    }

    EXPECT_TRUE(Drop(r.window, "110000000001"));
    QV_WAIT_UNTIL(r.Grid().GetItemCount() == 1, 5000);
    EXPECT_EQ(r.Grid().AuctionAt(0)->itemNumber.str(), "110000000001");
    qv::test::SaveScreenshot(r.window, "MainWindowLogPaneAfterDrops");
}

TEST_F(MainWindowPanes, FailedRefreshShowsItsLineWithTheAuctionAndBothTimes) {
    Serve("110000000003");
    ProgramRun& r = Start();
    r.window.ShowSecondPane(PANE_LOG, true);
    ASSERT_TRUE(r.window.AddItemsFromText("110000000003", false));
    QV_WAIT_UNTIL(r.Grid().GetItemCount() == 1, 5000);
    // The add has read its page (its log line comes at its start): only then
    // does the page fail, so that only the refresh meets the fault.
    const auto pageRead = [&r] {
        CAuctionItem* a = r.Grid().AuctionAt(0);
        if (!a)
            return false;
        AuctionReadLock lock(a);
        return !a->title.str().empty();
    };
    QV_WAIT_UNTIL(pageRead(), 10000);
    QV_WAIT_UNTIL(LinesHolding(r.window, "|110000000003") > 0, 10000);
    const int before = LinesHolding(r.window, "|110000000003");

    fakes::Fault fault;
    fault.method = "GET";
    fault.pathRegex = "/itm/-/110000000003";
    fault.status = 500;
    fault.body = "<html><body>Internal error</body></html>";
    sites.site.AddFault(fault);
    r.engine->RefreshItem("110000000003");
    QV_WAIT_UNTIL(LinesHolding(r.window, "|110000000003") > before + 1, 20000);
    bool timesShown = false;
    const std::vector<std::string> lines = PaneLines(r.window, &timesShown);
    EXPECT_TRUE(timesShown);
    std::string shown;
    for (const std::string& line : lines) shown += line + "\n";
    EXPECT_EQ(LinesHolding(r.window, "Refresh failed"), 1) << shown;
    EXPECT_EQ(LinesHolding(r.window, "Refresh failed (Parser error  110000000003 : 205)|110000000003"), 1) << shown;
    qv::test::SaveScreenshot(r.window, "MainWindowLogPaneFailedRefresh");
}

TEST_F(MainWindowPanes, SplitterPaneAndLogColumnsComeBackAfterARestart) {
    {
        ProgramRun& r = Start();
        r.window.resize(900, 760);
        Settle();
        r.window.ShowSecondPane(PANE_LOG, true);
        CSSplitter* splitter = r.window.Splitter();
        const QList<int> sizes = splitter->sizes();
        ASSERT_EQ(sizes.size(), 2);
        const int total = sizes[0] + sizes[1];
        // The user drags the bar so that the log pane is 300 pixels high.
        ASSERT_NE(sizes[1], 300);
        splitter->setSizes({total - 300, 300});
        emit splitter->splitterMoved(total - 300, 1);
        EXPECT_EQ(splitter->SlotHeight(0), 300);
        r.window.LogPane()->List()->horizontalHeader()->resizeSection(0, 333);
        r.window.LogPane()->List()->horizontalHeader()->resizeSection(1, 97);
    }
    {
        ProgramRun& again = Start();
        again.window.resize(900, 760);
        Settle();
        EXPECT_EQ(again.window.SecondSel(), PANE_LOG);
        CSSplitter* splitter = again.window.Splitter();
        EXPECT_FALSE(splitter->Collapsed());
        EXPECT_EQ(splitter->BottomWindow(), again.window.LogPane());
        EXPECT_EQ(splitter->SlotHeight(0), 300);
        EXPECT_NEAR(splitter->sizes().value(1), 300, 1);  // the line sits half the bar lower
        EXPECT_EQ(again.window.LogPane()->List()->horizontalHeader()->sectionSize(0), 333);
        EXPECT_EQ(again.window.LogPane()->List()->horizontalHeader()->sectionSize(1), 97);
    }
    run.reset();

    // A stored height taller than the window leaves the grid its minimum; -1
    // gives the bottom pane everything but that minimum.
    for (int stored : {5000, -1}) {
        SCOPED_TRACE(stored);
        qv::AppProfile::WriteInt(CSSplitter::kSection, "VertSplitPos_00", stored);
        ProgramRun& r = Start();
        const QList<int> sizes = r.window.Splitter()->sizes();
        ASSERT_EQ(sizes.size(), 2);
        EXPECT_EQ(sizes[0], 120);
        EXPECT_GT(sizes[1], 120);
        run.reset();
    }
}

TEST_F(MainWindowPanes, AuctionMenuHoldsTheAddCommandsAndTheGridsEntriesForTheSelection) {
    Serve("110000000004");
    ProgramRun& r = Start();
    QMenu* auction = r.window.findChild<QMenu*>("menuAuction");
    ASSERT_NE(auction, nullptr);
    auto names = [&] {
        emit auction->aboutToShow();
        std::vector<std::string> out;
        for (QAction* a : auction->actions())
            if (!a->isSeparator() && !a->objectName().isEmpty())
                out.push_back(a->objectName().toStdString());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"actionAddEbayAuction", "actionAddSearchResult"}));

    ASSERT_TRUE(r.window.AddItemsFromText("110000000004", false));
    QV_WAIT_UNTIL(r.Grid().GetItemCount() == 1, 5000);
    r.Grid().SelectRowByNumber("110000000004");
    const std::vector<std::string> withSelection = names();
    for (const char* name : {"actionGridOpenPages", "actionGridNotes", "actionGridFlag", "actionGridBid",
                             "actionGridCancelPending", "actionGridRefresh", "actionGridDelete"})
        EXPECT_EQ(std::count(withSelection.begin(), withSelection.end(), name), 1) << name;
    // Shown twice, the menu holds each entry once.
    EXPECT_EQ(names(), withSelection);
    // An entry reaches the grid: "Copy item number(s)" fills the clipboard.
    QApplication::clipboard()->clear();
    for (QAction* a : auction->actions())
        if (a->objectName() == "actionGridCopy")
            a->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "110000000004");
}

// "eBay Auction" asks for the number in the add-auction dialog; the grid's
// "View log history" shows the selected auction's log lines.
TEST_F(MainWindowPanes, AddAuctionDialogAddsAndLogHistoryShowsTheAuctionsLines) {
    Serve("110000000005");
    ProgramRun& r = Start();
    qv::test::WhenShown<CDlgAddAuction>([](CDlgAddAuction* d) {
        d->Edit()->setText(" 110000000005 ");
        qv::test::SaveScreenshot(*d, "AddAuctionDialog");
        d->accept();
    });
    ASSERT_NE(r.window.Action(ID_ADD_EBAY_AUCTION), nullptr);
    r.window.Action(ID_ADD_EBAY_AUCTION)->trigger();
    QV_WAIT_UNTIL(r.Grid().GetItemCount() == 1, 5000);
    QV_WAIT_UNTIL(LinesHolding(r.window, "|110000000005") > 0, 20000);

    // Cancel adds nothing.
    qv::test::WhenShown<CDlgAddAuction>([](CDlgAddAuction* d) {
        d->Edit()->setText("110000000006");
        d->reject();
    });
    r.window.Action(ID_ADD_SEARCH_RESULT)->trigger();
    Settle();
    EXPECT_EQ(r.Grid().GetItemCount(), 1);

    r.Grid().SelectRowByNumber("110000000005");
    int rows = -1;
    qv::test::WhenShown<CDlgLogView>([&](CDlgLogView* d) {
        QTest::qWaitFor([&] { return d->List()->GetItemCount() > 0; }, 5000);
        rows = d->List()->GetItemCount();
        qv::test::SaveScreenshot(*d, "LogHistoryOfOneAuction");
        d->reject();
    });
    r.Grid().OnMenuCommand(1356);  // "View log history"
    EXPECT_GT(rows, 0);
}

}  // namespace
