// The alert message window: its line formats, the two settings, and a won
// auction of the whole headless program whose alert lands in the real window.
#include <gtest/gtest.h>

#include <QTest>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "dialogs/DlgAlertMessage.h"
#include "engine/ManagerAlerts.h"
#include "engine/ProgramHarness.h"
#include "support/QtTestSupport.h"

namespace {

// BuildAlertLine uses the time string as given. An auction result shows its result text in bold. A
// log entry shows its entry text in bold and carries entryKind as extra. An auction adds "(number
// title)" and provides the icon. An entry alone uses entryIcon. Any other kind gets only the red
// time and icon 14.
TEST(AlertLines, FormatsByKind) {
    AlertLineSource auction;
    auction.kind = 1;
    auction.hasAuction = true;
    auction.itemNumber = "150000000001";
    auction.title = "Brass lamp <img src=x>";
    auction.resultText = "Auction won";
    auction.auctionIcon = 7;

    // Starts from the auction result, so this entry keeps the auction's number, title and icon 7.
    AlertLineSource entryWithAuction = auction;
    entryWithAuction.kind = 3;
    entryWithAuction.entryText = "Alert - auction won";
    entryWithAuction.entryKind = 4;

    AlertLineSource entryAlone;
    entryAlone.kind = 3;
    entryAlone.entryText = "Scheduled import (Lamps)";
    entryAlone.entryIcon = 21;
    entryAlone.entryKind = 9;

    AlertLineSource other;
    other.kind = 48;

    struct Case {
        const char* name;
        AlertLineSource source;
        const char* html;
        int icon;
        const char* number;
        int extra;
    } cases[] = {
        {"auction result", auction,
         "<b>Auction won</b><br><font color=#ff0000>12 15,26 10:30:00</font>  (150000000001 Brass lamp <img src=x>)",
         7, "150000000001", 0},
        {"log entry of an auction", entryWithAuction,
         "<b>Alert - auction won</b><br><font color=#ff0000>12 15,26 10:30:00</font>  (150000000001 Brass lamp "
         "<img src=x>)",
         7, "150000000001", 4},
        {"log entry alone", entryAlone,
         "<b>Scheduled import (Lamps)</b><br><font color=#ff0000>12 15,26 10:30:00</font>", 21, "", 9},
        {"other kind", other, "<font color=#ff0000>12 15,26 10:30:00</font>", 14, "", 0},
    };
    for (const Case& c : cases) {
        const AlertLine line = BuildAlertLine(c.source, "12 15,26 10:30:00");
        EXPECT_EQ(line.html.toStdString(), c.html) << c.name;
        EXPECT_EQ(line.icon, c.icon) << c.name;
        EXPECT_EQ(line.itemNumber, c.number) << c.name;
        EXPECT_EQ(line.extra, c.extra) << c.name;
    }
}

class AlertWindowTest : public ::testing::Test {
protected:
    // Both alert settings live in globals and are turned on here and back on in TearDown, so a
    // test that switches them off cannot affect another. Main-window calls go to the recorder.
    void SetUp() override {
        qv::test::EnsureQApplication();
        TheGlobals().showAlertWindow = 1;
        TheGlobals().cleaAlertClearOnClose = 1;
        SetMainWindowServices(&services_);
    }
    void TearDown() override {
        SetMainWindowServices(nullptr);
        TheGlobals().showAlertWindow = 1;
        TheGlobals().cleaAlertClearOnClose = 1;
    }
    // Sends a log entry the way the alert manager does.
    static void SendEntry(CDlgAlertMessage& window, const char* text) {
        CLogItem entry;
        // The entry text is a fixed char array, and snprintf cuts longer text to fit.
        std::snprintf(entry.text, sizeof entry.text, "%s", text);
        STR_MESSAGE record;
        window.SendStrMessage(&record, window.MessageTarget(), UIK_LOG_LINE, &entry, 0);
    }
    RecordingMainWindowServices services_;
};

TEST_F(AlertWindowTest, ShowMessagesAndClearOnClose) {
    TheGlobals().showAlertWindow = 0;
    CDlgAlertMessage window;
    // now is fixed so that line timestamps do not depend on the clock.
    window.now = [] { return std::time_t(1765794600); };
    EXPECT_FALSE(window.isVisible());
    SendEntry(window, "first");
    EXPECT_FALSE(window.isVisible());  // only added
    EXPECT_EQ(window.List()->GetItemCount(), 1);

    // Ticking the box writes the global at once. The next entry then shows the window on top and
    // selects the new last line.
    window.ShowMessagesBox()->setChecked(true);
    EXPECT_EQ(TheGlobals().showAlertWindow.load(), 1);
    SendEntry(window, "second <font color=#00ff00></font></font></font></font></font></font></font></font></font>");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.List()->GetItemCount(), 2);
    EXPECT_EQ(window.List()->GetCurSel(), 1);
    qv::test::SaveScreenshot(window, "CDlgAlertMessage");

    // closing with "Clear alerts when closed" off keeps the lines
    window.ClearOnCloseBox()->setChecked(false);
    // Closing writes the clear-on-close setting to globals. With it off, the lines stay, and
    // ShowOnTop does not clear them either.
    window.accept();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(TheGlobals().cleaAlertClearOnClose.load(), 0);
    EXPECT_EQ(window.List()->GetItemCount(), 2);
    window.ShowOnTop();
    EXPECT_EQ(window.List()->GetItemCount(), 2);
    // on: the lines go at close
    window.ClearOnCloseBox()->setChecked(true);
    // With clearing on, closing empties the list and leaves no selection. The window also drops
    // its stays-on-top flag.
    window.reject();
    EXPECT_EQ(window.List()->GetItemCount(), 0);
    EXPECT_EQ(window.List()->GetCurSel(), -1);
    // "Clear list" on an empty list changes nothing
    window.ClearList();
    EXPECT_EQ(window.List()->GetItemCount(), 0);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(AlertWindowTest, WonAuctionLineAndDoubleClickAfterItIsGone) {
    ProgramHarness program;
    auto alerts = std::make_unique<CManagerAlerts>();
    // Copies the harness's objects and substitutes only the alert manager, so the rest of the
    // environment stays as the harness builds it.
    program.makeEnvironment = [&](const ProgramObjects& objects) {
        ProgramObjects withAlerts = objects;
        withAlerts.alerts = alerts.get();
        return std::make_unique<ProgramEnvironment>(withAlerts);
    };
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));
    SetManagerAuctions(program.auctions.get());

    QWidget owner;
    CDlgAlertMessage window;
    window.SetOwner(&owner);
    alerts->SetAlertWindows(window.MessageTarget(), nullptr);
    // Every alert flag is cleared, then only flag 1 is switched on and sent to the window. As the
    // checks below show, this yields the "auction won" line.
    for (int k = 0; k < kAlertFlagCount; ++k) alerts->Defaults().flags[k] = 0;
    alerts->Defaults().flags[1] = ALERT_ON | ALERT_WINDOW;
    ASSERT_EQ(alerts->Start(), 0);

    CAuctionItem* won = program.AddAuction("150000000011", 60, fakes::BidOutcome::HighBidder);
    ASSERT_NE(won, nullptr);
    // Waits until the item page has been requested exactly once, so the auction is loaded before
    // the snipe.
    ASSERT_TRUE(program.SecondsUntil([&] { return program.site.RequestsTo("/itm/-/150000000011").size() == 1; }, 5));
    program.Snipe(won, 1500, 5);
    // The raise is repeated on each poll until a line appears, for up to 120 s, while the snipe
    // runs to its won outcome.
    ASSERT_TRUE(program.SecondsUntil(
        [&] {
            alerts->RaiseItemAlert(won);
            return window.List()->GetItemCount() > 0;
        },
        120));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The line's data is the item number, which the double click uses to find the auction.
    EXPECT_EQ(window.List()->GetItemData(0).toString(), "150000000011");
    const QString line = window.List()->GetItem(0)->text;
    EXPECT_TRUE(line.startsWith("<b>Alert - auction won")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("(150000000011 " + QString::fromUtf8(won->title.c_str()) + ")")) << line.toStdString();

    // while it is loaded a double click selects it in the grid
    window.List()->show();
    // Item rectangles exist only after layout, so the click waits until the first row has a
    // height.
    QV_WAIT_UNTIL(window.List()->GetItem(0)->rect.height() > 0, 2000);
    QTest::mouseDClick(window.List()->viewport(), Qt::LeftButton, {}, window.List()->GetItem(0)->rect.center());
    ASSERT_EQ(services_.Selects().size(), 1u);
    EXPECT_EQ(services_.Selects()[0].itemNumber, "150000000011");

    // deleted and the deleted list emptied: the line only brings the main window up
    CQVArray one(false);
    one.Add(won);
    // After deletion and emptying the deleted list, the number no longer finds an auction, so the
    // click selects nothing more.
    program.auctions->DeleteItems(0, one, 0, 0, false, false);
    program.auctions->EmptyDeletedItems();
    QTest::mouseDClick(window.List()->viewport(), Qt::LeftButton, {}, window.List()->GetItem(0)->rect.center());
    EXPECT_EQ(services_.Selects().size(), 1u);

    // The window is detached before the manager and the program stop, so no alert reaches it
    // during shutdown.
    alerts->SetAlertWindows(nullptr, nullptr);
    alerts->Stop();
    program.Stop();
}

}  // namespace
