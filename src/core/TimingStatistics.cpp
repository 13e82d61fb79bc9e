/*
 * Keeps the last ten durations of each of four request kinds in ring buffers. It turns a ring into
 * an average for display and stores the rings and their write positions in the "Statistics"
 * settings section. One program-wide instance is returned by GetTimingStatistics. Writers either
 * take LOCK_ALERTS themselves or, with lock false, rely on the caller holding it. Totals and the
 * last clock difference live only in memory.
 */
#include "core/TimingStatistics.h"

#include <cstdio>
#include <cstring>

#include "core/SettingsStore.h"
#include "core/Syncronize.h"

namespace {

const char* const kRingNames[4] = {"RefreshTime", "SignInTime", "BidTime", "SynhroTime"};
constexpr int kClockRing = 3;

// Maps a request type to its ring index; -1 means the type is not timed, and every entry point
// then does nothing.
int RingOf(int requestType) {
    switch (requestType) {
        case 702:
        case 703:
            return 0;
        case 712:
            return 1;
        case 713:
            return 2;
        case 701:
            return kClockRing;
        default:
            return -1;
    }
}

}  // namespace

TimingStatistics& GetTimingStatistics() {
    static TimingStatistics stats;
    return stats;
}

void RecordTiming(TimingStatistics& stats, int requestType, int durationMs, bool lock, int clockDifference) {
    int ring = RingOf(requestType);
    if (ring < 0)
        return;
    // If the lock cannot be taken, the sample is dropped rather than written unguarded.
    if (lock && !GlobalLock(LOCK_ALERTS))
        return;
    int& pos = stats.positions[ring];
    // A position read from damaged settings restarts at slot 0 instead of writing outside the
    // ring.
    if (pos < 0 || pos > 9)
        pos = 0;
    stats.rings[ring][pos] = static_cast<unsigned int>(durationMs);
    pos = (pos + 1) % 10;
    ++stats.totals[ring];
    if (ring == kClockRing)
        stats.lastClockDifference = clockDifference;
    if (lock)
        GlobalUnlock(LOCK_ALERTS);
}

std::string FormatStatisticsText(const TimingStatistics& stats, int requestType) {
    int ring = RingOf(requestType);
    if (ring < 0)
        return {};
    unsigned long long sum = 0;
    int count = 0;
    for (unsigned int d : stats.rings[ring])
        if (d != 0) {
            sum += d;
            ++count;
        }
    if (count == 0)
        return {};
    char buf[128];
    // Example: slots holding 1200 and 800 give "1.00 sec. per last 2 time(s)".
    std::snprintf(buf, sizeof buf, "%.2f sec. per last %d time(s)", static_cast<double>(sum) / count / 1000.0,
                  count);
    std::string out = buf;
    if (ring == kClockRing && stats.lastClockDifference != 0) {
        std::snprintf(buf, sizeof buf, " - %ds difference.", stats.lastClockDifference);
        out += buf;
    }
    return out;
}

char* FormatStatisticsText(const TimingStatistics& stats, int requestType, char* out, size_t size) {
    if (!out || size == 0)
        return out;
    std::string text = FormatStatisticsText(stats, requestType);
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return out;
}

void ResetStatistics(TimingStatistics& stats, bool lock) {
    if (lock && !GlobalLock(LOCK_ALERTS))
        return;
    // Clears every ring, position, total and clock difference by assigning a value-initialized
    // object.
    stats = TimingStatistics{};
    if (lock)
        GlobalUnlock(LOCK_ALERTS);
}

void LoadStatistics(TimingStatistics& stats) {
    for (int r = 0; r < 4; ++r) {
        int pos = ReadSettingInt("Statistics", kRingNames[r], 0);
        // Each ring's position is saved under the ring's own name and its ten slots under indexed
        // keys. A stored position outside 0-9 becomes 0.
        stats.positions[r] = (pos >= 0 && pos <= 9) ? pos : 0;
        for (int i = 0; i < 10; ++i)
            stats.rings[r][i] = static_cast<unsigned int>(ReadSettingIntN("Statistics", kRingNames[r], i, 0));
    }
}

void SaveStatistics(TimingStatistics& stats) {
    // Unlike the other writers, this always takes the lock itself; if the lock fails, nothing is
    // saved.
    ScopedGlobalLock lock(LOCK_ALERTS);
    if (!lock)
        return;
    for (int r = 0; r < 4; ++r) {
        WriteSettingInt("Statistics", kRingNames[r], stats.positions[r]);
        for (int i = 0; i < 10; ++i)
            WriteSettingIntN("Statistics", kRingNames[r], i, static_cast<int>(stats.rings[r][i]));
    }
}
