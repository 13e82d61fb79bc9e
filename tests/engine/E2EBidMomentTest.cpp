// When a snipe's bid leaves: at its moment on eBay's clock, to the
// millisecond, whatever the computer's own clock does. The whole headless
// program runs against the fake eBay on a fake clock; eBay's clock follows the
// computer's ticks and its seconds start 437 ms after the computer's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramHarness.h"

namespace {

constexpr int64_t kEbayAheadMs = 437;

class E2EBidMomentTest : public ::testing::Test {
protected:
    void SetUp() override {
        const uint64_t tickAtStart = program_.clock.TickMs();
        program_.SetEbayClock(
            [this, tickAtStart] {
                return ProgramHarness::kStartMs + static_cast<int64_t>(program_.clock.TickMs() - tickAtStart);
            },
            kEbayAheadMs);
        ASSERT_TRUE(program_.Start());
        ASSERT_TRUE(program_.SecondsUntil([&] { return program_.queue->IsReady(); }, 5));
        ASSERT_TRUE(program_.ebayTime->IsSynchronized());
        ReadPagesAcrossASecond();
    }

    // The answers the program fetches anyway, as they fall: a page every 10 ms
    // for a second, each answer's Date header naming eBay's second.
    void ReadPagesAcrossASecond() {
        for (int i = 0; i < 100; ++i) {
            program_.clock.Advance(10);
            CQVHTTP http;
            ST_STREAM r;
            r.SetRequest(nullptr, nullptr, 2, nullptr);
            r.address = "https://www.ebay.com/itm/-/1";
            http.Execute(&r);
        }
    }

    int64_t EbayMs() const { return program_.site.NowMs(); }

    // A snipe with its bid moment on a whole second of eBay's clock, 60 s on.
    int64_t SnipeDueInAMinute(const std::string& number) {
        const int64_t moment = EbayMs() / 1000 + 60;
        fakes::BidItem item;
        item.number = number;
        item.endMs = (moment + 5) * 1000;
        program_.routes.AddItem(item);
        CAuctionItem* a = program_.LoadAuction(number, CTime(moment + 5), 3600);
        program_.Snipe(a, 1500, 5);
        return moment;
    }

    // Whole seconds until 3 s before the moment, then 5 ms steps, with an
    // engine pass a second after the one before, until 2 s after it; `step`
    // may change the computer's wall clock on the way.
    void RunPast(int64_t moment, const std::function<void(int64_t ebayMs)>& step = {}) {
        while (EbayMs() < moment * 1000 - 3000) ASSERT_TRUE(program_.Second());
        uint64_t lastPass = program_.clock.TickMs();
        while (EbayMs() < moment * 1000 + 2000) {
            ASSERT_TRUE(program_.Step(5));
            if (step)
                step(EbayMs());
            if (program_.clock.TickMs() - lastPass >= 1000) {
                lastPass = program_.clock.TickMs();
                program_.main->RunPass();
                ASSERT_TRUE(program_.Settle());
            }
        }
    }

    ProgramHarness program_;
};

TEST_F(E2EBidMomentTest, TheBidReachesEbayAtItsMomentNotAtTheScansSecond) {
    const int64_t moment = SnipeDueInAMinute("150000000001");
    RunPast(moment);

    const std::vector<fakes::BidPost> posts = program_.routes.BidPostsFor("150000000001");
    ASSERT_EQ(1u, posts.size());
    EXPECT_TRUE(posts[0].tokenValid);
    EXPECT_GE(posts[0].arrivalMs, moment * 1000 - 20);
    EXPECT_LE(posts[0].arrivalMs, moment * 1000 + 20);
}


TEST_F(E2EBidMomentTest, StepsOfTheComputersClockAroundTheMomentNeitherHurryNorRepeatTheBid) {
    const int64_t moment = SnipeDueInAMinute("150000000002");
    // Two seconds on 1.5 s before the moment, back, on again just after it, back.
    struct Step {
        int64_t atMs;  // eBay's clock, from the moment
        int64_t byMs;
        bool done;
    } steps[] = {{-1500, 2000, false}, {-700, -2000, false}, {300, 2000, false}, {1200, -2000, false}};
    RunPast(moment, [&](int64_t ebayMs) {
        for (Step& s : steps)
            if (!s.done && ebayMs >= moment * 1000 + s.atMs) {
                program_.clock.SetNowMs(program_.clock.NowMs() + s.byMs);
                s.done = true;
            }
    });

    const std::vector<fakes::BidPost> posts = program_.routes.BidPostsFor("150000000002");
    ASSERT_EQ(1u, posts.size());
    EXPECT_GE(posts[0].arrivalMs, moment * 1000 - 20);
    EXPECT_LE(posts[0].arrivalMs, moment * 1000 + 20);
}

}  // namespace

namespace {

// eBay's clock is read to the second at first; once a bid is near, probes of
// the official time page placed at the second boundary narrow it.
TEST(E2EClockProbeTest, ABidWithinMinutesHasEbaysClockProbedToTheMillisecond) {
    ProgramHarness program;
    const uint64_t tickAtStart = program.clock.TickMs();
    program.SetEbayClock(
        [&] { return ProgramHarness::kStartMs + static_cast<int64_t>(program.clock.TickMs() - tickAtStart); },
        kEbayAheadMs);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));
    ASSERT_TRUE(program.ebayTime->IsSynchronized());
    const auto ebayError = [&] {
        int64_t ms = 0;
        EXPECT_TRUE(program.ebayTime->GetEbayNowMs(ms));
        return std::llabs(ms - program.site.NowMs());
    };

    // No bid near: the clock stays as the answers left it, without probes.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(program.Second());
    const int64_t before = program.ebayTime->SubSecondUncertaintyMs();
    EXPECT_GT(before, 100);

    // A snipe due in two minutes: the probes follow, one a second.
    const int64_t moment = program.site.NowMs() / 1000 + 120;
    fakes::BidItem item;
    item.number = "150000000003";
    item.endMs = (moment + 5) * 1000;
    program.routes.AddItem(item);
    program.Snipe(program.LoadAuction(item.number, CTime(moment + 5), 3600), 1500, 5);
    ASSERT_TRUE(program.SecondsUntil(
        [&] { return program.ebayTime->SubSecondUncertaintyMs() <= EbayClockOffset::kProbeWidthMs; }, 20));
    EXPECT_LE(ebayError(), EbayClockOffset::kProbeWidthMs / 2 + 1);
}

}  // namespace
