// A stand-in for the sign-in browser: speaks the browser's side of the channel
// from a script chosen by QV_FAKE_BROWSER, records every command it receives in
// the file QV_FAKE_BROWSER_LOG, and leaves a cookie database in the folder
// QV_FAKE_BROWSER_COMM/<cache word> on EXIT.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "channel/SharedTextChannel.h"
#include "fakes/SignInRoutes.h"

namespace {

// An unset variable reads as empty text. An unset QV_FAKE_BROWSER therefore plays the same script
// as "flow", because only the named modes change the answers.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string SignedInPage() { return "<html><body>Hi bob. You are signed in." + std::string(2500, '.') + "</body></html>"; }

// Holds the "Verification code" labels that the main side answers by showing the window (SHOW).
std::string VerificationPage() {
    return "<html><body><label>Verification code</label><label for=x>Verification code</label>" +
           std::string(2500, '.') + "</body></html>";
}

// Makes the folder and a Cookies database. DELETE empties rows from any earlier run, so each EXIT
// leaves only this run's cookies; any=false leaves the table empty, as the "nocookies" script
// needs.
void WriteCookies(const std::filesystem::path& folder, bool any) {
    std::filesystem::create_directories(folder);
    sqlite3* db = nullptr;
    sqlite3_open((folder / "Cookies").c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS cookies(host_key TEXT, name TEXT, value TEXT, path TEXT, "
                 "expires_utc INTEGER, is_secure INTEGER, is_httponly INTEGER);"
                 "DELETE FROM cookies;",
                 nullptr, nullptr, nullptr);
    if (any) {
        // The session cookie has expiry 0 and is HttpOnly. The persistent one has a nonzero expiry
        // and is not HttpOnly, which is what the sign-in test looks for in the converted file.
        sqlite3_exec(db,
                     "INSERT INTO cookies VALUES('.ebay.com','s','session-bob','/',0,1,1);"
                     "INSERT INTO cookies VALUES('.ebay.com','nonsession','persistent-bob','/',"
                     "13537929600000000,1,0);",
                     nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

}  // namespace

// argv[1] is the folder word under the comm folder and argv[2] is the channel name. Exit codes 2
// to 6 tell where the script stopped.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string mode = Env("QV_FAKE_BROWSER");
    // Opened for appending, so commands of several runs pile up unless the test removes the log
    // between them.
    std::ofstream log(Env("QV_FAKE_BROWSER_LOG"), std::ios::app);
    SharedTextChannel ch;
    if (ch.Open(SharedTextChannel::kRoleBrowser, argv[2]) != 0) return 3;
    // Opens the channel but never reads or answers, so the main side waits out its reply time and
    // gets 209.
    if (mode == "silent") {
        sleep(10);
        return 0;
    }
    std::string cmd;
    // The first command, the sign-in address, is answered with the user-id page whatever it says.
    if (ch.Receive(cmd, 10000) == 0) return 4;
    log << cmd << "\n" << std::flush;
    std::string page = FakeUserIdPage();
    ch.Send(page);
    // Every command is logged and then answered with the current page. A WAIT sends the same page
    // again, so the main side sees equal lengths and stops reading.
    for (;;) {
        if (ch.Receive(cmd, 10000) == 0) return 5;
        log << cmd << "\n" << std::flush;
        if (cmd == "EXIT") {
            WriteCookies(std::filesystem::path(Env("QV_FAKE_BROWSER_COMM")) / argv[1], mode != "nocookies");
            return 0;
        }
        if (cmd.rfind("FULLINPUT\tuserid\t", 0) == 0) {
            // The busy script answers the user id with a busy page, which leads the main side to
            // send RELOAD.
            page = mode == "busy" ? "<html><div aria-label=\"Busy animation\"></div></html>"
                                  : FakePasswordPage(cmd.substr(17));
        } else if (cmd.rfind("FULLINPUT\tpass\t", 0) == 0) {
            page = (mode == "verify" || mode == "cancel") ? VerificationPage() : SignedInPage();
        } else if (cmd == "URL\tabout:blank") {
            page = "<html></html>";
        } else if (cmd == "RELOAD") {
            page = FakePasswordPage("bob");  // the user pressed OK on the reloaded page
        } else if (cmd == "SHOW") {
            // CANCEL stands for the user closing the shown window. continue skips the page send,
            // so this is the only reply to SHOW.
            if (mode == "cancel") {
                ch.Send("###CANCEL");
                continue;
            }
            page = SignedInPage();  // the user answered the check and pressed OK
        } else if (cmd != "WAIT") {
            // Any other command gets ###FAIL, which BrowserReplyCode reads as 273, and the browser
            // ends.
            ch.Send("###FAIL");
            return 6;
        }
        ch.Send(page);
    }
}
