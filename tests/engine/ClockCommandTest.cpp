// The clock command and the status bar's clock against a mocked timedated on
// a private bus, and the web snipes that wait for synchronisation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../core/TempHome.h"
#include "core/AuctionItem.h"
#include "core/DialogServices.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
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

// eBay runs this far ahead of the computer in every reading.
constexpr int kEbayAheadSeconds = 15;

// A reading of the official page as the time reader leaves it: the computer's
// time and eBay's at that moment.
int ReadOfficialTime(std::string&, CEbayTime& clock, int, int) {
    const CTime now = CTime::GetCurrentTime();
    CEbayTime::Fields f = clock.Get();
    f.curr = now;
    f.ebay = now + kEbayAheadSeconds;
    f.lastSync = now;
    f.sync = 1;
    f.lastDiff = kEbayAheadSeconds;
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
        fakes::FakeEbay::Options plain;
        plain.https = false;
        site_ = std::make_unique<fakes::FakeEbay>(plain);
        ASSERT_TRUE(site_->Start());
        HttpSettings http = DefaultHttpSettings();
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
    EXPECT_EQ(bus_->Ask("settime"), "CALLS 15000000:1:1");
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
