// What a bid or a purchase must never do twice, or after the user took it
// back: a page that refreshes itself after the post, and a bid cancelled or
// changed while its operation is still talking to eBay.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

#include "ExecFixture.h"
#include "core/ResultCodes.h"
#include "engine/EngineEnvironment.h"
#include "engine/RequestTypes.h"
#include "fakes/FakePages.h"

using fakes::BidOutcome;

namespace {

const char kRefreshToStatus[] =
    "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/bid/status.html\" /></head>"
    "<body>One moment...</body></html>";

// What the program does to an auction when the user cancels its snipe.
void CancelSnipe(CAuctionItem& a) {
    ItemLockScope scope(&a, 1);
    a.bidType = BIDTYPE_NONE;
    a.maxBid = 0;
    a.ClearPreparedBid(0, false);
}

// What the program does when the user gives the snipe a new maximum.
void ChangeMaximum(CAuctionItem& a, int cents) {
    ItemLockScope scope(&a, 1);
    a.maxBid = cents;
    a.ClearPreparedBid(0, false);
}

// A review page of the bid flow whose confirm button posts to /bfl/confirm2.
std::string ReviewPageFor(const std::string& number) {
    return "<html><head><title>Review your bid</title></head><body><script>var "
           "cfg={\\\"csrfToken\\\":\\\"T-" +
           number +
           "\\\"};\r\nvar html=\"<button id=confirm_button class=btn "
           "data-fallback=\\\"https://offer.ebay.com/bfl/confirm2?item=" +
           number + "\\\" data-postdata='{\\\"item\\\":\\\"" + number +
           "\\\"}'>Confirm bid</button>\";</script></body></html>";
}

}  // namespace

TEST_F(ExecFixture, PageThatRefreshesAfterThePostIsReadWithoutPostingAgain) {
    site_.SetPage("/bidstatus.html",
                  "<html><body><div>You're the high bidder on this item.</div>"
                  "<h1>You bought this item</h1></body></html>");
    int confirms = 0;
    site_.AddRoute("POST", "/bfl/confirm", [&confirms](const httplib::Request&, httplib::Response& res) {
        ++confirms;
        res.set_content(kRefreshToStatus, "text/html");
    });
    int commits = 0;
    site_.AddRoute("POST", "/ws/eBayISAPI.dll", [&commits](const httplib::Request&, httplib::Response& res) {
        ++commits;
        res.set_content(kRefreshToStatus, "text/html");
    });

    auto bid = AddAuction("160000000001", 1500);
    ASSERT_EQ(400, Run(PRE_BID, bid.get()));
    EXPECT_EQ(500, Run(BID_ITEM, bid.get()));
    EXPECT_EQ(1, confirms);

    auto buy = AddAuction("160000000002", 999);
    buy->bidType = BIDTYPE_BUY_IT_NOW;
    EXPECT_EQ(500, Run(BUY_IT_NOW_ITEM, buy.get()));
    EXPECT_EQ(1, commits);

    // The refresh target is fetched as a page, never sent the bid or the purchase.
    auto followed = site_.RequestsTo("/bidstatus.html");
    ASSERT_EQ(2u, followed.size());
    for (const auto& request : followed) {
        EXPECT_EQ("GET", request.method);
        EXPECT_TRUE(request.body.empty());
    }
}

TEST_F(ExecFixture, BidCancelledOrChangedDuringItsPostIsNotPostedAgain) {
    // eBay's answers that make the operation post once more.
    struct Case {
        const char* name;
        std::string answer;
        bool cancel;  // else the maximum changes
    };
    const Case cases[] = {
        {"signed out, cancelled", fakes::SignInPage(), true},
        {"attention, cancelled", "<html><body><h2>Attention Buyer</h2></body></html>", true},
        {"signed out, changed", fakes::SignInPage(), false},
        {"attention, changed", "<html><body><h2>Attention Buyer</h2></body></html>", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string number = "16100000000" + std::to_string(n++);
        auto a = AddAuction(number, 1500);
        ASSERT_EQ(400, Run(PRE_BID, a.get()));
        int confirms = 0;
        CAuctionItem* auction = a.get();
        site_.AddRoute("POST", "/bfl/confirm", [&](const httplib::Request&, httplib::Response& res) {
            // The user acts while eBay is still answering the first post.
            if (++confirms == 1) {
                if (c.cancel)
                    CancelSnipe(*auction);
                else
                    ChangeMaximum(*auction, 2500);
            }
            res.set_content(c.answer, "text/html");
        });
        Run(BID_ITEM, a.get());
        EXPECT_EQ(1, confirms);
        EXPECT_TRUE(routes_.BidPostsFor(number).empty());  // nor the older form
        EXPECT_EQ(1, routes_.ReviewCount(number));         // nor prepared anew
    }
}

TEST_F(ExecFixture, PreparationOvertakenByAChangedMaximumLeavesNothingToPost) {
    auto a = AddAuction("162000000001", 1500);
    CAuctionItem* auction = a.get();
    std::atomic<int> reviews{0};
    site_.AddRoute("GET", "/bfl/placebid/162000000001", [&](const httplib::Request&, httplib::Response& res) {
        // The user raises the maximum while the first review page is on its way.
        if (++reviews == 1)
            ChangeMaximum(*auction, 2500);
        res.set_content(ReviewPageFor("162000000001"), "text/html");
    });
    std::vector<std::string> posted;
    site_.AddRoute("POST", "/bfl/confirm2", [&posted](const httplib::Request& req, httplib::Response& res) {
        posted.push_back(req.body);
        res.set_content("<html><body>You're the high bidder on this item.</body></html>", "text/html");
    });

    Run(PRE_BID, a.get());
    EXPECT_TRUE(a->Extras().bidPageText1.empty());
    EXPECT_EQ('\0', a->Extras().bidFormKey[0]);

    // At the bid moment the bid is prepared again for the new maximum.
    EXPECT_EQ(500, Run(BID_ITEM, a.get()));
    auto pages = site_.RequestsTo("/bfl/placebid/162000000001");
    ASSERT_EQ(2u, pages.size());
    EXPECT_NE(std::string::npos, pages[0].query.find("maxbid=15.00"));
    EXPECT_NE(std::string::npos, pages[1].query.find("maxbid=25.00"));
    EXPECT_EQ(1u, posted.size());
}

TEST_F(ExecFixture, BrokenAnswerToTheConfirmingFormEndsTheBidWithoutPostingAgain) {
    // eBay asks the buyer to confirm; the confirming post arrives, but its
    // answer breaks off: the bid may be placed, so nothing is sent again.
    auto a = AddAuction("163000000001", 1500, BidOutcome::AttentionBuyer);
    ASSERT_EQ(400, Run(PRE_BID, a.get()));
    int forms = 0;
    site_.AddRoute("POST", "/ws/eBayISAPI.dll", [&forms](const httplib::Request&, httplib::Response& res) {
        ++forms;
        res.set_content_provider(
            4096, "text/html", [](size_t, size_t, httplib::DataSink&) { return false; }, nullptr);
    });
    int r = Run(BID_ITEM, a.get());
    EXPECT_GT(r, 7000);
    EXPECT_LT(r, 8000);
    EXPECT_EQ(1, forms);
    EXPECT_EQ(1u, routes_.BidPostsFor("163000000001").size());
    EXPECT_EQ(1, routes_.ReviewCount("163000000001"));
}

TEST_F(ExecFixture, PurchaseCancelledWhileItsReviewPageLoadsIsNotCommitted) {
    auto a = AddAuction("164000000001", 999);
    a->bidType = BIDTYPE_BUY_IT_NOW;
    CAuctionItem* auction = a.get();
    site_.AddRoute("GET", "/ws/eBayISAPI.dll", [auction](const httplib::Request&, httplib::Response& res) {
        CancelSnipe(*auction);
        res.set_content(
            "<html><head><title>Review and Commit to Buy</title></head><body>"
            "<form name=\"reviewbin\" method=\"post\" action=\"https://offer.ebay.com/ws/eBayISAPI.dll\">"
            "<input type=\"hidden\" name=\"uiid\" value=\"UIID-164000000001\">"
            "<input type=\"hidden\" name=\"item\" value=\"164000000001\"></form></body></html>",
            "text/html");
    });
    Run(BUY_IT_NOW_ITEM, a.get());
    EXPECT_EQ(0, routes_.BuyItNowCommits("164000000001"));
    for (const auto& request : site_.RequestsTo("/ws/eBayISAPI.dll")) EXPECT_EQ("GET", request.method);
}

namespace {

// Keeps the event-log lines an operation writes itself.
class LogRecordingEnvironment : public EngineEnvironment {
public:
    int64_t AddLogItem(const RequestLogEntry& entry) override {
        lines.push_back(entry.text);
        return static_cast<int64_t>(lines.size());
    }
    std::vector<std::string> lines;
};

fakes::Fault OnceOnly(fakes::Fault f) {
    f.times = 1;
    return f;
}

const char kTechnicalProblem[] =
    "<html><body><div>Sorry, we are experiencing a technical problem</div></body></html>";

}  // namespace

// Answers to the bid post that do not say whether eBay took the bid: the bid
// ends with one post, a code of its own, no high-bid mark, and the last result
// says so (never the "prepared" of the preparation). A sign-in page says eBay
// did not take it: the bid signs in and posts once more, and the first answer
// is in the log.
TEST_F(ExecFixture, AnswersThatMayHideATakenBidEndTheBidWithoutASecondPost) {
    struct Case {
        const char* name;
        fakes::Fault fault;
        int code;  // 0: any transfer failure
        size_t posts;
        size_t logLines;
    };
    const Case cases[] = {
        {"500 technical problem", fakes::BidPostFault(500, kTechnicalProblem, false), RC_BID_SERVER_ERROR, 1,
         0},
        {"503 after taking the bid", fakes::BidPostFault(503, "", true), RC_BID_SERVER_ERROR, 1, 0},
        {"connection dropped", fakes::BidPostFault(0, "", true, true), 0, 1, 0},
        {"200 technical problem", fakes::BidPostFault(0, kTechnicalProblem, false), 550, 1, 0},
        {"unknown layout", fakes::BidPostFault(0, std::string("\x01\x02<<garbage>>\xff", 14), false), 580, 1,
         0},
        {"signed out once", OnceOnly(fakes::BidPostFault(0, fakes::SignInPage(), false)), 500, 2, 1},
    };
    LogRecordingEnvironment env;
    SetEngineEnvironment(&env);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string number = "16500000000" + std::to_string(n++);
        auto a = AddAuction(number, 1500);
        ASSERT_EQ(400, Run(PRE_BID, a.get()));
        a->SetLastResult(PRE_BID, 400, 1, false);  // as the worker stores a preparation
        site_.ClearFaults();
        site_.AddFault(c.fault);
        env.lines.clear();

        const int r = Run(BID_ITEM, a.get());
        if (c.code == 0) {
            EXPECT_TRUE(IsTransferFailure(r)) << r;
        } else {
            EXPECT_EQ(c.code, r);
        }
        EXPECT_EQ(r, a->keptResult);
        EXPECT_EQ(c.posts, site_.RequestsTo("/bfl/confirm").size());
        site_.ClearRequests();
        if (r != 500 && r != 580) {
            EXPECT_EQ(0, a->itemFlags & IF_MY_BID_HIGH);
            EXPECT_NE(STATE_HIGH_BIDDER, a->state);
        }
        ASSERT_EQ(c.logLines, env.lines.size());
        if (c.logLines) {
            EXPECT_NE(std::string::npos, env.lines[0].find("eBay login error to Bid on " + number))
                << env.lines[0];
        }
    }
    SetEngineEnvironment(nullptr);
    // The code of a server error has a text that tells the user what to expect.
    auto a = AddAuction("165999999999", 1500);
    std::string text = a->FormatResultMessage(nullptr, RC_BID_SERVER_ERROR);
    EXPECT_NE(std::string::npos, text.find("server error")) << text;
    EXPECT_NE(std::string::npos, text.find("unknown until the next refresh")) << text;
}

// eBay asks the buyer to confirm; the answer to the confirming post may hide a
// taken bid: nothing is posted again, neither the bid nor the form.
TEST_F(ExecFixture, UnclearAnswersToTheConfirmingFormEndTheBid) {
    struct Case {
        const char* name;
        int status;
        const char* page;
        int code;
    };
    const Case cases[] = {
        {"unknown layout", 200, "<html><body><p>Thanks for visiting.</p></body></html>", 580},
        {"server error", 502, "<html><body>Bad Gateway</body></html>", RC_BID_SERVER_ERROR},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string number = "16600000000" + std::to_string(n++);
        auto a = AddAuction(number, 1500, BidOutcome::AttentionBuyer);
        ASSERT_EQ(400, Run(PRE_BID, a.get()));
        fakes::Fault form;
        form.method = "POST";
        form.pathRegex = "/ws/eBayISAPI.dll";
        form.status = c.status;
        form.body = c.page;
        site_.ClearFaults();
        site_.AddFault(form);
        site_.ClearRequests();
        EXPECT_EQ(c.code, Run(BID_ITEM, a.get()));
        EXPECT_EQ(1u, site_.RequestsTo("/ws/eBayISAPI.dll").size());
        EXPECT_EQ(1u, routes_.BidPostsFor(number).size());
        EXPECT_EQ(1, routes_.ReviewCount(number));
    }
}
