/*
 * Tests how a browser's SQLite cookie store is turned into a Netscape-format cookie file for the
 * HTTP library. The fixture makes a temporary folder for each test. MakeDb builds a cookies table
 * with either the older secure/httponly or the newer is_secure/is_httponly column names, so
 * ReinitCookie is checked against both. The written file is checked byte for byte, for its 0600
 * mode, by loading it into libcurl, and through the lines passed to the dump sink. The failure
 * cases check that an earlier cookie file is left as it was.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ebay/BrowserCookies.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

// 2022-12-25 00:00:00 UTC and 2030-01-01 00:00:00 UTC on the browser's clock
// (microseconds since 1601).
constexpr int64_t kChristmas2022Unix = 1671926400;
constexpr int64_t kYear2030Unix = 1893456000;
// Adds the seconds between the browser epoch and the Unix epoch, scales to microseconds and adds
// 123456 µs, so the conversion back must drop the fraction; for example, Unix 0 gives
// 11644473600123456.
constexpr int64_t ToBrowserTime(int64_t unix) { return (unix + 11644473600LL) * 1000000 + 123456; }

// One cookie row as MakeDb inserts it; expires is in browser time, and 0 is a session cookie,
// written out with expiry 0.
struct Row {
    const char* host;
    const char* name;
    const char* value;
    const char* path;
    int64_t expires;
    int httponly;
    int secure;
};

class BrowserCookiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name, so concurrent runs and
        // different tests do not share a cookie store.
        dir_ = fs::temp_directory_path() / ("qvcookies" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Creates the cookies table in one of two layouts, the older with secure and httponly and the
    // newer with is_secure and is_httponly plus extra columns, then inserts each row.
    fs::path MakeDb(const std::vector<Row>& rows, bool newColumnNames) {
        fs::path db = dir_ / "Cookies";
        sqlite3* h = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(db.c_str(), &h));
        std::string create = newColumnNames
                                 ? "CREATE TABLE cookies(creation_utc INTEGER, host_key TEXT, top_frame_site_key "
                                   "TEXT, name TEXT, value TEXT, encrypted_value BLOB, path TEXT, expires_utc "
                                   "INTEGER, is_secure INTEGER, is_httponly INTEGER, has_expires INTEGER)"
                                 : "CREATE TABLE cookies(creation_utc INTEGER, host_key TEXT, name TEXT, value "
                                   "TEXT, path TEXT, expires_utc INTEGER, secure INTEGER, httponly INTEGER)";
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(h, create.c_str(), nullptr, nullptr, nullptr));
        const char* insert = newColumnNames ? "INSERT INTO cookies(host_key,name,value,path,expires_utc,is_httponly,"
                                              "is_secure) VALUES(?,?,?,?,?,?,?)"
                                            : "INSERT INTO cookies(host_key,name,value,path,expires_utc,httponly,"
                                              "secure) VALUES(?,?,?,?,?,?,?)";
        for (const Row& r : rows) {
            sqlite3_stmt* st = nullptr;
            EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(h, insert, -1, &st, nullptr));
            // SQLITE_STATIC tells SQLite not to copy; the Row strings are literals that outlive
            // the statement.
            sqlite3_bind_text(st, 1, r.host, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, r.name, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, r.value, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 4, r.path, -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 5, r.expires);
            sqlite3_bind_int(st, 6, r.httponly);
            sqlite3_bind_int(st, 7, r.secure);
            EXPECT_EQ(SQLITE_DONE, sqlite3_step(st));
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
        return db;
    }

    std::string Read(const fs::path& p) {
        std::string s;
        qv::ReadWholeFile(p, s);
        return s;
    }

    fs::path dir_;
    std::vector<std::string> dump_;
    // Collects each line ReinitCookie reports, so its log output can be checked.
    CookieDumpLine sink_ = [this](const std::string& line) { dump_.push_back(line); };
};

// A secure session cookie, a persistent one that has already expired, and an HttpOnly secure one
// that expires far ahead.
const std::vector<Row> kRows = {
    {".ebay.com", "s", "session-token", "/", 0, 0, 1},
    {".ebay.com", "nonsession", "persistent", "/", ToBrowserTime(kChristmas2022Unix), 0, 0},
    {"signin.ebay.com", "shs", "a=b c", "/ws", ToBrowserTime(kYear2030Unix), 1, 1},
};

TEST(BrowserCookies, HeaderIsTheLibraryHeaderOf134Bytes) {
    EXPECT_EQ(134u, std::string(kNetscapeCookieHeader).size());
}

TEST_F(BrowserCookiesTest, WritesEveryCookieWithEitherColumnSpelling) {
    // Netscape lines hold domain, subdomain flag, path, secure flag, expiry in Unix seconds, name
    // and value; the HttpOnly cookie gets the #HttpOnly_ prefix that the HTTP library reads.
    const std::string expected = std::string(kNetscapeCookieHeader) +
                                 ".ebay.com\tTRUE\t/\tTRUE\t0\ts\tsession-token\n"
                                 ".ebay.com\tTRUE\t/\tFALSE\t1671926400\tnonsession\tpersistent\n"
                                 "#HttpOnly_signin.ebay.com\tTRUE\t/ws\tTRUE\t1893456000\tshs\ta=b c\n";
    for (bool newNames : {false, true}) {
        SCOPED_TRACE(newNames ? "is_secure/is_httponly" : "secure/httponly");
        fs::path db = MakeDb(kRows, newNames);
        fs::path out = dir_ / "bob.ZT2user";
        int rows = -1;
        EXPECT_EQ(0, ReinitCookie(db, out, rows, sink_));
        EXPECT_EQ(3, rows);
        EXPECT_EQ(expected, Read(out));
        struct stat st {};
        ASSERT_EQ(0, stat(out.c_str(), &st));
        // The cookie file is written readable and writable by its owner only.
        EXPECT_EQ(0600u, st.st_mode & 0777);
        ASSERT_FALSE(dump_.empty());
        // rfind with position 0 tests for a prefix; rc=101 is SQLite's SQLITE_DONE after the last
        // row.
        EXPECT_EQ(0u, dump_.back().rfind("initCookie row=3 err=0 rc=101 [", 0)) << dump_.back();
        fs::remove(db);
    }
}

TEST_F(BrowserCookiesTest, HttpLibraryKeepsTheSessionCookieAndTheLiveOne) {
    fs::path out = dir_ / "bob.ZT2user";
    int rows = 0;
    ASSERT_EQ(0, ReinitCookie(MakeDb(kRows, true), out, rows));
    CURL* h = curl_easy_init();
    ASSERT_NE(nullptr, h);
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, out.c_str());
    // RELOAD makes libcurl read the cookie file now, and cookies whose expiry has passed are
    // dropped.
    curl_easy_setopt(h, CURLOPT_COOKIELIST, "RELOAD");
    curl_slist* list = nullptr;
    ASSERT_EQ(CURLE_OK, curl_easy_getinfo(h, CURLINFO_COOKIELIST, &list));
    std::vector<std::string> names;
    for (curl_slist* p = list; p; p = p->next) {
        std::string line = p->data;
        // Keeps the last two tab fields: for a line ending in \ts\tsession-token the inner rfind
        // lands on the tab before s, giving s\tsession-token.
        names.push_back(line.substr(line.rfind('\t', line.rfind('\t') - 1) + 1));
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(h);
    // The 2022 cookie has expired; the session cookie and the 2030 one are in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"s\tsession-token", "shs\ta=b c"}), names);
}

TEST_F(BrowserCookiesTest, EmptyStoreIsNotAnErrorButWritesNoRows) {
    fs::path out = dir_ / "bob.ZT2user";
    int rows = -1;
    // An empty table writes only the header and reports 0 rows with result 0.
    EXPECT_EQ(0, ReinitCookie(MakeDb({}, true), out, rows));
    EXPECT_EQ(0, rows);
    EXPECT_EQ(kNetscapeCookieHeader, Read(out));
}

TEST_F(BrowserCookiesTest, FailuresLeaveTheEarlierCookieFileUntouched) {
    fs::path out = dir_ / "bob.ZT2user";
    const std::string earlier = std::string(kNetscapeCookieHeader) + ".ebay.com\tTRUE\t/\tTRUE\t0\told\t1\n";

    // Missing database.
    ASSERT_TRUE(qv::WriteFileAtomic(out, earlier));
    int rows = -1;
    EXPECT_EQ(kCookieDbOpenFailed, ReinitCookie(dir_ / "NoSuchCookies", out, rows, sink_));
    EXPECT_EQ(0, rows);
    EXPECT_EQ(earlier, Read(out));
    ASSERT_FALSE(dump_.empty());
    EXPECT_EQ(0u, dump_.front().rfind("ReinitCookie.sqlopen err=", 0)) << dump_.front();

    // A database without the cookie table.
    dump_.clear();
    fs::path db = dir_ / "Other";
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_exec(h, "CREATE TABLE meta(key TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    // A database without the cookies table opens but fails at the query.
    EXPECT_EQ(kCookieQueryFailed, ReinitCookie(db, out, rows, sink_));
    EXPECT_EQ(0, rows);
    EXPECT_EQ(earlier, Read(out));
    EXPECT_EQ(0u, dump_.front().rfind("ReinitCookie.qe err=", 0)) << dump_.front();

    // A cookie file that cannot be created.
    dump_.clear();
    // The parent folder does not exist, so the output file cannot be created.
    EXPECT_EQ(kCookieFileCreateFailed, ReinitCookie(MakeDb(kRows, true), dir_ / "missing" / "x.ZT2user", rows, sink_));
    EXPECT_EQ(0, rows);
    EXPECT_EQ(0u, dump_.front().rfind("ReinitCookie.fopen err=", 0)) << dump_.front();
}

TEST(BrowserCookies, BrowserTimeConversion) {
    EXPECT_EQ(kChristmas2022Unix, BrowserTimeToUnix(ToBrowserTime(kChristmas2022Unix)));
    // Zero maps to 0 rather than to a negative epoch offset.
    EXPECT_EQ(0, BrowserTimeToUnix(0));
    // After 2038 the value keeps growing instead of wrapping to a past date.
    EXPECT_EQ(4102444800LL, BrowserTimeToUnix(ToBrowserTime(4102444800LL)));
}

}  // namespace
