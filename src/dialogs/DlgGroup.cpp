/*
 * Creates or edits a bid group through a name field above a property sheet. The sheet holds the
 * main page and, when an alert manager is running, an alert page. OnInitDialog runs once from
 * exec: it loads the group through the main page and copies its name and refresh interval. OnOK
 * takes the main page's controls into that page's fields and checks the name. Then, holding the
 * lists lock and the group list lock, it creates the group if needed and writes every setting.
 * After the locks are released it notes the change and reschedules refreshing when the interval
 * moved.
 */
#include "dialogs/DlgGroup.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/DropDown.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/Syncronize.h"
#include "dialogs/DlgGroupPageMain.h"
#include "dialogs/DlgMultipleBid.h"
#include "dialogs/DlgSettingAlert.h"
#include "dialogs/GroupLogic.h"
#include "engine/ManagerAlerts.h"
#include "engine/ManagerAuctions.h"

CDlgGroup::CDlgGroup(int groupId, QWidget* parent, MultipleBidHost* host, CManagerAuctions* auctions)
    : CBaseDialog(IDD, parent), groupId_(groupId), host_(host), auctions_(auctions) {
    setWindowTitle(tr("Add Bid Group"));
    auto* top = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName("1011");
    name_->setMaxLength(static_cast<int>(kGroupNameMax));
    auto* label = new QLabel(tr("Group &Name:"), this);
    label->setBuddy(name_);
    nameRow->addWidget(label);
    nameRow->addWidget(name_, 1);
    top->addLayout(nameRow);
    sheet_ = new CBasePropertySheet(this);
    mainPage_ = new CDlgGroupPageMain(sheet_, host, auctions);
    sheet_->addTab(mainPage_, mainPage_->windowTitle());
    top->addWidget(sheet_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Stays 0 while no group is loaded, that is for a new group until OK creates it.
int CDlgGroup::GroupId() const {
    return group_ ? group_->id : 0;
}

void CDlgGroup::OnInitDialog() {
    initDone_ = true;
    // A null result means a new group; group_ stays null until OnOK.
    group_ = mainPage_->LoadGroup(groupId_, true);
    // The alert page works on its own copy of the group's alert settings
    // (all off for a new group); OK writes the copy back.
    if (CManagerAlerts* alerts = GetManagerAlerts()) {
        alertPage_ = new CDlgAlertPage(group_ ? group_->alertOptions : CAlertOptions(), &alerts->Row(0),
                                       &TheGlobals(), sheet_);
        sheet_->addTab(alertPage_, tr("Alerts"));
    }
    if (!group_)
        return;
    setWindowTitle(tr("Group properties"));
    name_->setText(QString::fromStdString(group_->name));
    // Kept so OnOK can tell whether the refresh interval changed; it stays 0 for a new group.
    loadedInterval_ = group_->refreshInterval;
}

int CDlgGroup::exec() {
    if (!initDone_)
        OnInitDialog();
    return CBaseDialog::exec();
}

bool CDlgGroup::OnOK() {
    mainPage_->SaveGroup();
    bool changed = false;
    // NormalizeGroupName sets changed when it had to alter the text.
    const std::string name = NormalizeGroupName(name_->text().toStdString(), &changed);
    if (changed) {
        // Shown corrected so the user sees what will be stored.
        name_->setText(QString::fromStdString(name));
        // When no host was given, a default host on the stack shows the message.
        MultipleBidHost fallback;
        (host_ ? host_ : &fallback)
            ->Message(this, tr("The group name was put on one line and shortened to %1 characters at most. "
                               "Please check it and press OK again.")
                                .arg(kGroupNameMax));
        // Returning false leaves the dialog open with nothing written to the group.
        return false;
    }
    {
        // The lists lock is taken before the group list lock, and the group is created only here,
        // so cancelling never adds one.
        ScopedGlobalLock lists(LOCK_LISTS);
        auto groupLock = GetGroupManager().ListLock();
        if (!group_)
            group_ = GetGroupManager().AddGroup();
        if (alertPage_)
            group_->SetAlertSettings(&alertPage_->Options());
        group_->name = name;
        group_->winningLimit = mainPage_->winLimit;
        group_->refreshInterval = mainPage_->refreshInterval;
        group_->colour = mainPage_->colour;
    }
    // Called after both locks are released at the end of the block.
    GetGroupManager().NoteChanged();
    CManagerAuctions* manager = auctions_ ? auctions_ : GetManagerAuctions();
    // Example: an interval loaded as 10 and saved as 5 reschedules; a new group saved with 0 does
    // not.
    if (manager && group_->refreshInterval != loadedInterval_)
        manager->RescheduleRefresh(group_);
    QDialog::accept();
    return true;
}
