// The main window's side of the views pane: the views button and its pane,
// the view shown at start, and recounting the views.
#include <QLayout>

#include "controls/DropDown.h"
#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/QVArray.h"
#include "core/Syncronize.h"
#include "engine/ManagerAuctions.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "mainwindow/SelectItem.h"
#include "mainwindow/ViewTree.h"

namespace {

constexpr int IDC_VIEWS_BUTTON = 1063;

std::vector<CAuctionItem*> Auctions(const CQVArray& list) {
    std::vector<CAuctionItem*> out;
    out.reserve(list.GetSize());
    for (CObject* o : list) out.push_back(static_cast<CAuctionItem*>(o));
    return out;
}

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
    viewsPane_->SetGridTarget(grid_ ? grid_->MessageTarget() : nullptr);
    viewsPane_->SetMainWindow(this);
    viewsPane_->SetRecount([this] { RefreshViewCounts(); });
    viewsButton_->SetDropDown(viewsPane_, 0);
}

void CQuorvaneDlg::ApplyStartView() {
    viewsPane_->SetGridTarget(grid_->MessageTarget());
    SetSelectItemHost(this, MessageTarget(), grid_->MessageTarget());
    RefreshViewCounts();
    if (viewsPane_->SelectedViewId() != 0) {
        viewsPane_->SendViewFilter(-1, false, false);
        return;
    }
    // Without a stored view the grid still lists every auction.
    ViewFilter all;
    all.mask = 1;
    all.viewId = VIEW_ALL;
    grid_->ApplyViewFilter(all);
}

void CQuorvaneDlg::RefreshViewCounts(int groupId) {
    CManagerAuctions* manager = engine_.Auctions();
    if (!viewsPane_)
        return;
    if (!manager) {
        viewsPane_->UpdateCounts({}, 0);
        return;
    }
    const int group = groupId >= 0 ? groupId : grid_->CurrentViewFilter().groupId;
    CQVArray selected(false);
    int deleted = 0;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        manager->SelectGroupItems(selected, group, nullptr);
        deleted = manager->DeletedList().GetSize();
        viewsPane_->UpdateCounts(Auctions(selected), deleted);
    }
}

void CQuorvaneDlg::OnRefreshViews() {
    if (viewsPane_)
        viewsPane_->SelectView(VIEWID_ALL, true, true);
    RefreshViewCounts();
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
