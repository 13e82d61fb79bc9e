/*
 * Builds the confirmation list over the job's items and keeps the status line in step with the
 * check boxes. Check All, Flag All and No Fixed Price act on job_->items through the import-logic
 * helpers and then redraw the list. Ticks made in the list itself arrive through
 * importFlagsChanged. OnInitDialog must run before the dialog is used, since it cleans the item
 * texts and hands the items to the list. Column widths are saved on both OK and Cancel, but only
 * OK writes the blocked-seller choice back into the job.
 */
#include "dialogs/DlgImportConfirm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/ControlUtils.h"
#include "dialogs/ImportConfirmLogic.h"
#include "dialogs/ImportListGtrl.h"

namespace {
// Settings section shared by the saved dialog size and the saved column widths.
constexpr const char* kViewSection = "Views\\Import";

// The numeric id becomes the object name, matching the numbered names given to the status label
// and the buttons.
QCheckBox* Box(int id, const char* text, QWidget* parent) {
    auto* box = new QCheckBox(QObject::tr(text), parent);
    box->setObjectName(QString::number(id));
    return box;
}
}  // namespace

CDlgImportConfirm::CDlgImportConfirm(CImportItems* job, QWidget* parent)
    : CResDialog(IDD, parent), job_(job) {
    setWindowTitle(tr("Would you like to import auctions?"));
    auto* top = new QVBoxLayout(this);
    list_ = new CImportListGtrl(this);
    list_->InsertImportColumns();
    top->addWidget(list_, 1);
    status_ = new QLabel(this);
    status_->setObjectName("1424");
    status_->setTextFormat(Qt::PlainText);
    top->addWidget(status_);
    auto* boxes = new QGridLayout;
    checkAll_ = Box(1579, "Check All", this);
    flagAll_ = Box(1580, "Flag All", this);
    blockSellers_ = Box(1454, "Exclude &Blocked Sellers", this);
    noFixed_ = Box(1443, "&No Fixed Price Items", this);
    boxes->addWidget(checkAll_, 0, 0);
    boxes->addWidget(flagAll_, 0, 1);
    boxes->addWidget(blockSellers_, 1, 0);
    boxes->addWidget(noFixed_, 1, 1);
    top->addLayout(boxes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("IDCANCEL");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgImportConfirm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgImportConfirm::reject);

    connect(list_, &CImportListGtrl::importFlagsChanged, this, &CDlgImportConfirm::UpdateStatus);
    connect(checkAll_, &QCheckBox::clicked, this, [this](bool on) {
        SetAllImportFlags(job_->items, on);
        list_->RedrawAll();
        UpdateStatus();
    });
    connect(noFixed_, &QCheckBox::clicked, this, [this](bool on) {
        ApplyNoFixedPrice(job_->items, on);
        list_->RedrawAll();
        UpdateStatus();
    });
    // Flag marks are only redrawn; unlike the other two boxes, this handler does not refresh the
    // status line.
    connect(flagAll_, &QCheckBox::clicked, this, [this](bool on) {
        SetAllFlagMarks(job_->items, on);
        list_->RedrawAll();
    });
    resize(680, 420);
}

void CDlgImportConfirm::OnInitDialog() {
    CResDialog::OnInitDialog();
    setMinimumSize(400, 260);
    EnableSaveRestore(kViewSection, "Size");
    LoadHeaderWidths(list_->horizontalHeader(), kViewSection, "Grid");
    // Texts are cleaned before SetItems, so the list shows the cleaned values from the start.
    for (auto& item : job_->items) CleanImportItemTexts(*item);
    list_->SetItems(&job_->items);
    blockSellers_->setChecked(job_->blockSeller != 0);
    // setChecked emits no clicked signal, so this only shows the box ticked and leaves the items'
    // import flags as they came in.
    checkAll_->setChecked(true);
    UpdateStatus();
}

void CDlgImportConfirm::UpdateStatus() {
    status_->setText(QString::fromStdString(FormatImportStatus(*job_)));
}

void CDlgImportConfirm::SaveWidths() {
    SaveHeaderWidths(list_->horizontalHeader(), kViewSection, "Grid");
}

void CDlgImportConfirm::accept() {
    SaveWidths();
    // Only OK copies the box back into the job; Cancel leaves blockSeller as it was.
    job_->blockSeller = blockSellers_->isChecked() ? 1 : 0;
    CResDialog::accept();
}

void CDlgImportConfirm::reject() {
    SaveWidths();
    CResDialog::reject();
}
