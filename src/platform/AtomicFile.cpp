#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qv {

namespace {
void SetError(std::string* error, const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
}

bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, mode_t mode, std::string* error,
                     bool forceMode) {
    struct stat st {};
    if (!forceMode && ::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

    std::string tmpl = path.string() + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        SetError(error, "cannot create a temporary file beside " + path.string(), errno);
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(name.data());
        SetError(error, "cannot write " + path.string(), err);
        return false;
    }
    if (::rename(name.data(), path.c_str()) != 0) {
        err = errno;
        ::unlink(name.data());
        SetError(error, "cannot replace " + path.string(), err);
        return false;
    }
    SyncFolder(path.parent_path());
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, size_t maxBytes, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "cannot open " + path.string(), errno);
        return false;
    }
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError(error, "cannot read " + path.string(), errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            if (error) *error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool MakeFolders(const std::filesystem::path& path, mode_t mode, std::string* error) {
    std::filesystem::path current;
    for (const auto& part : path) {
        current /= part;
        if (::mkdir(current.c_str(), mode) != 0 && errno != EEXIST) {
            SetError(error, "cannot create folder " + current.string(), errno);
            return false;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = path.string() + " is not a folder";
        return false;
    }
    return true;
}

}  // namespace qv
