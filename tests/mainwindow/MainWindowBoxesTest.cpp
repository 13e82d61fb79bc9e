// The two boxes over the real grid, with the program's own engine and the fake
// eBay. Search: "Search only current view" changes what the same search finds
// at once and after a restart; the same search applies again after "Clear
// find", a view change or an add; typing filters again after a click on
// "Clear find". Add: the box is emptied, and a text that is not added is said
// to be refused.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "ProgramRunTest.h"
#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "mainwindow/GroupView.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/SearchBox.h"
#include "mainwindow/ViewList.h"
#include "mainwindow/ViewTree.h"

namespace {

// Eight auctions; each number's tail ("270003") finds only that one, the head finds all.
const std::vector<std::string> kFirstFour = {"284466270001", "284466270002", "284466270003", "284466270004"};
const std::vector<std::string> kLastFour = {"284466270005", "284466270006", "284466270007", "284466270008"};
const std::string kAddedLater = "284466270009";
constexpr const char* kAll = "2844662700";

class MainWindowBoxes : public ProgramRunTest {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        Serve(kFirstFour);
        Serve(kLastFour);
        Serve(kAddedLater);
    }
    // A start showing the eight auctions.
    ProgramRun& StartWithEight() {
        ProgramRun& r = Start();
        AddAndShow(r, kFirstFour);
        AddAndShow(r, kLastFour);
        return r;
    }
    // The text typed into the search box, then Enter.
    static void SearchWithEnter(ProgramRun& r, const QString& text) {
        r.window.SearchBox()->setText(text);
        QTest::keyClick(r.window.SearchBox(), Qt::Key_Return);
        Settle();
    }
    static QAction* Named(ProgramRun& r, const char* name) {
        auto* action = r.window.findChild<QAction*>(name);
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    // The item number of the first selected row; empty with none.
    static std::string SelectedNumber(CAuctionListGtrl& grid) {
        const CAuctionItem* auction = grid.AuctionAt(grid.GetFirstSelectedItem());
        return auction ? auction->itemNumber.str() : std::string();
    }
    // The check mark of "Search only current view" as the Search menu shows it.
    static bool CurrentViewOnlyChecked(ProgramRun& r) {
        emit r.window.findChild<QMenu*>("menuSearch")->aboutToShow();
        return Named(r, "actionSearchCurrentView")->isChecked();
    }
};

TEST_F(MainWindowBoxes, SearchOnlyCurrentViewChangesTheSameSearchAtOnceAndAfterARestart) {
    {
        ProgramRun& r = Start();
        AddAndShow(r, kFirstFour);
        CGroupItem* cameras = GetGroupManager().AddGroup();
        cameras->name = "Cameras";
        r.window.GroupPane()->SelectGroup(cameras->id, true);
        AddAndShow(r, kLastFour);
        ASSERT_EQ(r.Grid().GetItemCount(), 4) << "the group shows its four auctions";
        EXPECT_FALSE(CurrentViewOnlyChecked(r));

        SearchWithEnter(r, kAll);
        EXPECT_EQ(r.Grid().GetItemCount(), 8) << "every auction is searched";
        Named(r, "actionSearchCurrentView")->trigger();
        EXPECT_EQ(r.Grid().GetItemCount(), 4) << "the same search, now over the group only";
        EXPECT_TRUE(CurrentViewOnlyChecked(r));
    }
    ProgramRun& again = Start();
    ASSERT_EQ(again.Grid().GetItemCount(), 4) << "the remembered group is shown";
    EXPECT_TRUE(CurrentViewOnlyChecked(again));
    SearchWithEnter(again, kAll);
    EXPECT_EQ(again.Grid().GetItemCount(), 4);
    Named(again, "actionSearchCurrentView")->trigger();
    EXPECT_EQ(again.Grid().GetItemCount(), 8);
    EXPECT_FALSE(CurrentViewOnlyChecked(again));
}

TEST_F(MainWindowBoxes, TheSameSearchAppliesAgainAfterClearFindAViewChangeOrAnAdd) {
    ProgramRun& r = StartWithEight();
    CAuctionListGtrl& grid = r.Grid();
    CEditSearch* box = r.window.SearchBox();

    SearchWithEnter(r, "270003");
    EXPECT_EQ(grid.GetItemCount(), 1);
    Named(r, "actionClearFind")->trigger();
    EXPECT_EQ(grid.GetItemCount(), 8);
    EXPECT_TRUE(box->text().isEmpty());
    SearchWithEnter(r, "270003");
    EXPECT_EQ(box->text(), "270003");
    EXPECT_EQ(grid.GetItemCount(), 1) << "the same search after Clear find";

    // Another view empties the box and shows the view; the same search finds again.
    for (int view : {VIEWID_OPEN, VIEWID_ALL}) {
        r.window.ViewsPane()->SelectView(view, true, false);
        Settle();
        EXPECT_EQ(grid.GetItemCount(), 8) << view;
        EXPECT_TRUE(box->text().isEmpty()) << view;
        SearchWithEnter(r, "270003");
        EXPECT_EQ(grid.GetItemCount(), 1) << "the same search after a view change " << view;
    }

    // An auction added while the find is shown is appended; "Find" searches the same text again.
    ASSERT_TRUE(r.window.AddItemsFromText(kAddedLater, false));
    QV_WAIT_UNTIL(grid.GetItemCount() == 2, 5000);
    auto* find = r.window.findChild<QToolButton*>("findButton");
    ASSERT_NE(find, nullptr);
    QTest::mouseClick(find, Qt::LeftButton);
    Settle();
    EXPECT_EQ(grid.GetItemCount(), 1) << "Find after an add";
    EXPECT_EQ(box->text(), "270003");
}

TEST_F(MainWindowBoxes, TypingFiltersAgainAfterAClickOnClearFind) {
    ProgramRun& r = StartWithEight();
    CAuctionListGtrl& grid = r.Grid();
    CEditSearch* box = r.window.SearchBox();
    QApplication::setActiveWindow(&r.window);
    box->setFocus();
    QV_WAIT_UNTIL(box->HasFocusFlag(), 2000);

    QTest::keyClicks(box, "270003");
    QV_WAIT_UNTIL(grid.GetItemCount() == 1, 5000);  // after the delay, without Enter

    auto* clear = r.window.findChild<QToolButton*>("clearFindButton");
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(grid.GetItemCount(), 8);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
    ASSERT_TRUE(box->HasFocusFlag()) << "the button leaves the focus in the box";

    QTest::keyClicks(box, "270003");
    EXPECT_TRUE(box->TimerActive()) << "typing starts the delay again";
    QV_WAIT_UNTIL(grid.GetItemCount() == 1, 5000);
    EXPECT_TRUE(clear->isVisible());
}

TEST_F(MainWindowBoxes, TheAddBoxIsEmptiedAndARefusedTextIsSaidToBeRefused) {
    ProgramRun& r = Start();
    CAuctionListGtrl& grid = r.Grid();
    auto* box = static_cast<QLineEdit*>(FindControl(&r.window, IDC_ADD_ITEM_BOX));
    auto* add = r.window.findChild<QToolButton*>("addButton");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(add, nullptr);
    int addDialogs = 0;
    r.window.Commands().hooks.addAuctionDialog = [&](const std::string&, int) { ++addDialogs; };
    const std::string refused = "was not added: it is neither an eBay item number nor the address of an eBay item.";
    const std::string huge(1 << 20, 'x');
    const struct {
        std::string typed;
        std::string added;   // the auction that gets a row; empty: none
        std::string quoted;  // what the message quotes; empty: no message
        int addDialogs;      // the add-auction dialogs opened so far
    } cases[] = {
        {"", "", "", 1},
        {"   ", "", "", 2},
        {"284466270001", "284466270001", "", 2},
        {"  https://www.ebay.com/itm/284466270002  ", "284466270002", "", 2},
        {"hello", "", "\"hello\"", 2},
        {huge, "", "\"" + std::string(40, 'x') + "...\"", 2},
        {"javascript:alert(document.cookie)", "", "\"javascript:alert(document.cookie)\"", 2},
        {"file:///etc/passwd", "", "\"file:///etc/passwd\"", 2},
        {"https://www.example.com/itm/284466270003", "", "\"https://www.example.com/itm/284466270003\"", 2},
        {"https://www.ebay.com/sch/i.html?_nkw=x", "", "\"https://www.ebay.com/sch/i.html?_nkw=x\"", 2},
        {"12345", "", "\"12345\"", 2},
        {"2844662700ab", "", "\"2844662700ab\"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 50));
        r.window.StatusLine()->clear();
        r.window.SetLastBalloon("");
        const int rows = grid.GetItemCount();
        box->setText(QString::fromStdString(c.typed));
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_TRUE(box->text().isEmpty()) << "the box is emptied in every case";
        EXPECT_EQ(addDialogs, c.addDialogs);
        if (!c.added.empty()) {
            QV_WAIT_UNTIL(grid.GetItemCount() == rows + 1, 5000);
            bool shown = false;
            for (int row = 0; row < grid.GetItemCount(); ++row)
                shown = shown || grid.AuctionAt(row)->itemNumber.str() == c.added;
            EXPECT_TRUE(shown);
            // The auction's first read selects its row, and a new selection empties the
            // status line: the refusals below are read once that has happened.
            QV_WAIT_UNTIL(SelectedNumber(grid) == c.added, 20000);
        } else {
            Settle();
            EXPECT_EQ(grid.GetItemCount(), rows);
        }
        if (c.quoted.empty()) {
            EXPECT_TRUE(r.window.StatusLine()->text().isEmpty());
            EXPECT_TRUE(r.window.LastBalloon().empty());
        } else {
            EXPECT_EQ(r.window.StatusLine()->text().toStdString(), c.quoted + " " + refused);
            EXPECT_EQ(r.window.LastBalloon(), c.quoted + " " + refused);
        }
    }
    // Enter in the box adds as the button does.
    box->setText("hello again");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(r.window.LastBalloon(), "\"hello again\" " + refused);
}

}  // namespace
