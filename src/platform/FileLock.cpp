#include "platform/FileLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace qv {

namespace {

bool SetLock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // the whole file
    fl.l_pid = 0;  // required for open-file-description locks
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

FileLock::FileLock(std::filesystem::path path) : path_(std::move(path)) {}

FileLock::~FileLock() {
    Unlock();
    if (fd_ >= 0)
        close(fd_);
}

bool FileLock::OpenFile(std::string* error) {
    if (fd_ >= 0)
        return true;
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        if (error)
            *error = "cannot open lock file " + path_.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool FileLock::Lock(int64_t timeoutMs, std::string* error) {
    if (locked_)
        return true;
    if (!OpenFile(error))
        return false;
    // The lock is held by someone else for as long as it takes: poll with a
    // short, growing pause (there is no timed blocking form of this lock).
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(0, timeoutMs));
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (SetLock(fd_, F_WRLCK)) {
            locked_ = true;
            return true;
        }
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            if (error)
                *error = "cannot lock " + path_.string() + ": " + std::strerror(errno);
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            if (error)
                *error = "timed out waiting for the lock " + path_.string();
            return false;
        }
        std::this_thread::sleep_for(
            std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void FileLock::Unlock() {
    if (!locked_)
        return;
    SetLock(fd_, F_UNLCK);
    locked_ = false;
}

}  // namespace qv
