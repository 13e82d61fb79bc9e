/*
 * Implements the account rules that need no window: checking the account dialog's fields,
 * labelling the list, finding and deleting an account's two cookie files under the Comm folder,
 * turning a sign-in test result into log and user texts, and handing out dump names in turn.
 * Deletion always goes through AccountCookieFiles first, so nothing is removed unless the name
 * passed the folder check. The only shared state is the dump-name counter, which its own mutex
 * guards.
 */
#include "dialogs/AccountRules.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/Sites.h"
#include "core/Utilities.h"

namespace fs = std::filesystem;

namespace {

// Result codes the sign-in test treats specially; codes from kCommErrorFirst up take their user
// text from commText, and kDumpRing is how many dump names are reused in turn.
constexpr int kCancelledByUser = 294;
constexpr int kSaveAnywayResult = 293;
constexpr int kSecurityMeasure = 260;
constexpr int kCommErrorFirst = 7000;
constexpr int kDumpRing = 6;

// Only trailing spaces and tabs go: "  " becomes empty, while " a" keeps its leading blank and
// stays non-empty.
std::string WithoutTrailingBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// Whether folder is a direct child of parent once links and dots are resolved.
bool IsChildFolder(const fs::path& parent, const fs::path& folder) {
    std::error_code ec;
    // weakly_canonical resolves links and dots in the part of the path that exists; any error
    // refuses the folder rather than guessing.
    const fs::path base = fs::weakly_canonical(parent, ec);
    if (ec)
        return false;
    const fs::path child = fs::weakly_canonical(folder, ec);
    if (ec)
        return false;
    // Comparing with the unresolved folder's own filename refuses a name that is a link to a
    // sibling: "Comm/x" linked to "Comm/y" resolves to y, so the names differ; "Comm/.." resolves
    // to Comm's parent, whose parent is not Comm.
    return child.parent_path() == base && child.filename() == folder.filename();
}

bool RemoveIfThere(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    // A file that is already gone counts as removed, so deleting twice still succeeds; any other
    // error gives false.
    return !ec || ec == std::errc::no_such_file_or_directory;
}

}  // namespace

bool AccountOkEnabled(const std::string& name, const std::string& password, const std::string& reentered) {
    // Example: name "Bob  " with an empty password is accepted; password "x" with "x " re-entered
    // is refused, since the comparison is exact and untrimmed.
    return !WithoutTrailingBlanks(name).empty() && (password.empty() || password == reentered);
}

std::string AccountListText(const CUsers& account) {
    return account.isDefault ? account.userName + " (Default)" : account.userName;
}

bool AccountCookieFiles(const std::string& commFolder, const std::string& accountName,
                        std::string* browserCookies, std::string* clientCookies) {
    // The name is cut to 63 characters before MakeFileNameSafe; if nothing is left, no paths are
    // produced.
    std::string safe = accountName.substr(0, 63);
    MakeFileNameSafe(safe);
    if (safe.empty())
        return false;
    const fs::path comm(commFolder);
    const fs::path browserFolder = comm / safe;
    const fs::path browser = browserFolder / "Cookies";
    const fs::path client = comm / (safe + ".ZT2user");
    // The browser's folder must be a child of the Comm folder whatever the name
    // or a link says ("..", "." or a link to elsewhere are refused); removing
    // the client's file never follows a link.
    if (!IsChildFolder(comm, browserFolder))
        return false;
    *browserCookies = browser.string();
    *clientCookies = client.string();
    return true;
}

bool DeleteAccountCookies(const std::string& commFolder, const std::string& accountName) {
    std::string browser, client;
    if (!AccountCookieFiles(commFolder, accountName, &browser, &client))
        return false;
    // Both removals run even when the first fails, so one file that resists does not keep the
    // other.
    const bool browserGone = RemoveIfThere(browser);
    const bool clientGone = RemoveIfThere(client);
    return browserGone && clientGone;
}

SignInTestReport MakeSignInTestReport(const std::string& accountName, int result, int storedCode,
                                      const std::string& resultText, const std::string& commText,
                                      bool allowSaveAnyway) {
    SignInTestReport report;
    // A cancel returns at once: silent is true and every other field keeps its default.
    if (result == kCancelledByUser) {
        report.silent = true;
        return report;
    }
    report.success = result == 0;
    report.logText = report.success ? "Test SignIn " + accountName + " OK"
                                    : "Test SignIn " + accountName + " err= " + std::to_string(result);
    // The save-anyway result shows the log line itself to the user and offers saving, but leaves
    // logged false.
    if (result == kSaveAnywayResult) {
        report.userText = report.logText;
        report.offerSaveAnyway = true;
        return report;
    }
    report.logged = true;
    if (report.success) {
        report.userText = "eBay Login successful";
    } else if (result >= kCommErrorFirst) {
        report.userText = "Unable to login. " + commText;
    } else {
        report.userText = "eBay sign in attempt failed\r\n" + resultText +
                          "\nError id=" + std::to_string(storedCode) +
                          "\nSee Settings > Users > Delete cookies and test eBay account";
        if (storedCode == kSecurityMeasure)
            report.userText += "eBay Security Measure";
    }
    // Saving anyway is offered only on failure and only when the caller allows it.
    report.offerSaveAnyway = allowSaveAnyway && !report.success;
    return report;
}

std::string NextSignInTestDumpName() {
    static std::mutex mutex;
    static int counter = 0;
    // The lock lets calls from several threads each get the next name; the seventh call returns
    // "TestSignIn0" again.
    std::lock_guard<std::mutex> lock(mutex);
    const int n = counter;
    counter = (counter + 1) % kDumpRing;
    return "TestSignIn" + std::to_string(n);
}
