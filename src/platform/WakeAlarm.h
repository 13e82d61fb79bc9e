#pragma once
// An alarm at an absolute UTC time that can wake the computer from sleep: a
// timerfd on CLOCK_REALTIME_ALARM. Only a process allowed to wake the
// computer (CAP_WAKE_ALARM) may make one; elsewhere Open fails and the caller
// takes its failure path. Behind an interface so tests drive a fake.
#include <cstdint>
#include <memory>

namespace qv {

enum class WakeWait {
    Fired,        // the alarm time came
    Interrupted,  // Interrupt was called (the wait ends without the alarm)
    Failed,       // no alarm, or the wait itself failed
};

class WakeAlarm {
public:
    virtual ~WakeAlarm() = default;
    // Makes the alarm; false when this process may not.
    virtual bool Open() = 0;
    // Arms the alarm for the UTC time (seconds since 1970), once; false on failure.
    virtual bool Set(int64_t utcSeconds) = 0;
    // Disarms the alarm; false on failure.
    virtual bool Cancel() = 0;
    // Blocks until the alarm fires, Interrupt is called or the wait fails. An
    // Interrupt that came before the wait ends the next wait at once.
    virtual WakeWait Wait() = 0;
    // Ends the current or next Wait with Interrupted; callable from any thread.
    virtual void Interrupt() = 0;
    // Clears a pending interrupt (before a new waiting thread starts).
    virtual void ClearInterrupt() = 0;
    virtual void Close() = 0;
};

// The system's alarm (timerfd on CLOCK_REALTIME_ALARM).
std::unique_ptr<WakeAlarm> MakeSystemWakeAlarm();

}  // namespace qv
