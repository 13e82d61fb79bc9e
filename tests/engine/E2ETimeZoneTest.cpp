// Snipes through the whole headless program while the computer is in a zone
// far from eBay's, or while the computer's or Pacific clocks change: an item
// whose page gives its end in Pacific time and one whose page gives it in
// British time (as the UK site does) are each posted once at their bid
// moment on the fake eBay's clock.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ProgramHarness.h"
#include "core/AuctionTexts.h"
#include "fakes/FakePages.h"
#include "support/TimeZoneTestSupport.h"

namespace {

// The computer's zone, when the run starts, and the two items: their ends and
// what their pages print.
struct Scenario {
    const char* name;
    const char* zone;
    int64_t start;
    int64_t usEnd;
    const char* usText;
    int64_t ukEnd;
    const char* ukText;
    const char* usShown;
    const char* ukShown;
};

const Scenario kScenarios[] = {
    {"Berlin", "Europe/Berlin", qvtest::Utc(2026, 12, 15, 20, 0), qvtest::Utc(2026, 12, 15, 20, 2, 0),
     "Dec 15, 2026 12:02:00 PST", qvtest::Utc(2026, 12, 15, 20, 2, 30), "15 Dec, 2026 20:02:30 GMT",
     "12:02:00", "12:02:30"},
    {"Tokyo", "Asia/Tokyo", qvtest::Utc(2026, 12, 15, 20, 0), qvtest::Utc(2026, 12, 15, 20, 2, 0),
     "Dec 15, 2026 12:02:00 PST", qvtest::Utc(2026, 12, 15, 20, 2, 30), "15 Dec, 2026 20:02:30 GMT",
     "12:02:00", "12:02:30"},
    // The computer's own clocks go back an hour (02:00 CDT) before the ends.
    {"ChicagoFallsBack", "America/Chicago", qvtest::Utc(2026, 11, 1, 6, 59),
     qvtest::Utc(2026, 11, 1, 7, 1, 0), "Nov 01, 2026 00:01:00 PDT", qvtest::Utc(2026, 11, 1, 7, 1, 30),
     "01 Nov, 2026 07:01:30 GMT", "00:01:00", "00:01:30"},
    // Pacific clocks go back an hour before the ends: 01:01 comes twice, and
    // the page's zone word says which one.
    {"TokyoWhilePacificFallsBack", "Asia/Tokyo", qvtest::Utc(2026, 11, 1, 8, 59),
     qvtest::Utc(2026, 11, 1, 9, 1, 0), "Nov 01, 2026 01:01:00 PST", qvtest::Utc(2026, 11, 1, 9, 1, 30),
     "01 Nov, 2026 09:01:30 GMT", "01:01:00", "01:01:30"},
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name << " (" << s.zone << ")";
}

class E2ETimeZoneTest : public ::testing::TestWithParam<Scenario> {
protected:
    // The computer's zone is set before the program starts and put back after it stopped.
    qvtest::ScopedTimeZone zone_{GetParam().zone};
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
    const Scenario& run = GetParam();
    program_.clock.SetNowMs(run.start * 1000);
    ASSERT_TRUE(program_.Start());
    ASSERT_TRUE(program_.SecondsUntil([&] { return program_.queue->IsReady(); }, 5));
    ASSERT_TRUE(program_.ebayTime->IsSynchronized());

    // Starting takes a few seconds of the fake clock; the ends leave room for the snipes' preparation.
    ASSERT_LT(program_.clock.NowMs() / 1000, run.start + 30);
    const struct {
        const char* number;
        int64_t end;
        bool uk;
        const char* pageText;  // what the item page prints
        const char* shown;     // the end's Pacific wall clock
    } items[] = {
        {"150000000001", run.usEnd, false, run.usText, run.usShown},
        {"150000000002", run.ukEnd, true, run.ukText, run.ukShown},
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
    // Both end times are the moments the pages name, whatever the computer's
    // zone, and the grid shows them on the US site's (Pacific) clock.
    for (int i = 0; i < 2; ++i) {
        ItemLockScope lock(auctions[i], 1);
        EXPECT_EQ(auctions[i]->endTime.GetTime(), items[i].end) << items[i].number;
        char shown[128];
        EXPECT_NE(std::string(FormatEndDateText(auctions[i], shown, sizeof shown)).find(items[i].shown),
                  std::string::npos)
            << items[i].number << ": " << shown;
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

INSTANTIATE_TEST_SUITE_P(ComputerZones, E2ETimeZoneTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
