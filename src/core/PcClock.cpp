#include "core/PcClock.h"

#include <mutex>

#include "core/Logs.h"
#include "platform/TimeDate.h"

namespace {

std::mutex g_mutex;
PcTimeSetter g_setter;
std::string g_lastError;

bool SetThroughTimeService(CTime target, CTime now) {
    const qv::ClockSetResult result = qv::SetClockRelative((target - now) * 1000000);
    {
        std::lock_guard lock(g_mutex);
        g_lastError = result.error;
    }
    if (!result.ok)
        WriteLog(LOG_SYSTEM, 0, nullptr, 0, 65, 0, "The computer clock was not set: %s",
                 result.error.c_str());
    return result.ok;
}

}  // namespace

void SetPcTimeSetter(PcTimeSetter setter) {
    std::lock_guard lock(g_mutex);
    g_setter = std::move(setter);
}

void UseSystemClockService() {
    SetPcTimeSetter(&SetThroughTimeService);
}

std::string GetPcClockError() {
    std::lock_guard lock(g_mutex);
    return g_lastError;
}

bool SetPcTime(CTime t) {
    PcTimeSetter setter;
    {
        std::lock_guard lock(g_mutex);
        setter = g_setter;
    }
    SystemTime local;
    if (!setter || !CTimeToSystemTime(t, local))
        return false;
    return setter(t, CTime::GetCurrentTime());
}

bool CTimeToSystemTime(CTime t, SystemTime& out) {
    SystemTime local;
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
    CTime r(n.year, n.month, n.day, n.hour, e.minute, e.second);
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
    ebayTime = target.GetTime();
    localTime = r.GetTime();
    return SetPcTime(r) ? r.GetTime() : 0;
}
