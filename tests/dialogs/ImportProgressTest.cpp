// The import progress dialog: the callback's results, texts arriving from the
// worker, the result text, and Cancel, which stops this import only: against
// the fake eBay holding the second page, the dialog is gone within seconds,
// the first page's items are offered, and the locks are free.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "../core/TempHome.h"
#include "../engine/ImportSiteFixture.h"
#include "../engine/ScanHarness.h"
#include "HeldSearch.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "core/Syncronize.h"
#include "dialogs/DlgImportConfirm.h"
#include "dialogs/DlgImportMain.h"
#include "dialogs/DlgImportPageScheduled.h"
#include "dialogs/DlgImportProgress.h"
#include "dialogs/ImportDialogServices.h"
#include "dialogs/ImportListGtrl.h"
#include "ebay/Http.h"
#include "engine/ImportScheduler.h"
#include "engine/ManagerAuctions.h"
#include "support/QtTestSupport.h"
#include "support/WhenShown.h"

namespace {

// Runs the action once the modal widget of type T is up.
using qv::test::WhenShown;

// Without a thread, RunImport calls the callback directly, returns its result, and never shows the
// dialog.
TEST(ImportProgress, CaptionsResultsAndTexts) {
    qv::test::EnsureQApplication();
    {
        CDlgImportProgress dialog(nullptr, 0);
        EXPECT_EQ(dialog.RunImport([](void* arg) { return *static_cast<int*>(arg); }, new int(7), false), 7)
            << "not threaded: the callback's result, nothing shown";
        EXPECT_FALSE(dialog.isVisible());
    }
    // Limit 0 gives the "current page only" caption. Only result 0 keeps the dialog open, with its
    // text and an OK button.
    struct Case {
        long limit;
        int result;
        const char* caption;
        bool staysOpen;
    } cases[] = {
        {30, 1, "Importing ( import limit 30 )", false},
        {0, 0, "Importing current page only", true},
        {5, -1, "Importing ( import limit 5 )", false},
    };
    for (const Case& c : cases) {
        CDlgImportProgress dialog(nullptr, c.limit);
        std::atomic<bool> go{false};
        QString caption, shown;
        bool openAfter = false;
        // Runs once RunImport's event loop is going. It reads the caption first and only then lets
        // the worker go on.
        QTimer::singleShot(0, [&] {
            caption = dialog.windowTitle();
            go = true;
        });
        if (c.staysOpen)
            WhenShown<CDlgImportProgress>([&](CDlgImportProgress* d) {
                // The worker's texts arrive as events; wait for the fetch to end.
                QTimer::singleShot(0, [&, d] {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !d->WorkerRunning(); }, 5000));
                    // Lets queued text events arrive after the worker has ended.
                    QTest::qWait(20);
                    openAfter = d->isVisible();
                    shown = d->Text()->text();
                    EXPECT_EQ(d->CancelButton()->text(), "OK");
                    EXPECT_FALSE(d->Animation()->isVisible());
                    qv::test::SaveScreenshot(*d, "DlgImportProgressFailed");
                    d->CancelButton()->click();
                });
            });
        auto* job = new CImportItems;
        const int result = c.result;
        dialog.RunImport(
            [&go, result, &dialog](void* j) {
                while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                static_cast<CImportItems*>(j)->progress = &dialog.Sink();
                static_cast<CImportItems*>(j)->SetProgressText("No auction(s) to load\r\n");
                return result;
            },
            job, true);
        // Deleted only after RunImport returns, when no worker is running any longer.
        delete job;
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(dialog.Result(), c.result);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.WorkerRunning());
        if (c.staysOpen) {
            EXPECT_TRUE(openAfter) << "a failed fetch leaves its text for the user";
            EXPECT_EQ(shown, "No auction(s) to load\r\n");
        }
    }
    CDlgImportProgress message(nullptr, 0);
    WhenShown<CDlgImportProgress>([](CDlgImportProgress* d) {
        EXPECT_EQ(d->Text()->text(), "(3) Auctions are already loaded (0 deleted) ");
        EXPECT_EQ(d->CancelButton()->text(), "OK");
        qv::test::SaveScreenshot(*d, "DlgImportProgressResult");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // ShowResult stays modal until the Escape key sent above.
    message.ShowResult("(3) Auctions are already loaded (0 deleted) ");
    EXPECT_FALSE(message.isVisible());
}

TEST(ImportProgress, CancelEndsTheTransferAndAHungWorkerStillEndsBeforeTheDialogReturns) {
    qv::test::EnsureQApplication();
    // A cooperative fetch: it sees the cancel and its transfer's stop flag is raised.
    {
        CDlgImportProgress dialog(nullptr, 10);
        std::atomic<int> stop{0};
        QString cancelCaption;
        WhenShown<CDlgImportProgress>([&](CDlgImportProgress* d) {
            qv::test::SaveScreenshot(*d, "DlgImportProgressRunning");
            // Clicking Cancel sets the caption to "Canceling..." and disables the button. The
            // worker sees Cancelled(), and the watched stop flag is raised to 1.
            d->CancelButton()->click();
            cancelCaption = d->windowTitle();
            EXPECT_FALSE(d->CancelButton()->isEnabled());
        });
        dialog.RunImport(
            [&](void*) {
                dialog.Sink().WatchTransfer(&stop);
                while (!dialog.Sink().Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                dialog.Sink().WatchTransfer(nullptr);
                return -1;
            },
            nullptr, true);
        EXPECT_EQ(cancelCaption, "Canceling...");
        EXPECT_EQ(stop, 1);
        EXPECT_EQ(dialog.Result(), -1);
    }
    // A fetch that ignores the cancel for a while: the dialog goes after the
    // grace time, yet RunImport returns only once the worker has ended.
    {
        CDlgImportProgress dialog(nullptr, 10);
        // The dialog hides 50 ms after Cancel even while the worker still runs.
        dialog.SetCancelGraceMs(50);
        std::atomic<bool> release{false}, ended{false};
        bool hiddenWhileRunning = false;
        WhenShown<CDlgImportProgress>([&](CDlgImportProgress* d) {
            d->CancelButton()->click();
            // Waits until the dialog is hidden, records that the worker had not ended yet, and
            // only then releases it.
            QTimer::singleShot(0, [&, d] {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 5000));
                hiddenWhileRunning = !d->isVisible() && !ended;
                release = true;
            });
        });
        dialog.RunImport(
            [&](void*) {
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ended = true;
                return 1;
            },
            nullptr, true);
        EXPECT_TRUE(hiddenWhileRunning);
        // ended is true, so RunImport waited for the worker even after the dialog had gone.
        EXPECT_TRUE(ended) << "the job outlives its worker";
        EXPECT_FALSE(dialog.WorkerRunning());
    }
}


class ImportCancel : public ImportSiteFixture<ImportDialogServices> {
protected:
    // QApplication must exist before the fixture's own SetUp runs.
    void SetUp() override {
        qv::test::EnsureQApplication();
        ImportSiteFixture::SetUp();
    }
};

TEST_F(ImportCancel, CancelWhileThePageIsHeldOffersTheFirstPageAndLeavesOtherImportsAlone) {
    fakes::ListResult two;
    two.pages.resize(2);
    // Two pages of six listings each: 210000000011 to 16, then 210000000021 to 26.
    for (int i = 1; i <= 6; ++i) two.pages[0].push_back(Listing("2100000000" + std::to_string(10 + i), 1));
    for (int i = 1; i <= 6; ++i) two.pages[1].push_back(Listing("2100000000" + std::to_string(20 + i), 1));
    HeldSearch held(site_);
    held.Add("lens", two);
    // From here on, the second page's request is held and gets no answer until Release.
    held.Hold();
    // A scheduled seller import running meanwhile on the engine's import thread.
    fakes::ListResult seller;
    seller.pages = {{Listing("220000000001", 2), Listing("220000000002", 3)}};
    routes_.SetSeller("tom", seller);

    CImportItems job;
    job.type = IMPORT_SEARCH;
    job.url = HeldSearch::Address("lens");
    job.limit = 100;
    job.message = 1;
    job.groupId = 0;

    std::chrono::steady_clock::time_point clicked, gone;
    int offered = -1;
    ImportScheduler scheduler;
    CImportItems schedule;
    schedule.type = IMPORT_SELLER;
    schedule.url = "tom";
    schedule.limit = 100;
    WhenShown<CDlgImportProgress>([&](CDlgImportProgress* d) {
        QTimer::singleShot(0, [&, d] {
            // Waits until the second page has been asked for, so the first page is read. It starts
            // the scheduled seller import, then cancels.
            QV_WAIT_UNTIL(held.SecondRequested("lens"), 15000);
            ASSERT_TRUE(scheduler.Start(schedule, IMPORT_SOURCE_SCHEDULED, nullptr));
            clicked = std::chrono::steady_clock::now();
            d->CancelButton()->click();
            WhenShown<CDlgImportConfirm>([&](CDlgImportConfirm* c) {
                gone = std::chrono::steady_clock::now();
                offered = c->List()->GetItemCount();
                c->accept();
            });
        });
    });
    RunImport(job);
    // From the Cancel click to the confirm window took under 10 seconds, although the second page
    // never answered.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(gone - clicked).count(), 10000);
    EXPECT_EQ(offered, 6) << "the first page's items are offered";
    EXPECT_NE(manager_.FindItem("210000000011"), nullptr);
    // Only first-page items were added.
    EXPECT_EQ(manager_.FindItem("210000000021"), nullptr);

    // The scheduled import was not cancelled with it.
    ASSERT_TRUE(scheduler.WaitIdle(20000));
    EXPECT_NE(manager_.FindItem("220000000001"), nullptr) << scheduler.StatusText();
    EXPECT_NE(manager_.FindItem("220000000002"), nullptr);
    // No lock is left behind: another thread takes them at once.
    std::atomic<int> taken{0};
    // Another thread takes each of the three sync locks and the cookie mutex, the mutex with a
    // 1-second timeout. 4 means none of them was still held.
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
    // Lets the held request end so the fake server can shut down.
    held.Release();
}

}  // namespace

namespace {

TEST_F(ImportCancel, RunTaskAgainstTheFakeStampsLastRunAndChangesNothingElse) {
    fakes::ListResult seller;
    seller.pages = {{Listing("230000000001", 2), Listing("230000000002", 0)}};
    routes_.SetSeller("tom", seller);
    auto owned = std::make_unique<CImportItems>();
    CImportItems* task = owned.get();
    task->name = "Tom's lenses";
    task->type = IMPORT_SELLER;
    task->url = "tom";
    task->limit = 100;
    task->timeHour = 2;
    task->groupId = 0;
    task->sheduled = 1;
    task->lastRun = AuctionNullTime();
    // The schedule list now owns the task. The task pointer stays valid because the object itself
    // does not move.
    globals_.Schedules().push_back(std::move(owned));
    CImportItems before;
    // A snapshot to check that the run changed nothing but lastRun.
    before.CopyFrom(*task);

    CDlgImportMain sheet(IMPORT_START_SCHEDULED, 0);
    sheet.EnsureInitialized();
    sheet.show();
    CDlgImportPageScheduled* page = sheet.ScheduledPage();
    // Selects the first row, the task that OnRunTask runs.
    page->List()->setCurrentItem(page->List()->topLevelItem(0));
    int offered = -1;
    WhenShown<CDlgImportConfirm>([&](CDlgImportConfirm* c) {
        offered = c->List()->GetItemCount();
        c->accept();
    });
    page->OnRunTask();
    EXPECT_EQ(offered, 2);
    EXPECT_NE(manager_.FindItem("230000000001"), nullptr);
    // lastRun is stamped within 5 seconds of now, and the task's item list stays empty.
    EXPECT_LE(CTime::GetCurrentTime() - task->lastRun, 5);
    EXPECT_EQ(task->name, before.name);
    EXPECT_EQ(task->url, before.url);
    EXPECT_EQ(task->type, before.type);
    EXPECT_EQ(task->timeHour, before.timeHour);
    EXPECT_EQ(task->limit, before.limit);
    EXPECT_EQ(task->sheduled, 1);
    EXPECT_EQ(task->message, before.message);
    EXPECT_EQ(task->source, before.source) << "the run works on a copy";
    EXPECT_TRUE(task->items.empty());
}

}  // namespace
