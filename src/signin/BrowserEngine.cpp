#include "signin/BrowserEngine.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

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
