#include "BrowserFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

bool BrowserFixture::Run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return true;
    problem_ = "failed: " + command;
    return false;
}

// The browser engine checks certificates against the NSS store of the home
// folder: the site's test CA is trusted there, and nowhere else.
bool BrowserFixture::TrustTestCa() {
    const std::string db = "sql:" + (root_ / "home" / ".pki" / "nssdb").string();
    std::filesystem::create_directories(root_ / "home" / ".pki" / "nssdb");
    return Run("certutil -N -d " + db + " --empty-password") &&
           Run("certutil -A -d " + db + " -n quorvane-test-ca -t C,, -i " + site.CaFile());
}

BrowserFixture::BrowserFixture() {
    root_ = fs::temp_directory_path() / ("qvsignin" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::permissions(root_, fs::perms::owner_all);
    fs::create_directories(CommFolder());
    fs::permissions(DataFolder(), fs::perms::owner_all);
    AddSignInRoutes(site, state);
    if (!site.Start()) {
        problem_ = "the fake eBay site did not start";
        return;
    }
    port_ = site.Port();
    if (!TrustTestCa()) return;

    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    if (std::getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string to = "127.0.0.1:" + std::to_string(port_);
    const std::string rules = "--host-resolver-rules=\"MAP signin.ebay.com " + to + ", MAP www.ebay.com " + to +
                              ", MAP * ~NOTFOUND, EXCLUDE 127.0.0.1\"";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", rules.c_str(), 1);
    ready_ = true;
}

BrowserFixture::~BrowserFixture() {
    site.Stop();
    std::error_code ec;
    fs::remove_all(root_, ec);
}
