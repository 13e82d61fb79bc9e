#pragma once
// Putting the computer to sleep through systemd-logind (Suspend, the user may
// be asked by polkit). Nothing is retried.
#include <string>

namespace qv {

// Asks the login manager to suspend now; false with the reason when it refused
// or could not be asked.
bool SuspendComputer(std::string* why);

}  // namespace qv
