// Snipes through the whole headless program while the fake eBay misbehaves at
// the bid moment, the way an unlucky evening goes: server errors, a dropped
// connection, held answers, a sign-in page instead of the review page, garbage
// instead of the item page, a result page nobody knows. For each case: how
// many bid posts eBay received and when, the auction's final state and result,
// and the line the user reads in the log. No case may post twice once eBay
// could have taken the bid, report a failure as success, or leave an ended
// auction open longer than one re-read interval once pages read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "core/ResultCodes.h"
#include "fakes/FakePages.h"

namespace {

using fakes::Fault;

constexpr int64_t kEndInSeconds = 150;
constexpr int kLeadSeconds = 5;
// An ended auction whose last reading failed is read again this often.
constexpr int64_t kReReadSeconds = 300;

const char kTechnicalProblem[] =
    "<html><body><div>Sorry, we are experiencing a technical problem</div></body></html>";
const char kGarbage[] = "\x1f\x8b<<<%%%% not a page %%%%>>>";
const char kUnknownLayout[] = "<html><body><p>Thanks for visiting. Come back soon.</p></body></html>";

// Times of one snipe on the fake's clock (ms).
struct Moments {
    std::string number;
    int64_t momentMs = 0;
    int64_t endMs = 0;
};

struct Row {
    const char* name;
    // Sets the faults; returns when pages read normally again (ms on the fake's clock; 0: the end).
    std::function<int64_t(fakes::FakeEbay& site, const Moments& m)> inject;
    size_t posts;
    int finalState;
    int keptResult;  // -1: not checked; 0: a transfer failure
    const char* logText;
    int64_t heldMs = 0;  // how long the bid's answer is held on the fake's clock
};

Fault On(const std::string& path, std::string body, int64_t fromMs, int64_t untilMs) {
    Fault f;
    f.method = "GET";
    f.pathRegex = path;
    f.body = std::move(body);
    f.fromMs = fromMs;
    f.untilMs = untilMs;
    return f;
}

std::vector<Row> Rows() {
    return {
        {"500 with eBay's technical-problem page",
         [](fakes::FakeEbay& site, const Moments&) {
             site.AddFault(fakes::BidPostFault(500, kTechnicalProblem, false));
             return int64_t{0};
         },
         1, STATE_LOST, RC_BID_SERVER_ERROR, "eBay answered with a server error"},
        {"503 after eBay took the bid",
         [](fakes::FakeEbay& site, const Moments&) {
             site.AddFault(fakes::BidPostFault(503, "", true));
             return int64_t{0};
         },
         1, STATE_WON, RC_BID_SERVER_ERROR, "unknown until the next refresh"},
        {"connection dropped after eBay took the bid",
         [](fakes::FakeEbay& site, const Moments&) {
             site.AddFault(fakes::BidPostFault(0, "", true, true));
             return int64_t{0};
         },
         1, STATE_WON, 0, "Comunication error"},
        {"answer held 10 s",
         [](fakes::FakeEbay& site, const Moments&) {
             site.AddFault(fakes::BidPostFault(0, "", true, false, 10000));
             return int64_t{0};
         },
         1, STATE_WON, 500, "SUCCEEDED", 10000},
        {"answer held 60 s, past the end",
         [](fakes::FakeEbay& site, const Moments&) {
             site.AddFault(fakes::BidPostFault(0, "", true, false, 60000));
             return int64_t{0};
         },
         1, STATE_WON, 500, "SUCCEEDED", 60000},
        {"sign-in page instead of the review page while preparing",
         [](fakes::FakeEbay& site, const Moments& m) {
             site.AddFault(On("/bfl/placebid/" + m.number, fakes::SignInPage(), m.momentMs - 50000,
                              m.momentMs - 20000));
             return int64_t{0};
         },
         1, STATE_WON, 500, "SUCCEEDED"},
        {"sign-in page instead of the review page through the bid moment",
         [](fakes::FakeEbay& site, const Moments& m) {
             site.AddFault(On("/bfl/placebid/" + m.number, fakes::SignInPage(), m.momentMs - 50000, m.endMs));
             return int64_t{0};
         },
         0, STATE_LOST, 543, "eBay login error to Bid on"},
        {"result page in an unknown layout",
         [](fakes::FakeEbay& site, const Moments&) {
             site.AddFault(fakes::BidPostFault(0, kUnknownLayout, true));
             return int64_t{0};
         },
         1, STATE_WON, 580, "Unrecognized auction status"},
        {"garbage item page before the bid and for an hour after it",
         [](fakes::FakeEbay& site, const Moments& m) {
             const std::string page = "/itm/-/" + m.number;
             site.AddFault(On(page, kGarbage, m.momentMs - 70000, m.momentMs - 50000));
             const int64_t until = m.endMs + 3600 * 1000;
             site.AddFault(On(page, kGarbage, m.momentMs - 1000, until));
             return until;
         },
         1, STATE_WON, -1, "final state could not be read"},
    };
}

class E2EFaultTest : public ::testing::TestWithParam<int> {};

TEST_P(E2EFaultTest, BidMomentFault) {
    const Row row = Rows()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(row.name);
    ProgramHarness program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));

    Moments m;
    m.number = "17000000000" + std::to_string(GetParam());
    m.endMs = program.clock.NowMs() + kEndInSeconds * 1000;
    m.momentMs = m.endMs - kLeadSeconds * 1000;
    CAuctionItem* a = program.AddAuction(m.number, kEndInSeconds);
    ASSERT_NE(nullptr, a);
    ASSERT_TRUE(
        program.SecondsUntil([&] { return !program.site.RequestsTo("/itm/-/" + m.number).empty(); }, 5));
    program.Snipe(a, 1500, kLeadSeconds);
    int64_t readableFromMs = row.inject(program.site, m);
    if (readableFromMs == 0)
        readableFromMs = m.endMs;
    int64_t releasedMs = 0;  // when eBay lets the held answer go
    if (row.heldMs > 0) {
        // The answer is held on the fake's clock: while it is held the clock
        // runs on, every second, with nothing else left to wait for.
        ASSERT_TRUE(program.SecondsUntil([&] { return !program.site.RequestsTo("/bfl/confirm").empty(); },
                                         kEndInSeconds));
        releasedMs = program.site.RequestsTo("/bfl/confirm")[0].arrivalMs + row.heldMs;
        ASSERT_TRUE(program.SecondsUntil([&] { return program.clock.NowMs() >= releasedMs; },
                                         static_cast<int>(row.heldMs / 1000) + 2));
    }

    const int limit = static_cast<int>((readableFromMs - program.clock.NowMs()) / 1000 + kReReadSeconds + 10);
    ASSERT_TRUE(program.SecondsUntil([&] { return ProgramHarness::State(a) & STATE_BIT_CLOSED; }, limit))
        << "still " << ProgramHarness::State(a) << " with result " << a->lastResult;
    const int64_t closedMs = program.clock.NowMs();
    ASSERT_TRUE(program.Settle()) << program.Describe();

    // Bid posts: how many, and each at the bid moment.
    auto posts = program.site.RequestsTo("/bfl/confirm");
    EXPECT_EQ(row.posts, posts.size());
    for (const auto& p : posts) {
        EXPECT_GE(p.arrivalMs, m.momentMs - 1000);
        EXPECT_LE(p.arrivalMs, m.momentMs + 1000);
    }
    // The final state: when pages always read, the auction is read once it is
    // more than two whole seconds past its end on eBay's clock, or at the
    // second its held bid answer comes back if that is later; when they
    // failed, no later than one re-read interval after they read again. On
    // the fake clock none of this depends on how busy the machine is.
    EXPECT_EQ(row.finalState, ProgramHarness::State(a));
    if (readableFromMs == m.endMs) {
        EXPECT_LE(closedMs, std::max(m.endMs + 3000, releasedMs + 1000))
            << "closed " << closedMs - m.endMs << " ms after the end";
    } else {
        EXPECT_LE(closedMs - readableFromMs, (kReReadSeconds + 2) * 1000);
    }
    if (row.keptResult == 0) {
        EXPECT_TRUE(IsTransferFailure(a->keptResult)) << a->keptResult;
    } else if (row.keptResult > 0) {
        EXPECT_EQ(row.keptResult, a->keptResult);
    }
    if (row.finalState != STATE_WON) {
        EXPECT_EQ(0, a->itemFlags & IF_MY_BID_HIGH);
    }

    // What the user reads in the log about this auction.
    std::vector<std::string> lines;
    for (CLogItem* e : program.log->Entries())
        if (e->item == a || std::string(e->text).find(m.number) != std::string::npos)
            lines.push_back(e->text);
    bool found = false;
    for (const std::string& line : lines) found = found || line.find(row.logText) != std::string::npos;
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_TRUE(found) << "no line with \"" << row.logText << "\" in:\n" << all;
    // A failure never reads as success.
    if (row.keptResult != 500 && row.keptResult != -1) {
        EXPECT_EQ(std::string::npos, all.find("SUCCEEDED")) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, E2EFaultTest, ::testing::Range(0, static_cast<int>(Rows().size())));

// A snipe that a bid group's limit cancels, in a group that never refreshes on
// its own: it still reaches its end state within a minute of its end.
TEST(E2EGroupCancel, SnipeCancelledByItsGroupLimitReachesItsEndStateWithinAMinute) {
    ProgramHarness program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));
    CGroupItem* group = GetGroupManager().AddGroup();
    group->name = "pair";
    group->winningLimit = 1;
    group->refreshInterval = -1;

    const std::vector<std::string> numbers = {"171000000001", "171000000002"};
    std::vector<CAuctionItem*> snipes;
    const int64_t endMs = program.clock.NowMs() + kEndInSeconds * 1000;
    for (const std::string& number : numbers) snipes.push_back(program.AddAuction(number, kEndInSeconds));
    ASSERT_TRUE(
        program.SecondsUntil([&] { return program.site.RequestsTo("/itm/-/" + numbers[1]).size() == 1; }, 5));
    for (CAuctionItem* a : snipes) {
        a->bidGroup = group->id;
        program.Snipe(a, 1500, kLeadSeconds);
    }
    ASSERT_TRUE(program.SecondsUntil(
        [&] {
            for (CAuctionItem* a : snipes)
                if (!(ProgramHarness::State(a) & STATE_BIT_CLOSED))
                    return false;
            return true;
        },
        kEndInSeconds + 120))
        << ProgramHarness::State(snipes[0]) << " " << ProgramHarness::State(snipes[1]);
    EXPECT_LE(program.clock.NowMs() - endMs, 62000);
    EXPECT_EQ(1u, program.site.RequestsTo("/bfl/confirm").size());
    int cancelled = 0;
    for (CAuctionItem* a : snipes) cancelled += a->keptResult >= 255 && a->keptResult <= 287;
    EXPECT_EQ(1, cancelled);
}

}  // namespace

namespace {

// The item page of a snipe is read every 15 s in the last minutes before its
// bid. While it fails for three of those minutes, only eBay's own missing page
// counts towards closing the auction: a bare 404 of a proxy or an edge in
// front of eBay is a failed reading like a 503, and the bid still goes out.
TEST(E2EItemPageOutage, OnlyEbaysMissingPageBeforeTheBidClosesTheSnipe) {
    const char kBareNotFound[] =
        "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n<center><h1>404 Not Found</h1></center>"
        "\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
    const char kEbaysMissingPage[] =
        "<html><body><h1>Looks like this page is missing. If you still need help, visit our help pages."
        "</h1></body></html>";
    constexpr int64_t kEndIn = 420;
    const struct {
        const char* name;
        int status;
        const char* body;
        size_t posts;
        int finalState;
    } cases[] = {
        {"a bare 404 of a proxy", 404, kBareNotFound, 1, STATE_WON},
        {"503", 503, kBareNotFound, 1, STATE_WON},
        {"eBay's missing page under 404", 404, kEbaysMissingPage, 0, STATE_CLOSED},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness program;
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));
        program.globals->refreshBeforeBid = 15;
        program.auctions->LoadSettings();

        const std::string number = "17200000000" + std::to_string(++index);
        const int64_t endMs = program.clock.NowMs() + kEndIn * 1000;
        const int64_t momentMs = endMs - kLeadSeconds * 1000;
        CAuctionItem* a = program.AddAuction(number, kEndIn);
        ASSERT_NE(nullptr, a);
        ASSERT_TRUE(program.SecondsUntil([&] { return !program.site.RequestsTo("/itm/-/" + number).empty(); }, 5));
        program.Snipe(a, 1500, kLeadSeconds);
        Fault outage = On("/itm/-/" + number, c.body, momentMs - 240000, momentMs - 50000);
        outage.status = c.status;
        program.site.AddFault(outage);

        ASSERT_TRUE(program.SecondsUntil([&] { return ProgramHarness::State(a) & STATE_BIT_CLOSED; },
                                         static_cast<int>(kEndIn + 60)));
        ASSERT_TRUE(program.Settle()) << program.Describe();
        EXPECT_GE(program.site.FaultsApplied(), 11) << "the outage spans eleven readings";
        EXPECT_EQ(c.posts, program.site.RequestsTo("/bfl/confirm").size());
        EXPECT_EQ(c.finalState, ProgramHarness::State(a));
    }
}

}  // namespace
