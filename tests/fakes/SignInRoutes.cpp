#include "fakes/SignInRoutes.h"

#include <httplib.h>

#include "fakes/FakeEbay.h"

std::string FakeUserIdPage() {
    return "<!DOCTYPE html><html><head><title>Sign in</title></head><body>"
           "<div class=\"signin-intro\"><h1>Hello</h1></div>"
           "<form id=\"signin-form\" name=\"signin-form\" method=\"post\" action=\"/signin/s\">"
           "<label for=\"userid\" class=\"textbox__label label--inline\">Email or username</label>"
           "<input id=\"userid\" name=\"userid\" type=\"text\" value=\"prefilled\" autofocus>"
           "<input type=\"hidden\" name=\"step\" value=\"user\">"
           "</form></body></html>";
}

std::string FakePasswordPage(const std::string& user) {
    std::string safe;
    for (char c : user) safe += (c == '<' || c == '&' || c == '"') ? '_' : c;
    return "<!DOCTYPE html><html><head><title>Sign in</title></head><body>"
           "<div class=\"signin-intro\"><h1>Welcome</h1><p>" + safe + "</p></div>"
           "<form id=\"signin-form\" name=\"signin-form\" method=\"post\" action=\"/signin/s\">"
           "<label for=\"pass\" class=\"textbox__label label--animate\">Password</label>"
           "<input id=\"pass\" name=\"pass\" type=\"password\">"
           "<input type=\"hidden\" name=\"userid\" value=\"" + safe + "\">"
           "<input type=\"hidden\" name=\"step\" value=\"pass\">"
           "</form></body></html>";
}

std::string FakeWatchListSignInPage() {
    return "<!DOCTYPE html><html><head><title>Sign in or Register | eBay</title></head><body>"
           "<div class=\"signin-intro\"><h1>Hello</h1></div><p>Sign in to your account</p></body></html>";
}

void AddSignInRoutes(fakes::FakeEbay& site, FakeSignInState& state) {
    site.AddRoute("GET", "/ws/eBayISAPI\\.dll", [&state](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> l(state.mutex);
        if (state.busyPageOnce) {
            state.busyPageOnce = false;
            res.set_content("<html><body><div aria-label=\"Busy animation\"></div></body></html>", "text/html");
            return;
        }
        res.set_content(FakeUserIdPage(), "text/html");
    });
    site.AddRoute("POST", "/signin/s", [&state](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> l(state.mutex);
        std::string step = req.get_param_value("step");
        std::string user = req.get_param_value("userid");
        if (step == "user") {
            state.users.push_back(user);
            res.set_content(FakePasswordPage(user), "text/html");
            return;
        }
        std::string pass = req.get_param_value("pass");
        state.passwords.push_back(pass);
        if (user != state.expectedUser || pass != state.expectedPassword) {
            res.set_content(FakePasswordPage(user), "text/html");
            return;
        }
        ++state.signedIn;
        res.set_header("Set-Cookie", "s=session-" + user + "; Domain=.ebay.com; Path=/; Secure; HttpOnly");
        res.headers.emplace("Set-Cookie",
                            "nonsession=persistent-" + user +
                                "; Domain=.ebay.com; Path=/; Secure; Max-Age=31536000");
        // A real account page is long; the sign-in judge takes short pages for errors.
        res.set_content("<!DOCTYPE html><html><body><div id=\"gh-ug\">Hi " + user +
                            "</div><p>You are signed in.</p><!-- " + std::string(2500, '.') + " --></body></html>",
                        "text/html");
    });
    // The watch list for the signed-in account's session cookie; eBay's
    // sign-in page for anyone else.
    site.AddRoute("GET", "/myb/WatchList", [&state](const httplib::Request& req, httplib::Response& res) {
        std::string user;
        {
            std::lock_guard<std::mutex> l(state.mutex);
            user = state.expectedUser;
        }
        const std::string cookies = req.get_header_value("Cookie");
        if (cookies.find("s=session-" + user) != std::string::npos) {
            res.set_content("<html><head><title>My eBay - Watch list</title></head><body>Watch list of " + user +
                                "</body></html>",
                            "text/html");
            return;
        }
        res.set_content(FakeWatchListSignInPage(), "text/html");
    });
}
