#include "channel/BrowserProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

BrowserProcess::~BrowserProcess() {
    if (pid_ > 0) Terminate(0);
}

int BrowserProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args) {
    if (pid_ > 0) Terminate(0);
    std::vector<std::string> argvStrings;
    argvStrings.push_back(program.string());
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return rc;
    pid_ = pid;
    status_ = -1;
    return 0;
}

bool BrowserProcess::WaitForExit(int64_t ms) {
    if (pid_ <= 0) return true;
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        int64_t left = ms;
        auto start = std::chrono::steady_clock::now();
        while (poll(&p, 1, static_cast<int>(left)) < 0 && errno == EINTR) {
            left = ms - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                            .count();
            if (left <= 0) break;
        }
        close(fd);
    } else {
        // No pidfd (an old kernel): look every 10 ms.
        for (int64_t waited = 0; waited < ms; waited += 10) {
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
    }
    return false;
}

void BrowserProcess::Terminate(int64_t graceMs) {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (graceMs > 0 && WaitForExit(graceMs)) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    pid_ = -1;
}
