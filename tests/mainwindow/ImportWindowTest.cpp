// The list import from the main window over the program's own engine and
// the fake eBay: a two-page search through the import sheet, confirmed with
// one item unticked, reaches the grid and the data file in the chosen
// group; a second import cancelled while eBay holds its second page ends
// at once, offers the first page, and leaves a scheduled import running
// meanwhile and every lock alone.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../core/TempHome.h"
#include "../dialogs/HeldSearch.h"
#include "LoopbackSites.h"
#include "SilentAsk.h"
#include "controls/BaseWnd.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/Syncronize.h"
#include "dialogs/DlgImportConfirm.h"
#include "dialogs/DlgImportMain.h"
#include "dialogs/DlgImportPages.h"
#include "dialogs/DlgImportProgress.h"
#include "dialogs/ImportListGtrl.h"
#include "engine/ManagerAuctions.h"
#include "engine/ProgramGlobals.h"
#include "fakes/ListRoutes.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "support/QtTestSupport.h"
#include "support/WhenShown.h"

namespace {

using qv::test::WhenShown;

// Builds a 12-digit item number. Number(0) is "330000000010" and Number(31) is "330000000041".
std::string Number(int i) {
    return "3300000000" + std::to_string(10 + i);
}

// Twelve listings from Number(base) to Number(base + 11), six per page by i / 6, with the second
// argument cycling 1, 2, 3. TwoPages(20) ends at Number(31), which is why 32 item pages are added
// below.
fakes::ListResult TwoPages(int base) {
    fakes::ListResult result;
    result.pages.resize(2);
    for (int i = 0; i < 12; ++i) result.pages[i / 6].push_back(Listing(Number(base + i), 1 + i % 3));
    return result;
}

// Fills the search page and presses Import.
void ImportSearch(CDlgImportMain* sheet, const std::string& address, const QString& group) {
    CDlgImportPageSearch* page = sheet->SearchPage();
    page->UrlEdit()->setText(QString::fromStdString(address));
    // The group is chosen by its shown text; findText gives -1 when no entry matches.
    page->GroupCombo()->setCurrentIndex(page->GroupCombo()->findText(group));
    page->LimitEdit()->setText("100");
    sheet->ImportButton()->click();
}

TEST(ImportWindow, SearchImportConfirmedAndACancelledOneThatLeavesTheScheduledImportAlone) {
    qv::test::EnsureQApplication();
    // Also reset after the window's block, so neither this test nor the next starts with a
    // shutdown left set.
    qv::ResetMessageShutdown();
    TempHome home;
    LoopbackSites sites;
    ASSERT_TRUE(sites.Start());
    // Stores settings that direct the program at the loopback sites.
    sites.StoreSettings();
    fakes::ListRoutes lists(sites.site);
    fakes::ListResult seller;
    // Both items go on page 0. Each loop pass also appends an empty page, and resize(1) below
    // drops the extra one. Seller "tom" ends with one page of 340000000010 and 340000000011, the
    // auctions the scheduled import is later expected to add.
    for (int i = 0; i < 2; ++i) {
        fakes::ListItem item;
        item.number = "3400000000" + std::to_string(10 + i);
        item.bids = 2;
        seller.pages.push_back({});
        seller.pages[0].push_back(item);
    }
    seller.pages.resize(1);
    lists.SetSeller("tom", seller);
    HeldSearch searches(sites.site);
    searches.Add("lenses", TwoPages(0));
    searches.Add("glass", TwoPages(20));
    // Item pages for every auction, ending in two hours, so nothing is about to be bid on.
    for (int i = 0; i < 32; ++i) {
        fakes::BidItem item;
        item.number = Number(i);
        item.endMs = sites.site.NowMs() + 2 * 3600 * 1000;
        sites.routes.AddItem(item);
    }

    SilentAsk ask;
    // Holds the number unticked in the first confirmation. After the window is gone it decides
    // which numbers the data file must contain.
    std::vector<std::string> unticked;
    {
        // The block destroys the window and engine before the data file is read at the end.
        ProgramGlobals globals;
        auto engine = MakeProgramEngine(globals);
        CQuorvaneDlg window(*engine, &ask);
        window.EnsureInitialized();
        window.show();
        ASSERT_TRUE(window.EngineStarted());
        int groupId = 0;
        {
            ScopedGlobalLock lock(LOCK_LISTS);
            CGroupItem* group = GetGroupManager().AddGroup();
            group->name = "Cameras";
            groupId = group->id;
        }
        // Two of the search's auctions are loaded already.
        ASSERT_TRUE(window.AddItemsFromText(Number(0), false));
        ASSERT_TRUE(window.AddItemsFromText(Number(1), false));
        // Both pre-loaded auctions must be in the grid so the confirmation counts them as already
        // imported.
        QV_WAIT_UNTIL(window.Grid()->GetItemCount() == 2, 10000);

        auto* organize = window.findChild<QAction*>("actionOrganizeFavorites");
        ASSERT_NE(organize, nullptr);
        QString status, statusAfter;
        // Handlers are registered before trigger. The confirmation handler is registered only once
        // the sheet appears, just before Import is pressed.
        WhenShown<CDlgImportMain>([&](CDlgImportMain* sheet) {
            qv::test::SaveScreenshot(*sheet, "ImportWindow_Sheet");
            WhenShown<CDlgImportConfirm>([&](CDlgImportConfirm* confirm) {
                status = confirm->Status()->text();
                CImportListGtrl* list = confirm->List();
                // Row 3's item number is saved before that row is unticked.
                unticked.push_back(list->GetItemInfo(3, IMPCOL_ITEM, nullptr).text.toStdString());
                list->ClickCell(3, IMPCOL_ITEM, true);
                statusAfter = confirm->Status()->text();
                qv::test::SaveScreenshot(*confirm, "ImportWindow_Confirm");
                confirm->accept();
            });
            ImportSearch(sheet, HeldSearch::Address("lenses"), "Cameras");
        });
        organize->trigger();
        // Twelve found, minus Number(0) and Number(1) already loaded, leaves 10; unticking one
        // leaves 9.
        EXPECT_EQ(status, "12 found, for import 10 of 10, 2 already imported");
        EXPECT_EQ(statusAfter, "12 found, for import 9 of 10, 2 already imported");
        // Two pre-loaded auctions plus nine imported makes 11.
        QV_WAIT_UNTIL(window.Grid()->GetItemCount() == 11, 10000);
        CManagerAuctions* auctions = engine->Auctions();
        // Checks Number(2) to Number(11): every one but the unticked number is present and in the
        // chosen group.
        for (int i = 2; i < 12; ++i) {
            ScopedGlobalLock lock(LOCK_ITEMS);
            CAuctionItem* a = auctions->FindItem(Number(i).c_str());
            if (Number(i) == unticked[0]) {
                EXPECT_EQ(a, nullptr) << "an unticked item is never added";
                continue;
            }
            ASSERT_NE(a, nullptr) << Number(i);
            EXPECT_EQ(a->bidGroup, groupId) << Number(i);
        }

        // The second import is cancelled while eBay holds its second page; a
        // scheduled import runs meanwhile and is not stopped with it.
        searches.Hold();
        // Cancel-click and confirmation times, used to bound how long the cancel takes.
        std::chrono::steady_clock::time_point clicked, gone;
        int offered = -1;
        bool scheduledAdded = false;
        WhenShown<CDlgImportMain>([&](CDlgImportMain* sheet) {
            WhenShown<CDlgImportProgress>([&](CDlgImportProgress* progress) {
                // Deferred to the event loop, so this waiting runs after the progress dialog's
                // show has returned.
                QTimer::singleShot(0, [&, progress] {
                    // Hold keeps glass's second page unanswered, so once it is requested the
                    // import is stuck mid-search.
                    QV_WAIT_UNTIL(searches.SecondRequested("glass"), 15000);
                    {
                        ScopedGlobalLock lock(LOCK_LISTS);
                        // A seller import of "tom", marked scheduled, with its last run an hour
                        // ago. It is added under LOCK_LISTS like the group above.
                        auto task = std::make_unique<CImportItems>();
                        task->name = "Tom";
                        task->type = IMPORT_SELLER;
                        task->url = "tom";
                        task->limit = 100;
                        task->timeHour = 0;
                        task->timeMinute = 3;
                        task->sheduled = 1;
                        task->lastRun = CTime::GetCurrentTime() - 3600;
                        TheGlobals().Schedules().push_back(std::move(task));
                    }
                    auto found = [&] {
                        ScopedGlobalLock lock(LOCK_ITEMS);
                        return auctions->FindItem("340000000010") && auctions->FindItem("340000000011");
                    };
                    // The scheduled import must add both seller auctions while the search import
                    // is still held.
                    EXPECT_TRUE(QTest::qWaitFor(found, 20000));
                    scheduledAdded = found();
                    qv::test::SaveScreenshot(*progress, "ImportWindow_Progress");
                    // Registered before Cancel is clicked. It records when the confirmation
                    // appears and how many rows it offers, then rejects it.
                    WhenShown<CDlgImportConfirm>([&](CDlgImportConfirm* confirm) {
                        gone = std::chrono::steady_clock::now();
                        offered = confirm->List()->GetItemCount();
                        confirm->reject();
                    });
                    clicked = std::chrono::steady_clock::now();
                    progress->CancelButton()->click();
                });
            });
            ImportSearch(sheet, HeldSearch::Address("glass"), "Cameras");
        });
        organize->trigger();
        EXPECT_TRUE(scheduledAdded) << "the scheduled import adds its auctions";
        // The confirmation must come within 10 s of Cancel even though the second page is still
        // held.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(gone - clicked).count(), 10000);
        // Six is one page of TwoPages.
        EXPECT_EQ(offered, 6) << "the first page's items are offered";
        {
            ScopedGlobalLock lock(LOCK_ITEMS);
            // Number(20) is the glass search's first item, so the rejected confirmation added
            // nothing.
            EXPECT_EQ(auctions->FindItem(Number(20).c_str()), nullptr)
                << "Cancel in the confirmation adds nothing";
        }
        // No lock is left held: another thread takes each at once.
        int taken = 0;
        // A separate thread tries the three global locks and the cookie mutex (with a 1000
        // timeout). Four successes mean none was left held.
        std::thread other([&] {
            for (int kind : {LOCK_LISTS, LOCK_SIGNIN, LOCK_ITEMS})
                if (GetSyncronize().Lock(kind)) {
                    ++taken;
                    GetSyncronize().Unlock(kind);
                }
            if ((*GetCookieMutexRef())->Lock(1000)) {
                ++taken;
                (*GetCookieMutexRef())->Unlock();
            }
        });
        other.join();
        EXPECT_EQ(taken, 4);
        // Releases the held search before the session ends.
        searches.Release();
        window.OnEndSession();
    }
    qv::ResetMessageShutdown();
    // Reads the saved data file under XDG_DATA_HOME as text.
    std::ifstream in(std::filesystem::path(getenv("XDG_DATA_HOME")) / "Quorvane 3" / "Quorvane.qv3");
    std::stringstream text;
    text << in.rdbuf();
    for (int i = 0; i < 12; ++i) {
        // unticked.at(0) throws if the first confirmation never ran. Number(0) and Number(1) must
        // be present too, having been added from text.
        const bool kept = Number(i) != unticked.at(0);
        EXPECT_EQ(text.str().find(Number(i)) != std::string::npos, kept) << Number(i);
    }
}

}  // namespace
