// eBay's official time page cannot be had from the program's start: the
// clock request starts eBay's clock from the Date header of an https answer
// of eBay's, the engine's passes run, and a snipe the data file brought fires
// at its moment. The whole headless program on the fake clock, started twice
// over one data folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "ebay/EbayDates.h"

namespace {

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

TEST(E2EClockSourceTest, WithoutTheTimePageASnipeFromTheDataFileFiresAtItsMoment) {
    ProgramHarness program;
    const std::string number = "160000000001";
    const int64_t endMs = ProgramHarness::kStartMs + 20 * 60'000;
    const int64_t momentMs = endMs - 5000;
    fakes::BidItem item;
    item.number = number;
    item.endMs = endMs;
    program.routes.AddItem(item);

    // The run before: eBay's clock read, the snipe set and saved with the data file.
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));
    CAuctionItem* a = program.LoadAuction(number, CTime(endMs / 1000), 3600);
    program.Snipe(a, 1500, 5);
    ASSERT_EQ(STATE_PENDING_BID, ProgramHarness::State(a));
    ASSERT_EQ(0, program.main->SaveQVFile(nullptr, 0, 0, 1, nullptr));
    program.Stop();

    // This run: the time page's connection is dropped from the start, and
    // nothing is added or bid.
    ResetOfficialTimeRecord();
    fakes::Fault drop;
    drop.method = "GET";
    drop.pathRegex = "/ws/eBayISAPI\\.dll";
    drop.closeConnection = true;
    program.site.AddFault(drop);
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
    ASSERT_TRUE(program.SecondsUntil([&] { return !program.routes.BidPostsFor(number).empty(); }, 30 * 60));

    const std::vector<fakes::BidPost> posts = program.routes.BidPostsFor(number);
    ASSERT_EQ(1u, posts.size());
    EXPECT_TRUE(posts[0].tokenValid);
    EXPECT_GE(posts[0].arrivalMs, momentMs - 1000);
    EXPECT_LE(posts[0].arrivalMs, momentMs + 1000);
    EXPECT_FALSE(program.site.RequestsTo("/ws/eBayISAPI.dll").empty()) << "the time page was asked for";

    // The log says where eBay's clock came from, and claims no reading there was not.
    const std::vector<std::string> lines = LogLines(*program.log);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_EQ(1u, LinesWith(lines, "eBay's clock was started from the Date header of a page of www.ebay.com read "
                                   "for it"))
        << all;
    EXPECT_EQ(0u, LinesWith(lines, "keeps its last reading")) << all;
    EXPECT_EQ(0u, LinesWith(lines, "snipes wait until it is known")) << all;
}

}  // namespace
