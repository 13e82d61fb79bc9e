/*
 * Stores the burst's first tick atomically: NoteChange sets it only from -1, and TakeDue's
 * compare-exchange lets one caller take a due burst.
 */
#include "core/SaveSchedule.h"

#include "platform/Clock.h"

void CSaveSchedule::NoteChange() {
    int64_t none = -1;
    sinceMs_.compare_exchange_strong(none, static_cast<int64_t>(qv::GetClock().TickMs()));
}

bool CSaveSchedule::TakeDue() {
    int64_t since = sinceMs_.load();
    if (since < 0 || static_cast<int64_t>(qv::GetClock().TickMs()) - since < kCoalesceMs)
        return false;
    return sinceMs_.compare_exchange_strong(since, -1);
}
