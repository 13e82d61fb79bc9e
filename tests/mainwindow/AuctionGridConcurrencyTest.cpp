// Workers rewrite titles, prices and states of 1,000 auctions (under the items
// lock, as the engine's workers do) while the grid paints, sorts and finds.
// Run under the thread sanitizer this shows the grid reads without a race.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/TempHome.h"
#include "engine/ManagerAuctions.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnSet.h"
#include "support/QtTestSupport.h"

namespace {

// Three workers each rewrite every third auction under ItemLockScope, while the main thread runs
// six rounds of refresh, paint, sort, countdown and find over the same records.
TEST(AuctionGridConcurrency, WorkersRewriteAuctionsWhileTheGridPaintsAndSorts) {
    qv::test::EnsureQApplication();
    TempHome home;
    CGlobals globals;
    CManagerAuctions manager;
    for (int i = 0; i < 1000; ++i) {
        auto* a = new CAuctionItem();
        a->SetItemNumber(std::to_string(300000000 + i).c_str());
        a->SetTitle(("auction " + std::to_string(i)).c_str());
        a->endTime = CTime::GetCurrentTime() + i * 60;
        manager.Add(a);
    }
    CGridHeaderManager columns;
    columns.LoadSettings();
    CAuctionListGtrl grid;
    grid.resize(1200, 700);
    grid.Initialise(nullptr, &manager, &columns);
    ViewFilter all;
    // Mask 1 with VIEW_ALL shows every auction, which the final count of 1000 relies on.
    all.mask = 1;
    all.viewId = VIEW_ALL;
    grid.ApplyViewFilter(all);
    grid.show();

    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            for (int round = 0; !stop; ++round) {
                // Worker w takes indices w, w+3, w+6 and so on, so no two workers write the same
                // auction.
                for (int i = w; i < manager.GetSize(); i += 3) {
                    auto* a = static_cast<CAuctionItem*>(manager.GetAt(i));
                    ItemLockScope lock(a, 1);
                    // The padding grows with round % 40, so the title lengths and widths change
                    // between paints.
                    const std::string title = "rewritten title number " + std::to_string(round * 1000 + i) +
                                              std::string(static_cast<size_t>(round % 40), 'x');
                    a->SetTitle(title.c_str());
                    a->seller = "seller " + std::to_string(round);
                    a->currentPrice = round * 10 + i;
                    a->state = round % 2 ? STATE_HIGH_BIDDER : STATE_OUTBID;
                }
            }
        });
    }
    for (int round = 0; round < 6; ++round) {
        grid.Refresh();
        grid.grab();
        grid.OnSortChanged(round % 2 ? COL_DESCRIPTION : COL_HIGH_BID, round % 2 == 0, true, false);
        grid.CountdownTick();
        grid.ApplyFind(round % 2 ? "TITLE" : "number 1");
        grid.ClearFind();
        grid.grab();
    }
    // Workers read stop only at the start of a round, so each join waits for that worker's current
    // pass to finish.
    stop = true;
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(grid.GetItemCount(), 1000);
    // Unhooks the grid from the manager before the locals are destroyed in reverse order, grid
    // first.
    manager.SetGridWnd(nullptr);
}

}  // namespace
