#pragma once
// Setting the computer's clock from eBay's official time. Only the minutes and
// seconds are moved: the clock keeps its own hour, whose difference to eBay's
// is the time zone, so a correction is never more than half an hour.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Time.h"

// What actually sets the clock: the wanted local time, the time now it was
// computed against, and whether the user may be asked; true when the clock
// was set. The program plugs in the system's time service; without one the
// clock is never set.
using PcTimeSetter = std::function<bool(CTime target, CTime now, bool interactive)>;
void SetPcTimeSetter(PcTimeSetter setter);

// Sets the clock through the system's time service (timedated). A refusal
// (network time sync on, no right) is logged once with its reason; the
// service is not asked again without the user until its network-time state
// or the option changes. The program calls this once at start; tests point
// it at a mocked service.
void UseSystemClockService();
// Why the last setting through the system's time service failed; empty after a success.
std::string GetPcClockError();
// The option "SynchronizeClock" changed: the next setting asks the service again.
void ForgetPcClockRefusal();
// How far the program itself has moved the computer's clock, in milliseconds
// (a setting still in progress included), so that the clock change it
// causes is not taken for somebody else's.
int64_t PcClockOwnStepsMs();

// Sets the computer clock to t without asking the user (the eBay time
// reading's road); false when it could not be set.
bool SetPcTime(CTime t);

// The local broken-down time of t with milliseconds 0; false (out untouched)
// when t has no local form.
bool CTimeToSystemTime(CTime t, SystemTime& out);

// The time to set: the date and hour of now with the minutes and seconds of
// target = now + ebayTime - localTime, moved by an hour when that lands more
// than 30 minutes away from now. target (when given) receives the target.
CTime ComputePcClockTime(CTime now, int64_t ebayTime, int64_t localTime, CTime* target = nullptr);

// ebayTime and localTime are the pair last measured by the eBay clock. Sets
// the clock, asking the user where the system wants it (a command the user
// gave); on return ebayTime holds the target and localTime the time set.
// Returns the time set, or 0 when setting failed.
int64_t SyncPcClock(int64_t& ebayTime, int64_t& localTime);
