#include "companions/BackupArchive.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

#include "core/ZipArchiveWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kInfoEntry[] = "Files\\Info.txt";
constexpr const char kLastOpenEntry[] = "Files\\LastOpen.txt";
constexpr size_t kBlock = 16384;
constexpr size_t kLastOpenLimit = 16384;
constexpr size_t kEntryNameLimit = 260;

bool HasExtension(const fs::path& file, std::initializer_list<const char*> extensions) {
    const std::string ext = file.extension().string();
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

// Regular files of a folder (no deeper levels), sorted by name.
std::vector<fs::path> FilesOf(const fs::path& folder, std::initializer_list<const char*> extensions = {}) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec)) {
        if (!item.is_regular_file(ec))
            continue;
        if (extensions.size() && !HasExtension(item.path(), extensions))
            continue;
        files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool Readable(const fs::path& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    return in != nullptr;
}

std::string AfterLastSeparator(const std::string& text) {
    const size_t cut = text.find_last_of("/\\");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// The last file's name reduced to a bare file name; empty when nothing usable is left.
std::string BareName(std::string text) {
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    text = AfterLastSeparator(text);
    if (text == "." || text == ".." || text.find('\0') != std::string::npos)
        return {};
    return text;
}

struct UnzipClose {
    void operator()(void* zip) const { unzClose(static_cast<unzFile>(zip)); }
};

// A staging folder inside the data folder, removed with everything in it.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& dataFolder) {
        std::string templ = (dataFolder / ".restore-XXXXXX").string();
        if (mkdtemp(templ.data()))
            path_ = templ;
    }
    ~StagingFolder() {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Copies the current entry to target; the error text on failure.
std::string ExtractEntry(unzFile zip, const std::string& name, const fs::path& target) {
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return "Error open file!";
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return "Error in create file (" + target.string() + ")!";
    }
    char buffer[kBlock];
    std::string failure;
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
        if (n < 0) {
            failure = "Error reading file (" + name + ")";
            break;
        }
        if (n == 0)
            break;
        if (::write(fd, buffer, static_cast<size_t>(n)) != n) {
            failure = "Error writing file (" + target.string() + ")";
            break;
        }
    }
    if (::close(fd) != 0 && failure.empty())
        failure = "Error writing file (" + target.string() + ")";
    const int closed = unzCloseCurrentFile(zip);
    if (failure.empty() && closed != UNZ_OK)
        failure = "Error closing file (" + name + ")";
    return failure;
}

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

// Moves every staged file to its place in the data folder.
bool MoveIntoPlace(const fs::path& staging, const fs::path& dataFolder, const std::vector<std::string>& paths,
                   std::string* error) {
    // A folder where a file is to go would stop the moves half-way: refuse first.
    for (const std::string& relative : paths) {
        std::error_code ec;
        const fs::path target = dataFolder / relative;
        if (fs::is_directory(fs::symlink_status(target, ec))) {
            *error = "Error in create file (" + target.string() + ")!";
            return false;
        }
    }
    for (const std::string& relative : paths) {
        std::error_code ec;
        const fs::path target = dataFolder / relative;
        fs::create_directories(target.parent_path(), ec);
        fs::rename(staging / relative, target, ec);
        if (ec) {
            *error = "Error in create file (" + target.string() + ")!";
            return false;
        }
    }
    return true;
}

}  // namespace

BackupPlan CollectBackupEntries(const fs::path& dataFolder, const std::string& lastFileName) {
    BackupPlan plan;
    if (!lastFileName.empty()) {
        plan.lastOpenName = AfterLastSeparator(lastFileName);
        const std::string inside = dataFolder.string() + "/";
        if (lastFileName.rfind(inside, 0) != 0) {
            const size_t cut = lastFileName.find_last_of("/\\");
            plan.outsideFolder = cut == std::string::npos ? std::string() : lastFileName.substr(0, cut);
        }
    }
    if (!plan.outsideFolder.empty()) {
        for (const fs::path& file : FilesOf(plan.outsideFolder, {".qv3"}))
            plan.files.push_back({"Files\\" + file.filename().string(), file});
    }
    for (const fs::path& file : FilesOf(dataFolder, {".qv3", ".txt", ".old"}))
        plan.files.push_back({file.filename().string(), file});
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
    ok = writer.Close() && ok;
    std::error_code ec;
    if (ok)
        fs::rename(temporary, archivePath, ec);
    if (!ok || ec) {
        fs::remove(temporary, ec);
        *error = failure;
        return false;
    }
    return true;
}

std::optional<std::string> SafeEntryPath(const std::string& entryName) {
    std::string name = entryName;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos)
        return std::nullopt;
    if (name.size() >= 2 && name[1] == ':')
        return std::nullopt;
    std::string out;
    size_t start = 0;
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
                          const BackupProgress& progress, RestoreResult* result, std::string* error) {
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
    const int total = static_cast<int>(std::min<uint64_t>(info.number_entry, INT32_MAX));
    int index = -1;
    for (int rc = UNZ_OK; rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(zf)) {
        ++index;
        if (rc != UNZ_OK) {
            *error = "Error in position from restore file!";
            return false;
        }
        char nameBuffer[kEntryNameLimit + 1] = {};
        unz_file_info64 entryInfo{};
        if (unzGetCurrentFileInfo64(zf, &entryInfo, nameBuffer, sizeof nameBuffer, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            *error = "Error extracting from restore file!";
            return false;
        }
        const std::string name(nameBuffer);
        if (name == kInfoEntry) {
            result->fromOutsideFolder = true;
            continue;
        }
        if (name == kLastOpenEntry) {
            result->lastOpenName = BareName(ReadTextEntry(zf, kLastOpenLimit));
            continue;
        }
        const auto relative = SafeEntryPath(name);
        if (!relative || entryInfo.size_filename > kEntryNameLimit) {
            result->refused.push_back(name);
            continue;
        }
        if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
            continue;  // a folder entry
        if (progress)
            progress(name, index, total);
        const fs::path target = staging.Path() / *relative;
        if (std::find(staged.begin(), staged.end(), *relative) != staged.end()) {
            std::error_code ec;
            fs::remove(target, ec);  // a later entry of the same name wins
        } else {
            staged.push_back(*relative);
        }
        const std::string failure = ExtractEntry(zf, name, target);
        if (!failure.empty()) {
            *error = failure;
            return false;
        }
        result->restored.push_back(name);
    }
    if (unzClose(zip.release()) != UNZ_OK) {
        *error = "Error closing restore file";
        return false;
    }
    return MoveIntoPlace(staging.Path(), dataFolder, staged, error);
}

std::optional<std::string> FixedLastFileName(const fs::path& dataFolder, const RestoreResult& result,
                                             const std::string& restoredLastFileName) {
    if (result.fromOutsideFolder) {
        const size_t cut = restoredLastFileName.find_last_of("/\\");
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
