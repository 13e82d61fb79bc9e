#pragma once
// Where eBay's second boundaries fall on the computer's monotonic ticks.
//
// Each answer from eBay names eBay's whole second (its Date header, the
// official time page) and was made somewhere between the moment the request
// left and the moment its headers came back. One such reading says
//     second * 1000 - received  <=  offset  <=  second * 1000 + 999 - sent
// where eBay's milliseconds = tick + offset. Readings taken at different
// places in the second cut that range down; the estimate is its middle, so
// a reading whose round trip was short pins the boundary to half of it.
//
// The offset is kept against the monotonic ticks, so a step of the
// computer's wall clock does not move eBay's time. A reading far off the
// others is refused once the range is known, unless the computer's clock
// itself stepped (or the computer slept) since the last good one.
#include <cstdint>
#include <deque>

class EbayClockOffset {
public:
    enum class Reading {
        Taken,          // the range now includes it
        Restarted,      // it disagreed with older readings, which were dropped
        Refused,        // more than a minute off a steady clock: kept the offset
        RefusedAgain,   // as Refused, when the refusal was already reported
        Unreadable,     // received before sent, or no second
    };
    // A jump larger than this against a steady computer clock is refused.
    static constexpr int64_t kMaxJumpMs = 60'000;
    // Readings older than this (ticks) no longer narrow the range: the two clocks drift apart.
    static constexpr int64_t kMaxAgeMs = 15 * 60'000;
    // The computer's clock counts as stepped when wall minus tick moved more than this.
    static constexpr int64_t kStepMs = 1'000;

    // Probes: a reading sent just before the second boundary the estimate
    // expects pins it from one side or the other, so each one halves the
    // range, down to the round trip. No more are asked for once the range is
    // this much wider than the shortest round trip seen, nor beyond the budget.
    static constexpr int64_t kProbeWidthMs = 16;
    static constexpr int kProbeBudget = 12;
    // The budget comes back this long after its first probe (ticks).
    static constexpr int64_t kProbeWindowMs = 10 * 60'000;

    // eBay's second `ebaySecond` (seconds since 1970) was read between sentTick
    // and receivedTick; wallMinusTick is the computer's wall clock (ms) minus
    // its ticks at that time.
    Reading Add(int64_t ebaySecond, int64_t sentTick, int64_t receivedTick, int64_t wallMinusTick);
    bool Known() const { return known_; }
    // eBay's milliseconds minus ticks (the middle of the range).
    int64_t TickOffsetMs() const { return (lo_ + hi_) / 2; }
    // Width of the range: twice the worst error of the estimate.
    int64_t WidthMs() const { return hi_ - lo_; }
    void Reset();
    // The shortest round trip of a reading so far (ms); -1 before the first.
    int64_t ShortestRoundTripMs() const { return minRoundTripMs_; }
    // When (tick) a probe should leave to narrow the range, no earlier than
    // earliestTick; false when the range is narrow enough, not known yet, or
    // the budget is spent. A true answer counts against the budget.
    bool TakeProbeTick(int64_t earliestTick, int64_t& tick);
    // How long the last probe took from its start to its request leaving
    // (ms: the connection and its TLS handshake); the next probe starts that
    // much earlier, so that its request still leaves before the boundary.
    void NoteProbeSendLag(int64_t ms);
    // Longest send lag taken into account (ms).
    static constexpr int64_t kMaxProbeSendLagMs = 1'000;

private:
    struct Bounds {
        int64_t lo, hi, tick;
    };
    // Narrows the range with the newest readings first, as far back as they agree.
    void Recompute();

    std::deque<Bounds> readings_;
    int64_t lo_ = 0, hi_ = 0;
    int64_t wallMinusTick_ = 0;
    bool known_ = false;
    bool refusalReported_ = false;
    int64_t minRoundTripMs_ = -1;
    int64_t probeWindowStart_ = 0;
    int probesInWindow_ = 0;
    int64_t probeSendLagMs_ = 0;
};
