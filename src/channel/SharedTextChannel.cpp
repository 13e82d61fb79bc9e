#include "channel/SharedTextChannel.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/InstanceSocket.h"

namespace qv::channel {

constexpr uint32_t kEventsMagic = 0x51564348;  // set once the block is ready

// The two auto-reset events of one channel, shared between the processes.
struct EventBlock {
    uint32_t magic;
    pthread_mutex_t mutex;
    pthread_cond_t changed;
    int serverSet;  // a command is waiting for the browser
    int clientSet;  // a reply is waiting for the main program
};

namespace {

class BlockLock {
public:
    explicit BlockLock(EventBlock* block) : block_(block) {
        int rc = pthread_mutex_lock(&block_->mutex);
        // The other process died while holding the mutex: the flags are plain
        // ints and always consistent, so the lock can be taken over.
        if (rc == EOWNERDEAD) pthread_mutex_consistent(&block_->mutex);
    }
    ~BlockLock() { pthread_mutex_unlock(&block_->mutex); }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;

private:
    EventBlock* block_;
};

bool InitEventBlock(EventBlock* block) {
    pthread_mutexattr_t ma;
    pthread_condattr_t ca;
    if (pthread_mutexattr_init(&ma) != 0) return false;
    pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
    int rc = pthread_mutex_init(&block->mutex, &ma);
    pthread_mutexattr_destroy(&ma);
    if (rc != 0) return false;
    if (pthread_condattr_init(&ca) != 0) return false;
    pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    rc = pthread_cond_init(&block->changed, &ca);
    pthread_condattr_destroy(&ca);
    if (rc != 0) return false;
    block->serverSet = 0;
    block->clientSet = 0;
    __atomic_store_n(&block->magic, kEventsMagic, __ATOMIC_RELEASE);
    return true;
}

// Waits up to ms for *flag and consumes it (auto-reset).
bool WaitFlag(EventBlock* block, int* flag, int64_t ms) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (ms > 0) {
        deadline.tv_sec += ms / 1000;
        deadline.tv_nsec += (ms % 1000) * 1'000'000;
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1'000'000'000;
        }
    }
    BlockLock lock(block);
    while (*flag == 0 && ms > 0) {
        int rc = pthread_cond_timedwait(&block->changed, &block->mutex, &deadline);
        if (rc == EOWNERDEAD) pthread_mutex_consistent(&block->mutex);
        if (rc == ETIMEDOUT) break;
    }
    if (*flag == 0) return false;
    *flag = 0;
    return true;
}

// Opens (browser side) or creates exclusively (main side) one file of the
// channel folder of `size` bytes and maps it. The folder is private to the
// user, so no other user can have made or replaced the name. Returns the
// mapping or nullptr with errno set.
void* MapShared(const std::filesystem::path& path, size_t size, bool create) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    int fd = -1;
    if (create) {
        fd = open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST) {
            // Left behind by a conversation that was killed: start afresh.
            unlink(path.c_str());
            fd = open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
        }
        if (fd < 0) return nullptr;
        if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
            int e = errno;
            close(fd);
            unlink(path.c_str());
            errno = e;
            return nullptr;
        }
    } else {
        fd = open(path.c_str(), kFlags);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0 ||
            static_cast<size_t>(st.st_size) != size) {
            close(fd);
            errno = EACCES;
            return nullptr;
        }
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    int e = errno;
    close(fd);
    if (p == MAP_FAILED) {
        if (create) unlink(path.c_str());
        errno = e;
        return nullptr;
    }
    return p;
}

bool ValidName(const std::string& name) {
    return !name.empty() && name.size() <= 200 && name.find('/') == std::string::npos;
}

}  // namespace
}  // namespace qv::channel

using qv::channel::EventBlock;

SharedTextChannel::SharedTextChannel() = default;

SharedTextChannel::~SharedTextChannel() { Close(); }

std::filesystem::path SharedTextChannel::Folder(std::string* error) { return qv::InstanceFolder(error); }

std::filesystem::path SharedTextChannel::MappingPath(const std::string& name) {
    const std::filesystem::path folder = Folder();
    if (folder.empty()) return {};
    return folder / ("Merrowgate_" + std::to_string(geteuid()) + "_" + name);
}

std::filesystem::path SharedTextChannel::EventsPath(const std::string& name) {
    const std::filesystem::path folder = Folder();
    if (folder.empty()) return {};
    return folder / ("MerrowgateEvents_" + std::to_string(geteuid()) + "_" + name);
}

int SharedTextChannel::Fail(const char* format, int error) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, error);
    errorText_ = buf;
    return 1;
}

bool SharedTextChannel::OpenEvents(const std::string& name) {
    eventsName_ = EventsPath(name);
    void* p = qv::channel::MapShared(eventsName_, sizeof(EventBlock), created_);
    if (p == nullptr) return false;
    events_ = static_cast<EventBlock*>(p);
    if (created_) {
        if (!qv::channel::InitEventBlock(events_)) {
            errno = EINVAL;
            return false;
        }
    } else if (__atomic_load_n(&events_->magic, __ATOMIC_ACQUIRE) != qv::channel::kEventsMagic) {
        errno = EINVAL;
        return false;
    }
    return true;
}

bool SharedTextChannel::OpenMapping(const std::string& name) {
    mappingName_ = MappingPath(name);
    void* p = qv::channel::MapShared(mappingName_, kBlockSize, created_);
    if (p == nullptr) return false;
    view_ = static_cast<char*>(p);
    return true;
}

int SharedTextChannel::Open(int role, const std::string& name) {
    Close();
    errorText_.clear();
    role_ = role;
    created_ = (role == kRoleMain);
    if (!qv::channel::ValidName(name)) return Fail("Could not create file mapping object (%d).\n", EINVAL);
    std::string folderProblem;
    if (Folder(&folderProblem).empty()) {
        errorText_ = "Could not create file mapping object (" + std::to_string(EACCES) + ").\n" + folderProblem;
        return 1;
    }
    if (!OpenEvents(name)) {
        int e = errno;
        Close();
        return Fail("Could not create file mapping object (%d).\n", e);
    }
    if (!OpenMapping(name)) {
        int e = errno;
        Close();
        return Fail("Could not map view of file (%d).\n", e);
    }
    if (created_) view_[0] = '\0';
    return 0;
}

int SharedTextChannel::Send(std::string_view text) {
    if (!IsOpen()) return 1;
    size_t n = text.size() < kMaxText ? text.size() : kMaxText;
    size_t old = strnlen(view_, kBlockSize);
    int* incoming = (role_ == kRoleMain) ? &events_->clientSet : &events_->serverSet;
    int* outgoing = (role_ == kRoleMain) ? &events_->serverSet : &events_->clientSet;
    {
        qv::channel::BlockLock lock(events_);
        *incoming = 0;
    }
    std::memcpy(view_, text.data(), n);
    view_[n] = '\0';
    // The previous text may have been longer (a typed password, say): wipe what
    // is left of it instead of leaving it behind the new terminator.
    if (old > n) std::memset(view_ + n + 1, 0, old - n);
    qv::channel::BlockLock lock(events_);
    *outgoing = 1;
    pthread_cond_broadcast(&events_->changed);
    return 0;
}

int SharedTextChannel::Receive(std::string& out, int64_t ms) {
    out.clear();
    if (!IsOpen()) return 0;
    int* incoming = (role_ == kRoleMain) ? &events_->clientSet : &events_->serverSet;
    if (!qv::channel::WaitFlag(events_, incoming, ms < 0 ? 0 : ms)) return 0;
    out.assign(view_, strnlen(view_, kBlockSize));
    // A command may carry a typed password, and the block may be a file on
    // disk (the data folder's Run): the browser wipes it as soon as it has it.
    if (role_ == kRoleBrowser) std::memset(view_, 0, out.size());
    return static_cast<int>(out.size());
}

void SharedTextChannel::Close() {
    if (view_ != nullptr) {
        munmap(view_, kBlockSize);
        view_ = nullptr;
    }
    if (events_ != nullptr) {
        munmap(events_, sizeof(EventBlock));
        events_ = nullptr;
    }
    if (created_) {
        if (!mappingName_.empty()) unlink(mappingName_.c_str());
        if (!eventsName_.empty()) unlink(eventsName_.c_str());
    }
    created_ = false;
    mappingName_.clear();
    eventsName_.clear();
}
