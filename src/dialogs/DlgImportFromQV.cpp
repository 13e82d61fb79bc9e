/*
 * Lets the user choose which previous-version entries to copy, and runs the import on OK. The rows
 * come from kPreviousEntryNames, all ticked at first. Their ticks form the PreviousChoice that is
 * passed to ImportFromPreviousVersion together with the registry store. A store passed in is only
 * borrowed; without one, the dialog creates and owns its own.
 */
#include "dialogs/DlgImportFromQV.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/WaitCursor.h"
#include "core/Globals.h"
#include "dialogs/DialogMessages.h"
#include "platform/RegistryStore.h"

CDlgImportFromQV::CDlgImportFromQV(QWidget* parent, const qv::RegistryStore* store)
    : CResDialog(IDD, parent), store_(store) {
    // ownStore_ keeps the created store alive for the dialog's lifetime, and store_ points at
    // whichever store is in use.
    if (!store_) {
        ownStore_ = std::make_unique<qv::RegistryStore>();
        store_ = ownStore_.get();
    }
    setWindowTitle(tr("Import from Quorvane"));
    auto* top = new QVBoxLayout(this);
    auto* label = new QLabel(tr("&Import from the previous version:"), this);
    top->addWidget(label);
    list_ = new QListWidget(this);
    list_->setObjectName("1569");
    label->setBuddy(list_);
    for (const char* name : kPreviousEntryNames) {
        auto* row = new QListWidgetItem(tr(name), list_);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Checked);
    }
    top->addWidget(list_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("IDCANCEL");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgImportFromQV::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgImportFromQV::reject);
    resize(300, 260);
}

CDlgImportFromQV::~CDlgImportFromQV() = default;

PreviousChoice CDlgImportFromQV::Ticked() const {
    PreviousChoice ticked{};
    // Row i stands for entry i, so the list must hold PE_COUNT rows.
    for (int i = 0; i < PE_COUNT; ++i) ticked[i] = list_->item(i)->checkState() == Qt::Checked;
    return ticked;
}

void CDlgImportFromQV::SetTicked(const PreviousChoice& ticked) {
    for (int i = 0; i < PE_COUNT; ++i) list_->item(i)->setCheckState(ticked[i] ? Qt::Checked : Qt::Unchecked);
}

void CDlgImportFromQV::accept() {
    // Without globals the import is skipped and result_ keeps its earlier value, which the
    // listsLocked check below still reads.
    if (CGlobals* globals = GetGlobalsPtr()) {
        CWaitCursor wait;
        result_ = ImportFromPreviousVersion(*globals, *store_, Ticked());
    }
    // A false listsLocked means the favourites were skipped; that warning comes first, and the
    // completion message is then shown in every case.
    if (!result_.listsLocked)
        ShowDialogMessage(this, tr("The favorites are in use; they were not imported. Please try again."),
                          DialogMessageKind::Warning);
    ShowDialogMessage(this, tr("Import completed."), DialogMessageKind::Information);
    CResDialog::accept();
}
