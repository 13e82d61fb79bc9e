// The commands whose windows live elsewhere: each hook of the command table
// is connected here to the window that does the work, and the menus that
// others fill (Favorites, Auction) get their builders. A command whose window
// does not exist yet keeps its hook unset and does nothing.
#include <QMenu>
#include <cstring>
#include <memory>

#include "core/MainWindowServices.h"
#include "dialogs/DlgAddAuction.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/ImportCommands.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/MemberCommands.h"
#include "mainwindow/QuorvaneDlg.h"
#include "mainwindow/SnipeWindowCommands.h"
#include "mainwindow/ViewList.h"

namespace {
// The Auction menu's own entries before the grid's: the two add commands and a line.
constexpr int kOwnAuctionEntries = 3;
}  // namespace

void CQuorvaneDlg::ConnectCommandHooks() {
    MainCommandHooks& hooks = commands_->hooks;
    hooks.importSheet = [this](int page) { imports_->OpenImportSheet(page); };
    hooks.addFavourite = [this] { imports_->AddFavourite(); };
    hooks.fileImport = [this](int format) { files_->Import(format); };
    hooks.exportGrid = [this](int type) { files_->Export(type); };
    hooks.viewMessages = [this] { snipeWindows_->ViewMessages(); };
    hooks.synchronizeWeb = [this] { snipeWindows_->DoWebSunc(false); };
    hooks.restoreBackup = [this] { files_->RestoreFromBackup(); };
    hooks.quickStart = [this] { files_->QuickStartGuide(); };
    hooks.licenseAgreement = [this] { files_->LicenseAgreement(); };
    hooks.statistics = [this] { files_->Statistics(); };
    hooks.importExportSettings = [this](int mode) { files_->ImportExportSettings(mode); };
    hooks.importFromPrevious = [this] { files_->ImportFromPrevious(); };
    // The grid's GC_SEND_BUG_REPORT (the help command, or the auctions of an
    // auction bug report refreshed) opens the problem report.
    grid_->SetBugReportStarter([this](const std::vector<CAuctionItem*>&) { files_->StartBugReport(); });
    hooks.addAuctionDialog = [this](const std::string&, int) { RunAddAuctionDialog(); };
    hooks.checkForUpdates = [this] { member_->CheckForUpdates(true); };
    hooks.loginDialog = [this] { member_->OpenLoginDialog(); };
    hooks.gridMenuCommand = [this](int id) {
        if (grid_)
            grid_->OnMenuCommand(id);
    };
    SetMenuBuilder(MENU_FAVORITES, [this](QMenu* menu) {
        imports_->FillFavouritesMenu(menu, [this](int command) { OnCommand(command); });
    });
    SetMenuBuilder(MENU_AUCTION, [this](QMenu* menu) { FillAuctionMenu(menu); });

    // "Select Only" and "Refresh Only" number the views by their place in the list.
    std::vector<int> views;
    for (const AuctionViewRow& row : AuctionViewTable()) views.push_back(row.id);
    grid_->SetViewsList(std::move(views));
    // The grid's "View log history": the log viewer for the selected auctions.
    grid_->SetLogViewer([this](const std::vector<CAuctionItem*>& auctions) {
        CDlgLogView viewer(auctions, this);
        ask_->RunDialog(viewer);
    });
}

void CQuorvaneDlg::RunAddAuctionDialog() {
    CDlgAddAuction dialog(this);
    if (ask_->RunDialog(dialog) != QDialog::Accepted)
        return;
    // What was typed goes the way of a hand-over: checked, then added or imported.
    auto record = std::make_unique<ExternalCommandRecord>();
    const std::string text = dialog.Text().trimmed().toStdString();
    std::strncpy(record->url, text.c_str(), sizeof record->url - 1);
    HandleExternalRecord(std::move(record));
}

void CQuorvaneDlg::FillAuctionMenu(QMenu* menu) {
    const QList<QAction*> actions = menu->actions();
    for (int i = kOwnAuctionEntries; i < actions.size(); ++i) menu->removeAction(actions[i]);
    // The grid's own menu for the selection, kept (hidden) while its entries are shown
    // here: its commands go to the grid.
    delete menu->findChild<QMenu*>("menuGridItems", Qt::FindDirectChildrenOnly);
    QMenu* items = grid_ ? grid_->CreateItemMenu(menu) : nullptr;
    if (items)
        menu->addActions(items->actions());
}
