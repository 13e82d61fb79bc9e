/*
 * Tests how the group page converts a stored group (win limit, refresh interval in seconds,
 * colour) to page fields and back. It also tests the one-line group name rule and DeleteGroup's
 * three choices against a real auction manager and the global group manager. Each table row runs
 * GroupPageFromGroup and feeds the result straight to GroupPageToGroup, so a row also pins what an
 * unchanged save writes. The delete tests reply to the conditional-bid question through the
 * manager's ask hook. They empty both managers after every row so each new group gets id 1 again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "dialogs/GroupLogic.h"
#include "engine/ManagerAuctions.h"

namespace {

// Rows trace both directions. For example, {3, 30, 0x00ff00} loads as index 3 with custom timing,
// minutes "1" and custom colour, and saving writes 60 seconds and the colour back. A win limit of
// 99 loads as index 10, the same index a limit of 10 gets. An interval of 0 leaves custom timing
// off and saves 0.
TEST(GroupPage, LoadAndSave) {
    struct Case {
        int winLimit, interval, colour;
        int index;
        bool timing;
        const char* minutes;
        bool coloured;
        int savedInterval;  // after saving the page unchanged
    } cases[] = {
        {0, 0, -1, 0, false, "0", false, 0},
        {3, 30, 0x00ff00, 3, true, "1", true, 60},  // 30 seconds show as 1 minute
        {10, 600, -1, 10, true, "10", false, 600},
        {1, -1, -1, 1, true, "", false, -1},  // custom timing without minutes
        {99, 7200, 5, 10, true, "120", true, 7200},
    };
    for (const auto& c : cases) {
        const GroupPageValues page = GroupPageFromGroup(c.winLimit, c.interval, c.colour);
        // Streaming the interval after each check names the row that failed.
        EXPECT_EQ(page.winLimitIndex, c.index) << c.interval;
        EXPECT_EQ(page.customTiming, c.timing) << c.interval;
        EXPECT_EQ(page.minutes, c.minutes) << c.interval;
        EXPECT_EQ(page.customColour, c.coloured) << c.interval;
        const GroupPageResult saved = GroupPageToGroup(page);
        EXPECT_EQ(saved.refreshInterval, c.savedInterval) << c.interval;
        // With the colour box unticked the save writes -1 whatever colour was loaded; when ticked,
        // the loaded value goes back unchanged, so 5 stays 5.
        EXPECT_EQ(saved.colour, c.coloured ? c.colour : -1) << c.interval;
    }
    // A page built by hand, not loaded. With custom timing on, zero minutes and an over-long
    // number both save -1, like custom timing with no minutes. With custom timing off the minutes
    // are ignored and 0 is saved.
    GroupPageValues edited;
    edited.customTiming = true;
    edited.minutes = "0";
    EXPECT_EQ(GroupPageToGroup(edited).refreshInterval, -1);
    edited.minutes = "999999999999";  // more digits than the edit takes
    EXPECT_EQ(GroupPageToGroup(edited).refreshInterval, -1);
    edited.customTiming = false;
    edited.minutes = "5";
    EXPECT_EQ(GroupPageToGroup(edited).refreshInterval, 0);
}

// Tabs, carriage returns and line feeds each become one space, so "\r\n" leaves two spaces in the
// middle. The ends are trimmed, and changed reports whether the result differs from the input.
TEST(GroupPage, NamesAreStoredOnOneLine) {
    bool changed = false;
    EXPECT_EQ(NormalizeGroupName("Cameras", &changed), "Cameras");
    EXPECT_FALSE(changed);
    EXPECT_EQ(NormalizeGroupName("  Lens\tcaps\r\nand more ", &changed), "Lens caps  and more");
    EXPECT_TRUE(changed);
    // A long name is cut to kGroupNameMax bytes, since size() counts bytes.
    EXPECT_EQ(NormalizeGroupName(std::string(10000, 'x'), &changed).size(), kGroupNameMax);
    // A cut never splits a character.
    const std::string name = NormalizeGroupName(std::string(254, 'a') + "\xc3\xa9", &changed);
    // The 256-byte input comes back as just the 254 ASCII bytes, so both bytes of the trailing
    // two-byte character are dropped together.
    EXPECT_EQ(name, std::string(254, 'a'));
}

// A group of auctions in a real auction manager, with an outside auction whose
// conditional bid may name one of them.
class DeleteGroupFixture : public ::testing::Test {
protected:
    // Each ask counts one question and returns whatever reply the current row set, so the table
    // can check both how often DeleteGroup asked and which reply it got.
    void SetUp() override {
        m.Hooks().ask = [this](const std::string&, const std::string&) {
            ++questions;
            return answer;
        };
    }
    // Empties the main list, the deleted list and the global group manager so the next test starts
    // with no groups and no auctions; the table test does the same after every row.
    void TearDown() override {
        m.RemoveAllItems(true);
        m.DeletedList().DeleteAllObjects();
        GetGroupManager().DeleteAllObjects();
    }
    // With a bid type the auction becomes a pending bid with a maximum of 5000, otherwise an open
    // auction with no bid. The test keeps the raw pointer but never deletes it; the manager's
    // lists are cleared in TearDown.
    CAuctionItem* Add(const char* number, int group, int bidType = BIDTYPE_NONE) {
        auto* a = new CAuctionItem();
        a->SetItemNumber(number);
        a->state = bidType ? STATE_PENDING_BID : STATE_OPEN;
        a->bidType = bidType;
        a->maxBid = bidType ? 5000 : 0;
        a->bidGroup = group;
        m.Add(a);
        return a;
    }

    CManagerAuctions m;
    // The reply the ask hook returns; each row sets it.
    bool answer = true;
    // Number of asks, reset to 0 before each DeleteGroup call.
    int questions = 0;
};

// Rows cover the three choices with and without a pending snipe and a conditional bid. A declined
// question keeps every auction: 3 are left, both members and the outside one. Yet with
// DELETE_GROUP_AND_AUCTIONS the group is still deleted, and the kept members fall back to group 0.
// With DELETE_AUCTIONS_ONLY the group stays, and the kept first member keeps group 1.
TEST_F(DeleteGroupFixture, Table) {
    struct Case {
        const char* name;
        int auctions;      // in the group
        bool pending;      // the first has a pending snipe
        bool conditional;  // an outside auction's condition names the first
        bool answer;       // to the conditional question
        DeleteGroupChoice choice;
        bool groupLeft;
        int mainLeft;     // auctions left in the main list (the outside one included)
        int groupIdLeft;  // bid group of the first auction afterwards (when not deleted)
    } cases[] = {
        {"empty, group only", 0, false, false, true, DELETE_GROUP_ONLY, false, 0, 0},
        {"group only keeps the auctions", 2, true, false, true, DELETE_GROUP_ONLY, false, 2, 0},
        {"auctions only keeps the empty group", 2, true, false, true, DELETE_AUCTIONS_ONLY, true, 0, 0},
        {"both", 2, true, false, true, DELETE_GROUP_AND_AUCTIONS, false, 0, 0},
        {"both, conditional accepted", 2, false, true, true, DELETE_GROUP_AND_AUCTIONS, false, 1, 0},
        {"both, conditional declined", 2, false, true, false, DELETE_GROUP_AND_AUCTIONS, false, 3, 0},
        {"auctions only, conditional declined", 2, true, true, false, DELETE_AUCTIONS_ONLY, true, 3, 1},
        {"group only asks nothing", 2, false, true, false, DELETE_GROUP_ONLY, false, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row's group gets id 1, which relies on the cleanup at the end of the previous row.
        CGroupItem* g = GetGroupManager().AddGroup();
        ASSERT_EQ(g->id, 1);
        std::vector<CAuctionItem*> members;
        for (int i = 0; i < c.auctions; ++i)
            members.push_back(Add(i == 0 ? "300000000001" : "300000000002", g->id,
                                  i == 0 && c.pending ? BIDTYPE_SNIPE : BIDTYPE_NONE));
        // The outside auction is in group 0 and has a conditional bid of kind 1 whose condition
        // item is the first member's number; the question count below shows this link is what
        // makes DeleteGroup ask.
        if (c.conditional) {
            CAuctionItem* outside = Add("300000000009", 0);
            outside->conditionalKind = 1;
            outside->EditExtras().conditionItem = "300000000001";
        }
        answer = c.answer;
        questions = 0;
        bool groupStillThere = false;
        // The callback records whether the group record still exists when the windows are told, so
        // the order of notice before removal can be checked.
        const DeleteGroupOutcome out = DeleteGroup(GetGroupManager(), m, g->id, c.choice, [&](int id) {
            groupStillThere = GetGroupManager().FindById(id) != nullptr;
        });
        EXPECT_EQ(GetGroupManager().FindById(1) != nullptr, c.groupLeft);
        EXPECT_EQ(out.groupDeleted, !c.groupLeft);
        if (!c.groupLeft)
            EXPECT_TRUE(groupStillThere);  // the windows were told before the record went
        EXPECT_EQ(m.GetSize(), c.mainLeft);
        // DELETE_GROUP_ONLY never asks, as it removes no auction; the other two choices ask once
        // when a condition names a member.
        EXPECT_EQ(questions, c.conditional && c.choice != DELETE_GROUP_ONLY ? 1 : 0);
        for (CAuctionItem* a : members) {
            // Deleted members are still readable through the pointer, with STATE_BIT_DELETED set.
            if (a->state & STATE_BIT_DELETED) {
                EXPECT_NE(c.choice, DELETE_GROUP_ONLY);
                EXPECT_EQ(a->bidType, BIDTYPE_NONE);  // the pending snipe was cancelled
            } else {
                EXPECT_EQ(a->bidGroup, c.groupIdLeft);
                if (!c.groupLeft)
                    EXPECT_EQ(a->bidGroup, 0);  // never a dead group's id
            }
        }
        // Per-row cleanup, so the next row's AddGroup starts at id 1 again.
        m.RemoveAllItems(true);
        m.DeletedList().DeleteAllObjects();
        GetGroupManager().DeleteAllObjects();
    }
}

// After the second group's id is set to 7, the third group gets 8, one past the last id. Deleting
// id 42, which no group has, reports groupDeleted false, keeps all three groups and accepts a null
// callback.
TEST_F(DeleteGroupFixture, NewGroupIdsAndAMissingGroup) {
    EXPECT_EQ(GetGroupManager().AddGroup()->id, 1);
    GetGroupManager().AddGroup()->id = 7;
    EXPECT_EQ(GetGroupManager().AddGroup()->id, 8);
    const DeleteGroupOutcome out = DeleteGroup(GetGroupManager(), m, 42, DELETE_GROUP_AND_AUCTIONS, nullptr);
    EXPECT_FALSE(out.groupDeleted);
    EXPECT_EQ(GetGroupManager().GetSize(), 3);
}

}  // namespace
