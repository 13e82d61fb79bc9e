#pragma once
// What the tests of the real sign-in browser need: a private home and data
// folder, a test CA trusted only in that home's certificate store, the fake
// eBay sign-in form over TLS on 127.0.0.1, and the browser engine pointed at it.
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "fakes/SignInRoutes.h"

class BrowserFixture {
public:
    BrowserFixture();
    ~BrowserFixture();
    bool Ready() const { return ready_; }
    const std::string& Problem() const { return problem_; }

    std::filesystem::path Root() const { return root_; }
    std::filesystem::path DataFolder() const { return root_ / "data" / "Quorvane 3"; }
    std::filesystem::path CommFolder() const { return DataFolder() / "Comm"; }
    int Port() const { return port_; }
    std::string SignInUrl() const { return "https://signin.ebay.com/ws/eBayISAPI.dll?SignIn&ru="; }
    std::string CaFile() const { return (root_ / "ca.pem").string(); }

    FakeSignInState state;

private:
    bool Run(const std::string& command);
    bool MakeCertificates();

    std::filesystem::path root_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    bool ready_ = false;
    std::string problem_;
};
