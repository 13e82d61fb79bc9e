#pragma once
// A window, as far as the engine is concerned: something that messages can be
// posted to (queued, returns at once) or sent to (waits until the target's own
// thread handled it, with a time-out). Message numbers and the meaning of
// wParam and lParam are the program's own.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr uint32_t WM_APP = 0x8000;

struct Message {
    uint32_t msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    // Queues the message; false when the target no longer accepts messages.
    virtual bool PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) = 0;
    // Delivers the message and waits up to timeoutMs for the handler's result;
    // false on time-out or when the target is gone (*result untouched then).
    virtual bool SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam, int64_t timeoutMs,
                             LRESULT* result = nullptr) = 0;
};

// A thread that waits for another one with WaitServingSends keeps answering
// the sends addressed to its own windows meanwhile, so that the other thread,
// sending to it, never waits for it in turn. The window layer installs the
// server: it answers only sends (no posted message, no input) for up to ms and
// returns true, or returns false at once on a thread that receives no sends;
// the wait then sleeps on the program's clock.
using SendServer = std::function<bool(int64_t ms)>;
void SetSendServer(SendServer server);
void WaitServingSends(int64_t ms);

// A target whose messages are handled on the thread that pumps it. Send from
// the pumping thread itself calls the handler directly.
class QueueTarget : public MessageTarget {
public:
    using Handler = std::function<LRESULT(const Message&)>;
    explicit QueueTarget(Handler handler);
    ~QueueTarget() override;

    bool PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
    bool SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam, int64_t timeoutMs,
                     LRESULT* result = nullptr) override;

    // Handles queued messages for up to ms; returns how many were handled.
    // The first call fixes the pumping thread.
    int Pump(int64_t ms);
    // Stops accepting messages and fails every waiting Send.
    void Close();

private:
    struct Item;
    Handler handler_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Item>> queue_;
    std::thread::id pumpThread_;
    bool closed_ = false;
};

// Records every message, for tests. Send answers with the reply function's
// result (0 when none is set).
class RecordingTarget : public MessageTarget {
public:
    bool PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
    bool SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam, int64_t timeoutMs,
                     LRESULT* result = nullptr) override;

    void SetReply(std::function<LRESULT(const Message&)> reply);
    std::vector<Message> Messages();
    std::vector<Message> MessagesOf(uint32_t msg);
    size_t Count();
    void Clear();
    // Waits in real time until at least n messages arrived.
    bool WaitForCount(size_t n, int64_t ms);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Message> messages_;
    std::function<LRESULT(const Message&)> reply_;
};

}  // namespace qv
