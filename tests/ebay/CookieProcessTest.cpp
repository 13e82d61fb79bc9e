// Two processes write one account's cookie file at once: the file must stay a
// whole Netscape cookie file at every moment, and the stored session survives.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "ebay/HttpFixture.h"

extern char** environ;

namespace {

// A whole cookie file: the header first, then only comments, blank lines and
// lines of seven tab-separated fields.
bool IsWholeCookieFile(const std::string& text) {
    // rfind with a start position of 0 can only match at the very beginning, so this checks that
    // the header is the file's first line and does not search the rest of the text.
    if (text.rfind("# Netscape HTTP Cookie File\n", 0) != 0) return false;
    // A file cut off mid-write usually ends without its last newline, so this rejects it. An empty
    // text was already rejected by the header check.
    if (text.empty() || text.back() != '\n') return false;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and comments are skipped. Lines starting with "#HttpOnly_" are cookie
        // entries despite the '#', so they still get the field count below.
        if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0)) continue;
        // Exactly six tabs means seven fields. A half-written entry has fewer tabs and fails here.
        if (std::count(line.begin(), line.end(), '\t') != 6) return false;
    }
    return true;
}

// Returns "" for an unset variable so callers can test the first character or append the value
// without a null check.
const char* Env(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

TEST_F(HttpFixture, TwoProcessesWritingOneCookieFileNeverCorruptIt) {
    // The account's file holds the stored cookies before either child starts, so the final check
    // can tell whether that session outlived both writers' rewrites.
    ASSERT_TRUE(qv::WriteFileAtomic(CookieFile("alice"), kStoredCookies));
    // Each request sets a cookie named after its n parameter, so every one of the 40 requests adds
    // a distinct line that the writers must merge.
    site_.AddRoute("GET", "/w", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Set-Cookie", "w" + req.get_param_value("n") +
                                         "=v; Domain=.ebay.com; Path=/; Expires=Wed, 01 Jan 2098 00:00:00 GMT");
        res.set_content("ok", "text/plain");
    });

    // posix_spawn passes environ, so these values reach both children without command-line
    // arguments.
    setenv("QV_COOKIE_CHILD_PORT", std::to_string(site_.Port()).c_str(), 1);
    setenv("QV_COOKIE_CHILD_CA", site_.CaFile().c_str(), 1);
    setenv("QV_COOKIE_CHILD_FOLDER", cookieFolder_.c_str(), 1);
    std::vector<pid_t> children;
    for (const char* tag : {"A", "B"}) {
        // The tag is set just before each spawn, so child A gets cookie names wA0..wA19 and child
        // B gets wB0..wB19.
        setenv("QV_COOKIE_CHILD_TAG", tag, 1);
        // The child is this same test binary, limited by the gtest filter to the writer test
        // below.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=CookieWriterChild.Run";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(0, posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ));
        children.push_back(pid);
    }
    // Clearing the variables after both spawns makes the writer test skip if it also runs in this
    // parent process.
    for (const char* name : {"QV_COOKIE_CHILD_PORT", "QV_COOKIE_CHILD_CA", "QV_COOKIE_CHILD_FOLDER",
                             "QV_COOKIE_CHILD_TAG"})
        unsetenv(name);

    // Read the file while both write it; every read must see a whole file.
    int reads = 0, broken = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    size_t running = children.size();
    std::vector<int> status(children.size(), -1);
    // The loop repeatedly reads and checks the file, reaps finished children, and pauses 1 ms. It
    // stops when both children have exited or the 60-second deadline passes.
    while (running > 0 && std::chrono::steady_clock::now() < deadline) {
        std::string text;
        // A failed read counts as neither a read nor a broken file.
        if (qv::ReadWholeFile(CookieFile("alice"), text)) {
            ++reads;
            if (!IsWholeCookieFile(text)) ++broken;
        }
        for (size_t i = 0; i < children.size(); ++i) {
            if (status[i] != -1) continue;
            int st = 0;
            // With WNOHANG, waitpid returns 0 while the child still runs. Only a return equal to
            // the pid records the status and lowers the running count.
            if (waitpid(children[i], &st, WNOHANG) == children[i]) {
                status[i] = st;
                --running;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (size_t i = 0; i < children.size(); ++i) {
        // A child still running at the deadline is killed and reaped. Its status stays -1, which
        // does not read as a clean exit, so the expectation below fails for it.
        if (status[i] == -1) {
            kill(children[i], SIGKILL);
            waitpid(children[i], nullptr, 0);
        }
        EXPECT_TRUE(WIFEXITED(status[i]) && WEXITSTATUS(status[i]) == 0) << "child " << i;
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(0, broken);
    const std::string final = ReadFile(CookieFile("alice"));
    EXPECT_TRUE(IsWholeCookieFile(final));
    EXPECT_NE(std::string::npos, final.find("\tsession\tS3ss10n\n"));
    // 40 is 2 children times 20 requests each.
    EXPECT_EQ(40u, site_.RequestsTo("/w").size());
}

// The writer process of the test above; skipped unless that test started it.
TEST(CookieWriterChild, Run) {
    // An empty port means this process was not spawned by the test above, so there is nothing to
    // write.
    if (!*Env("QV_COOKIE_CHILD_PORT")) GTEST_SKIP() << "runs only as a child of the two-process test";
    HttpSettings settings = DefaultHttpSettings();
    settings.caBundle = Env("QV_COOKIE_CHILD_CA");
    settings.connectTo = {std::string("www.ebay.com:443:127.0.0.1:") + Env("QV_COOKIE_CHILD_PORT")};
    SetHttpSettings(settings);
    CQVHTTP http;
    // The cookie folder is the one the parent reads, so both children write the same account file.
    http.SetCookieUser("", Env("QV_COOKIE_CHILD_FOLDER"));
    for (int i = 0; i < 20; ++i) {
        ST_STREAM r;
        // Every request uses the account "alice", so both children's cookies land in alice's file.
        r.SetRequest(nullptr, "alice", 1, nullptr);
        r.address = std::string("https://www.ebay.com/w?n=") + Env("QV_COOKIE_CHILD_TAG") + std::to_string(i);
        ASSERT_EQ(0, http.Execute(&r)) << i;
    }
}

}  // namespace
