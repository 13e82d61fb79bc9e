#pragma once
// The fake eBay sign-in form: a user-id page, a password page, and on the right
// password a session cookie and a persistent cookie. Served by a cpp-httplib
// server on 127.0.0.1 (the real host names reach it through the browser's
// host-resolver rules).
#include <httplib.h>

#include <mutex>
#include <string>
#include <vector>

struct FakeSignInState {
    std::mutex mutex;
    std::string expectedUser = "bob";
    std::string expectedPassword;
    std::vector<std::string> users;      // every user id posted
    std::vector<std::string> passwords;  // every password posted
    int signedIn = 0;
    bool busyPageOnce = false;  // the first sign-in page shows the busy animation
    std::vector<std::string> cookieHeaders;  // Cookie headers of the signed-in check page

    std::vector<std::string> Users() {
        std::lock_guard<std::mutex> l(mutex);
        return users;
    }
    std::vector<std::string> Passwords() {
        std::lock_guard<std::mutex> l(mutex);
        return passwords;
    }
};

// The sign-in page "/ws/eBayISAPI.dll", the form targets "/signin/s" and the
// cookie check "/myb/WatchList".
void AddSignInRoutes(httplib::Server& server, FakeSignInState& state);

// The user-id page (also used by tests that feed pages directly).
std::string FakeUserIdPage();
std::string FakePasswordPage(const std::string& user);
