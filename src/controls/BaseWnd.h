#pragma once
// How windows receive messages from other threads. Every window base of the
// program carries CBaseWnd: it gives the window a message target that the
// engine, the workers and other windows post and send to from any thread, and
// the receiving side of the STR_MESSAGE records (see core/ControlServices.h).
//
// A post becomes a Qt event for the window's thread. A post to a window that
// is gone (or goes before the event is handled) gives its record back to the
// pool. A send from another thread waits for the window's thread, up to its
// time-out; once shutdown has begun a send no longer waits and answers 0, so a
// worker never blocks a closing window that is waiting for the worker.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "core/ControlServices.h"
#include "platform/MessageTarget.h"

class QWidget;

namespace qv {

// The program is closing: from now on sends answer 0 at once (and waiting
// senders are woken). ResetMessageShutdown is for tests.
void BeginMessageShutdown();
bool MessageShutdownBegun();
void ResetMessageShutdown();

// Answers, for up to ms, the sends from other threads that wait for this
// thread's windows, and nothing else (posted messages and input wait for the
// event loop). False at once on a thread other than the application's: no
// window lives there. Installed as the program's send server (see
// WaitServingSends) once the first window target is made.
bool ServeWindowSends(int64_t ms);

// The message target of one window: messages are handled by the handler on
// the thread the receiver object lives in.
class WindowMessageTarget : public MessageTarget {
public:
    using Handler = std::function<LRESULT(const Message&)>;
    // The target lives as long as its owner; it stops accepting messages when
    // the owner QObject is destroyed.
    WindowMessageTarget(QObject* owner, Handler handler);
    ~WindowMessageTarget() override;

    bool PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
    bool SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam, int64_t timeoutMs,
                     LRESULT* result = nullptr) override;

    // The object in the window's thread that gets the events; null once gone.
    QObject* Receiver() const;

    struct SendState;  // shared between a waiting sender and the event
    struct Gate;       // lets other threads post only while the receiver exists
private:
    class ReceiverObject;
    std::shared_ptr<Handler> handler_;
    std::shared_ptr<Gate> gate_;
};

// The Qt event that carries a message to a window.
class WindowMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    WindowMessageEvent(const Message& message, std::shared_ptr<WindowMessageTarget::SendState> send);
    // An event that never reached its window gives a posted record back to
    // the pool and lets a waiting sender go.
    ~WindowMessageEvent() override;

    Message message;
    std::shared_ptr<WindowMessageTarget::SendState> send;
    bool delivered = false;
};

}  // namespace qv

// The receiving side every window base carries.
class CBaseWnd {
public:
    CBaseWnd() = default;
    virtual ~CBaseWnd();
    CBaseWnd(const CBaseWnd&) = delete;
    CBaseWnd& operator=(const CBaseWnd&) = delete;

    // The window's message target; made by AttachWindow.
    qv::MessageTarget* MessageTarget() const { return target_.get(); }

    // Takes a record handed to the window: adds the flag (the window's own
    // default flag when flag is 0), notes whether it was posted and clears
    // posted; returns its data (null for a null record).
    void* ReceiveStrMessage(int kind, STR_MESSAGE* record, int flag);
    // Gives the record back (a pooled one becomes free again). Handlers call
    // this on every way out.
    void ReleaseStrMessage(STR_MESSAGE* record);
    // Posts a pooled record; flag 0 adds the window's own default flag.
    void PostStrMessage(qv::MessageTarget* target, int kind, void* data, int flag);
    int SendStrMessage(STR_MESSAGE* record, qv::MessageTarget* target, int kind, void* data, int flag);
    void SetMessageFlag(int flag) { messageFlag = flag; }

    int messageFlag = 0;
    QWidget* ownerWindow = nullptr;
    int lastWasPosted = 0;

protected:
    // Gives the window its message target; messages reach OnWindowMessage on
    // the window's thread.
    void AttachWindow(QObject* window);
    // Handles one message; the default answers 0 and gives back the record
    // of an unhandled MSG_UI_MESSAGE.
    virtual qv::LRESULT OnWindowMessage(const qv::Message& message);

private:
    std::unique_ptr<qv::WindowMessageTarget> target_;
};
