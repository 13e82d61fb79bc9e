#include "platform/RetiredThreads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace qv {
namespace {

struct Retired {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::thread> waiting;  // not joined yet
    int running = 0;                  // retired and not yet joined
    bool joinerStarted = false;

    // Joins them one after another; it waits here for the next for the
    // program's whole life (it owns nothing that needs ending).
    void JoinAll() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return !waiting.empty(); });
            std::thread next = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();
            next.join();
            lock.lock();
            --running;
            changed.notify_all();
        }
    }
};

// Never destroyed: the joiner may still wait on it while the process ends.
Retired& State() {
    static Retired* state = new Retired;
    return *state;
}

}  // namespace

void RetireThread(std::thread thread) {
    if (!thread.joinable())
        return;
    Retired& state = State();
    std::lock_guard lock(state.mutex);
    state.waiting.push_back(std::move(thread));
    ++state.running;
    if (!state.joinerStarted) {
        try {
            std::thread([&state] { state.JoinAll(); }).detach();
            state.joinerStarted = true;
        } catch (const std::system_error&) {
            // No thread to spare now: the next retirement tries again.
        }
    }
    state.changed.notify_all();
}

bool WaitRetiredThreads(int64_t ms) {
    Retired& state = State();
    std::unique_lock lock(state.mutex);
    return state.changed.wait_for(lock, std::chrono::milliseconds(ms), [&state] { return state.running == 0; });
}

}  // namespace qv
