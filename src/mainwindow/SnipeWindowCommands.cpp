#include "mainwindow/SnipeWindowCommands.h"

#include <QAction>
#include <QWidget>

#include "dialogs/DlgAlertMessage.h"
#include "mainwindow/AuctionGrid.h"

SnipeWindowCommands::SnipeWindowCommands(QWidget* window, CAuctionListGtrl* grid)
    : QObject(window), window_(window), grid_(grid) {
    setObjectName("SnipeWindowCommands");
    viewMessages_ = new QAction(tr("View &Messages"), window);
    viewMessages_->setObjectName("actionViewMessages");
    viewMessages_->setData(ID_VIEW_ALERT_MESSAGES);
    viewMessages_->setShortcut(QKeySequence(Qt::Key_F9));
    window->addAction(viewMessages_);
    connect(viewMessages_, &QAction::triggered, this, &SnipeWindowCommands::ViewMessages);
}

void SnipeWindowCommands::ViewMessages() {
    if (grid_ && grid_->AlertMessages())
        grid_->AlertMessages()->ShowOnTop();
}
