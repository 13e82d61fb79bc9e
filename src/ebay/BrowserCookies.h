#pragma once
// Takes the sign-in browser's cookies over into the account's cookie file: the
// browser keeps them in its Chromium cookie database, the HTTP client reads a
// Netscape cookie file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// Result codes of the conversion.
constexpr int kCookieDbOpenFailed = 361;
constexpr int kCookieFileCreateFailed = 362;
constexpr int kCookieHeaderWriteFailed = 363;
constexpr int kCookieQueryFailed = 364;
constexpr int kCookieLineWriteFailed = 365;

// The first 134 bytes of every cookie file.
extern const char kNetscapeCookieHeader[];

// Receives the conversion's diagnostic lines (the dump log in the program).
using CookieDumpLine = std::function<void(const std::string&)>;

// Microseconds since 1601-01-01 UTC (the browser's clock) to Unix seconds; a
// session cookie (0) stays 0, which the HTTP library reads as "session".
int64_t BrowserTimeToUnix(int64_t expiresUtc);

// Writes every cookie of the database `databasePath` (opened read-only) to the
// cookie file `cookieFilePath`, which is replaced as a whole (mode 0600): on any
// failure the earlier file stays untouched. rows := the number of cookie lines
// written. Returns 0 or one of the codes above.
int ReinitCookie(const std::filesystem::path& databasePath, const std::filesystem::path& cookieFilePath,
                 int& rows, const CookieDumpLine& dump = {});
