#pragma once
// The running main program's end of the instance socket: it watches the
// socket from the event loop, never waiting on a peer, and turns each
// accepted message into a signal.
// Hand-over records are answered as soon as they are copied and handled
// afterwards from the event loop.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "core/MainWindowServices.h"
#include "platform/InstanceSocket.h"

// The external message that closes the running program.
constexpr uint32_t kExternalMessageClose = 16;

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // Takes over a server that already listens.
    explicit InstanceChannel(std::unique_ptr<qv::InstanceServer> server, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Decides on one message (used by the socket and by tests); the reply.
    uint32_t HandleMessage(const qv::InstanceMessage& message);
    qv::InstanceServer& Server() { return *server_; }
    void Close();

signals:
    void activateRequested();
    void handoverReceived(const ExternalCommandRecord& record);
    void closeRequested();

private:
    // Takes what the socket has without waiting, and times out silent peers.
    void Serve();

    std::unique_ptr<qv::InstanceServer> server_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timeout_;
};
