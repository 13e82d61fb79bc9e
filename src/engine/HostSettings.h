#pragma once
// The host names the program talks to are settings (section "Options\Hosts"),
// each with the real host as its default, so a test or a special network can
// point them elsewhere. A stored value that is not a plain host name (or, for
// the address keys, an http(s) address of one) is ignored with a log line and
// the default is used. "CaBundle" names an extra CA bundle file to trust
// besides the system store (empty: the system store only).
#include <string>
#include <string_view>
#include <vector>

#include "core/SettingsStore.h"  // kHostSettingsSection

// Built-in values of host settings that the windows read where they use them.
constexpr char kDefaultMemberServiceBase[] = "https://members.quorvane.com";
constexpr char kDefaultWebSnipeMembersPage[] = "https://sync.quorvane.com/qv/members.php";

// Reads every host setting and hands the values to the HTTP layer, the
// executor and the page readers. Call at start, before the workers run.
void LoadHostSettings();

// The stored host settings that differ from the built-in values, one line
// each ("Setting [Options\Hosts] SignInHost is ..."). Settings restored or
// imported keep the user's own section, but the user or another program may
// still have changed it: WarnChangedHostSettings writes these lines to the
// event log. Call it once at start, once the log is open.
std::vector<std::string> ChangedHostSettings();
void WarnChangedHostSettings();

// True for a host name of letters, digits, dots and dashes that neither starts
// nor ends with a dot or dash.
bool IsPlainHostName(std::string_view host);
// True for "http://" or "https://" followed by a plain host name; with
// trailingDot the host may end with a dot (an address prefix).
bool IsHostAddress(std::string_view address, bool trailingDot = false);
