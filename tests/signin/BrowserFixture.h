#pragma once
// What the tests of the real sign-in browser need: a private home and data
// folder, a test CA trusted only in that home's certificate store, the fake
// eBay sign-in form over TLS on 127.0.0.1, and the browser engine pointed at it.
#include <filesystem>
#include <string>

#include "fakes/FakeEbay.h"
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
    std::string CaFile() const { return site.CaFile(); }

    FakeSignInState state;
    fakes::FakeEbay site;

private:
    bool Run(const std::string& command);
    bool TrustTestCa();

    std::filesystem::path root_;
    int port_ = 0;
    bool ready_ = false;
    std::string problem_;
};
