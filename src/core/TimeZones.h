#pragma once
// Time-zone rules by zone name (America/Los_Angeles, Europe/London, ...),
// answered from the real rules, including daylight-saving changes in years
// far ahead, without touching the process's own time zone.
#include <cstdint>
#include <string>

namespace qv {

// Offset from UTC in seconds at the instant (seconds since 1970 UTC);
// *dst tells whether daylight-saving time is in force. An unknown zone
// answers as UTC.
int ZoneOffsetSeconds(const std::string& zone, int64_t instant, bool* dst = nullptr);
bool ZoneIsDaylightTime(const std::string& zone, int64_t instant);
// Offset from UTC of the computer's own time zone at the instant.
int LocalOffsetSeconds(int64_t instant);
// The instant at which the zone's clocks show the given wall time, written as
// if it were UTC (timegm of the wall clock's fields).
int64_t ZoneWallToInstant(const std::string& zone, int64_t wallAsUtc);
// The zone's wall clock at the instant, written as if it were UTC.
inline int64_t InstantToZoneWall(const std::string& zone, int64_t instant) {
    return instant + ZoneOffsetSeconds(zone, instant);
}

}  // namespace qv
