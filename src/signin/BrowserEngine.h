#pragma once
#include <cstdint>
#include <filesystem>

// Switches for the browser engine, set in the environment before the
// application object is made.
void ConfigureBrowserEngine();

// The engine writes a profile's cookie store out and closes it on its network
// thread some time after the profile is deleted; an engine ended before then
// loses the cookies. Waits up to ms for the store of the profile in `folder`
// to be closed; true when it is (or was never opened).
bool WaitCookieStoreClosed(const std::filesystem::path& folder, int64_t ms);
