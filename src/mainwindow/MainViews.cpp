// The main window's views: the views button and its pane, the first rows at
// start, the counts after the auction list changed, the bid group new
// auctions go to, and the item selector.
#include <QLayout>

#include "controls/DropDown.h"
#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/QVArray.h"
#include "core/Syncronize.h"
#include "engine/ManagerAuctions.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/GroupView.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "mainwindow/SelectItem.h"
#include "mainwindow/ViewTree.h"

namespace {

constexpr int IDC_VIEWS_BUTTON = 1063;

// The views' pictures by icon number.
QList<QIcon> ViewImages() {
    QList<QIcon> icons;
    for (const QPixmap& p : MakeFallbackGridIcons()) icons.push_back(QIcon(p));
    return icons;
}

}  // namespace

void CQuorvaneDlg::CreateViewsPane(QLayout* strip) {
    viewsButton_ = new CBtnDlgView(this);
    SetControlId(viewsButton_, IDC_VIEWS_BUTTON);
    viewsButton_->setObjectName("viewsButton");
    viewsButton_->SetToolTipText("Show selected items");
    viewsButton_->setMinimumWidth(190);
    strip->addWidget(viewsButton_);
    viewsPane_ = new CTreeViewDialog(this);
    viewsPane_->Tree()->SetImages(ViewImages());
    viewsPane_->SetMainWindow(this);
    viewsPane_->SetRecount([this] { RefreshViewCounts(nullptr, false); });
    viewsButton_->SetDropDown(viewsPane_, 0);
}

int CQuorvaneDlg::CurrentBidGroup() const {
    const int group = groupPane_ ? groupPane_->SelectedGroup() : 0;
    return group > 0 && GetGroupManager().FindById(group) ? group : 0;
}

void CQuorvaneDlg::ApplyStartView() {
    viewsReady_ = true;
    viewsPane_->SetGridTarget(grid_->MessageTarget());
    SetSelectItemHost(this, MessageTarget(), grid_->MessageTarget());
    // A remembered group that is gone lifts the restriction instead of showing an empty grid.
    const int group = CurrentBidGroup();
    if (groupPane_ && group != groupPane_->SelectedGroup())
        groupPane_->SelectGroup(0, false);
    if (viewsPane_->SelectedViewId() != 0) {
        // The remembered view, with the remembered group.
        viewsPane_->SendViewFilter(group ? group : -1, false, true);
    } else {
        ViewFilter start;
        start.mask = 1 | 2;
        start.viewId = VIEW_ALL;
        start.groupId = group ? group : -1;
        grid_->ApplyViewFilter(start);
    }
    RefreshViewCounts(nullptr, true);
}

void CQuorvaneDlg::RefreshViewCounts(const ViewFilter* record, bool refreshGroupPane) {
    if (!viewsReady_ || destroyed_)
        return;
    const int group = record ? record->groupId : CurrentBidGroup();
    // The grid keeps its rows, its find and its scroll position: only the counts change.
    if ((record || refreshGroupPane) && groupPane_ && group > 0 && group == groupPane_->SelectedGroup())
        groupPane_->SetGroupCount(grid_->SelectView(VIEW_ALL, group, 0));
    if (!viewsPane_)
        return;
    CManagerAuctions* manager = engine_.Auctions();
    if (!manager) {
        viewsPane_->UpdateCounts({}, 0);
        return;
    }
    const std::vector<CAuctionItem*> auctions = grid_->SelectView(VIEW_ALL, group > 0 ? group : 0, 0);
    int deleted = 0;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        deleted = manager->DeletedList().GetSize();
        viewsPane_->UpdateCounts(auctions, deleted);
    }
}

void CQuorvaneDlg::OnRefreshViews() {
    if (viewsPane_)
        viewsPane_->SelectView(VIEWID_ALL, true, true);
    RefreshViewCounts(nullptr, true);
}

void CQuorvaneDlg::ShowItemPopup(const CAuctionItem* auction) {
    std::string number;
    {
        AuctionReadLock lock(auction);
        number = auction->itemNumber.str();
    }
    const QPoint at = grid_->mapToGlobal(QPoint(30, 30));
    SelectItemInGrid(at.x(), at.y(), number, 0, true);
}
