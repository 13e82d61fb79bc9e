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

// Reads "Software\Quorvane"/"InstallPath" (trailing blanks trimmed). When
// the value is empty or missing, the program's own folder is the install
// path and is written there; a stored path that names the program file
// itself is cut back to its folder and written back; a stored folder that no
// longer holds the running program's file (the program was moved) gives way
// to the running program's folder, written back. Returns the install path.
std::string FixInstallPath(qv::RegistryStore& store, const std::string& programPath);

// Registers the "com.quorvane.application" host for Chrome and Firefox in the
// registry store, and links the host manifests shipped in the install path
// ("chrome/manifest.json", "firefox/manifest.json") into the browsers'
// per-user host folders of the browsers present under home. Failures are
// skipped silently.
void RegisterNativeMessagingHosts(qv::RegistryStore& store, const std::string& installPath,
                                  const std::filesystem::path& home);

// What each start records of where the program lives: the running program's
// path and the install path (FixInstallPath) for the rest of the program, and
// the browsers' hosts in that folder. Returns the install path.
std::string RegisterProgramFolder(qv::RegistryStore& store, const std::string& programPath,
                                  const std::filesystem::path& home);
