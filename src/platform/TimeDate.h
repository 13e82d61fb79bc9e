#pragma once
// Setting the computer's clock through systemd-timedated on the system bus:
// the service asks the user (polkit) and refuses while network time
// synchronisation is on. No part of the program runs with more rights.
#include <cstdint>
#include <string>

namespace qv {

struct ClockSetResult {
    bool ok = false;
    std::string error;  // the service's reason when it refused, or why it could not be asked
};

// Moves the clock by deltaUsec microseconds (SetTime, relative, interactive).
ClockSetResult SetClockRelative(int64_t deltaUsec);

}  // namespace qv
