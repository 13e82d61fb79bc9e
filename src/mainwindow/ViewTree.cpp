/*
 * Builds the views drop-down, a popup pane with two listing check boxes above a tree of the views
 * from ViewList. BuildTree fills the shared views list, makes one tree item per record and links
 * each record to its item so captions can be refreshed after counting. While the pane is open the
 * caret follows the mouse. A click, Enter or a check box sends a view filter message to the grid
 * and hides the pane, and any other close puts the caret back on the view chosen before. The pane
 * also paints the owner button's face from the caret's view and its counts.
 */
#include "mainwindow/ViewTree.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ControlServices.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/QVArray.h"
#include "core/SettingsStore.h"
#include "mainwindow/AuctionGrid.h"

namespace {

constexpr int kImageSize = 16;

// Returns the CGroupItem record that is tied to a tree item, or null for no item.
CGroupItem* ViewOf(const QTreeWidgetItem* item) {
    return item ? static_cast<CGroupItem*>(CBaseTreeCtrl::ItemObject(item)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the tree

CViewTree::CViewTree(QWidget* parent) : CBaseTreeCtrl(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(kImageSize, kImageSize));
}

CViewTree::~CViewTree() {
    // Only a tree that was built saves the view. Otherwise the missing caret would store 0 over
    // the saved view.
    if (!built_)
        return;
    const CGroupItem* view = CaretView();
    WriteSettingInt(kSection, "LastSelectedView", view ? view->id : 0);
}

QIcon CViewTree::Image(int index) const {
    // An icon index of -1, or any index outside images_, gives an empty icon.
    return index >= 0 && index < images_.size() ? images_[index] : QIcon();
}

void CViewTree::BuildTree(CTreeViewDialog* pane, int ownerValue) {
    pane_ = pane;
    ownerValue_ = ownerValue;
    // Signals are blocked while the items are rebuilt. chosen_ is cleared because clear() deleted
    // the item it pointed to.
    const QSignalBlocker block(this);
    clear();
    chosen_ = nullptr;
    CQVArray& views = GetViewsList();
    FillViewsList(views);
    const auto& table = AuctionViewTable();
    std::vector<QTreeWidgetItem*> items(table.size(), nullptr);
    for (size_t i = 0; i < table.size(); ++i) {
        const AuctionViewRow& row = table[i];
        CGroupItem* record = FindView(views, row.id);
        if (row.parent == kViewNotInTree)
            continue;
        // items[row.parent] is already set because parents come first in the table. Rows left out
        // of the tree leave their slot null.
        QTreeWidgetItem* item = row.parent == kViewTopLevel ? new QTreeWidgetItem(this)
                                                              : new QTreeWidgetItem(items[row.parent]);
        item->setText(0, QString::fromStdString(ViewDisplayName(*record)));
        item->setIcon(0, Image(row.icon));
        SetItemObject(item, record);
        // The record keeps its item pointer so RefreshCaptions can reach the item without
        // searching the tree.
        record->treeItem = reinterpret_cast<intptr_t>(item);
        items[i] = item;
    }
    ExpandAll(nullptr);
    if (topLevelItemCount() > 0)
        scrollToItem(topLevelItem(0));
    built_ = true;
    // The saved view defaults to "All auctions". A stored 0 means no view was selected and leaves
    // the caret where it is.
    const int last = ReadSettingInt(kSection, "LastSelectedView", VIEWID_ALL);
    if (last != 0)
        if (QTreeWidgetItem* item = ItemOfView(last))
            setCurrentItem(item);
}

QTreeWidgetItem* CViewTree::ItemOfView(int viewId) const {
    CGroupItem* view = FindView(GetViewsList(), viewId);
    return view ? FindItemByData(view) : nullptr;
}

CGroupItem* CViewTree::CaretView() const {
    return ViewOf(currentItem());
}

void CViewTree::OnItemClick(bool resetGroup) {
    ChooseView(resetGroup);
}

void CViewTree::ChooseView(bool resetGroup) {
    // The item chosen here is where reject() puts the caret back after the mouse has moved it.
    chosen_ = currentItem();
    if (pane_)
        pane_->OnViewChosen(resetGroup);
}

void CViewTree::CountViews(const std::vector<CAuctionItem*>& auctions, int deletedCount) {
    ViewCountContext context;
    context.deletedCount = deletedCount;
    context.now = CTime::GetCurrentTime();
    // The time and the recent-days setting are read once per count, so every auction is measured
    // against the same moment.
    context.recentDays = TheGlobals().recentAuctionDays.load();
    ::CountViews(GetViewsList(), auctions, context);
}

void CViewTree::RefreshCaptions() {
    // The caret at refresh time becomes the chosen view. ShowPanelAt calls this before the mouse
    // can move the caret. Records that are not in the tree have no item and are skipped.
    chosen_ = currentItem();
    for (CObject* o : GetViewsList()) {
        auto* view = static_cast<CGroupItem*>(o);
        if (auto* item = reinterpret_cast<QTreeWidgetItem*>(view->treeItem))
            item->setText(0, QString::fromStdString(ViewDisplayName(*view)));
    }
}

void CViewTree::RestoreChosen() {
    if (chosen_ && currentItem() != chosen_)
        setCurrentItem(chosen_);
}

void CViewTree::mouseMoveEvent(QMouseEvent* event) {
    // The caret follows the mouse.
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint()); item && item != currentItem())
        setCurrentItem(item);
    CBaseTreeCtrl::mouseMoveEvent(event);
}

void CViewTree::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    // A left press left of the item's text rectangle falls in the expand area, so it goes to the
    // base class to fold or unfold the item and does not choose a view.
    if (event->button() == Qt::LeftButton && item && at.x() < visualItemRect(item).left()) {
        // The expand button folds or unfolds the item.
        CBaseTreeCtrl::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // A press on empty space still chooses the view under the caret. A right press chooses with
    // resetGroup set.
    if (item)
        setCurrentItem(item);
    OnItemClick(event->button() == Qt::RightButton);
}

void CViewTree::focusOutEvent(QFocusEvent* event) {
    CBaseTreeCtrl::focusOutEvent(event);
    // A focus move to a popup, such as a context menu, leaves the pane open.
    if (pane_ && event->reason() != Qt::PopupFocusReason)
        pane_->ClosePanel(QApplication::focusWidget());
}

// ---------------------------------------------------------------- the pane

CTreeViewDialog::CTreeViewDialog(QWidget* parent) : CBaseDialogDropDown(IDD, parent) {
    setObjectName("viewsPane");
    // The Qt::Popup flag closes the pane on an outside click and routes its keys here while it is
    // open.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    resize(190, 320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    auctionsOnly_ = new QCheckBox("Auctions only", this);
    auctionsOnly_->setObjectName(QString::number(IDC_AUCTIONS_ONLY));
    buyItNowOnly_ = new QCheckBox("Buy It Now only", this);
    buyItNowOnly_->setObjectName(QString::number(IDC_BUY_IT_NOW_ONLY));
    tree_ = new CViewTree(this);
    tree_->setObjectName(QString::number(IDC_TREE));
    layout->addWidget(auctionsOnly_);
    layout->addWidget(buyItNowOnly_);
    layout->addWidget(tree_, 1);
    connect(auctionsOnly_, &QCheckBox::clicked, this, &CTreeViewDialog::OnCheckClicked);
    connect(buyItNowOnly_, &QCheckBox::clicked, this, &CTreeViewDialog::OnCheckClicked);
}

CTreeViewDialog::~CTreeViewDialog() {
    // Runs before QObject deletes the child tree, so the tree drops its link while the pane is
    // still whole.
    tree_->DetachPane();
}

void CTreeViewDialog::SetOwnerButton(CBtnDlgView* button, int value) {
    CBaseDialogDropDown::SetOwnerButton(button, value);
    // The tree is rebuilt each time an owner button is set, and the check boxes take their saved
    // state.
    tree_->BuildTree(this, value);
    auctionsOnly_->setChecked(ReadSettingInt(CViewTree::kSection, "LastSelectedViewA", 0) != 0);
    buyItNowOnly_->setChecked(ReadSettingInt(CViewTree::kSection, "LastSelectedViewB", 0) != 0);
}

int CTreeViewDialog::SelectedViewId() const {
    const CGroupItem* view = tree_->CaretView();
    return view ? view->id : 0;
}

void CTreeViewDialog::SendViewFilter(int groupId, bool resetGroup, bool forceGroup) {
    const int viewId = SelectedViewId();
    // Without a caret view no filter is sent.
    if (viewId == 0)
        return;
    ViewFilter filter;
    filter.mask = 1 | 4;
    filter.viewId = viewId;
    // When both boxes are checked, "Auctions only" wins and the value is 1.
    filter.listingFilter = auctionsOnly_->isChecked() ? 1 : buyItNowOnly_->isChecked() ? 2 : 0;
    filter.resetGroup = resetGroup ? 1 : 0;
    // forceGroup sends the group even when it is -1. SelectView uses that path to clear the grid's
    // group.
    if (groupId != -1 || forceGroup) {
        filter.mask |= 2;
        filter.groupId = groupId;
    }
    STR_MESSAGE record;
    ::SendStrMessage(&record, grid_, UIK_VIEW_CHANGED, &filter, 0);
}

void CTreeViewDialog::SelectView(int viewId, bool send, bool clearGroup) {
    CGroupItem* view = FindView(GetViewsList(), viewId);
    if (!view)
        return;
    tree_->SelectItemByData(view);
    if (send)
        SendViewFilter(-1, false, clearGroup);
    InvalidateMain();
}

void CTreeViewDialog::UpdateCounts(const std::vector<CAuctionItem*>& auctions, int deletedCount) {
    // The counts must be set before the check-box texts and the tree captions are built from them.
    tree_->CountViews(auctions, deletedCount);
    const CQVArray& views = GetViewsList();
    const CGroupItem* a = FindView(views, VIEWID_AUCTIONS_ONLY);
    const CGroupItem* b = FindView(views, VIEWID_BUY_IT_NOW_ONLY);
    auctionsOnly_->setText(QString::fromStdString(ViewCheckText("Auctions only", a ? a->auctionCount : 0)));
    buyItNowOnly_->setText(QString::fromStdString(ViewCheckText("Buy It Now only", b ? b->auctionCount : 0)));
    tree_->RefreshCaptions();
    if (CBtnDlgView* button = OwnerButton())
        button->update();
}

void CTreeViewDialog::OnViewChosen(bool resetGroup) {
    InvalidateMain();
    if (main_)
        main_->setFocus();
    SendViewFilter(-1, resetGroup, false);
    HidePanel();
}

void CTreeViewDialog::OnCheckClicked() {
    InvalidateMain();
    if (main_)
        main_->setFocus();
    SendViewFilter(-1, false, false);
    HidePanel();
}

void CTreeViewDialog::OnCommand(int commandId) {
    if (commandId != kAllAuctionsCommand)
        return;
    if (CGroupItem* all = FindView(GetViewsList(), VIEWID_ALL))
        tree_->SelectItemByData(all);
    SendViewFilter(-1, false, false);
    InvalidateMain();
    if (CBtnDlgView* button = OwnerButton())
        button->update();
}

void CTreeViewDialog::ShowPanelAt(const QRect& button) {
    // shown_ stays false while the pane is set up, so focus moves caused by show() and setFocus()
    // cannot close it through ClosePanel.
    shown_ = false;
    if (recount_)
        recount_();
    tree_->RefreshCaptions();
    // The width is fitted after the captions are refreshed because longer counts can widen them.
    FitWidthToCaptions();
    move(button.bottomLeft());
    show();
    raise();
    tree_->setFocus();
    tree_->RefreshCaptions();
    shown_ = true;
}

void CTreeViewDialog::ClosePanel(QWidget* takingOver) {
    if (!shown_)
        return;
    // Focus staying inside the pane keeps it open. Closing is queued so the pane is not hidden
    // inside the focus event that triggered it.
    if (!takingOver || (takingOver != this && !isAncestorOf(takingOver)))
        QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
}

void CTreeViewDialog::reject() {
    // The caret that followed the mouse goes back to the chosen view.
    tree_->RestoreChosen();
    // Clearing shown_ keeps the later focus-out from queuing a second close.
    shown_ = false;
    HidePanel();
}

void CTreeViewDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter chooses the caret's view just as a left click does.
        tree_->ChooseView(false);
        return;
    }
    CBaseDialogDropDown::keyPressEvent(event);
}

std::string CTreeViewDialog::ButtonText() const {
    const CGroupItem* view = tree_->CaretView();
    // Without a caret view the button shows no text.
    if (!view)
        return {};
    const CQVArray& views = GetViewsList();
    const CGroupItem* a = FindView(views, VIEWID_AUCTIONS_ONLY);
    const CGroupItem* b = FindView(views, VIEWID_BUY_IT_NOW_ONLY);
    return ViewButtonText(*view, auctionsOnly_->isChecked(), buyItNowOnly_->isChecked(), a ? a->auctionCount : 0,
                          b ? b->auctionCount : 0);
}

void CTreeViewDialog::DrawOwnerButton(QPainter& painter, const QRect& rect, bool pressed) {
    // The owner button draws its own drop arrow right of rect.
    (void)pressed;
    const CGroupItem* view = tree_->CaretView();
    if (!view)
        return;
    // The record's tag holds its icon index, which FillViewsList sets from the table.
    const int icon = view->tag;
    tree_->Image(icon).paint(&painter,
                             QRect(rect.left() + 3, rect.top() + (rect.height() - kImageSize) / 2, kImageSize,
                                   kImageSize));
    // The text starts 22 px in, just right of the 16 px icon drawn 3 px from the left.
    const QRect text(rect.left() + 20 + 2, rect.top(), rect.width() - 22, rect.height() - 1);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QString::fromStdString(ButtonText()));
}

void CTreeViewDialog::FitWidthToCaptions() {
    const QMargins margins = layout()->contentsMargins();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The images are drawn by the tree itself, beside the captions the hint measures.
    const int tree = tree_->CaptionsWidth() + tree_->iconSize().width() + 6 + 2 * tree_->frameWidth() + scrollBar;
    const int checks = std::max(auctionsOnly_->sizeHint().width(), buyItNowOnly_->sizeHint().width());
    const int needed = std::max(tree, checks) + margins.left() + margins.right();
    // The pane only grows here and is never shrunk to fit.
    if (width() < needed)
        resize(needed, height());
}

void CTreeViewDialog::InvalidateMain() {
    // Both the main view and the owner button repaint, because the button's text and icon follow
    // the caret view.
    if (main_)
        main_->update();
    if (CBtnDlgView* button = OwnerButton())
        button->update();
}
