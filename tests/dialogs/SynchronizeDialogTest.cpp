// The web-snipe synchronisation window against the fake service over TLS: the
// rows and their colours, a row that needs a choice stops "Synchronize", and
// "Exit" while the service holds its answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "core/AuctionItem.h"
#include "core/DialogServices.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgSynchronize.h"
#include "ebay/Http.h"
#include "engine/ProgramHarness.h"
#include "engine/WebSnipeService.h"
#include "fakes/FakeWebSnipe.h"
#include "platform/RetiredThreads.h"
#include "support/QtTestSupport.h"

namespace {

TEST(SynchronizeRows, Colours) {
    CWEBItem row;
    row.action = WEB_ACTION_SEND;
    // A row that sends and has not changed keeps a white background.
    EXPECT_EQ(SynchronizeRowColor(row), 0xFFFFFFu);
    row.changed = 1;
    // The changed mark gives the choice colour even though the action is still send.
    EXPECT_EQ(SynchronizeRowColor(row), kSyncChoiceColor);
    EXPECT_EQ(kSyncChoiceColor, 0x7878E1u);  // red 225, green 120, blue 120
    row.changed = 0;
    row.action = WEB_ACTION_LIMITED;
    EXPECT_EQ(SynchronizeRowColor(row), kSyncLimitedColor);
    EXPECT_EQ(kSyncLimitedColor, 0xB4B4E1u);  // red 225, green 180, blue 180
}

class SynchronizeDialogTest : public ::testing::Test {
protected:
    // Each test gets a started harness whose queue is ready before the fake service is attached,
    // and dialog messages are recorded and answered with 0 instead of shown.
    void SetUp() override {
        qv::test::EnsureQApplication();
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));
        ASSERT_TRUE(program.UseWebSnipeService(service));
        SetDialogMessageHook([this](const QString& text, DialogMessageKind) {
            messages.push_back(text.toStdString());
            return 0;
        });
    }
    // Undoes SetUp: the hook is removed, the program stopped, and the process-wide credentials and
    // web-snipe settings cleared so they do not reach the next test.
    void TearDown() override {
        SetDialogMessageHook(nullptr);
        program.Stop();
        SetMemberCredentials({});
        SetWebSnipeSettings({});
    }
    // Loads an auction ending an hour from now and places a snipe of the given cents on the
    // harness account, then overwrites bidSetTime so the test decides when the bid counts as set.
    CAuctionItem* WebSnipe(const std::string& number, int cents, CTime set) {
        CAuctionItem* a = program.LoadAuction(number, CTime::GetCurrentTime() + 3600, 600);
        a->SetTitle(("Lamp " + number).c_str());
        program.auctions->PlaceBid(a, BIDTYPE_SNIPE, 0, cents, 1, 10, ProgramHarness::kAccount, nullptr, true,
                                   false, true);
        a->bidSetTime = set;
        return a;
    }
    // Counts the calls to the send page that the fake service received; each bool comparison adds
    // 0 or 1.
    int Sends() {
        int n = 0;
        for (const auto& call : service.Calls()) n += call.page == "qv_onsenditems.php";
        return n;
    }

    ProgramHarness program;
    fakes::FakeWebSnipe service;
    std::vector<std::string> messages;
};

TEST_F(SynchronizeDialogTest, ARowNeedingAChoiceStopsSynchronizeUntilChosen) {
    const CTime w(2024, 1, 2, 3, 4, 5);
    fakes::WebSnipeRow held;
    held.item = "110000000031";  // 10.00 on the service, 12.00 here, set at the same time
    service.SetSnipes({held});
    WebSnipe("110000000031", 1200, w);
    // This snipe exists only locally and carries the current time, unlike the held one set at w.
    WebSnipe("110000000032", 1500, CTime::GetCurrentTime());

    CDlgSynchronize dialog(0, false, *program.auctions);
    dialog.show();
    // Waits up to 20 s for the receive to finish and both snipes to appear in the grid.
    QV_WAIT_UNTIL(!dialog.Receiving() && dialog.Grid()->GetItemCount() == 2, 20000);
    auto& rows = dialog.Session().Rows();
    // Row 0 is the item held on both sides; it would send but is marked changed, so it needs a
    // choice.
    EXPECT_EQ(rows[0]->action, WEB_ACTION_SEND);
    EXPECT_EQ(rows[0]->changed, 1);
    EXPECT_EQ(rows[1]->action, WEB_ACTION_SEND);
    EXPECT_EQ(dialog.Grid()->GetItemInfo(0, SYNC_COL_ACTION, nullptr).text, "QV -> Web");
    EXPECT_EQ(dialog.Grid()->GetItemInfo(0, SYNC_COL_ITEM, nullptr).bkColor, kSyncChoiceColor);
    EXPECT_TRUE(dialog.SynchronizeButton()->isEnabled());
    qv::test::SaveScreenshot(dialog, "CDlgSynchronize");

    // The first click refuses to go on: the status asks for a choice, nothing is sent and the
    // button stays enabled for a second try.
    QTest::mouseClick(dialog.SynchronizeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.StatusText()->text(), "Please choose - click here ");
    EXPECT_EQ(Sends(), 0);
    EXPECT_TRUE(dialog.SynchronizeButton()->isEnabled());

    // Setting the action on row 0 settles its choice, so the next click makes one send call and
    // finishes.
    dialog.SetAction(0, WEB_ACTION_SEND);
    QTest::mouseClick(dialog.SynchronizeButton(), Qt::LeftButton);
    EXPECT_EQ(Sends(), 1);
    EXPECT_EQ(dialog.StatusText()->text(), "Complete");
    EXPECT_FALSE(dialog.SynchronizeButton()->isEnabled());
    EXPECT_TRUE(messages.empty());
    dialog.reject();
    EXPECT_FALSE(dialog.UnsynchronisedRowsRemain());
}

TEST_F(SynchronizeDialogTest, ExitWhileTheServiceHoldsItsAnswerLeavesAtOnceAndStopsTheTransfer) {
    using Clock = std::chrono::steady_clock;
    WebSnipe("110000000041", 1500, CTime::GetCurrentTime());
    // The service holds its answer for 20 s, far longer than the checks below allow, so Exit
    // happens mid-receive.
    service.SetDelayMs(20000);
    Clock::time_point exited;
    std::optional<qv::test::ThreadBlockedTime> blocked;
    {
        CDlgSynchronize dialog(0, false, *program.auctions);
        dialog.show();
        EXPECT_TRUE(dialog.Receiving());
        QV_WAIT_UNTIL(dialog.StatusText()->text() == "Receiving ..." && service.Arrived() == 1, 10000);
        exited = Clock::now();
        // Starts measuring how long this thread is blocked just before Exit, so the click and the
        // dialog's destruction are both counted.
        blocked.emplace();
        QTest::mouseClick(dialog.ExitButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }  // the dialog goes without waiting for its receive worker
    const int64_t waitedMs = blocked->Ms();
    ASSERT_GE(waitedMs, 0) << "the kernel gives no schedstat";
    // Exit and destruction together may block this thread for at most 200 ms.
    EXPECT_LE(waitedMs, 200);

    // The transfer was stopped: the worker has ended 10 s after Exit, long
    // before the service would have answered.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(exited + std::chrono::seconds(10) -
                                                                            Clock::now());
    // The wait budget is what is left of 10 s after Exit; max keeps it from going negative when
    // that time has already passed.
    EXPECT_TRUE(qv::WaitRetiredThreads(std::max<int64_t>(0, left.count())));
    service.SetDelayMs(0);
    // Still one arrival and no send: the stopped transfer made no further request.
    EXPECT_EQ(service.Arrived(), 1u);
    EXPECT_EQ(Sends(), 0);
}

}  // namespace

namespace {

TEST_F(SynchronizeDialogTest, AutomaticRunTakesTheServicesSnipeWithoutAWindow) {
    fakes::WebSnipeRow held;
    held.item = "110000000051";
    service.SetSnipes({held});
    WebSnipe("110000000052", 1500, CTime::GetCurrentTime());
    // The true argument runs the synchronisation without a window: Run returns 0 and the dialog is
    // not shown.
    CDlgSynchronize dialog(0, true, *program.auctions);
    EXPECT_EQ(dialog.Run(), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.CreatedCount(), 1);
    EXPECT_FALSE(dialog.UnsynchronisedRowsRemain());
    // The service's snipe becomes a local auction flagged as a web snipe and no longer unsynced,
    // while the local snipe goes out in one send call.
    CAuctionItem* taken = program.auctions->FindItem("110000000051");
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken->itemFlags & IF_WEB_SNIPE, 0);
    EXPECT_EQ(taken->itemFlags & IF_WEB_SNIPE_UNSYNCED, 0);
    EXPECT_EQ(Sends(), 1);
    EXPECT_TRUE(messages.empty());
}

// The program quits while an automatic run waits for the service: the quit
// ends the run's own event loop too, and the run must then let go at once
// instead of waiting for its worker, and send nothing more.
TEST_F(SynchronizeDialogTest, QuitDuringAnAutomaticRunReturnsAtOnceAndSendsNothingAfter) {
    using Clock = std::chrono::steady_clock;
    WebSnipe("110000000061", 1500, CTime::GetCurrentTime());
    service.SetDelayMs(20000);
    CDlgSynchronize dialog(0, true, *program.auctions);
    const Clock::time_point started = Clock::now();
    Clock::time_point quit, returned;
    size_t arrivedAtQuit = 0;
    int result = -1;
    // Run starts from a zero-delay timer so it runs inside the main event loop that exec starts
    // below.
    QTimer::singleShot(0, &dialog, [&] {
        result = dialog.Run();
        returned = Clock::now();
    });
    QTimer poll;
    // Polled every 10 ms; it quits the application only once 500 ms have passed and the request
    // has reached the service, recording the quit time and the arrival count.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (Clock::now() - started < std::chrono::milliseconds(500) || service.Arrived() < 1)
            return;
        poll.stop();
        quit = Clock::now();
        arrivedAtQuit = service.Arrived();
        QApplication::quit();
    });
    poll.start(10);
    QApplication::exec();  // returns once the run has returned

    // A default time point means the lambda never got past Run.
    ASSERT_NE(returned, Clock::time_point()) << "the run never returned";
    // Run must return within a second of the quit and report the transfer as stopped.
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(returned - quit).count(), 1000);
    EXPECT_EQ(result, RC_TRANSFER_STOPPED);
    EXPECT_EQ(arrivedAtQuit, 1u);
    // The worker ends within a moment of the quit, and nothing reached the
    // service after it.
    EXPECT_TRUE(qv::WaitRetiredThreads(5000));
    service.SetDelayMs(0);
    EXPECT_EQ(service.Arrived(), 1u);
    EXPECT_EQ(Sends(), 0);
}

}  // namespace
