#pragma once
// The inhibitor-lock request to systemd-logind, for the callers in this
// folder that talk to it (the keep-awake lock and the sleep watch).
#include <systemd/sd-bus.h>

namespace qv {

// A new Inhibit call (what, "Quorvane", why, mode) on the bus; sd-bus's result code.
int NewLogindInhibitCall(sd_bus* bus, sd_bus_message** call, const char* what, const char* why, const char* mode);

}  // namespace qv
