#pragma once
// The main window's commands for the alert message window ("View Messages")
// and the web-snipe synchronisation.
#include <QObject>

class CAuctionListGtrl;
class CManagerAuctions;
class QAction;
class QWidget;

enum SnipeWindowCommandId : int {
    ID_VIEW_ALERT_MESSAGES = 1531,
    ID_SYNCHRONIZE_WEB = 2511,
};

class SnipeWindowCommands : public QObject {
    Q_OBJECT
public:
    SnipeWindowCommands(QWidget* window, CAuctionListGtrl* grid);

    QAction* ViewMessagesAction() const { return viewMessages_; }
    QAction* SynchronizeAction() const { return synchronize_; }
    // Brings the alert message window up on top.
    void ViewMessages();

    // The auctions the synchronisation works on (the engine's, once it runs).
    void SetAuctions(CManagerAuctions* auctions) { auctions_ = auctions; }
    // Runs the web-snipe synchronisation: automatic (no window, the requests
    // on a worker) or by hand (the dialog). A call while one runs does nothing.
    void DoWebSunc(bool automatic);
    // "Synchronize web snipes" is disabled while a synchronisation runs.
    void UpdateWebSyncButtons(bool running);
    bool WebSyncRunning() const { return running_; }
    // After a run: whether rows were left unsynchronised.
    bool WebSyncPending() const { return pending_; }

private:
    QWidget* window_;
    CAuctionListGtrl* grid_;
    QAction* viewMessages_ = nullptr;
    QAction* synchronize_ = nullptr;
    CManagerAuctions* auctions_ = nullptr;
    bool running_ = false;
    bool pending_ = false;
};
