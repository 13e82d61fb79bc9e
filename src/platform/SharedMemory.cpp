/*
 * Wraps POSIX shm_open and mmap. Create makes a new object exclusively, sizes it and maps it, and
 * marks the instance as owner so that Close removes the name. Open maps an existing object only
 * after checking that the calling user owns it and that it holds at least size bytes. Both call
 * Close first, so an instance holds at most one mapping, and any failure leaves it closed.
 */
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

namespace {
// Accepts 2 to 249 characters, starting with "/" and with no later "/": "/qv-bid" passes, while
// "qv" and "/a/b" fail.
bool ValidName(const std::string& name) {
    return name.size() > 1 && name.size() < 250 && name[0] == '/' && name.find('/', 1) == std::string::npos;
}
// Reads errno, so each caller sets errno or leaves it as the failing call set it just before.
void SetError(std::string* error, const std::string& what) {
    if (error)
        *error = what + ": " + std::strerror(errno);
}
// shm_open after checking the name and size; -1 with *error set on failure.
int OpenObject(const std::string& name, size_t size, int flags, const char* what, std::string* error) {
    if (!ValidName(name) || size == 0) {
        // Set by hand so that the message ends with the text for an invalid argument.
        errno = EINVAL;
        SetError(error, "bad shared memory name or size " + name);
        return -1;
    }
    // The 0600 mode only matters when O_CREAT makes the object.
    int fd = shm_open(name.c_str(), flags | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        SetError(error, std::string("cannot ") + what + " shared memory " + name);
    return fd;
}
}  // namespace

SharedMemory::~SharedMemory() {
    Close();
}

bool SharedMemory::Map(int fd, size_t size, std::string* error) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        SetError(error, "cannot map shared memory " + name_);
        return false;
    }
    data_ = p;
    size_ = size;
    return true;
}

bool SharedMemory::Create(const std::string& name, size_t size, std::string* error) {
    Close();
    int fd = OpenObject(name, size, O_CREAT | O_EXCL, "create", error);
    if (fd < 0)
        return false;
    name_ = name;
    bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (!ok)
        SetError(error, "cannot size shared memory " + name);
    ok = ok && Map(fd, size, error);
    // The mapping stays valid after its descriptor is closed, so the descriptor is never kept.
    close(fd);
    if (!ok) {
        // This call made the object, so the name is removed again and a later Create of it can
        // succeed.
        shm_unlink(name.c_str());
        name_.clear();
        return false;
    }
    owner_ = true;
    return true;
}

bool SharedMemory::Open(const std::string& name, size_t size, std::string* error) {
    Close();
    int fd = OpenObject(name, size, 0, "open", error);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && st.st_uid == getuid() && static_cast<size_t>(st.st_size) >= size;
    if (!ok) {
        errno = EACCES;
        SetError(error, "shared memory " + name + " is not ours or too small");
    }
    // Set before Map so that a mapping failure names the object.
    name_ = name;
    ok = ok && Map(fd, size, error);
    close(fd);
    if (!ok)
        name_.clear();
    return ok;
}

void SharedMemory::Close() {
    if (data_)
        munmap(data_, size_);
    // Only the creator removes the name; an instance that opened the object only unmaps it.
    if (owner_ && !name_.empty())
        shm_unlink(name_.c_str());
    data_ = nullptr;
    size_ = 0;
    owner_ = false;
    name_.clear();
}

}  // namespace qv
