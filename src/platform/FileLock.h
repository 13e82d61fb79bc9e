#pragma once
// An exclusive lock on a lock file, shared by every process and every thread:
// two FileLock objects on the same path exclude each other even inside one
// process (open-file-description locks). The lock dies with its owner, so a
// crashed holder never blocks the others. Every wait has a time-out.
#include <cstdint>
#include <filesystem>
#include <string>

namespace qv {

class FileLock {
public:
    // The lock file is created (mode 0600) on the first Lock; its folder must exist.
    explicit FileLock(std::filesystem::path path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits up to timeoutMs (0 tries once) for the lock; true when held.
    // Locking an already held FileLock returns true at once.
    bool Lock(int64_t timeoutMs, std::string* error = nullptr);
    bool TryLock(std::string* error = nullptr) { return Lock(0, error); }
    void Unlock();
    bool IsLocked() const { return locked_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    bool OpenFile(std::string* error);

    std::filesystem::path path_;
    int fd_ = -1;
    bool locked_ = false;
};

// Holds a FileLock for a scope; check Locked().
class ScopedFileLock {
public:
    ScopedFileLock(FileLock& lock, int64_t timeoutMs, std::string* error = nullptr)
        : lock_(lock), locked_(lock.Lock(timeoutMs, error)) {}
    ~ScopedFileLock() {
        if (locked_)
            lock_.Unlock();
    }
    ScopedFileLock(const ScopedFileLock&) = delete;
    ScopedFileLock& operator=(const ScopedFileLock&) = delete;
    bool Locked() const { return locked_; }

private:
    FileLock& lock_;
    bool locked_;
};

}  // namespace qv
