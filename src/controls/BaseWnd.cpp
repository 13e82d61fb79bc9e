#include "controls/BaseWnd.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace qv {

namespace {

std::atomic<bool> g_shutdown{false};

// How often a waiting sender looks whether shutdown has begun.
constexpr auto kSendWaitSlice = std::chrono::milliseconds(20);

}  // namespace

void BeginMessageShutdown() {
    g_shutdown = true;
}

bool MessageShutdownBegun() {
    return g_shutdown.load();
}

void ResetMessageShutdown() {
    g_shutdown = false;
}

struct WindowMessageTarget::SendState {
    enum State { Pending, Running, Done, Abandoned };
    std::mutex mutex;
    std::condition_variable cv;
    State state = Pending;
    LRESULT result = 0;
};

struct WindowMessageTarget::Gate {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

namespace {

// Runs a send's handler on the window's thread, unless it ran already or its
// sender gave up, and wakes the sender.
void AnswerSend(WindowMessageTarget::SendState& send, const WindowMessageTarget::Handler& handler,
                const Message& message) {
    {
        std::lock_guard lock(send.mutex);
        if (send.state != WindowMessageTarget::SendState::Pending)
            return;
        send.state = WindowMessageTarget::SendState::Running;
    }
    LRESULT result = handler(message);
    {
        std::lock_guard lock(send.mutex);
        send.result = result;
        send.state = WindowMessageTarget::SendState::Done;
    }
    send.cv.notify_all();
}

// The sends from other threads that wait for a window, with the thread the
// window lives in: that thread answers them while it waits itself
// (ServeWindowSends). Listed for as long as their sender waits.
struct WaitingSend {
    QThread* thread;
    Message message;
    std::shared_ptr<WindowMessageTarget::Handler> handler;
    std::shared_ptr<WindowMessageTarget::SendState> state;
};

struct WaitingSends {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::shared_ptr<WaitingSend>> list;
};

WaitingSends& Waiting() {
    static WaitingSends waiting;
    return waiting;
}

void ListWaiting(std::shared_ptr<WaitingSend> send) {
    WaitingSends& waiting = Waiting();
    {
        std::lock_guard lock(waiting.mutex);
        waiting.list.push_back(std::move(send));
    }
    waiting.cv.notify_all();
}

void UnlistWaiting(const WaitingSend* send) {
    WaitingSends& waiting = Waiting();
    std::lock_guard lock(waiting.mutex);
    std::erase_if(waiting.list, [send](const auto& listed) { return listed.get() == send; });
}

// Unlists and returns the oldest send waiting for the thread; null when none.
// The caller holds the list's mutex.
std::shared_ptr<WaitingSend> TakeWaiting(WaitingSends& waiting, QThread* thread) {
    const auto it = std::find_if(waiting.list.begin(), waiting.list.end(),
                                 [thread](const auto& listed) { return listed->thread == thread; });
    if (it == waiting.list.end())
        return nullptr;
    std::shared_ptr<WaitingSend> send = *it;
    waiting.list.erase(it);
    return send;
}

}  // namespace

bool ServeWindowSends(int64_t ms) {
    QThread* self = QThread::currentThread();
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != self)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(ms, 0));
    WaitingSends& waiting = Waiting();
    std::unique_lock lock(waiting.mutex);
    for (;;) {
        std::shared_ptr<WaitingSend> send = TakeWaiting(waiting, self);
        if (send) {
            lock.unlock();
            AnswerSend(*send->state, *send->handler, send->message);
            lock.lock();
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return true;
        waiting.cv.wait_until(lock, deadline);
    }
}

// The object that lives in the window's thread and gets its events.
class WindowMessageTarget::ReceiverObject : public QObject {
public:
    ReceiverObject(QObject* owner, std::shared_ptr<Handler> handler, std::shared_ptr<Gate> gate)
        : QObject(owner), handler_(std::move(handler)), gate_(std::move(gate)) {
        setObjectName("WindowMessageReceiver");
        std::lock_guard lock(gate_->mutex);
        gate_->receiver = this;
    }
    ~ReceiverObject() override {
        std::lock_guard lock(gate_->mutex);
        gate_->receiver = nullptr;
    }

    LRESULT Dispatch(const Message& message) { return (*handler_)(message); }

protected:
    bool event(QEvent* e) override {
        if (e->type() != WindowMessageEvent::EventType())
            return QObject::event(e);
        // Pairs with the sender's lock around the post: what the sender wrote
        // before posting is visible here, also to checkers that cannot see
        // into Qt's own event queue.
        { std::lock_guard lock(gate_->mutex); }
        auto* m = static_cast<WindowMessageEvent*>(e);
        m->delivered = true;
        if (!m->send) {
            Dispatch(m->message);
            return true;
        }
        // Not when the sender gave up (its record is gone) or when the send
        // was answered while this thread waited (ServeWindowSends).
        AnswerSend(*m->send, *handler_, m->message);
        return true;
    }

private:
    std::shared_ptr<Handler> handler_;
    std::shared_ptr<Gate> gate_;
};

QEvent::Type WindowMessageEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowMessageEvent::WindowMessageEvent(const Message& m, std::shared_ptr<WindowMessageTarget::SendState> s)
    : QEvent(EventType()), message(m), send(std::move(s)) {}

WindowMessageEvent::~WindowMessageEvent() {
    if (delivered)
        return;
    if (send) {
        {
            std::lock_guard lock(send->mutex);
            if (send->state == WindowMessageTarget::SendState::Pending)
                send->state = WindowMessageTarget::SendState::Abandoned;
        }
        send->cv.notify_all();
        return;
    }
    if (message.msg == MSG_UI_MESSAGE)
        ::ReleaseUndeliveredStrMessage(message.lParam);
}

WindowMessageTarget::WindowMessageTarget(QObject* owner, Handler handler)
    : handler_(std::make_shared<Handler>(std::move(handler))), gate_(std::make_shared<Gate>()) {
    new ReceiverObject(owner, handler_, gate_);  // owned by the window, or by this target below
    static std::once_flag serverSet;
    std::call_once(serverSet, [] { SetSendServer(ServeWindowSends); });
}

WindowMessageTarget::~WindowMessageTarget() {
    QObject* receiver;
    {
        std::lock_guard lock(gate_->mutex);
        receiver = gate_->receiver;
    }
    delete receiver;  // its pending events go with it
}

QObject* WindowMessageTarget::Receiver() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->receiver;
}

bool WindowMessageTarget::PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(gate_->mutex);
    if (!gate_->receiver)
        return false;
    QCoreApplication::postEvent(gate_->receiver,
                                new WindowMessageEvent(Message{msg, wParam, lParam}, nullptr));
    return true;
}

bool WindowMessageTarget::SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam, int64_t timeoutMs,
                                      LRESULT* result) {
    const Message message{msg, wParam, lParam};
    auto state = std::make_shared<SendState>();
    std::shared_ptr<WaitingSend> waiting;
    {
        std::unique_lock lock(gate_->mutex);
        if (!gate_->receiver)
            return false;
        if (gate_->receiver->thread() == QThread::currentThread()) {
            lock.unlock();
            LRESULT value = (*handler_)(message);
            if (result)
                *result = value;
            return true;
        }
        if (MessageShutdownBegun())
            return false;
        waiting = std::make_shared<WaitingSend>(WaitingSend{gate_->receiver->thread(), message, handler_, state});
        ListWaiting(waiting);
        QCoreApplication::postEvent(gate_->receiver, new WindowMessageEvent(message, state));
    }
    const struct Unlist {
        const WaitingSend* send;
        ~Unlist() { UnlistWaiting(send); }
    } unlist{waiting.get()};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (state->state == SendState::Done) {
            if (result)
                *result = state->result;
            return true;
        }
        if (state->state == SendState::Abandoned)
            return false;
        // A handler that already runs is waited for: it uses the caller's record.
        if (state->state == SendState::Pending &&
            (MessageShutdownBegun() || std::chrono::steady_clock::now() >= deadline)) {
            state->state = SendState::Abandoned;
            return false;
        }
        state->cv.wait_for(lock, kSendWaitSlice);
    }
}

}  // namespace qv

CBaseWnd::~CBaseWnd() = default;

void CBaseWnd::AttachWindow(QObject* window) {
    target_ = std::make_unique<qv::WindowMessageTarget>(
        window, [this](const qv::Message& message) { return OnWindowMessage(message); });
}

qv::LRESULT CBaseWnd::OnWindowMessage(const qv::Message& message) {
    if (message.msg == MSG_UI_MESSAGE)
        ReleaseStrMessage(reinterpret_cast<STR_MESSAGE*>(message.lParam));
    return 0;
}

void* CBaseWnd::ReceiveStrMessage(int kind, STR_MESSAGE* record, int flag) {
    if (!record)
        return nullptr;
    int add = flag ? flag : messageFlag;
    record->AddFlag(add);
    lastWasPosted = record->posted;
    record->posted = 0;
    return record->data;
}

void CBaseWnd::ReleaseStrMessage(STR_MESSAGE* record) {
    ::ReleaseStrMessage(record);
}

void CBaseWnd::PostStrMessage(qv::MessageTarget* target, int kind, void* data, int flag) {
    ::PostStrMessage(target, kind, data, flag, flag ? flag : messageFlag);
}

int CBaseWnd::SendStrMessage(STR_MESSAGE* record, qv::MessageTarget* target, int kind, void* data, int flag) {
    return ::SendStrMessage(record, target, kind, data, flag);
}
