#include "mainwindow/SnipeWindowCommands.h"

#include <QAction>
#include <QWidget>

#include "core/MainWindowServices.h"
#include "dialogs/DlgAlertMessage.h"
#include "dialogs/DlgSynchronize.h"
#include "mainwindow/AuctionGrid.h"

namespace {
constexpr int kGridReloadView = 69;
}

SnipeWindowCommands::SnipeWindowCommands(QWidget* window, CAuctionListGtrl* grid)
    : QObject(window), window_(window), grid_(grid) {
    setObjectName("SnipeWindowCommands");
    viewMessages_ = new QAction(tr("View &Messages"), window);
    viewMessages_->setObjectName("actionViewMessages");
    viewMessages_->setData(ID_VIEW_ALERT_MESSAGES);
    viewMessages_->setShortcut(QKeySequence(Qt::Key_F9));
    window->addAction(viewMessages_);
    connect(viewMessages_, &QAction::triggered, this, &SnipeWindowCommands::ViewMessages);

    synchronize_ = new QAction(tr("Synchronize web snipes"), window);
    synchronize_->setObjectName("actionSynchronizeWeb");
    synchronize_->setData(ID_SYNCHRONIZE_WEB);
    window->addAction(synchronize_);
    connect(synchronize_, &QAction::triggered, this, [this] { DoWebSunc(false); });
}

void SnipeWindowCommands::UpdateWebSyncButtons(bool running) {
    synchronize_->setEnabled(!running && auctions_ != nullptr);
}

void SnipeWindowCommands::DoWebSunc(bool automatic) {
    if (running_ || !auctions_)
        return;
    running_ = true;
    UpdateWebSyncButtons(true);
    int created = 0;
    {
        CDlgSynchronize dialog(0, automatic, *auctions_, automatic ? nullptr : window_);
        dialog.Run();
        pending_ = dialog.UnsynchronisedRowsRemain();
        created = dialog.CreatedCount();
    }
    running_ = false;
    UpdateWebSyncButtons(false);
    if (automatic && created > 0 && grid_ && grid_->MessageTarget())
        grid_->MessageTarget()->PostMessage(MSG_GRID_COMMAND, kGridReloadView, 0);
}

void SnipeWindowCommands::ViewMessages() {
    if (grid_ && grid_->AlertMessages())
        grid_->AlertMessages()->ShowOnTop();
}
