// The engine and the workers walk the auction list (refresh everything, new
// refresh times, conditional bids after an auction ended) while the window or
// an import adds auctions to it under the items lock. A walk made without that
// lock reads the list while it grows: its storage may be moved and freed under
// the walk. Here another thread holds the items lock, as the window does while
// it adds, and the lock's wait limit is zero: a walk that takes the lock does
// nothing then, one that does not goes ahead. Once the lock is free the same
// walk does its work, so the check cannot pass by doing nothing at all.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "ScanHarness.h"
#include "core/Syncronize.h"

namespace {

// Another thread holding the items lock until it is let go.
class ItemsLockHolder {
public:
    ItemsLockHolder() {
        std::promise<bool> taken;
        std::future<bool> hasTaken = taken.get_future();
        thread_ = std::thread([this, taken = std::move(taken)]() mutable {
            ScopedGlobalLock items(LOCK_ITEMS);
            taken.set_value(items.Locked());
            release_.get_future().wait_for(std::chrono::seconds(30));
        });
        held_ = hasTaken.wait_for(std::chrono::seconds(30)) == std::future_status::ready && hasTaken.get();
    }
    ~ItemsLockHolder() { Release(); }
    bool Held() const { return held_; }
    void Release() {
        if (!thread_.joinable())
            return;
        release_.set_value();
        thread_.join();
    }

private:
    std::promise<void> release_;
    std::thread thread_;
    bool held_ = false;
};

class ListWalksUnderLock : public ::testing::Test {
protected:
    void SetUp() override {
        m.SetQueue(&q);
        t0 = sc.Now();
        GetSyncronize().SetWaitLimitMs(LOCK_ITEMS, 0);
    }
    void TearDown() override {
        GetSyncronize().SetWaitLimitMs(LOCK_ITEMS, CSyncronize::WaitLimitMs(LOCK_ITEMS));
        m.RemoveAllItems(true);
    }

    // A snipe that goes ahead only if `target` is won; the target has ended lost.
    CAuctionItem* SnipeIfWon(CAuctionItem* target) {
        target->state = STATE_LOST;
        CAuctionItem* a = AddAuction(m, "310000000002", t0 + 900);
        a->bidType = BIDTYPE_SNIPE;
        a->maxBid = 5000;
        a->snipeLeadSeconds = 5;
        a->SetConditionalBid(COND_IF_WON, target->itemNumber, 1);
        return a;
    }

    ScanClock sc;
    CManagerAuctions m;
    StubQueue q;
    CTime t0;
};

TEST_F(ListWalksUnderLock, AWalkWaitsForTheItemsLockThatAnotherThreadHolds) {
    struct Walk {
        const char* name;
        // Sets up the list; returns the walk and what shows that it did its work.
        std::function<std::pair<std::function<void()>, std::function<bool()>>()> make;
    };
    const Walk walks[] = {
        {"refresh every auction",
         [&] {
             AddAuction(m, "310000000001", t0 + 600);
             AddAuction(m, "310000000002", t0 + 7200);
             return std::make_pair(std::function<void()>([&] { m.RefreshAll(0, nullptr, true); }),
                                   std::function<bool()>([&] { return !q.requests.empty(); }));
         }},
        {"new refresh times",
         [&] {
             CAuctionItem* a = AddAuction(m, "310000000001", t0 + 7200);
             const CTime before = a->nextUpdate;
             return std::make_pair(std::function<void()>([&] { m.RescheduleRefresh(nullptr); }),
                                   std::function<bool()>([a, before] { return a->nextUpdate != before; }));
         }},
        {"bids waiting on an auction that ended",
         [&] {
             CAuctionItem* target = AddAuction(m, "310000000001", t0 - 60);
             CAuctionItem* a = SnipeIfWon(target);
             return std::make_pair(std::function<void()>([&, target] {
                                       CQVArray ended(target, false);
                                       m.ReevaluateDependentBids(ended, true, 0);
                                   }),
                                   std::function<bool()>([a] { return a->conditionalKind == COND_NONE; }));
         }},
        {"every conditional bid",
         [&] {
             CAuctionItem* a = SnipeIfWon(AddAuction(m, "310000000001", t0 - 60));
             return std::make_pair(std::function<void()>([&] { m.ReevaluateConditionalBids(0); }),
                                   std::function<bool()>([a] { return a->conditionalKind == COND_NONE; }));
         }},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        m.RemoveAllItems(true);
        q.requests.clear();
        auto [run, didWork] = walk.make();
        {
            ItemsLockHolder holder;
            ASSERT_TRUE(holder.Held());
            run();
            EXPECT_FALSE(didWork()) << "walked the list while another thread held it";
        }
        run();
        EXPECT_TRUE(didWork()) << "did nothing once the list was free";
    }
}

}  // namespace
