#pragma once
// The grid's views ("All auctions", "Outbid", "Won auctions" ...): their ids,
// captions, icons and places in the views tree, the one list of view records
// the program keeps with their auction counts, and the counting rules. No
// display needed: the views tree and the menus build on this.
#include <array>
#include <string>
#include <vector>

#include "core/Time.h"

class CAuctionItem;
class CGroupItem;
class CQVArray;

enum AuctionViewId : int {
    VIEWID_ALL = 0xFFFF,
    VIEWID_OPEN = 1,
    VIEWID_HIGH_BID = 9,
    VIEWID_OUTBID = 5,
    VIEWID_PENDING_BID = 0xF101,
    VIEWID_CONDITIONAL_BID = 0xF104,
    VIEWID_NO_BID = 0xF102,
    VIEWID_PLACED_BID = 3,
    VIEWID_CLOSED = 0x1000,
    VIEWID_WON = 0x1010,
    VIEWID_LOST = 0x1020,
    VIEWID_RECENTLY_ADDED = 0xF100,
    VIEWID_RECENT_AUCTIONS = 0xF180,
    VIEWID_SELLING = 0xF108,
    VIEWID_DELETED = 0xF140,
    VIEWID_AUCTIONS_ONLY = 0xF110,
    VIEWID_BUY_IT_NOW_ONLY = 0xF120,
};

// Where a view sits in the tree.
constexpr int kViewTopLevel = -1;
constexpr int kViewNotInTree = -2;

struct AuctionViewRow {
    int id;
    const char* caption;
    int icon;    // image of the tree's image list; -1 none
    int parent;  // index of the parent row, kViewTopLevel or kViewNotInTree
};

constexpr int kViewCount = 17;
// The views in list order; the order numbers the "Select Only" and "Refresh Only" entries.
const std::array<AuctionViewRow, kViewCount>& AuctionViewTable();
// The row index of a view id, or -1.
int ViewIndexOf(int viewId);

// The program's one views list (owning CGroupItem records keyed by view id:
// id, name = caption, value (tag) = icon, auctionCount).
CQVArray& GetViewsList();
// Empties the list and creates the records of the table in order.
void FillViewsList(CQVArray& list);
CGroupItem* FindView(const CQVArray& list, int viewId);

// What counting needs besides the auctions.
struct ViewCountContext {
    int deletedCount = 0;  // the whole deleted list, whatever list is counted
    CTime now;
    int recentDays = 30;   // "RecentAuctionDays"
};

// True when "then" lies at most days whole days before now (a future time always does).
bool WithinRecentDays(CTime now, CTime then, int days);
// The reference time of "Recent Auctions": the end time, or, when it is unset,
// now for an open auction and the time added for any other.
CTime RecentReferenceTime(const CAuctionItem& auction, CTime now);

// Sets every view's count from the auctions (read under the items lock by the caller).
void CountViews(CQVArray& views, const std::vector<CAuctionItem*>& auctions, const ViewCountContext& context);

// "%s (%ld)" of the view, or the caption alone for a count of 0.
std::string ViewDisplayName(const CGroupItem& view);
// The views button's face: the display name with both check boxes or neither,
// "%s (A)%s" with "Auctions only" alone and "%s (B)%s" with "Buy It Now only" alone.
std::string ViewButtonText(const CGroupItem& view, bool auctionsOnly, bool buyItNowOnly, int auctionsOnlyCount,
                           int buyItNowOnlyCount);
// A check box's text: "Auctions only  (12)" (two blanks), the caption alone for 0.
std::string ViewCheckText(const char* caption, int count);

// The views of the "Select Only" / "Refresh Only" submenus: every view of the
// list but "All auctions" and "Deleted", in list order, with its list
// position n (command 32868 + n or 32968 + n), its text (the group heads
// plain, the others as "  - caption") and whether a separator comes before
// it. "Refresh Only" ends before "Closed auctions".
struct ViewMenuEntry {
    int position;
    int viewId;
    std::string text;
    bool separatorBefore;
};
constexpr int kSelectOnlyFirst = 32868;
constexpr int kRefreshOnlyFirst = 32968;
std::vector<ViewMenuEntry> ViewMenuEntries(bool refreshOnly);
