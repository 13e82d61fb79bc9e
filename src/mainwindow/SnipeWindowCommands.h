#pragma once
// The main window's commands for the alert message window ("View Messages")
// and the web-snipe synchronisation.
#include <QObject>

class CAuctionListGtrl;
class QAction;
class QWidget;

enum SnipeWindowCommandId : int {
    ID_VIEW_ALERT_MESSAGES = 1531,
};

class SnipeWindowCommands : public QObject {
    Q_OBJECT
public:
    SnipeWindowCommands(QWidget* window, CAuctionListGtrl* grid);

    QAction* ViewMessagesAction() const { return viewMessages_; }
    // Brings the alert message window up on top.
    void ViewMessages();

private:
    QWidget* window_;
    CAuctionListGtrl* grid_;
    QAction* viewMessages_ = nullptr;
};
