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
    return static_cast<int>(tm.tm_gmtoff);
}

int64_t ZoneWallToInstant(const std::string& zone, int64_t wallAsUtc) {
    // Two passes settle the offset except inside the hour a clock change
    // skips or repeats, where the earlier reading is taken.
    int64_t guess = wallAsUtc - ZoneOffsetSeconds(zone, wallAsUtc);
    int64_t instant = wallAsUtc - ZoneOffsetSeconds(zone, guess);
    return instant;
}

}  // namespace qv
