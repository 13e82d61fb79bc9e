#pragma once
// Work that goes on until the test lets it end, whatever the program asks of
// it: a sound that plays on after the player was told to stop, an import run
// that does not look at its cancel. Every wait is bounded in real time, so a
// test that forgets to let go ends instead of hanging.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/Sound.h"

class WorkGate {
public:
    // Called by the held work: counts it as entered and waits until the gate opens.
    void Hold() {
        std::unique_lock lock(mutex_);
        ++entered_;
        cv_.notify_all();
        cv_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; });
    }
    // Waits (real time, bounded) until the work is held.
    bool WaitEntered() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return entered_ > 0; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int entered_ = 0;
    bool open_ = false;
};

// A player whose sound ends only when its gate opens; Stop does not end it.
class HeldSoundPlayer : public qv::SoundPlayer {
public:
    bool PlaySync(const std::string&) override {
        gate.Hold();
        return true;
    }
    WorkGate gate;
};
