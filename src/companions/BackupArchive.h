#pragma once
// The backup archive of the data folder: one zip file with the data files,
// the "BackUp", "Settings" and "Data" folders and, when the last opened data
// file lived elsewhere, that folder's data files under "Files\". Names inside
// the archive use backslashes, as archives made on other systems do.
//
// A restore unpacks into a staging folder inside the data folder and puts
// the files into place only when every entry came out whole, all of them or
// none (StagedInstall), so a damaged archive or a failure half-way leaves the
// data as it was. Entries that would land outside the data folder are
// skipped. An archive is refused before anything is unpacked when it holds
// too many entries or unpacks to more than the disk has free; an entry that
// unpacks to more than its declared size stops the restore. The archive's
// own host settings never replace the user's.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct BackupEntry {
    std::string name;            // inside the archive, e.g. "Settings\Options.ini"
    std::filesystem::path file;  // on disk
};

struct BackupPlan {
    std::vector<BackupEntry> files;  // in archive order
    std::string outsideFolder;       // "Files\Info.txt"; empty when the last file is inside
    std::string lastOpenName;        // "Files\LastOpen.txt"; empty when none was opened
};

// Called before each entry with its name and index; the total is known up front.
using BackupProgress = std::function<void(const std::string& entry, int index, int total)>;

// What goes into the archive, from the data folder and "LastFileName".
BackupPlan CollectBackupEntries(const std::filesystem::path& dataFolder, const std::string& lastFileName);

// Writes the archive to a temporary file beside archivePath and moves it into
// place once complete. Files that cannot be read are left out. False with
// the message to show in *error.
bool WriteBackupArchive(const BackupPlan& plan, const std::string& archivePath,
                        const BackupProgress& progress, std::string* error);

struct RestoreResult {
    bool fromOutsideFolder = false;     // "Files\Info.txt" was there
    std::string lastOpenName;           // bare name from "Files\LastOpen.txt"
    std::vector<std::string> refused;   // entries that would have landed outside
    std::vector<std::string> restored;  // entry names written into the data folder
};

// The entry name as a path relative to the data folder ("/" separators), or
// nothing when it is absolute, names a drive, climbs with "..", or is empty.
std::optional<std::string> SafeEntryPath(const std::string& entryName);

// The bounds a restore keeps to.
struct RestoreLimits {
    uint64_t maxEntries = 100000;
    // Kept free on the data folder's file system beyond what the files need.
    uint64_t freeSpaceMargin = 64ull << 20;
    // The bytes free for the user in a folder's file system; statvfs when empty.
    std::function<std::optional<uint64_t>(const std::filesystem::path& folder)> freeSpace;
};

// Unpacks the archive into the data folder. False with the error text in
// *error; the data folder is then unchanged.
bool RestoreBackupArchive(const std::string& archivePath, const std::filesystem::path& dataFolder,
                          const BackupProgress& progress, RestoreResult* result, std::string* error,
                          const RestoreLimits& limits = RestoreLimits());

// After a successful restore: the "LastFileName" to write, or nothing.
// restoredLastFileName is the value the restored settings hold.
std::optional<std::string> FixedLastFileName(const std::filesystem::path& dataFolder,
                                             const RestoreResult& result,
                                             const std::string& restoredLastFileName);
