// Item numbers eBay does not know, over the real main window, the program's
// own engine and the fake eBay: eBay's bare 404 is its missing page, for a
// number typed into the add box as for an auction already in the grid.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <string>

#include "ProgramRunTest.h"
#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/Syncronize.h"
#include "mainwindow/AuctionGridCells.h"
#include "mainwindow/GridColumns.h"
#include "mainwindow/LogPane.h"
#include "mainwindow/ViewList.h"
#include "support/QtTestSupport.h"

namespace {

class MissingItemWindow : public ProgramRunTest {
protected:
    // What the row of the number shows: its item-number cell's icon and the state in its tip.
    struct Row {
        int icon = -1;
        std::string state;
        std::string title;
        int missingPages = -1;
    };
    static Row Shown(CAuctionListGtrl& grid, const std::string& number) {
        for (int row = 0; row < grid.GetItemCount(); ++row) {
            CAuctionItem* a = grid.AuctionAt(row);
            if (!a || a->itemNumber.str() != number)
                continue;
            CGridItem cell(row, COL_ITEM_NUMBER);
            grid.Core().GetItem(cell);
            AuctionReadLock lock(a);
            return {cell.image, AuctionCellToolTip(*a, COL_ITEM_NUMBER, true, true), a->title.str(),
                    a->missingPageCount};
        }
        return {};
    }
    static int LogLinesHolding(CQuorvaneDlg& window, const std::string& part) {
        CLogViewListGtrl* list = window.LogPane()->List();
        int n = 0;
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemInfo(row, 0, nullptr).text.toStdString().find(part) != std::string::npos)
                ++n;
        return n;
    }
    static void Type(CQuorvaneDlg& window, const std::string& number) {
        auto* addBox = qobject_cast<QLineEdit*>(FindControl(&window, IDC_ADD_ITEM_BOX));
        ASSERT_NE(addBox, nullptr);
        addBox->clear();
        QTest::keyClicks(addBox, QString::fromStdString(number));
        QTest::keyClick(addBox, Qt::Key_Return);
    }
};

constexpr int kMissingIcon = 10;

// A number typed into the add box that eBay does not know, whether it answers
// with its missing page or with a bare 404, leaves no row behind: the added
// auction is taken out again and the event log says why. What is already in
// the grid stays as it was.
TEST_F(MissingItemWindow, AddedNumbersEbayDoesNotKnowLeaveNoBlankRow) {
    const std::string known = "110000000001";
    Serve(known);
    const std::string missingText = "110000000404";
    sites.site.SetPage("/itm/-/" + missingText,
                       "<html><body><h1>Looks like this page is missing. If you still need help, visit our "
                       "help pages.</h1></body></html>");
    ProgramRun& r = Start();
    r.window.ShowSecondPane(PANE_LOG, true);
    AddAndShow(r, {known});
    QV_WAIT_UNTIL(Shown(r.Grid(), known).title == "Fake item", 20000);

    const struct {
        const char* why;
        std::string number;
    } cases[] = {
        {"eBay's missing page", missingText},
        {"404, the shortest number taken", "123456"},
        {"404, twelve digits", "110000000999"},
        {"404, thirty digits", std::string(30, '9')},
        {"404, the longest number taken", "1" + std::string(30, '0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Type(r.window, c.number);
        const std::string why = c.number + " Auction number incorrect, or item removed from eBay";
        QV_WAIT_UNTIL(LogLinesHolding(r.window, why) > 0 && Shown(r.Grid(), c.number).icon == -1 &&
                          r.Grid().GetItemCount() == 1,
                      20000);
        const Row knownNow = Shown(r.Grid(), known);
        EXPECT_NE(knownNow.icon, kMissingIcon);
        EXPECT_EQ(knownNow.state.find(", Removed"), std::string::npos) << knownNow.state;
        EXPECT_EQ(knownNow.title, "Fake item");
        EXPECT_EQ(knownNow.missingPages, 0);
        // The views selector counts what the grid shows, not the auction taken out.
        QV_WAIT_UNTIL(ViewDisplayName(*FindView(GetViewsList(), VIEWID_ALL)) == "All auctions (1)", 5000);
    }
    qv::test::SaveScreenshot(r.window, "MissingItemAddedNumbersLog");
}

// An auction in the grid whose item page eBay now answers with 404 is marked
// removed, as for eBay's missing page: ", Removed" in its state and the
// removed icon.
TEST_F(MissingItemWindow, RowWhosePageTurns404IsMarkedRemoved) {
    const std::string number = "110000000002";
    Serve(number);
    ProgramRun& r = Start();
    AddAndShow(r, {number});
    QV_WAIT_UNTIL(Shown(r.Grid(), number).title == "Fake item", 20000);
    ASSERT_NE(Shown(r.Grid(), number).icon, kMissingIcon);

    fakes::Fault gone;
    gone.method = "GET";
    gone.pathRegex = "/itm/-/" + number;
    gone.status = 404;
    gone.body = "<html><body>Not found</body></html>";
    sites.site.AddFault(gone);
    r.engine->RefreshItem(number);
    QV_WAIT_UNTIL(Shown(r.Grid(), number).icon == kMissingIcon, 20000);
    const Row shown = Shown(r.Grid(), number);
    EXPECT_NE(shown.state.find(", Removed"), std::string::npos) << shown.state;
    EXPECT_EQ(shown.title, "Fake item") << "what was read stays";
    r.Grid().SetCurSel(0, true);
    qv::test::SaveScreenshot(r.window, "MissingItemRowMarked");
}

}  // namespace
