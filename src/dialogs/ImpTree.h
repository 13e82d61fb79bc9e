#pragma once
// The search favourites as a tree: folders with their links. Only links can
// be dragged, and only onto folders; a drop moves the link into the folder.
#include <memory>
#include <vector>

#include "controls/BaseTreeCtrl.h"
#include "core/ImportRecords.h"

class CImpTree : public CBaseTreeCtrl {
    Q_OBJECT
public:
    static constexpr int IDC = 1564;
    static constexpr int kFolderImage = 31;
    static constexpr int kLinkImage = 1;

    explicit CImpTree(QWidget* parent = nullptr);

    // Shows the search favourites: those at the top level in list order,
    // then each other one under its folder. An entry whose folder is missing,
    // is no folder or is not shown yet goes to the top with Parent 0. Returns
    // true when a Parent was changed so.
    bool Fill(std::vector<std::unique_ptr<CFavourite>>& favourites);
    // Adds the entry as the last child of its folder (the top level without one).
    QTreeWidgetItem* InsertFavourite(CFavourite* favourite);
    // The image number an item shows.
    static int ImageOf(const QTreeWidgetItem* item);

signals:
    void deletePressed();
    // A link was moved into a folder.
    void moved();

protected:
    bool CanDrag(QTreeWidgetItem* item) override;
    bool CanDropOn(QTreeWidgetItem* target) override;
    bool AcceptMove(QTreeWidgetItem* dragged, QTreeWidgetItem* newParent) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidgetItem* MakeItem(CFavourite* favourite);
};
