/*
 * Lets the user pick a bid group for auctions through a combo whose first, empty entry carries id
 * 0 for no group. A check box says whether the choice also goes to auctions without a group.
 * accept stores both into fields read through GroupId and ApplyToAll.
 */
#include "dialogs/DlgGroupBrow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "core/GroupItem.h"

CDlgGroupBrow::CDlgGroupBrow(QWidget* parent, int groupId) : CBaseDialog(IDD, parent), groupId_(groupId) {
    setWindowTitle(tr("Set Group"));
    auto* top = new QVBoxLayout(this);
    combo_ = new QComboBox(this);
    combo_->setObjectName("1044");
    apply_ = new QCheckBox(tr("&Apply to all without group"), this);
    apply_->setObjectName("1597");
    top->addWidget(combo_);
    top->addWidget(apply_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgGroupBrow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The groups, with an empty first entry for "no group".
    combo_->addItem(QString(), 0);
    // Each entry stores its group id as item data. If no group matches groupId, the empty first
    // entry stays selected.
    const CGroupManager& groups = GetGroupManager();
    for (int i = 0; i < groups.GetSize(); ++i) {
        const CGroupItem* g = groups.GetGroupAt(i);
        combo_->addItem(QString::fromStdString(g->name), g->id);
        if (g->id == groupId)
            combo_->setCurrentIndex(combo_->count() - 1);
    }
}

void CDlgGroupBrow::accept() {
    // currentIndex is -1 only for an empty combo; that case is read as 0, no group.
    groupId_ = combo_->currentIndex() >= 0 ? combo_->currentData().toInt() : 0;
    applyToAll_ = apply_->isChecked();
    QDialog::accept();
}
