#pragma once
// What the main program registers and reads at each start: its install path,
// the browsers' native-messaging hosts, and the previous major version's
// settings.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/PreviousProfile.h"

namespace qv {
class RegistryStore;
}

// Reads "Software\Quorvane"/"InstallPath" (trailing blanks trimmed; the
// program's own path when empty or missing). A path that names the program
// file itself is cut back to its folder and, when the key exists, written
// back. Returns the install path.
std::string FixInstallPath(qv::RegistryStore& store, const std::string& programPath);

// Registers the "com.quorvane.application" host for Chrome and Firefox in the
// registry store, and links the host manifests shipped in the install path
// ("chrome/manifest.json", "firefox/manifest.json") into the browsers'
// per-user host folders of the browsers present under home. Failures are
// skipped silently.
void RegisterNativeMessagingHosts(qv::RegistryStore& store, const std::string& installPath,
                                  const std::filesystem::path& home);
