#include "platform/Process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace qv {

namespace {

using SteadyClock = std::chrono::steady_clock;

std::filesystem::path Resolve(const std::filesystem::path& path) {
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

// The real user id of a process, or -1 when it cannot be read.
long ProcessUid(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) == 0)
            return std::strtol(line.c_str() + 4, nullptr, 10);
    }
    return -1;
}

// The executable of a process; empty when it cannot be read (another user's
// process, a kernel thread, a process that just ended).
std::filesystem::path ProcessExecutable(pid_t pid) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec)
        return {};
    // A program file replaced since the process started reads "<path> (deleted)".
    std::string text = target.string();
    const std::string deleted = " (deleted)";
    if (text.size() > deleted.size() &&
        text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0)
        text.resize(text.size() - deleted.size());
    return text;
}

bool IsGone(pid_t pid) {
    // Our own child stays a zombie until reaped: reap it here.
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid)
        return true;
    if (kill(pid, 0) != 0)
        return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    std::getline(stat, content);
    auto close = content.rfind(')');
    const bool zombie = close != std::string::npos && close + 2 < content.size() && content[close + 2] == 'Z';
    // A child of ours may have ended between the first look and now: reap it,
    // or it would linger as a zombie that still answers to its id. It cannot
    // be reaped while other threads of it are still ending (a large process
    // takes a while to give its memory back): it is looked at again then.
    if (zombie && waitpid(pid, &status, WNOHANG) == 0)
        return false;
    return zombie;
}

// A process handle that cannot be confused with a later process of the same id.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

bool SendSignal(pid_t pid, int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
    if (pidfd >= 0)
        return syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0;
#endif
    return kill(pid, sig) == 0;
}

bool WaitGone(pid_t pid, int pidfd, int64_t ms) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max<int64_t>(ms, 0));
    for (;;) {
        if (IsGone(pid))
            return true;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0)
            return false;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 50)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, 10)));
        }
    }
}

}  // namespace

pid_t SpawnProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                   std::string* error) {
    std::vector<std::string> argv = args.empty() ? std::vector<std::string>{program.string()} : args;
    std::vector<char*> cargv;
    cargv.reserve(argv.size() + 1);
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, cargv.data(), environ);
    if (rc != 0) {
        if (error)
            *error = "cannot start " + program.string() + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

bool WaitChildProcess(pid_t pid, int64_t ms, int* exitStatus) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max<int64_t>(ms, 0));
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (exitStatus)
                *exitStatus = status;
            return true;
        }
        if (r < 0 && errno != EINTR)
            return false;
        if (SteadyClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<pid_t> FindOwnProcesses(const std::filesystem::path& executable) {
    std::vector<pid_t> found;
    const auto wanted = Resolve(executable);
    const long uid = static_cast<long>(getuid());
    const pid_t self = getpid();
    DIR* dir = opendir("/proc");
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long value = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || value <= 0)
            continue;
        const pid_t pid = static_cast<pid_t>(value);
        if (pid == self || ProcessUid(pid) != uid)
            continue;
        const auto exe = ProcessExecutable(pid);
        if (!exe.empty() && exe == wanted)
            found.push_back(pid);
    }
    closedir(dir);
    return found;
}

bool EndProcess(pid_t pid, int64_t graceMs) {
    const int pidfd = OpenPidFd(pid);
    bool gone = false;
    if (SendSignal(pid, pidfd, SIGTERM) || errno != ESRCH) {
        gone = WaitGone(pid, pidfd, graceMs);
        if (!gone) {
            SendSignal(pid, pidfd, SIGKILL);
            gone = WaitGone(pid, pidfd, 2000);
        }
    } else {
        gone = true;  // already gone
    }
    if (pidfd >= 0)
        close(pidfd);
    return gone;
}

bool ProcessMapsFileIn(pid_t pid, const std::filesystem::path& folder) {
    const std::string prefix = Resolve(folder).string() + "/";
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // "address perms offset device inode   path": the path is all from its first slash.
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.compare(slash, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

bool ProcessHasFileOpen(pid_t pid, const std::filesystem::path& file) {
    const std::filesystem::path wanted = Resolve(file);
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool open = false;
    while (!open) {
        dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (entry->d_name[0] == '.')
            continue;
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(folder + "/" + entry->d_name, ec);
        open = !ec && target == wanted;
    }
    closedir(dir);
    return open;
}

int EndOwnProcesses(const std::filesystem::path& executable, int64_t graceMs) {
    return EndProcesses(FindOwnProcesses(executable), graceMs);
}

int EndOwnProcessesUsing(const std::filesystem::path& executable, const std::filesystem::path& folder,
                         int64_t graceMs) {
    std::vector<pid_t> pids;
    for (pid_t pid : FindOwnProcesses(executable))
        if (ProcessMapsFileIn(pid, folder))
            pids.push_back(pid);
    return EndProcesses(pids, graceMs);
}

int EndProcesses(const std::vector<pid_t>& pids, int64_t graceMs) {
    std::vector<int> pidfds;
    // Ask them all first, so the grace time runs for all of them at once.
    for (pid_t pid : pids) {
        int fd = OpenPidFd(pid);
        pidfds.push_back(fd);
        SendSignal(pid, fd, SIGTERM);
    }
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max<int64_t>(graceMs, 0));
    int ended = 0;
    for (size_t i = 0; i < pids.size(); ++i) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        bool gone = WaitGone(pids[i], pidfds[i], std::max<int64_t>(left, 0));
        if (!gone) {
            SendSignal(pids[i], pidfds[i], SIGKILL);
            gone = WaitGone(pids[i], pidfds[i], 2000);
        }
        if (gone)
            ++ended;
        if (pidfds[i] >= 0)
            close(pidfds[i]);
    }
    return ended;
}

}  // namespace qv
