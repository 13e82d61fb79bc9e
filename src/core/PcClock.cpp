/*
 * Keeps the clock-setting state that every caller shares behind one mutex: the plugged-in setter,
 * the last error, the running sum of the program's own clock steps, and the time service's last
 * refusal. SetPcTime and SyncPcClock both go through SetPcTimeAsking. It copies the setter under
 * the lock and calls it outside, so a setter that takes the same mutex, as SetThroughTimeService
 * does, cannot deadlock. Replacing the setter or forgetting the refusal clears the refusal, so the
 * next setting without the user is tried again.
 */
#include "core/PcClock.h"

#include <mutex>
#include <optional>

#include "core/Logs.h"
#include "platform/TimeDate.h"

namespace {

std::mutex g_mutex;
PcTimeSetter g_setter;
std::string g_lastError;
int64_t g_ownStepsMs = 0;

// The time service's last refusal and its network-time state then: while
// both stand, asking again without the user would only be refused again.
struct Refusal {
    bool standing = false;
    std::optional<bool> networkTime;
};
Refusal g_refusal;

bool SetThroughTimeService(CTime target, CTime now, bool interactive) {
    const int64_t stepMs = (target - now) * 1000;
    bool refused;
    {
        std::lock_guard lock(g_mutex);
        refused = g_refusal.standing;
    }
    // The network-time state is read outside the lock, then the refusal is checked again under it,
    // since another thread may have cleared it in between. A user command skips this check and
    // always tries.
    if (refused && !interactive) {
        const std::optional<bool> networkTime = qv::NetworkTimeSyncOn();
        std::lock_guard lock(g_mutex);
        if (g_refusal.standing && g_refusal.networkTime == networkTime)
            return false;
    }
    const qv::ClockSetResult result = qv::SetClockRelative(stepMs * 1000, interactive);
    // The network-time state is recorded only after a failure. A later call without the user is
    // skipped only while a fresh reading still equals this one.
    const std::optional<bool> networkTime = result.ok ? std::nullopt : qv::NetworkTimeSyncOn();
    {
        std::lock_guard lock(g_mutex);
        g_lastError = result.error;
        if (result.ok) {
            g_refusal = Refusal{};
            return true;
        }
        g_refusal = Refusal{true, networkTime};
    }
    // A command of the user reports its own failure.
    if (!interactive)
        WriteLog(LOG_SYSTEM, 0, nullptr, 0, 65, 0,
                 "The computer clock was not set: %s. eBay time is kept as an offset; the clock is set again "
                 "once network time synchronisation or the option \"Synchronize PC clock\" changes",
                 result.error.c_str());
    return false;
}

// Sets the clock to t through the setter plugged in.
bool SetPcTimeAsking(CTime t, bool interactive) {
    PcTimeSetter setter;
    {
        std::lock_guard lock(g_mutex);
        setter = g_setter;
    }
    SystemTime local;
    if (!setter || !CTimeToSystemTime(t, local))
        return false;
    const CTime now = CTime::GetCurrentTime();
    // Counted before the clock moves: its change may be noticed before the setter returns.
    const int64_t stepMs = (t - now) * 1000;
    {
        std::lock_guard lock(g_mutex);
        g_ownStepsMs += stepMs;
    }
    if (setter(t, now, interactive))
        return true;
    // A failed setting takes its step back out, so the sum holds only steps the setter reported as
    // made.
    std::lock_guard lock(g_mutex);
    g_ownStepsMs -= stepMs;
    return false;
}

}  // namespace

void SetPcTimeSetter(PcTimeSetter setter) {
    std::lock_guard lock(g_mutex);
    g_setter = std::move(setter);
    g_refusal = Refusal{};
    g_lastError.clear();
}

void ForgetPcClockRefusal() {
    std::lock_guard lock(g_mutex);
    g_refusal = Refusal{};
}

int64_t PcClockOwnStepsMs() {
    std::lock_guard lock(g_mutex);
    return g_ownStepsMs;
}

void UseSystemClockService() {
    SetPcTimeSetter(&SetThroughTimeService);
}

std::string GetPcClockError() {
    std::lock_guard lock(g_mutex);
    return g_lastError;
}

bool SetPcTime(CTime t) {
    return SetPcTimeAsking(t, false);
}

bool CTimeToSystemTime(CTime t, SystemTime& out) {
    SystemTime local;
    // Writing to a local copy first keeps out untouched when t has no local form.
    if (!t.GetLocal(local))
        return false;
    local.milliseconds = 0;
    out = local;
    return true;
}

CTime ComputePcClockTime(CTime now, int64_t ebayTime, int64_t localTime, CTime* target) {
    const CTime t = now + (ebayTime - localTime);
    if (target)
        *target = t;
    SystemTime n, e;
    if (!now.GetLocal(n))
        n = SystemTime{0, 0, 0, 0, -1, -1, -1, 0};
    if (!t.GetLocal(e))
        e.minute = e.second = -1;
    // Only the minutes and seconds come from the target; the year, month, day and hour stay those
    // of now.
    CTime r(n.year, n.month, n.day, n.hour, e.minute, e.second);
    // Example: now 14:58:10 and a pair 120 s apart give a target of 15:00:10. r is 14:00:10, 58
    // minutes behind, so an hour is added and r becomes 15:00:10. The division truncates toward
    // zero, so a gap of exactly 30 minutes is not moved.
    const int64_t minutes = (r - now) / 60;
    if (minutes > 30)
        r = r - 3600;
    if (minutes < -30)
        r = r + 3600;
    return r;
}

int64_t SyncPcClock(int64_t& ebayTime, int64_t& localTime) {
    CTime target;
    const CTime r = ComputePcClockTime(CTime::GetCurrentTime(), ebayTime, localTime, &target);
    // Both references are overwritten before setting, so they change even when setting fails.
    ebayTime = target.GetTime();
    localTime = r.GetTime();
    return SetPcTimeAsking(r, true) ? r.GetTime() : 0;
}
