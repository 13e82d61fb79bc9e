/*
 * Implements StagedInstall with POSIX calls. Install first refuses any target that is a folder.
 * Then, for each path, it creates missing parent folders and moves or copies the staged file to a
 * hidden name beside its target. Only once every file is placed does it swap each one into place.
 * steps_ records, per file, the hidden incoming name, the old file moved aside and whether the new
 * file is in; madeFolders_ records the folders created. RollBack uses these to undo in reverse
 * order, and Commit deletes the old files; both empty the lists.
 */
#include "companions/StagedInstall.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

// Size of the stack buffer CopyInto reads and writes through.
constexpr size_t kBlock = 65536;
// Hidden names beside a target keep a readable part of its name, short
// enough that the whole name stays within the file system's limit.
constexpr size_t kNamePartMax = 100;

std::string CreateFailure(const fs::path& target) {
    return "Error in create file (" + target.string() + ")!";
}

std::string WriteFailure(const fs::path& target) {
    return "Error writing file (" + target.string() + ")";
}

// Creates an empty hidden file beside target and returns its path, or an
// empty path.
fs::path HiddenBeside(const fs::path& target, const char* kind) {
    // The name part is cut to 100 bytes. For target "report.txt" and kind "restored" the template
    // is ".report.txt.restored-XXXXXX", and mkstemp replaces the six X characters in place.
    const std::string name = target.filename().string().substr(0, kNamePartMax);
    std::string templ = (target.parent_path() / ("." + name + "." + kind + "-XXXXXX")).string();
    // mkstemp creates the file exclusively and rewrites templ, so the returned path names the file
    // just made. The descriptor is closed at once because only the name is used, as a rename
    // destination.
    const int fd = mkstemp(templ.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return templ;
}

// Copies from into the existing file to, flushed to the disk.
bool CopyInto(const fs::path& from, const fs::path& to) {
    // O_NOFOLLOW makes either open fail on a symbolic link. O_TRUNC empties the hidden file before
    // the copy.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[kBlock];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        // An interrupted read is retried. A read error or end of file ends the loop, and an error
        // also marks the copy as failed.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (!qv::WriteAll(out, std::string_view(buffer, static_cast<size_t>(n)))) {
            ok = false;
            break;
        }
    }
    // fsync and close run even after a failed copy, so the descriptor is always closed; either one
    // failing makes the result false.
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

}  // namespace

StagedInstall::StagedInstall(fs::path staging, fs::path dataFolder, Rename rename)
    : staging_(std::move(staging)), data_(std::move(dataFolder)), rename_(std::move(rename)) {
    // An empty Rename falls back to ::rename.
    if (!rename_)
        rename_ = [](const char* from, const char* to) { return ::rename(from, to); };
}

bool StagedInstall::Install(const std::vector<std::string>& relativePaths, std::string* error) {
    // A folder where a file is to go: refused before anything moves.
    for (const std::string& relative : relativePaths) {
        // lstat does not follow links, so a symbolic link to a folder is not refused here.
        struct stat st {};
        const fs::path target = data_ / relative;
        if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            *error = CreateFailure(target);
            return false;
        }
    }
    steps_.clear();
    steps_.reserve(relativePaths.size());
    bool ok = true;
    // The loop stops at the first failure. The failing step is already in steps_, so RollBack
    // deletes any hidden file it created.
    for (size_t i = 0; ok && i < relativePaths.size(); ++i) {
        steps_.push_back(Step{data_ / relativePaths[i], {}, {}, false});
        ok = MakeParents(steps_.back().target, error) && PlaceBeside(relativePaths[i], steps_.back(), error);
    }
    // Swapping starts only after every file is placed, so a failed placement leaves all targets
    // untouched.
    for (size_t i = 0; ok && i < steps_.size(); ++i) ok = Swap(steps_[i], error);
    if (!ok) {
        RollBack();
        return false;
    }
    Commit();
    return true;
}

bool StagedInstall::MakeParents(const fs::path& target, std::string* error) {
    fs::path folder = data_;
    // For data_/a/b/file the relative parent is "a/b", created one level at a time from the
    // outside in. A file directly in data_ gives ".", which is skipped. An existing part that is
    // not a folder fails. New folders get mode 0700 and are recorded for RollBack.
    for (const fs::path& part : target.parent_path().lexically_relative(data_)) {
        if (part == ".")
            continue;
        folder /= part;
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            *error = CreateFailure(target);
            return false;
        }
        if (::mkdir(folder.c_str(), 0700) != 0) {
            *error = CreateFailure(target);
            return false;
        }
        madeFolders_.push_back(folder);
    }
    return true;
}

bool StagedInstall::PlaceBeside(const std::string& relative, Step& step, std::string* error) {
    step.incoming = HiddenBeside(step.target, "restored");
    if (step.incoming.empty()) {
        *error = CreateFailure(step.target);
        return false;
    }
    const fs::path staged = staging_ / relative;
    // Within one file system the staged file is renamed. With EXDEV it is copied into the hidden
    // file instead, and the staged file stays where it is. Any other error fails the step.
    if (rename_(staged.c_str(), step.incoming.c_str()) == 0)
        return true;
    if (errno != EXDEV) {
        *error = CreateFailure(step.target);
        return false;
    }
    // The target's folder is on another file system.
    if (!CopyInto(staged, step.incoming)) {
        *error = WriteFailure(step.target);
        return false;
    }
    return true;
}

bool StagedInstall::Swap(Step& step, std::string* error) {
    struct stat st {};
    // Any existing target, a symbolic link included, is moved to a hidden "replaced" name. If the
    // placeholder was made but the rename failed, the placeholder is removed and aside is cleared,
    // so RollBack does not rename it over the target.
    if (::lstat(step.target.c_str(), &st) == 0) {
        step.aside = HiddenBeside(step.target, "replaced");
        if (step.aside.empty() || rename_(step.target.c_str(), step.aside.c_str()) != 0) {
            if (!step.aside.empty())
                ::unlink(step.aside.c_str());
            step.aside.clear();
            *error = CreateFailure(step.target);
            return false;
        }
    }
    // If this rename fails, incoming stays set so RollBack deletes it, and RollBack also moves the
    // old file back from aside.
    if (rename_(step.incoming.c_str(), step.target.c_str()) != 0) {
        *error = CreateFailure(step.target);
        return false;
    }
    // The incoming name now is the target, so it is cleared; this keeps RollBack from deleting the
    // target through it.
    step.incoming.clear();
    step.installed = true;
    return true;
}

void StagedInstall::RollBack() {
    // Steps are undone in reverse. Renaming aside back both removes an installed new file and
    // restores the old one; a new file that had no old file is deleted.
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
        if (!step->aside.empty())
            ::rename(step->aside.c_str(), step->target.c_str());  // over the new file, if it is in
        else if (step->installed)
            ::unlink(step->target.c_str());
        if (!step->incoming.empty())
            ::unlink(step->incoming.c_str());
    }
    // Folders are recorded parent before child, so reverse order removes the deepest first; rmdir
    // removes only empty folders.
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder) ::rmdir(folder->c_str());
    steps_.clear();
    madeFolders_.clear();
}

// The old files are deleted only here, after every swap has succeeded.
void StagedInstall::Commit() {
    for (const Step& step : steps_)
        if (!step.aside.empty())
            ::unlink(step.aside.c_str());
    steps_.clear();
    madeFolders_.clear();
}
