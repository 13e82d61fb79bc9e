#include "platform/InstanceSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <algorithm>

#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"

namespace qv {

namespace {

using SteadyClock = std::chrono::steady_clock;

void PutU32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetU32(const uint8_t* in) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

int64_t MsLeft(SteadyClock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? left : 0;
}

// Reads exactly size bytes before the deadline; false on time-out, error or end.
bool ReadFully(int fd, uint8_t* out, size_t size, SteadyClock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(MsLeft(deadline)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        ssize_t n = recv(fd, out + done, size - done, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const uint8_t* data, size_t size, SteadyClock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, static_cast<int>(MsLeft(deadline))) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool MakeAddress(const std::filesystem::path& socketPath, sockaddr_un* addr, std::string* error) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    const std::string s = socketPath.string();
    if (s.size() >= sizeof addr->sun_path) {
        SetError(error, "instance socket path too long: " + s);
        return false;
    }
    std::memcpy(addr->sun_path, s.c_str(), s.size() + 1);
    return true;
}

bool DefaultPeerUid(int fd, uid_t* uid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    *uid = cred.uid;
    return true;
}

std::filesystem::path SocketPath(const std::filesystem::path& folder) {
    return folder / "instance.sock";
}

std::filesystem::path LockPath(const std::filesystem::path& folder) {
    return folder / "instance.lock";
}

// Creates the folder (0700) or checks that an existing one is ours and private.
bool PreparePrivateFolder(const std::filesystem::path& folder, std::string* error) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        SetError(error, Errno(("cannot create " + folder.string()).c_str()));
        return false;
    }
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        SetError(error, Errno(("cannot inspect " + folder.string()).c_str()));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetError(error, folder.string() + " is not a folder");
        return false;
    }
    if (st.st_uid != geteuid()) {
        SetError(error, folder.string() + " belongs to another user");
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        SetError(error, folder.string() + " may be entered by other users");
        return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeInstanceFrame(uint32_t type, const void* payload, size_t size) {
    std::vector<uint8_t> frame(kInstanceFrameHeaderSize + size);
    std::memcpy(frame.data(), kInstanceFrameMagic, 4);
    PutU32(frame.data() + 4, type);
    PutU32(frame.data() + 8, static_cast<uint32_t>(size));
    if (size)
        std::memcpy(frame.data() + kInstanceFrameHeaderSize, payload, size);
    return frame;
}

std::filesystem::path InstanceFolder(std::string* error) {
    std::filesystem::path folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        folder = std::filesystem::path(runtime) / "quorvane";
    } else {
        std::filesystem::path data = DataFolder(true);
        if (data.empty()) {
            SetError(error, "no data folder for the instance lock");
            return {};
        }
        folder = data / "Run";
    }
    if (!PreparePrivateFolder(folder, error))
        return {};
    return folder;
}

struct InstanceServer::LockHolder {
    explicit LockHolder(const std::filesystem::path& path) : lock(path) {}
    FileLock lock;
};

InstanceServer::InstanceServer(std::filesystem::path folder)
    : folder_(std::move(folder)), peerUid_(DefaultPeerUid) {}

InstanceServer::~InstanceServer() {
    Close();
}

bool InstanceServer::TryBecomeMain(bool* lockHeld, std::string* error) {
    if (lockHeld)
        *lockHeld = false;
    if (IsMain())
        return true;
    if (!lock_)
        lock_ = std::make_unique<LockHolder>(LockPath(folder_));
    if (!lock_->lock.TryLock(error)) {
        if (lockHeld)
            *lockHeld = true;
        return false;
    }
    sockaddr_un addr;
    if (!MakeAddress(SocketPath(folder_), &addr, error)) {
        lock_->lock.Unlock();
        return false;
    }
    // Whatever socket file is there belongs to a program that no longer holds the lock.
    unlink(addr.sun_path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int watch = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (fd < 0 || watch < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 64) != 0 || epoll_ctl(watch, EPOLL_CTL_ADD, fd, &ev) != 0) {
        SetError(error, Errno("cannot listen on the instance socket"));
        if (fd >= 0)
            close(fd);
        if (watch >= 0)
            close(watch);
        lock_->lock.Unlock();
        return false;
    }
    chmod(addr.sun_path, 0600);
    listenFd_ = fd;
    watchFd_ = watch;
    return true;
}

int InstanceServer::HandlePending(const Handler& handler) {
    if (listenFd_ < 0)
        return 0;
    AcceptNew();
    int handled = 0;
    const uint64_t now = GetClock().TickMs();
    for (size_t i = 0; i < waiting_.size();) {
        Progress p = ReadMore(waiting_[i], handler);
        if (p == Progress::Waiting && now >= waiting_[i].deadlineTick) {
            Log("instance socket: short or late frame dropped");
            p = Progress::Dropped;
        }
        if (p == Progress::Waiting) {
            ++i;
            continue;
        }
        if (p == Progress::Done)
            ++handled;
        Drop(i);
    }
    return handled;
}

int64_t InstanceServer::MsUntilNextTimeout() const {
    if (waiting_.empty())
        return -1;
    const uint64_t now = GetClock().TickMs();
    uint64_t first = waiting_.front().deadlineTick;
    for (const Connection& c : waiting_) first = std::min(first, c.deadlineTick);
    return first > now ? static_cast<int64_t>(first - now) : 0;
}

void InstanceServer::AcceptNew() {
    for (;;) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;  // EAGAIN: nothing more waiting
        }
        uid_t uid = 0;
        if (!peerUid_ || !peerUid_(fd, &uid)) {
            Log("instance socket: peer without credentials dropped");
            close(fd);
            continue;
        }
        if (uid != geteuid()) {
            Log("instance socket: connection of user " + std::to_string(uid) + " dropped");
            close(fd);
            continue;
        }
        if (waiting_.size() >= kInstanceMaxWaiting) {
            Log("instance socket: too many silent connections; the oldest dropped");
            Drop(0);
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(watchFd_, EPOLL_CTL_ADD, fd, &ev);
        waiting_.push_back(Connection{fd, GetClock().TickMs() + kInstanceReadTimeoutMs, {}});
    }
}

InstanceServer::Progress InstanceServer::ReadMore(Connection& c, const Handler& handler) {
    for (;;) {
        size_t want = kInstanceFrameHeaderSize;
        if (c.bytes.size() >= kInstanceFrameHeaderSize) {
            if (std::memcmp(c.bytes.data(), kInstanceFrameMagic, 4) != 0) {
                Log("instance socket: frame without the magic dropped");
                return Progress::Dropped;
            }
            const uint32_t size = GetU32(c.bytes.data() + 8);
            if (size > kInstanceMaxPayload) {
                Log("instance socket: oversized frame (" + std::to_string(size) + " bytes) dropped");
                return Progress::Dropped;
            }
            want += size;
        }
        if (c.bytes.size() >= kInstanceFrameHeaderSize && c.bytes.size() == want)
            break;
        uint8_t chunk[kInstanceFrameHeaderSize + kInstanceMaxPayload];
        const ssize_t n = recv(c.fd, chunk, want - c.bytes.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Progress::Waiting;
        if (n <= 0) {
            Log(c.bytes.size() < kInstanceFrameHeaderSize ? "instance socket: short or late frame dropped"
                                                          : "instance socket: frame shorter than its length dropped");
            return Progress::Dropped;
        }
        c.bytes.insert(c.bytes.end(), chunk, chunk + n);
    }
    InstanceMessage message;
    message.type = GetU32(c.bytes.data() + 4);
    message.payload.assign(c.bytes.begin() + kInstanceFrameHeaderSize, c.bytes.end());
    uint32_t reply = handler ? handler(message) : 0;
    uint8_t out[4];
    PutU32(out, reply);
    // Four bytes into a socket nobody wrote to yet: this never has to wait.
    WriteFully(c.fd, out, sizeof out, SteadyClock::now());
    return Progress::Done;
}

void InstanceServer::Drop(size_t index) {
    epoll_ctl(watchFd_, EPOLL_CTL_DEL, waiting_[index].fd, nullptr);
    close(waiting_[index].fd);
    waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
}

void InstanceServer::Close() {
    while (!waiting_.empty()) Drop(waiting_.size() - 1);
    if (watchFd_ >= 0) {
        close(watchFd_);
        watchFd_ = -1;
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        unlink(SocketPath(folder_).c_str());
    }
    if (lock_)
        lock_->lock.Unlock();
}

void InstanceServer::Log(const std::string& text) const {
    if (log_)
        log_(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

bool SendInstanceMessage(const std::filesystem::path& folder, uint32_t type, const void* payload, size_t size,
                         uint32_t* reply, std::string* error, int64_t connectMs, int64_t replyMs) {
    sockaddr_un addr;
    if (!MakeAddress(SocketPath(folder), &addr, error))
        return false;
    const auto connectDeadline = SteadyClock::now() + std::chrono::milliseconds(connectMs);
    int fd = -1;
    for (;;) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            SetError(error, Errno("cannot make a socket"));
            return false;
        }
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            break;
        const int err = errno;
        close(fd);
        fd = -1;
        if ((err != ENOENT && err != ECONNREFUSED && err != EAGAIN && err != EINTR) ||
            MsLeft(connectDeadline) == 0) {
            SetError(error, std::string("no running program answers: ") + std::strerror(err));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto replyDeadline = SteadyClock::now() + std::chrono::milliseconds(replyMs);
    std::vector<uint8_t> frame = EncodeInstanceFrame(type, payload, size);
    bool ok = WriteFully(fd, frame.data(), frame.size(), replyDeadline);
    uint8_t answer[4];
    ok = ok && ReadFully(fd, answer, sizeof answer, replyDeadline);
    close(fd);
    if (!ok) {
        SetError(error, "the running program did not answer in time");
        return false;
    }
    if (reply)
        *reply = GetU32(answer);
    return true;
}

bool IsInstanceRunning(const std::filesystem::path& folder) {
    FileLock probe(LockPath(folder));
    if (probe.TryLock()) {
        probe.Unlock();
        return false;
    }
    return true;
}

}  // namespace qv
