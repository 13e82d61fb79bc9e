#pragma once
// Dated copies of the data file: automatic ones in "BackUp" (thinned to about
// ten, at most one per older day) and manual ones in "Backup_manual" (kept).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Object.h"
#include "core/QVArray.h"
#include "core/Time.h"

constexpr int kBackupsKept = 10;

class CBackUpFile : public CObject {
public:
    std::string name;     // file name without folder
    CTime written;        // last-write time
    int size = 0;         // file length in bytes (low 32 bits)
    bool deleteMark = false;

    // "<folder>/<name>" in the manual or automatic backup folder.
    std::string GetFullPath(const std::filesystem::path& folder) const;
    // The name of the data file the copy was made from: the name up to its
    // first "_20" plus the copy's extension; the whole name without "_20".
    std::string GetDataFileName() const;
};

// True when both times fall on the same local calendar day.
bool IsSameLocalDay(CTime a, CTime b);

// "<title>_YYYYMMDDhhmm[m].qv3" for a copy made at `when`.
std::string BackupFileName(const std::string& fileTitle, CTime when, bool manual);
// "<title>MMDD": the key of the day of the last automatic copy.
std::string DailyBackupKey(const std::string& fileTitle, CTime when);

// Copies of `fileTitle` (or of every data file when the title is empty) in the
// folder, newest first. The records are appended to `out`; the caller owns them.
int ListBackUpFiles(const std::filesystem::path& folder, const std::string& fileTitle, CQVArray& out);

// Given the write times of the automatic copies, newest first, returns the
// indexes (into that list) of the copies to delete so that about ten remain:
// the two newest always stay; from the third on, extra copies of the newest
// day (all but its oldest) and older copies of a day that already has a newer
// copy go first, then every copy from the eleventh on.
std::vector<int> SelectBackupsToThin(const std::vector<CTime>& newestFirst);
