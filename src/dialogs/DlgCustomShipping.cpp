/*
 * Lets the user type one shipping amount or item cost for a list of auctions. exec() runs
 * OnInitDialog once, which either fills and preselects the editable drop-down or ends the dialog
 * at once. OnOK parses the text with the itemdlg helpers and applies it to every auction. It keeps
 * the dialog open on an invalid amount or a failed apply.
 */
#include "dialogs/DlgCustomShipping.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AuctionItem.h"
#include "core/QVArray.h"
#include "core/Syncronize.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/ItemDialogLogic.h"

namespace {
// Shown when ApplyItemCost or ApplyShipping reports failure; the dialog stays open for another
// try.
constexpr const char* kLockFailed = "The auctions are in use by the program right now; nothing was changed. Please try again.";

bool SameCurrency(const std::vector<CAuctionItem*>& auctions) {
    // The currencies are read under the items lock, and each one is compared with the first
    // auction's; the caller makes sure the list is not empty.
    ScopedGlobalLock lock(LOCK_ITEMS);
    for (const CAuctionItem* a : auctions)
        if (a->GetCurrencyId() != auctions.front()->GetCurrencyId())
            return false;
    return true;
}
}  // namespace

CDlgCustomShipping::CDlgCustomShipping(int mode, std::vector<CAuctionItem*> auctions, QWidget* parent)
    : CBaseDialog(IDD, parent), mode_(mode), auctions_(std::move(auctions)) {
    setWindowTitle(mode_ == kItemCost ? tr("Item Cost") : tr("Custom shipping"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    label_ = new QLabel(mode_ == kItemCost ? tr("Item Cost") : tr("Shipping"), this);
    label_->setObjectName("1186");
    row->addWidget(label_);
    combo_ = new QComboBox(this);
    combo_->setObjectName("1582");
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->lineEdit()->setMaxLength(20);
    label_->setBuddy(combo_);
    row->addWidget(combo_, 1);
    top->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgCustomShipping::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(300, 100);
}

bool CDlgCustomShipping::OnInitDialog() {
    // Set first, so exec() does not run this again after a caller already has.
    initDone_ = true;
    if (auctions_.empty()) {
        reject();
        return false;
    }
    // Item cost needs no currency check and no preset entries, only an initial text.
    if (mode_ == kItemCost) {
        combo_->setEditText(QString::fromStdString(itemdlg::InitialItemCostText(auctions_)));
        combo_->lineEdit()->selectAll();
        combo_->setFocus();
        return true;
    }
    // Only shipping for more than one auction needs a common currency; a mismatch gives a warning
    // and cancels the dialog.
    if (auctions_.size() > 1 && !SameCurrency(auctions_)) {
        ShowDialogMessage(parentWidget(), tr(kDifferentCurrencies), DialogMessageKind::Warning);
        reject();
        return false;
    }
    for (const std::string& entry : itemdlg::ShippingEntries()) combo_->addItem(QString::fromStdString(entry));
    int shipping;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        // Only the first auction's shipping seeds the box, read under the items lock.
        shipping = auctions_.front()->shippingCost;
    }
    const QString text = QString::fromStdString(itemdlg::InitialShippingText(shipping));
    const int index = combo_->findText(text);
    // A value that matches a preset entry selects that entry; otherwise the text goes into the
    // edit field as it is.
    if (index >= 0)
        combo_->setCurrentIndex(index);
    else
        combo_->setEditText(text);
    combo_->lineEdit()->selectAll();
    combo_->setFocus();
    return true;
}

int CDlgCustomShipping::exec() {
    if (!initDone_ && !OnInitDialog())
        return QDialog::Rejected;
    return CBaseDialog::exec();
}

void CDlgCustomShipping::OnOK() {
    const std::string text = combo_->currentText().trimmed().toStdString();
    int value = 0;
    bool valid;
    // An empty box is valid and applies 0.
    if (mode_ == kItemCost)
        valid = text.empty() || itemdlg::ParseAmountCents(text, &value);
    else
        valid = text.empty() || itemdlg::ShippingValueOf(text, &value);
    if (!valid) {
        ShowDialogMessage(this, tr(kNotValid), DialogMessageKind::Warning);
        combo_->setFocus();
        return;
    }
    const bool applied = mode_ == kItemCost ? itemdlg::ApplyItemCost(auctions_, value)
                                            : itemdlg::ApplyShipping(auctions_, value);
    // On failure the warning is shown, and the dialog stays open with the text as typed.
    if (!applied) {
        ShowDialogMessage(this, tr(kLockFailed), DialogMessageKind::Warning);
        return;
    }
    QDialog::accept();
}
