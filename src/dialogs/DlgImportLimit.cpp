/*
 * Asks how much of a browser-supplied search page to import, and writes the answer into the
 * caller's ExternalCommandRecord: count 0 for the current page, otherwise the number typed, plus
 * the bid group picked. The typed number is remembered as DefaultImportLimit. Both OK and Cancel
 * store the "do not show again" choice through SetOnImportAlert. New bid groups are created
 * through the ImportHost, using the default host when none is passed.
 */
#include "dialogs/DlgImportLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "core/SettingsStore.h"
#include "dialogs/ImportCombos.h"
#include "dialogs/ImportHost.h"

namespace {
constexpr const char* kOptions = "Options";
// Upper bound for the count field; its seven digits set the field's maximum length.
constexpr int kMaxCount = 1000000;
}  // namespace

// Updates the running value and the stored setting together, so both hold the same number.
void SetOnImportAlert(int value) {
    TheGlobals().onImportAlert = value;
    WriteSettingInt("Options\\Advanced", "OnImportAlert", value);
}

CDlgImportLimit::CDlgImportLimit(ExternalCommandRecord* record, int groupId, QWidget* parent,
                                 ImportHost* host)
    : CBaseDialog(IDD, parent), record_(record), host_(host ? host : &ImportHost::Default()) {
    setWindowTitle(tr("Import"));
    auto* top = new QVBoxLayout(this);
    currentPage_ = new QRadioButton(tr("Import &current page"), this);
    currentPage_->setObjectName("1447");
    number_ = new QRadioButton(tr("&Number of acutions to import"), this);
    number_->setObjectName("1446");
    count_ = new QLineEdit(this);
    count_->setObjectName("1445");
    count_->setValidator(new QIntValidator(1, kMaxCount, count_));
    count_->setMaxLength(7);
    top->addWidget(currentPage_);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(number_);
    numberRow->addWidget(count_);
    top->addLayout(numberRow);
    auto* groupRow = new QHBoxLayout;
    groups_ = new QComboBox(this);
    groups_->setObjectName("1044");
    auto* newGroup = new QPushButton(tr("Add &new bid group"), this);
    newGroup->setObjectName("1303");
    newGroup->setAutoDefault(false);
    groupRow->addWidget(groups_, 1);
    groupRow->addWidget(newGroup);
    top->addLayout(groupRow);
    doNotShow_ = new QCheckBox(tr("&Do not show this message again"), this);
    doNotShow_->setObjectName("1259");
    top->addWidget(doNotShow_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgImportLimit::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgImportLimit::reject);
    connect(newGroup, &QPushButton::clicked, this, &CDlgImportLimit::OnNewGroup);
    // The count field is editable only while the number option is chosen.
    connect(number_, &QRadioButton::toggled, count_, &QLineEdit::setEnabled);

    // number_ starts unchecked, so no toggled signal fires here, and the field has to be disabled
    // explicitly.
    currentPage_->setChecked(true);
    count_->setEnabled(false);
    // Prefills the last limit used, or 50 when none was stored.
    count_->setText(QString::number(ReadSettingInt(kOptions, "DefaultImportLimit", kDefaultLimit)));
    FillGroupCombo(groups_, groupId, true);
    raise();
}

void CDlgImportLimit::OnNewGroup() {
    const int id = host_->NewGroup(this);
    // An id of 0 means no group was made; otherwise the combo is refilled with the new group
    // selected.
    if (id != 0)
        FillGroupCombo(groups_, id, true);
}

void CDlgImportLimit::StoreAlertChoice() {
    // Ticked stores 0 (do not ask again); unticked stores 1.
    SetOnImportAlert(doNotShow_->isChecked() ? 0 : 1);
}

void CDlgImportLimit::accept() {
    bool ok = false;
    const int count = count_->text().toInt(&ok);
    // An empty, non-numeric or zero count keeps the dialog open only in number mode. For example,
    // "0" with the number option chosen selects the field for correction.
    if (number_->isChecked() && (!ok || count <= 0)) {
        count_->setFocus();
        count_->selectAll();
        return;
    }
    record_->count = number_->isChecked() ? count : 0;
    record_->bidGroup = SelectedGroupId(groups_);
    // Saved as the new default whenever the text is a positive number, even in current-page mode.
    // With current page chosen and "120" in the field, the record gets count 0 and the setting
    // becomes 120.
    if (ok && count > 0)
        WriteSettingInt(kOptions, "DefaultImportLimit", count);
    StoreAlertChoice();
    CBaseDialog::accept();
}

void CDlgImportLimit::reject() {
    // Cancel still records the "do not show" choice but leaves the record untouched.
    StoreAlertChoice();
    CBaseDialog::reject();
}
