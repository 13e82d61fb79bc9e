/*
 * Shows the search favourites as a tree whose items carry their favourite object and an image
 * number, and lets the user drag links into folders. Fill and InsertFavourite build their items
 * through MakeItem. A drop is checked by CanDrag and CanDropOn; AcceptMove then changes the link's
 * Parent under the lists lock and emits moved. The Delete key is not handled here but passed on as
 * the deletePressed signal.
 */
#include "dialogs/ImpTree.h"

#include <QKeyEvent>
#include <QStyle>

#include "core/Globals.h"
#include "core/Syncronize.h"

namespace {
// A role of its own keeps the image number beside the favourite object. ImageOf gives -1 for no
// item and 0 for an item that lacks the role.
constexpr int kImageRole = Qt::UserRole + 1;

CFavourite* FavouriteOf(const QTreeWidgetItem* item) {
    return item ? static_cast<CFavourite*>(CBaseTreeCtrl::ItemObject(item)) : nullptr;
}
}  // namespace

CImpTree::CImpTree(QWidget* parent) : CBaseTreeCtrl(parent) {
    setObjectName(QString::number(IDC));
    setHeaderHidden(true);
    SetDragEnabled(true);
}

int CImpTree::ImageOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kImageRole).toInt() : -1;
}

QTreeWidgetItem* CImpTree::MakeItem(CFavourite* favourite) {
    auto* item = new QTreeWidgetItem({QString::fromStdString(favourite->name)});
    SetItemObject(item, favourite);
    const bool folder = favourite->folder != 0;
    item->setData(0, kImageRole, folder ? kFolderImage : kLinkImage);
    item->setIcon(0, style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileLinkIcon));
    item->setToolTip(0, QString::fromStdString(favourite->url));
    return item;
}

bool CImpTree::Fill(std::vector<std::unique_ptr<CFavourite>>& favourites) {
    clear();
    for (const auto& f : favourites)
        if (f->type == IMPORT_SEARCH && f->parent == 0)
            addTopLevelItem(MakeItem(f.get()));
    bool corrected = false;
    // The lock is taken only after the top level is filled. An orphan's Parent is reset only while
    // the lock is held. Otherwise the entry is still shown at the top, but it keeps its Parent and
    // is not counted as corrected.
    ScopedGlobalLock lock(LOCK_LISTS);
    for (const auto& f : favourites) {
        if (f->type != IMPORT_SEARCH || f->parent == 0)
            continue;
        CFavourite* folder = TheGlobals().FindFavourite(IMPORT_SEARCH, f->parent);
        // A folder that comes after its child in the list is not in the tree yet, so that child
        // also lands at the top level.
        QTreeWidgetItem* folderItem = folder && folder->folder ? FindItemByData(folder) : nullptr;
        if (folderItem) {
            folderItem->addChild(MakeItem(f.get()));
            continue;
        }
        if (lock) {
            f->parent = 0;
            corrected = true;
        }
        addTopLevelItem(MakeItem(f.get()));
    }
    return corrected;
}

QTreeWidgetItem* CImpTree::InsertFavourite(CFavourite* favourite) {
    QTreeWidgetItem* item = MakeItem(favourite);
    CFavourite* folder =
        favourite->parent ? TheGlobals().FindFavourite(IMPORT_SEARCH, favourite->parent) : nullptr;
    QTreeWidgetItem* folderItem = folder && folder->folder ? FindItemByData(folder) : nullptr;
    if (folderItem) {
        folderItem->addChild(item);
        // Expanded so that the new entry is visible at once.
        folderItem->setExpanded(true);
    } else {
        addTopLevelItem(item);
    }
    return item;
}

bool CImpTree::CanDrag(QTreeWidgetItem* item) {
    const CFavourite* f = FavouriteOf(item);
    return f && f->folder == 0;
}

bool CImpTree::CanDropOn(QTreeWidgetItem* target) {
    const CFavourite* f = FavouriteOf(target);
    return f && f->folder != 0;
}

bool CImpTree::AcceptMove(QTreeWidgetItem* dragged, QTreeWidgetItem* newParent) {
    CFavourite* link = FavouriteOf(dragged);
    CFavourite* folder = FavouriteOf(newParent);
    if (!link || link->folder || !folder || !folder->folder)
        return false;
    {
        ScopedGlobalLock lock(LOCK_LISTS);
        // Without the lock the move is refused and moved is not emitted.
        if (!lock)
            return false;
        link->parent = folder->ID();
    }
    emit moved();
    return true;
}

void CImpTree::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    CBaseTreeCtrl::keyPressEvent(event);
}
