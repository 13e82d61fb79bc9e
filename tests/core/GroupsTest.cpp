/*
 * Tests CGroupManager and CGroupItem against an in-memory auction store. ListStore implements
 * IAuctionStore with two CQVArray lists, and the manager must be pointed at it through
 * SetAuctionStore before it counts or summarises items. The tests cover id assignment and repair
 * of repeated ids, item defaults and display names, recounting items per group with the sort by
 * name, and the summary counts and text in full, compact and size-bounded forms.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AuctionItem.h"
#include "core/AuctionStore.h"
#include "core/GroupItem.h"

namespace {

// The main list owns the items that Add creates, and the destructor deletes them. The deleted list
// is never filled, and the reload and removal hooks do nothing here.
class ListStore : public IAuctionStore {
public:
    ~ListStore() override { main.DeleteAllObjects(); }
    CQVArray& MainList() override { return main; }
    CQVArray& DeletedList() override { return deleted; }
    void RemoveAllItems(bool) override {}
    void NotifyListReloaded() override {}
    CAuctionItem* Add(int group, int state, int bidType = 0, int itemFlags = 0) {
        auto* a = new CAuctionItem();
        a->bidGroup = group;
        a->state = state;
        a->bidType = bidType;
        a->itemFlags = itemFlags;
        main.Add(a);
        return a;
    }
    CQVArray main;
    CQVArray deleted;
};

// Collects the group ids in the manager's current order, so a test can see both renumbering and
// sorting.
std::vector<int> Ids(const CGroupManager& m) {
    std::vector<int> ids;
    for (int i = 0; i < m.GetSize(); ++i) ids.push_back(m.GetGroupAt(i)->id);
    return ids;
}

TEST(Groups, NewIdsAndRepeatedIds) {
    CGroupManager m;
    EXPECT_EQ(m.AddGroup()->id, 1);
    m.DeleteAllObjects();
    m.Add(new CGroupItem(2, "a", -1));
    m.Add(new CGroupItem(7, "b", -1));
    // A new id is one past the highest id present (7 gives 8), not one past the group count.
    EXPECT_EQ(m.AddGroup()->id, 8);

    CGroupManager dup;
    for (int id : {3, 3, 5, 3}) dup.Add(new CGroupItem(id, "g", -1));
    // Check reports the repair with 1. The first 3 keeps its id, and each later repeat takes one
    // past the highest id so far: 5 gives 6, then 7. The list order does not change.
    EXPECT_EQ(dup.Check(), 1);
    EXPECT_EQ(Ids(dup), (std::vector<int>{3, 6, 5, 7}));
}

TEST(Groups, DefaultsAndDisplayName) {
    CGroupItem g(4, "Cameras", -1);
    EXPECT_EQ(g.winningLimit, 0);
    EXPECT_EQ(g.refreshInterval, -1);
    EXPECT_EQ(g.colour, -1);
    EXPECT_EQ(g.alertOptions.inherit, 1);
    std::string name;
    g.GetDisplayName(name);
    EXPECT_EQ(name, "Cameras");
    g.auctionCount = 3;
    g.GetDisplayName(name);
    EXPECT_EQ(name, "Cameras (3)");
}

TEST(Groups, RecountCountsPerGroupAndSortsByNameIgnoringCase) {
    ListStore store;
    CGroupManager m;
    m.SetAuctionStore(&store);
    m.Add(new CGroupItem(1, "zoom", -1));
    m.Add(new CGroupItem(2, "Apple", -1));
    store.Add(1, STATE_OPEN);
    store.Add(1, STATE_OPEN);
    store.Add(2, STATE_WON);
    store.Add(0, STATE_OPEN);
    store.Add(9, STATE_OPEN);  // a group that no longer exists
    // Groups 1 and 2 hold three items and group 9 does not exist, yet its item still counts as
    // grouped, which gives 4. Only the group-0 item counts as without a group. The counts stay
    // with their groups after the sort moves "Apple" first.
    m.RecountItems();
    EXPECT_EQ(m.CountWithGroup(), 4);
    EXPECT_EQ(m.CountWithoutGroup(), 1);
    EXPECT_EQ(m.GetGroupAt(0)->name, "Apple");
    EXPECT_EQ(m.GetGroupAt(0)->auctionCount, 1);
    EXPECT_EQ(m.GetGroupAt(1)->auctionCount, 2);
}

TEST(Groups, SummaryCountsAndCompactText) {
    ListStore store;
    CGroupManager m;
    m.SetAuctionStore(&store);
    CGroupItem* g = m.AddGroup();
    g->name = "Lenses";
    g->winningLimit = 1;
    store.Add(g->id, STATE_OUTBID);
    store.Add(g->id, STATE_OUTBID);
    store.Add(0, STATE_WON);

    std::string text;
    CQVArray list;
    GroupSummary s;
    // The known group is returned, and the list receives only its two items, not the won item
    // without a group. The compact text leaves out zero counts, while the full form prints all
    // eight lines even when every count is 0.
    EXPECT_EQ(m.GetGroupSummary(g->id, &text, 4096, true, &list, &s), g);
    EXPECT_EQ(list.GetSize(), 2);
    EXPECT_EQ(s.auctions, 2);
    EXPECT_EQ(s.open, 2);
    EXPECT_EQ(s.outbid, 2);
    EXPECT_EQ(s.won, 0);
    EXPECT_EQ(text,
              "\n____________________________\nGroup: Lenses (1)\n2   Auctions in group\n2   Open items"
              "\n    2   Outbid");

    // Snipes count as pending, won/lost/closed and web snipes in their fields.
    store.Add(g->id, STATE_PENDING_BID, BIDTYPE_SNIPE, IF_WEB_SNIPE);
    store.Add(g->id, STATE_WON);
    store.Add(g->id, STATE_LOST);
    // Text and list may be null, in which case only the summary struct is filled. Open 3 is the
    // two outbid items plus the pending snipe, and closed 2 is the won item plus the lost one.
    m.GetGroupSummary(g->id, nullptr, 0, false, nullptr, &s);
    EXPECT_EQ(s.auctions, 5);
    EXPECT_EQ(s.open, 3);
    EXPECT_EQ(s.pendingBids, 1);
    EXPECT_EQ(s.closed, 2);
    EXPECT_EQ(s.won, 1);
    EXPECT_EQ(s.lost, 1);
    EXPECT_EQ(s.webSnipes, 1);
}

TEST(Groups, SummaryOfUnknownGroupWritesZeros) {
    CGroupManager m;
    std::string full;
    // An unknown id returns null but still writes the full text with every count 0.
    EXPECT_EQ(m.GetGroupSummary(42, &full, 4096, false, nullptr, nullptr), nullptr);
    EXPECT_EQ(
        full,
        "0  \t Auctions in group\n0  \t Open items\n0  \t      Outbid\n0  \t      High Bidder\n"
        "0  \t      Pending bids\n0  \t Closed items\n0  \t      Won auctions\n0  \t      Lost auctions\n");
    std::string compact;
    m.GetGroupSummary(42, &compact, 4096, true, nullptr, nullptr);
    EXPECT_EQ(compact, "\n____________________________\nGroup:  (0)");
    // The size bounds what is appended.
    std::string bounded = "ab";
    // With size 10 and "ab" already in the string, the result is ten characters long: "ab" plus
    // the first eight characters of the summary.
    m.GetGroupSummary(42, &bounded, 10, false, nullptr, nullptr);
    EXPECT_EQ(bounded, "ab0  \t Auc");
}

}  // namespace
