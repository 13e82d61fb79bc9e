#pragma once
// The list and tree bases. Items carry their object in column 0 under
// Qt::UserRole (as a quintptr). CBaseTreeCtrl lets derived trees move items
// by drag and drop under the control of four hooks; a moved item takes its
// whole subtree with it.
#include <QTreeWidget>

#include "controls/BaseWnd.h"

// Role under which list and tree items keep their object.
constexpr int kItemDataRole = Qt::UserRole;

// A list in report form (rows and columns, no tree).
class CBaseListCtrl : public QTreeWidget, public CBaseWnd {
    Q_OBJECT
public:
    explicit CBaseListCtrl(QWidget* parent = nullptr);
};

class CBaseTreeCtrl : public QTreeWidget, public CBaseWnd {
    Q_OBJECT
public:
    explicit CBaseTreeCtrl(QWidget* parent = nullptr);

    void SetDragEnabled(bool on);
    bool DragEnabled() const { return dragEnabled_; }

    // 0 for no item or a leaf; else deletes every child and returns 1.
    int DeleteChildItems(QTreeWidgetItem* item);
    // Expands the item and every descendant (all items for null); returns 1.
    int ExpandAll(QTreeWidgetItem* item);
    // The first item, roots in order and each subtree in pre-order, whose data is the pointer.
    QTreeWidgetItem* FindItemByData(const void* data) const;
    QTreeWidgetItem* SelectItemByData(const void* data);
    void* GetSelectedItemData(QTreeWidgetItem** item = nullptr) const;
    static void SetItemObject(QTreeWidgetItem* item, const void* data);
    static void* ItemObject(const QTreeWidgetItem* item);

    // Starts a drag of the item; false when dragging is off or CanDrag refuses.
    bool BeginDrag(QTreeWidgetItem* item);
    // Ends the drag on the target (null: the top level). The item moves with its
    // children to the end of the target's children unless the target is the
    // item itself or below it, or AcceptMove refuses. Returns the moved item.
    QTreeWidgetItem* DropOn(QTreeWidgetItem* target);
    QTreeWidgetItem* DraggedItem() const { return dragged_; }

protected:
    virtual void OnDragEnd() {}
    virtual bool CanDrag(QTreeWidgetItem*) { return true; }
    virtual bool CanDropOn(QTreeWidgetItem*) { return true; }
    virtual bool AcceptMove(QTreeWidgetItem* dragged, QTreeWidgetItem* newParent) { return true; }

    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool dragEnabled_ = false;
    QTreeWidgetItem* dragged_ = nullptr;
    QTreeWidgetItem* dropTarget_ = nullptr;
};
