#pragma once
// Setting the computer's clock from eBay's official time. Only the minutes and
// seconds are moved: the clock keeps its own hour, whose difference to eBay's
// is the time zone, so a correction is never more than half an hour.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Time.h"

// What actually sets the clock: the wanted local time and the time now it was
// computed against; true when the clock was set. The program plugs in the
// system's time service; without one the clock is never set.
using PcTimeSetter = std::function<bool(CTime target, CTime now)>;
void SetPcTimeSetter(PcTimeSetter setter);

// Sets the clock through the system's time service (timedated: the user is
// asked, a refusal is logged with its reason). The program calls this once
// at start; tests point it at a mocked service.
void UseSystemClockService();
// Why the last setting through the system's time service failed; empty after a success.
std::string GetPcClockError();

// Sets the computer clock to t; false when it could not be set.
bool SetPcTime(CTime t);

// The local broken-down time of t with milliseconds 0; false (out untouched)
// when t has no local form.
bool CTimeToSystemTime(CTime t, SystemTime& out);

// The time to set: the date and hour of now with the minutes and seconds of
// target = now + ebayTime - localTime, moved by an hour when that lands more
// than 30 minutes away from now. target (when given) receives the target.
CTime ComputePcClockTime(CTime now, int64_t ebayTime, int64_t localTime, CTime* target = nullptr);

// ebayTime and localTime are the pair last measured by the eBay clock. Sets
// the clock; on return ebayTime holds the target and localTime the time set.
// Returns the time set, or 0 when setting failed.
int64_t SyncPcClock(int64_t& ebayTime, int64_t& localTime);
