#pragma once
// Sleep and resume as systemd-logind announces them (PrepareForSleep). The
// watch holds a "delay" inhibitor lock from its start, so that before the
// computer sleeps the program has a moment to arm its wake alarm; it gives
// the lock back when told the program is ready, and takes it again after the
// computer woke. Everything on the bus happens on the watch's own thread with
// bounded calls: no caller ever waits for logind.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

struct SleepWatchHandlers {
    // On the watch's thread: true when the computer is about to sleep, false
    // once it woke. After true the delay lock is held until ReadyForSleep.
    std::function<void(bool suspending)> prepareForSleep;
    // On the watch's thread: why the watch cannot follow sleep and resume, or
    // cannot hold its delay lock.
    std::function<void(const std::string& why)> problem;
};

class SleepWatch {
public:
    virtual ~SleepWatch() = default;
    // Starts following logind and asks for the delay lock; returns at once.
    // False when the watch's thread could not be started.
    virtual bool Start(SleepWatchHandlers handlers) = 0;
    // The program is ready for the computer to sleep: the delay lock is given
    // back. Nothing happens unless a sleep is being prepared. Any thread.
    virtual void ReadyForSleep() = 0;
    // True while the delay lock is held.
    virtual bool HoldingDelay() const = 0;
    // Ends the watch and gives the lock back; returns at once.
    virtual void Stop() = 0;
};

// The watch on the system bus; every call to logind waits at most
// callTimeoutUsec for its answer.
std::unique_ptr<SleepWatch> MakeLogindSleepWatch(uint64_t callTimeoutUsec = 5'000'000);

}  // namespace qv
