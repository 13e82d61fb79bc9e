// The alert pages, the item alert dialog and the e-mail setup.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "controls/QtSoundPlayer.h"
#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/Logs.h"
#include "core/SettingsStore.h"
#include "dialogs/AlertRules.h"
#include "dialogs/DlgEmailSetup.h"
#include "dialogs/DlgItemAlert.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/DlgSettingAlert.h"
#include "dialogs/OptionsFixture.h"
#include "engine/ManagerAlerts.h"
#include "fakes/FakeSmtpServer.h"
#include "platform/Sound.h"

namespace {

// Copies the four bytes at the given byte offset into an int. memcpy is used because the offset
// need not be aligned for int32_t, so the tests can check the stored layout of CAlertOptions byte
// by byte.
int32_t IntAt(const CAlertOptions& options, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&options) + offset, sizeof value);
    return value;
}
// Reads one raw byte of the block, such as a kind's flag byte or a condition byte.
uint8_t ByteAt(const CAlertOptions& options, size_t offset) {
    return reinterpret_cast<const uint8_t*>(&options)[offset];
}

// Each alert kind's flag byte sits two bytes past the kind number, so kind 3 is checked at byte 5.
// Unchecking a kind clears its whole byte, including the tray bit set just before, which is why
// the second expectation is 0.
TEST(AlertRules, KindBytesAndValuesAtTheirOffsets) {
    CAlertOptions options;
    SetAlertKindBit(options, 3, ALERT_EMAIL | ALERT_WINDOW, true);
    SetAlertKindChecked(options, 3, true);
    EXPECT_EQ(ByteAt(options, 3 + 2), 3);
    SetAlertKindBit(options, 3, ALERT_TRAY, true);
    SetAlertKindChecked(options, 3, false);
    EXPECT_EQ(ByteAt(options, 3 + 2), 0);

    // The value kinds keep an int32 at their own offset. Kind 9 takes whole numbers up to 99999.
    // Kind 10 takes a price stored in hundredths, so "1.15" becomes 115 and " 7 " (spaces trimmed)
    // becomes 700. Commas, exponents, negatives and numbers too large for the field are refused.
    // Kind 5 has no value, so any text is refused.
    struct Case {
        int kind;
        const char* text;
        bool ok;
        size_t offset;
        int32_t stored;
    } cases[] = {
        {9, "123", true, 23, 123},
        {9, "99999", true, 23, 99999},
        {9, "100000", false, 23, 0},
        {9, "-1", false, 23, 0},
        {9, "abc", false, 23, 0},
        {10, "0.29", true, 28, 29},
        {10, "1.15", true, 28, 115},
        {10, "12.34", true, 28, 1234},
        {10, " 7 ", true, 28, 700},
        {10, "1,5", false, 28, 0},
        {10, "1e3", false, 28, 0},
        {10, "-0.5", false, 28, 0},
        {10, "999999999999", false, 28, 0},
        {16, "42", true, 34, 42},
        {5, "12", false, 0, 0},
    };
    // A fresh block for each case, so a refused text is checked against nothing left over from the
    // case before.
    for (const Case& c : cases) {
        CAlertOptions block;
        EXPECT_EQ(SetAlertValueText(block, c.kind, c.text), c.ok) << c.kind << " " << c.text;
        if (c.ok) {
            EXPECT_EQ(IntAt(block, c.offset), c.stored) << c.kind << " " << c.text;
        }
    }
    // Each condition byte sits one byte before its kind's value field: 22 before 23, 27 before 28,
    // and 33 before 34.
    CAlertOptions block;
    SetAlertCondition(block, 9, 1);
    SetAlertCondition(block, 10, 2);
    SetAlertCondition(block, 16, 1);
    EXPECT_EQ(ByteAt(block, 22), 1);
    EXPECT_EQ(ByteAt(block, 27), 2);
    EXPECT_EQ(ByteAt(block, 33), 1);
    // A kind without a value has no condition, and AlertCondition reports -1 for it.
    EXPECT_EQ(AlertCondition(block, 5), -1);
    // priceValue is the field at offset 28. 29 hundredths read back as "0.29", the reverse of the
    // "0.29" case above.
    block.priceValue = 29;
    EXPECT_EQ(AlertValueText(block, 10), "0.29");
    EXPECT_EQ(AlertValueText(block, 5), "");
}

// The check goes by the file's content, not its name: a .wav file with other content is refused,
// and so is a path that does not exist.
TEST(AlertRules, OnlyWaveFilesAreSounds) {
    TempHome home;
    const auto wav = home.Root() / "ok.wav";
    const auto fake = home.Root() / "fake.wav";
    // The length 16 is given because the literal holds NUL bytes, and a std::string built from a
    // bare char pointer would stop at the first one.
    std::ofstream(wav, std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
    std::ofstream(fake, std::ios::binary) << "ID3 not a wave file";
    EXPECT_TRUE(IsWaveFile(wav.string()));
    EXPECT_FALSE(IsWaveFile(fake.string()));
    EXPECT_FALSE(IsWaveFile((home.Root() / "missing.wav").string()));
}

// The dialog rows are not in kind order, so the tests look up a kind's row through the alert
// manager. The page works on this manager's defaults and rows.
class AlertsTest : public OptionsFixture {
protected:
    // Returns -1 when no row has the kind.
    int RowOf(int kind) {
        for (int i = 0; i < kAlertRowCount; ++i)
            if (alerts.Row(i).kind == kind)
                return i;
        return -1;
    }
    CManagerAlerts alerts;
};

// The options page changes the manager's defaults directly rather than a copy, so each expectation
// reads alerts.Defaults() right after the widget change.
TEST_F(AlertsTest, OptionsPageEditsTheDefaultsInPlace) {
    CDlgOptions dialog(nullptr, OPTIONS_ALERTS, globals.get());
    auto* page = static_cast<CDlgSettingAlert*>(dialog.Page(OPTIONS_ALERTS));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->kinds->count(), kAlertRowCount);
    EXPECT_EQ(page->kinds->item(0)->text(), "Alert - auction won");

    const int price = RowOf(10);
    page->kinds->setCurrentRow(price);
    // The condition and value controls follow the check state of the selected kind.
    EXPECT_FALSE(page->condition->isEnabled()) << "an unchecked kind";
    page->kinds->item(price)->setCheckState(Qt::Checked);
    EXPECT_EQ(alerts.Defaults().flags[10], 3);
    EXPECT_TRUE(page->condition->isEnabled());
    EXPECT_TRUE(page->playSound->isChecked());
    page->value->setText("0.29");
    // setText does not emit editingFinished, so the signal is emitted by hand to commit the value.
    // "0.29" is stored as 29 hundredths at offset 28.
    emit page->value->editingFinished();
    EXPECT_EQ(IntAt(alerts.Defaults(), 28), 29);
    page->value->setText("lots");
    emit page->value->editingFinished();
    // Text that does not parse shows a message starting with "Value:" and leaves the stored 29 in
    // place.
    EXPECT_EQ(messages.back().rfind("Value:", 0), 0u);
    EXPECT_EQ(IntAt(alerts.Defaults(), 28), 29);
    page->condition->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted here to reach the page's handler. Condition 2 needs no value, so the value box is
    // disabled.
    emit page->condition->activated(2);
    EXPECT_FALSE(page->value->isEnabled()) << "Decreased needs no value";
    EXPECT_EQ(ByteAt(alerts.Defaults(), 27), 2);

    // Kind 1 has no condition and no minutes, so both controls are hidden. Kind 7 shows the
    // minutes box.
    page->kinds->setCurrentRow(RowOf(1));
    EXPECT_TRUE(page->condition->isHidden());
    EXPECT_FALSE(page->condition->isEnabled());
    EXPECT_TRUE(page->minutes->isHidden());
    page->kinds->setCurrentRow(RowOf(7));
    EXPECT_FALSE(page->minutes->isHidden());
    qv::test::SaveScreenshot(dialog, "DlgOptions_Alerts");

    // Sound files must be WAV sounds.
    page->kinds->setCurrentRow(RowOf(1));
    const auto fake = home.Root() / "song.mp3";
    std::ofstream(fake, std::ios::binary) << "ID3 something";
    EXPECT_FALSE(page->ChooseSoundFile(QString::fromStdString(fake.string())));
    EXPECT_EQ(messages.back().rfind("Sound file:", 0), 0u);
    const auto wav = home.Root() / "bell.wav";
    std::ofstream(wav, std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
    EXPECT_TRUE(page->ChooseSoundFile(QString::fromStdString(wav.string())));
    EXPECT_EQ(alerts.Row(RowOf(1)).soundFile, wav.string());
    EXPECT_EQ(page->soundFile->text(), "bell.wav");

    page->mute->setChecked(true);
    // Cancel does not undo edits made in place. The mute box, though, is copied into the globals
    // only when OK is pressed.
    dialog.reject();  // the defaults were edited in place and stay
    EXPECT_EQ(alerts.Defaults().flags[10], 3);
    EXPECT_EQ(globals->alertMute, 0) << "mute is stored by OK";
}

// A sound that plays until the test ends it: PlaySync holds its caller that
// long (at most 5 s), PlayAsync only starts it.
class GatedSoundPlayer : public qv::SoundPlayer {
public:
    // Blocks until End is called or 5 s pass. playing_ is cleared in both cases, so a timed-out
    // wait also leaves the sound stopped.
    bool PlaySync(const std::string& path) override {
        PlayAsync(path);
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, std::chrono::seconds(5), [this] { return !playing_; });
        playing_ = false;
        return true;
    }
    // Records each path that was started. The ended callback is ignored, so the sound stops only
    // through End or PlaySync's timeout.
    bool PlayAsync(const std::string& path, SoundEnded = {}) override {
        std::lock_guard lock(mutex_);
        started_.push_back(path);
        playing_ = true;
        return true;
    }
    // Wakes any PlaySync waiting on the condition variable.
    void End() {
        std::lock_guard lock(mutex_);
        playing_ = false;
        ended_.notify_all();
    }
    // Every accessor takes the mutex, because the test reads the state while PlaySync may be
    // waiting on another thread.
    bool Playing() {
        std::lock_guard lock(mutex_);
        return playing_;
    }
    std::vector<std::string> Started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    // Guards playing_ and started_. ended_ is the condition PlaySync waits on.
    std::mutex mutex_;
    std::condition_variable ended_;
    bool playing_ = false;
    std::vector<std::string> started_;
};

// If the click blocked the window's thread in PlaySync, the zero-delay timer could fire only after
// the 5 s wait. By then Playing() would be false, so the two checks together show that the sound
// plays while events are handled.
TEST_F(AlertsTest, TestButtonPlaysTheSoundWhileTheWindowGoesOn) {
    const int won = RowOf(1);
    alerts.Defaults().flags[1] = ALERT_ON | ALERT_SOUND;
    const std::string bell = (home.Root() / "bell.wav").string();
    alerts.Row(won).soundFile = bell;
    GatedSoundPlayer player;
    qv::ScopedSoundPlayer installed(player);
    CDlgOptions dialog(nullptr, OPTIONS_ALERTS, globals.get());
    auto* page = static_cast<CDlgSettingAlert*>(dialog.Page(OPTIONS_ALERTS));
    page->kinds->setCurrentRow(won);
    ASSERT_TRUE(page->testSound->isEnabled());

    bool handled = false;
    // A zero-delay timer runs only once the event loop gets control again after the click.
    QTimer::singleShot(0, page, [&handled] { handled = true; });
    page->testSound->click();
    // The window handles its events while the sound still plays.
    QV_WAIT_UNTIL(handled, 5000);
    EXPECT_TRUE(player.Playing());
    EXPECT_EQ(player.Started(), std::vector<std::string>{bell});
    // Releases any waiting PlaySync so it does not hold its thread until the timeout.
    player.End();
}

// Test reports a sound that is not heard in the event log with the text an
// alert logs: the player cannot play it (no audio output, no sound in the
// file, or no file).
TEST_F(AlertsTest, TestButtonLogsASoundThatIsNotHeard) {
    CManagerLog log;
    log.Open(home.Root().string());
    // The real Qt player is installed, so the page's failure text comes from an actual attempt to
    // play the file.
    QtSoundPlayer player(2000);
    qv::ScopedSoundPlayer installed(player);
    const std::string noise = (home.Root() / "noise.wav").string();
    std::ofstream(noise, std::ios::binary) << "RIFF\x10\0\0\0WAVEnot a sound";
    const std::string missing = (home.Root() / "gone.wav").string();
    // A file without usable sound data and a missing file must both log the same alert text with
    // the path.
    const struct {
        std::string file;
        std::string logged;
    } cases[] = {
        {noise, "Alert sound cannot be played: " + noise},
        {missing, "Alert sound cannot be played: " + missing},
    };
    alerts.Defaults().flags[1] = ALERT_ON | ALERT_SOUND;
    CDlgOptions dialog(nullptr, OPTIONS_ALERTS, globals.get());
    auto* page = static_cast<CDlgSettingAlert*>(dialog.Page(OPTIONS_ALERTS));
    page->kinds->setCurrentRow(RowOf(1));
    ASSERT_TRUE(page->testSound->isEnabled());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, so exactly one entry proves that one click logs once.
        log.Clear();
        alerts.Row(RowOf(1)).soundFile = c.file;
        page->testSound->click();
        // The log entry arrives after the click returns, so the test waits for it before counting.
        QV_WAIT_UNTIL(log.EntryCount() > 0, 5000);
        ASSERT_EQ(log.EntryCount(), 1u);
        const CLogItem* entry = log.Entries()[0];
        EXPECT_EQ(std::string(entry->text), c.logged);
        EXPECT_EQ(entry->kind, LOG_SYSTEM);
    }
}

// bidGroup 0 means no group, so the dialog has only the auction and global tabs.
TEST_F(AlertsTest, ItemAlertDialogWritesBackOnOkOnly) {
    CAuctionItem auction;
    auction.SetItemNumber("1234567890");
    auction.title = "Brass lamp";
    auction.bidGroup = 0;
    {
        CDlgItemAlert dialog(&auction, nullptr, globals.get());
        ASSERT_EQ(dialog.sheet->count(), 2);
        EXPECT_EQ(dialog.sheet->tabText(0), "Custom Auction Alert");
        EXPECT_EQ(dialog.sheet->tabText(1), "Global Alert");
        EXPECT_EQ(dialog.windowTitle(), "Alert : 1234567890 Brass lamp");
        EXPECT_FALSE(dialog.auctionPage->kinds->isEnabled());
        // The kinds list stays disabled until the custom alert is switched on.
        dialog.auctionPage->enableCustom->click();
        EXPECT_TRUE(dialog.auctionPage->kinds->isEnabled());
        dialog.auctionPage->kinds->item(RowOf(3))->setCheckState(Qt::Checked);
        // Cancel leaves the auction's alert bytes untouched, even after a kind was checked.
        dialog.reject();
    }
    EXPECT_EQ(auction.alertSettings[0], 0);
    EXPECT_EQ(auction.alertSettings[3 + 2], 0);

    // inherit is set to 0 for the group. With the auction in this group, the dialog adds a group
    // tab at index 1, named after the group.
    CGroupItem* group = GetGroupManager().AddGroup();
    group->name = "Lamps";
    group->alertOptions.inherit = 0;
    auction.bidGroup = group->id;
    {
        CDlgItemAlert dialog(&auction, nullptr, globals.get());
        ASSERT_EQ(dialog.sheet->count(), 3);
        EXPECT_EQ(dialog.sheet->tabText(1), "Group Alert: Lamps");
        dialog.auctionPage->enableCustom->click();
        dialog.auctionPage->kinds->item(RowOf(3))->setCheckState(Qt::Checked);
        dialog.groupPage->enableCustom->click();
        dialog.groupPage->inherit->click();
        qv::test::SaveScreenshot(dialog, "DlgItemAlert");
        // StoreBack writes to both the auction and its group: the auction's enable byte and its
        // kind 3 byte, and the group's enabled and inherit fields.
        dialog.StoreBack();
    }
    EXPECT_EQ(auction.alertSettings[0], 1);
    EXPECT_EQ(auction.alertSettings[3 + 2], 3);
    EXPECT_EQ(group->alertOptions.enabled, 1);
    EXPECT_EQ(group->alertOptions.inherit, 1);
}

class EmailSetupTest : public OptionsFixture {
protected:
    // Points the dialog at the fake server and turns authentication on, so each test can check the
    // login and where the password ends up.
    void Fill(CDlgEmailSetup& dialog, const fakes::FakeSmtpServer& server) {
        dialog.sendTo->setText("me@example.test");
        dialog.sendFrom->setText("sniper@example.test");
        dialog.server->setText(QString::fromStdString(server.Host()));
        dialog.port->setText(QString::number(server.Port()));
        dialog.useAuth->setChecked(true);
        dialog.user->setText("alerts-user");
        dialog.password->setText("s3cret pass");
    }
    // Clears the test transport before the base teardown, so a later test does not use a transport
    // that points at a stopped server.
    void TearDown() override {
        SetMailTransportForTests(nullptr);
        OptionsFixture::TearDown();
    }
};

TEST_F(EmailSetupTest, TestMessageArrivesOverTls) {
    fakes::FakeSmtpServer server;
    ASSERT_TRUE(server.Start());
    // The transport trusts the fake server's CA file and connects to its address.
    const MailTransport transport{server.CaFile(), {server.ConnectTo()}};
    SetMailTransportForTests(&transport);
    CDlgEmailSetup dialog(globals.get());
    Fill(dialog, server);
    EXPECT_EQ(dialog.password->echoMode(), QLineEdit::Password);
    qv::test::SaveScreenshot(dialog, "DlgEmailSetup");
    // Sending the test mail also stores the settings. Exactly one message box is expected,
    // reporting success.
    dialog.OnTestSetting();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Email was sent successfully");
    ASSERT_TRUE(server.WaitForMessages(1));
    const std::string content = server.Messages()[0].content;
    EXPECT_NE(content.find("Subject: The Quorvane test alert message"), std::string::npos);
    EXPECT_NE(content.find("X-Mailer: Quorvane"), std::string::npos);
    EXPECT_NE(content.find("This is test message form Quorvane."), std::string::npos);
    EXPECT_EQ(server.Logins(), std::vector<std::string>{"alerts-user"});

    // The settings were stored, the password enciphered.
    std::string stored;
    // The stored text must be non-empty and must not contain the plain password. Reloading the
    // globals must decipher it back to the text that was typed.
    ReadSettingString(stored, "Options\\Alerts", "eMailPass", "");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(Reloaded().GetText(&CGlobals::eMailPass_), "s3cret pass");
}

TEST_F(EmailSetupTest, ServerWithoutTlsGetsNoMail) {
    fakes::FakeSmtpServer server(fakes::FakeSmtpServer::Mode::NoTls);
    ASSERT_TRUE(server.Start());
    const MailTransport transport{server.CaFile(), {server.ConnectTo()}};
    SetMailTransportForTests(&transport);
    CDlgEmailSetup dialog(globals.get());
    Fill(dialog, server);
    // Index 0 is the "None" connection choice. The transport still requires TLS, so a server
    // without it gets nothing.
    dialog.connection->setCurrentIndex(0);  // "None" still asks for TLS
    dialog.OnTestSetting();
    ASSERT_EQ(messages.size(), 1u);
    // The failure message must not repeat the password.
    EXPECT_EQ(messages[0].rfind("Email sent failed", 0), 0u) << messages[0];
    EXPECT_EQ(messages[0].find("s3cret"), std::string::npos);
    EXPECT_TRUE(server.Messages().empty());
}

TEST_F(EmailSetupTest, AuthenticationOffForgetsTheAccountAndBadPortIsRefused) {
    // Saving first puts a user and password in the settings, so clearing them can be seen.
    globals->SetText(&CGlobals::eMailUser_, "old-user");
    globals->SetText(&CGlobals::eMailPass_, "old-pass");
    globals->eMailUseAuth = 1;
    globals->SaveMail();
    CDlgEmailSetup dialog(globals.get());
    EXPECT_TRUE(dialog.useAuth->isChecked());
    EXPECT_EQ(dialog.user->text(), "old-user");
    // Turning authentication off at once erases the stored user and password, not only when OK is
    // pressed.
    dialog.useAuth->click();
    EXPECT_FALSE(dialog.user->isEnabled());
    std::string stored;
    // The default "x" is returned when the key is missing, so reading "" shows the key was written
    // empty.
    ReadSettingString(stored, "Options\\Alerts", "eMailUser", "x");
    EXPECT_EQ(stored, "");
    ReadSettingString(stored, "Options\\Alerts", "eMailPass", "x");
    EXPECT_EQ(stored, "");
    EXPECT_EQ(globals->GetText(&CGlobals::eMailPass_), "");

    // Out of range (0, 65536), non-numeric and negative ports are each refused with one message
    // starting with "Port:". The messages are cleared before each port so that count stays 1.
    for (const char* port : {"0", "65536", "smtp", "-25"}) {
        messages.clear();
        dialog.port->setText(port);
        EXPECT_FALSE(dialog.StoreSettings()) << port;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Port:", 0), 0u);
    }
}

}  // namespace
