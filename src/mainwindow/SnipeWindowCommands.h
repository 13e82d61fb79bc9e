#pragma once
// What the main window's commands "View Messages" and "Synchronize web
// snipes" do, and the automatic web-snipe synchronisation.
#include <QObject>

class CAuctionListGtrl;
class CManagerAuctions;
class QWidget;

class SnipeWindowCommands : public QObject {
    Q_OBJECT
public:
    SnipeWindowCommands(QWidget* window, CAuctionListGtrl* grid);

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
    CManagerAuctions* auctions_ = nullptr;
    bool running_ = false;
    bool pending_ = false;
};
