#include "core/EbayClockOffset.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr size_t kMaxReadings = 64;
}

void EbayClockOffset::Reset() {
    readings_.clear();
    lo_ = hi_ = wallMinusTick_ = 0;
    known_ = false;
    refusalReported_ = false;
    minRoundTripMs_ = -1;
    probeWindowStart_ = 0;
    probesInWindow_ = 0;
}

EbayClockOffset::Reading EbayClockOffset::Add(int64_t ebaySecond, int64_t sentTick, int64_t receivedTick,
                                              int64_t wallMinusTick) {
    if (ebaySecond <= 0 || receivedTick < sentTick)
        return Reading::Unreadable;
    const Bounds b{ebaySecond * 1000 - receivedTick, ebaySecond * 1000 + 999 - sentTick, receivedTick};
    if (known_) {
        const bool clockStepped = std::llabs(wallMinusTick - wallMinusTick_) > kStepMs;
        const bool jump = b.lo > hi_ + kMaxJumpMs || b.hi < lo_ - kMaxJumpMs;
        if (jump && !clockStepped) {
            const bool first = !refusalReported_;
            refusalReported_ = true;
            return first ? Reading::Refused : Reading::RefusedAgain;
        }
        if (jump) {
            readings_.clear();
            known_ = false;
        }
    }
    wallMinusTick_ = wallMinusTick;
    refusalReported_ = false;
    const int64_t roundTrip = receivedTick - sentTick;
    if (minRoundTripMs_ < 0 || roundTrip < minRoundTripMs_)
        minRoundTripMs_ = roundTrip;
    while (!readings_.empty() && receivedTick - readings_.front().tick > kMaxAgeMs) readings_.pop_front();
    if (readings_.size() >= kMaxReadings) {
        // The oldest reading that narrows nothing goes first: a busy program
        // reads many pages with long round trips, and those must not push out
        // the few that pinned the boundary.
        auto loose = std::find_if(readings_.begin(), readings_.end(),
                                  [&](const Bounds& r) { return r.lo < lo_ && r.hi > hi_; });
        readings_.erase(loose != readings_.end() ? loose : readings_.begin());
    }
    const bool agrees = !known_ || (b.lo <= hi_ && b.hi >= lo_);
    readings_.push_back(b);
    Recompute();
    return agrees ? Reading::Taken : Reading::Restarted;
}

void EbayClockOffset::Recompute() {
    auto it = readings_.rbegin();
    int64_t lo = it->lo, hi = it->hi;
    size_t kept = 1;
    for (++it; it != readings_.rend(); ++it, ++kept) {
        const int64_t nlo = std::max(lo, it->lo), nhi = std::min(hi, it->hi);
        if (nlo > nhi)
            break;
        lo = nlo;
        hi = nhi;
    }
    // Older readings that disagree with the newer ones are gone for good.
    while (readings_.size() > kept) readings_.pop_front();
    lo_ = lo;
    hi_ = hi;
    known_ = true;
}

void EbayClockOffset::NoteProbeSendLag(int64_t ms) {
    probeSendLagMs_ = std::clamp<int64_t>(ms, 0, kMaxProbeSendLagMs);
}

bool EbayClockOffset::TakeProbeTick(int64_t earliestTick, int64_t& tick) {
    if (!known_ || WidthMs() <= kProbeWidthMs + std::max<int64_t>(minRoundTripMs_, 0))
        return false;
    if (probesInWindow_ > 0 && earliestTick - probeWindowStart_ >= kProbeWindowMs)
        probesInWindow_ = 0;
    if (probesInWindow_ >= kProbeBudget)
        return false;
    // eBay's next whole second after earliestTick, as the middle of the range
    // places it; the probe leaves half a round trip before that boundary, so
    // that it is read about when the boundary passes.
    // It starts earlier by the time its request took to leave last time.
    const int64_t middle = TickOffsetMs();
    const int64_t lead = std::max<int64_t>(minRoundTripMs_, 0) / 2 + probeSendLagMs_;
    int64_t boundary = (earliestTick + middle + lead) / 1000 * 1000 + 1000;
    tick = boundary - middle - lead;
    if (probesInWindow_++ == 0)
        probeWindowStart_ = earliestTick;
    return true;
}
