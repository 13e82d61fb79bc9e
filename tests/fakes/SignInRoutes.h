#pragma once
// The fake eBay sign-in form as the sign-in browser meets it: a user-id page,
// a password page, and on the right password a session cookie and a persistent
// cookie. Added to the fake eBay site as routes (the real host names reach it
// through the browser's host-resolver rules).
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

    std::vector<std::string> Users() {
        std::lock_guard<std::mutex> l(mutex);
        return users;
    }
    std::vector<std::string> Passwords() {
        std::lock_guard<std::mutex> l(mutex);
        return passwords;
    }
};

namespace fakes {
class FakeEbay;
}

// The sign-in page "/ws/eBayISAPI.dll" (every query: a test that adds these
// routes does not get the site's official-time page), the form target
// "/signin/s" and the watch list "/myb/WatchList" (the list only with the
// expected user's session cookie, else a sign-in page).
void AddSignInRoutes(fakes::FakeEbay& site, FakeSignInState& state);

// The user-id page (also used by tests that feed pages directly).
std::string FakeUserIdPage();
std::string FakePasswordPage(const std::string& user);
// What the watch list shows to a visitor who is not signed in.
std::string FakeWatchListSignInPage();
