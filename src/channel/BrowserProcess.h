#pragma once
// The sign-in browser as a child process of the main program: started from an
// argument vector (never through a shell, no descriptors inherited), waited
// for with a time-out, and ended when it does not end by itself.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class BrowserProcess {
public:
    BrowserProcess() = default;
    ~BrowserProcess();  // a child still running is killed and reaped
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // 0, or the system error number when the program could not be started.
    int Start(const std::filesystem::path& program, const std::vector<std::string>& args);
    // True when the child ended within ms (it is then reaped).
    bool WaitForExit(int64_t ms);
    // Kills the child (TERM, and KILL when it is still there after graceMs) and reaps it.
    void Terminate(int64_t graceMs = 500);
    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    int ExitStatus() const { return status_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};
