#pragma once
// The program's one source of time. Everything that asks "what time is it" or
// "how long has it been" goes through Clock, so tests can run on a FakeClock
// and never wait for real seconds.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace qv {

class Event;

class Clock {
public:
    virtual ~Clock() = default;
    // Wall clock: milliseconds since 1970-01-01 UTC.
    virtual int64_t NowMs() const = 0;
    // Monotonic milliseconds since an arbitrary start.
    virtual uint64_t TickMs() const = 0;
    // Waits up to `ms` of this clock's time for `event`; true when it was
    // signalled (an auto-reset event is consumed), false on time-out.
    virtual bool WaitEvent(Event& event, int64_t ms) = 0;
    // Waits up to `ms` of this clock's time for any of `events`; the index of
    // the one taken, or -1 when none was set in time. This default waits
    // in real time; a clock with its own time overrides it.
    virtual int WaitAnyEvent(const std::vector<Event*>& events, int64_t ms);
    // Waits `ms` of this clock's time.
    virtual void SleepMs(int64_t ms) = 0;

    int64_t NowSeconds() const;
    // 32-bit tick count that wraps after 49.7 days.
    uint32_t TickCount() const { return static_cast<uint32_t>(TickMs()); }
};

class SystemClock final : public Clock {
public:
    int64_t NowMs() const override;
    uint64_t TickMs() const override;
    bool WaitEvent(Event& event, int64_t ms) override;
    void SleepMs(int64_t ms) override;
};

// A clock that moves only when told to. Waits on it return when the fake time
// has been advanced far enough; a real-time guard keeps a forgotten test from hanging.
class FakeClock final : public Clock {
public:
    explicit FakeClock(int64_t nowMs = 1'700'000'000'000, uint64_t tickMs = 1'000'000);
    int64_t NowMs() const override;
    uint64_t TickMs() const override;
    bool WaitEvent(Event& event, int64_t ms) override;
    int WaitAnyEvent(const std::vector<Event*>& events, int64_t ms) override;
    void SleepMs(int64_t ms) override;

    void Advance(int64_t ms);      // moves both the wall clock and the ticks
    void SetNowMs(int64_t nowMs);  // moves only the wall clock (a clock change)
    // Number of threads blocked in WaitEvent/SleepMs whose fake time has not
    // yet come. A thread whose time has come no longer counts, though it may
    // not have woken yet: a busy machine can keep it from running for long.
    int Sleepers() const;
    // Waits (in real time, up to realMs) until at least n threads sleep on this clock.
    bool WaitForSleepers(int n, int realMs = 5000) const;
    // Upper bound of real time any single wait on this clock may last (default 30 s).
    void SetRealTimeGuardMs(int64_t ms) { guardMs_ = ms; }

private:
    int SleepersLocked() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    int64_t nowMs_;
    uint64_t tickMs_;
    std::multiset<uint64_t> deadlines_;  // the tick each sleeper waits for
    int64_t guardMs_ = 30'000;
};

// The process-wide clock. SetClock(nullptr) restores the system clock.
Clock& GetClock();
void SetClock(Clock* clock);

// Restores the previous clock when it goes out of scope (for tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

}  // namespace qv
