// The main window's views: the first rows at start, the counts after the
// auction list changed, and the bid group new auctions go to.
#include "core/GroupItem.h"
#include "engine/ManagerAuctions.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/GroupView.h"
#include "mainwindow/QuorvaneDlg.h"

int CQuorvaneDlg::CurrentBidGroup() const {
    const int group = groupPane_ ? groupPane_->SelectedGroup() : 0;
    return group > 0 && GetGroupManager().FindById(group) ? group : 0;
}

void CQuorvaneDlg::ApplyStartView() {
    viewsReady_ = true;
    // A remembered group that is gone lifts the restriction instead of showing an empty grid.
    const int group = CurrentBidGroup();
    if (groupPane_ && group != groupPane_->SelectedGroup())
        groupPane_->SelectGroup(0, false);
    ViewFilter start;
    start.mask = 1 | 2;
    start.viewId = VIEW_ALL;
    start.groupId = group ? group : -1;
    grid_->ApplyViewFilter(start);
    RefreshViewCounts(nullptr, true);
}

void CQuorvaneDlg::RefreshViewCounts(const ViewFilter* record, bool refreshGroupPane) {
    if (!viewsReady_ || destroyed_)
        return;
    const int group = record ? record->groupId : CurrentBidGroup();
    // The grid keeps its rows, its find and its scroll position: only the counts change.
    if ((record || refreshGroupPane) && groupPane_ && group > 0 && group == groupPane_->SelectedGroup())
        groupPane_->SetGroupCount(grid_->SelectView(VIEW_ALL, group, 0));
}
