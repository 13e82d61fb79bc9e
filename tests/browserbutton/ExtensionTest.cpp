// The browser extension as it ships: its manifests name the host and the
// extension's fixed id, and in a real headless Chromium its toolbar button
// on an eBay item page (the fake eBay on loopback, under its real name)
// hands the item to a running Quorvane through the host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "HandoverReceiver.h"
#include "app/CommandLine.h"
#include "app/StartupRegistrations.h"
#include "browserbutton/NativeHost.h"
#include "fakes/FakeEbay.h"
#include "platform/InstanceSocket.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The per-user key whose InstallPath value the test sets to the folder holding the built programs.
constexpr const char kUserProgramKey[] = "HKEY_CURRENT_USER\\Software\\Quorvane";

// Parses without exceptions, so a missing or malformed file gives a discarded value (a missing
// file reads as empty text), which the callers check with is_discarded before looking inside.
json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false);
}

// Chromium's id of an extension: the first 128 bits of the SHA-256 of its
// public key, written with the letters a to p.
std::string ChromiumIdOf(const std::string& base64Key) {
    // Base64 text is always at least as long as what it decodes to (4 characters give 3 bytes), so
    // this buffer is large enough.
    std::vector<unsigned char> der(base64Key.size());
    // EVP_DecodeBlock counts whole 3-byte groups, including the zero bytes that stand for '='
    // padding, so its count can be up to two bytes too long.
    const int n = EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char*>(base64Key.data()),
                                  static_cast<int>(base64Key.size()));
    if (n <= 0)
        return {};
    size_t length = static_cast<size_t>(n);
    // One byte less for each trailing '='; e.g. 300 characters ending in "==" decode to 225
    // counted bytes, of which only the first 223 are the key that gets hashed.
    for (size_t i = base64Key.size(); i > 0 && base64Key[i - 1] == '='; --i) --length;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(der.data(), length, digest, &digestLength, EVP_sha256(), nullptr);
    std::string id;
    // Only the first 16 digest bytes are used, and each half-byte (0 to 15) becomes a letter from
    // 'a' to 'p', so the id is 32 letters; e.g. a byte 0x3C gives "dm".
    for (int i = 0; i < 16; ++i) {
        id += static_cast<char>('a' + (digest[i] >> 4));
        id += static_cast<char>('a' + (digest[i] & 0x0F));
    }
    return id;
}

TEST(BrowserExtension, ShippedManifestsNameTheHostAndTheExtension) {
    // The built extension folder and both host manifests lie beside the button program, whose path
    // comes in at build time.
    const fs::path bin = fs::path(QV_BUTTON_CLI).parent_path();
    const json extension = ReadJson(bin / "extension" / "manifest.json");
    ASSERT_FALSE(extension.is_discarded());
    EXPECT_EQ(extension["manifest_version"], 3);
    EXPECT_EQ(extension["action"]["default_title"], "Add eBay auction to Quorvane");
    // The id Chromium derives from the manifest's key must be the one the Chrome host manifest
    // allows below; otherwise Chromium would refuse to start the host for this extension.
    EXPECT_EQ(ChromiumIdOf(extension["key"].get<std::string>()), QV_EXTENSION_ID);
    EXPECT_EQ(extension["browser_specific_settings"]["gecko"]["id"], QV_EXTENSION_GECKO_ID);
    EXPECT_TRUE(fs::is_regular_file(bin / "extension" / "background.js"));

    const json chrome = ReadJson(bin / "chrome" / "manifest.json");
    const json firefox = ReadJson(bin / "firefox" / "manifest.json");
    // Both host manifests must name the same host, use stdio and point at the built button
    // program; comparing canonical paths lets a link or a relative spelling still match.
    for (const json& host : {chrome, firefox}) {
        ASSERT_FALSE(host.is_discarded());
        EXPECT_EQ(host["name"], button::kNativeHostName);
        EXPECT_EQ(host["type"], "stdio");
        EXPECT_EQ(fs::canonical(host["path"].get<std::string>()), fs::canonical(QV_BUTTON_CLI));
    }
    // Chrome allows callers by origin, with the trailing slash, and Firefox by the extension's id.
    EXPECT_EQ(chrome["allowed_origins"], json::array({"chrome-extension://" QV_EXTENSION_ID "/"}));
    EXPECT_EQ(firefox["allowed_extensions"], json::array({QV_EXTENSION_GECKO_ID}));
}

// A headless Chromium driven through the DevTools protocol on a pipe
// (descriptors 3 and 4 of the browser; messages end with a NUL byte).
class Chromium {
public:
    // The first of the two usual install paths that can be run; empty when there is neither, which
    // the browser test asserts on before anything else.
    static std::string Program() {
        for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
            if (access(p, X_OK) == 0)
                return p;
        return {};
    }

    // Its output goes to the log file.
    bool Start(const std::vector<std::string>& flags, const std::vector<std::string>& env, const std::string& log) {
        // O_CLOEXEC keeps all four pipe ends out of the browser; the dup2 actions below give it
        // fresh copies at 3 and 4 without that flag, and --remote-debugging-pipe expects commands
        // on 3 and answers on 4.
        int toBrowser[2], fromBrowser[2];
        if (pipe2(toBrowser, O_CLOEXEC) != 0 || pipe2(fromBrowser, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Standard output goes to the log, created owner-only and emptied, and standard error is a
        // copy of it, so every line the browser writes ends up in that one file.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_adddup2(&actions, toBrowser[0], 3);
        posix_spawn_file_actions_adddup2(&actions, fromBrowser[1], 4);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Its own process group, so that everything it started ends with it.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the browser's group id equal to its pid, which is why kill(-pid_) in the
        // destructor reaches every process started inside it.
        posix_spawnattr_setpgroup(&attr, 0);
        // When no browser is installed, args[0] is empty, posix_spawn fails and Start returns
        // false.
        std::vector<std::string> args = {Program()};
        args.insert(args.end(), flags.begin(), flags.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Copies are taken because argv and envp need non-const char pointers, and these vectors
        // must live until posix_spawn returns.
        std::vector<std::string> environment = env;
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The browser gets exactly the given environment; nothing is inherited from the test
        // process.
        const bool spawned = posix_spawn(&pid_, args[0].c_str(), &actions, &attr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        // The parent drops the browser's ends so that a read on fromBrowser_ returns 0 once the
        // browser exits, which Call turns into a discarded reply.
        close(toBrowser[0]);
        close(fromBrowser[1]);
        toBrowser_ = toBrowser[1];
        fromBrowser_ = fromBrowser[0];
        // The parent's pipe ends are kept even on failure and closed by the destructor; pid_ goes
        // back to -1 so the destructor neither sends Browser.close nor kills anything.
        if (!spawned)
            pid_ = -1;
        return spawned;
    }

    ~Chromium() {
        if (pid_ > 0) {
            // A clean close first, waited for at most 3 s; if the browser has not ended 5 s later,
            // its whole group is killed and the browser is reaped.
            Call("Browser.close", json::object(), 3000);
            if (!qv::WaitChildProcess(pid_, 5000, nullptr)) {
                kill(-pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            // The browser may be gone while helpers of its group still run, so the group is killed
            // once more in either case.
            kill(-pid_, SIGKILL);  // helpers still running in its group
        }
        if (toBrowser_ >= 0)
            close(toBrowser_);
        if (fromBrowser_ >= 0)
            close(fromBrowser_);
    }

    // Sends a command and waits (bounded) for its answer; a discarded value on time-out.
    json Call(const std::string& method, const json& params, int timeoutMs = 15000,
              const std::string& session = {}) {
        // Ids go up from 1, one per call, so only the answer to this command is returned.
        json message = {{"id", ++lastId_}, {"method", method}, {"params", params}};
        if (!session.empty())
            message["sessionId"] = session;
        // The pipe protocol ends each message with a NUL byte instead of a length.
        const std::string text = message.dump() + '\0';
        if (write(toBrowser_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return json(json::value_t::discarded);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Every whole message already buffered is taken out; events and late answers to
            // earlier calls that timed out do not match lastId_ and are dropped.
            for (size_t end; (end = buffer_.find('\0')) != std::string::npos;) {
                json reply = json::parse(buffer_.substr(0, end), nullptr, false);
                buffer_.erase(0, end + 1);
                if (reply.is_object() && reply.value("id", 0) == lastId_)
                    return reply;
            }
            // The time left is recomputed on every round, so several partial reads together still
            // end at the one deadline.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fromBrowser_, POLLIN, 0};
            // A time-out or a poll error gives a discarded reply, and so does a read of 0 bytes,
            // which means the browser closed its end.
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return json(json::value_t::discarded);
            char chunk[65536];
            const ssize_t n = read(fromBrowser_, chunk, sizeof chunk);
            if (n <= 0)
                return json(json::value_t::discarded);
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Asks again until the answer satisfies the condition or the time is up.
    json CallUntil(const std::string& method, const json& params, const std::function<bool(const json&)>& ok,
                   int timeoutMs, const std::string& session = {}) {
        // Each attempt may wait 5 s and attempts are 100 ms apart; the last reply is returned even
        // when it never satisfied ok, so the caller's assertion can print it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        json reply;
        do {
            reply = Call(method, params, 5000, session);
            if (!reply.is_discarded() && ok(reply))
                return reply;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < deadline);
        return reply;
    }

private:
    // The browser's pid, which is also its process group id; -1 when not running.
    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    // The id of the last command sent, which Call matches against each reply.
    int lastId_ = 0;
    // Bytes read from the browser but not yet split at a NUL; the start of a message can wait here
    // across calls.
    std::string buffer_;
};

// The first target of a kind whose address starts with the prefix ("" when none).
std::string TargetId(const json& reply, const std::string& type, const std::string& prefix) {
    // rfind(prefix, 0) == 0 is a starts-with test, so an empty prefix matches the first target of
    // the type.
    if (!reply.is_object())
        return {};
    for (const json& t : reply.value("/result/targetInfos"_json_pointer, json::array()))
        if (t.value("type", "") == type && t.value("url", "").rfind(prefix, 0) == 0)
            return t.value("targetId", "");
    return {};
}

class ExtensionInChromium : public ::testing::Test {
protected:
    // Each test gets its own temporary tree; home_ becomes the browser's HOME and its Chromium
    // folder is created up front because it is both the --user-data-dir and the place the host's
    // manifest is linked into.
    void SetUp() override {
        char templ[] = "/tmp/qvextension-XXXXXX";
        base_ = mkdtemp(templ);
        home_ = base_ / "home";
        run_ = base_ / "run";
        fs::create_directories(home_ / ".config" / "chromium");
        fs::create_directories(run_);
        // run_ becomes XDG_RUNTIME_DIR for the browser and the hosts it starts, and is made
        // owner-only.
        fs::permissions(run_, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(base_); }

    // Creates an empty NSS database in the test's home and adds the fake site's CA as trusted for
    // servers ("C,,"), so Chromium started with this HOME accepts the fake eBay's certificate;
    // both certutil runs must succeed.
    bool TrustTestCa(const std::string& caFile) {
        const std::string db = "sql:" + (home_ / ".pki" / "nssdb").string();
        fs::create_directories(home_ / ".pki" / "nssdb");
        return std::system(("certutil -N -d " + db + " --empty-password >/dev/null 2>&1").c_str()) == 0 &&
               std::system(("certutil -A -d " + db + " -n quorvane-test-ca -t C,, -i " + caFile).c_str()) == 0;
    }

    fs::path base_, home_, run_;
};

TEST_F(ExtensionInChromium, ToolbarButtonHandsTheItemPageToTheRunningProgram) {
    ASSERT_FALSE(Chromium::Program().empty()) << "install chromium (scripts/install-deps.sh)";
    fakes::FakeEbay site;
    ASSERT_TRUE(site.Start());
    // Any item number works as long as the page set on the fake and the address opened below
    // agree.
    const std::string number = "284466220077";
    site.SetPage("/itm/" + number, "<html><head><title>Fake item page</title></head><body>item</body></html>");
    ASSERT_TRUE(TrustTestCa(site.CaFile()));

    // The user's side as the program leaves it: the install path, and the
    // host's manifest linked where Chromium looks for it.
    const fs::path bin = fs::path(QV_QUORVANE).parent_path();
    // The registry lives under the .config folder that is the browser's XDG_CONFIG_HOME, so a host
    // started by the browser reads this InstallPath.
    qv::RegistryStore store(home_ / ".config" / "Quorvane" / "registry");
    ASSERT_TRUE(store.SetString(kUserProgramKey, "InstallPath", bin.string()));
    // Registration must leave the Chrome host manifest in the user-data folder, which is exactly
    // where the next assertion looks.
    RegisterNativeMessagingHosts(store, bin.string(), home_);
    ASSERT_TRUE(fs::exists(home_ / ".config/chromium/NativeMessagingHosts/com.quorvane.application.json"));

    // The running program, as far as a hand-over goes.
    qv::InstanceServer server(InstanceFolderIn(run_));
    // Becoming the main instance means a hand-over from the host arrives at this server.
    ASSERT_TRUE(server.TryBecomeMain());

    const std::string to = "127.0.0.1:" + std::to_string(site.Port());
    std::vector<std::string> flags = {
        "--headless", "--disable-gpu", "--remote-debugging-pipe", "--enable-unsafe-extension-debugging",
        // Chromium's own folder, where the program links the host's manifest.
        "--user-data-dir=" + (home_ / ".config" / "chromium").string(), "--no-first-run", "--no-default-browser-check",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-default-apps", "--password-store=basic",
        "--host-resolver-rules=MAP www.ebay.com " + to + ", MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "about:blank"};
    if (geteuid() == 0)
        flags.insert(flags.begin(), "--no-sandbox");  // Chromium's sandbox refuses to run as root
    // Only these variables exist in the browser and the host it starts: HOME and the XDG folders
    // point into the temporary tree, so the test's registry, certificate database and runtime
    // folder are the ones found.
    const std::vector<std::string> env = {
        "HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
        "XDG_DATA_HOME=" + (home_ / ".local/share").string(), "XDG_CACHE_HOME=" + (base_ / "cache").string(),
        "XDG_RUNTIME_DIR=" + run_.string(), "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"};
    Chromium browser;
    ASSERT_TRUE(browser.Start(flags, env, (base_ / "chromium.log").string()));

    // Loading an unpacked extension over the protocol needs both the debugging pipe and
    // --enable-unsafe-extension-debugging given above.
    const json loaded = browser.Call("Extensions.loadUnpacked", {{"path", (bin / "extension").string()}});
    ASSERT_TRUE(loaded.contains("result")) << loaded.dump();
    EXPECT_EQ(loaded["result"]["id"], QV_EXTENSION_ID) << "the key fixes the id the host's manifest allows";

    const std::string page = "https://www.ebay.com/itm/" + number;
    ASSERT_TRUE(browser.Call("Target.createTarget", {{"url", page}}).contains("result"));
    // The tab counts as loaded only when its address is the item page and its title is the fake
    // page's, which shows the HTTPS load through the test CA succeeded.
    const json tabs = browser.CallUntil(
        "Target.getTargets", {{"filter", json::array({{{"type", "tab"}}})}},
        [&](const json& r) {
            for (const json& t : r.value("/result/targetInfos"_json_pointer, json::array()))
                if (t.value("url", "") == page && t.value("title", "") == "Fake item page")
                    return true;
            return false;
        },
        20000);
    const std::string tab = TargetId(tabs, "tab", page);
    ASSERT_FALSE(tab.empty()) << "the item page did not load: " << tabs.dump();

    // The extension's own view, for its button's tool tip. A press that comes
    // before its first run has added the click listener is dropped by
    // Chromium, so the button is pressed once the listener is there.
    const std::string extensionOrigin = "chrome-extension://" QV_EXTENSION_ID "/";
    const json workers = browser.CallUntil(
        "Target.getTargets", json::object(),
        [&](const json& r) { return !TargetId(r, "service_worker", extensionOrigin).empty(); }, 20000);
    // The extension's background service worker, found by its chrome-extension origin.
    const std::string worker = TargetId(workers, "service_worker", extensionOrigin);
    ASSERT_FALSE(worker.empty()) << workers.dump();
    // With flatten set, commands for the worker go over the same pipe, marked with the returned
    // sessionId.
    const json attached = browser.Call("Target.attachToTarget", {{"targetId", worker}, {"flatten", true}});
    ASSERT_TRUE(attached.contains("result")) << attached.dump();
    const std::string session = attached["result"]["sessionId"];
    // Polls the worker until its click listener exists, for up to 20 s.
    const json listening = browser.CallUntil(
        "Runtime.evaluate", {{"expression", "chrome.action.onClicked.hasListeners()"}, {"returnByValue", true}},
        [](const json& r) { return r.value("/result/result/value"_json_pointer, json(false)) == true; }, 20000,
        session);
    ASSERT_EQ(listening.value("/result/result/value"_json_pointer, json(false)), true) << listening.dump();

    // The toolbar button, pressed on that tab.
    const json pressed = browser.Call("Extensions.triggerAction", {{"id", QV_EXTENSION_ID}, {"targetId", tab}});
    ASSERT_TRUE(pressed.contains("result")) << pressed.dump();
    // Only run for a failure message: the button's title on every tab, as the worker sees it.
    const auto titles = [&] {
        return browser
            .Call("Runtime.evaluate",
                  {{"expression",
                    "chrome.tabs.query({}).then(ts => Promise.all(ts.map(t => chrome.action.getTitle({tabId: "
                    "t.id}))))"},
                   {"awaitPromise", true},
                   {"returnByValue", true}},
                  5000, session)
            .dump();
    };

    // Collects messages for at most 30 s; the last one must be the hand-over.
    const std::vector<qv::InstanceMessage> got = ReceiveUntilHandover(server, 30000);
    ASSERT_TRUE(!got.empty() && got.back().type == qv::INSTANCE_HANDOVER)
        << "the running program received the item; the button says " << titles();
    ExternalCommandRecord record{};
    // The payload is decoded into the record the running program would act on: an item-or-list
    // command for exactly the page's address.
    ASSERT_TRUE(DeserializeExternalRecord(got.back().payload.data(), got.back().payload.size(), &record));
    EXPECT_EQ(record.kind, EXTERNAL_KIND_ITEM_OR_LIST);
    EXPECT_STREQ(record.url, page.c_str());

    // The host's answer reached the extension: the button says so.
    const std::string added =
        "chrome.tabs.query({}).then(ts => Promise.all(ts.map(t => chrome.action.getTitle({tabId: t.id}))))"
        ".then(titles => titles.includes('Added to Quorvane'))";
    // The button's title changes to "Added to Quorvane" only after the host's answer is back in
    // the extension, waited for at most 10 s.
    const json shown = browser.CallUntil(
        "Runtime.evaluate", {{"expression", added}, {"awaitPromise", true}, {"returnByValue", true}},
        [](const json& r) { return r.value("/result/result/value"_json_pointer, json(false)) == true; }, 10000,
        session);
    EXPECT_EQ(shown.value("/result/result/value"_json_pointer, json(false)), true) << shown.dump();
}

}  // namespace
