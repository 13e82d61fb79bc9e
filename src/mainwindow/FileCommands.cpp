/*
 * Each command builds its dialog on the stack over the main window and runs it modally. The
 * exception is the problem report, which stays open on its own and deletes itself when closed.
 * Commands that change auctions or colours then update the grid given at construction.
 */
#include "mainwindow/FileCommands.h"

#include <QWidget>

#include "core/DialogServices.h"
#include "dialogs/DlgAutoShutDown.h"
#include "dialogs/DlgEmailBugReport.h"
#include "dialogs/DlgImport.h"
#include "dialogs/DlgImportExportQV3.h"
#include "dialogs/DlgImportFromQV.h"
#include "dialogs/DlgRestoreFiles.h"
#include "dialogs/DlgStatistics.h"
#include "dialogs/WizardSheet.h"
#include "mainwindow/AuctionGrid.h"
#include "core/MainWindowServices.h"

FileCommands::FileCommands(QWidget* window, CAuctionListGtrl* grid, ImportHost* host)
    : QObject(window), window_(window), grid_(grid), host_(host) {}

void FileCommands::Export(int filterIndex) {
    if (!grid_)
        return;
    // The auction-file formats take the shown auctions.
    const std::vector<CAuctionItem*> shown = grid_->ShownList();
    // Index 5 and up are the two auction-file formats, which get the shown list; the others pass
    // null.
    grid_->ExportGrid(QString(), filterIndex, filterIndex >= 5 ? &shown : nullptr);
}

void FileCommands::Import(int format) {
    CDlgImport dialog(format, currentGroup ? currentGroup() : 0, window_, host_);
    // The dialog only opens when a file was chosen and read.
    if (dialog.ChooseAndRead())
        dialog.exec();
}

void FileCommands::RestoreFromBackup() {
    CDlgRestoreFiles dialog(window_);
    dialog.exec();
}

void FileCommands::ImportExportSettings(int mode) {
    CDlgImportExportQV3 dialog(mode, currentGroup ? currentGroup() : 0, window_);
    // An import cancelled at the file choice opens nothing.
    if (mode == CDlgImportExportQV3::MODE_IMPORT && !dialog.ChooseImportFile())
        return;
    if (dialog.exec() != QDialog::Accepted || !grid_)
        return;
    // After an accepted run, imported alerts recolour the grid, and a custom list that handed
    // auctions over reloads the view.
    if (mode == CDlgImportExportQV3::MODE_IMPORT && dialog.AlertsImported())
        grid_->ApplyGridColours();
    if (mode == CDlgImportExportQV3::MODE_CUSTOM && dialog.HandedOver() > 0)
        grid_->OnGridCommand(GC_RELOAD_VIEW, 0);
}

void FileCommands::ImportFromPrevious() {
    CDlgImportFromQV dialog(window_);
    dialog.exec();
}

void FileCommands::StartBugReport() {
    // A report still packing is brought forward rather than replaced.
    if (bugReport_ && bugReport_->IsPacking()) {
        bugReport_->raise();
        return;
    }
    // The guarded pointer is null once the old dialog has deleted itself, so this only deletes one
    // that is still open.
    delete bugReport_;
    bugReport_ = new CDlgEmailBugReport(window_);
    bugReport_->setAttribute(Qt::WA_DeleteOnClose);
    bugReport_->StartPacking(true);
}

void FileCommands::QuickStartGuide() {
    CWizardSheet guide(window_);
    guide.exec();
}

void FileCommands::LicenseAgreement() {
    CDlgLicenseAgreement dialog(window_);
    dialog.exec();
}

void FileCommands::Statistics() {
    CDlgStatistics dialog(window_);
    dialog.exec();
}

bool FileCommands::RunAutoShutDown() {
    CDlgAutoShutDown dialog(window_);
    const bool goingDown = dialog.exec() == QDialog::Accepted;
    SetShutDownWhenBidsEnd(0);
    return goingDown;
}
