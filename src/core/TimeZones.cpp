/*
 * Answers time-zone questions for named zones through ICU, and questions about the computer's own
 * zone through the C library. Parsed ICU zones are cached by name behind one mutex, so callers on
 * different threads share them. Wall times are passed as "wall as UTC" figures (timegm of the
 * clock fields), and the wall-to-instant functions convert these back by subtracting the zone's
 * offset.
 */
#include "core/TimeZones.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>

#include <ctime>
#include <map>
#include <memory>
#include <mutex>

namespace qv {

namespace {

std::mutex& ZoneMutex() {
    static std::mutex m;
    return m;
}

// One parsed zone per name, kept for the life of the program.
const icu::TimeZone& Zone(const std::string& name) {
    // Entries are never removed, so a returned reference stays valid. The map is not thread-safe
    // and must only be touched with ZoneMutex held.
    static std::map<std::string, std::unique_ptr<icu::TimeZone>> zones;
    auto it = zones.find(name);
    if (it == zones.end())
        it = zones.emplace(name, icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name))).first;
    return *it->second;
}

}  // namespace

int ZoneOffsetSeconds(const std::string& zone, int64_t instant, bool* dst) {
    std::lock_guard<std::mutex> lock(ZoneMutex());
    int32_t raw = 0, saving = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes milliseconds, and false means the instant is read as UTC, not local. raw is the
    // standard offset and saving the daylight addition.
    Zone(zone).getOffset(static_cast<UDate>(instant) * 1000.0, false, raw, saving, status);
    if (U_FAILURE(status))
        raw = saving = 0;
    if (dst)
        *dst = saving != 0;
    return (raw + saving) / 1000;
}

bool ZoneIsDaylightTime(const std::string& zone, int64_t instant) {
    bool dst = false;
    ZoneOffsetSeconds(zone, instant, &dst);
    return dst;
}

int LocalOffsetSeconds(int64_t instant) {
    std::time_t t = static_cast<std::time_t>(instant);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return 0;
    // tm_gmtoff is the offset localtime_r found, including daylight saving, in seconds east of
    // UTC.
    return static_cast<int>(tm.tm_gmtoff);
}

int64_t LocalWallToInstant(int64_t wallAsUtc) {
    std::time_t wall = static_cast<std::time_t>(wallAsUtc);
    std::tm tm{};
    if (!gmtime_r(&wall, &tm))
        return wallAsUtc;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

int64_t WallAsUtc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<int64_t>(timegm(&tm));
}

namespace {
struct ZoneWord {
    std::string_view word;
    int offset;
};
constexpr ZoneWord kZoneWords[] = {{"PST", -8 * 3600}, {"PDT", -7 * 3600}, {"GMT", 0}, {"BST", 3600}};
}  // namespace

bool ZoneWordOffset(std::string_view word, int* seconds) {
    for (const ZoneWord& z : kZoneWords)
        if (word == z.word) {
            if (seconds)
                *seconds = z.offset;
            return true;
        }
    return false;
}

std::string_view FindZoneWord(std::string_view text) {
    size_t best = std::string_view::npos;
    std::string_view found;
    for (const ZoneWord& z : kZoneWords)
        if (size_t at = text.find(z.word); at < best) {
            best = at;
            found = z.word;
        }
    return found;
}

int64_t ZoneWallToInstant(const std::string& zone, int64_t wallAsUtc) {
    // Two passes settle the offset except inside the hour a clock change
    // skips or repeats, where the earlier reading is taken.
    int64_t guess = wallAsUtc - ZoneOffsetSeconds(zone, wallAsUtc);
    // Example: a July noon in Los Angeles. The offset at the wall figure is -7 h, so guess is the
    // figure + 7 h. The offset there is still -7 h, so the instant is the figure + 7 h.
    int64_t instant = wallAsUtc - ZoneOffsetSeconds(zone, guess);
    return instant;
}

}  // namespace qv
