// The shut-down countdown: its texts, then on a private bus with a mocked
// logind: saved first, PowerOff(false) asked once, the exit event set only
// when the power-off was accepted; a refusal is shown and the program runs on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "../core/TempHome.h"
#include "dialogs/DlgAutoShutDown.h"
#include "platform/Power.h"
#include "support/DbusMockSession.h"
#include "support/QtTestSupport.h"

namespace {

// From 60 seconds up the text gives whole minutes with "min(s)" and the remainder in seconds, so
// 299 gives 4 and 59; below 60 only seconds remain, down to "0 secs" at zero.
TEST(AutoShutDownTexts, Countdown) {
    const struct {
        int seconds;
        const char* want;
    } cases[] = {{300, "5 min(s), 0 secs"}, {299, "4 min(s), 59 secs"}, {60, "1 min(s), 0 secs"},
                 {59, "59 secs"},           {1, "1 secs"},              {0, "0 secs"}};
    // Streaming c.seconds names the failing case in the message.
    for (const auto& c : cases) EXPECT_EQ(ShutDownCountdownText(c.seconds), c.want) << c.seconds;
}

class AutoShutDownBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Whatever DbusMockSession::Missing names (empty when nothing is missing) skips the test
        // instead of failing it; otherwise the bus must report ready before any test body runs.
        qv::test::EnsureQApplication();
        const std::string missing = DbusMockSession::Missing();
        if (!missing.empty())
            GTEST_SKIP() << "needs " << missing;
        bus = std::make_unique<DbusMockSession>();
        ASSERT_TRUE(bus->Ready());
    }
    // Counts the dialog down to 0 and records what it did in order.
    void CountDown(CDlgAutoShutDown& dialog) {
        // Each hook appends its step before acting, so steps holds the calls in the order the
        // dialog made them.
        dialog.save = [this] { steps.push_back("save"); };
        // The hook still calls qv::PowerOffComputer, so the request reaches the session bus and
        // the mock's answer decides what the dialog sees.
        dialog.powerOff = [this](std::string* why) {
            steps.push_back("poweroff");
            return qv::PowerOffComputer(why);
        };
        dialog.setExit = [this] { steps.push_back("exit"); };
        dialog.show();
        // One tick after showing must leave 4 min(s), 59 secs, one second below the 5 min(s) the
        // countdown shows.
        dialog.Tick();
        EXPECT_EQ(dialog.CountdownText(), "4 min(s), 59 secs");
        while (dialog.Remaining() > 0) dialog.Tick();
    }
    TempHome home;
    std::unique_ptr<DbusMockSession> bus;
    std::vector<std::string> steps;
};

TEST_F(AutoShutDownBus, SavesThenPowersOffOnceAndStopsTheProgram) {
    CDlgAutoShutDown dialog;
    qv::test::SaveScreenshot(dialog, "DlgAutoShutDown");
    CountDown(dialog);
    EXPECT_EQ(steps, (std::vector<std::string>{"save", "poweroff", "exit"}));
    EXPECT_EQ(bus->Ask("poweroff"), "CALLS 0");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AutoShutDownBus, ARefusalIsShownAndTheProgramRunsOn) {
    // The mock is told to refuse power-off before the dialog exists, so the countdown meets the
    // refusal.
    ASSERT_EQ(bus->Ask("denypoweroff"), "OK");
    CDlgAutoShutDown dialog;
    CountDown(dialog);
    EXPECT_EQ(steps, (std::vector<std::string>{"save", "poweroff"})) << "no exit event";
    EXPECT_NE(dialog.Refusal().toStdString().find("refused"), std::string::npos) << dialog.Refusal().toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    QLabel* message = dialog.findChild<QLabel*>("message");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    // The whole reason shows, below the countdown line.
    QCoreApplication::processEvents();
    // heightForWidth gives the height the label needs at its current width; a smaller height means
    // lines of the reason are cut off, and processEvents runs first so the layout has applied.
    EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "the reason is clipped";
    QLabel* countdown = dialog.findChild<QLabel*>("1248");
    ASSERT_TRUE(countdown);
    // Both points are in dialog coordinates: the message's top edge must sit at or below the
    // countdown label's bottom edge.
    EXPECT_GE(message->mapTo(&dialog, QPoint(0, 0)).y(), countdown->mapTo(&dialog, QPoint(0, countdown->height())).y())
        << "the reason overlaps the countdown";
    qv::test::SaveScreenshot(dialog, "DlgAutoShutDownRefused");
}

}  // namespace
