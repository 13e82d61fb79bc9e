/*
 * Writes, reads and creates files and folders with POSIX calls so that user data is replaced whole
 * and kept from other users. WriteFileAtomic fills a temporary file beside the target, flushes it,
 * renames it over the target and then syncs the folder; WriteAll is its write loop.
 * OpenPrivateFile, MakeFolders, MakeTreePrivate and MakePrivateFolder check or narrow owners and
 * modes as they go. Failures are reported through SetError or FolderRefused into an optional error
 * string.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qv {

namespace {
// A null error pointer means the caller wants no message. Otherwise the text is "what: " followed
// by the errno description.
void SetError(std::string* error, const std::string& what, int err) {
    if (error)
        *error = what + ": " + std::strerror(err);
}

void SyncFolder(const std::filesystem::path& folder) {
    // An empty folder stands for the current directory, since parent_path of a bare file name is
    // empty. A failure to open or sync is ignored.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
}  // namespace

bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    // Each write may take fewer bytes than asked, so the loop moves past what was taken. An
    // interrupted call is retried.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, mode_t mode,
                     std::string* error) {
    // mkstemp replaces the trailing XXXXXX in a writable buffer and creates the file 0600. Keeping
    // the file beside the target keeps it on the same file system, which rename needs to replace
    // the target in one step.
    std::string tmpl = path.string() + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        SetError(error, "cannot create a temporary file beside " + path.string(), errno);
        return false;
    }
    // The mode is set before any data lands. fsync makes the contents durable before the rename
    // can expose them.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    // errno is taken before close, which may change it.
    int err = errno;
    // A failing close can mean data was not written, so it fails a write that had succeeded until
    // then.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(name.data());
        SetError(error, "cannot write " + path.string(), err);
        return false;
    }
    // Until rename succeeds the old file stays whole. On failure the temporary file is removed.
    if (::rename(name.data(), path.c_str()) != 0) {
        err = errno;
        ::unlink(name.data());
        SetError(error, "cannot replace " + path.string(), err);
        return false;
    }
    // Flushing the folder makes the new name itself survive a crash. Its failure does not fail the
    // write.
    SyncFolder(path.parent_path());
    return true;
}

int OpenPrivateFile(const std::filesystem::path& path, bool truncate) {
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (truncate ? O_TRUNC : O_APPEND);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    int err = 0;
    // The checks use fstat on the open descriptor, so they concern the very file that was opened,
    // not whatever the path names later.
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        err = EPERM;
    else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)
        err = errno;
    if (err == 0) {
        // Writes block as on any file from here on.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    ::close(fd);
    // close may overwrite errno, so the reason found above is put back for the caller.
    errno = err;
    return -1;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, size_t maxBytes, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "cannot open " + path.string(), errno);
        return false;
    }
    // out is cleared only once the file has opened. After a read or size failure it holds what was
    // read until then.
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetError(error, "cannot read " + path.string(), errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        // The check comes before appending, so out never grows past maxBytes. A file of exactly
        // maxBytes is accepted.
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            if (error)
                *error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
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
    // The path is built one part at a time, so for "/a/b" mkdir is tried on "/", "/a" and "/a/b".
    // Folders that already exist give EEXIST and keep their mode.
    for (const auto& part : path) {
        current /= part;
        if (::mkdir(current.c_str(), mode) == 0) {
            ::chmod(current.c_str(), mode);  // the umask took nothing away, nor added anything
        } else if (errno != EEXIST) {
            SetError(error, "cannot create folder " + current.string(), errno);
            return false;
        }
    }
    struct stat st {};
    // The final stat catches a path whose last part exists but is not a folder.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = path.string() + " is not a folder";
        return false;
    }
    return true;
}

void MakeTreePrivate(const std::filesystem::path& folder) {
    // Links and entries of other users are left alone. For the rest, masking with 07700 keeps the
    // owner's rights and the setuid, setgid and sticky bits and clears every group and other bit,
    // so 0755 becomes 0700.
    auto narrow = [](const std::filesystem::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::geteuid())
            return;
        if ((st.st_mode & 077) != 0)
            ::chmod(path.c_str(), st.st_mode & 07700);
    };
    narrow(folder);
    std::error_code ec;
    // The iterator does not descend through links to folders by default. Any error it reports ends
    // the walk silently.
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        narrow(it->path());
}

namespace {

bool FolderRefused(std::string* error, const std::filesystem::path& folder, const std::string& why) {
    if (error)
        *error = "The folder " + folder.string() + " cannot be used: " + why;
    return false;
}

bool OwnedByUsOrRoot(const struct stat& st) {
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// One step of the walk: folder exists (made here when missing, 0700) and is
// safe to go through; the last one is ours alone.
bool CheckFolderStep(const std::filesystem::path& folder, bool last, std::string* error) {
    // lstat sees a link itself, so its owner can be checked before stat follows it.
    struct stat link {};
    if (::lstat(folder.c_str(), &link) != 0) {
        if (errno != ENOENT)
            return FolderRefused(error, folder, std::strerror(errno));
        // EEXIST is accepted because the folder may appear between the lstat and the mkdir. lstat
        // then runs again to describe what is there now.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return FolderRefused(error, folder, std::strerror(errno));
        if (::lstat(folder.c_str(), &link) != 0)
            return FolderRefused(error, folder, std::strerror(errno));
    }
    if (S_ISLNK(link.st_mode) && !OwnedByUsOrRoot(link))
        return FolderRefused(error, folder, "it is a link of another user");
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return FolderRefused(error, folder, std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return FolderRefused(error, folder, "it is not a folder");
    if (!last) {
        if (!OwnedByUsOrRoot(st))
            return FolderRefused(error, folder, "it belongs to another user");
        // A folder writable by everyone is accepted only with the sticky bit, since then others
        // cannot rename or remove what this user put in it.
        if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
            return FolderRefused(error, folder, "everyone may write to it");
        return true;
    }
    // Unlike the folders above it, the last folder must belong to this user and not to root. Any
    // group and other bits it has are cleared.
    if (st.st_uid != ::geteuid())
        return FolderRefused(error, folder, "it belongs to another user");
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return FolderRefused(error, folder,
                             std::string("its mode cannot be narrowed: ") + std::strerror(errno));
    return true;
}

}  // namespace

bool MakePrivateFolder(const std::filesystem::path& path, std::string* error) {
    if (!path.is_absolute())
        return FolderRefused(error, path, "it is not an absolute path");
    const std::filesystem::path folder = path.lexically_normal();
    std::vector<std::filesystem::path> steps;
    // steps collects every folder from the deepest one upward, leaving out the root, which has no
    // file name. A trailing slash also gives an empty file name, so "/a/b/" is skipped and "/a/b"
    // is added on the next turn. The root's parent is itself, which ends the loop.
    for (std::filesystem::path current = folder; !current.empty();) {
        if (current.has_filename())
            steps.push_back(current);
        std::filesystem::path parent = current.parent_path();
        if (parent == current)
            break;
        current = parent;
    }
    // The walk runs from the top down, so missing parents are made before their children. For
    // "/home/u/app" it checks "/home", then "/home/u", then "/home/u/app" as the last step.
    for (size_t i = steps.size(); i-- > 0;)
        if (!CheckFolderStep(steps[i], i == 0, error))
            return false;
    return true;
}

}  // namespace qv
