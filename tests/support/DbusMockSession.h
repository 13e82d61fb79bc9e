#pragma once
// A private D-Bus with mocked logind and timedated (python3-dbusmock) for a
// test: dbus-run-session runs tests/support/dbus_mock_helper.py, whose bus
// becomes this process's "system bus" (DBUS_SYSTEM_BUS_ADDRESS) while the
// object lives. Every exchange with the helper has a time-out.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

class DbusMockSession {
public:
    // Empty when everything needed is installed, else what is missing.
    static std::string Missing() {
        if (!Runs("command -v dbus-run-session >/dev/null 2>&1"))
            return "dbus-run-session (package dbus)";
        if (Python().empty())
            return "python3 with the dbusmock module (package python3-dbusmock)";
        return {};
    }

    DbusMockSession() {
        signal(SIGPIPE, SIG_IGN);  // a helper that died must not end the test program
        const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        std::string python = Python();
        if (python.empty())
            return;
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return;
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string script = std::string(QV_SOURCE_DIR) + "/tests/support/dbus_mock_helper.py";
        std::vector<std::string> args = {"dbus-run-session", "--", python, script};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "dbus-run-session", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toHelper_ = in[1];
        fromHelper_ = out[0];
        std::string line = ReadLine(30000);
        if (line.rfind("ADDRESS ", 0) != 0)
            return;
        address_ = line.substr(8);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    }

    ~DbusMockSession() {
        if (hadOld_)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", old_.c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (toHelper_ >= 0) {
            Ask("quit", 0);
            close(toHelper_);
        }
        if (pid_ > 0) {
            for (int i = 0; i < 100; ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                usleep(50000);
            }
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        if (fromHelper_ >= 0)
            close(fromHelper_);
    }

    bool Ready() const { return !address_.empty(); }
    const std::string& Address() const { return address_; }

    // Sends a command and returns the helper's answer line ("" on time-out).
    std::string Ask(const std::string& command, int timeoutMs = 10000) {
        std::string text = command + "\n";
        if (write(toHelper_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return {};
        return timeoutMs > 0 ? ReadLine(timeoutMs) : std::string();
    }

    // The number of inhibitor locks logind holds, polled until it equals want
    // or the time is up; returns the last count seen.
    int WaitForInhibitors(int want, int timeoutMs = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int count = -1;
        do {
            std::string answer = Ask("inhibitors");
            count = answer.rfind("INHIBITORS ", 0) == 0 ? std::atoi(answer.c_str() + 11) : -1;
            if (count == want)
                return count;
            usleep(20000);
        } while (std::chrono::steady_clock::now() < end);
        return count;
    }

private:
    static bool Runs(const char* command) { return std::system(command) == 0; }
    static std::string Python() {
        for (const char* p : {"/usr/bin/python3", "python3"}) {
            std::string test = std::string(p) + " -c 'import dbusmock, dbus' >/dev/null 2>&1";
            if (Runs(test.c_str()))
                return p;
        }
        return {};
    }

    std::string ReadLine(int timeoutMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count());
            if (left <= 0 || fromHelper_ < 0)
                return {};
            pollfd p{fromHelper_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
                return {};
            char chunk[4096];
            ssize_t n = read(fromHelper_, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int toHelper_ = -1;
    int fromHelper_ = -1;
    std::string buffer_;
    std::string address_;
    std::string old_;
    bool hadOld_ = false;
};
