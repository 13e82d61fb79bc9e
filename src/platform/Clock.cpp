/*
 * Implements the process-wide clock. SystemClock reads the real wall and steady clocks. FakeClock
 * keeps a wall time and a tick count that move only through Advance or SetNowMs. Each wait on
 * FakeClock registers its deadline tick so tests can see how many threads sleep, then polls its
 * events until the fake ticks reach that deadline. GetClock and SetClock swap the active clock
 * atomically, and ScopedClock puts back the one it replaced.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>

#include "platform/Sync.h"

namespace qv {

int64_t Clock::NowSeconds() const {
    int64_t ms = NowMs();
    // Rounds toward minus infinity, so 1500 ms gives 1 and -1500 ms gives -2 rather than -1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

int Clock::WaitAnyEvent(const std::vector<Event*>& events, int64_t ms) {
    const int taken = WaitAny(std::vector<Waitable*>(events.begin(), events.end()), ms);
    // Any result of WaitAny outside the list's indices becomes -1.
    return taken >= 0 && taken < static_cast<int>(events.size()) ? taken : -1;
}

int64_t SystemClock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

uint64_t SystemClock::TickMs() const {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool SystemClock::WaitEvent(Event& event, int64_t ms) {
    return event.Wait(ms);
}

void SystemClock::SleepMs(int64_t ms) {
    // A zero or negative wait returns at once.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

FakeClock::FakeClock(int64_t nowMs, uint64_t tickMs) : nowMs_(nowMs), tickMs_(tickMs) {}

int64_t FakeClock::NowMs() const {
    std::lock_guard lock(mutex_);
    return nowMs_;
}

uint64_t FakeClock::TickMs() const {
    std::lock_guard lock(mutex_);
    return tickMs_;
}

bool FakeClock::WaitEvent(Event& event, int64_t ms) {
    return WaitAnyEvent({&event}, ms) == 0;
}

int FakeClock::WaitAnyEvent(const std::vector<Event*>& events, int64_t ms) {
    // The guard runs in real time, so a test that never advances the fake clock still gets its
    // wait back, with -1 if no event was set.
    const auto realDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs_);
    auto takeOne = [&events] {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] && events[i]->Wait(0))
                return static_cast<int>(i);
        return -1;
    };
    std::unique_lock lock(mutex_);
    // A negative wait counts as zero: the events are polled once and the wait ends.
    const uint64_t deadline = tickMs_ + static_cast<uint64_t>(ms < 0 ? 0 : ms);
    // Registering the deadline makes this thread count as a sleeper, and the notify wakes
    // WaitForSleepers. Erasing by the returned iterator later removes just this entry among equal
    // deadlines.
    const auto sleeper = deadlines_.insert(deadline);
    cv_.notify_all();
    int taken = -1;
    for (;;) {
        // Events are polled with the mutex released, so Advance from another thread is not held up
        // by them.
        lock.unlock();
        taken = takeOne();
        lock.lock();
        if (taken >= 0 || tickMs_ >= deadline || std::chrono::steady_clock::now() >= realDeadline)
            break;
        // Events do not notify the clock, so look again every few milliseconds.
        cv_.wait_for(lock, std::chrono::milliseconds(2));
    }
    deadlines_.erase(sleeper);
    cv_.notify_all();
    return taken;
}

void FakeClock::SleepMs(int64_t ms) {
    // No one else can signal this local event, so the wait ends only when the fake ticks reach the
    // deadline or the real-time guard runs out.
    Event never(true, false);
    WaitEvent(never, ms);
}

void FakeClock::Advance(int64_t ms) {
    std::lock_guard lock(mutex_);
    nowMs_ += ms;
    // The wall clock may go back, but ticks only move forward.
    tickMs_ += static_cast<uint64_t>(ms < 0 ? 0 : ms);
    cv_.notify_all();
}

void FakeClock::SetNowMs(int64_t nowMs) {
    std::lock_guard lock(mutex_);
    nowMs_ = nowMs;
    cv_.notify_all();
}

int FakeClock::SleepersLocked() const {
    // Counts deadlines later than the current tick. At tick 1000 with deadlines 1000, 1050 and
    // 1200 it gives 2.
    return static_cast<int>(std::distance(deadlines_.upper_bound(tickMs_), deadlines_.end()));
}

int FakeClock::Sleepers() const {
    std::lock_guard lock(mutex_);
    return SleepersLocked();
}

bool FakeClock::WaitForSleepers(int n, int realMs) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(realMs), [&] { return SleepersLocked() >= n; });
}

namespace {
SystemClock g_systemClock;
// The acquire and release orders make a clock stored by one thread fully visible to the threads
// that load it.
std::atomic<Clock*> g_clock{&g_systemClock};
}  // namespace

Clock& GetClock() {
    return *g_clock.load(std::memory_order_acquire);
}

void SetClock(Clock* clock) {
    g_clock.store(clock ? clock : &g_systemClock, std::memory_order_release);
}

// Nested scopes restore in reverse order, each putting back the clock that was active when it
// began.
ScopedClock::ScopedClock(Clock& clock) : previous_(&GetClock()) {
    SetClock(&clock);
}

ScopedClock::~ScopedClock() {
    SetClock(previous_);
}

}  // namespace qv
