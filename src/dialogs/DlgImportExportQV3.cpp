/*
 * Drives one dialog in three modes: settings export, settings import, and a custom import of
 * auction numbers. In both settings modes the list rows come from kSettingsEntryNames, and their
 * ticks form a SettingsChoice. Export writes the chosen entries to a working file and then copies
 * that file to the target. Import first copies the chosen file onto the working file
 * (ChooseImportFile), ticks what it holds, and reads from it on OK. Custom mode hides the list,
 * shows kCustomImportSample, and passes the auctions read from a text file to the auction manager.
 * OK runs the mode's action and then always closes the dialog as accepted.
 */
#include "dialogs/DlgImportExportQV3.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>

#include "controls/FileChooser.h"
#include "controls/WaitCursor.h"
#include "core/Globals.h"
#include "core/ItemRecords.h"
#include "core/QVArray.h"
#include "dialogs/DialogMessages.h"
#include "engine/ManagerAlerts.h"
#include "engine/ManagerAuctions.h"

// Plain-text sample of the file layouts, shown as the label in custom mode only.
const char* const kCustomImportSample =
    "Sample file formats\nImport auctions only:\nAuction Number;\n5423652323456\n3454345678999\n\nImport "
    "auctions and set bids:\nAuction number; price;ebay user;snipe time in seconds;\n(use default ebay user if "
    "not set)(use default snipe time if not set)\n\n012648972354;10.55;buyera;15\n012656972555;40.00;buyerb;"
    "bidnow\n018590131785;50.00;buyera\n034566925124;120.00\n";

namespace {
constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";

// Returns an empty string when the chooser is cancelled, which every caller treats as "do
// nothing".
QString ChooseFile(QWidget* parent, bool save) {
    CFileChooser chooser;
    chooser.Init(save, "txt", QString(), kTextFilter, 1);
    return chooser.DoModal(parent) ? chooser.GetPathName() : QString();
}
}  // namespace

CDlgImportExportQV3::CDlgImportExportQV3(int mode, int bidGroup, QWidget* parent)
    : CResDialog(IDD, parent), mode_(mode), bidGroup_(bidGroup) {
    auto* top = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("1569");
    // One checkable row per entry name, in order; Ticked and SetTicked rely on row i standing for
    // entry i. Export starts with every row ticked, the other modes with none.
    for (const char* name : kSettingsEntryNames) {
        auto* row = new QListWidgetItem(tr(name), list_);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(mode_ == MODE_EXPORT ? Qt::Checked : Qt::Unchecked);
    }
    top->addWidget(list_, 1);
    sample_ = new QLabel(QString::fromLatin1(kCustomImportSample), this);
    sample_->setObjectName("1004");
    sample_->setTextFormat(Qt::PlainText);
    top->addWidget(sample_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("IDCANCEL");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgImportExportQV3::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgImportExportQV3::reject);

    // In custom mode the list is still filled, but it is hidden and disabled.
    const bool custom = mode_ == MODE_CUSTOM;
    list_->setVisible(!custom);
    list_->setEnabled(!custom);
    sample_->setVisible(custom);
    if (custom)
        buttons->button(QDialogButtonBox::Ok)->setText(tr("Import"));
    setWindowTitle(mode_ == MODE_IMPORT   ? tr("Quorvane 3 - Import")
                   : mode_ == MODE_EXPORT ? tr("Quorvane 3 - Export")
                                          : tr("Quorvane 3 - Custom import"));
    resize(320, custom ? 360 : 280);
}

bool CDlgImportExportQV3::ChooseImportFile() {
    const QString path = ChooseFile(parentWidget(), false);
    if (path.isEmpty())
        return false;
    std::string error;
    // The chosen file replaces the working file that Import later reads. On failure the error is
    // shown and true is still returned, so only a cancel yields false, and the ticks stay as they
    // were.
    if (!CopySettingsFile(path.toStdString(), SettingsWorkingFile(), &error)) {
        ShowDialogMessage(this, tr("Unable to open file %1").arg(path), DialogMessageKind::Error);
        return true;
    }
    // Ticks exactly the entries found in the copied file.
    SetTicked(EntriesInSettingsExport());
    return true;
}

SettingsChoice CDlgImportExportQV3::Ticked() const {
    SettingsChoice ticked{};
    // Reads rows 0 to SE_COUNT-1, so the list must hold at least that many rows.
    for (int i = 0; i < SE_COUNT; ++i) ticked[i] = list_->item(i)->checkState() == Qt::Checked;
    return ticked;
}

void CDlgImportExportQV3::SetTicked(const SettingsChoice& ticked) {
    for (int i = 0; i < SE_COUNT; ++i) list_->item(i)->setCheckState(ticked[i] ? Qt::Checked : Qt::Unchecked);
}

void CDlgImportExportQV3::accept() {
    // Any mode other than export or import falls through to the custom import, and the dialog
    // closes as accepted even when the action did nothing.
    if (mode_ == MODE_EXPORT)
        Export();
    else if (mode_ == MODE_IMPORT)
        Import();
    else
        CustomImport();
    CResDialog::accept();
}

void CDlgImportExportQV3::Export() {
    const QString target = ChooseFile(this, true);
    if (target.isEmpty())
        return;
    CGlobals* globals = GetGlobalsPtr();
    // Without globals nothing is written and no message is shown.
    if (!globals)
        return;
    std::string error;
    {
        CWaitCursor wait;
        WriteSettingsExport(*globals, Ticked(), GetManagerAlerts());
        if (CopySettingsFile(SettingsWorkingFile(), target.toStdString(), &error))
            return;
    }
    ShowDialogMessage(this, tr("Unable to create file %1").arg(target), DialogMessageKind::Error);
}

void CDlgImportExportQV3::Import() {
    CGlobals* globals = GetGlobalsPtr();
    if (!globals)
        return;
    CWaitCursor wait;
    // Reads the working file using the current ticks; alertsImported_ copies the result's flag for
    // AlertsImported.
    importResult_ = ImportSettingsExport(*globals, Ticked(), GetManagerAlerts());
    alertsImported_ = importResult_.alertsImported;
}

void CDlgImportExportQV3::CustomImport() {
    const QString path = ChooseFile(this, false);
    if (path.isEmpty())
        return;
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in) {
        ShowDialogMessage(this, tr("Unable to open file %1").arg(path), DialogMessageKind::Error);
        return;
    }
    auto items = ReadCustomAuctionList(in, bidGroup_);
    // Set before the empty check, so a file with no auctions reports 0. It is also set when no
    // auction manager exists to receive the items.
    handedOver_ = static_cast<int>(items.size());
    if (items.empty())
        return;
    CQVArray list(true);
    // Each item is released from its unique_ptr here, so the items vector no longer owns them when
    // it is destroyed.
    for (auto& item : items) list.Add(item.release());
    if (CManagerAuctions* manager = GetManagerAuctions())
        manager->AddItemsForDefaultUser(list);
}
