#pragma once
// Names of the per-account cookie files. An account's file is named after the
// account made safe for a file name; requests made without an account use the
// jar named "default". Two names that come out the same would share one eBay
// session, so such an account is refused instead of being given the other's
// file.
#include <optional>
#include <string>
#include <vector>

// A transfer refused because its account's cookie file would also be another
// account's (or the no-account jar).
constexpr int RC_COOKIE_FILE_SHARED = 7901;

// The name part of the cookie file of an account ("default" for none).
std::string CookieFileName(const std::string& account);

// Who else would use the cookie file of account: another of the given
// accounts, "" for the no-account jar, nothing when the file is the account's
// alone. An empty account (the no-account jar) has no rival.
std::optional<std::string> FindCookieFileRival(const std::string& account,
                                               const std::vector<std::string>& accounts);
// The same against the configured accounts and every account whose cookie
// file this process has used; a named account without a rival is remembered.
std::optional<std::string> ClaimCookieFile(const std::string& account);
// Forgets the accounts remembered by ClaimCookieFile (tests).
void ResetCookieFileClaims();

// The message that names both sides of a refused account.
std::string CookieFileRivalText(const std::string& account, const std::string& rival);
