// A page is read into a copy of the auction with the items lock free, and
// what another thread changed in the meantime is never overwritten.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/AuctionCopyRead.h"
#include "core/AuctionItem.h"
#include "core/AuctionServices.h"

namespace {

// An auction whose lock is a count: a reader sees whether it is held, and a
// case can refuse the lock from a given taking on.
class CountedLockAuction : public CAuctionItem {
public:
    bool Lock(int = 0) override {
        ++takes;
        if (refuseFrom != 0 && takes >= refuseFrom) return false;
        ++depth;
        return true;
    }
    void Unlock() override { --depth; }

    int depth = 0;
    int takes = 0;
    int refuseFrom = 0;
};

// What the page gives: the reader's own fields.
void ReadThePage(CAuctionItem& record) {
    record.currentPrice = 1250;
    record.SetTitle("Nikon F3 body");
    record.bidCount = 3;
}

class AuctionCopyReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAuctionServices();
        Fresh();
    }
    void TearDown() override { ResetAuctionServices(); }

    void Fresh() {
        auction.Reset();
        auction.SetItemNumber("140000000001");
        auction.maxBid = 2000;
        auction.currentPrice = 900;
        auction.takes = auction.refuseFrom = 0;
        lockHeld.clear();
    }

    // Reads the page; edit stands for another thread's change to the auction,
    // made during the runs it returns true for (counted from 1).
    bool Read(const std::function<void(CAuctionItem&)>& edit, const std::function<bool(int)>& editDuring) {
        return ReadIntoAuction(auction, [&](CAuctionItem& record) {
            const int run = static_cast<int>(lockHeld.size()) + 1;
            lockHeld.push_back(auction.depth > 0);
            if (editDuring(run) && auction.depth == 0) edit(auction);
            ReadThePage(record);
        });
    }

    // The page's fields are in the auction, and its lock is free again.
    void ExpectThePageStored() {
        EXPECT_EQ(1250, auction.currentPrice);
        EXPECT_EQ("Nikon F3 body", auction.title.str());
        EXPECT_EQ(3, auction.bidCount);
        EXPECT_EQ(0, auction.depth);
    }

    CountedLockAuction auction;
    std::vector<bool> lockHeld;  // per run of the reader
};

TEST_F(AuctionCopyReadTest, WhatAnotherThreadChangesDuringTheReadIsKept) {
    struct Case {
        const char* name;
        std::function<void(CAuctionItem&)> edit;  // made during the first run
        std::function<bool(const CAuctionItem&)> kept;
        std::vector<bool> lockHeld;
    };
    const Case cases[] = {
        // The copy is stored as it is.
        {"nothing", [](CAuctionItem&) {}, [](const CAuctionItem& a) { return a.maxBid == 2000; }, {false}},
        // Read again from the changed auction, still without the lock.
        {"the user's maximum bid", [](CAuctionItem& a) { a.maxBid = 4500; },
         [](const CAuctionItem& a) { return a.maxBid == 4500; }, {false, false}},
        {"the notes, in the side record", [](CAuctionItem& a) { a.SetNotes("check the shutter"); },
         [](const CAuctionItem& a) { return a.Extras().notes == "check the shutter"; }, {false, false}},
        {"the bid group", [](CAuctionItem& a) { a.bidGroup = 7; },
         [](const CAuctionItem& a) { return a.bidGroup == 7; }, {false, false}},
        {"the snipe account", [](CAuctionItem& a) { a.snipeAccount = "carol"; },
         [](const CAuctionItem& a) { return a.snipeAccount == "carol"; }, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        ASSERT_TRUE(Read(c.edit, [](int run) { return run == 1; }));
        EXPECT_EQ(c.lockHeld, lockHeld);
        EXPECT_TRUE(c.kept(auction));
        ExpectThePageStored();
    }
}

TEST_F(AuctionCopyReadTest, AnAuctionChangedDuringEveryReadIsReadUnderTheLockAtLast) {
    int edits = 0;
    ASSERT_TRUE(Read([&](CAuctionItem& a) { a.maxBid = 3000 + ++edits; }, [](int) { return true; }));
    // Three runs on copies, each spoilt by a change, then one on the auction itself.
    EXPECT_EQ((std::vector<bool>{false, false, false, true}), lockHeld);
    EXPECT_EQ(3, edits);
    EXPECT_EQ(3003, auction.maxBid);
    ExpectThePageStored();
}

TEST_F(AuctionCopyReadTest, ALockThatCannotBeTakenLeavesTheAuctionAsItWas) {
    struct Case {
        const char* name;
        int refuseFrom;
        std::vector<bool> runs;
    };
    const Case cases[] = {
        {"not even for the copy: nothing is read", 1, {}},
        {"not to store the copy: what was read is dropped", 2, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        auction.refuseFrom = c.refuseFrom;
        EXPECT_FALSE(Read([](CAuctionItem&) {}, [](int) { return false; }));
        EXPECT_EQ(c.runs, lockHeld);
        EXPECT_EQ(900, auction.currentPrice);
        EXPECT_EQ("", auction.title.str());
        EXPECT_EQ(0, auction.depth);
    }
}

}  // namespace
