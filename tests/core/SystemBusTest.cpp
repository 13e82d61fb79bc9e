#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/WakeTimer.h"
#include "platform/KeepAwake.h"
#include "platform/TimeDate.h"
#include "support/DbusMockSession.h"

class SystemBus : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing = DbusMockSession::Missing();
        ASSERT_TRUE(missing.empty()) << "install " << missing << " (scripts/install-deps.sh)";
        session_ = std::make_unique<DbusMockSession>();
        ASSERT_TRUE(session_->Ready()) << "the mocked system bus did not start";
    }
    std::unique_ptr<DbusMockSession> session_;
};

TEST_F(SystemBus, KeepAwakeHoldsOneInhibitorLockUntilReleased) {
    CWakeTimer timer;  // the system's keep-awake request: logind on the mocked bus
    EXPECT_TRUE(timer.SetKeepAwake(true));
    EXPECT_FALSE(timer.SetKeepAwake(true));
    EXPECT_EQ(session_->WaitForInhibitors(1), 1);
    std::string answer = session_->Ask("inhibitors");
    EXPECT_NE(answer.find("sleep:idle,Quorvane,"), std::string::npos) << answer;
    EXPECT_NE(answer.find(",block"), std::string::npos) << answer;

    EXPECT_TRUE(timer.SetKeepAwake(false));
    // logind sees the lock's descriptor closed.
    EXPECT_EQ(session_->WaitForInhibitors(0), 0);

    EXPECT_TRUE(timer.SetKeepAwake(true));
    EXPECT_EQ(session_->WaitForInhibitors(1), 1);
    timer.Close();
    EXPECT_EQ(session_->WaitForInhibitors(0), 0);
}

TEST_F(SystemBus, ClockIsMovedRelativelyAndARefusalKeepsItsReason) {
    qv::ClockSetResult set = qv::SetClockRelative(-4'500'000, true);
    EXPECT_TRUE(set.ok) << set.error;
    // Without the user, polkit may not ask.
    set = qv::SetClockRelative(2'000'000, false);
    EXPECT_TRUE(set.ok) << set.error;
    EXPECT_EQ(session_->Ask("settime"), "CALLS -4500000:1:1;2000000:1:0");

    EXPECT_EQ(qv::NetworkTimeSyncOn(), std::optional<bool>(true));  // the service's default
    ASSERT_EQ(session_->Ask("ntp off"), "OK");
    EXPECT_EQ(qv::NetworkTimeSyncOn(), std::optional<bool>(false));

    ASSERT_EQ(session_->Ask("refuse"), "OK");
    qv::ClockSetResult refused = qv::SetClockRelative(1'000'000, false);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("Automatic time synchronization is enabled"), std::string::npos)
        << refused.error;
}

TEST(SystemBusMissing, WithoutABusTheProgramRunsOn) {
    const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::string saved = old ? old : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus", 1);
    auto keepAwake = qv::MakeLogindKeepAwake();
    EXPECT_FALSE(keepAwake->Hold("test"));
    EXPECT_FALSE(keepAwake->Holding());
    EXPECT_FALSE(keepAwake->LastError().empty());
    qv::ClockSetResult set = qv::SetClockRelative(1, false);
    EXPECT_FALSE(set.ok);
    EXPECT_FALSE(set.error.empty());
    EXPECT_EQ(qv::NetworkTimeSyncOn(), std::nullopt);
    // The timer records the state even when the request could not be made.
    CWakeTimer timer;
    EXPECT_TRUE(timer.SetKeepAwake(true));
    EXPECT_TRUE(timer.KeepAwakeState());
    if (old)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
