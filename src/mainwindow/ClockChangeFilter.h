#pragma once
// Decides what a change of the computer's clock calls for. eBay time is kept
// as an offset on the local clock, so a step of the clock must be followed by
// reading eBay time again; a virtual machine whose clock is nudged by a few
// milliseconds several times a second must not cause a re-read (and a log
// line) each time.
//
// The step is measured as the wall clock's movement minus the monotonic
// clock's since the last re-read: small steps in both directions cancel out,
// small steps that add up to a second count like one big step. A step the
// program made itself, setting the clock to eBay's time, does not count: the
// eBay time reading that set it has already taken the clock's new reading. A
// change of the daylight-saving state always calls for a re-read. The log
// line that goes with a re-read is written at most once a minute.
#include <cstdint>

class ClockChangeFilter {
public:
    static constexpr int64_t kSmallestStepMs = 1000;
    static constexpr uint64_t kLogGapMs = 60'000;

    struct Decision {
        bool resync = false;  // read eBay time again
        bool log = false;     // write the line that says so
        int64_t stepMs = 0;   // how far the clock moved since the last re-read
    };

    // Takes the starting point from the program's clock.
    ClockChangeFilter();

    // The computer's clock was set.
    Decision OnClockSet();
    // The local clock went into or out of daylight-saving time.
    Decision OnDaylightChange();

private:
    int64_t Step() const;
    Decision Resync(int64_t stepMs);

    int64_t wallRef_;
    uint64_t tickRef_;
    int64_t ownRef_;
    bool logged_ = false;
    uint64_t lastLogTick_ = 0;
};
