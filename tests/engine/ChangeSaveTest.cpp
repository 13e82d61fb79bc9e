// What the user changes reaches the data file within two seconds, a burst of
// changes in one save, through the whole headless program on the fake clock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "../core/SavedRecord.h"
#include "ProgramHarness.h"
#include "engine/WebSync.h"

namespace {

// The program's environment, counting the data-file saves.
class CountingEnvironment : public ProgramEnvironment {
public:
    CountingEnvironment(const ProgramObjects& objects, std::atomic<int>& saves)
        : ProgramEnvironment(objects), saves_(saves) {}
    int SaveDataFile(int force, int makeBackup) override {
        ++saves_;
        return ProgramEnvironment::SaveDataFile(force, makeBackup);
    }

private:
    std::atomic<int>& saves_;
};

class ChangeSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_.makeEnvironment = [this](const ProgramObjects& objects) {
            return std::make_unique<CountingEnvironment>(objects, saves_);
        };
        ASSERT_TRUE(program_.Start());
        // The first passes may save for their own reasons (the ten-minute save).
        for (int i = 0; i < 3; ++i) program_.Second();
        saves_ = 0;
    }
    void TearDown() override {
        program_.Stop();
        SetMemberCredentials({});
        SetWebSnipeSettings({});
    }

    std::string DataFile() {
        std::string text;
        qv::ReadWholeFile(program_.userFile->GetPath(), text);
        return text;
    }

    std::atomic<int> saves_{0};
    ProgramHarness program_;
};

TEST_F(ChangeSaveTest, TenAddsInOneSecondAreSavedOnceWithinTwoSeconds) {
    for (int i = 0; i < 10; ++i) {
        program_.AddAuction("38500000000" + std::to_string(i), 3 * 3600);
        program_.clock.Advance(100);
    }
    EXPECT_EQ(saves_, 0) << "no save per add";
    program_.Second();
    EXPECT_EQ(saves_, 1) << "due a second after the first add";
    const std::string text = DataFile();
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(text.find("38500000000" + std::to_string(i)), std::string::npos) << i;
    for (int i = 0; i < 10; ++i) program_.Second();
    EXPECT_EQ(saves_, 1) << "refreshes are the engine's own changes: the ten-minute save keeps them";
}

TEST_F(ChangeSaveTest, BidsAndDeletionsAreSavedAsTheyHappen) {
    CAuctionItem* a = program_.AddAuction("385100000001", 3 * 3600);
    ASSERT_NE(a, nullptr);
    program_.Second();
    program_.Second();
    ASSERT_EQ(saves_, 1);

    program_.Snipe(a, 2500, 8);
    EXPECT_EQ(saves_, 1);
    program_.Second();
    EXPECT_EQ(saves_, 2) << "the bid is saved at the pass a second later";

    CQVArray one(a, false);
    program_.auctions->DeleteItems(0, one, 0, 0, false, true);
    program_.Second();
    EXPECT_EQ(saves_, 3);
}

// A save a window asks for (Group Bid, the details pane) is written by the
// engine at its next pass, so the window never waits for the disk; the file
// then holds the change.
TEST_F(ChangeSaveTest, ASaveAWindowAsksForIsWrittenAtTheNextPass) {
    CAuctionItem* a = program_.AddAuction("385200000001", 3 * 3600);
    ASSERT_NE(a, nullptr);
    program_.Second();
    program_.Second();
    saves_ = 0;
    {
        ItemLockScope lock(a, 1);
        a->SetNotes("asked from the window");
    }
    program_.main->SaveSoon(true, "OnChange");
    EXPECT_EQ(saves_, 0) << "not on the asking thread";
    program_.Second();
    EXPECT_EQ(saves_, 1);
    EXPECT_NE(DataFile().find("asked from the window"), std::string::npos);
    program_.Second();
    EXPECT_EQ(saves_, 1) << "written once";
}

// What the engine learns about a bid is saved like the user's changes: the
// bid placed and the auction won are in the file two seconds after the engine
// learns them, so a crash then neither loses the result nor raises its alert
// again. A refresh that finds only a new price writes nothing.
TEST_F(ChangeSaveTest, BidResultsAreSavedWithinTwoSecondsAndANewPriceAloneIsNot) {
    const std::string number = "385300000001";
    const int64_t endMs = program_.clock.NowMs() + 60 * 1000;
    CAuctionItem* a = program_.AddAuction(number, 60, fakes::BidOutcome::HighBidder);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(
        program_.SecondsUntil([&] { return program_.site.RequestsTo("/itm/-/" + number).size() == 1; }, 5));
    program_.Second();
    program_.Second();
    saves_ = 0;

    fakes::BidItem raised;
    raised.number = number;
    raised.endMs = endMs;
    raised.priceCents = 1500;
    program_.routes.AddItem(raised);
    program_.auctions->RefreshAll(0, nullptr, true);
    ASSERT_TRUE(program_.SecondsUntil(
        [&] {
            ItemLockScope lock(a, 1);
            return a->currentPrice == 1500;
        },
        10));
    program_.Second();
    program_.Second();
    EXPECT_EQ(saves_, 0) << "a new price alone is not saved at once";

    program_.Snipe(a, 2500, 5);
    struct Step {
        const char* what;
        int state;
    };
    for (const Step& step : {Step{"the bid placed", STATE_HIGH_BIDDER}, Step{"the auction won", STATE_WON}}) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(program_.SecondsUntil([&] { return ProgramHarness::State(a) == step.state; }, 120))
            << ProgramHarness::State(a);
        program_.Second();
        program_.Second();
        EXPECT_EQ(SavedAuctionState(DataFile(), number), step.state);
    }
}

// What the web-snipe synchronisation learns is saved like the user's
// changes: once the service holds a snipe the program sent, the file no
// longer marks it as waiting within two seconds, so after a crash the program
// does not take it for one the service never got; a newer snipe taken from the
// service is there as soon. A run that changes nothing writes nothing early.
TEST_F(ChangeSaveTest, WebSyncResultsAreSavedWithinTwoSecondsAndARunThatChangesNothingIsNot) {
    fakes::FakeWebSnipe service;
    ASSERT_TRUE(program_.UseWebSnipeService(service));
    const std::string number = "385300000002";
    CAuctionItem* a = program_.LoadAuction(number, CTime::GetCurrentTime() + 3600, 600);
    program_.Snipe(a, 1500, 8, true);
    program_.Second();
    program_.Second();
    ASSERT_EQ(SavedAuctionFlags(DataFile(), number), IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED);

    fakes::WebSnipeRow newer;
    newer.item = number;
    newer.maxBidCents = "2000";
    newer.added = "20261231000000";
    struct Run {
        const char* what;
        std::vector<fakes::WebSnipeRow> held;
        bool saved;
        int savedMaxBid;
    };
    const Run runs[] = {{"the snipe sent", {}, true, 1500},
                        {"the snipe sent again", {}, false, 1500},
                        {"the service's newer snipe taken", {newer}, true, 2000}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        service.SetSnipes(run.held);
        saves_ = 0;
        CWebSyncSession session(*program_.auctions, true);
        ASSERT_EQ(session.Receive(), 0) << session.ReceiveError();
        int stopped = 0;
        ASSERT_EQ(session.Finish(session.Send(&stopped)), 0) << session.SendError();
        program_.Second();
        program_.Second();
        EXPECT_EQ(saves_ > 0, run.saved);
        CAuctionItem saved(false);
        ASSERT_TRUE(ReadSavedAuction(DataFile(), number, saved));
        EXPECT_EQ(saved.itemFlags, IF_WEB_SNIPE);
        EXPECT_EQ(saved.maxBid, run.savedMaxBid);
    }
}

}  // namespace
