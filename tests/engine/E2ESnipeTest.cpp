// One snipe through the whole headless program: the engine cycle, the
// auction scan, the request queue, the workers, the executor with the real
// page readers and the HTTP layer, against the fake eBay over TLS, second by
// second on a fake clock that the fake eBay's clock follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "core/ItemStatusColors.h"
#include "core/ResultCodes.h"

namespace {

using fakes::BidOutcome;

class E2ESnipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program_.Start());
        // The engine's first passes read eBay's clock, then release the requests
        // held back for the accounts' sign-in checks.
        ASSERT_TRUE(program_.SecondsUntil([&] { return program_.queue->IsReady(); }, 5));
        ASSERT_TRUE(program_.ebayTime->IsSynchronized());
        // The first cycle checked the account's sign-in on its watch list: the
        // seeded cookie made it signed in, without the browser.
        auto checks = program_.site.RequestsTo("/myb/WatchList");
        ASSERT_EQ(1u, checks.size());
        EXPECT_NE(std::string::npos, checks[0].Header("Cookie").find("signed-in-bob"));
        EXPECT_EQ(0, program_.browserSignIns.load());
    }

    // Seconds of eBay's clock from a moment on the fake's clock (ms).
    static int64_t Seconds(int64_t ms) { return ms / 1000; }

    // The place-bid (review) requests the fake saw for an item.
    std::vector<fakes::RecordedRequest> Reviews(const std::string& number) {
        return program_.site.RequestsTo("/bfl/placebid/" + number);
    }

    ProgramHarness program_;
};

TEST_F(E2ESnipeTest, SnipeIsPreparedPostedOnceAtItsMomentAndWon) {
    const std::string number = "140000000001";
    CAuctionItem* a = program_.AddAuction(number, 300);
    ASSERT_NE(nullptr, a);
    const int64_t endMs = program_.clock.NowMs() + 300 * 1000;

    // Adding an item refreshes it: title, price and end time come from its page.
    ASSERT_TRUE(
        program_.SecondsUntil([&] { return program_.site.RequestsTo("/itm/-/" + number).size() == 1; }, 5));
    {
        ItemLockScope lock(a, 1);
        EXPECT_STREQ("Fake item", a->title);
        EXPECT_EQ(1000, a->currentPrice);
        EXPECT_EQ(0, a->lastResult);
        EXPECT_EQ(STATE_OPEN, a->state);
    }
    int left = 0;
    ASSERT_TRUE(program_.ebayTime->GetSecondsLeft(a->endTime, left));
    EXPECT_NEAR(Seconds(endMs - program_.clock.NowMs()), left, 1);

    program_.Snipe(a, 1500, 5);
    const int64_t momentMs = endMs - 5000;
    ASSERT_TRUE(program_.SecondsUntil([&] { return !program_.routes.BidPostsFor(number).empty(); }, 300));

    // Prepared once, 45 to 41 seconds before the bid moment.
    auto reviews = Reviews(number);
    ASSERT_EQ(1u, reviews.size());
    const int64_t h = Seconds(reviews[0].arrivalMs - momentMs);
    EXPECT_GE(h, -45);
    EXPECT_LE(h, -41);
    EXPECT_NE(std::string::npos, reviews[0].query.find("maxbid=15.00"));

    // One post, at the bid moment (the scan's window opens a second before it), with the review's token.
    auto posts = program_.routes.BidPostsFor(number);
    ASSERT_EQ(1u, posts.size());
    EXPECT_GE(posts[0].arrivalMs, momentMs - 1000);
    EXPECT_LE(posts[0].arrivalMs, momentMs + 1000);
    EXPECT_TRUE(posts[0].tokenValid);
    EXPECT_EQ(posts[0].token.rfind("TOKEN-" + number + "-", 0), 0u) << posts[0].token;

    // The bid's result, and the high bid read back through the refresh chained to it.
    EXPECT_EQ(500, a->keptResult);
    int refreshesAfterPost = 0;
    for (const auto& r : program_.site.RequestsTo("/itm/-/" + number))
        refreshesAfterPost += r.arrivalMs >= posts[0].arrivalMs;
    EXPECT_EQ(1, refreshesAfterPost);
    EXPECT_EQ(STATE_HIGH_BIDDER, ProgramHarness::State(a));

    // After the end: won.
    ASSERT_TRUE(program_.SecondsUntil([&] { return ProgramHarness::State(a) == STATE_WON; }, 30));
    // Read from the page of the refresh after the end.
    const auto pages = program_.site.RequestsTo("/itm/-/" + number);
    EXPECT_GE(pages.back().arrivalMs, endMs);
    EXPECT_EQ(1u, program_.routes.BidPosts().size());

    // The logs of the whole run carry neither the password nor the session cookie.
    const std::string folder = program_.globals->GetDataFolder();
    program_.Stop();
    int logsRead = 0;
    for (const char* name : {"log.txt", "syslog.txt", "dumplog.txt"}) {
        std::string text;
        if (!qv::ReadWholeFile(std::filesystem::path(folder) / name, text))
            continue;
        ++logsRead;
        SCOPED_TRACE(name);
        for (const char* secret : {"pa ss&word", "pa+ss%26word", "pa%20ss%26word", "signed-in-bob"})
            EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
    }
    EXPECT_GE(logsRead, 1);
}

TEST_F(E2ESnipeTest, CancelledSnipeIsNeverPostedAndAChangedMaximumIsPostedOnceWithTheNewAmount) {
    const std::string cancelledNumber = "140000000002", changedNumber = "140000000003";
    CAuctionItem* cancelled = program_.AddAuction(cancelledNumber, 120);
    CAuctionItem* changed = program_.AddAuction(changedNumber, 120);
    ASSERT_TRUE(cancelled && changed);
    ASSERT_TRUE(program_.SecondsUntil(
        [&] {
            return program_.site.RequestsTo("/itm/-/" + cancelledNumber).size() == 1 &&
                   program_.site.RequestsTo("/itm/-/" + changedNumber).size() == 1;
        },
        5));
    program_.Snipe(cancelled, 1500, 5);
    program_.Snipe(changed, 1500, 5);

    // Both are prepared; then the user cancels one and raises the other.
    ASSERT_TRUE(program_.SecondsUntil(
        [&] { return Reviews(cancelledNumber).size() == 1 && Reviews(changedNumber).size() == 1; }, 120));
    EXPECT_NE(std::string::npos, Reviews(changedNumber)[0].query.find("maxbid=15.00"));
    program_.Cancel(cancelled);
    program_.Snipe(changed, 2500, 5);

    ASSERT_TRUE(program_.SecondsUntil([&] { return ProgramHarness::State(changed) & STATE_BIT_CLOSED; }, 60));
    program_.SecondsUntil([&] { return ProgramHarness::State(cancelled) & STATE_BIT_CLOSED; }, 10);

    EXPECT_TRUE(program_.routes.BidPostsFor(cancelledNumber).empty());
    EXPECT_EQ(1u, Reviews(cancelledNumber).size());

    // The raised snipe was prepared again for the new amount; its one post
    // carries the token of that preparation.
    auto posts = program_.routes.BidPostsFor(changedNumber);
    ASSERT_EQ(1u, posts.size());
    EXPECT_TRUE(posts[0].tokenValid);
    auto reviews = Reviews(changedNumber);
    ASSERT_GE(reviews.size(), 2u);
    EXPECT_NE(std::string::npos, reviews.back().query.find("maxbid=25.00")) << reviews.back().query;
    EXPECT_LE(reviews.back().arrivalMs, posts[0].arrivalMs);
    EXPECT_EQ(STATE_WON, ProgramHarness::State(changed));
}

// A snipe answered "outbid" at its moment is lost, not pending: the next
// status update, long before the end, shows it outbid in the outbid colour.
TEST_F(E2ESnipeTest, SnipeOutbidAtItsMomentShowsOutbidBeforeTheEnd) {
    const std::string number = "140000000020";
    CAuctionItem* a = program_.AddAuction(number, 120, BidOutcome::Outbid);
    ASSERT_NE(nullptr, a);
    const int64_t endMs = program_.clock.NowMs() + 120 * 1000;
    ASSERT_TRUE(
        program_.SecondsUntil([&] { return program_.site.RequestsTo("/itm/-/" + number).size() == 1; }, 5));
    program_.Snipe(a, 1500, 40);
    ASSERT_TRUE(program_.SecondsUntil([&] { return ProgramHarness::State(a) == STATE_PENDING_BID; }, 5));
    // The pages read up to the bid, then the bid and the page read after it,
    // which says "You've been outbid." while the price is below the maximum.
    size_t pagesBeforeBid = 0;
    ASSERT_TRUE(program_.SecondsUntil(
        [&] {
            if (!program_.routes.BidPostsFor(number).empty())
                return true;
            pagesBeforeBid = program_.site.RequestsTo("/itm/-/" + number).size();
            return false;
        },
        120));
    EXPECT_EQ(560, a->keptResult);
    ASSERT_TRUE(program_.SecondsUntil(
        [&] { return program_.site.RequestsTo("/itm/-/" + number).size() > pagesBeforeBid; }, 30));
    ASSERT_TRUE(program_.Second());  // the worker's result reaches the record
    EXPECT_LT(program_.clock.NowMs(), endMs - 5000) << "before the end";
    EXPECT_EQ(STATE_OUTBID, ProgramHarness::State(a));
    const ItemStatusColor* colours = FindItemStatus(ProgramHarness::State(a));
    ASSERT_NE(nullptr, colours);
    EXPECT_EQ(MakeColor(251, 60, 4), colours->bgColor) << "the outbid colour";
}

// Outcomes other than the high bid, as the engine leaves them once the auction ended.
TEST_F(E2ESnipeTest, OtherBidOutcomesReachTheirFinalState) {
    struct Case {
        const char* number;
        BidOutcome outcome;
        int bidResult;
        int finalState;
    };
    const Case cases[] = {
        {"140000000010", BidOutcome::Outbid, 560, STATE_LOST},
        {"140000000011", BidOutcome::AttentionBuyer, 544, STATE_LOST},
    };
    std::vector<CAuctionItem*> auctions;
    for (const Case& c : cases) auctions.push_back(program_.AddAuction(c.number, 100, c.outcome));
    ASSERT_TRUE(program_.SecondsUntil(
        [&] { return program_.site.RequestsTo("/itm/-/" + std::string(cases[1].number)).size() == 1; }, 5));
    for (CAuctionItem* a : auctions) program_.Snipe(a, 1500, 5);
    ASSERT_TRUE(program_.SecondsUntil(
        [&] {
            for (CAuctionItem* a : auctions)
                if (!(ProgramHarness::State(a) & STATE_BIT_CLOSED))
                    return false;
            return true;
        },
        120));
    for (size_t i = 0; i < auctions.size(); ++i) {
        SCOPED_TRACE(cases[i].number);
        EXPECT_EQ(cases[i].bidResult, auctions[i]->keptResult);
        EXPECT_EQ(cases[i].finalState, ProgramHarness::State(auctions[i]));
    }
}

}  // namespace
