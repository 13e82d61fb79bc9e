#pragma once
// Setting the computer's clock through systemd-timedated on the system bus:
// the service asks the user (polkit) and refuses while network time
// synchronisation is on. No part of the program runs with more rights.
#include <cstdint>
#include <optional>
#include <string>

namespace qv {

struct ClockSetResult {
    bool ok = false;
    std::string error;  // the service's reason when it refused, or why it could not be asked
};

// Moves the clock by deltaUsec microseconds (SetTime, relative). With
// interactive, polkit may ask the user (a command the user gave); without, a
// missing right is refused at once.
ClockSetResult SetClockRelative(int64_t deltaUsec, bool interactive);

// Whether timedated keeps the clock by network time (its "NTP" property);
// nothing when it cannot be asked.
std::optional<bool> NetworkTimeSyncOn();

}  // namespace qv
