/*
 * Tests for the selection-driven menus: which item-menu commands UpdateItemMenu enables for a set
 * of auction states, the counts SelectionSummary::Collect stores on a CAuctionArray, how the
 * bid-group popup tracks the groups, how BuildFavouritesMenu lays out one folder level, and how
 * CollectSelectedItems keeps one auction per seller. A helper builds the auctions, vectors of
 * unique_ptr own them, and the arrays under test hold raw pointers to them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/ImportRecords.h"
#include "core/ItemRecords.h"
#include "core/SelectionMenus.h"

namespace {

// Builds an auction in the given state for the given seller with an end time far ahead, so it
// counts as recent unless a test sets an older end time.
std::unique_ptr<CAuctionItem> Auction(int state, const char* seller = "s") {
    auto a = std::make_unique<CAuctionItem>();
    a->state = state;
    a->seller = seller;
    a->endTime = AuctionFarTime();
    return a;
}

bool IsEnabled(const MenuModel& menu, int command) {
    const MenuEntry* e = menu.FindCommand(command);
    return e && e->enabled;
}

}  // namespace

TEST(SelectionMenus, CommandsFollowTheSelection) {
    struct Case {
        const char* name;
        std::vector<int> states;
        bool feedback, cancel, bid;
    };
    // Each row gives the selected states and whether feedback, cancelling pending bids and bidding
    // should be enabled; the minimum-bid command follows the bid column.
    const Case cases[] = {
        {"one won", {STATE_WON}, true, false, false},
        {"one high bidder", {STATE_HIGH_BIDDER}, true, true, true},
        {"one outbid", {STATE_OUTBID}, false, true, true},
        {"one open without bid", {STATE_OPEN}, false, false, true},
        {"pending and lost", {STATE_PENDING_BID, STATE_LOST}, false, true, true},
        {"nothing", {}, false, false, false},
    };
    CGroupManager groups;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CAuctionItem>> owned;
        CAuctionArray selection;
        for (int s : c.states) {
            owned.push_back(Auction(s));
            selection.Add(owned.back().get());
        }
        // The null entry rides along with every selection, including the empty one, so
        // UpdateItemMenu must pass over it each time.
        selection.Add(nullptr);  // skipped
        MenuModel menu = MakeItemMenu();
        MenuEntry open;
        open.text = "Open";  // the item at position 1 is enabled whatever the selection
        menu.entries.insert(menu.entries.begin() + 1, open);
        // Every entry starts disabled, so any entry found enabled afterwards was enabled by
        // UpdateItemMenu.
        for (MenuEntry& e : menu.entries) e.enabled = false;
        UpdateItemMenu(menu, selection, groups);
        EXPECT_EQ(IsEnabled(menu, CMD_LEAVE_FEEDBACK), c.feedback);
        EXPECT_EQ(IsEnabled(menu, CMD_CANCEL_PENDING_BIDS), c.cancel);
        EXPECT_EQ(IsEnabled(menu, CMD_BID_ON_AUCTIONS), c.bid);
        EXPECT_EQ(IsEnabled(menu, CMD_BID_MINIMUM), c.bid);
        // Refresh needs at least one auction; the null entry alone does not count.
        EXPECT_EQ(IsEnabled(menu, CMD_REFRESH_ITEMS), !c.states.empty());
        // Copying item numbers stays enabled even for the empty selection.
        EXPECT_TRUE(IsEnabled(menu, CMD_COPY_ITEM_NUMBERS));
        EXPECT_TRUE(menu.entries[1].enabled);
    }
}

TEST(SelectionMenus, SummaryCounts) {
    std::vector<std::unique_ptr<CAuctionItem>> owned;
    CAuctionArray s;
    // Eight auctions: five in open states, counting the removed one, and three closed ones, namely
    // won, lost and the deleted closed auction.
    for (int state : std::initializer_list<int>{
             STATE_OPEN, STATE_OUTBID, STATE_HIGH_BIDDER, STATE_OPEN_BID_PLACED, STATE_WON, STATE_LOST,
             STATE_CLOSED | STATE_BIT_DELETED, STATE_OPEN | STATE_BIT_REMOVED}) {
        owned.push_back(Auction(state));
        s.Add(owned.back().get());
    }
    owned[6]->endTime = CTime(2001, 1, 1, 0, 0, 0);  // deleted and old: not recent
    SelectionSummary::Collect(s);
    // Collect writes its counts into the array's own fields; deletedMarkCount counts the deleted
    // bit and the removed bit alike, 2 here.
    EXPECT_EQ(s.openCount, 5);
    EXPECT_EQ(s.outbidCount, 1);
    EXPECT_EQ(s.highBidderCount, 1);
    EXPECT_EQ(s.bidPlacedCount, 1);
    EXPECT_EQ(s.closedCount, 3);
    EXPECT_EQ(s.wonCount, 1);
    EXPECT_EQ(s.lostCount, 1);
    EXPECT_EQ(s.deletedMarkCount, 2);
    EXPECT_EQ(s.severalOpenFlag, 1);
    // Seven auctions keep the far end time, so the selection still has a recent one although the
    // deleted auction is old.
    EXPECT_EQ(s.recentFlag, 1);
}

TEST(SelectionMenus, BidGroupPopupFollowsTheGroups) {
    CGroupManager groups;
    CGroupItem* a = groups.AddGroup();
    a->name = "Cameras";
    CGroupItem* b = groups.AddGroup();
    b->name = "Lenses";
    MenuModel menu = MakeItemMenu();
    CAuctionArray none;
    UpdateItemMenu(menu, none, groups);
    // The popup is the first entry's submenu: three fixed entries, then one entry per group in
    // order, each with command 0x9000 plus the group's id.
    MenuModel& popup = *menu.entries[0].popup;
    ASSERT_EQ(popup.entries.size(), 5u);
    EXPECT_EQ(popup.entries[3].text, "Cameras");
    EXPECT_EQ(popup.entries[3].command, 0x9000 + a->id);
    EXPECT_EQ(popup.entries[4].command, 0x9000 + b->id);

    // The same groups leave the popup untouched.
    popup.entries[4].enabled = false;
    // A second update with unchanged groups leaves the popup as it was, so the entry disabled by
    // hand stays disabled.
    UpdateItemMenu(menu, none, groups);
    EXPECT_FALSE(popup.entries[4].enabled);

    // A renamed group shows its new name though the number of groups is the same.
    b->name = "Tripods";
    UpdateItemMenu(menu, none, groups);
    ASSERT_EQ(popup.entries.size(), 5u);
    EXPECT_EQ(popup.entries[4].text, "Tripods");
    // The rebuilt popup keeps its fixed first entry.
    EXPECT_EQ(popup.entries[0].text, "No bid group");
}

TEST(SelectionMenus, FavouritesMenuShowsOneFolderLevel) {
    MenuModel menu;
    // Three fixed entries and a stale favourite entry with a command in the favourites range,
    // which must be gone after the build.
    for (const char* fixed : {"Add", "Organize", ""}) menu.Append(fixed, 1);
    menu.Append("stale", 0xC000 + 99);
    std::vector<std::unique_ptr<CFavourite>> favourites;
    auto add = [&](int id, int parent, int folder, int type, const char* name) {
        auto f = std::make_unique<CFavourite>();
        f->SetID(id);
        f->parent = parent;
        f->folder = folder;
        f->type = type;
        f->name = name;
        favourites.push_back(std::move(f));
    };
    add(1, 0, 0, 4, "b");     // link
    add(2, 0, 1, 4, "A");     // folder
    add(3, 2, 0, 4, "c");     // in A
    add(4, 2, 1, 4, "sub");   // a folder in A: an item, not a deeper level
    add(5, 4, 0, 4, "deep");  // in sub: not shown
    add(6, 0, 0, 5, "other type");
    add(7, 7, 1, 4, "own parent");  // a loop: never at the top level
    add(8, 9, 1, 4, "loop x");      // x and y name each other as parent
    add(9, 8, 1, 4, "loop y");
    // Only favourites of type 4 are taken: those with parent 0 become top-level entries, a
    // top-level folder gets a popup of its children, and anything deeper is left out.
    BuildFavouritesMenu(menu, favourites, 4);
    // Three fixed entries plus A and b; the other-type favourite, the looping folders and the
    // stale entry are absent.
    ASSERT_EQ(menu.entries.size(), 5u);
    EXPECT_EQ(menu.entries[3].text, "A");
    ASSERT_TRUE(menu.entries[3].popup);
    ASSERT_EQ(menu.entries[3].popup->entries.size(), 2u);
    // sub comes before c although c sorts first by name, so within a level a folder precedes a
    // link.
    EXPECT_EQ(menu.entries[3].popup->entries[0].text, "sub");
    EXPECT_EQ(menu.entries[3].popup->entries[1].text, "c");
    // A link's command is 0xC000 plus its id, as for b below.
    EXPECT_EQ(menu.entries[3].popup->entries[1].command, 0xC000 + 3);
    EXPECT_EQ(menu.entries[4].text, "b");
    EXPECT_EQ(menu.entries[4].command, 0xC000 + 1);
}

TEST(SelectionMenus, CollectSelectedItemsOnePerSeller) {
    auto x1 = Auction(1, "x"), y = Auction(1, "y"), x2 = Auction(1, "x"), X = Auction(1, "X");
    std::vector<CAuctionItem*> rows = {x1.get(), y.get(), nullptr, x2.get(), X.get()};
    CQVArray out;
    // out starts non-empty to show CollectSelectedItems clears it before collecting.
    out.Add(y.get());  // emptied first
    // With true the second auction of seller "x" is dropped and the null row skipped, leaving x1,
    // y and X; with false every non-null row is kept, four in all.
    EXPECT_EQ(CollectSelectedItems(rows, out, true), 3);
    EXPECT_EQ(out.GetAt(0), x1.get());
    EXPECT_EQ(out.GetAt(2), X.get());  // the comparison is exact
    EXPECT_EQ(CollectSelectedItems(rows, out, false), 4);
}
