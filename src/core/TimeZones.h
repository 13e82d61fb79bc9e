#pragma once
// Time-zone rules by zone name (America/Los_Angeles, Europe/London, ...),
// answered from the real rules, including daylight-saving changes in years
// far ahead, without touching the process's own time zone.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// eBay's own zone (US pages, the official time) and the UK site's zone.
inline constexpr const char* kPacificZone = "America/Los_Angeles";
inline constexpr const char* kLondonZone = "Europe/London";

// Offset from UTC in seconds at the instant (seconds since 1970 UTC);
// *dst tells whether daylight-saving time is in force. An unknown zone
// answers as UTC.
int ZoneOffsetSeconds(const std::string& zone, int64_t instant, bool* dst = nullptr);
bool ZoneIsDaylightTime(const std::string& zone, int64_t instant);
// Offset from UTC of the computer's own time zone at the instant.
int LocalOffsetSeconds(int64_t instant);
// The instant at which the computer's own clocks show the given wall time
// (written as if it were UTC); inside an hour a clock change skips, the
// time an hour later.
int64_t LocalWallToInstant(int64_t wallAsUtc);
// The instant at which the zone's clocks show the given wall time, written as
// if it were UTC (timegm of the wall clock's fields).
int64_t ZoneWallToInstant(const std::string& zone, int64_t wallAsUtc);
// The seconds-since-1970 figure of calendar fields read as UTC; out-of-range
// fields roll over (hour 24 is the next day's 00).
int64_t WallAsUtc(int year, int month, int day, int hour, int minute, int second);
// The fixed offset of a zone word printed after a time: PST -8 h, PDT -7 h,
// GMT 0, BST +1 h. False for any other word.
bool ZoneWordOffset(std::string_view word, int* seconds);
// The first zone word of the text (one of those above), or empty.
std::string_view FindZoneWord(std::string_view text);
// The zone's wall clock at the instant, written as if it were UTC.
inline int64_t InstantToZoneWall(const std::string& zone, int64_t instant) {
    return instant + ZoneOffsetSeconds(zone, instant);
}

}  // namespace qv
