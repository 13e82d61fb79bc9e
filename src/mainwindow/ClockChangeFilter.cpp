/*
 * Turns clock-set and daylight events into Decisions. The step is how far the wall clock moved
 * beyond the monotonic ticks since the last re-read, less the steps the program made itself.
 * Resync moves all three reference points to now.
 */
#include "mainwindow/ClockChangeFilter.h"

#include <cstdlib>

#include "core/PcClock.h"
#include "platform/Clock.h"

ClockChangeFilter::ClockChangeFilter()
    : wallRef_(qv::GetClock().NowMs()), tickRef_(qv::GetClock().TickMs()), ownRef_(PcClockOwnStepsMs()) {}

int64_t ClockChangeFilter::Step() const {
    const qv::Clock& clock = qv::GetClock();
    const int64_t wallMoved = clock.NowMs() - wallRef_;
    const int64_t ticksMoved = static_cast<int64_t>(clock.TickMs() - tickRef_);
    const int64_t ownSteps = PcClockOwnStepsMs() - ownRef_;
    return wallMoved - ticksMoved - ownSteps;
}

ClockChangeFilter::Decision ClockChangeFilter::OnClockSet() {
    const int64_t step = Step();
    // Example: wall +1500 ms, ticks +1000 ms and own steps 0 give a step of 500. That is below
    // kSmallestStepMs, so there is no resync and the references stay put, letting small steps
    // accumulate.
    if (std::llabs(step) < kSmallestStepMs) return Decision{false, false, step};
    return Resync(step);
}

ClockChangeFilter::Decision ClockChangeFilter::OnDaylightChange() { return Resync(Step()); }

ClockChangeFilter::Decision ClockChangeFilter::Resync(int64_t stepMs) {
    const qv::Clock& clock = qv::GetClock();
    wallRef_ = clock.NowMs();
    tickRef_ = clock.TickMs();
    ownRef_ = PcClockOwnStepsMs();
    Decision d{true, false, stepMs};
    // The first re-read always logs. Later re-reads log only after kLogGapMs of ticks, though each
    // one resets the references.
    if (!logged_ || tickRef_ - lastLogTick_ >= kLogGapMs) {
        d.log = true;
        logged_ = true;
        lastLogTick_ = tickRef_;
    }
    return d;
}
