#include "platform/MessageTarget.h"

#include <chrono>

#include "platform/Clock.h"

namespace qv {

namespace {

std::mutex g_serverMutex;
SendServer g_server;

}  // namespace

void SetSendServer(SendServer server) {
    std::lock_guard lock(g_serverMutex);
    g_server = std::move(server);
}

void WaitServingSends(int64_t ms) {
    SendServer server;
    {
        std::lock_guard lock(g_serverMutex);
        server = g_server;
    }
    if (!server || !server(ms))
        GetClock().SleepMs(ms);
}

struct QueueTarget::Item {
    Message message;
    bool isSend = false;
    bool done = false;
    bool abandoned = false;
    LRESULT result = 0;
};

QueueTarget::QueueTarget(Handler handler) : handler_(std::move(handler)) {}

QueueTarget::~QueueTarget() { Close(); }

bool QueueTarget::PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    auto item = std::make_shared<Item>();
    item->message = {msg, wParam, lParam};
    queue_.push_back(std::move(item));
    cv_.notify_all();
    return true;
}

bool QueueTarget::SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam, int64_t timeoutMs, LRESULT* result) {
    std::unique_lock lock(mutex_);
    if (closed_) return false;
    if (pumpThread_ == std::this_thread::get_id()) {
        lock.unlock();
        LRESULT r = handler_(Message{msg, wParam, lParam});
        if (result) *result = r;
        return true;
    }
    auto item = std::make_shared<Item>();
    item->message = {msg, wParam, lParam};
    item->isSend = true;
    queue_.push_back(item);
    cv_.notify_all();
    bool ok = cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                           [&] { return item->done || closed_; });
    if (!ok || !item->done) {
        item->abandoned = true;  // the handler may still run it later; nobody waits for the result
        return false;
    }
    if (result) *result = item->result;
    return true;
}

int QueueTarget::Pump(int64_t ms) {
    std::unique_lock lock(mutex_);
    if (pumpThread_ == std::thread::id()) pumpThread_ = std::this_thread::get_id();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    int handled = 0;
    for (;;) {
        if (queue_.empty()) {
            if (!cv_.wait_until(lock, deadline, [&] { return !queue_.empty() || closed_; })) break;
            if (queue_.empty()) break;
        }
        auto item = queue_.front();
        queue_.pop_front();
        lock.unlock();
        LRESULT r = handler_(item->message);
        lock.lock();
        item->result = r;
        item->done = true;
        ++handled;
        cv_.notify_all();
        if (std::chrono::steady_clock::now() >= deadline && queue_.empty()) break;
    }
    return handled;
}

void QueueTarget::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    cv_.notify_all();
}

bool RecordingTarget::PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(mutex_);
    messages_.push_back({msg, wParam, lParam});
    cv_.notify_all();
    return true;
}

bool RecordingTarget::SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam, int64_t, LRESULT* result) {
    std::function<LRESULT(const Message&)> reply;
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({msg, wParam, lParam});
        reply = reply_;
        cv_.notify_all();
    }
    LRESULT r = reply ? reply(Message{msg, wParam, lParam}) : 0;
    if (result) *result = r;
    return true;
}

void RecordingTarget::SetReply(std::function<LRESULT(const Message&)> reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

std::vector<Message> RecordingTarget::Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<Message> RecordingTarget::MessagesOf(uint32_t msg) {
    std::lock_guard lock(mutex_);
    std::vector<Message> out;
    for (const auto& m : messages_)
        if (m.msg == msg) out.push_back(m);
    return out;
}

size_t RecordingTarget::Count() {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

void RecordingTarget::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

bool RecordingTarget::WaitForCount(size_t n, int64_t ms) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return messages_.size() >= n; });
}

}  // namespace qv
