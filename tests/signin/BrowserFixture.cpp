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

bool BrowserFixture::MakeCertificates() {
    const std::string r = root_.string();
    std::ofstream(root_ / "leaf.cnf") << "basicConstraints=CA:FALSE\n"
                                         "keyUsage=critical,digitalSignature,keyEncipherment\n"
                                         "extendedKeyUsage=serverAuth\n"
                                         "subjectAltName=DNS:signin.ebay.com,DNS:www.ebay.com,DNS:ebay.com\n";
    return Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3"
               " -subj '/CN=Quorvane Test CA' -addext basicConstraints=critical,CA:TRUE"
               " -addext keyUsage=critical,keyCertSign,cRLSign -keyout " + r + "/ca.key -out " + r + "/ca.pem") &&
           Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=signin.ebay.com'"
               " -keyout " + r + "/leaf.key -out " + r + "/leaf.csr") &&
           Run("openssl x509 -req -in " + r + "/leaf.csr -CA " + r + "/ca.pem -CAkey " + r +
               "/ca.key -CAcreateserial -days 3 -extfile " + r + "/leaf.cnf -out " + r + "/leaf.pem") &&
           Run("mkdir -p " + r + "/home/.pki/nssdb") &&
           Run("certutil -N -d sql:" + r + "/home/.pki/nssdb --empty-password") &&
           Run("certutil -A -d sql:" + r + "/home/.pki/nssdb -n quorvane-test-ca -t C,, -i " + r + "/ca.pem");
}

BrowserFixture::BrowserFixture() {
    root_ = fs::temp_directory_path() / ("qvsignin" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::permissions(root_, fs::perms::owner_all);
    if (!MakeCertificates()) return;
    fs::create_directories(CommFolder());
    fs::permissions(DataFolder(), fs::perms::owner_all);

    server_ = std::make_unique<httplib::SSLServer>((root_ / "leaf.pem").c_str(), (root_ / "leaf.key").c_str());
    if (!server_->is_valid()) {
        problem_ = "TLS server not valid";
        return;
    }
    AddSignInRoutes(*server_, state);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        problem_ = "no port";
        return;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 200 && !server_->is_running(); ++i) usleep(5000);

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
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    std::error_code ec;
    fs::remove_all(root_, ec);
}
