#pragma once
// A clock whose pauses take no real time, so the program's fixed pauses (350 ms
// between page readings, 2 s between sign-in steps) do not slow the tests; the
// channel's and the processes' own waits stay real, since they cross processes.
#include <atomic>

#include "platform/Clock.h"

class InstantSleepClock : public qv::Clock {
public:
    int64_t NowMs() const override { return real_.NowMs(); }
    uint64_t TickMs() const override { return real_.TickMs(); }
    bool WaitEvent(qv::Event& e, int64_t ms) override { return real_.WaitEvent(e, ms); }
    void SleepMs(int64_t ms) override { slept += ms; }
    std::atomic<int64_t> slept{0};

private:
    qv::SystemClock real_;
};
