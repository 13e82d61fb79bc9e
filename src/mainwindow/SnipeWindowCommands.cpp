/*
 * Runs the web-snipe synchronisation through a CDlgSynchronize and keeps the "Synchronize web
 * snipes" action disabled while it runs or while no auctions are set. running_ turns away calls
 * that come in while a run is active. After a run, pending_ records whether rows were left
 * unsynchronised. An automatic run that created rows posts a view reload to the grid. ViewMessages
 * raises the grid's alert message window.
 */
#include "mainwindow/SnipeWindowCommands.h"

#include <QAction>
#include <QWidget>

#include "core/MainWindowServices.h"
#include "dialogs/DlgAlertMessage.h"
#include "dialogs/DlgSynchronize.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/MainCommands.h"

SnipeWindowCommands::SnipeWindowCommands(QWidget* window, CAuctionListGtrl* grid)
    : QObject(window), window_(window), grid_(grid) {
    setObjectName("SnipeWindowCommands");
}

// The action is found by its object name on each call.
void SnipeWindowCommands::UpdateWebSyncButtons(bool running) {
    // The command table's action; absent while the window builds its commands.
    if (auto* synchronize = window_->findChild<QAction*>("actionSynchronizeWeb"))
        synchronize->setEnabled(!running && auctions_ != nullptr);
}

void SnipeWindowCommands::DoWebSunc(bool automatic) {
    if (running_ || !auctions_)
        return;
    running_ = true;
    UpdateWebSyncButtons(true);
    int created = 0;
    {
        // The inner scope destroys the dialog before running_ is cleared and the action is
        // re-enabled. Automatic runs get no parent window.
        CDlgSynchronize dialog(0, automatic, *auctions_, automatic ? nullptr : window_);
        dialog.Run();
        pending_ = dialog.UnsynchronisedRowsRemain();
        created = dialog.CreatedCount();
    }
    running_ = false;
    UpdateWebSyncButtons(false);
    // Only an automatic run that created at least one row posts the reload. It is posted, so the
    // grid handles it later.
    if (automatic && created > 0 && grid_ && grid_->MessageTarget())
        grid_->MessageTarget()->PostMessage(MSG_GRID_COMMAND, GC_RELOAD_VIEW, 0);
}

void SnipeWindowCommands::ViewMessages() {
    if (grid_ && grid_->AlertMessages())
        grid_->AlertMessages()->ShowOnTop();
}
