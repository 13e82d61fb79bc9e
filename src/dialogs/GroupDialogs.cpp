/*
 * Opens the group edit and delete dialogs modally for the bid groups pane and passes the pane's
 * callbacks into them.
 */
#include "dialogs/GroupDialogs.h"

#include "dialogs/DlgDeleteGroup.h"
#include "dialogs/DlgGroup.h"
#include "dialogs/DlgGroupPageMain.h"

int CGroupDialogs::EditGroup(int groupId, QWidget* parent) {
    CDlgGroup dlg(groupId, parent);
    dlg.MainPage()->onBidsPlaced = bidsPlaced;
    // Returns the dialog's group id after OK (a new group's id when groupId was 0) and 0 when
    // cancelled.
    return dlg.exec() == QDialog::Accepted ? dlg.GroupId() : 0;
}

bool CGroupDialogs::DeleteGroup(int groupId, QWidget* parent, bool* groupDeleted) {
    CDlgDeleteGroup dlg(groupId, parent);
    // Connected only when set; the lambda reads the member when it fires.
    if (groupAboutToBeFreed)
        QObject::connect(&dlg, &CDlgDeleteGroup::groupAboutToBeFreed, &dlg,
                         [this](int id) { groupAboutToBeFreed(id); });
    const bool ok = dlg.exec() == QDialog::Accepted;
    // A cancel always reports false, whatever the dialog holds.
    if (groupDeleted)
        *groupDeleted = ok && dlg.DeletedGroup();
    return ok;
}
