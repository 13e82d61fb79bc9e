// The web-snipe synchronisation without its window: the choice of action per
// auction, the service's limit, the web-snipe events of cancelled, localised
// and deleted web snipes, and whole automatic runs against the fake service.
#include <gtest/gtest.h>

#include <filesystem>

#include "../core/ShellText.h"
#include "ProgramHarness.h"
#include "core/AuctionItem.h"
#include "core/Cipher.h"
#include "core/DialogServices.h"
#include "core/WebItem.h"
#include "engine/RequestTypes.h"
#include "engine/WebSnipeService.h"
#include "engine/WebSync.h"
#include "fakes/FakeWebSnipe.h"

namespace {

// One set time used for both sides, so cases differ only in what they change.
const CTime kW(2024, 1, 2, 3, 4, 5);

TEST(WebSyncDecision, Table) {
    // Both sides agree on time, maximum and quantity, and the user names differ only in letter
    // case; unchanged, this gives NO_CHANGE.
    auto base = [] {
        WebSyncFacts f;
        f.webSetTime = kW;
        f.webMaxBid = 1000;
        f.webQuantity = 1;
        f.webUser = "bob";
        f.loaded = true;
        f.localSetTime = kW;
        f.localMaxBid = 1000;
        f.localQuantity = 1;
        f.localUser = "Bob";
        f.localBidType = BIDTYPE_SNIPE;
        return f;
    };
    struct Case {
        const char* name;
        WebSyncFacts facts;
        int action;
        bool choice;
    };
    std::vector<Case> cases;
    {
        // An event at exactly the service's set time gives TAKE but needs a choice; an event 5 s
        // later wins outright and cancels the service's snipe.
        WebSyncFacts f = base();
        f.haveEvent = true;
        f.eventTime = kW;
        cases.push_back({"event at the service's time", f, WEB_ACTION_TAKE, true});
        f.eventTime = kW + 5;
        cases.push_back({"event 5 s after it", f, WEB_ACTION_CANCEL_PENDING, false});
    }
    {
        WebSyncFacts f = base();
        // An auction the program has not loaded is always taken from the service.
        f.loaded = false;
        cases.push_back({"not loaded", f, WEB_ACTION_TAKE, false});
    }
    cases.push_back({"same time and values", base(), WEB_ACTION_NO_CHANGE, false});
    {
        WebSyncFacts f = base();
        // With equal times but a larger local maximum, the local side is sent while it still
        // snipes and cancelled when it no longer bids; both need a choice.
        f.localMaxBid = 1200;
        cases.push_back({"same time, local 12.00, local snipe", f, WEB_ACTION_SEND, true});
        f.localBidType = BIDTYPE_NONE;
        cases.push_back({"same time, local 12.00, no bid", f, WEB_ACTION_CANCEL_PENDING, true});
    }
    {
        WebSyncFacts f = base();
        f.localUser = "carol";
        cases.push_back({"same time, other account", f, WEB_ACTION_SEND, true});
        f = base();
        // When times differ the newer side wins without a choice: 1 s earlier locally takes the
        // service's snipe, and 5 s later sends or cancels by local bid type.
        f.localSetTime = kW - 1;
        cases.push_back({"local 1 s earlier", f, WEB_ACTION_TAKE, false});
        f.localSetTime = kW + 5;
        cases.push_back({"local 5 s later, snipe", f, WEB_ACTION_SEND, false});
        f.localBidType = BIDTYPE_NONE;
        cases.push_back({"local 5 s later, no bid", f, WEB_ACTION_CANCEL_PENDING, false});
    }
    for (const Case& c : cases) {
        const WebSyncDecision d = DecideWebSyncAction(c.facts);
        EXPECT_EQ(d.action, c.action) << c.name;
        EXPECT_EQ(d.needsChoice, c.choice) << c.name;
    }
    EXPECT_STREQ(WebSyncActionText(WEB_ACTION_TAKE), "Web -> QV");
    EXPECT_STREQ(WebSyncActionText(WEB_ACTION_CANCEL_PENDING), "Web Cancel pending");
    EXPECT_STREQ(WebSyncActionText(WEB_ACTION_LIMITED), "Web limited auction");
}

class WebSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.Start());
        // Waits up to 5 seconds for the queue before any test runs.
        ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));
    }
    void TearDown() override {
        program.Stop();
        // Resets the globals that UseFakeService sets.
        SetMemberCredentials({});
        SetWebSnipeSettings({});
    }

    // A loaded open auction ending in an hour with a web snipe on it.
    CAuctionItem* WebSnipe(const std::string& number, int cents = 1500) {
        CAuctionItem* a = program.LoadAuction(number, CTime::GetCurrentTime() + 3600, 600);
        // The last argument marks a web snipe, which sets IF_WEB_SNIPE; 8 is the lead that appears
        // as <t>8</t> in sent rows.
        program.Snipe(a, cents, 8, true);
        return a;
    }

    // The service reached over TLS at the fake.
    void UseFakeService() { ASSERT_TRUE(program.UseWebSnipeService(service)); }

    std::vector<std::string> LogTexts() {
        std::vector<std::string> texts;
        for (CLogItem* e : program.log->Entries()) texts.emplace_back(e->text);
        return texts;
    }
    int LogCount(const std::string& start) {
        int n = 0;
        // A prefix test: rfind from position 0 is 0 only when t starts with start, and the bool
        // adds 0 or 1.
        for (const std::string& t : LogTexts()) n += t.rfind(start, 0) == 0;
        return n;
    }

    // A session whose fetch answers these held snipes without a transfer.
    static CWebSyncSession::Requester Holding(std::vector<std::pair<std::string, CTime>> held,
                                              std::vector<std::vector<CWEBItem>>* sends = nullptr) {
        // The fetch answers each held number with a snipe of 1000, quantity 1 and lead 10 for the
        // harness account, added at its given time. Any other request copies its rows into sends
        // when given. Both return 0 with no transfer.
        return [held, sends](int type, CWebSyncRecord& record, const char*) {
            if (type == WEB_GET_ITEMS) {
                record.message = "Done";
                for (const auto& [number, set] : held) {
                    auto* w = new CAuctionItem();
                    w->SetItemNumber(number.c_str());
                    w->bidQuantity = 1;
                    w->maxBid = 1000;
                    w->snipeLeadSeconds = 10;
                    w->SetSnipeUser(ProgramHarness::kAccount, false);
                    w->timeAdded = set;
                    w->bidType = BIDTYPE_SNIPE;
                    record.list.Add(w);
                }
            } else if (sends) {
                std::vector<CWEBItem> rows;
                for (CObject* o : record.list) rows.push_back(*static_cast<CWEBItem*>(o));
                sends->push_back(rows);
            }
            return 0;
        };
    }

    ProgramHarness program;
    fakes::FakeWebSnipe service;
};

TEST_F(WebSyncTest, SixtyLocalWebSnipesFillTheServicesLimit) {
    std::vector<CAuctionItem*> local;
    // Sixty numbers, 120000000010 to 120000000069.
    for (int i = 0; i < 60; ++i) local.push_back(WebSnipe("1200000000" + std::to_string(10 + i)));
    EXPECT_EQ(CountPendingBidAuctions(*program.auctions), 60);

    CWebSyncSession session(*program.auctions, false);
    // The service holds nothing, so every local web snipe becomes a row.
    session.SetRequester(Holding({}));
    std::vector<std::string> statuses;
    session.onStatus = [&](const std::string& s) { statuses.push_back(s); };
    ASSERT_EQ(session.Receive(), 0);
    ASSERT_EQ(session.Rows().size(), 60u);
    int send = 0, limited = 0;
    for (const auto& row : session.Rows()) {
        send += row->action == WEB_ACTION_SEND;
        limited += row->action == WEB_ACTION_LIMITED;
    }
    // The first 50 rows are sent and the remaining 10 limited, which fills the service's limit of
    // 50 pending bids per user.
    EXPECT_EQ(send, 50);
    EXPECT_EQ(limited, 10);
    EXPECT_TRUE(session.Limited());
    EXPECT_EQ(session.Message(), "Web snipes are currently limited to 50 pending bids per user");
    EXPECT_EQ(statuses.back(), session.Message());
    for (int i = 50; i < 60; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(session.Rows()[i]->action, WEB_ACTION_LIMITED);
        CAuctionItem* a = program.auctions->FindItem(session.Rows()[i]->itemNumber.c_str());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->bidType, BIDTYPE_NONE);
        EXPECT_EQ(a->lastResult, CANCEL_WEB_LIMIT);
        // A limited auction loses its snipe and both web-snipe flags.
        EXPECT_EQ(a->itemFlags & (IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED), 0);
    }
    // the limit's own cancellations are not web-snipe events
    EXPECT_TRUE(program.auctions->WebEvents().empty());
}

TEST_F(WebSyncTest, CancelledLocalisedAndDeletedWebSnipesAreCancelledOnTheService) {
    const CTime set = CTime::GetCurrentTime() - 60;  // the service got them a minute ago
    CAuctionItem* cancelled = WebSnipe("120000000001", 1000);
    CAuctionItem* localised = WebSnipe("120000000002", 1000);
    CAuctionItem* deleted = WebSnipe("120000000003", 1000);
    CAuctionItem* kept = WebSnipe("120000000004", 1000);
    for (CAuctionItem* a : {cancelled, localised, deleted, kept}) {
        // Marked as already known to the service at the same set time, so only the changes below
        // can set them apart.
        a->bidSetTime = set;
        a->itemFlags &= ~IF_WEB_SNIPE_UNSYNCED;
    }
    EXPECT_EQ(program.auctions->WebSyncMarker(), 0);
    const int mark = program.auctions->WebChangeMark();

    program.clock.Advance(5000);
    CQVArray one(cancelled, false);
    // Cancelling, re-sniping without the web flag, and deleting then emptying each record one
    // web-snipe event: three events, with the marker and change mark both moving.
    program.auctions->CancelPendingBids(0, one, true, 0, false, true, nullptr);
    program.Snipe(localised, 1500, 8);  // the same snipe, now held by the program
    CQVArray gone(deleted, false);
    program.auctions->DeleteItems(0, gone, 0, 0, false, false);
    program.auctions->EmptyDeletedItems();

    EXPECT_EQ(program.auctions->WebEvents().size(), 3u);
    EXPECT_EQ(program.auctions->WebSyncMarker(), 1);
    EXPECT_EQ(CountPendingBidAuctions(*program.auctions), 1);
    EXPECT_NE(program.auctions->WebChangeMark(), mark);
    EXPECT_EQ(localised->itemFlags & IF_WEB_SNIPE, 0);

    // the service still holds all four, plus one it holds alone whose event is all that is left
    std::vector<std::vector<CWEBItem>> sends;
    CWebSyncSession session(*program.auctions, true);
    session.SetRequester(Holding({{"120000000001", set}, {"120000000002", set}, {"120000000003", set},
                                  {"120000000004", set}},
                                 &sends));
    ASSERT_EQ(session.Receive(), 0);
    std::map<std::string, int> actions;
    for (const auto& row : session.Rows()) actions[row->itemNumber.str()] = row->action;
    // The events turn the three changed auctions into cancellations on the service, while the
    // untouched one stays unchanged.
    EXPECT_EQ(actions["120000000001"], WEB_ACTION_CANCEL_PENDING);
    EXPECT_EQ(actions["120000000002"], WEB_ACTION_CANCEL_PENDING);
    EXPECT_EQ(actions["120000000003"], WEB_ACTION_CANCEL_PENDING);
    EXPECT_EQ(actions["120000000004"], WEB_ACTION_NO_CHANGE);
    int stopped = 0;
    // All three cancellations go in one transfer; afterwards the events are cleared and the
    // deleted auction stays gone.
    ASSERT_EQ(session.Send(&stopped), 0);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].size(), 3u);
    for (const CWEBItem& row : sends[0]) EXPECT_EQ(row.action, WEB_ACTION_CANCEL_PENDING);
    // sent: the events are gone, nothing is due
    EXPECT_TRUE(program.auctions->WebEvents().empty());
    EXPECT_EQ(CountPendingBidAuctions(*program.auctions), 0);
    EXPECT_EQ(program.auctions->FindItem("120000000003"), nullptr);
}

TEST_F(WebSyncTest, AutomaticRunAgainstTheService) {
    UseFakeService();
    fakes::WebSnipeRow held;
    held.item = "110000000001";
    held.maxBidCents = "1000";
    held.quantity = "1";
    held.leadSeconds = "10";
    held.user = "bob";
    service.SetSnipes({held});
    CAuctionItem* first = WebSnipe("110000000010", 1500);
    CAuctionItem* second = WebSnipe("110000000011", 2500);
    ASSERT_EQ(CountPendingBidAuctions(*program.auctions), 2);

    CWebSyncSession session(*program.auctions, true);
    ASSERT_EQ(session.Receive(), 0) << session.ReceiveError();
    // One row for the service's own snipe, which is taken, and two for the local snipes, which are
    // sent.
    ASSERT_EQ(session.Rows().size(), 3u);
    EXPECT_EQ(session.Rows()[0]->action, WEB_ACTION_TAKE);
    int stopped = 0;
    EXPECT_EQ(session.Finish(session.Send(&stopped)), 0);
    // Only the taken auction is created.
    EXPECT_EQ(session.CreatedCount(), 1);

    CAuctionItem* taken = program.auctions->FindItem("110000000001");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->bidType, BIDTYPE_SNIPE);
    EXPECT_EQ(taken->maxBid, 1000);
    EXPECT_EQ(taken->bidQuantity, 1);
    EXPECT_EQ(taken->snipeLeadSeconds, 10);
    EXPECT_STREQ(taken->snipeAccount.c_str(), "bob");
    // The taken snipe carries the service's set time, which equals kW here.
    EXPECT_EQ(taken->bidSetTime, kW);
    EXPECT_NE(taken->itemFlags & IF_WEB_SNIPE, 0);
    EXPECT_EQ(taken->itemFlags & IF_WEB_SNIPE_UNSYNCED, 0);
    // After a successful send the local snipes are no longer marked unsynced.
    for (CAuctionItem* a : {first, second}) EXPECT_EQ(a->itemFlags & IF_WEB_SNIPE_UNSYNCED, 0);

    std::vector<fakes::WebSnipeCall> sends;
    // Only the send calls, not the fetch.
    for (const auto& call : service.Calls())
        if (call.page == "qv_onsenditems.php")
            sends.push_back(call);
    ASSERT_EQ(sends.size(), 1u);
    ASSERT_EQ(sends[0].rows.size(), 2u);
    const std::pair<const char*, const char*> expected[] = {{"110000000010", "<p>1500</p>"},
                                                           {"110000000011", "<p>2500</p>"}};
    for (size_t i = 0; i < 2; ++i) {
        const std::string& row = sends[0].rows[i];
        SCOPED_TRACE(row);
        EXPECT_NE(row.find("<a>" + std::string(expected[i].first) + "</a>"), std::string::npos);
        EXPECT_NE(row.find("<r>1</r>"), std::string::npos);
        EXPECT_NE(row.find("<q>1</q>"), std::string::npos);
        EXPECT_NE(row.find(expected[i].second), std::string::npos);
        EXPECT_NE(row.find("<t>8</t>"), std::string::npos);
    }
    // The log summary counts 2 sent and 3 received.
    EXPECT_EQ(LogCount("Automatically Synchronized -> send 2 / receive 3 "), 1);
}

// A run by hand stops at a row that needs a choice; pressing Synchronize
// again goes over the rows before it again, and an auction taken from the
// service that the program did not hold is made once.
TEST_F(WebSyncTest, SynchronizeAgainAfterAChoiceMakesATakenAuctionOnce) {
    const CTime set = CTime::GetCurrentTime() - 60;
    CAuctionItem* local = WebSnipe("120000000050", 1200);
    local->bidSetTime = set;
    CWebSyncSession session(*program.auctions, false);
    // The service holds 049, which the program lacks, and 050 at the same set time as the local
    // one but with a maximum of 1000 against 1200 locally, so 050 needs a choice.
    session.SetRequester(Holding({{"120000000049", set}, {"120000000050", set}}));
    ASSERT_EQ(session.Receive(), 0);
    int take = -1, choice = -1;
    for (size_t i = 0; i < session.Rows().size(); ++i) {
        if (session.Rows()[i]->itemNumber == "120000000049")
            take = static_cast<int>(i);
        if (session.Rows()[i]->changed)
            choice = static_cast<int>(i);
    }
    ASSERT_EQ(session.Rows()[take]->action, WEB_ACTION_TAKE);
    ASSERT_GE(choice, 0);
    // The taken row is moved before the choice row, so every pass handles it before it stops.
    if (take > choice) {
        std::swap(session.Rows()[take], session.Rows()[choice]);
        std::swap(take, choice);
    }
    // Two passes each stop at the choice row after going over the taken row.
    for (int run = 0; run < 2; ++run) {
        int stopped = -1;
        ASSERT_EQ(session.Send(&stopped), 0);
        EXPECT_EQ(stopped, choice) << "run " << run;
    }
    // Once the choice is made the third pass finishes; after three passes over the taken row, only
    // one auction has been made.
    session.SetRowAction(static_cast<size_t>(choice), WEB_ACTION_SEND);
    int stopped = 0;
    ASSERT_EQ(session.Send(&stopped), 0);
    EXPECT_EQ(stopped, -1);
    EXPECT_EQ(session.CreatedCount(), 1);
    CAuctionItem* taken = program.auctions->FindItem("120000000049");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->bidType, BIDTYPE_SNIPE);
}

TEST_F(WebSyncTest, UnknownAccountMakesNothing) {
    UseFakeService();
    fakes::WebSnipeRow held;
    held.item = "110000000002";
    held.user = "carol";
    service.SetSnipes({held});
    CWebSyncSession session(*program.auctions, true);
    ASSERT_EQ(session.Receive(), 0);
    int stopped = 0;
    EXPECT_EQ(session.Send(&stopped), 0);
    ASSERT_EQ(session.Rows().size(), 1u);
    // A snipe for an account the program does not know is reported on its row and creates no
    // auction.
    EXPECT_STREQ(session.Rows()[0]->texts[0].c_str(), "Invalid user carol on auction 110000000002");
    EXPECT_EQ(program.auctions->FindItem("110000000002"), nullptr);
    EXPECT_EQ(session.CreatedCount(), 0);
}

TEST_F(WebSyncTest, FailedSendKeepsTheMarkAndIsLoggedOncePerChange) {
    UseFakeService();
    CAuctionItem* a = WebSnipe("110000000020");
    auto run = [&] {
        CWebSyncSession session(*program.auctions, true);
        // The failure is set only for sends, so the fetch succeeds, and each run makes its own
        // real executor.
        session.SetRequester([&](int type, CWebSyncRecord& record, const char*) {
            service.SetFailure(type == WEB_SEND_ITEMS ? fakes::WebSnipeFailure::ServiceError
                                                      : fakes::WebSnipeFailure::None);
            CExec exec(nullptr);
            return exec.ExecuteCommand(nullptr, type, &record, 0, 0, 0);
        });
        int result = session.Receive();
        int stopped = 0;
        if (result == 0)
            result = session.Send(&stopped);
        return session.Finish(result);
    };
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(run(), 4);
    // The send error is logged on both runs, but the general error only once, because nothing
    // changed between the runs.
    EXPECT_EQ(LogCount("Web Bid Synchronization send error: Failure (99) / 4<br>Unable to place Web Snipe!!!"), 2);
    EXPECT_EQ(LogCount("Web Bid Synchronization error<br>"), 1);
    // After a failed send the auction stays marked unsynced and still counts as a pending bid.
    EXPECT_NE(a->itemFlags & IF_WEB_SNIPE_UNSYNCED, 0);
    EXPECT_EQ(CountPendingBidAuctions(*program.auctions), 1);
}

}  // namespace
