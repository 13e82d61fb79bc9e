// eBay's official time page is down when the program starts, and its first
// answer tells eBay's time badly: made before the request (an answer a cache
// kept) or held long after eBay made it. eBay's clock may start from it only
// within the doubt of an answer that came back at once; later answers' Dates
// correct a start they show wrong, and the official page, once back, is
// taken whatever the start said. A snipe the data file brought fires once, at
// its moment. The whole headless program on the fake clock, started twice
// over one data folder.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "ebay/EbayDates.h"
#include "fakes/FakePages.h"

namespace {

struct ClockStartCase {
    const char* name;
    int64_t dateAgeMs;  // the first answer's Date made this long before the request
    bool held;          // the first answer held 30 s, its Date made on arrival
    bool pageBack;      // the official page answers after the first answer
    int endInMinutes;
    const char* startLine;  // where the log says eBay's clock started from
    bool replacedLine;      // the log says the official page replaced the start
};

void PrintTo(const ClockStartCase& c, std::ostream* os) {
    *os << c.name;
}

class E2EClockStartTest : public ::testing::TestWithParam<ClockStartCase> {};

std::vector<std::string> LogLines(CManagerLog& log) {
    std::vector<std::string> lines;
    for (CLogItem* e : log.Entries()) lines.emplace_back(e->text);
    return lines;
}

size_t LinesWith(const std::vector<std::string>& lines, const std::string& text) {
    size_t n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST_P(E2EClockStartTest, ASnipeFromTheDataFileFiresOnceAtItsMoment) {
    const ClockStartCase& c = GetParam();
    ProgramHarness program;
    const std::string number = "160000000061";
    const int64_t endMs = ProgramHarness::kStartMs + c.endInMinutes * 60'000;
    const int64_t momentMs = endMs - 5000;
    fakes::BidItem item;
    item.number = number;
    item.endMs = endMs;
    program.routes.AddItem(item);

    // How the time page answers: honest until the second run, then its first
    // answer is a 503 as the case says, and the later ones the page or a 503.
    std::mutex mutex;
    bool secondRun = false;
    int answers = 0;
    program.site.AddRoute("GET", "/ws/eBayISAPI.dll", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        const bool first = secondRun && answers++ == 0;
        if (!secondRun || (!first && c.pageBack)) {
            res.set_content(fakes::OfficialTimePage(program.site.NowMs()), "text/html");
            return;
        }
        res.status = 503;
        res.set_content("<html><body>Service unavailable</body></html>", "text/html");
        if (first && c.dateAgeMs > 0)
            res.set_header("Date", fakes::HttpDate(program.site.NowMs() - c.dateAgeMs));
    });

    // The run before: eBay's clock read, the snipe set and saved with the data file.
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));
    CAuctionItem* a = program.LoadAuction(number, CTime(endMs / 1000), 3600);
    program.Snipe(a, 1500, 5);
    ASSERT_EQ(STATE_PENDING_BID, ProgramHarness::State(a));
    ASSERT_EQ(0, program.main->SaveQVFile(nullptr, 0, 0, 1, nullptr));
    program.Stop();

    // This run: the time page is down from the start.
    ResetOfficialTimeRecord();
    {
        std::lock_guard lock(mutex);
        secondRun = true;
    }
    if (c.held) {
        fakes::Fault held;
        held.method = "GET";
        held.pathRegex = "/ws/eBayISAPI\\.dll";
        held.status = 503;
        held.delayMs = 30'000;
        held.times = 1;
        program.site.AddFault(held);
    }
    program.site.ClearRequests();
    ASSERT_TRUE(program.Start());
    a = nullptr;
    {
        ScopedGlobalLock items(LOCK_ITEMS);
        for (CObject* o : program.auctions->MainList())
            if (std::string(static_cast<CAuctionItem*>(o)->itemNumber.str()) == number)
                a = static_cast<CAuctionItem*>(o);
    }
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(STATE_PENDING_BID, ProgramHarness::State(a));
    const int limit = static_cast<int>((endMs - program.clock.NowMs()) / 1000) + 60;
    ASSERT_TRUE(program.SecondsUntil([&] { return !program.routes.BidPostsFor(number).empty(); }, limit))
        << "no bid";
    // A second post would follow within seconds if it came at all.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(program.Second());

    const std::vector<fakes::BidPost> posts = program.routes.BidPostsFor(number);
    ASSERT_EQ(1u, posts.size());
    EXPECT_TRUE(posts[0].tokenValid);
    EXPECT_GE(posts[0].arrivalMs, momentMs - 1500);
    EXPECT_LE(posts[0].arrivalMs, momentMs + 1500);

    const std::vector<std::string> lines = LogLines(*program.log);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_EQ(1u, LinesWith(lines, "eBay's clock was started from the Date header")) << all;
    EXPECT_EQ(1u, LinesWith(lines, c.startLine)) << all;
    EXPECT_EQ(c.replacedLine ? 1u : 0u, LinesWith(lines, "replaces eBay's clock started from a Date header"))
        << all;
    EXPECT_EQ(0u, LinesWith(lines, "off the clock kept")) << all;
    EXPECT_EQ(0u, LinesWith(lines, "snipes wait until it is known")) << all;
}

const char* const kFromTimePage = "eBay's clock was started from the Date header of the time page's answer";
const char* const kFromItemHost =
    "eBay's clock was started from the Date header of a page of www.ebay.com read for it";

INSTANTIATE_TEST_SUITE_P(
    FirstAnswers, E2EClockStartTest,
    ::testing::Values(
        ClockStartCase{"DatedNinetySecondsBeforeThenThePage", 90'000, false, true, 20, kFromTimePage, true},
        ClockStartCase{"HeldThirtySecondsAndThePageStaysDown", 0, true, false, 20, kFromItemHost, false},
        ClockStartCase{"DatedThirtySecondsBeforeThenThePage", 30'000, false, true, 8, kFromTimePage, true},
        ClockStartCase{"HonestAndThePageStaysDown", 0, false, false, 8, kFromTimePage, false}),
    [](const ::testing::TestParamInfo<ClockStartCase>& info) { return std::string(info.param.name); });

}  // namespace
