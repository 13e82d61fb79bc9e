// Snipes through the whole headless program while the computer is in a zone
// far from eBay's: an item whose page gives its end in Pacific time and one
// whose page gives it in British time (as the UK site does) are each posted
// once at their bid moment on the fake eBay's clock.
#include <gtest/gtest.h>

#include <string>

#include "ProgramHarness.h"
#include "fakes/FakePages.h"
#include "support/TimeZoneTestSupport.h"

namespace {

class E2ETimeZoneTest : public ::testing::TestWithParam<const char*> {
protected:
    // The computer's zone is set before the program starts and put back after it stopped.
    qvtest::ScopedTimeZone zone_{GetParam()};
    ProgramHarness program_;

    // An item of the fake eBay ending at `end` (seconds since 1970), added to the program.
    CAuctionItem* AddAuction(const std::string& number, int64_t end, bool ukEndTime) {
        fakes::BidItem item;
        item.number = number;
        item.endMs = end * 1000;
        item.ukEndTime = ukEndTime;
        program_.routes.AddItem(item);
        CQVArray list(true);
        auto* add = new CAddItem();
        add->SetItemNumber(number);
        add->SetUserName(ProgramHarness::kAccount);
        list.Add(add);
        CQVArray out(false);
        program_.auctions->AddItems(0, list, out, ProgramHarness::kAccount, false, 0);
        return out.IsEmpty() ? nullptr : static_cast<CAuctionItem*>(out.GetAt(0));
    }
};

TEST_P(E2ETimeZoneTest, UsAndUkSnipesArePostedOnceAtTheirMoment) {
    ASSERT_TRUE(program_.Start());
    ASSERT_TRUE(program_.SecondsUntil([&] { return program_.queue->IsReady(); }, 5));
    ASSERT_TRUE(program_.ebayTime->IsSynchronized());

    // The harness starts at 15 Dec 2026 20:00:00 UTC (12:00 PST, 20:00 GMT).
    ASSERT_LT(program_.clock.NowMs() / 1000, qvtest::Utc(2026, 12, 15, 20, 0, 10));
    const struct {
        const char* number;
        int64_t end;
        bool uk;
        const char* pageText;  // what the item page prints
    } items[] = {
        {"150000000001", qvtest::Utc(2026, 12, 15, 20, 2, 0), false, "Dec 15, 2026 12:02:00 PST"},
        {"150000000002", qvtest::Utc(2026, 12, 15, 20, 2, 30), true, "15 Dec, 2026 20:02:30 GMT"},
    };
    CAuctionItem* auctions[2] = {};
    for (int i = 0; i < 2; ++i) {
        auctions[i] = AddAuction(items[i].number, items[i].end, items[i].uk);
        ASSERT_NE(nullptr, auctions[i]);
        ASSERT_EQ(items[i].pageText, items[i].uk ? fakes::UkItemEndTimeText(items[i].end * 1000)
                                                 : fakes::ItemEndTimeText(items[i].end * 1000));
    }
    ASSERT_TRUE(program_.SecondsUntil(
        [&] {
            for (const auto& item : items)
                if (program_.site.RequestsTo(std::string("/itm/-/") + item.number).empty())
                    return false;
            return true;
        },
        5));
    // Both end times are the moments the pages name, whatever the computer's zone.
    for (int i = 0; i < 2; ++i) {
        ItemLockScope lock(auctions[i], 1);
        EXPECT_EQ(auctions[i]->endTime.GetTime(), items[i].end) << items[i].number;
    }

    constexpr int kLead = 5;
    for (CAuctionItem* a : auctions) program_.Snipe(a, 1500, kLead);
    ASSERT_TRUE(program_.SecondsUntil(
        [&] {
            for (const auto& item : items)
                if (program_.routes.BidPostsFor(item.number).empty())
                    return false;
            return true;
        },
        180));
    // A few seconds more: no second post.
    for (int i = 0; i < 5; ++i) program_.Second();

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(items[i].number);
        const int64_t momentMs = (items[i].end - kLead) * 1000;
        const auto posts = program_.routes.BidPostsFor(items[i].number);
        ASSERT_EQ(1u, posts.size());
        EXPECT_GE(posts[0].arrivalMs, momentMs - 1000);
        EXPECT_LE(posts[0].arrivalMs, momentMs + 5000);
    }
}

INSTANTIATE_TEST_SUITE_P(ComputerZones, E2ETimeZoneTest, ::testing::Values("Europe/Berlin", "Asia/Tokyo"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/')
                                     c = '_';
                             return name;
                         });

}  // namespace
