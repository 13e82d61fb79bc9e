/*
 * Maps account names to cookie-file names and refuses any account whose safe name collides with
 * another account's or with the no-account jar. Collisions are checked against the configured
 * users and against a process-wide map of file names already claimed. ClaimCookieFile does both
 * checks under g_claimsMutex and records the winner, so a claim lasts until ResetCookieFileClaims
 * even if that account leaves the configuration.
 */
#include "ebay/CookieFiles.h"

#include <map>
#include <mutex>

#include "core/Globals.h"
#include "core/Sites.h"
#include "core/Utilities.h"

namespace {

const char kNoAccountJar[] = "default";

std::mutex g_claimsMutex;
// Only rival-free accounts are added, and emplace keeps the first owner of a file name.
std::map<std::string, std::string> g_claims;  // file name -> account

std::vector<std::string> ConfiguredAccounts() {
    std::vector<std::string> names;
    // The users lock is held while names are copied; null user entries are skipped.
    auto lock = TheGlobals().LockUsers();
    for (const auto& user : TheGlobals().Users())
        if (user)
            names.push_back(user->userName);
    return names;
}

}  // namespace

std::string CookieFileName(const std::string& account) {
    // Cut to 259 characters before it is made safe, so two accounts that differ only after
    // character 259 get the same file and rival each other.
    std::string name = account.empty() ? std::string(kNoAccountJar) : account.substr(0, 259);
    MakeFileNameSafe(name);
    return name;
}

std::optional<std::string> FindCookieFileRival(const std::string& account,
                                               const std::vector<std::string>& accounts) {
    if (account.empty())
        return std::nullopt;
    const std::string file = CookieFileName(account);
    // An account whose own name yields the no-account jar's name gets the empty rival.
    if (file == kNoAccountJar)
        return std::string();
    for (const std::string& other : accounts)
        if (!other.empty() && other != account && CookieFileName(other) == file)
            return other;
    return std::nullopt;
}

std::optional<std::string> ClaimCookieFile(const std::string& account) {
    if (account.empty())
        return std::nullopt;
    std::vector<std::string> accounts = ConfiguredAccounts();
    std::lock_guard lock(g_claimsMutex);
    for (const auto& [file, owner] : g_claims) accounts.push_back(owner);
    std::optional<std::string> rival = FindCookieFileRival(account, accounts);
    if (!rival)
        g_claims.emplace(CookieFileName(account), account);
    return rival;
}

void ResetCookieFileClaims() {
    std::lock_guard lock(g_claimsMutex);
    g_claims.clear();
}

std::string CookieFileRivalText(const std::string& account, const std::string& rival) {
    const std::string file = CookieFileName(account) + ".ZT2user";
    if (rival.empty())
        return "The account \"" + account + "\" is not used: its cookie file " + file +
               " is the one of requests made without an account";
    return "The account \"" + account + "\" is not used: it would share the cookie file " + file +
           " with the account \"" + rival + "\"";
}
