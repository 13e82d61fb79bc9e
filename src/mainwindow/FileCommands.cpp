#include "mainwindow/FileCommands.h"

#include <QWidget>

#include "dialogs/DlgImport.h"
#include "mainwindow/AuctionGrid.h"

FileCommands::FileCommands(QWidget* window, CAuctionListGtrl* grid, ImportHost* host)
    : QObject(window), window_(window), grid_(grid), host_(host) {}

void FileCommands::Export(int filterIndex) {
    if (!grid_)
        return;
    // The auction-file formats take the shown auctions.
    const std::vector<CAuctionItem*> shown = grid_->ShownList();
    grid_->ExportGrid(QString(), filterIndex, filterIndex >= 5 ? &shown : nullptr);
}

void FileCommands::Import(int format) {
    CDlgImport dialog(format, currentGroup ? currentGroup() : 0, window_, host_);
    if (dialog.ChooseAndRead())
        dialog.exec();
}
