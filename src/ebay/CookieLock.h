#pragma once
// Per-account cookie files around libcurl's in-memory cookie engine.
//
// A transfer reads its cookie file into the handle's cookie engine before the
// first request is sent, and writes the engine's jar back when the handle is
// released -- or not, by the transfer's cookie-save mode. Reading and writing
// hold the cookie-file lock: the program's named mutex "Quorvane.Cookie.2"
// (threads of this process) and an fcntl lock on "cookies.lock" beside the
// cookie files (other processes). The file is replaced atomically (0600), so a
// reader never sees half a file even when a lock wait timed out.
#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <string>

namespace qv {
class TimedMutex;
}

using CookieMutexRef = std::shared_ptr<qv::TimedMutex>*;

// Cookie-save modes of a transfer.
enum CookieSaveMode : int {
    COOKIE_SAVE = 1,            // 0 and 1: the jar is written
    COOKIE_SAVE_UNLESS_SIGNIN = 2,  // not written while the sign-in activity state is 1
    COOKIE_SAVE_NEVER = 3,
};

// The sign-in activity state kept by the request queue: 1 while sign-in, bid or
// Buy It Now work is queued (mode-2 transfers then keep their cookies to
// themselves), 2 otherwise. Starts at 2.
int GetSignInActivityState();
void SetSignInActivityState(int state);
// The request queue that keeps the state can hand over its reader instead;
// the state is then read from it (null goes back to the stored value).
void SetSignInActivitySource(int (*source)());

// What the cookie engine of one transfer handle needs to know.
struct CookieTransfer {
    std::filesystem::path cookieFile;  // empty: no cookie file
    CookieMutexRef mutexRef = nullptr;  // null: no locking
    int saveMode = COOKIE_SAVE_UNLESS_SIGNIN;
    bool loaded = false;
};

// Waits up to 2000 ms for the cookie-file mutex (and the lock file beside
// lockFolder when given). true when held; false on time-out or a null reference.
bool CookieMutexWait(CookieMutexRef ref, const std::filesystem::path& lockFolder = {});
void CookieMutexRelease(CookieMutexRef ref);
// Test hook: how long a cookie-file lock wait lasts (2000 ms).
void SetCookieLockWaitMs(int64_t ms);

// Loads the cookie file into the handle once (under the lock), stores the
// mutex reference and mode, and runs the blocking transfer. With a multi
// handle the transfer runs in it (its connections stay there for the next
// transfer) and the progress callback is called at least every
// kTransferCheckMs, also while the server is silent, so that a stop ends the
// transfer at once; without one libcurl calls it about once a second then.
CURLcode CurlPerformWithCookieLock(CURL* handle, CookieTransfer& cookies, CookieMutexRef mutexRef, int saveMode,
                                   CURLM* multi = nullptr);
constexpr int kTransferCheckMs = 50;
// Reads the cookie file into the handle's cookie engine under the lock.
void CurlCookieLoadLocked(CURL* handle, const CookieTransfer& cookies);
// Writes the handle's jar to the cookie file under the lock; false when it
// could not be written. An empty jar writes nothing.
bool CurlCookieOutputLocked(CURL* handle, const CookieTransfer& cookies);
// The release step: loads a file not yet loaded, then writes the jar unless
// the mode forbids it. Returns true when the file was written.
bool CurlFlushCookiesWithMode(CURL* handle, CookieTransfer& cookies);

// The Netscape text libcurl itself writes for a jar (header and cookie lines;
// expired cookies left out). Empty when no cookie remains.
std::string FormatCookieFile(const curl_slist* cookieLines, int64_t nowSeconds);
