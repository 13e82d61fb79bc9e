// The views: counts over a fixture of 30 auctions in every state and the
// grid's rows for each view (they differ for "High bid" and "Pending bid"),
// the two listing check boxes, the filter the pane sends, the button face,
// the menu entries, the remembered view and the item selector.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "../core/TempHome.h"
#include "controls/DropDown.h"
#include "core/AuctionItem.h"
#include "core/ControlServices.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/QVArray.h"
#include "core/SettingsStore.h"
#include "engine/ManagerAuctions.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnSet.h"
#include "mainwindow/SelectItem.h"
#include "mainwindow/ViewList.h"
#include "mainwindow/ViewTree.h"
#include "platform/Clock.h"
#include "platform/MessageTarget.h"
#include "support/QtTestSupport.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;

struct Fixture {
    int state;
    int bidType;
    int listingKind;
    int conditional = 0;
    int flags = 0;
    int64_t added = -10 * kDay;  // relative to now
    int64_t end = 0;             // relative to now; 0: 2 days ahead when open, 10 days ago when closed
    int endSpecial = 0;          // 1 null end time, 2 far end time
};

// 30 auctions; the comments give the views each one counts in besides "All auctions".
const Fixture kAuctions[] = {
    {1, 0, 1},                      // 1 open, no bid
    {1, 0, 2},                      // 2 Buy It Now
    {1, 0, 5},                      // 3 neither listing kind
    {3, 0, 1, 0, IF_MY_BID_HIGH},   // 4 placed bid
    {5, 1, 1},                      // 5 outbid, pending snipe
    {5, 0, 1},                      // 6 outbid, no snipe
    {9, 1, 1},                      // 7 high bidder, snipe
    {9, 0, 1},                      // 8 high bidder
    {33, 1, 1},                     // 9 pending state, snipe
    {33, 4, 1},                     // 10 pending state, bid now
    {41, 0, 1},                     // 11 open with bits 1 and 8: counts as "High bid", not shown there
    {1, 1, 1, 1},                   // 12 conditional snipe
    {1, 1, 2, 2},                   // 13 conditional snipe, Buy It Now
    {129, 0, 1},                    // 14 selling, open
    {4096, 0, 1},                   // 15 closed
    {4112, 0, 1},                   // 16 won
    {4112, 0, 2},                   // 17 won, Buy It Now
    {4128, 0, 1},                   // 18 lost
    {4128, 0, 6},                   // 19 lost, neither listing kind
    {4224, 0, 1},                   // 20 selling, closed
    {1, 0, 1, 0, 0, -1 * kDay},     // 21 added a day ago
    {1, 0, 1, 0, 0, -3 * kDay - 12 * kHour},  // 22 three whole days
    {1, 0, 1, 0, 0, -4 * kDay - kHour},       // 23 four days: not recent
    {1, 0, 1, 0, 0, 2 * kHour},               // 24 added "in the future"
    {4128, 0, 1, 0, 0, -10 * kDay, -2 * kDay},  // 25 lost two days ago
    {1, 0, 1, 0, 0, -10 * kDay, 0, 1},          // 26 open, end unknown
    {4096, 0, 1, 0, 0, -1 * kDay, 0, 2},        // 27 closed, far end, added a day ago
    {4112, 0, 1, 0, 0, -10 * kDay, 0, 1},       // 28 won, end unknown, added long ago
    {5, 1, 2},                                  // 29 outbid snipe, Buy It Now
    {9, 1, 1, 0, IF_MY_BID_HIGH},               // 30 high bidder, placed bid
};

struct ViewExpectation {
    int viewId;
    int count;
    int rows;  // the grid's rows when the view is chosen
};

// Counts and rows, worked out by hand from the fixture above (RecentAuctionDays 3).
const ViewExpectation kExpected[] = {
    {VIEWID_ALL, 30, 30},
    {VIEWID_OPEN, 21, 21},
    {VIEWID_HIGH_BID, 4, 3},     // count: state & 9 == 9; rows: state 9
    {VIEWID_OUTBID, 3, 3},
    {VIEWID_PENDING_BID, 7, 5},  // count: open snipes; rows: states 5, 9, 0x21 with a snipe
    {VIEWID_CONDITIONAL_BID, 2, 2},
    {VIEWID_NO_BID, 13, 13},
    {VIEWID_PLACED_BID, 2, 2},
    {VIEWID_CLOSED, 9, 9},
    {VIEWID_WON, 3, 3},
    {VIEWID_LOST, 3, 3},
    {VIEWID_RECENTLY_ADDED, 4, 4},
    {VIEWID_RECENT_AUCTIONS, 23, 23},
    {VIEWID_SELLING, 2, 2},
    {VIEWID_DELETED, 3, 3},
    {VIEWID_AUCTIONS_ONLY, 24, -1},
    {VIEWID_BUY_IT_NOW_ONLY, 4, -1},
};

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        globals = std::make_unique<CGlobals>();
        TheGlobals().recentAuctionDays = 3;
        manager = std::make_unique<CManagerAuctions>();
        manager->Options().recentAuctionDays = 3;
        const CTime now = CTime::GetCurrentTime();
        int n = 0;
        for (const Fixture& f : kAuctions) {
            auto* a = new CAuctionItem();
            a->SetItemNumber(std::to_string(300000000 + ++n).c_str());
            a->state = f.state;
            a->bidType = f.bidType;
            a->listingKind = f.listingKind;
            a->conditionalKind = f.conditional;
            a->itemFlags = f.flags;
            a->timeAdded = now + f.added;
            const bool open = f.state & STATE_BIT_OPEN;
            a->endTime = f.endSpecial == 1   ? AuctionNullTime()
                         : f.endSpecial == 2 ? AuctionFarTime()
                         : f.end != 0        ? now + f.end
                         : open              ? now + 2 * kDay
                                             : now - 10 * kDay;
            manager->Add(a);
            all.push_back(a);
        }
        for (int i = 0; i < 3; ++i) {
            auto* d = new CAuctionItem();
            d->SetItemNumber(std::to_string(390000000 + i).c_str());
            d->state = STATE_WON | STATE_BIT_DELETED;
            manager->DeletedList().Add(d);
        }
        columns.LoadSettings();
        grid.Initialise(nullptr, manager.get(), &columns);
    }
    void TearDown() override {
        SetSelectItemHost(nullptr, nullptr, nullptr);
        manager->RemoveAllItems(true);
    }

    // A pane attached to its button, sending to the real grid.
    void AttachPane(CTreeViewDialog& pane, CBtnDlgView& button) {
        pane.SetGridTarget(grid.MessageTarget());
        button.SetDropDown(&pane, 0);
        pane.UpdateCounts(all, manager->DeletedList().GetSize());
    }

    struct QtApp {
        QtApp() { qv::test::EnsureQApplication(); }
    } app;
    TempHome home;
    qv::FakeClock clock;
    qv::ScopedClock scoped{clock};
    std::unique_ptr<CGlobals> globals;
    std::unique_ptr<CManagerAuctions> manager;
    CGridHeaderManager columns;
    CAuctionListGtrl grid;
    std::vector<CAuctionItem*> all;
};

TEST_F(ViewsTest, TableHoldsTheSeventeenViewsInListOrder) {
    const int ids[] = {0xFFFF, 1,      9,      5,      0xF101, 0xF104, 0xF102, 3,     0x1000,
                       0x1010, 0x1020, 0xF100, 0xF180, 0xF108, 0xF140, 0xF110, 0xF120};
    ASSERT_EQ(AuctionViewTable().size(), std::size(ids));
    for (size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_EQ(AuctionViewTable()[i].id, ids[i]) << i;
        EXPECT_EQ(ViewIndexOf(ids[i]), static_cast<int>(i));
    }
    EXPECT_EQ(ViewIndexOf(2), -1);
}

TEST_F(ViewsTest, EachViewCountsAndShowsTheFixtureAuctions) {
    CTreeViewDialog pane;
    CBtnDlgView button;
    AttachPane(pane, button);
    for (const ViewExpectation& e : kExpected) {
        SCOPED_TRACE(AuctionViewTable()[ViewIndexOf(e.viewId)].caption);
        const CGroupItem* view = FindView(GetViewsList(), e.viewId);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->auctionCount, e.count);
        if (e.rows < 0)
            continue;
        pane.SelectView(e.viewId, true, false);
        EXPECT_EQ(grid.CurrentViewFilter().viewId, e.viewId);
        EXPECT_EQ(static_cast<int>(grid.ShownList().size()), e.rows);
    }
}

TEST_F(ViewsTest, CountsFollowTheGivenListButDeletedCountsTheWholeDeletedList) {
    CQVArray views(true);
    FillViewsList(views);
    ViewCountContext context;
    context.deletedCount = 3;
    context.now = CTime::GetCurrentTime();
    context.recentDays = 3;
    CountViews(views, {all[15], all[16]}, context);  // the two won auctions of one group
    EXPECT_EQ(FindView(views, VIEWID_ALL)->auctionCount, 2);
    EXPECT_EQ(FindView(views, VIEWID_WON)->auctionCount, 2);
    EXPECT_EQ(FindView(views, VIEWID_CLOSED)->auctionCount, 2);
    EXPECT_EQ(FindView(views, VIEWID_OPEN)->auctionCount, 0);
    EXPECT_EQ(FindView(views, VIEWID_DELETED)->auctionCount, 3);
    EXPECT_EQ(ViewDisplayName(*FindView(views, VIEWID_WON)), "Won auctions (2)");
    EXPECT_EQ(ViewDisplayName(*FindView(views, VIEWID_OPEN)), "Open auctions");
}

TEST_F(ViewsTest, RecentDaysAreWholeDaysAndTheFutureIsRecent) {
    const CTime now(1'700'000'000);
    const struct {
        int64_t ago;
        int days;
        bool recent;
    } cases[] = {
        {3 * kDay + 86399, 3, true}, {4 * kDay, 3, false}, {-5 * kDay, 3, true}, {0, 0, true}, {kDay, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithinRecentDays(now, now - c.ago, c.days), c.recent) << c.ago << " " << c.days;
}

TEST_F(ViewsTest, CheckBoxesNarrowTheRowsAndShowOnTheButton) {
    CTreeViewDialog pane;
    CBtnDlgView button;
    AttachPane(pane, button);
    EXPECT_EQ(pane.AuctionsOnly()->text().toStdString(), "Auctions only  (24)");
    EXPECT_EQ(pane.BuyItNowOnly()->text().toStdString(), "Buy It Now only  (4)");
    pane.SelectView(VIEWID_OPEN, true, false);
    EXPECT_EQ(pane.ButtonText(), "Open auctions (21)");

    const struct {
        bool a, b;
        int listingFilter;
        int rows;
        const char* face;
    } cases[] = {
        {true, false, 1, 17, "Open auctions (A) (24)"},
        {false, true, 2, 3, "Open auctions (B) (4)"},
        // Both ticked: the filter asks for auctions only, the face shows the plain caption.
        {true, true, 1, 17, "Open auctions (21)"},
        {false, false, 0, 21, "Open auctions (21)"},
    };
    for (const auto& c : cases) {
        pane.AuctionsOnly()->setChecked(c.a);
        pane.BuyItNowOnly()->setChecked(c.b);
        pane.SendViewFilter(-1, false, false);
        EXPECT_EQ(grid.CurrentViewFilter().listingFilter, c.listingFilter) << c.face;
        EXPECT_EQ(static_cast<int>(grid.ShownList().size()), c.rows) << c.face;
        EXPECT_EQ(pane.ButtonText(), c.face);
    }
    qv::test::SaveScreenshot(button, "ViewsButton");
}

TEST_F(ViewsTest, SentFilterCarriesTheViewListingAndGroup) {
    qv::RecordingTarget target;
    CTreeViewDialog pane;
    CBtnDlgView button;
    button.SetDropDown(&pane, 0);
    pane.SetGridTarget(&target);
    std::vector<ViewFilter> sent;
    target.SetReply([&](const qv::Message& m) -> qv::LRESULT {
        if (m.msg == MSG_UI_MESSAGE && m.wParam == UIK_VIEW_CHANGED)
            sent.push_back(*static_cast<const ViewFilter*>(reinterpret_cast<STR_MESSAGE*>(m.lParam)->data));
        return 0;
    });
    // Nothing while no view is selected.
    pane.Tree()->setCurrentItem(nullptr);
    pane.SendViewFilter(-1, false, false);
    EXPECT_TRUE(sent.empty());

    pane.SelectView(VIEWID_WON, true, false);
    pane.SendViewFilter(7, false, false);
    pane.SendViewFilter(-1, true, true);
    pane.SelectView(0x1234, true, false);  // unknown: nothing happens
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].mask, 5);
    EXPECT_EQ(sent[0].viewId, VIEWID_WON);
    EXPECT_EQ(sent[0].resetGroup, 0);
    EXPECT_EQ(sent[1].mask, 7);
    EXPECT_EQ(sent[1].groupId, 7);
    EXPECT_EQ(sent[2].mask, 7);
    EXPECT_EQ(sent[2].groupId, -1);
    EXPECT_EQ(sent[2].resetGroup, 1);
    EXPECT_EQ(pane.SelectedViewId(), VIEWID_WON);
}

TEST_F(ViewsTest, LeftClickSendsKeepGroupRightClickResetsItAndHoverIsUndoneByEscape) {
    qv::RecordingTarget target;
    CTreeViewDialog pane;
    CBtnDlgView button;
    button.SetDropDown(&pane, 0);
    pane.SetGridTarget(&target);
    std::vector<int> resets, views;
    target.SetReply([&](const qv::Message& m) -> qv::LRESULT {
        auto* f = static_cast<const ViewFilter*>(reinterpret_cast<STR_MESSAGE*>(m.lParam)->data);
        resets.push_back(f->resetGroup);
        views.push_back(f->viewId);
        return 0;
    });
    button.resize(200, 24);
    pane.ShowPanelAt(QRect(0, 0, 200, 24));
    CViewTree* tree = pane.Tree();
    const QRect won = tree->visualItemRect(tree->ItemOfView(VIEWID_WON));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, won.center());
    pane.ShowPanelAt(QRect(0, 0, 200, 24));
    const QRect lost = tree->visualItemRect(tree->ItemOfView(VIEWID_LOST));
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, lost.center());
    EXPECT_EQ(views, (std::vector<int>{VIEWID_WON, VIEWID_LOST}));
    EXPECT_EQ(resets, (std::vector<int>{0, 1}));

    // The caret follows the mouse; leaving with Escape puts the chosen view back.
    pane.ShowPanelAt(QRect(0, 0, 200, 24));
    const QRect outbid = tree->visualItemRect(tree->ItemOfView(VIEWID_OUTBID));
    QMouseEvent move(QEvent::MouseMove, outbid.center(), tree->viewport()->mapToGlobal(outbid.center()),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    EXPECT_EQ(pane.SelectedViewId(), VIEWID_OUTBID);
    qv::test::SaveScreenshot(pane, "ViewsPane");
    QTest::keyClick(&pane, Qt::Key_Escape);
    EXPECT_EQ(pane.SelectedViewId(), VIEWID_LOST);
    EXPECT_FALSE(pane.isVisible());
    EXPECT_EQ(views.size(), 2u);
}

// With five-digit counts every view's caption shows whole in the pane.
TEST_F(ViewsTest, PaneIsWideEnoughForEveryCaptionWithItsCount) {
    CTreeViewDialog pane;
    CBtnDlgView button;
    button.SetDropDown(&pane, 0);
    for (CObject* o : GetViewsList()) static_cast<CGroupItem*>(o)->auctionCount = 12345;
    pane.ShowPanelAt(QRect(0, 0, 200, 24));
    CViewTree* tree = pane.Tree();
    const QFontMetrics fm(tree->font());
    for (CObject* o : GetViewsList()) {
        QTreeWidgetItem* item = tree->ItemOfView(static_cast<CGroupItem*>(o)->id);
        if (!item)
            continue;
        SCOPED_TRACE(item->text(0).toStdString());
        EXPECT_TRUE(item->text(0).endsWith(" (12345)"));
        const QRect row = tree->visualItemRect(item);
        EXPECT_LE(row.left() + tree->iconSize().width() + fm.horizontalAdvance(item->text(0)) + 4,
                  tree->viewport()->width());
    }
    qv::test::SaveScreenshot(pane, "ViewsPaneWithCounts");
    pane.hide();
    for (CObject* o : GetViewsList()) static_cast<CGroupItem*>(o)->auctionCount = 0;
}

TEST_F(ViewsTest, LastSelectedViewIsStoredAndZeroLeavesNoSelection) {
    {
        CTreeViewDialog pane;
        CBtnDlgView button;
        button.SetDropDown(&pane, 0);
        EXPECT_EQ(pane.SelectedViewId(), VIEWID_ALL);  // the default
        pane.SelectView(VIEWID_LOST, false, false);
    }
    EXPECT_EQ(ReadSettingInt("Views\\View", "LastSelectedView", 0), VIEWID_LOST);
    {
        CTreeViewDialog pane;
        CBtnDlgView button;
        button.SetDropDown(&pane, 0);
        EXPECT_EQ(pane.SelectedViewId(), VIEWID_LOST);
    }
    for (int stored : {0, 0x1234}) {
        WriteSettingInt("Views\\View", "LastSelectedView", stored);
        CTreeViewDialog pane;
        CBtnDlgView button;
        button.SetDropDown(&pane, 0);
        EXPECT_EQ(pane.SelectedViewId(), 0) << stored;
        EXPECT_EQ(pane.ButtonText(), "");
    }
}

TEST_F(ViewsTest, SelectOnlyAndRefreshOnlyEntries) {
    const auto select = ViewMenuEntries(false);
    ASSERT_EQ(select.size(), 15u);
    EXPECT_EQ(select.front().position, 1);
    EXPECT_EQ(select.front().text, "Open auctions");
    EXPECT_EQ(select[1].text, "  - High bid");
    EXPECT_EQ(select[7].text, "Closed auctions");
    EXPECT_TRUE(select[7].separatorBefore);
    EXPECT_EQ(select[7].position, 8);
    EXPECT_EQ(select[12].text, "Selling auctions");
    EXPECT_TRUE(select[12].separatorBefore);
    EXPECT_EQ(select[13].position, 15);  // "Deleted" (14) is left out
    EXPECT_EQ(select[13].text, "Auctions only");
    EXPECT_TRUE(select[13].separatorBefore);
    EXPECT_EQ(select[14].text, "Buy It Now only");
    const auto refresh = ViewMenuEntries(true);
    ASSERT_EQ(refresh.size(), 7u);
    EXPECT_EQ(refresh.back().text, "  - Placed bid");
    for (const auto& e : refresh) EXPECT_FALSE(e.separatorBefore);
}

TEST_F(ViewsTest, ItemSelectorOffersAllAuctionsForAnItemOutsideTheView) {
    qv::RecordingTarget main;
    QWidget mainWindow;
    SetSelectItemHost(&mainWindow, &main, grid.MessageTarget());
    ViewFilter won;
    won.mask = 1;
    won.viewId = VIEWID_WON;
    grid.ApplyViewFilter(won);

    // In the view: its row, no popup.
    EXPECT_EQ(SelectItemInGrid(10, 10, "300000016", 0, true), 0);
    EXPECT_EQ(SelectItemPopup(), nullptr);
    // Outside it, without the popup: -1 and nothing shown.
    EXPECT_EQ(SelectItemInGrid(10, 10, "300000001", 0, false), -1);
    EXPECT_EQ(SelectItemPopup(), nullptr);
    EXPECT_EQ(SelectItemInGrid(10, 10, "300000001", 0, true), -1);
    ASSERT_NE(SelectItemPopup(), nullptr);
    EXPECT_TRUE(SelectItemPopup()->isVisible());
    qv::test::SaveScreenshot(*SelectItemPopup(), "ItemSelector");

    // A click: the main window is asked for all auctions, then the item is selected.
    main.SetReply([&](const qv::Message& m) -> qv::LRESULT {
        if (m.msg == MSG_UI_MESSAGE && m.wParam == 72)
            grid.ApplyViewFilter(ViewFilter{1, VIEWID_ALL, -1, 0, 1});
        return 0;
    });
    QTest::mouseClick(SelectItemPopup(), Qt::LeftButton);
    ASSERT_EQ(main.MessagesOf(MSG_UI_MESSAGE).size(), 1u);
    EXPECT_FALSE(SelectItemPopup()->isVisible());
    EXPECT_EQ(grid.GetFirstSelectedItem(), 0);
    EXPECT_EQ(grid.AuctionAt(0)->itemNumber.str(), std::string("300000001"));
}

}  // namespace
