#pragma once
// Putting the computer to sleep (Suspend, the user may be asked by polkit) or
// switching it off through systemd-logind. Nothing is retried.
#include <string>

namespace qv {

// Asks the login manager to suspend now; false with the reason when it refused
// or could not be asked.
bool SuspendComputer(std::string* why);

// Asks the login manager to power the computer off now (PowerOff, not
// interactive); false with the reason when it refused or could not be asked.
bool PowerOffComputer(std::string* why);

}  // namespace qv
