#pragma once
// What the main window's file commands open: export of the grid and import
// of auction files. The commands themselves are rows of the main command
// table (MainCommands.h), which reach these through its hooks.
#include <QObject>
#include <functional>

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

private:
    QWidget* window_;
    CAuctionListGtrl* grid_;
    ImportHost* host_;
};
