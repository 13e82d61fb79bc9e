// The clock command and the status bar's clock against a mocked timedated on
// a private bus, and the web snipes that wait for synchronisation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../core/TempHome.h"
#include "core/AuctionItem.h"
#include "core/DialogServices.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/PcClock.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "engine/ExecWiring.h"
#include "engine/ManagerAuctions.h"
#include "engine/ProgramEnvironment.h"
#include "engine/QVMain.h"
#include "fakes/FakeEbay.h"
#include "platform/Clock.h"
#include "support/DbusMockSession.h"

namespace {

// eBay runs this far ahead of the computer in every reading (unless a test says otherwise).
constexpr int kEbayAheadSeconds = 15;
int g_ebayAheadSeconds = kEbayAheadSeconds;

// A reading of the official page as the time reader leaves it: the computer's
// time and eBay's at that moment.
int ReadOfficialTime(std::string&, CEbayTime& clock, int, int) {
    const CTime now = CTime::GetCurrentTime();
    CEbayTime::Fields f = clock.Get();
    f.curr = now;
    f.ebay = now + g_ebayAheadSeconds;
    f.lastSync = now;
    f.sync = 1;
    f.lastDiff = g_ebayAheadSeconds;
    clock.Set(f);
    return 0;
}

}  // namespace

class ClockCommand : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing = DbusMockSession::Missing();
        ASSERT_TRUE(missing.empty()) << "install " << missing << " (scripts/install-deps.sh)";
        bus_ = std::make_unique<DbusMockSession>();
        ASSERT_TRUE(bus_->Ready()) << "the mocked system bus did not start";
        site_ = std::make_unique<fakes::FakeEbay>();
        ASSERT_TRUE(site_->Start());
        HttpSettings http = DefaultHttpSettings();
        http.caBundle = site_->CaFile();
        http.connectTo = site_->ConnectToEntries();
        SetHttpSettings(http);
        globals_ = std::make_unique<CGlobals>();
        globals_->synchronizeClock = 1;
        InstallExecServices();
        ExecServices services = GetExecServices();
        services.parseOfficialTimePage = &ReadOfficialTime;
        SetExecServices(services);
        UseSystemClockService();
    }
    void TearDown() override {
        g_ebayAheadSeconds = kEbayAheadSeconds;
        SetPcTimeSetter({});
        RemoveExecServices();
        SetHttpSettings(DefaultHttpSettings());
        if (site_)
            site_->Stop();
    }

    PinnedZone zone_{"America/Los_Angeles"};
    TempHome home_;
    qv::FakeClock clock_{1'797'364'805'000};  // 15 Dec 2026 12:00:05 in Los Angeles
    qv::ScopedClock scoped_{clock_};
    std::unique_ptr<DbusMockSession> bus_;
    std::unique_ptr<fakes::FakeEbay> site_;
    std::unique_ptr<CGlobals> globals_;
    CEbayTime ebayTime_;
};

TEST_F(ClockCommand, SetsTheComputerClockByTheCorrectionAndReportsARefusal) {
    int seconds = -1, ms = -1;
    EXPECT_TRUE(SynchronizeClockNow(nullptr, 0, &seconds, &ms));
    EXPECT_EQ(seconds, kEbayAheadSeconds);
    EXPECT_GE(ms, 0);
    // The reading sets the clock without asking the user.
    EXPECT_EQ(bus_->Ask("settime"), "CALLS 15000000:1:0");
    EXPECT_EQ(ebayTime_.Get().clockSet, 1);
    EXPECT_EQ(GetPcClockError(), "");

    // While network time is on, timedated refuses: the reason is kept and eBay's
    // clock is still known, held as an offset against the computer's.
    ASSERT_EQ(bus_->Ask("refuse"), "OK");
    ebayTime_.OnChange();
    EXPECT_TRUE(SynchronizeClockNow(nullptr, 0, &seconds, &ms));
    EXPECT_EQ(ebayTime_.Get().clockSet, 0);
    EXPECT_NE(GetPcClockError().find("Automatic time synchronization is enabled"), std::string::npos)
        << GetPcClockError();
    CTime ebayNow;
    ebayTime_.GetEbayNow(ebayNow);
    EXPECT_EQ(ebayNow - CTime::GetCurrentTime(), kEbayAheadSeconds);
}

namespace {

// Reads eBay's time as the engine's clock request does.
int ReadEbayTime(CEbayTime& clock) {
    return RunExecCommand(0, GET_DATETIME, &clock, 0, 0, nullptr);
}

// The event-log lines that say the clock was not set.
std::vector<std::string> NotSetLines(CManagerLog& log) {
    std::vector<std::string> lines;
    for (const CLogItem* e : log.Entries())
        if (std::string(e->text).find("The computer clock was not set") != std::string::npos)
            lines.emplace_back(e->text);
    return lines;
}

}  // namespace

// While network time sync is on, timedated refuses: an hour of readings (one
// every ten minutes) asks it once and logs one line, eBay time is kept as an
// offset meanwhile, and once network time is off the next reading sets the clock.
TEST_F(ClockCommand, WhileNetworkTimeIsOnTheRefusalIsLoggedOnce) {
    CManagerLog log;
    log.Open(home_.Root().string());
    ASSERT_EQ(bus_->Ask("ntprefuses"), "OK");  // the service starts with network time on
    for (int minute = 0; minute <= 60; minute += 10) {
        ASSERT_EQ(ReadEbayTime(ebayTime_), 0);
        EXPECT_EQ(ebayTime_.Get().clockSet, 0);
        CTime ebayNow;
        ebayTime_.GetEbayNow(ebayNow);
        EXPECT_EQ(ebayNow - CTime::GetCurrentTime(), kEbayAheadSeconds);
        clock_.Advance(10 * 60'000);
    }
    EXPECT_EQ(bus_->Ask("settime"), "CALLS 15000000:1:0");
    std::vector<std::string> lines = NotSetLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Automatic time synchronization is enabled"), std::string::npos) << lines[0];

    ASSERT_EQ(bus_->Ask("ntp off"), "OK");
    ASSERT_EQ(ReadEbayTime(ebayTime_), 0);
    EXPECT_EQ(ebayTime_.Get().clockSet, 1);
    EXPECT_EQ(bus_->Ask("settime"), "CALLS 15000000:1:0;15000000:1:0");
    EXPECT_EQ(NotSetLines(log).size(), 1u);
}

// Network time off and the right granted: the clock keeps its hour and takes
// eBay's minutes and seconds, moved the shorter way round the half hour.
TEST_F(ClockCommand, AllowedTheClockTakesEbaysMinutesAndSecondsWithinTheHalfHour) {
    ASSERT_EQ(bus_->Ask("ntp off"), "OK");
    ASSERT_EQ(bus_->Ask("ntprefuses"), "OK");
    // 12:10:00 against eBay's 12:45:00: 12:45:00 is more than half an hour
    // ahead, so 11:45:00 is set: 25 minutes back.
    clock_.SetNowMs(1'797'365'400'000);
    g_ebayAheadSeconds = 35 * 60;
    ASSERT_EQ(ReadEbayTime(ebayTime_), 0);
    // 12:59:50 against eBay's 13:00:05: 12:00:05 is 59 minutes behind, so an
    // hour later, 13:00:05, is set: 15 seconds on.
    clock_.SetNowMs(1'797'368'390'000);
    g_ebayAheadSeconds = 15;
    ASSERT_EQ(ReadEbayTime(ebayTime_), 0);
    EXPECT_EQ(bus_->Ask("settime"), "CALLS -1500000000:1:0;15000000:1:0");
    EXPECT_EQ(ebayTime_.Get().clockSet, 1);
    EXPECT_EQ(GetPcClockError(), "");
}

// Without the right to set the clock the readings ask once and log one line;
// the user's own command asks with interaction, and the option switched off
// and on again asks once more.
TEST_F(ClockCommand, WithoutTheRightTheRefusalIsLoggedOnce) {
    CManagerLog log;
    log.Open(home_.Root().string());
    ASSERT_EQ(bus_->Ask("ntp off"), "OK");
    ASSERT_EQ(bus_->Ask("denysettime"), "OK");
    for (int minute = 0; minute <= 60; minute += 10) {
        ASSERT_EQ(ReadEbayTime(ebayTime_), 0);
        EXPECT_EQ(ebayTime_.Get().clockSet, 0);
        clock_.Advance(10 * 60'000);
    }
    EXPECT_EQ(bus_->Ask("settime"), "CALLS 15000000:1:0");
    std::vector<std::string> lines = NotSetLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("InteractiveAuthorizationRequired"), std::string::npos) << lines[0];

    // The clock command of the menu: the user may be asked.
    const CEbayTime::Fields f = ebayTime_.Get();
    int64_t ebay = f.ebay.GetTime(), local = f.curr.GetTime();
    EXPECT_EQ(SyncPcClock(ebay, local), 0);
    EXPECT_EQ(bus_->Ask("settime"), "CALLS 15000000:1:0;15000000:1:1");

    globals_->synchronizeClock = 0;
    ASSERT_EQ(ReadEbayTime(ebayTime_), 0);
    globals_->synchronizeClock = 1;
    ASSERT_EQ(ReadEbayTime(ebayTime_), 0);
    ASSERT_EQ(ReadEbayTime(ebayTime_), 0);
    EXPECT_EQ(bus_->Ask("settime"), "CALLS 15000000:1:0;15000000:1:1;15000000:1:0");
    EXPECT_EQ(NotSetLines(log).size(), 2u);
}

TEST_F(ClockCommand, StatusBarClock) {
    char text[64];
    // Before eBay's time is known.
    EXPECT_STREQ(CQVMain::GetClockStatusText(text, sizeof text), "Unable to synchronize clock ");
    EXPECT_TRUE(SynchronizeClockNow(nullptr, 0, nullptr, nullptr));
    std::string shown = CQVMain::GetClockStatusText(text, sizeof text);
    // eBay's time now, 15 s ahead, in the user's zone and the starting date pattern.
    EXPECT_EQ(shown, "12 15,26 12:00:20");
    char small[5];
    EXPECT_EQ(std::string(CQVMain::GetClockStatusText(small, sizeof small)).size(), 4u);
}

TEST(WebSyncCount, CountsPendingWebSnipesOfEveryGroup) {
    TempHome home;
    CGlobals globals;
    CManagerAuctions auctions;
    struct Row {
        int state;
        int flags;
        int group;
        bool counted;
    };
    const Row rows[] = {
        {STATE_PENDING_BID, IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED, 0, true},
        {STATE_OUTBID, IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED, 7, true},
        {STATE_HIGH_BIDDER, IF_WEB_SNIPE, 0, false},           // already with the service
        {STATE_PENDING_BID, IF_WEB_SNIPE_UNSYNCED, 0, false},  // not a web snipe
        {STATE_WON, IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED, 0, false},
    };
    int number = 100000000;
    for (const Row& r : rows) {
        auto* a = new CAuctionItem();
        a->SetItemNumber(std::to_string(++number).c_str());
        a->state = r.state;
        a->itemFlags = r.flags;
        a->bidGroup = r.group;
        a->bidType = BIDTYPE_SNIPE;
        auctions.Add(a);
    }
    EXPECT_EQ(GetDialogServices().CountPendingBidAuctions(), 0);  // nothing plugged in
    ProgramObjects objects;
    objects.auctions = &auctions;
    {
        ProgramEnvironment env(objects);
        env.Install();
        EXPECT_EQ(GetDialogServices().CountPendingBidAuctions(), 2);
    }
    EXPECT_EQ(GetDialogServices().CountPendingBidAuctions(), 0);
}
