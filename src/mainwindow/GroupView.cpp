/*
 * A drop-down pane for bid groups, opened from an owner button; each list entry holds its group id
 * as user data, and picking one filters the grid to that group and closes the pane. selectedGroup_
 * is the group the view is filtered to, restored and saved through settings while an owner button
 * is set. selectionGroup_ is the group of the first selected auction, taken when the pane opens
 * with no filter, and commands prefer it. The list's armed flag is cleared while the pane fills or
 * closes, so selection and focus signals from those steps are ignored. The owner button's face is
 * painted here and repainted through InvalidateOwner after each change.
 */
#include "mainwindow/GroupView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/QVArray.h"
#include "core/SettingsStore.h"
#include "mainwindow/AuctionGrid.h"
#include "dialogs/GroupDialogsHost.h"

namespace {

// Red is in the low byte, then green, then blue, so a stored 0x0000FF is pure red.
QColor FromStored(int c) {
    return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

// The object name is the given id string. The icon comes from the desktop theme and is null when
// the theme lacks that name.
QToolButton* MakeButton(QWidget* parent, const char* id, const QString& text, const QString& tip,
                        const char* icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(id);
    b->setText(text);
    b->setToolTip(tip);
    b->setIcon(QIcon::fromTheme(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// Reports a focus loss only while armed, and only when focus went to a widget outside this window.
// When focus moves to one of the pane's own buttons, or to no widget at all, the pane stays open.
void CGroupList::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    if (!armed)
        return;
    QWidget* to = QApplication::focusWidget();
    if (to && to != this && !window()->isAncestorOf(to))
        emit focusLostOutside();
}

// A frameless popup. itemSelectionChanged drives OnItemChanged, which applies a filter and hides
// the pane, so filling the list must block signals or disarm it.
CGroupViewDialog::CGroupViewDialog(QWidget* parent) : CBaseDialogDropDown(IDD, parent) {
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    resize(190, 300);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    list_ = new CGroupList(this);
    list_->setObjectName("1322");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    top->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    add_ = MakeButton(this, "1610", tr("Add"), tr("Add Bid Group"), "list-add");
    modify_ = MakeButton(this, "1612", tr("Modify"), tr("Group Properties"), "document-properties");
    delete_ = MakeButton(this, "1611", tr("Delete"), tr("Delete Group"), "list-remove");
    viewAll_ = MakeButton(this, "1613", tr("View All"), tr("ViewAll"), "view-list-details");
    for (QToolButton* b : {add_, modify_, delete_, viewAll_}) buttons->addWidget(b);
    top->addLayout(buttons);

    connect(list_, &QListWidget::itemSelectionChanged, this, &CGroupViewDialog::OnItemChanged);
    connect(list_, &CGroupList::focusLostOutside, this, [this] { HidePanel(); });
    connect(add_, &QToolButton::clicked, this, &CGroupViewDialog::OnAdd);
    connect(modify_, &QToolButton::clicked, this, &CGroupViewDialog::OnModify);
    connect(delete_, &QToolButton::clicked, this, &CGroupViewDialog::OnDelete);
    connect(viewAll_, &QToolButton::clicked, this, &CGroupViewDialog::OnViewAll);
}

// Saves the last group only when an owner button is set, the same case in which SetOwnerButton
// read it.
CGroupViewDialog::~CGroupViewDialog() {
    if (OwnerButton())
        WriteSettingInt(kSection, "LastSelectedGroup", selectedGroup_);
}

// Attaching to a button turns on save and restore under "GroupViewDialog". It also reads the last
// selected group, which defaults to 0 (all auctions), and recounts each group's auctions.
void CGroupViewDialog::SetOwnerButton(CBtnDlgView* button, int value) {
    CBaseDialogDropDown::SetOwnerButton(button, value);
    EnableSaveRestore(kSection, "GroupViewDialog");
    selectedGroup_ = ReadSettingInt(kSection, "LastSelectedGroup", 0);
    GetGroupManager().RecountItems();
}

// Counts are refreshed and selectionGroup_ is set before FillList and the button states. The list
// is disarmed from before show() until after filling, so focus and selection changes during
// opening neither close the pane nor apply a filter. With no filter, if the first selected auction
// is in group 7, Modify and Delete act on group 7. With a filter, selectionGroup_ stays 0 and
// commands act on the filtered group.
void CGroupViewDialog::ShowPanelAt(const QRect& button) {
    GetGroupManager().RecountItems();
    selectionGroup_ = 0;
    if (selectedGroup_ == 0 && grid_) {
        CQVArray selected(false);
        if (grid_->GetSelectedAuctions(selected) > 0)
            selectionGroup_ = static_cast<CAuctionItem*>(selected.GetAt(0))->bidGroup;
    }
    list_->armed = false;
    move(button.bottomLeft());
    show();
    raise();
    list_->setFocus();
    FillList();
    // Modify and Delete need a group. With neither a selected auction's group nor a filter, they
    // are disabled.
    const bool haveGroup = CommandGroup() != 0;
    modify_->setEnabled(haveGroup);
    delete_->setEnabled(haveGroup);
    list_->armed = true;
}

// The QSignalBlocker keeps clear() and setSelected() from emitting itemSelectionChanged. The entry
// whose id equals selectedGroup_ is selected and scrolled into view; if no group has that id, no
// entry is selected.
void CGroupViewDialog::FillList() {
    const QSignalBlocker block(list_);
    list_->clear();
    CGroupManager& groups = GetGroupManager();
    for (int i = 0; i < groups.GetSize(); ++i) {
        const CGroupItem* g = groups.GetGroupAt(i);
        std::string text;
        g->GetDisplayName(text);
        auto* item = new QListWidgetItem(QString::fromStdString(text), list_);
        item->setData(Qt::UserRole, g->id);
        item->setIcon(QIcon::fromTheme("folder"));
        if (g->id == selectedGroup_) {
            item->setSelected(true);
            list_->setCurrentItem(item);
            list_->scrollToItem(item);
        }
    }
}

// Hides the pane unless focus is passing to one of its own children. A null takingOver always
// closes it.
void CGroupViewDialog::ClosePanel(QWidget* takingOver) {
    if (!takingOver || !isAncestorOf(takingOver)) {
        list_->armed = false;
        HidePanel();
    }
}

// A pick filters the grid and the pane closes. The list is disarmed before HidePanel, so the focus
// loss from hiding cannot run focusLostOutside and HidePanel a second time.
void CGroupViewDialog::OnItemChanged() {
    if (!list_->armed)
        return;
    const auto selected = list_->selectedItems();
    if (!selected.isEmpty())
        SelectGroup(selected.first()->data(Qt::UserRole).toInt(), true);
    list_->armed = false;
    HidePanel();
}

// Clears selectionGroup_, so later commands act on the chosen group. When sent, a groupId of 0
// (all groups) goes to the grid as -1. The button's split part then offers group properties for a
// real group, and a new group for all.
void CGroupViewDialog::SelectGroup(int groupId, bool send) {
    selectedGroup_ = groupId;
    selectionGroup_ = 0;
    if (send && grid_) {
        ViewFilter filter;
        filter.mask = 2;
        filter.groupId = groupId ? groupId : -1;
        grid_->ApplyViewFilter(filter);
    }
    if (CBtnDlgView* button = OwnerButton()) {
        if (groupId)
            button->SetSplit(kSplitWidth, GVC_GROUP_PROPERTIES, tr("Bid group properites"));
        else
            button->SetSplit(kSplitWidth, GVC_NEW_GROUP, tr("Add bid group"));
    }
    InvalidateOwner();
}

// Stores the grid's auction count for the current group, so ButtonText shows it instead of the
// group's own auctionCount. Nothing changes when the selected group is not found.
void CGroupViewDialog::SetGroupCount(const std::vector<CAuctionItem*>& auctions) {
    if (!GetGroupManager().FindById(selectedGroup_))
        return;
    selectedCount_ = static_cast<int>(auctions.size());
    countGroup_ = selectedGroup_;
    InvalidateOwner();
}

// New and properties return the group dialog's result, or 0 without dialogs; delete and view all
// return 0. After the delete dialog reports success, the filter is cleared if the group was
// deleted, and otherwise re-sent unchanged.
int CGroupViewDialog::HandleGroupCommand(int command, int groupId) {
    switch (command) {
        case GVC_NEW_GROUP:
            return dialogs_ ? dialogs_->EditGroup(0, parentWidget()) : 0;
        case GVC_GROUP_PROPERTIES:
            return dialogs_ ? dialogs_->EditGroup(groupId, parentWidget()) : 0;
        case GVC_DELETE_GROUP: {
            bool deleted = false;
            if (dialogs_ && dialogs_->DeleteGroup(groupId, parentWidget(), &deleted))
                SelectGroup(deleted ? 0 : selectedGroup_, true);
            return 0;
        }
        case GVC_VIEW_ALL:
            SelectGroup(0, true);
            return 0;
        default:
            return 0;
    }
}

// The pane's own commands act on CommandGroup(). Ids from GVC_SELECT_GROUP_FIRST onward select the
// group whose id is the offset, so 36864 + 5 selects group 5 and 36864 itself selects all.
void CGroupViewDialog::OnCommand(int command) {
    if (command >= GVC_NEW_GROUP && command <= GVC_VIEW_ALL)
        HandleGroupCommand(command, CommandGroup());
    else if (command >= GVC_SELECT_GROUP_FIRST && command <= GVC_SELECT_GROUP_LAST)
        SelectGroup(command - GVC_SELECT_GROUP_FIRST, true);
    InvalidateOwner();
}

// Each button handler runs its command on CommandGroup() (Add uses 0) and then closes the pane.
void CGroupViewDialog::OnAdd() {
    HandleGroupCommand(GVC_NEW_GROUP, 0);
    HidePanel();
}

void CGroupViewDialog::OnModify() {
    HandleGroupCommand(GVC_GROUP_PROPERTIES, CommandGroup());
    HidePanel();
}

void CGroupViewDialog::OnDelete() {
    HandleGroupCommand(GVC_DELETE_GROUP, CommandGroup());
    HidePanel();
}

void CGroupViewDialog::OnViewAll() {
    SelectGroup(0, true);
    HidePanel();
}

void CGroupViewDialog::GroupFreed(int groupId) {
    // The face and the list show nothing of the group any more.
    if (selectionGroup_ == groupId)
        selectionGroup_ = 0;
    // Walking from the end keeps the indexes still to visit valid after takeItem. takeItem hands
    // the item over, so it is deleted here.
    for (int i = list_->count() - 1; i >= 0; --i)
        if (list_->item(i)->data(Qt::UserRole).toInt() == groupId)
            delete list_->takeItem(i);
    emit groupAboutToBeFreed(groupId);
    InvalidateOwner();
}

// The count from SetGroupCount is used only when it was counted for the current group. For
// example, group "Cameras" with selectedCount_ 3 counted for it shows "Cameras (3)"; otherwise the
// group's own auctionCount is shown.
QString CGroupViewDialog::ButtonText() const {
    if (!selectedGroup_)
        return tr("Bid groups");
    const CGroupItem* g = GetGroupManager().FindById(selectedGroup_);
    if (!g)
        return QString();
    const int count = countGroup_ == selectedGroup_ ? selectedCount_ : g->auctionCount;
    return QString("%1 (%2)").arg(QString::fromStdString(g->name)).arg(count);
}

// Paints the colour square in the split part, inset 2 px and skipped for colour -1. The drop arrow
// moves 1 px while pressed or while the pane is open, and then the folder icon and text are drawn.
// While the split position is still 0, the split is set up here without sending a filter.
void CGroupViewDialog::DrawOwnerButton(QPainter& painter, const QRect& rect, bool pressed) {
    const CGroupItem* g = selectedGroup_ ? GetGroupManager().FindById(selectedGroup_) : nullptr;
    if (g && g->colour != -1)
        painter.fillRect(QRect(rect.left(), rect.top(), kSplitWidth, rect.height()).adjusted(2, 2, -2, -2),
                         FromStored(g->colour));
    const int shift = pressed || isVisible() ? 1 : 0;
    const QIcon arrow = QIcon::fromTheme("go-down");
    arrow.paint(&painter,
                QRect(rect.right() - 16 + shift, rect.top() + (rect.height() - 16) / 2 + shift, 16, 16));
    if (CBtnDlgView* button = OwnerButton(); button && button->SplitX() == 0)
        SelectGroup(selectedGroup_, false);
    const QIcon icon = QIcon::fromTheme(selectedGroup_ ? "folder-open" : "folder");
    icon.paint(&painter, QRect(rect.left() + 3, rect.top() + (rect.height() - 16) / 2, 16, 16));
    const QRect textRect(rect.left() + 26, rect.top(), rect.width() - 28, rect.height() - 1);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, ButtonText());
}

// Repaints the owner button, when there is one, so its face follows the pane's state.
void CGroupViewDialog::InvalidateOwner() {
    if (CBtnDlgView* button = OwnerButton())
        button->update();
}
