#include "mainwindow/FileCommands.h"

#include <QAction>
#include <QWidget>

#include "dialogs/DlgImport.h"
#include "mainwindow/AuctionGrid.h"

FileCommands::FileCommands(QWidget* window, CAuctionListGtrl* grid, ImportHost* host)
    : QObject(window), window_(window), grid_(grid), host_(host) {
    const struct {
        int id;
        const char* name;
        const char* text;
        int filterIndex;
    } exports[] = {
        {ID_EXPORT_EXCEL, "actionExportExcel", "&Excel Sheet (.xls)", 1},
        {ID_EXPORT_CSV, "actionExportCsv", "&CSV File (.csv)", 2},
        {ID_EXPORT_TDF, "actionExportTdf", "Tab-&delimited File (.tdf)", 3},
        {ID_EXPORT_TEXT, "actionExportText", "&Text File (.txt)", 4},
        {ID_EXPORT_QVF, "actionExportQvf", "&Quorvane File (.qvf)", 5},
        {ID_EXPORT_QV3, "actionExportQv3", "Quorvane 3 File (.qv3)", 6},
    };
    for (const auto& e : exports) {
        const int index = e.filterIndex;
        connect(Add(e.id, e.name, tr(e.text)), &QAction::triggered, this, [this, index] { Export(index); });
    }
    const struct {
        int id;
        const char* name;
        const char* text;
        int format;
    } imports[] = {
        {ID_IMPORT_CSV, "actionImportCsv", "&CSV File (.csv)", 1},
        {ID_IMPORT_TDF, "actionImportTdf", "Tab-&delimited File (.tdf)", 2},
        {ID_IMPORT_TEXT, "actionImportText", "&Text File (.txt)", 3},
        {ID_IMPORT_QVF, "actionImportQvf", "&Quorvane File (.qvf)", 4},
        {ID_IMPORT_QV3, "actionImportQv3", "Quorvane 3 File (.qv3)", 6},
        {ID_IMPORT_DAT, "actionImportDat", "Auction &Sentry File (.dat)", 5},
    };
    for (const auto& i : imports) {
        const int format = i.format;
        connect(Add(i.id, i.name, tr(i.text)), &QAction::triggered, this, [this, format] { Import(format); });
    }
}

QAction* FileCommands::Add(int id, const char* name, const QString& text) {
    auto* action = new QAction(text, window_);
    action->setObjectName(name);
    action->setData(id);
    window_->addAction(action);
    actions_[id] = action;
    return action;
}

QAction* FileCommands::Action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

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
