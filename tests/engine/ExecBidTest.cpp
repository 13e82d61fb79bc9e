// Bids, prepared bids and Buy It Now through the executor against the fake
// eBay: what is posted, how often, and what the auction holds afterwards.
#include <gtest/gtest.h>
#include <httplib.h>

#include "ExecFixture.h"
#include "engine/RequestTypes.h"
#include "fakes/FakePages.h"

using fakes::BidOutcome;

TEST_F(ExecFixture, PreparedBidPostsOnceWithTokenHeaderAndTakesTheHighBid) {
    auto a = AddAuction("110000000001", 1234);
    ASSERT_EQ(400, Run(PRE_BID, a.get()));
    EXPECT_EQ(400, a->prepareResult);
    EXPECT_EQ(1, a->preparing);
    EXPECT_EQ("https://offer.ebay.com/bfl/confirm?item=110000000001", a->Extras().bidPageText1);
    EXPECT_EQ("{\"item\":\"110000000001\",\"decimalPrecision\":2}", a->Extras().bidPageText2);
    EXPECT_STREQ("srt: TOKEN-110000000001-1", a->Extras().bidFormKey);
    EXPECT_TRUE(routes_.BidPosts().empty());
    // The review page was asked for with the maximum bid to two decimals.
    auto reviews = site_.RequestsTo("/bfl/placebid/110000000001");
    ASSERT_EQ(1u, reviews.size());
    EXPECT_NE(std::string::npos, reviews[0].query.find("&maxbid=12.34&_="));
    EXPECT_NE(std::string::npos, reviews[0].Header("Cookie").find("signed-in-bob"));

    ASSERT_EQ(500, Run(BID_ITEM, a.get()));
    auto posts = routes_.BidPosts();
    ASSERT_EQ(1u, posts.size());
    EXPECT_TRUE(posts[0].tokenValid);
    EXPECT_EQ("TOKEN-110000000001-1", posts[0].token);
    auto confirm = site_.RequestsTo("/bfl/confirm");
    ASSERT_EQ(1u, confirm.size());
    EXPECT_NE(std::string::npos, confirm[0].Header("Content-Type").find("json"));
    // Only one item page was read: the bid sent what was prepared.
    EXPECT_EQ(1u, site_.RequestsTo("/itm/-/110000000001").size());

    EXPECT_EQ(STATE_HIGH_BIDDER, a->state);
    EXPECT_TRUE(a->itemFlags & IF_MY_BID_HIGH);
    EXPECT_STREQ("bob", a->highBidder);
    EXPECT_EQ(500, a->lastResult);
    // The prepared texts are spent; the prepare result is put back.
    EXPECT_TRUE(a->Extras().bidPageText1.empty());
    EXPECT_EQ('\0', a->Extras().bidFormKey[0]);
    EXPECT_EQ(400, a->prepareResult);
}

TEST_F(ExecFixture, BidWithoutPreparationPreparesAndPostsInTheSameOperation) {
    auto a = AddAuction("110000000002", 2000);
    ASSERT_EQ(500, Run(BID_ITEM, a.get()));
    EXPECT_EQ(1, routes_.ReviewCount("110000000002"));
    auto posts = routes_.BidPosts();
    ASSERT_EQ(1u, posts.size());
    EXPECT_TRUE(posts[0].tokenValid);
}

TEST_F(ExecFixture, BidOutcomesReachTheirCodes) {
    struct Case {
        BidOutcome outcome;
        int code;
        size_t posts;  // bid posts the operation may make, retries included
    };
    const Case cases[] = {
        {BidOutcome::Outbid, 560, 1},
        {BidOutcome::ReserveNotMet, 564, 1},
        // Signed out: one more pass prepares again and posts again; the second is final.
        {BidOutcome::SignedOut, 543, 2},
        // Attention: the bid form is posted in each of three passes.
        {BidOutcome::AttentionBuyer, 544, 6},
        // The review page asks for more: nothing is posted, and the failure is the bid's.
        {BidOutcome::HigherBidAsked, 510, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string number = "12000000000" + std::to_string(n++);
        SCOPED_TRACE(number);
        auto a = AddAuction(number, 1500, c.outcome);
        EXPECT_EQ(c.code, Run(BID_ITEM, a.get()));
        EXPECT_EQ(c.code, a->lastResult);
        EXPECT_EQ(c.posts, routes_.BidPostsFor(number).size());
        if (c.code == 564) {
            EXPECT_NE(STATE_HIGH_BIDDER, a->state);
        }
    }
}

TEST_F(ExecFixture, TransferFailureAtTheBidMomentIsReportedAndNothingIsPostedTwice) {
    auto a = AddAuction("130000000001", 1500);
    ASSERT_EQ(400, Run(PRE_BID, a.get()));
    site_.Stop();
    int r = Run(BID_ITEM, a.get());
    EXPECT_GT(r, 7000);
    EXPECT_LT(r, 8000);
    EXPECT_TRUE(a->Extras().bidPageText1.empty());
    EXPECT_TRUE(routes_.BidPosts().empty());
}

TEST_F(ExecFixture, ChangedMaximumClearsPreparedTextsSoTheBidPreparesAgain) {
    auto a = AddAuction("130000000002", 1500);
    ASSERT_EQ(400, Run(PRE_BID, a.get()));
    // What the program does when the user changes the maximum.
    a->maxBid = 2500;
    a->ClearPreparedBid(1, false);
    ASSERT_EQ(500, Run(BID_ITEM, a.get()));
    auto reviews = site_.RequestsTo("/bfl/placebid/130000000002");
    ASSERT_EQ(2u, reviews.size());
    EXPECT_NE(std::string::npos, reviews[1].query.find("maxbid=25.00"));
    auto posts = routes_.BidPosts();
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("TOKEN-130000000002-2", posts[0].token);
    EXPECT_TRUE(posts[0].tokenValid);
}

TEST_F(ExecFixture, SignInPageDuringPreparationSignsInOnceAndReviewsAgain) {
    auto a = AddAuction("130000000003", 1500);
    int served = 0;
    site_.AddRoute("GET", "/bfl/placebid/130000000003",
                   [&served](const httplib::Request&, httplib::Response& res) {
                       ++served;
                       res.set_content(fakes::SignInPage(), "text/html");
                   });
    EXPECT_EQ(443, Run(PRE_BID, a.get()));
    EXPECT_EQ(1, signIns_);
    EXPECT_EQ(2, served);
}

TEST_F(ExecFixture, BuyItNowCommitsOnce) {
    auto a = AddAuction("140000000001", 999);
    a->bidType = BIDTYPE_BUY_IT_NOW;
    a->bidQuantity = 2;
    ASSERT_EQ(500, Run(BUY_IT_NOW_ITEM, a.get()));
    EXPECT_EQ(1, routes_.BuyItNowCommits("140000000001"));
    EXPECT_EQ(2, a->quantityWon);
    EXPECT_TRUE(a->HasRuntimeFlag4());
    auto commits = site_.RequestsTo("/ws/eBayISAPI.dll");
    ASSERT_EQ(2u, commits.size());  // review, then commit
    EXPECT_EQ("POST", commits[1].method);
    EXPECT_NE(std::string::npos, commits[1].body.find("uiid=UIID-140000000001"));
    EXPECT_NE(std::string::npos, commits[1].body.find("&quant=2&"));
    // A second purchase of the same item is refused by eBay and read as such.
    EXPECT_EQ(544, Run(BUY_IT_NOW_ITEM, a.get()));
}
