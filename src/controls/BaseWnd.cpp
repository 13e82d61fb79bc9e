#include "controls/BaseWnd.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>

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
        {
            std::lock_guard lock(m->send->mutex);
            if (m->send->state == SendState::Abandoned)
                return true;  // the sender gave up; its record is gone
            m->send->state = SendState::Running;
        }
        LRESULT result = Dispatch(m->message);
        {
            std::lock_guard lock(m->send->mutex);
            m->send->result = result;
            m->send->state = SendState::Done;
        }
        m->send->cv.notify_all();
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
        QCoreApplication::postEvent(gate_->receiver, new WindowMessageEvent(message, state));
    }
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
