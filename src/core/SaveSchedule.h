#pragma once
// When the data file is saved after the user (or an import) changed the
// auction list: a burst of changes is saved once, a second after its first
// change, so an added auction, a bid or a deletion survives a crash without
// a save per change. Thread-safe; time is the process clock's ticks.
#include <atomic>
#include <cstdint>

class CSaveSchedule {
public:
    // How long after a burst's first change the save falls due.
    static constexpr int64_t kCoalesceMs = 1000;

    // Notes a change. Only the first change of a burst starts the wait.
    void NoteChange();
    // True once a noted burst has waited kCoalesceMs; the burst is then taken,
    // so changes noted from here on start a new one.
    bool TakeDue();
    bool Pending() const { return sinceMs_.load() >= 0; }

private:
    // Tick of the first change not yet saved; -1 when none.
    std::atomic<int64_t> sinceMs_{-1};
};
