#pragma once
// What the main window's file, help and tools commands open: export of the
// grid, import of auction files, restore from a backup, settings export and
// import, and the problem report. The commands themselves are rows of the
// main command table (MainCommands.h), which reach these through its hooks.
#include <QObject>
#include <QPointer>
#include <functional>

#include "dialogs/DlgEmailBugReport.h"

class CAuctionListGtrl;
class ImportHost;
class QWidget;

class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(QWidget* window, CAuctionListGtrl* grid, ImportHost* host);

    // The bid group shown in the group pane.
    std::function<int()> currentGroup;

    // Export type 1-6: sheet, CSV, tab-delimited, text, auction file, Quorvane 3 file.
    void Export(int filterIndex);
    // Import format 1-6: CSV, tab-delimited, text, auction file, .dat file, Quorvane 3 file.
    void Import(int format);
    void RestoreFromBackup();
    // Mode 1 import settings, 2 export settings, 3 custom auction list.
    void ImportExportSettings(int mode);
    // The lists and options the previous major version left behind.
    void ImportFromPrevious();
    // Opens the problem report (modeless) and starts packing.
    void StartBugReport();
    CDlgEmailBugReport* BugReport() const { return bugReport_; }
    // Help and tools windows.
    void QuickStartGuide();
    void LicenseAgreement();
    void Statistics();
    // The countdown before the computer is switched off; true when it is going
    // down. Either way the option stays off for the rest of the run.
    bool RunAutoShutDown();

private:
    QWidget* window_;
    CAuctionListGtrl* grid_;
    ImportHost* host_;
    QPointer<CDlgEmailBugReport> bugReport_;
};
