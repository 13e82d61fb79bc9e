/*
 * Supplies the import host's defaults: the group dialog makes new groups, the program's manager is
 * the auction list, and one static host is shared.
 */
#include "dialogs/ImportHost.h"

#include "dialogs/DlgGroup.h"
#include "engine/ManagerAuctions.h"

int ImportHost::NewGroup(QWidget* parent) {
    CDlgGroup dialog(0, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.GroupId() : 0;
}

CManagerAuctions* ImportHost::Auctions() {
    return GetManagerAuctions();
}

ImportHost& ImportHost::Default() {
    static ImportHost host;
    return host;
}
