/*
 * Gives list and tree controls pointer data on their items and lets a tree move an item with its
 * subtree by an internal drag: startDrag records the dragged item through BeginDrag, the drag
 * events accept only that drag and track the last acceptable target, and dropEvent moves the item
 * itself through DropOn, under the CanDrag, CanDropOn, AcceptMove and OnDragEnd hooks.
 */
#include "controls/BaseTreeCtrl.h"

#include <QDropEvent>
#include <functional>

CBaseListCtrl::CBaseListCtrl(QWidget* parent) : QTreeWidget(parent) {
    ownerWindow = this;
    AttachWindow(this);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setProperty("qvListControl", true);
}

CBaseTreeCtrl::CBaseTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    AttachWindow(this);
    setHeaderHidden(true);
}

void CBaseTreeCtrl::SetDragEnabled(bool on) {
    dragEnabled_ = on;
    setDragEnabled(on);
    setAcceptDrops(on);
    setDropIndicatorShown(on);
    // InternalMove keeps drags inside this tree.
    setDragDropMode(on ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
}

int CBaseTreeCtrl::DeleteChildItems(QTreeWidgetItem* item) {
    if (!item || item->childCount() == 0)
        return 0;
    // takeChildren detaches the children first; deleting each item deletes its own subtree.
    qDeleteAll(item->takeChildren());
    return 1;
}

int CBaseTreeCtrl::ExpandAll(QTreeWidgetItem* item) {
    std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* i) {
        i->setExpanded(true);
        for (int c = 0; c < i->childCount(); ++c) expand(i->child(c));
    };
    if (item) {
        expand(item);
    } else {
        for (int r = 0; r < topLevelItemCount(); ++r) expand(topLevelItem(r));
    }
    return 1;
}

void CBaseTreeCtrl::SetItemObject(QTreeWidgetItem* item, const void* data) {
    if (item)
        item->setData(0, kItemDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}

void* CBaseTreeCtrl::ItemObject(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<void*>(item->data(0, kItemDataRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* CBaseTreeCtrl::FindItemByData(const void* data) const {
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* i) -> QTreeWidgetItem* {
        if (ItemObject(i) == data)
            return i;
        for (int c = 0; c < i->childCount(); ++c)
            if (QTreeWidgetItem* hit = find(i->child(c)))
                return hit;
        return nullptr;
    };
    for (int r = 0; r < topLevelItemCount(); ++r)
        if (QTreeWidgetItem* hit = find(topLevelItem(r)))
            return hit;
    return nullptr;
}

QTreeWidgetItem* CBaseTreeCtrl::SelectItemByData(const void* data) {
    QTreeWidgetItem* item = FindItemByData(data);
    if (item) {
        setCurrentItem(item);
        scrollToItem(item);
    }
    return item;
}

void* CBaseTreeCtrl::GetSelectedItemData(QTreeWidgetItem** item) const {
    QTreeWidgetItem* current = currentItem();
    if (item)
        *item = current;
    return ItemObject(current);
}

bool CBaseTreeCtrl::BeginDrag(QTreeWidgetItem* item) {
    // Cleared first so a refused drag leaves no stale state.
    dragged_ = nullptr;
    dropTarget_ = nullptr;
    if (!dragEnabled_ || !item || !CanDrag(item))
        return false;
    dragged_ = item;
    return true;
}

QTreeWidgetItem* CBaseTreeCtrl::DropOn(QTreeWidgetItem* target) {
    QTreeWidgetItem* dragged = dragged_;
    dragged_ = nullptr;
    dropTarget_ = nullptr;
    QTreeWidgetItem* moved = nullptr;
    bool intoItself = false;
    // The target's chain of parents reaching the dragged item means a drop onto itself or a
    // descendant, which would cut the subtree loose from the tree.
    for (QTreeWidgetItem* p = target; p; p = p->parent()) intoItself = intoItself || p == dragged;
    if (dragged && !intoItself && AcceptMove(dragged, target)) {
        // Expanded so the moved item is visible under its new parent.
        if (target)
            target->setExpanded(true);
        QTreeWidgetItem* from = dragged->parent();
        if (from)
            from->removeChild(dragged);
        else
            takeTopLevelItem(indexOfTopLevelItem(dragged));
        if (target)
            target->addChild(dragged);
        else
            addTopLevelItem(dragged);
        setCurrentItem(dragged);
        moved = dragged;
    }
    // The hook runs whether or not the item moved.
    OnDragEnd();
    return moved;
}

void CBaseTreeCtrl::startDrag(Qt::DropActions actions) {
    if (!BeginDrag(currentItem()))
        return;
    // The base runs the whole drag; clearing afterwards ends a cancelled drag, which never reaches
    // DropOn.
    QTreeWidget::startDrag(actions);
    dragged_ = nullptr;
}

// Only this tree's own drag (begun by BeginDrag) is taken.
void CBaseTreeCtrl::dragEnterEvent(QDragEnterEvent* event) {
    // Drags from elsewhere find no dragged_ here and are refused.
    if (!dragged_) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CBaseTreeCtrl::dragMoveEvent(QDragMoveEvent* event) {
    if (!dragged_) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* over = itemAt(event->position().toPoint());
    if (over && CanDropOn(over))
        dropTarget_ = over;
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CBaseTreeCtrl::dropEvent(QDropEvent* event) {
    if (!dragged_) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* over = itemAt(event->position().toPoint());
    QTreeWidgetItem* target = over && CanDropOn(over) ? over : dropTarget_;
    DropOn(target);
    // The move is done here; Qt must not remove the source item again.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
