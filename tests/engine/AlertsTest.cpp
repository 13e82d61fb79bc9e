// Alerts: which options decide, the kind corrections and conditions, the
// texts, the effects of a raised alert, the job queue, the alert thread and
// the alert settings.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../core/TempHome.h"
#include "HeldWork.h"
#include "core/AuctionItem.h"
#include "core/AuctionServices.h"
#include "core/ControlServices.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "engine/ManagerAlerts.h"
#include "fakes/FakeSmtpServer.h"
#include "platform/Clock.h"
#include "platform/MessageTarget.h"
#include "platform/Sound.h"

namespace {

// Polls the condition every 2 ms of real time, not the program's clock, because the alert thread
// runs on its own. It gives up once realMs have passed. The condition is checked before the
// deadline, so it runs at least once even with realMs 0. A false return lets an ASSERT fail
// instead of the test hanging.
bool WaitUntil(const std::function<bool()>& condition, int realMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Returns pointers into the log's own entries, in log order. They stay valid only while the
// fixture's log lives and are not to be deleted.
std::vector<CLogItem*> EntriesOfKind(CManagerLog& log, int kind) {
    std::vector<CLogItem*> out;
    for (CLogItem* e : log.Entries())
        if (e->kind == kind)
            out.push_back(e);
    return out;
}

class AlertsTest : public ::testing::Test {
protected:
    // The order matters: globals exist before the log opens under the temporary home, and the
    // alert settings are loaded before the default flags are cleared. The windows and the sound
    // player are registered last, so every raised alert lands in the recording targets.
    void SetUp() override {
        globals = std::make_unique<CGlobals>();
        log = std::make_unique<CManagerLog>();
        log->Open(home.Root().string());
        alerts = std::make_unique<CManagerAlerts>();
        alerts->LoadAlertSettings(CManagerAlerts::kSection);
        // Every kind off by default, so each test says what is on.
        for (int k = 0; k < kAlertFlagCount; ++k) alerts->Defaults().flags[k] = 0;
        // The hook captures this and reads alerts at each call, so it keeps working after a test
        // replaces the alerts object with a new one.
        GetAuctionServices().getAlertSetting = [this](int kind, const CAuctionItem* a) {
            return alerts->GetAlertSetting(static_cast<unsigned>(kind), a);
        };
        ProgramValues::SetMainWnd(&mainWnd);
        alerts->SetAlertWindows(&alertWnd, &grid);
        qv::SetSoundPlayer(&player);
    }
    // Stop runs while the recording sound player is still registered. The global services, groups
    // and exit event are then reset so nothing leaks into the next test.
    void TearDown() override {
        if (alerts)
            alerts->Stop();
        qv::SetSoundPlayer(nullptr);
        ProgramValues::Reset();
        ResetAuctionServices();
        GetGroupManager().DeleteAllObjects();
        ResetExitEvent();
    }

    // Currency id 1 is set on every auction; with it the alert texts in these tests show amounts
    // as dollars, e.g. 1550 cents as $15.50.
    std::unique_ptr<CAuctionItem> Auction(const char* number = "123456789012",
                                          const char* title = "Brass lamp") {
        auto a = std::make_unique<CAuctionItem>();
        a->SetItemNumber(number);
        a->SetTitle(title);
        a->SetCurrencyId(1);
        return a;
    }
    // Copies the raw bytes of the options into the auction's alertSettings storage. That storage
    // must hold at least sizeof(CAlertOptions) bytes.
    static void SetOptions(CAuctionItem& a, const CAlertOptions& o) {
        std::memcpy(a.alertSettings.data(), &o, sizeof o);
    }
    // Writes a four-byte file so the path exists on disk; the content is never checked by these
    // tests.
    std::string SoundFile(const char* name) {
        std::filesystem::path p = home.Root() / name;
        std::ofstream(p) << "RIFF";
        return p.string();
    }
    // Takes jobs until TakeNextAlert returns null, so the list is in the order the queue hands
    // them out. The caller owns each job and deletes it.
    std::vector<CAlertItem*> DrainJobs() {
        std::vector<CAlertItem*> jobs;
        while (CAlertItem* job = alerts->TakeNextAlert()) jobs.push_back(job);
        return jobs;
    }

    TempHome home;
    std::unique_ptr<CGlobals> globals;
    std::unique_ptr<CManagerLog> log;
    std::unique_ptr<CManagerAlerts> alerts;
    // Each target records the messages sent to it. mainWnd also answers through a reply set by a
    // test.
    qv::RecordingTarget mainWnd, alertWnd, grid;
    qv::RecordingSoundPlayer player;
};

// ---- which options decide ----

TEST_F(AlertsTest, AuctionThenGroupThenDefaultsDecide) {
    struct Case {
        const char* what;
        bool auctionEnabled;
        bool auctionInherit;
        uint8_t auctionFlag;
        bool haveGroup;
        bool groupEnabled;
        bool groupInherit;
        uint8_t groupFlag;
        int expected;
    };
    // Traced for the "auction off, inherit, no group" case: the auction is enabled but its kind-3
    // flag is 0 with inherit set. There is no group, so the defaults give 0x13.
    const uint8_t defaults = 0x13;
    const Case cases[] = {
        {"auction's own flag", true, true, 0x05, false, false, false, 0, 0x05},
        {"auction off, no inherit: nothing even with defaults on", true, false, 0, false, false, false, 0, 0},
        {"auction off, inherit, no group: defaults", true, true, 0, false, false, false, 0, defaults},
        {"auction options not enabled: ignored", false, false, 0x05, false, false, false, 0, defaults},
        {"group's own flag", true, true, 0, true, true, true, 0x07, 0x07},
        {"group off, no inherit", false, true, 0, true, true, false, 0, 0},
        {"group not enabled: defaults", true, true, 0, true, false, false, 0x07, defaults},
        {"group off, inherit: defaults", false, true, 0, true, true, true, 0, defaults},
    };
    alerts->Defaults().flags[3] = defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the groups from the previous case so AddGroup starts fresh and bidGroup points at
        // this case's group only.
        GetGroupManager().DeleteAllObjects();
        auto a = Auction();
        CAlertOptions own;
        own.enabled = c.auctionEnabled;
        own.inherit = c.auctionInherit;
        own.flags[3] = c.auctionFlag;
        SetOptions(*a, own);
        if (c.haveGroup) {
            CGroupItem* group = GetGroupManager().AddGroup();
            CAlertOptions g;
            g.enabled = c.groupEnabled;
            g.inherit = c.groupInherit;
            g.flags[3] = c.groupFlag;
            group->SetAlertSettings(&g);
            // Ties the auction to the group; the group's options are consulted only when the
            // auction's own options do not settle the kind.
            a->bidGroup = group->id;
        }
        // In "group off, no inherit" the auction is not enabled, so the group decides. The group
        // is enabled with flag 0 and no inherit, giving 0 even though the defaults are 0x13.
        EXPECT_EQ(alerts->GetAlertSetting(3, a.get()), c.expected);
    }
}

TEST_F(AlertsTest, KindsWithoutARowAreNeverOn) {
    // Every default flag is set to 0x13, yet kinds 0, 18 and 21 still read 0 while kind 17 reads
    // the default.
    for (int k = 0; k < kAlertFlagCount; ++k) alerts->Defaults().flags[k] = 0x13;
    auto a = Auction();
    EXPECT_EQ(alerts->GetAlertSetting(0, a.get()), 0);
    EXPECT_EQ(alerts->GetAlertSetting(18, a.get()), 0);
    EXPECT_EQ(alerts->GetAlertSetting(21, a.get()), 0);
    EXPECT_EQ(alerts->GetAlertSetting(17, a.get()), 0x13);
}

// ---- conditions ----

TEST_F(AlertsTest, ConditionsFireOnlyWhenTheValueIsCrossed) {
    struct Case {
        const char* what;
        unsigned kind;
        uint8_t code;
        int value;
        // Kind 10 compares prices in cents, so 1000 is $10.00. Kinds 9 and 16 compare quantities.
        int previous, current;           // price in cents or quantity
        int previousSold = 0, sold = 0;  // kind 16
        bool raised;
    };
    // A threshold fires only on the step that crosses it: 1200 to 950 crosses 1000, and reaching
    // 1000 exactly counts. Starting at 1000 does not fire. The "available" cases fit available =
    // quantity − sold: 12−0 = 12 to 12−3 = 9 crosses 10, and 14−2 = 12 against 12−1 = 11 is an
    // increase, so nothing fires. A quantity value of 0 fires on any change, and code 7 never
    // fires.
    const Case cases[] = {
        {"price below 10.00 from 12.00", 10, ALERT_COND_LESS_THAN, 1000, 1200, 950, 0, 0, true},
        {"price already below 10.00", 10, ALERT_COND_LESS_THAN, 1000, 950, 900, 0, 0, false},
        {"price reaches 10.00", 10, ALERT_COND_LESS_THAN, 1000, 1200, 1000, 0, 0, true},
        {"price from exactly 10.00", 10, ALERT_COND_LESS_THAN, 1000, 1000, 900, 0, 0, false},
        {"price above 10.00 from 9.00", 10, ALERT_COND_MORE_THAN, 1000, 900, 1000, 0, 0, true},
        {"price already above 10.00", 10, ALERT_COND_MORE_THAN, 1000, 1100, 1200, 0, 0, false},
        {"price decreased", 10, ALERT_COND_DECREASED, 0, 1200, 1100, 0, 0, true},
        {"price increased", 10, ALERT_COND_DECREASED, 0, 1100, 1200, 0, 0, false},
        {"price unchanged", 10, ALERT_COND_DECREASED, 0, 1100, 1100, 0, 0, false},
        {"unknown price code", 10, 7, 1000, 1200, 900, 0, 0, false},
        {"quantity below 10 from 12", 9, ALERT_COND_LESS_THAN, 10, 12, 9, 0, 0, true},
        {"quantity already below 10", 9, ALERT_COND_LESS_THAN, 10, 9, 8, 0, 0, false},
        {"quantity above 10", 9, ALERT_COND_MORE_THAN, 10, 9, 11, 0, 0, true},
        {"quantity decreased", 9, ALERT_COND_DECREASED, 10, 5, 4, 0, 0, true},
        {"quantity increased", 9, ALERT_COND_DECREASED, 10, 4, 5, 0, 0, false},
        {"quantity condition without a value alerts on any change", 9, ALERT_COND_LESS_THAN, 0, 4, 5, 0, 0,
         true},
        {"available below 10 from 12", 16, ALERT_COND_LESS_THAN, 10, 12, 9, 0, 0, true},
        {"available already below 10", 16, ALERT_COND_LESS_THAN, 10, 9, 8, 0, 0, false},
        {"available below 10 through sales", 16, ALERT_COND_LESS_THAN, 10, 12, 12, 0, 3, true},
        {"available above 10", 16, ALERT_COND_MORE_THAN, 10, 9, 11, 0, 0, true},
        {"available decreased", 16, ALERT_COND_DECREASED, 0, 12, 12, 1, 2, true},
        {"available increased", 16, ALERT_COND_DECREASED, 0, 12, 14, 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = Auction();
        CAlertOptions o;
        o.enabled = 1;
        // Only the kind under test is switched on, and enabled is set so these options win over
        // the cleared defaults.
        o.flags[c.kind] = ALERT_ON;
        if (c.kind == 10) {
            o.priceCondition = c.code;
            o.priceValue = c.value;
            a->previousPrice = c.previous;
            a->currentPrice = c.current;
        } else if (c.kind == 9) {
            o.quantityCondition = c.code;
            o.quantityValue = c.value;
            a->previousQuantity = c.previous;
            a->quantity = c.current;
        } else {
            o.availableCondition = c.code;
            o.availableValue = c.value;
            a->previousQuantity = c.previous;
            a->quantity = c.current;
            a->previousQuantitySold = c.previousSold;
            a->quantitySold = c.sold;
        }
        SetOptions(*a, o);
        // pendingAlert is set to the kind so the check after BuildAlert shows it is cleared
        // whether or not the alert was raised.
        a->pendingAlert = static_cast<int>(c.kind);
        EXPECT_EQ(alerts->BuildAlert(c.kind, a.get()), c.raised ? 1 : 0);
        EXPECT_EQ(a->pendingAlert, 0);
    }
}

// Kinds 5 and 13 are corrected by the auction's flagMark. Kind 5 on a flagged auction gives the
// "(flagged)" text with statusCode 13, and kind 13 on an unflagged auction gives the plain text
// with statusCode 5.
TEST_F(AlertsTest, PriceChangeKindsFollowTheFlagMark) {
    alerts->Defaults().flags[5] = ALERT_ON;
    alerts->Defaults().flags[13] = ALERT_ON;
    auto flagged = Auction();
    flagged->flagMark = 2;
    flagged->previousPrice = 1000;
    flagged->currentPrice = 1250;
    ASSERT_EQ(alerts->BuildAlert(5, flagged.get()), 1);
    // With a previous price the text shows both amounts, 1000 and 1250 cents as $10.00 -> $12.50.
    // The plain auction below has no previous price set and shows only $12.50.
    EXPECT_EQ(flagged->Extras().statusText, "Alert - price change (flagged) ( $10.00 -> $12.50 )  ");
    EXPECT_EQ(flagged->statusCode, 13);

    auto plain = Auction();
    plain->currentPrice = 1250;
    ASSERT_EQ(alerts->BuildAlert(13, plain.get()), 1);
    EXPECT_EQ(plain->Extras().statusText, "Alert - price change ( $12.50 )  ");
    EXPECT_EQ(plain->statusCode, 5);

    // The corrected kind's own flag decides.
    alerts->Defaults().flags[13] = 0;
    // Kind 4 on the flagged auction returns 0 once kind 13's default flag is cleared.
    EXPECT_EQ(alerts->BuildAlert(4, flagged.get()), 0);
}

// ---- texts and effects ----

TEST_F(AlertsTest, RaisedAlertLogsShowsAndNotifiesWithTheTextAsPlainArgument) {
    alerts->Defaults().flags[1] = ALERT_ON | ALERT_WINDOW | ALERT_TRAY;
    // The title carries %s and %n so the balloon check below shows the text is passed as a plain
    // argument and copied literally.
    auto a = Auction("223344556677", "100% wool %s%n scarf");
    a->previousPrice = 1200;
    a->currentPrice = 1550;
    a->pendingAlert = 1;
    // pendingAlert 1 makes RaiseItemAlert build kind 1, "auction won", and clear the pending mark.
    // Prices 1200 and 1550 become $12.00 -> $15.50.
    ASSERT_EQ(alerts->RaiseItemAlert(a.get()), 1);
    EXPECT_EQ(a->pendingAlert, 0);
    const std::string text = "Alert - auction won ( $12.00 -> $15.50 )  ";
    EXPECT_EQ(a->Extras().statusText, text);

    auto entries = EntriesOfKind(*log, LOG_BID_CHANGES);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0]->text, text.c_str());
    // The log entry carries the same text as the status and icon 47.
    EXPECT_EQ(entries[0]->icon, 47);

    auto window = alertWnd.MessagesOf(MSG_UI_MESSAGE);
    ASSERT_EQ(window.size(), 1u);
    EXPECT_EQ(window[0].wParam, static_cast<qv::WPARAM>(UIK_LOG_LINE));
    // The grid is asked to redraw exactly this auction, passed as the lParam pointer.
    auto redraw = grid.MessagesOf(MSG_GRID_COMMAND);
    ASSERT_EQ(redraw.size(), 1u);
    EXPECT_EQ(redraw[0].wParam, static_cast<qv::WPARAM>(GC_REDRAW_ITEM));
    EXPECT_EQ(redraw[0].lParam, reinterpret_cast<qv::LPARAM>(a.get()));

    std::string balloon;
    int value = 0;
    // The record is read inside the reply, while the send is under way, and its text and value are
    // copied into locals.
    mainWnd.SetReply([&](const qv::Message& m) {
        auto* record = reinterpret_cast<EngineNotifyRecord*>(m.lParam);
        balloon = record->text;
        value = record->value;
        return qv::LRESULT{1};
    });
    // Set again because the first raise cleared it; without it nothing would be raised the second
    // time.
    a->pendingAlert = 1;
    alerts->RaiseItemAlert(a.get());
    // The balloon text is the status text, a newline, then the item number and the title, with the
    // % sequences left as they are.
    EXPECT_EQ(balloon, text + "\n223344556677 100% wool %s%n scarf");
    EXPECT_EQ(value, 18);
    auto notes = mainWnd.MessagesOf(MSG_ENGINE_NOTIFY);
    // One notify per raise: the first raise, with no reply set, still sent its tray notify.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].wParam, static_cast<qv::WPARAM>(EN_NOTIFY_TRAY));
}

TEST_F(AlertsTest, NoPendingAlertRaisesNothing) {
    auto a = Auction();
    // With pendingAlert left at its initial value, RaiseItemAlert returns 0 and writes nothing to
    // the log.
    EXPECT_EQ(alerts->RaiseItemAlert(a.get()), 0);
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(AlertsTest, EmailBodyEscapesPageTextInHtmlAndKeepsItInPlainText) {
    globals->SetText(&CGlobals::eMailSendTo_, "me@example.test");
    alerts->Defaults().flags[3] = ALERT_ON | ALERT_EMAIL;
    auto a = Auction("998877665544", "Fish & <b>chips</b>");
    a->currentPrice = 700;
    // The e-mail job goes to the eMailSendTo_ address in globals, and its shortText equals the
    // status text.
    ASSERT_EQ(alerts->BuildAlert(3, a.get()), 1);
    auto jobs = DrainJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->job, ALERT_JOB_EMAIL);
    EXPECT_EQ(jobs[0]->target, "me@example.test");
    EXPECT_EQ(jobs[0]->shortText, "Alert - outbid ( $7.00 )  ");
    // In the HTML body the title's &, < and > are escaped and the item number becomes a link to
    // the item page.
    EXPECT_EQ(
        jobs[0]->body,
        "<html><body>Alert - outbid ( $7.00 ) <br>( <a href=\"https://www.ebay.com/itm/-/998877665544\">"
        "998877665544</a> Fish &amp; &lt;b&gt;chips&lt;/b&gt;) </body></html>");
    for (CAlertItem* j : jobs) delete j;

    // Plain-text mail joins the line and the item with CRLF and leaves the title unescaped.
    globals->eMailPlainText = 1;
    ASSERT_EQ(alerts->BuildAlert(3, a.get()), 1);
    jobs = DrainJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->body, "Alert - outbid ( $7.00 ) \r\n998877665544 Fish & <b>chips</b>");
    for (CAlertItem* j : jobs) delete j;
}

TEST_F(AlertsTest, EndingSoonTextsCarryTheRowMinutes) {
    struct Case {
        unsigned kind;
        const char* shortText;
    };
    const Case cases[] = {
        {6, "Auction ends in 7 minutes "},
        {7, "Auction ends in 7 minutes watched "},
        {8, "Auction  ends in 7 minutes no bid placed "},
        {12, "Auction  ends in 7 minutes flagged "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The ending-soon texts take the minutes from the kind's alert row, so setting the row to
        // 7 puts 7 into each text.
        alerts->FindAlertRow(static_cast<int>(c.kind))->minutes = 7;
        alerts->Defaults().flags[c.kind] = ALERT_ON;
        auto a = Auction();
        // Only kind 12 needs a flagged auction for the alert to be raised.
        if (c.kind == 12)
            a->flagMark = 1;
        ASSERT_EQ(alerts->BuildAlert(c.kind, a.get()), 1);
        EXPECT_EQ(a->Extras().statusText, c.shortText);
    }
}

TEST_F(AlertsTest, LostWithoutAPreparedBidStaysQuietButStillSoundsAndMails) {
    globals->SetText(&CGlobals::eMailSendTo_, "me@example.test");
    globals->eMailPlainText = 1;
    alerts->Defaults().flags[2] = ALERT_ON | ALERT_SOUND | ALERT_EMAIL | ALERT_WINDOW | ALERT_TRAY;
    alerts->FindAlertRow(2)->soundFile = "/sounds/Lost.wav";
    auto a = Auction("111122223333", "Clock");
    a->currentPrice = 2000;
    // Kind 2 without bidAttempted is still raised and queues its sound and e-mail. It sets no
    // status text, writes no log entry and sends no window or grid message.
    ASSERT_EQ(alerts->BuildAlert(2, a.get()), 1);
    EXPECT_TRUE(a->Extras().statusText.empty());
    EXPECT_TRUE(log->Entries().empty());
    EXPECT_EQ(alertWnd.Count(), 0u);
    EXPECT_EQ(grid.Count(), 0u);
    EXPECT_EQ(mainWnd.Count(), 0u);
    auto jobs = DrainJobs();
    // The sound job comes out ahead of the e-mail job. The plain-text body adds the sentence about
    // the unsuccessful bid.
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0]->job, ALERT_JOB_SOUND);
    EXPECT_EQ(jobs[0]->target, "/sounds/Lost.wav");
    EXPECT_EQ(jobs[1]->body,
              "Alert - auction lost ( $20.00 ) \r\n111122223333 Clock Bid unsuccessful: program/computer was "
              "offline, or auction ended early.");
    for (CAlertItem* j : jobs) delete j;

    // With its bid prepared the alert is told everywhere and the reason is left out.
    a->bidAttempted = 1;
    // With bidAttempted set the status text appears, and it carries no reason sentence.
    ASSERT_EQ(alerts->BuildAlert(2, a.get()), 1);
    EXPECT_EQ(a->Extras().statusText, "Alert - auction lost ( $20.00 )  ");
    for (CAlertItem* j : DrainJobs()) delete j;
}

TEST_F(AlertsTest, SoundsAreTakenBeforeEarlierEmails) {
    globals->SetText(&CGlobals::eMailSendTo_, "me@example.test");
    alerts->Defaults().flags[3] = ALERT_ON | ALERT_EMAIL;
    alerts->Defaults().flags[1] = ALERT_ON | ALERT_SOUND | ALERT_EMAIL;
    auto a = Auction();
    // Kind 3 queues only an e-mail, then kind 1 queues a sound and an e-mail.
    alerts->BuildAlert(3, a.get());
    alerts->BuildAlert(1, a.get());
    auto jobs = DrainJobs();
    // The order drained is the kind-1 sound first, then the e-mails in the order they were built:
    // outbid before won.
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0]->job, ALERT_JOB_SOUND);
    EXPECT_EQ(jobs[1]->shortText.rfind("Alert - outbid", 0), 0u);
    EXPECT_EQ(jobs[2]->shortText.rfind("Alert - auction won", 0), 0u);
    for (CAlertItem* j : jobs) delete j;

    // Muted sounds queue no sound job.
    globals->alertMute = 1;
    alerts->BuildAlert(1, a.get());
    jobs = DrainJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->job, ALERT_JOB_EMAIL);
    for (CAlertItem* j : jobs) delete j;
}

// Here the jobs run on the alert thread, so results are awaited with WaitUntil in real time. Start
// returns 0 when the thread is started.
TEST_F(AlertsTest, AlertThreadPlaysSoundsAndLogsMissingFilesAndMissingMailSettings) {
    globals->SetText(&CGlobals::eMailSendTo_, "me@example.test");
    alerts->Defaults().flags[1] = ALERT_ON | ALERT_SOUND | ALERT_EMAIL;
    alerts->Defaults().flags[3] = ALERT_ON | ALERT_SOUND;
    // Kind 1 points at a file that does not exist, while kind 3's sound file is created on disk.
    alerts->FindAlertRow(1)->soundFile = (home.Root() / "missing.wav").string();
    const std::string outbid = SoundFile("OutBid.wav");
    alerts->FindAlertRow(3)->soundFile = outbid;
    ASSERT_EQ(alerts->Start(), 0);
    auto a = Auction();
    alerts->BuildAlert(1, a.get());
    alerts->BuildAlert(3, a.get());
    ASSERT_TRUE(WaitUntil([&] { return EntriesOfKind(*log, LOG_EMAIL_ALERT).size() == 1; }));
    // Only the existing file reaches the player. The missing one is logged as a system entry
    // naming the file.
    ASSERT_TRUE(WaitUntil([&] { return player.Played().size() == 1; }));
    EXPECT_EQ(player.Played()[0], outbid);
    auto system = EntriesOfKind(*log, LOG_SYSTEM);
    ASSERT_EQ(system.size(), 1u);
    EXPECT_NE(std::string(system[0]->text).find("missing.wav"), std::string::npos);
    // Only the recipient address is set in globals, so sending logs this error instead of mailing.
    EXPECT_STREQ(EntriesOfKind(*log, LOG_EMAIL_ALERT)[0]->text,
                 "Send email error: please enter email settings");
    alerts->Stop();
    EXPECT_FALSE(alerts->IsRunning());
}

// Each fake server mode makes the e-mail fail a different way. The test checks that the sound
// queued while that e-mail is in progress is still played.
TEST_F(AlertsTest, AMailServerThatFailsLosesNoLaterAlert) {
    using fakes::FakeSmtpServer;
    globals->SetText(&CGlobals::eMailSendTo_, "me@example.test");
    alerts->Defaults().flags[3] = ALERT_ON | ALERT_EMAIL;
    alerts->Defaults().flags[1] = ALERT_ON | ALERT_SOUND;
    const std::string won = SoundFile("Won.wav");
    alerts->FindAlertRow(1)->soundFile = won;
    ASSERT_EQ(alerts->Start(), 0);
    // Counts the modes run so far; after each mode both the e-mail error lines and the played
    // sounds must equal it.
    size_t errors = 0;
    for (auto mode : {FakeSmtpServer::Mode::Silent, FakeSmtpServer::Mode::Reject, FakeSmtpServer::Mode::Drop,
                      FakeSmtpServer::Mode::NoTls}) {
        SCOPED_TRACE(static_cast<int>(mode));
        FakeSmtpServer server(mode);
        ASSERT_TRUE(server.Start());
        // The source captures this iteration's server by reference. It is replaced on each pass
        // and cleared after the loop, once that server is gone.
        alerts->SetMailSettingsSource([&] {
            AlertMailSettings s;
            s.server = server.Host();
            s.port = server.Port();
            s.from = "sniper@example.test";
            s.caBundle = server.CaFile();
            s.connectTo = {server.ConnectTo()};
            // The 1000 ms connect and 1500 ms total limits end each failed send well within
            // WaitUntil's default 5000 ms.
            s.connectTimeoutMs = 1000;
            s.totalTimeoutMs = 1500;
            return s;
        });
        auto a = Auction();
        alerts->BuildAlert(3, a.get());
        // The e-mail is under way when the next alert comes.
        ASSERT_TRUE(WaitUntil([&] { return alerts->QueuedJobs() == 0; }));
        alerts->BuildAlert(1, a.get());
        ++errors;
        ASSERT_TRUE(WaitUntil([&] { return EntriesOfKind(*log, LOG_EMAIL_ALERT).size() == errors; }));
        EXPECT_EQ(
            std::string(EntriesOfKind(*log, LOG_EMAIL_ALERT).back()->text).rfind("Send email error : ", 0),
            0u);
        ASSERT_TRUE(WaitUntil([&] { return player.Played().size() == errors; }));
        // None of the failing modes lets a message reach the server.
        EXPECT_TRUE(server.Messages().empty());
    }
    alerts->SetMailSettingsSource(nullptr);
}

// A sound that plays on after the player was told to stop keeps the alert
// thread past its grace time. Stop goes on without it and no second thread
// starts beside it, but it is not left behind: the exit's wait reports it
// until it ended, and the alerts it uses are not freed under it.
TEST_F(AlertsTest, AnAlertThreadPastItsGraceTimeIsWaitedForBeforeTheAlertsGo) {
    // Runs once ending with the manager destroyed and once with WaitStopped. Both paths must wait
    // for the held sound without freeing the alerts under it.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "waited for");
        // The fake clock replaces the program's clock for this pass, so the grace time passes only
        // when the test advances it.
        qv::FakeClock clock;
        qv::ScopedClock scoped(clock);
        HeldSoundPlayer held;
        qv::SetSoundPlayer(&held);
        // A fresh manager per pass; the fixture's getAlertSetting hook follows it because it reads
        // alerts at call time.
        alerts = std::make_unique<CManagerAlerts>();
        alerts->Defaults().flags[3] = ALERT_ON | ALERT_SOUND;
        alerts->FindAlertRow(3)->soundFile = SoundFile("OutBid.wav");
        ASSERT_EQ(alerts->Start(), 0);
        auto a = Auction();
        alerts->BuildAlert(3, a.get());
        // The held player blocks inside play until its gate opens, which keeps the alert thread
        // busy.
        ASSERT_TRUE(held.gate.WaitEntered());

        // The grace time passes on the program's clock while the sound plays on.
        std::thread stopper([&] { alerts->Stop(); });
        // Waiting for Stop to sleep before advancing makes sure the grace time is measured from
        // its sleep, so the advance is not lost.
        ASSERT_TRUE(clock.WaitForSleepers(1));
        clock.Advance(kAlertStopGraceMs);
        stopper.join();
        EXPECT_TRUE(alerts->IsRunning());
        EXPECT_FALSE(alerts->WaitStopped(0));
        // With the old thread still running, Start refuses with 211 and starts no second thread.
        EXPECT_EQ(alerts->Start(), 211);

        held.gate.Open();
        if (destroy) {
            alerts.reset();
        } else {
            EXPECT_TRUE(alerts->WaitStopped(5000));
            EXPECT_FALSE(alerts->IsRunning());
        }
        // Put back before held goes out of scope at the end of this pass, so no pointer to it
        // stays registered.
        qv::SetSoundPlayer(&player);
    }
}

TEST_F(AlertsTest, ScheduledImportAlertUsesTheDefaultsOnly) {
    alerts->Defaults().flags[11] = ALERT_ON | ALERT_SOUND;
    alerts->FindAlertRow(11)->soundFile = "/sounds/EndSoon.wav";
    // The log text shows 3 auctions added and 2 already loaded under the import name "Daily".
    ScheduledImportResult import{"Daily", 3, 2, true};
    // No auction is involved, so only the default flags and row 11's sound file apply.
    EXPECT_EQ(alerts->RaiseScheduledImportAlert(import, 4), 1);
    auto system = EntriesOfKind(*log, LOG_SYSTEM);
    ASSERT_EQ(system.size(), 1u);
    EXPECT_STREQ(system[0]->text,
                 "Scheduled import (Daily). Added auctions (3) , (2) Auctions are already loaded");
    // The system entry carries icon 49, and one sound job goes to row 11's file.
    EXPECT_EQ(system[0]->icon, 49);
    auto jobs = DrainJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->target, "/sounds/EndSoon.wav");
    for (CAlertItem* j : jobs) delete j;

    ScheduledImportResult none{"Daily", 0, 0, true};
    alerts->RaiseScheduledImportAlert(none, 0);
    EXPECT_STREQ(EntriesOfKind(*log, LOG_SYSTEM)[1]->text, "Scheduled import (Daily). No auction to load");
    ScheduledImportResult known{"Daily", 0, 4, true};
    alerts->RaiseScheduledImportAlert(known, 0);
    // After both calls that added no auction and passed 0 as the second argument, no job is
    // queued.
    EXPECT_EQ(alerts->QueuedJobs(), 0);
}

// ---- settings ----

TEST_F(AlertsTest, SettingsRoundTripAndOlderDefaultsGainTheWindowLine) {
    CManagerAlerts fresh;
    // A new temporary home stores no alert settings, so loading yields the built-in defaults shown
    // by the text below.
    fresh.LoadAlertSettings("Options\\Alerts");
    char text[kAlertTextLength + 1];
    fresh.Defaults().ToText(text, sizeof text);
    // One character per kind's flag; the C characters show hexadecimal digits are used.
    const std::string flags = std::string("0CCC3") + "0000" + "223" + "0000" + "22" + "00";
    EXPECT_EQ(std::string(text),
              "01" + flags + "000000000" + "000000000" + "2" + "000000000" + std::string(57, '0'));
    EXPECT_EQ(fresh.FindAlertRow(6)->minutes, 10);

    fresh.FindAlertRow(6)->minutes = 3;
    fresh.FindAlertRow(1)->soundFile = "/home/me/won.wav";
    fresh.Defaults().flags[15] = 0x05;
    fresh.SaveAlertSettings("Options\\Alerts");
    // Saving also writes ExportAlert as 1.
    EXPECT_EQ(ReadSettingInt("Options\\Alerts", "ExportAlert", 0), 1);
    CManagerAlerts again;
    again.LoadAlertSettings("Options\\Alerts");
    EXPECT_EQ(again.FindAlertRow(6)->minutes, 3);
    EXPECT_EQ(again.FindAlertRow(1)->soundFile, "/home/me/won.wav");
    EXPECT_EQ(again.Defaults().flags[15], 0x05);

    // Defaults stored by the first format gain the alert window line for won and lost.
    std::string old = std::string("01") + std::string(20, '0') + std::string(18, '0') + "0";
    old[3] = '3';
    WriteSettingString("Options\\Alerts", "DefAlert", old);
    again.LoadAlertSettings("Options\\Alerts");
    EXPECT_EQ(again.Defaults().flags[1], 0x03 | ALERT_WINDOW);
    EXPECT_EQ(again.Defaults().flags[2], ALERT_WINDOW);
    // Loading the earlier layout also sets version '1'.
    EXPECT_EQ(again.Defaults().version, '1');
}

TEST_F(AlertsTest, TheMailPasswordIsStoredEncipheredAndAClearOneIsTakenOver) {
    const char* section = CManagerAlerts::kSection;
    // A clear password stored under the section is read once by Init and written back in
    // enciphered form.
    WriteSettingString(section, "eMailPass", "old clear pass");
    WriteSettingString(section, "eMailServer", "smtp.example.test");
    CGlobals loaded;
    loaded.Init(nullptr, nullptr);
    EXPECT_EQ(loaded.GetText(&CGlobals::eMailPass_), "old clear pass");
    std::string stored;
    ReadSettingString(stored, section, "eMailPass", "");
    EXPECT_TRUE(CGlobals::LooksEnciphered(stored)) << stored;

    loaded.SetText(&CGlobals::eMailPass_, "n3w p@ss");
    loaded.eMailServerPort = 587;
    loaded.SaveMail();
    ReadSettingString(stored, section, "eMailPass", "");
    // The new password is not stored in clear, yet a fresh Init reads it back along with the port
    // and the server.
    EXPECT_EQ(stored.find("n3w"), std::string::npos);
    CGlobals again;
    again.Init(nullptr, nullptr);
    EXPECT_EQ(again.GetText(&CGlobals::eMailPass_), "n3w p@ss");
    EXPECT_EQ(again.eMailServerPort.load(), 587);
    EXPECT_EQ(again.GetText(&CGlobals::eMailServer_), "smtp.example.test");
}

}  // namespace
