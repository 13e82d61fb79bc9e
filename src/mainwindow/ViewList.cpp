/*
 * Holds the fixed table of auction views and the counting rules behind their numbers. The table
 * gives each view's id, caption, icon and parent row. FillViewsList turns it into the shared list
 * of CGroupItem records keyed by view id, and CountViews sets every record's auctionCount from the
 * auctions. The remaining functions build caption text from those counts and the entries of the
 * "Select Only" and "Refresh Only" menus.
 */
#include "mainwindow/ViewList.h"

#include <cstdio>

#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/QVArray.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Row indexes used as parents.
constexpr int kRowAll = 0;
// These are positions in kViews and must stay equal to the rows of "Open auctions" and "Closed
// auctions" if the table is reordered.
constexpr int kRowOpen = 1;
constexpr int kRowClosed = 8;

// A parent row must come before its children, because the tree builder looks up the parent's item
// by row index. The two rows with kViewNotInTree have no tree item, but they keep list records so
// their counts can be shown in the check boxes.
const std::array<AuctionViewRow, kViewCount> kViews = {{
    {VIEWID_ALL, "All auctions", 0, kViewTopLevel},
    {VIEWID_OPEN, "Open auctions", 1, kRowAll},
    {VIEWID_HIGH_BID, "High bid", 3, kRowOpen},
    {VIEWID_OUTBID, "Outbid", 4, kRowOpen},
    {VIEWID_PENDING_BID, "Pending bid", 7, kRowOpen},
    {VIEWID_CONDITIONAL_BID, "Conditional bid", 9, kRowOpen},
    {VIEWID_NO_BID, "No bid", 1, kRowOpen},
    {VIEWID_PLACED_BID, "Placed bid", 35, kRowOpen},
    {VIEWID_CLOSED, "Closed auctions", 2, kRowAll},
    {VIEWID_WON, "Won auctions", 5, kRowClosed},
    {VIEWID_LOST, "Lost auctions", 6, kRowClosed},
    {VIEWID_RECENTLY_ADDED, "Recently added", 41, kRowAll},
    {VIEWID_RECENT_AUCTIONS, "Recent Auctions", 41, kRowAll},
    {VIEWID_SELLING, "Selling auctions", 71, kRowAll},
    {VIEWID_DELETED, "Deleted", 65, kViewTopLevel},
    {VIEWID_AUCTIONS_ONLY, "Auctions only", -1, kViewNotInTree},
    {VIEWID_BUY_IT_NOW_ONLY, "Buy It Now only", -1, kViewNotInTree},
}};

// A view id missing from the list is skipped.
void Bump(CQVArray& views, int viewId) {
    if (CGroupItem* v = FindView(views, viewId))
        ++v->auctionCount;
}

bool IsUnsetTime(CTime t) {
    return t == AuctionNullTime() || t == AuctionFarTime();
}

}  // namespace

const std::array<AuctionViewRow, kViewCount>& AuctionViewTable() {
    return kViews;
}

int ViewIndexOf(int viewId) {
    for (int i = 0; i < kViewCount; ++i)
        if (kViews[i].id == viewId)
            return i;
    return -1;
}

CQVArray& GetViewsList() {
    static CQVArray list(true);
    return list;
}

void FillViewsList(CQVArray& list) {
    list.Clear();
    for (const AuctionViewRow& row : kViews) {
        // The tag carries the icon; the menus use it.
        list.AddWithKey(row.id, new CGroupItem(row.id, row.caption, row.icon));
    }
}

CGroupItem* FindView(const CQVArray& list, int viewId) {
    return static_cast<CGroupItem*>(list.FindByKey(viewId));
}

// Integer division truncates toward zero. A difference one second short of 31 days gives 30 and is
// recent for days = 30, and a time less than a day ahead gives 0.
bool WithinRecentDays(CTime now, CTime then, int days) {
    // Whole days; a time in the future gives a negative number and is recent.
    return (now - then) / kSecondsPerDay <= days;
}

CTime RecentReferenceTime(const CAuctionItem& auction, CTime now) {
    if (!IsUnsetTime(auction.endTime))
        return auction.endTime;
    return (auction.state & STATE_BIT_OPEN) ? now : auction.timeAdded;
}

void CountViews(CQVArray& views, const std::vector<CAuctionItem*>& auctions, const ViewCountContext& context) {
    // Every count is zeroed first so repeated calls do not pile up. "All auctions" and "Deleted"
    // are then set directly and never bumped.
    for (CObject* o : views) static_cast<CGroupItem*>(o)->auctionCount = 0;
    if (CGroupItem* all = FindView(views, VIEWID_ALL))
        all->auctionCount = static_cast<int>(auctions.size());
    if (CGroupItem* deleted = FindView(views, VIEWID_DELETED))
        deleted->auctionCount = context.deletedCount;
    for (const CAuctionItem* a : auctions) {
        const int s = a->GetState(0);
        // A fixed-price listing counts under "Buy It Now only". Live auctions and classifieds
        // count under neither check box, and every other kind counts under "Auctions only".
        if (a->listingKind == LISTING_FIXED_PRICE)
            Bump(views, VIEWID_BUY_IT_NOW_ONLY);
        else if (a->listingKind != LISTING_LIVE_AUCTION && a->listingKind != LISTING_CLASSIFIED)
            Bump(views, VIEWID_AUCTIONS_ONLY);
        // The open sub-views are tested one by one, so one auction can count in several of them.
        // "Won" and "Lost" exclude each other.
        if (s & STATE_BIT_OPEN) {
            Bump(views, VIEWID_OPEN);
            if ((s & 9) == 9)
                Bump(views, VIEWID_HIGH_BID);
            if (s == STATE_OUTBID)
                Bump(views, VIEWID_OUTBID);
            if (a->bidType == BIDTYPE_SNIPE)
                Bump(views, VIEWID_PENDING_BID);
            if (a->conditionalKind != 0)
                Bump(views, VIEWID_CONDITIONAL_BID);
            if (a->bidType == BIDTYPE_NONE)
                Bump(views, VIEWID_NO_BID);
            if (a->itemFlags & IF_MY_BID_HIGH)
                Bump(views, VIEWID_PLACED_BID);
        }
        if (s & STATE_BIT_CLOSED) {
            Bump(views, VIEWID_CLOSED);
            if (s == STATE_WON)
                Bump(views, VIEWID_WON);
            else if (s == STATE_LOST)
                Bump(views, VIEWID_LOST);
        }
        // "Recently added" measures from the time added, while "Recent Auctions" measures from the
        // end time or its replacement.
        if (WithinRecentDays(context.now, a->timeAdded, context.recentDays))
            Bump(views, VIEWID_RECENTLY_ADDED);
        if (WithinRecentDays(context.now, RecentReferenceTime(*a, context.now), context.recentDays))
            Bump(views, VIEWID_RECENT_AUCTIONS);
        if (s == STATE_OPEN_SELLING || s == STATE_CLOSED_SELLING)
            Bump(views, VIEWID_SELLING);
    }
}

std::string ViewDisplayName(const CGroupItem& view) {
    std::string out;
    view.GetDisplayName(out);
    return out;
}

std::string ViewButtonText(const CGroupItem& view, bool auctionsOnly, bool buyItNowOnly, int auctionsOnlyCount,
                           int buyItNowOnlyCount) {
    // With both check boxes or neither, the view's own display name is used. Otherwise the count
    // shown is the whole check-box count, not the view's: "Outbid" with "Auctions only" and 12
    // such auctions gives "Outbid (A) (12)".
    if (auctionsOnly == buyItNowOnly)
        return ViewDisplayName(view);
    const int count = auctionsOnly ? auctionsOnlyCount : buyItNowOnlyCount;
    std::string text = view.name + (auctionsOnly ? " (A)" : " (B)");
    if (count != 0)
        text += " (" + std::to_string(count) + ")";
    return text;
}

std::string ViewCheckText(const char* caption, int count) {
    // Text longer than 63 characters is cut off by snprintf.
    char text[64];
    if (count != 0)
        std::snprintf(text, sizeof text, "%s  (%d)", caption, count);
    else
        std::snprintf(text, sizeof text, "%s", caption);
    return text;
}

// position is the row index in kViews, skipped rows included, so "Open auctions" has position 1
// even though it is the first entry. With refreshOnly the list stops at "Closed auctions", which
// leaves only the open group and its children, and no separators are set.
std::vector<ViewMenuEntry> ViewMenuEntries(bool refreshOnly) {
    std::vector<ViewMenuEntry> out;
    for (int i = 0; i < kViewCount; ++i) {
        const AuctionViewRow& row = kViews[i];
        if (row.id == VIEWID_ALL || row.id == VIEWID_DELETED)
            continue;
        if (refreshOnly && row.id == VIEWID_CLOSED)
            break;
        const bool head = row.id == VIEWID_OPEN || row.id == VIEWID_CLOSED || row.id == VIEWID_SELLING ||
                          row.id == VIEWID_AUCTIONS_ONLY || row.id == VIEWID_BUY_IT_NOW_ONLY;
        const bool separator = !refreshOnly && (row.id == VIEWID_CLOSED || row.id == VIEWID_SELLING ||
                                                row.id == VIEWID_AUCTIONS_ONLY);
        out.push_back({i, row.id, head ? std::string(row.caption) : "  - " + std::string(row.caption), separator});
    }
    return out;
}
