// The auction grid of the real main window over the program's own engine and
// the fake eBay: added auctions get their rows, the time left moves on with
// the window's timer, an auction the refresh finds won takes the won colours
// once the user has seen it, and an auction the engine deletes loses its row.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "../core/TempHome.h"
#include "LoopbackSites.h"
#include "SilentAsk.h"
#include "core/AuctionItem.h"
#include "core/QVArray.h"
#include "engine/ManagerAuctions.h"
#include "engine/ProgramGlobals.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/GridColumns.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "support/QtTestSupport.h"

namespace {

// The row that shows the auction with this number, -1 when none does.
int RowOf(CAuctionListGtrl& grid, const std::string& number) {
    for (int row = 0; row < grid.GetItemCount(); ++row)
        if (const CAuctionItem* a = grid.AuctionAt(row); a && a->itemNumber.str() == number)
            return row;
    return -1;
}

// The cell as the grid would paint it now (through its cache).
CGridItem Cell(CAuctionListGtrl& grid, const std::string& number, int column) {
    CGridItem cell(RowOf(grid, number), column);
    if (cell.item >= 0)
        grid.Core().GetItem(cell);
    return cell;
}

int State(CAuctionListGtrl& grid, const std::string& number) {
    const int row = RowOf(grid, number);
    if (row < 0)
        return -1;
    CAuctionItem* a = grid.AuctionAt(row);
    AuctionReadLock lock(a);
    return a->state;
}

TEST(RealEngineGrid, RowsCountDownTakeTheirStatusColourAndGoWhenRemoved) {
    qv::test::EnsureQApplication();
    qv::ResetMessageShutdown();
    TempHome home;
    LoopbackSites sites;
    ASSERT_TRUE(sites.Start());
    sites.StoreSettings();

    const std::string running = "284466220101";  // ends in four minutes: its time left shows seconds
    const std::string later = "284466220102";    // ends in two hours
    const std::string won = "284466220103";      // ended a minute ago, the user's bid highest
    const int64_t now = sites.site.NowMs();
    for (const auto& [number, endMs, bid] :
         {std::tuple{running, now + 4 * 60 * 1000, false}, std::tuple{later, now + 2 * 3600 * 1000, false},
          std::tuple{won, now - 60 * 1000, true}}) {
        fakes::BidItem item;
        item.number = number;
        item.endMs = endMs;
        item.bidTaken = bid;
        sites.routes.AddItem(item);
    }

    SilentAsk ask;
    ProgramGlobals globals;
    auto engine = MakeProgramEngine(globals);
    {
        CQuorvaneDlg window(*engine, &ask);
        window.EnsureInitialized();
        window.resize(1280, 640);
        window.show();
        ASSERT_TRUE(window.EngineStarted());
        CAuctionListGtrl& grid = *window.Grid();

        for (const std::string& number : {running, later, won})
            ASSERT_TRUE(window.AddItemsFromText(number, false)) << number;
        QV_WAIT_UNTIL(grid.GetItemCount() == 3, 5000);
        for (const std::string& number : {running, later, won}) EXPECT_GE(RowOf(grid, number), 0) << number;

        // The refresh reads the fake's pages: titles arrive, the ended one is won.
        // (the fake serves "Fake item <number>"; the page reader gives the title as "Fake item")
        QV_WAIT_UNTIL(Cell(grid, running, COL_DESCRIPTION).text == "Fake item", 20000);
        QV_WAIT_UNTIL(State(grid, won) == STATE_WON, 20000);

        // Auctions the user has selected lose the added colours and show their state's.
        grid.SelectItem(RowOf(grid, won), false, true);
        QV_WAIT_UNTIL(Cell(grid, won, COL_DESCRIPTION).bkColor == GridColor(0x8CFDA3), 3000);
        EXPECT_EQ(Cell(grid, won, COL_DESCRIPTION).textColor, GridColor(0x454545));

        // The time left moves on with the window's timer.
        const QString before = Cell(grid, running, COL_TIME_REMAINING).text;
        ASSERT_FALSE(before.isEmpty());
        QV_WAIT_UNTIL(Cell(grid, running, COL_TIME_REMAINING).text != before, 5000);
        const QString next = Cell(grid, running, COL_TIME_REMAINING).text;
        QV_WAIT_UNTIL(Cell(grid, running, COL_TIME_REMAINING).text != next, 5000);
        qv::test::SaveScreenshot(window, "MainWindowGrid");

        grid.SetPictureViewMode(true);
        QTest::qWait(100);
        qv::test::SaveScreenshot(window, "MainWindowGridPictures");
        grid.SetPictureViewMode(false);

        // The engine deletes one auction: its row goes, the others stay.
        CAuctionItem* gone = grid.AuctionAt(RowOf(grid, later));
        ASSERT_NE(gone, nullptr);
        CQVArray list(gone, false);
        engine->Auctions()->DeleteItems(0, list, 0, 0, false, true);
        EXPECT_EQ(RowOf(grid, later), -1);
        EXPECT_EQ(grid.GetItemCount(), 2);
        QTest::qWait(200);  // the window's view refresh after the delete
        EXPECT_EQ(RowOf(grid, later), -1);
        EXPECT_GE(RowOf(grid, running), 0);
        EXPECT_GE(RowOf(grid, won), 0);
        window.OnEndSession();
    }
    qv::ResetMessageShutdown();
}

}  // namespace
