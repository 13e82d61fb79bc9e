/*
 * Builds backup zip archives of the data folder and restores them. CollectBackupEntries decides
 * which files go in and under which names, and WriteBackupArchive writes them through
 * ZipArchiveWriter to a temporary file that is renamed into place. A restore opens the archive
 * with minizip and first makes one pass over its directory (CheckLimits) to check the entry count
 * and free disk space. A second pass sorts each entry (Classify): the two marker entries fill the
 * RestoreResult, unsafe names are refused, and files are inflated here through an EntrySink into a
 * staging folder. The user's host settings are then carried into the staged options file, and
 * StagedInstall puts the staged files into place.
 */
#include "companions/BackupArchive.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "companions/StagedInstall.h"
#include "core/SettingsStore.h"
#include "core/ZipArchiveWriter.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

// Matched byte for byte against entry names, so an archive that stores "Files/Info.txt" with a
// slash has it restored as an ordinary file.
constexpr const char kInfoEntry[] = "Files\\Info.txt";
constexpr const char kLastOpenEntry[] = "Files\\LastOpen.txt";
// Size of both the raw-input and the inflated-output buffers in UnpackEntry, so 32 KiB on the
// stack per entry.
constexpr size_t kBlock = 16384;
// ReadTextEntry reads at most this many bytes of "Files\LastOpen.txt"; anything after them is
// dropped.
constexpr size_t kLastOpenLimit = 16384;
// Names longer than this are refused by Classify; CurrentEntry's buffer holds exactly this many
// bytes plus a NUL.
constexpr size_t kEntryNameLimit = 260;
// The settings file that holds the host section, as a staged path.
constexpr const char kOptionsFile[] = "Settings/Options.ini";

// Exact, case-sensitive match on the last extension, so "a.QV3" does not count, and "a.tar.qv3"
// counts as ".qv3".
bool HasExtension(const fs::path& file, std::initializer_list<const char*> extensions) {
    const std::string ext = file.extension().string();
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

// Regular files of a folder (no deeper levels), sorted by name.
std::vector<fs::path> FilesOf(const fs::path& folder, std::initializer_list<const char*> extensions = {}) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With an error code, a missing or unreadable folder gives an empty list instead of an
    // exception.
    for (const auto& item : fs::directory_iterator(folder, ec)) {
        // is_regular_file follows symbolic links, so a link to a regular file is listed too.
        if (!item.is_regular_file(ec))
            continue;
        if (extensions.size() && !HasExtension(item.path(), extensions))
            continue;
        files.push_back(item.path());
    }
    // All paths share one folder, so this sorts by file name and fixes the archive order.
    std::sort(files.begin(), files.end());
    return files;
}

bool Readable(const fs::path& file) {
    // The file is only opened and closed; this tells whether it could be opened at that moment.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    return in != nullptr;
}

std::string AfterLastSeparator(const std::string& text) {
    const size_t cut = text.find_last_of("/\\");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// The last file's name reduced to a bare file name; empty when nothing usable is left.
std::string BareName(std::string text) {
    // Trailing line ends, spaces and NULs go first, e.g. "a.qv3\r\n" becomes "a.qv3" before the
    // folder part is cut off.
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    text = AfterLastSeparator(text);
    if (text == "." || text == ".." || text.find('\0') != std::string::npos)
        return {};
    return text;
}

// Lets a unique_ptr close the archive on every early return; RestoreBackupArchive releases it at
// the end to check unzClose's result.
struct UnzipClose {
    void operator()(void* zip) const { unzClose(static_cast<unzFile>(zip)); }
};

// A staging folder inside the data folder, removed with everything in it.
class StagingFolder {
public:
    // mkdtemp fills in the X's in place and creates the folder with mode 0700; on failure path_
    // stays empty, which the caller checks.
    explicit StagingFolder(const fs::path& dataFolder) {
        std::string templ = (dataFolder / ".restore-XXXXXX").string();
        if (mkdtemp(templ.data()))
            path_ = templ;
    }
    // Runs on every return from RestoreBackupArchive, after StagedInstall as well, so whatever is
    // left in staging is removed.
    ~StagingFolder() {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Writes an entry's unpacked bytes to a file, counting them against the size
// the archive declares and summing them for its check.
class EntrySink {
public:
    // name_ and target_ are references, so the sink must not outlive the strings passed here.
    EntrySink(int fd, const std::string& name, const fs::path& target, uint64_t declared)
        : fd_(fd), name_(name), target_(target), declared_(declared), crc_(crc32(0, nullptr, 0)) {}

    // The error text, or empty.
    std::string Put(const char* data, size_t size) {
        // The room left is declared minus written, clamped at zero. With 100 declared, 90 written
        // and 16 offered, the room is 10, so the chunk is refused before it is written.
        if (size > declared_ - std::min(declared_, written_))
            return "Error reading file (" + name_ + "): it unpacks to more than the " + std::to_string(declared_) +
                   " bytes the restore file declares";
        written_ += size;
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
        if (!qv::WriteAll(fd_, std::string_view(data, size)))
            return "Error writing file (" + target_.string() + ")";
        return {};
    }
    // Needs the exact declared byte count, so an entry that unpacks short fails here even when its
    // sum would match.
    bool Matches(uint64_t crc) const { return written_ == declared_ && crc_ == crc; }

private:
    int fd_;
    const std::string& name_;
    const fs::path& target_;
    uint64_t declared_;
    uint64_t written_ = 0;
    uLong crc_;
};

// Unpacks the raw bytes of the current entry (stored or deflated) into sink.
std::string UnpackEntry(unzFile zip, int method, const std::string& name, EntrySink& sink) {
    const std::string readFailure = "Error reading file (" + name + ")";
    // -MAX_WBITS selects raw deflate, because the entry was opened raw and zip entries carry no
    // zlib header.
    z_stream stream{};
    if (method == Z_DEFLATED && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return readFailure;
    // For stored entries the pointer is null, so inflateEnd runs only when inflateInit2 succeeded.
    std::unique_ptr<z_stream, int (*)(z_stream*)> inflater(method == Z_DEFLATED ? &stream : nullptr, inflateEnd);
    char in[kBlock];
    char out[kBlock];
    // Stored data has no end marker. Deflated data must reach Z_STREAM_END before the reads run
    // out, or the final check reports a read failure.
    bool ended = method != Z_DEFLATED;
    for (;;) {
        const int n = unzReadCurrentFile(zip, in, sizeof in);
        if (n < 0)
            return readFailure;
        if (n == 0)
            break;
        if (method != Z_DEFLATED) {
            if (std::string failure = sink.Put(in, static_cast<size_t>(n)); !failure.empty())
                return failure;
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*>(in);
        stream.avail_in = static_cast<uInt>(n);
        // Inflates while each output buffer comes back full. Once the stream has ended, later
        // input is read but ignored.
        while (!ended) {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            const int rc = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress could be made, e.g. when the previous round
            // filled the output exactly and used all input.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return readFailure;
            ended = rc == Z_STREAM_END;
            if (std::string failure = sink.Put(out, sizeof out - stream.avail_out); !failure.empty())
                return failure;
            if (stream.avail_out != 0)
                break;  // all input used
        }
    }
    return ended ? std::string() : readFailure;
}

// Copies the current entry to target; the error text on failure. The entry
// is read raw and unpacked here, so an entry that unpacks to more than its
// declared size is stopped as soon as it passes it.
std::string ExtractEntry(unzFile zip, const std::string& name, const unz_file_info64& info, const fs::path& target) {
    int method = 0;
    int level = 0;
    // Bit 0 of the flag marks an encrypted entry. The last argument 1 opens the entry raw, giving
    // its compressed bytes and method.
    if ((info.flag & 1) != 0 || unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK)
        return "Error open file!";
    // Only stored (0) and deflate (8) are unpacked.
    if (method != 0 && method != Z_DEFLATED) {
        unzCloseCurrentFile(zip);
        return "Error open file!";
    }
    qv::MakeFolders(target.parent_path(), 0700);
    // O_EXCL needs the target to be absent, which is why the caller removes an earlier entry of
    // the same path. O_NOFOLLOW refuses a symbolic link as the final part.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return "Error in create file (" + target.string() + ")!";
    }
    EntrySink sink(fd, name, target, info.uncompressed_size);
    std::string failure = UnpackEntry(zip, method, name, sink);
    if ((::fsync(fd) != 0 || ::close(fd) != 0) && failure.empty())
        failure = "Error writing file (" + target.string() + ")";
    const int closed = unzCloseCurrentFile(zip);
    // The CRC and size from the archive's directory are checked against what was actually written,
    // not trusted from the reader.
    if (failure.empty() && (closed != UNZ_OK || !sink.Matches(info.crc)))
        failure = "Error closing file (" + name + ")";
    return failure;
}

// A single read of at most limit bytes; an entry that cannot be opened or read gives empty text.
std::string ReadTextEntry(unzFile zip, size_t limit) {
    std::string text;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return text;
    text.resize(limit);
    const int n = unzReadCurrentFile(zip, text.data(), static_cast<unsigned>(limit));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    unzCloseCurrentFile(zip);
    return text;
}

std::optional<uint64_t> FreeSpaceOf(const fs::path& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0)
        return std::nullopt;
    // Blocks free to unprivileged users times the fragment size, e.g. 1000 × 4096 = 4,096,000
    // bytes.
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string Megabytes(uint64_t bytes, bool roundUp) {
    constexpr uint64_t kMb = 1 << 20;
    // 1,572,864 bytes gives "1 MB" rounded down and "2 MB" rounded up.
    return std::to_string(bytes / kMb + (roundUp && bytes % kMb ? 1 : 0)) + " MB";
}

enum class EntryKind { Info, LastOpen, Refused, Folder, File };

// What an entry is, and for a file where it goes below the data folder.
EntryKind Classify(const std::string& name, const unz_file_info64& info, std::optional<std::string>* relative) {
    // The two marker names are tested before the path check, so they are never unpacked as files.
    if (name == kInfoEntry)
        return EntryKind::Info;
    if (name == kLastOpenEntry)
        return EntryKind::LastOpen;
    *relative = SafeEntryPath(name);
    // size_filename is the name's true length even when CurrentEntry cut it to fit the buffer.
    if (!*relative || info.size_filename > kEntryNameLimit)
        return EntryKind::Refused;
    // name.back() cannot fail here, because SafeEntryPath refuses empty names.
    if (name.back() == '/' || name.back() == '\\')
        return EntryKind::Folder;
    return EntryKind::File;
}

bool CurrentEntry(unzFile zip, std::string* name, unz_file_info64* info) {
    char nameBuffer[kEntryNameLimit + 1] = {};
    if (unzGetCurrentFileInfo64(zip, info, nameBuffer, sizeof nameBuffer, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    *name = nameBuffer;
    return true;
}

// One pass over the archive's directory before anything is unpacked: the
// entry count and the sum of the sizes the file entries declare, checked
// against the limits. The error text, or empty.
std::string CheckLimits(unzFile zip, uint64_t entryCount, const fs::path& dataFolder, const RestoreLimits& limits) {
    const std::string tooMany =
        "Too many entries in restore file (more than " + std::to_string(limits.maxEntries) + ")!";
    if (entryCount > limits.maxEntries)
        return tooMany;
    // The count the archive declares is not trusted (readers get it wrong
    // past 65535): the entries are counted as they are read.
    uint64_t declared = 0;
    uint64_t seen = 0;
    // Entries are counted before rc is looked at, so a directory that claims fewer entries still
    // stops at maxEntries.
    for (int rc = unzGoToFirstFile(zip); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(zip)) {
        std::string name;
        unz_file_info64 info{};
        if (++seen > limits.maxEntries)
            return tooMany;
        if (rc != UNZ_OK)
            return "Error in position from restore file!";
        if (!CurrentEntry(zip, &name, &info))
            return "Error extracting from restore file!";
        std::optional<std::string> relative;
        // Only file entries count toward the size. On overflow the sum sticks at UINT64_MAX, which
        // always exceeds the usable space.
        if (Classify(name, info, &relative) == EntryKind::File &&
            __builtin_add_overflow(declared, info.uncompressed_size, &declared))
            declared = UINT64_MAX;
    }
    const auto free = limits.freeSpace ? limits.freeSpace(dataFolder) : FreeSpaceOf(dataFolder);
    // When the free space cannot be found, the space check is skipped.
    if (!free)
        return {};
    // With 100 MB free and the 64 MB margin, 36 MB is usable; below the margin usable is 0, and
    // only archives whose files declare 0 bytes pass.
    const uint64_t usable = *free > limits.freeSpaceMargin ? *free - limits.freeSpaceMargin : 0;
    if (declared > usable)
        return "Not enough free disk space to restore: the files unpack to " + Megabytes(declared, true) +
               ", and the data folder's disk has " + Megabytes(*free, false) + " free, of which " +
               Megabytes(limits.freeSpaceMargin, false) + " are kept in reserve!";
    return {};
}

}  // namespace

BackupPlan CollectBackupEntries(const fs::path& dataFolder, const std::string& lastFileName) {
    BackupPlan plan;
    if (!lastFileName.empty()) {
        plan.lastOpenName = AfterLastSeparator(lastFileName);
        // The trailing "/" keeps "/data2/x" from counting as inside "/data".
        const std::string inside = dataFolder.string() + "/";
        if (lastFileName.rfind(inside, 0) != 0) {
            const size_t cut = lastFileName.find_last_of("/\\");
            // A name without a separator leaves outsideFolder empty, so nothing outside is
            // collected.
            plan.outsideFolder = cut == std::string::npos ? std::string() : lastFileName.substr(0, cut);
        }
    }
    if (!plan.outsideFolder.empty()) {
        // Only the .qv3 files of the outside folder go in, under "Files\".
        for (const fs::path& file : FilesOf(plan.outsideFolder, {".qv3"}))
            plan.files.push_back({"Files\\" + file.filename().string(), file});
    }
    for (const fs::path& file : FilesOf(dataFolder, {".qv3", ".txt", ".old"}))
        plan.files.push_back({file.filename().string(), file});
    // Each of these subfolders goes in one level deep, all regular files regardless of extension.
    for (const char* sub : {"BackUp", "Settings", "Data"}) {
        for (const fs::path& file : FilesOf(dataFolder / sub))
            plan.files.push_back({std::string(sub) + "\\" + file.filename().string(), file});
    }
    return plan;
}

bool WriteBackupArchive(const BackupPlan& plan, const std::string& archivePath,
                        const BackupProgress& progress, std::string* error) {
    const std::string failure = "Unable to create archive file: " + archivePath +
                                ".\nif a file is open by another application please close it and try again.";
    // mkstemp makes a unique file in the same folder, so the final rename stays on one file
    // system. The descriptor is closed because the writer reopens the file by name.
    std::string temporary = archivePath + ".partial-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        *error = failure;
        return false;
    }
    ::close(fd);
    ZipArchiveWriter writer;
    bool ok = writer.Open(temporary);
    const int total = static_cast<int>(plan.files.size());
    for (int i = 0; ok && i < total; ++i) {
        const BackupEntry& entry = plan.files[static_cast<size_t>(i)];
        if (progress)
            progress(entry.name, i, total);
        if (Readable(entry.file))
            writer.AddFile(entry.name, entry.file.string());
    }
    if (ok && !plan.outsideFolder.empty())
        ok = writer.AddText(kInfoEntry, plan.outsideFolder);
    if (ok && !plan.lastOpenName.empty())
        ok = writer.AddText(kLastOpenEntry, plan.lastOpenName);
    // Close is called even after a failure, so the writer is always closed before the temporary
    // file is renamed or removed.
    ok = writer.Close() && ok;
    std::error_code ec;
    if (ok)
        fs::rename(temporary, archivePath, ec);
    // On any failure the temporary file is removed and an existing file at archivePath is left as
    // it was.
    if (!ok || ec) {
        fs::remove(temporary, ec);
        *error = failure;
        return false;
    }
    return true;
}

std::optional<std::string> SafeEntryPath(const std::string& entryName) {
    std::string name = entryName;
    // Backslashes become slashes first, so "Settings\Options.ini" becomes "Settings/Options.ini".
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos)
        return std::nullopt;
    // A drive prefix such as "C:" is refused.
    if (name.size() >= 2 && name[1] == ':')
        return std::nullopt;
    std::string out;
    size_t start = 0;
    // The <= also handles the part after the last slash. Empty and "." parts are dropped, so
    // "a/./b//c/" becomes "a/b/c", while any ".." refuses the whole name.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!out.empty())
                out += '/';
            out += part;
        }
        start = end + 1;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

bool RestoreBackupArchive(const std::string& archivePath, const fs::path& dataFolder,
                          const BackupProgress& progress, RestoreResult* result, std::string* error,
                          const RestoreLimits& limits) {
    *result = RestoreResult{};
    std::unique_ptr<void, UnzipClose> zip(unzOpen64(archivePath.c_str()));
    if (!zip) {
        *error = "Error open restore file!";
        return false;
    }
    unzFile zf = static_cast<unzFile>(zip.get());
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(zf, &info) != UNZ_OK) {
        *error = "Error extracting from restore file!";
        return false;
    }
    if (std::string refused = CheckLimits(zf, info.number_entry, dataFolder, limits); !refused.empty()) {
        *error = refused;
        return false;
    }
    // CheckLimits has already walked the whole directory, so the walk starts over from the first
    // entry.
    if (unzGoToFirstFile(zf) != UNZ_OK) {
        *error = "Error in position from restore file!";
        return false;
    }
    StagingFolder staging(dataFolder);
    if (staging.Path().empty()) {
        *error = "Error in create file (" + (dataFolder / ".restore").string() + ")!";
        return false;
    }
    std::vector<std::string> staged;
    // Clamped to int for the progress callback; it is the declared count, which can differ from
    // the entries actually seen.
    const int total = static_cast<int>(std::min<uint64_t>(info.number_entry, INT32_MAX));
    // Counts every entry, skipped ones included, so the indices passed to progress can have gaps.
    int index = -1;
    for (int rc = UNZ_OK; rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(zf)) {
        ++index;
        if (rc != UNZ_OK) {
            *error = "Error in position from restore file!";
            return false;
        }
        std::string name;
        unz_file_info64 entryInfo{};
        if (!CurrentEntry(zf, &name, &entryInfo)) {
            *error = "Error extracting from restore file!";
            return false;
        }
        std::optional<std::string> relative;
        switch (Classify(name, entryInfo, &relative)) {
        case EntryKind::Info: result->fromOutsideFolder = true; continue;
        case EntryKind::LastOpen: result->lastOpenName = BareName(ReadTextEntry(zf, kLastOpenLimit)); continue;
        case EntryKind::Refused: result->refused.push_back(name); continue;
        case EntryKind::Folder: continue;
        case EntryKind::File: break;
        }
        if (progress)
            progress(name, index, total);
        const fs::path target = staging.Path() / *relative;
        // A path already staged is deleted first, so the exclusive create in ExtractEntry succeeds
        // and staged keeps one copy.
        if (std::find(staged.begin(), staged.end(), *relative) != staged.end()) {
            std::error_code ec;
            fs::remove(target, ec);  // a later entry of the same name wins
        } else {
            staged.push_back(*relative);
        }
        const std::string failure = ExtractEntry(zf, name, entryInfo, target);
        if (!failure.empty()) {
            *error = failure;
            return false;
        }
        result->restored.push_back(name);
    }
    // Released so the deleter does not close it again; the close result is checked before anything
    // is installed.
    if (unzClose(zip.release()) != UNZ_OK) {
        *error = "Error closing restore file";
        return false;
    }
    // Where the program connects stays as the user has it.
    if (std::find(staged.begin(), staged.end(), kOptionsFile) != staged.end()) {
        std::string why;
        if (!KeepOwnHostSettingsInFile(staging.Path() / kOptionsFile, dataFolder / kOptionsFile, &why)) {
            *error = "Error writing file (" + (staging.Path() / kOptionsFile).string() + ")";
            return false;
        }
    }
    // Only the relative paths listed in staged are installed from the staging folder.
    return StagedInstall(staging.Path(), dataFolder).Install(staged, error);
}

std::optional<std::string> FixedLastFileName(const fs::path& dataFolder, const RestoreResult& result,
                                             const std::string& restoredLastFileName) {
    if (result.fromOutsideFolder) {
        const size_t cut = restoredLastFileName.find_last_of("/\\");
        // A name with no separator or one only at the start, such as "/a.qv3", gives no fix.
        // "D:\Docs\x.qv3" becomes dataFolder/Files/x.qv3.
        if (cut == std::string::npos || cut == 0)
            return std::nullopt;
        const std::string name = BareName(restoredLastFileName.substr(cut + 1));
        if (name.empty())
            return std::nullopt;
        return (dataFolder / "Files" / name).string();
    }
    if (!result.lastOpenName.empty())
        return (dataFolder / result.lastOpenName).string();
    return std::nullopt;
}
