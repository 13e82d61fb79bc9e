#include "signin/BrowserEngine.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Process.h"

// The engine reads its switches from the environment. Keep the ones a caller
// set (a test's host mapping) and add ours: no extensions and no traffic of the
// engine's own (updates, reporting, safe-browsing lists).
void ConfigureBrowserEngine() {
    // The engine's sandbox cannot run as root; for everyone else it stays on.
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::string flags = given ? given : "";
    flags +=
        " --disable-extensions --disable-background-networking --disable-component-update"
        " --disable-domain-reliability --disable-breakpad --no-pings --disable-sync"
        " --safebrowsing-disable-auto-update --no-default-browser-check";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

bool WaitCookieStoreClosed(const std::filesystem::path& folder, int64_t ms) {
    const std::filesystem::path store = folder / "Cookies";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (qv::ProcessHasFileOpen(getpid(), store)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
