#include "dialogs/GroupDialogs.h"

#include "dialogs/DlgDeleteGroup.h"
#include "dialogs/DlgGroup.h"
#include "mainwindow/GroupView.h"

int CGroupDialogs::EditGroup(int groupId, QWidget* parent) {
    CDlgGroup dlg(groupId, parent);
    return dlg.exec() == QDialog::Accepted ? dlg.GroupId() : 0;
}

bool CGroupDialogs::DeleteGroup(int groupId, QWidget* parent, bool* groupDeleted) {
    CDlgDeleteGroup dlg(groupId, parent);
    if (pane_)
        QObject::connect(&dlg, &CDlgDeleteGroup::groupAboutToBeFreed, pane_, &CGroupViewDialog::GroupFreed);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (groupDeleted)
        *groupDeleted = ok && dlg.DeletedGroup();
    return ok;
}
