/*
 * Names, lists and thins the dated backup copies of a data file. BackupFileName builds
 * "<title>_YYYYMMDDhhmm[m].qv3" names, and GetDataFileName cuts such a name back at its "_20".
 * ListBackUpFiles scans one folder into heap records sorted newest first. SelectBackupsToThin
 * takes those records' write times in that same order and returns the indexes to delete.
 * IsSameLocalDay compares local calendar days and drives the per-day thinning.
 */
#include "core/BackUpFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

std::string CBackUpFile::GetFullPath(const std::filesystem::path& folder) const { return (folder / name).string(); }

std::string CBackUpFile::GetDataFileName() const {
    // The first "_20" starts the timestamp, so "Items_202403151230m.qv3" is cut at 5 and keeps
    // ".qv3", giving "Items.qv3".
    size_t cut = name.find("_20");
    if (cut == std::string::npos) return name;
    size_t dot = name.rfind('.');
    std::string ext = (dot == std::string::npos) ? std::string() : name.substr(dot);
    return name.substr(0, cut) + ext;
}

bool IsSameLocalDay(CTime a, CTime b) {
    SystemTime x, y;
    // A time that cannot be turned into local time never counts as the same day.
    if (!a.GetLocal(x) || !b.GetLocal(y)) return false;
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

std::string BackupFileName(const std::string& fileTitle, CTime when, bool manual) {
    SystemTime t;
    when.GetLocal(t);
    char stamp[32];
    // Every field is zero-padded, so 2024-03-05 09:07 gives "_202403050907".
    std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
    return fileTitle + stamp + (manual ? "m" : "") + ".qv3";
}

std::string DailyBackupKey(const std::string& fileTitle, CTime when) {
    SystemTime t;
    when.GetLocal(t);
    char md[8];
    // March 5 gives "0305", so the key has no year and comes round again each year.
    std::snprintf(md, sizeof md, "%02d%02d", t.month, t.day);
    return fileTitle + md;
}

int ListBackUpFiles(const std::filesystem::path& folder, const std::string& fileTitle, CQVArray& out) {
    std::vector<CBackUpFile*> found;
    std::error_code ec;
    // The error_code overload turns an unreadable folder into an empty walk and a result of 0
    // rather than an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The size test keeps both compares inside the name. With an empty title, every ".qv3"
        // file matches.
        if (name.size() < fileTitle.size() + 4 || name.compare(0, fileTitle.size(), fileTitle) != 0 ||
            name.compare(name.size() - 4, 4, ".qv3") != 0)
            continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        auto* file = new CBackUpFile;
        file->name = name;
        file->written = CTime(static_cast<int64_t>(st.st_mtime));
        file->size = static_cast<int>(static_cast<uint32_t>(st.st_size));
        found.push_back(file);
    }
    // A stable sort keeps directory order among copies with equal times. Newest first is the order
    // SelectBackupsToThin expects.
    std::stable_sort(found.begin(), found.end(),
                     [](const CBackUpFile* a, const CBackUpFile* b) { return a->written > b->written; });
    for (auto* f : found) out.Add(f);
    return static_cast<int>(found.size());
}

std::vector<int> SelectBackupsToThin(const std::vector<CTime>& newestFirst) {
    const int count = static_cast<int>(newestFirst.size());
    // Fewer than kBackupsKept copies means nothing is deleted.
    if (count < kBackupsKept) return {};
    std::vector<bool> marked(static_cast<size_t>(count), false);
    const CTime newest = newestFirst[0];
    CTime previous(0);
    int keep = -1;  // the oldest copy of the newest day stays
    // Indexes 0 and 1 are never looked at, so the two newest copies always stay. Copies on the
    // newest day take the first branch, so keep ends at the largest such index, and none of them
    // is marked here.
    for (int i = 2; i < count; ++i) {
        if (IsSameLocalDay(newestFirst[static_cast<size_t>(i)], newest))
            keep = i;
        else if (IsSameLocalDay(newestFirst[static_cast<size_t>(i)], previous))
            marked[static_cast<size_t>(i)] = true;
        previous = newestFirst[static_cast<size_t>(i)];
    }
    // Walk the remaining list as the copies are removed from it.
    std::vector<int> remaining(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) remaining[static_cast<size_t>(i)] = i;
    std::vector<int> doomed;
    size_t i = 2;
    // After an erase, i is not advanced, because the next copy has slid into position i. With 12
    // unmarked copies, i reaches 10 and erases original 10, then original 11, and stops once 10
    // remain, giving {10, 11}.
    while (remaining.size() > static_cast<size_t>(kBackupsKept) && i < remaining.size()) {
        const int original = remaining[i];
        if (IsSameLocalDay(newestFirst[static_cast<size_t>(original)], newest) && original != keep)
            marked[static_cast<size_t>(original)] = true;
        // Marked copies go wherever they sit; unmarked ones go only from the eleventh remaining
        // position on.
        if (marked[static_cast<size_t>(original)] || i >= static_cast<size_t>(kBackupsKept)) {
            doomed.push_back(original);
            remaining.erase(remaining.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return doomed;
}
