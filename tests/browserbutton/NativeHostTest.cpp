// The browsers' native-messaging host: quorvane-button started as a browser
// starts it, fed by a pipe. Every message gets one clear JSON answer; only an
// eBay page is handed over (to a stand-in main program that notes its
// arguments); a malformed message ends the host without reading further,
// and no input makes it hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "browserbutton/ButtonCommand.h"
#include "browserbutton/NativeHost.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char kUserProgramKey[] = "HKEY_CURRENT_USER\\Software\\Quorvane";

// The native-messaging frame: a 4-byte length in the machine's own byte order, then the text; e.g.
// a 36-byte message gets 36 as its header.
std::string Framed(const std::string& json) {
    const uint32_t length = static_cast<uint32_t>(json.size());
    std::string framed(4, '\0');
    std::memcpy(framed.data(), &length, 4);
    return framed + json;
}

// A length header alone, for inputs whose header and body disagree or whose body never comes.
std::string Header(uint32_t length) {
    std::string header(4, '\0');
    std::memcpy(header.data(), &length, 4);
    return header;
}

// What one run of the host left behind.
struct HostRun {
    int exitCode = -1;  // -1: did not end in time
    std::vector<nlohmann::json> answers;
    // Anything that is not a whole framed answer; empty when the host wrote only proper answers.
    std::string rest;   // bytes after the last whole answer
};

class NativeHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/qvnativehost-XXXXXX";
        base_ = mkdtemp(templ);
        install_ = base_ / "install";
        fs::create_directories(install_);
        std::ofstream(install_ / "Quorvane") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                                                "echo noise from the program\n"
                                                "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n";
        fs::permissions(install_ / "Quorvane", fs::perms::owner_all);
        fs::create_directories(base_ / "config");
        qv::RegistryStore store(base_ / "config" / "Quorvane" / "registry");
        ASSERT_TRUE(store.SetString(kUserProgramKey, "InstallPath", install_.string()));
    }
    void TearDown() override { fs::remove_all(base_); }

    // Starts the host as a browser would, writes input (from a thread, so a
    // host that stops reading cannot block the test), keeps the pipe open
    // when asked, and collects the answers once the host ended (bounded).
    HostRun Run(const std::string& input, bool keepOpen = false,
                std::vector<std::string> args = {"chrome-extension://" QV_EXTENSION_ID "/"}) {
        int toHost[2], fromHost[2];
        HostRun run;
        if (pipe2(toHost, O_CLOEXEC) != 0 || pipe2(fromHost, O_CLOEXEC) != 0)
            return run;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The host's stdin and stdout are the pipes; its stderr stays the test's own.
        posix_spawn_file_actions_adddup2(&actions, toHost[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromHost[1], 1);
        // Callers give only the arguments a browser adds; the default is the Chrome extension's
        // origin.
        args.insert(args.begin(), QV_BUTTON_CLI);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The environment is only these three variables.
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (base_ / "config").string(),
                                        "HOME=" + base_.string(), "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        const bool spawned = posix_spawn(&pid, QV_BUTTON_CLI, &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the host's ends, so the host sees end of input when the writer closes,
        // and the reader sees end of output when the host exits.
        close(toHost[0]);
        close(fromHost[1]);
        // On a failed spawn the result keeps exitCode -1 and no answers.
        if (!spawned) {
            close(toHost[1]);
            close(fromHost[0]);
            return run;
        }
        // Writing to a host that already exited fails with EPIPE in the writer instead of ending
        // the whole test process with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        const int writeEnd = toHost[1];
        std::thread writer([writeEnd, input, keepOpen] {
            size_t at = 0;
            while (at < input.size()) {
                const ssize_t w = write(writeEnd, input.data() + at, input.size() - at);
                if (w <= 0)
                    break;  // the host stopped reading
                at += static_cast<size_t>(w);
            }
            // Closing is end of input for the host; with keepOpen the host is left waiting for
            // bytes that never come, which the time-out cases need.
            if (!keepOpen)
                close(writeEnd);
        });
        std::string output;
        // Output is read until the host closes its stdout or 20 s pass.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            pollfd p{fromHost[0], POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char chunk[65536];
            const ssize_t n = read(fromHost[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            output.append(chunk, static_cast<size_t>(n));
        }
        int status = 0;
        // A host that does not end within 5 s is killed and keeps exitCode -1; a host ended by a
        // signal also reports -1.
        if (qv::WaitChildProcess(pid, 5000, &status))
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        else {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // Joined only after the host is gone, so a write blocked on a host that stopped reading
        // has failed with EPIPE by now.
        writer.join();
        if (keepOpen)
            close(writeEnd);
        close(fromHost[0]);
        size_t at = 0;
        // Splits the output into framed answers; e.g. 15 bytes, a header of 11 and {"ok":true},
        // give one answer and an empty rest, while a frame whose body is cut short stays in rest.
        while (output.size() - at >= 4) {
            uint32_t length = 0;
            std::memcpy(&length, output.data() + at, 4);
            if (output.size() - at - 4 < length)
                break;
            run.answers.push_back(nlohmann::json::parse(output.substr(at + 4, length), nullptr, false));
            at += 4 + length;
        }
        run.rest = output.substr(at);
        return run;
    }

    // The stand-in main program's arguments, once it has written them.
    std::vector<std::string> HandedOver() {
        // Waits up to 500 × 10 ms = 5 s for the file; if it never appears the list is empty.
        for (int i = 0; i < 500 && !fs::exists(install_ / "args.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(install_ / "args.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path base_;
    fs::path install_;
};

TEST(NativeHostStart, BrowsersAreRecognisedByHowTheyStartTheHost) {
    // Expected: a Chrome origin, or an absolute path to a .json file followed by an id, means a
    // browser started the program; a command, a bare file name, a non-.json path or no argument at
    // all does not.
    const struct {
        std::vector<const char*> args;
        bool host;
    } cases[] = {
        {{"quorvane-button", "chrome-extension://" QV_EXTENSION_ID "/"}, true},
        {{"quorvane-button", "/home/u/.mozilla/native-messaging-hosts/com.quorvane.application.json",
          "button@quorvane.com"},
         true},
        {{"quorvane-button", "/usr/lib/mozilla/native-messaging-hosts/x.json", "{d1b2c3}"}, true},
        {{"quorvane-button", "exec", "https://www.ebay.com/itm/1"}, false},
        {{"quorvane-button", "register"}, false},
        {{"quorvane-button", "manifest.json", "button@quorvane.com"}, false},
        {{"quorvane-button", "/a/manifest.txt", "button@quorvane.com"}, false},
        {{"quorvane-button"}, false},
    };
    // The last argument names the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(button::IsNativeHostStart(static_cast<int>(c.args.size()), c.args.data()), c.host)
            << c.args.back();
}

TEST_F(NativeHostTest, AnEbayPageIsHandedOverAndAnsweredOk) {
    const std::string url = "https://www.ebay.com/itm/123456789012?hash=item1";
    // One message, then the input is closed, so the host answers once and ends with 0.
    HostRun run = Run(Framed(nlohmann::json{{"url", url}}.dump()));
    EXPECT_EQ(run.exitCode, 0) << "the browser closed the pipe after one message";
    ASSERT_EQ(run.answers.size(), 1u) << run.rest;
    EXPECT_EQ(run.answers[0], (nlohmann::json{{"ok", true}}));
    EXPECT_TRUE(run.rest.empty()) << "nothing the program prints reaches the browser: " << run.rest;
    EXPECT_EQ(HandedOver(), (std::vector<std::string>{
                                "<ADD_QV_AAL_ITEM><COUNT>0</COUNT><URL>" + url + "</URL></ADD_QV_END>"}));

    // Firefox starts the host with the manifest's path and the extension's id.
    fs::remove(install_ / "args.txt");
    // The Firefox form of start, with a search page on another eBay domain, which is handed over
    // as well.
    run = Run(Framed(R"({"url":"https://www.ebay.de/sch/i.html?_nkw=lamp"})"), false,
              {(base_ / "com.quorvane.application.json").string(), "button@quorvane.com"});
    ASSERT_EQ(run.answers.size(), 1u);
    EXPECT_EQ(run.answers[0]["ok"], true);
    EXPECT_EQ(HandedOver().size(), 1u);
}

TEST_F(NativeHostTest, EveryBadMessageGetsAClearErrorAndNothingIsHandedOver) {
    // Everything but the a's is 39 bytes (37 before them, the closing quote and brace after), so
    // the message is exactly kMaxNativeMessage long, the largest accepted, and only its address is
    // too long.
    const std::string big = R"({"url":"https://www.ebay.com/itm/1?x=)" +
                            std::string(button::kMaxNativeMessage - 39, 'a') + "\"}";
    ASSERT_EQ(big.size(), button::kMaxNativeMessage);
    const std::string good = Framed(R"({"url":"https://www.ebay.com/itm/1"})");
    const struct {
        const char* name;
        std::string input;
        bool keepOpen;
        const char* error;  // in the one answer
    } cases[] = {
        {"foreign site", Framed(R"({"url":"https://www.ebay.com.example.net/itm/1"})"), false,
         "www.ebay.com.example.net is not an eBay site"},
        {"user part naming eBay", Framed(R"({"url":"https://www.ebay.com@example.net/itm/1"})"), false,
         "example.net is not an eBay site"},
        {"plain http", Framed(R"({"url":"http://www.ebay.com/itm/1"})"), false, "not an https address"},
        {"a program's arguments", Framed(R"({"url":"--type=renderer"})"), false, "not an https address"},
        {"invalid JSON", Framed(R"({"url": https://www.ebay.com/itm/1})"), false, "not valid JSON"},
        {"no address", Framed(R"({"href":"https://www.ebay.com/itm/1"})"), false, "names no page address"},
        {"address not a text", Framed(R"({"url":["https://www.ebay.com/itm/1"]})"), false,
         "names no page address"},
        {"length longer than the message", Header(100) + R"({"url":"https://www.ebay.com/itm/1"})", false,
         "The message ended early (36 of 100 bytes)"},
        {"length shorter than the message", Header(20) + R"({"url":"https://www.ebay.com/itm/1"})", false,
         "not valid JSON"},
        {"empty message", Header(0) + good, false, "The message is empty"},
        {"over 1 MB, the rest never sent", Header(button::kMaxNativeMessage + 1), true,
         "The message is too long (1048577 bytes; at most 1048576)"},
        {"largest length, the rest never sent", Header(0xFFFFFFFFu), true, "too long (4294967295 bytes"},
        {"1 MB message: read whole, address too long", Framed(big), false, "The page address is too long"},
        {"end of input inside the length", Header(36).substr(0, 2), false,
         "The message's length ended early (2 of 4 bytes)"},
        {"end of input inside the message", Header(36) + "{\"url\":\"https://www", false,
         "The message ended early (19 of 36 bytes)"},
        {"a bad message ends the host before the next", Framed("nonsense") + good, false, "not valid JSON"},
    };
    // Each bad input must end the host with 1 after exactly one error answer containing the
    // expected text, with nothing else written and no args.txt left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run = Run(c.input, c.keepOpen);
        EXPECT_EQ(run.exitCode, 1) << "ended, and did not hang";
        ASSERT_EQ(run.answers.size(), 1u) << run.rest;
        EXPECT_EQ(run.answers[0]["ok"], false);
        ASSERT_TRUE(run.answers[0]["error"].is_string());
        EXPECT_NE(run.answers[0]["error"].get<std::string>().find(c.error), std::string::npos)
            << run.answers[0].dump();
        EXPECT_TRUE(run.rest.empty());
        EXPECT_FALSE(fs::exists(install_ / "args.txt")) << "nothing handed over";
    }

    // No message at all: the host ends quietly when the browser closes the pipe.
    const HostRun none = Run("");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.answers.empty());
}

// The host's wait for the rest of a message is bounded: a browser that sends
// half a message and stalls gets an error, not a host hanging on.
TEST(NativeHostTimeout, AStalledMessageIsAnsweredAfterItsTime) {
    // Runs the host inside the test process on plain pipes, so its time limits can be set to 50
    // ms.
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const std::string partial = Header(36) + "{\"url\"";
    // Six of the announced 36 bytes are written and the write end stays open, so the host sees a
    // stall rather than end of input.
    ASSERT_EQ(write(in[1], partial.data(), partial.size()), static_cast<ssize_t>(partial.size()));
    bool called = false;
    // The callback stands for the hand-over and must not be reached for a message that never
    // arrived whole.
    const int code = button::RunNativeHost(
        in[0], out[1],
        [&](const std::string&, std::string*) {
            called = true;
            return true;
        },
        50, 50);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(called);
    char buffer[512] = {};
    // The answer's first 4 bytes are its length; the error text is searched in the JSON after
    // them.
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    ASSERT_GT(n, 4);
    EXPECT_NE(std::string(buffer + 4, static_cast<size_t>(n - 4)).find("did not arrive whole in time (6 of 36"),
              std::string::npos);
    // Idle with no message begun: the host ends without an answer.
    EXPECT_EQ(button::RunNativeHost(in[0], out[1], [](const std::string&, std::string*) { return true; }, 50, 50),
              0);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

}  // namespace
