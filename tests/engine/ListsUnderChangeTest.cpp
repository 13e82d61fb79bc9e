// The bid groups and the accounts change while the engine runs: one thread
// adds, renames and deletes groups and accounts in a loop while the engine
// scans, bids on grouped auctions, and workers fetch pages and sign requests
// against the fake eBay. Built with the thread sanitizer this shows any read
// of either list that does not take its lock; in any build the snipes still
// go through and nothing crashes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProgramHarness.h"
#include "core/ResultCodes.h"

namespace {

class ListsUnderChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program_.Start());
        ASSERT_TRUE(program_.SecondsUntil([&] { return program_.queue->IsReady(); }, 5));
    }
    void TearDown() override {
        stop_ = true;
        if (writer_.joinable())
            writer_.join();
        program_.Stop();
    }

    // A group with a win limit and its own refresh interval, as the group dialog makes it.
    static int AddGroup(const std::string& name, int winLimit) {
        ScopedGlobalLock lists(LOCK_LISTS);
        auto lock = GetGroupManager().ListLock();
        CGroupItem* group = GetGroupManager().AddGroup();
        group->name = name;
        group->winningLimit = winLimit;
        group->refreshInterval = 20;
        return group->id;
    }

    // What the group and account dialogs do, over and over.
    void ChangeLists(int groupedAuctionCount, std::vector<CAuctionItem*> auctions) {
        CGlobals& globals = *program_.globals;
        for (int i = 0; !stop_; ++i) {
            const int id = AddGroup("Passing " + std::to_string(i), 2);
            {
                ScopedGlobalLock items(LOCK_ITEMS);
                auctions[static_cast<size_t>(i % groupedAuctionCount)]->SetBidGroup(id, 1);
            }
            {
                ScopedGlobalLock lists(LOCK_LISTS);
                auto lock = GetGroupManager().ListLock();
                if (CGroupItem* g = GetGroupManager().FindById(keep_))
                    g->name = i % 2 ? "Keep odd" : "Keep even";
                if (CGroupItem* g = GetGroupManager().FindById(id))
                    g->name = "Renamed " + std::to_string(i);
            }
            {
                ScopedGlobalLock lists(LOCK_LISTS);
                GetGroupManager().DeleteGroup(GetGroupManager().FindById(id));
            }
            auto extra = std::make_unique<CUsers>();
            extra->userName = "extra" + std::to_string(i);
            extra->password = "pw";
            CUsers* added = globals.AddUser(std::move(extra));
            CUsers values;
            values.CopyFrom(*added);
            values.zip = std::to_string(i % 100000);
            globals.RemoveUser(globals.ReplaceUser(added, values));
            if (CUsers* bob = globals.FindUser(ProgramHarness::kAccount, false, "")) {
                values.CopyFrom(*bob);
                values.zip = i % 2 ? "10001" : "10002";
                globals.ReplaceUser(bob, values);
            }
            ++rounds_;
            // Paced so the program's own waits on the lists lock are not starved.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    ProgramHarness program_;
    std::thread writer_;
    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0};
    int keep_ = 0;
};

TEST_F(ListsUnderChangeTest, EngineAndWorkersReadTheListsWhileTheyChange) {
    keep_ = AddGroup("Keep", 1);
    std::vector<CAuctionItem*> auctions;
    for (int i = 0; i < 4; ++i) {
        CAuctionItem* a = program_.AddAuction("15100000000" + std::to_string(i), 60 + 20 * i);
        ASSERT_NE(a, nullptr);
        a->SetBidGroup(keep_, 1);
        auctions.push_back(a);
    }
    // Two more auctions outside the kept group, whose group comes and goes.
    for (int i = 4; i < 6; ++i) {
        CAuctionItem* a = program_.AddAuction("15100000000" + std::to_string(i), 3600);
        ASSERT_NE(a, nullptr);
        auctions.push_back(a);
    }
    ASSERT_TRUE(program_.SecondsUntil(
        [&] {
            for (CAuctionItem* a : auctions)
                if (ProgramHarness::State(a) != STATE_OPEN)
                    return false;
            return true;
        },
        10));
    for (int i = 0; i < 4; ++i) program_.Snipe(auctions[static_cast<size_t>(i)], 2000, 5);

    writer_ = std::thread([&] {
        std::vector<CAuctionItem*> passing(auctions.begin() + 4, auctions.end());
        ChangeLists(2, passing);
    });
    // The snipes end within two minutes; the kept group's limit of one win
    // cancels the others once the first is won.
    for (int second = 0; second < 150; ++second) program_.Second();
    stop_ = true;
    writer_.join();
    EXPECT_GT(rounds_.load(), 0);

    int won = 0;
    for (int i = 0; i < 4; ++i)
        if (ProgramHarness::State(auctions[static_cast<size_t>(i)]) == STATE_WON)
            ++won;
    EXPECT_EQ(won, 1) << "the group's limit of one win holds while the lists change";
}

}  // namespace

// The blocked-sellers page adds and deletes sellers on the window thread
// while workers check newly added auctions against the list and the import
// sheet collects it. Built with the thread sanitizer this shows any walk of
// the list that does not take its lock; in any build nothing reads a seller
// that was freed.
TEST(BlockedSellersUnderChange, LookupsWhileThePageAddsAndDeletes) {
    CGlobals globals(CGlobals::NoFolders{});
    ASSERT_EQ(GetGlobalsPtr(), &globals);
    CManagerAuctions auctions;
    constexpr int kSellers = 40;
    constexpr int kRounds = 60;
    auto name = [](int i) { return "seller" + std::to_string(i); };
    globals.AddSeller("always");

    std::atomic<bool> stop{false};
    std::atomic<int> lookups{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; !stop; ++i) {
                // What the refresh of a newly added auction asks.
                if (CSellers* found = globals.FindSeller(name((i + w) % kSellers)))
                    EXPECT_EQ(found->name.rfind("seller", 0), 0u);
                EXPECT_NE(globals.FindSeller("always"), nullptr);
                // What the import sheet's seller list and an export read.
                std::vector<std::unique_ptr<CSellers>> copies;
                auctions.CollectSellers(copies, 1);
                EXPECT_FALSE(copies.empty());
                EXPECT_FALSE(globals.SellerNames().empty());
                ++lookups;
            }
        });
    // The page: Add puts each seller on the list, Delete takes the selected one off.
    bool lookedUp = true;
    for (int round = 0; round < kRounds && lookedUp; ++round) {
        std::vector<CSellers*> rows;
        for (int i = 0; i < kSellers; ++i) rows.push_back(globals.AddSeller(name(i)));
        for (CSellers* row : rows) EXPECT_TRUE(globals.RemoveSeller(row));
        // A lookup has had a chance to run against this round's list.
        const int seen = lookups.load();
        lookedUp = ProgramHarness::Eventually([&] { return lookups.load() >= seen + 2; }, 10000);
    }
    stop = true;
    for (std::thread& t : workers) t.join();
    EXPECT_TRUE(lookedUp) << "the workers stopped looking sellers up";
    EXPECT_EQ(globals.SellerNames(), std::vector<std::string>{"always"});
    EXPECT_FALSE(globals.RemoveSeller(nullptr));
}
