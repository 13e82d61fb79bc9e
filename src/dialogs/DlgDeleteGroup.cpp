/*
 * Asks how to delete a bid group and then carries out the deletion. The constructor only builds
 * the controls. OnInitDialog fills them from the group manager's summary, and exec runs it when
 * the caller has not already done so. OK, and any other accept, goes to OnOK, which turns the
 * radio buttons into a DeleteGroupChoice, calls DeleteGroup and emits groupAboutToBeFreed through
 * its callback. Callers then read DeletedGroup, DeletedAuctions and Outcome.
 */
#include "dialogs/DlgDeleteGroup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/GroupItem.h"
#include "core/QVArray.h"
#include "engine/ManagerAuctions.h"

CDlgDeleteGroup::CDlgDeleteGroup(int groupId, QWidget* parent, CManagerAuctions* auctions)
    : CBaseDialog(IDD, parent), groupId_(groupId), auctions_(auctions ? auctions : GetManagerAuctions()) {
    setWindowTitle(tr("Delete Group ?"));
    auto* top = new QVBoxLayout(this);
    question_ = new QLabel(this);
    question_->setObjectName("1186");
    question_->setWordWrap(true);
    // Plain text, so a group name that contains markup shows exactly as typed.
    question_->setTextFormat(Qt::PlainText);
    top->addWidget(question_);
    groupOnly_ = new QRadioButton(tr("Delete &group only "), this);
    groupOnly_->setObjectName("1274");
    auctionsOnly_ = new QRadioButton(tr("Delete all &auctions in group only"), this);
    auctionsOnly_->setObjectName("1279");
    both_ = new QRadioButton(tr("Delete group a&nd all auctions in group"), this);
    both_->setObjectName("1275");
    for (QRadioButton* b : {groupOnly_, auctionsOnly_, both_}) top->addWidget(b);
    auto* box = new QGroupBox(tr("Group status"), this);
    auto* boxLayout = new QVBoxLayout(box);
    status_ = new QLabel(box);
    status_->setObjectName("1280");
    status_->setTextFormat(Qt::PlainText);
    boxLayout->addWidget(status_);
    top->addWidget(box);
    auto* warningRow = new QHBoxLayout;
    warningIcon_ = new QLabel(this);
    warningIcon_->setObjectName("1276");
    warningIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    warning_ = new QLabel(tr("Warning there are pending bids in group."), this);
    warning_->setObjectName("1278");
    warningRow->addWidget(warningIcon_);
    warningRow->addWidget(warning_, 1);
    top->addLayout(warningRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgDeleteGroup::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool CDlgDeleteGroup::OnInitDialog() {
    initDone_ = true;
    std::string text;
    CQVArray members(false);
    GroupSummary summary{};
    // One call fills the status text, the member list and the counters; a null result means no
    // group has this id.
    CGroupItem* group = GetGroupManager().GetGroupSummary(groupId_, &text, 512, false, &members, &summary);
    if (!group) {
        reject();
        return false;
    }
    const QString name = QString::fromStdString(group->name);
    question_->setText(tr("Are you sure you want to delete group (%1) or auctions in group?").arg(name));
    // Group only is preselected because it is the one choice that stays enabled when the group has
    // no auctions.
    groupOnly_->setChecked(true);
    status_->setText(QString::fromStdString(text));
    const bool hasAuctions = members.GetSize() > 0;
    auctionsOnly_->setEnabled(hasAuctions);
    both_->setEnabled(hasAuctions);
    warningIcon_->setVisible(summary.pendingBids > 0);
    warning_->setVisible(summary.pendingBids > 0);
    setWindowTitle(tr("Delete Group (%1)?").arg(name));
    return true;
}

int CDlgDeleteGroup::exec() {
    // initDone_ stops exec from filling the dialog a second time after the caller has already run
    // OnInitDialog.
    if (!initDone_ && !OnInitDialog())
        return QDialog::Rejected;
    return CBaseDialog::exec();
}

void CDlgDeleteGroup::OnOK() {
    deleteAuctions_ = both_->isChecked() || auctionsOnly_->isChecked();
    deleteGroup_ = both_->isChecked() || groupOnly_->isChecked();
    // both_ is tested first; when neither of the other two is checked, the result falls back to
    // deleting the group only.
    const DeleteGroupChoice choice = both_->isChecked()           ? DELETE_GROUP_AND_AUCTIONS
                                     : auctionsOnly_->isChecked() ? DELETE_AUCTIONS_ONLY
                                                                  : DELETE_GROUP_ONLY;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without an auction manager no deletion runs and outcome_ keeps its default, although the
    // flags are set and the dialog is still accepted.
    if (auctions_)
        outcome_ = DeleteGroup(GetGroupManager(), *auctions_, groupId_, choice,
                               [this](int id) { emit groupAboutToBeFreed(id); });
    QApplication::restoreOverrideCursor();
    // Calls QDialog::accept rather than accept, because the override calls OnOK and would run the
    // deletion again.
    QDialog::accept();
}
