#pragma once
// How long the eBay requests take: the last ten durations of refreshing,
// signing in, bidding and clock synchronisation, kept in section
// "Statistics" of the settings.
#include <cstddef>
#include <string>

struct TimingStatistics {
    unsigned int rings[4][10] = {};  // refresh, sign-in, bid, clock synchronisation (ms)
    int positions[4] = {};           // slot of the next duration
    int totals[4] = {};              // durations recorded since start or reset
    int lastClockDifference = 0;     // seconds, shown with the clock figure when not 0
};

// The program's one record.
TimingStatistics& GetTimingStatistics();

void RecordTiming(TimingStatistics& stats, int requestType, int durationMs, bool lock, int clockDifference);
char* FormatStatisticsText(const TimingStatistics& stats, int requestType, char* out, size_t size);
std::string FormatStatisticsText(const TimingStatistics& stats, int requestType);
void ResetStatistics(TimingStatistics& stats, bool lock);
void LoadStatistics(TimingStatistics& stats);
void SaveStatistics(TimingStatistics& stats);
