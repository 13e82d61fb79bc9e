/*
 * Loads, saves and backs up the data file of auctions and bid groups. LoadFrom empties the store
 * and has ReadFrom parse each line into the main or deleted list, and the lines after the group
 * marker into the group manager. Lines it drops or cuts short set unsafeToShrink_, so the next
 * save copies the old file to the backup folder before replacing it. SaveToFile formats the text
 * under the items lock, then writes it under a file mutex shared by all instances. It writes only
 * if the file has not been switched since (opening_) and no later text has already been written
 * (savesTaken_/savesWritten_). MakeBackUp copies the file under the same mutex and thins older
 * automatic copies.
 */
#include "core/UserFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <tuple>

#include "core/AuctionItem.h"
#include "core/AuctionStore.h"
#include "core/BackUpFile.h"
#include "core/DataFileFormat.h"
#include "core/GroupItem.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace {

// Settings section holding LastFileName and LastFileCount.
constexpr const char* kGeneralSection = "Options\\General";
// A record line is at most a few tens of kilobytes; anything longer is damage.
constexpr size_t kMaxLineLength = 1u << 20;

// Set only while ReadFrom runs inside LoadFrom; IsLoading reads it from any thread.
std::atomic<bool> g_loading{false};

// The flag is cleared in the destructor, so it is also cleared when reading leaves the scope by an
// exception.
struct LoadingScope {
    LoadingScope() { g_loading = true; }
    ~LoadingScope() { g_loading = false; }
};

// The items lock, taken for a scope; Locked() tells whether it was acquired.
class ItemsLock {
public:
    // Whether Lock succeeded is kept, so the destructor unlocks only what was taken.
    explicit ItemsLock(CBaseManager& m) : m_(m), locked_(m.Lock(LOCK_ITEMS)) {}
    ~ItemsLock() {
        if (locked_) m_.Unlock(LOCK_ITEMS);
    }
    bool Locked() const { return locked_; }

private:
    CBaseManager& m_;
    bool locked_;
};

// Text of a line as the program keeps it: lines written by older versions
// in the Windows code page are turned into UTF-8.
void NormaliseLine(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!IsValidUtf8(line)) line = Windows1252ToUtf8(line);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Skips leading tabs and newlines, then takes text up to the next tab, newline or carriage return.
// Example: "\t123\tx" gives "123", read as an item number when moving auctions.
std::string_view FirstToken(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == '\t' || line[i] == '\n')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != '\t' && line[i] != '\n' && line[i] != '\r') ++i;
    return line.substr(start, i - start);
}

// A function-local static shared by every CUserFile. It serialises file switches, the write step
// of saves and backup copies.
std::mutex& FileMutex() {
    static std::mutex m;
    return m;
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Example: "/d/Quorvane.qv3" gives "Quorvane", "a.b.qv3" gives "a.b", and a name without a dot is
// returned whole.
std::string TitleOf(const std::string& path) {
    std::string name = NameOf(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool CUserFile::IsLoading() { return g_loading.load(); }

CUserFile::CUserFile(IAuctionStore* auctions, CGroupManager* groups) : auctions_(auctions), groups_(groups) {
    const auto data = qv::DataFolder(false);
    SetFolders(data / "BackUp", data / "Backup_manual", data / "Temp");
    SetFileName((data / "Quorvane.qv3").string());
    lastSave = AuctionNullTime();
    lastBackup = CTime::GetCurrentTime();
}

void CUserFile::SetFolders(std::filesystem::path backup, std::filesystem::path manualBackup,
                           std::filesystem::path temp) {
    backupFolder_ = std::move(backup);
    manualBackupFolder_ = std::move(manualBackup);
    tempFolder_ = std::move(temp);
}

// A file named in the settings wins; otherwise DefaultFilePath chooses one in the data folder.
void CUserFile::Init(CWinApp* app, qv::MessageTarget* notifyWnd) {
    CBaseManager::Init(app, notifyWnd);
    std::string last;
    ReadSettingString(last, kGeneralSection, "LastFileName", "");
    fileCount = ReadSettingInt(kGeneralSection, "LastFileCount", 0);
    if (!last.empty()) {
        SetFileName(last);
    } else {
        SetFileName(DefaultFilePath(qv::DataFolder(false)));
        lastSave = AuctionNullTime();
    }
}

std::string CUserFile::DefaultFilePath(const std::filesystem::path& folder) const {
    // The program writes only its own file: one there is the list the user
    // works on, and the older version's file beside it was converted into it
    // before. The older file is opened (and converted) only when it is alone.
    const std::filesystem::path own = folder / "Quorvane.qv3";
    const std::filesystem::path older = folder / "Quorvane.qvf";
    std::error_code ec;
    const bool haveOlder = std::filesystem::exists(older, ec);
    constexpr const char* kNoName = "No data file is named in the settings";
    if (std::filesystem::exists(own, ec)) {
        Log(std::string(kNoName) + ": Quorvane.qv3 was opened, the program's own data file" +
            (haveOlder ? "; Quorvane.qvf beside it is the older version's file and is left as it is" : ""));
        return own.string();
    }
    if (haveOlder)
        Log(std::string(kNoName) +
            " and there is no Quorvane.qv3: Quorvane.qvf was opened, the older version's data file (it is "
            "saved as Quorvane.qv3)");
    else
        Log(std::string(kNoName) +
            " and there is none in the data folder: a new list is started (it is saved as Quorvane.qv3)");
    // This path is returned even when no file exists there. ReadFrom then fails to open it and the
    // list stays empty. Because format_ is then not current, the first Save renames the ".qvf"
    // path to ".qv3".
    return older.string();
}

void CUserFile::SetFileName(const std::string& path) {
    // Not while a save writes: it has checked that its text is the data file's.
    std::lock_guard fileLock(FileMutex());
    std::lock_guard lock(pathMutex_);
    path_ = path;
    size_t slash = path.rfind('/');
    folder_ = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // Counts every call, even with the same path, so a save whose text was taken before this call
    // does not write it.
    ++opening_;
}

std::string CUserFile::GetPath() const {
    std::lock_guard lock(pathMutex_);
    return path_;
}

// Both values are read under one lock, so the path always matches its opening count.
std::pair<std::string, uint64_t> CUserFile::Opening() const {
    std::lock_guard lock(pathMutex_);
    return {path_, opening_};
}

std::string CUserFile::GetFileName() const {
    return NameOf(GetPath());
}

std::string CUserFile::GetFileTitle() const {
    return TitleOf(GetPath());
}

std::string CUserFile::GetFolder() const {
    std::lock_guard lock(pathMutex_);
    return folder_;
}

void CUserFile::Log(const std::string& text) const {
    if (logger_) logger_(text);
}

// Only the change from 0 takes the items lock; later calls return at once.
void CUserFile::MarkModified() {
    if (needsSave_ == 0) {
        ItemsLock lock(*this);
        needsSave_ = 1;
    }
}

// The backup copies the file on disk before reading replaces the list in memory.
int CUserFile::Load(bool backupFirst, bool notify) {
    if (backupFirst) MakeBackUp(true, false);
    return LoadFrom(GetPath(), notify);
}

// The lists are emptied and needsSave_ cleared first; ReadFrom then sets needsSave_ from what it
// loaded. Groups are checked and listeners notified only after the loading flag is cleared.
int CUserFile::LoadFrom(const std::string& path, bool notify) {
    auctions_->RemoveAllItems(false);
    needsSave_ = 0;
    int r;
    {
        LoadingScope loading;
        r = ReadFrom(path);
    }
    if (groups_) groups_->Check();
    if (notify) auctions_->NotifyListReloaded();
    return r;
}

int CUserFile::OpenFile(const std::string& path) {
    SetFileName(path);
    return Load(true, true);
}

// Force makes Save write the empty list under the new name even though nothing was modified.
int CUserFile::NewFile(const std::string& path) {
    SetFileName(path);
    groupSection = 1;
    lastSave = CTime::GetCurrentTime();
    auctions_->RemoveAllItems(false);
    if (groups_) groups_->Clear();
    needsSave_ = 0;
    unsafeToShrink_ = false;
    auctions_->NotifyListReloaded();
    return Save(true, false);
}

// Only auctions are removed; the groups stay.
int CUserFile::ClearAuctions() {
    auctions_->RemoveAllItems(false);
    needsSave_ = 0;
    return 0;
}

// Returns 209 only when the file cannot be opened. Damaged lines are counted and logged, and the
// result is still 0. Without the header on the first line, format_ stays 0 and every record is
// parsed in the older form.
int CUserFile::ReadFrom(const std::string& path) {
    groupSection = 1;
    lastSave = CTime::GetCurrentTime();
    loaded_ = dropped_ = short_ = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return kDataFileResultFailed;
    format_ = 0;
    CQVArray& main = auctions_->MainList();
    CQVArray& deleted = auctions_->DeletedList();
    bool first = true;
    bool inGroups = false;
    int badGroups = 0;
    std::string line;
    const std::string_view marker = kDataFileGroupMarker;
    StoredValueMemo passwords;
    while (std::getline(in, line)) {
        // Oversized lines are counted as dropped before any decoding is spent on them.
        if (line.size() > kMaxLineLength) {
            ++dropped_;
            continue;
        }
        NormaliseLine(line);
        if (first) {
            first = false;
            if (StartsWith(line, kDataFileHeader)) {
                format_ = kDataFileFormatCurrent;
                continue;
            }
        }
        if (line.empty()) continue;
        if (inGroups) {
            bool read = false;
            if (groups_) {
                auto lock = groups_->ListLock();
                read = ReadGroupLine(line, *groups_);
            }
            if (!read) ++badGroups;
            continue;
        }
        if (StartsWith(line, marker)) {
            // Up to ten digits follow the marker, as written by BuildFileText. Example:
            // "0000000003" gives groupSection 3. From here on every line is read as a group line.
            std::string digits = line.substr(marker.size(), 10);
            groupSection = std::atoi(digits.c_str());
            inGroups = true;
            // The file's groups replace those of the file read before (a restored
            // backup or another opened file), so its auctions keep their groups.
            if (groups_) groups_->Clear();
            continue;
        }
        // The record is owned here until release hands it to a list, so a dropped record is freed.
        auto auction = std::make_unique<CAuctionItem>(false);
        bool lineIsShort = false;
        if (format_ == kDataFileFormatCurrent)
            lineIsShort = ParseAuctionLine(line, *auction, &passwords) < kAuctionFieldCount;
        else
            ParseLegacyAuctionLine(line, *auction);
        if (!IsValidItemNumber(auction->itemNumber)) {
            ++dropped_;
            continue;
        }
        if (lineIsShort) ++short_;
        ++loaded_;
        ((auction->state & STATE_BIT_DELETED) ? deleted : main).Add(auction.release());
    }
    // Only main-list auctions and groups are counted, so a file holding only deleted auctions
    // leaves needsSave_ at 0.
    needsSave_ = main.GetSize() + (groups_ ? groups_->GetSize() : 0);
    if (dropped_ > 0 || short_ > 0 || badGroups > 0) {
        // The next save would replace the file with less than it held: the
        // file is backed up first.
        unsafeToShrink_ = true;
        Log("data file " + NameOf(path) + ": " + std::to_string(dropped_ + short_) +
            " record line(s) were short or damaged (" + std::to_string(short_) + " read as far as they go, " +
            std::to_string(dropped_) + " not loaded) and " + std::to_string(badGroups) +
            " group line(s) were not loaded");
    }
    return 0;
}

// Writes the header, then main and then deleted records, the group marker with groupSection, and
// finally the group lines. The reservation estimates about 700 bytes per record.
void CUserFile::BuildFileText(std::string& text, const CQVArray& main, const CQVArray& deleted,
                              const CQVArray& groups, int* skipped, int* total, std::string* rejected) const {
    text.clear();
    text.reserve(static_cast<size_t>(main.GetSize() + deleted.GetSize()) * 700 + 256);
    text += kDataFileHeader;
    text += kDataFileLineEnd;
    *skipped = *total = 0;
    StoredValueMemo passwords;
    for (const CQVArray* list : {&main, &deleted}) {
        for (CObject* o : *list) {
            auto* auction = static_cast<CAuctionItem*>(o);
            ++*total;
            const size_t lineStart = text.size();
            FormatAuctionLine(text, *auction, true, &passwords);
            // A record without a valid item number would be dropped on reading
            // (and an empty number would shift its fields): keep it out of the file.
            if (!IsValidItemNumber(auction->itemNumber)) {
                ++*skipped;
                if (rejected) rejected->append(text, lineStart, std::string::npos);
                // The line is formatted first and then cut off again, so its text can still go to
                // rejected for the correction copy.
                text.resize(lineStart);
            }
        }
    }
    char marker[64];
    // %010.0f pads to ten digits, e.g. 3 gives "0000000003", which is exactly what ReadFrom reads
    // back.
    std::snprintf(marker, sizeof marker, "%s%010.0f", kDataFileGroupMarker, static_cast<double>(groupSection));
    text += marker;
    text += kDataFileLineEnd;
    for (CObject* o : groups) FormatGroupLine(text, *static_cast<CGroupItem*>(o));
}

// The whole file is replaced with mode 0600; a failure is logged and reported as 209.
int CUserFile::WriteReplacing(const std::string& path, const std::string& text) {
    std::string error;
    if (!qv::WriteFileAtomic(path, text, 0600, &error)) {
        Log("data file not written: " + error);
        return kDataFileResultFailed;
    }
    return 0;
}

// Writes the lists it is given, without the opening and sequence checks or the pre-write backup of
// SaveToFile.
int CUserFile::WriteDataFile(const std::string& path, const CQVArray& main, const CQVArray& deleted,
                             const CQVArray& groups) {
    int skipped = 0, total = 0;
    std::string text;
    BuildFileText(text, main, deleted, groups, &skipped, &total, nullptr);
    int r = WriteReplacing(path, text);
    if (r != 0) return r;
    return skipped > 0 ? 1 : 0;
}

// Order: take the text under the locks, run the hook, then check and write under the file mutex. A
// text that is no longer current returns 0 without writing.
int CUserFile::SaveToFile() {
    lastSave = CTime::GetCurrentTime();
    int skipped = 0, total = 0;
    uint64_t taken = 0;
    std::string path;
    uint64_t opening = 0;
    std::string rejected;
    // The kept text of the last save, unless another save is using it.
    std::unique_lock<std::mutex> textLock(saveTextMutex_, std::try_to_lock);
    std::string ownText;
    std::string& text = textLock.owns_lock() ? saveText_ : ownText;
    {
        // Only the formatting runs under the items lock; the disk work does not hold up a bid.
        ItemsLock lock(*this);
        if (!lock.Locked()) {
            Log("save failed: the auction list was busy");
            return kDataFileResultFailed;
        }
        // An empty list stands in when there is no group manager, so the marker is still written.
        static const CQVArray noGroups;
        const CQVArray& groups = groups_ ? static_cast<const CQVArray&>(*groups_) : noGroups;
        std::unique_lock<std::recursive_mutex> groupsLock;
        if (groups_) groupsLock = groups_->ListLock();
        BuildFileText(text, auctions_->MainList(), auctions_->DeletedList(), groups, &skipped, &total, &rejected);
        // Numbered under the items lock, so the numbers follow the order in which the texts were
        // taken.
        taken = ++savesTaken_;
        // The path and opening are taken in the same critical section as the text, so they
        // describe the same file.
        std::tie(path, opening) = Opening();
    }
    if (beforeWrite_) {
        // The hook is moved out and cleared before it runs, so a save started inside it does not
        // run it again.
        const std::function<void()> hook = std::move(beforeWrite_);
        beforeWrite_ = nullptr;
        hook();
    }
    // The checks and the write share this lock with SetFileName. Example: save A takes text 1 and
    // save B takes text 2 and writes it, so savesWritten_ becomes 2. A then finds 1 < 2 in the
    // same opening and returns without writing.
    std::lock_guard fileLock(FileMutex());
    // Another file was opened (or this one saved under another name) since the
    // text was taken: the text is not the data file's, and is not written.
    if (Opening().second != opening)
        return 0;
    // A save that took its text later has already written it: this older text would undo it.
    if (taken < savesWritten_ && writtenOpening_ == opening)
        return 0;
    if (skipped > 0) {
        // The correction copy holds the saved text followed by the rejected record lines.
        const std::filesystem::path correction = tempFolder_ / ("cor_" + NameOf(path));
        const bool kept = qv::MakeFolders(tempFolder_) && qv::WriteFileAtomic(correction, text + rejected);
        char msg[64];
        std::snprintf(msg, sizeof msg, "save failed rec %d of %d", skipped, total);
        Log(msg);
        // The file itself is still written, without those records, so that one
        // bad record does not stop every later save.
        Log("data file " + NameOf(path) + " was written without " + std::to_string(skipped) + " record(s); " +
            (kept ? "they are kept in " : "the copy that holds them could not be written to ") +
            correction.string());
    }
    // A file that lost records on loading, or a save that leaves records out,
    // never replaces the old file before a copy of it is kept.
    if ((skipped > 0 || unsafeToShrink_) && std::filesystem::exists(path)) {
        // The current file is read and stored in the backup folder. If that fails, the save fails
        // and the old file stays in place.
        if (!qv::MakeFolders(backupFolder_) ||
            !qv::WriteFileAtomic(
                backupFolder_ / BackupFileName(TitleOf(path), CTime::GetCurrentTime(), false), [&] {
                    std::string old;
                    qv::ReadWholeFile(path, old);
                    return old;
                }())) {
            Log("save failed: no backup of the damaged data file could be made");
            return kDataFileResultFailed;
        }
    }
    // Only a successful write clears unsafeToShrink_ and records which text and opening are on
    // disk.
    int r = WriteReplacing(path, text);
    if (r == 0) {
        unsafeToShrink_ = false;
        savesWritten_ = taken;
        writtenOpening_ = opening;
    }
    return r;
}

int CUserFile::Save(bool force, bool backup) {
    lastSave = CTime::GetCurrentTime();
    // Force makes an unmodified list count as modified; without force and without changes, 1 is
    // returned and nothing is written.
    if (force && needsSave_ == 0) {
        ItemsLock lock(*this);
        needsSave_ = 1;
    } else if (!force && needsSave_ == 0) {
        return 1;
    }
    WriteSettingInt(kGeneralSection, "LastFileCount", fileCount);
    const std::string path = GetPath();
    // A file read without the header and named "...vf" is saved under the ".qv3" name, e.g.
    // "/d/Quorvane.qvf" becomes "/d/Quorvane.qv3". SetFileName also advances the opening.
    if (format_ != kDataFileFormatCurrent && path.size() >= 2 &&
        path.compare(path.size() - 2, 2, "vf") == 0) {
        std::string renamed = path;
        renamed.back() = '3';
        // A file of the new name that is already there is kept before it is replaced.
        if (std::filesystem::exists(renamed)) unsafeToShrink_ = true;
        SetFileName(renamed);
    }
    // Once set, later saves keep the name and skip the rename.
    format_ = kDataFileFormatCurrent;
    WriteSettingString(kGeneralSection, "LastFileName", GetPath());
    int r = SaveToFile();
    // Forced, so the daily key does not stop the copy of the file just written.
    if (backup && r == 0) MakeBackUp(true, false);
    return r;
}

int CUserFile::SaveAs(const std::string& path) {
    SetFileName(path);
    // Without force, the new file is written only if the list has unsaved changes.
    return Save(false, false);
}

int CUserFile::MoveAuctionsToFile(const CQVArray& auctions, const std::string& target, std::string* message) {
    auto fail = [&](int code, const char* text) {
        if (message) *message = text;
        return code;
    };
    // Compared case-insensitively.
    if (strcasecmp(target.c_str(), GetPath().c_str()) == 0)
        return fail(1, "Cannot move auctions in the same file");
    std::string content;
    if (!qv::ReadWholeFile(target, content)) return fail(kDataFileResultFailed, "Error open file");

    std::vector<std::string> lines;
    // Each line keeps its "\n", so the lines copied whole below keep their endings.
    for (size_t start = 0; start < content.size();) {
        size_t nl = content.find('\n', start);
        size_t end = nl == std::string::npos ? content.size() : nl + 1;
        lines.emplace_back(content.substr(start, end - start));
        start = end;
    }
    std::vector<CAuctionItem*> moving;
    {
        ItemsLock lock(*this);
        for (CObject* o : auctions) moving.push_back(static_cast<CAuctionItem*>(o));
        for (const auto& l : lines) {
            std::string_view token = FirstToken(l);
            if (token.empty()) continue;
            // Auctions whose item number is already the first field of a target line are left out,
            // so a record is not added twice.
            std::erase_if(moving, [&](CAuctionItem* a) { return token == a->itemNumber; });
        }
    }
    // Nothing new: the target is left unchanged.
    if (moving.empty()) return 0;

    const bool hasHeader = !lines.empty() && StartsWith(lines[0], kDataFileHeader);
    // The moved records go right after the header, before the target's existing lines.
    std::string text = std::string(kDataFileHeader) + kDataFileLineEnd;
    {
        ItemsLock lock(*this);
        for (CAuctionItem* a : moving) FormatAuctionLine(text, *a, true);
    }
    bool inGroups = false;
    // A target with the header is copied as it is. Otherwise its records are parsed in the older
    // form and those without a valid item number are left out, while lines from the group marker
    // on are copied unchanged.
    for (size_t i = hasHeader ? 1 : 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!inGroups && StartsWith(line, kDataFileGroupMarker)) inGroups = true;
        if (hasHeader || inGroups) {
            text += line;
            continue;
        }
        // A target in the older form: its records are rewritten in the current
        // form, since the file gets the current header.
        NormaliseLine(line);
        if (line.empty()) continue;
        CAuctionItem record(false);
        ParseLegacyAuctionLine(line, record);
        if (IsValidItemNumber(record.itemNumber)) FormatAuctionLine(text, record, true);
    }
    if (!qv::WriteFileAtomic(target, text)) return fail(2, "Error open file");
    return 0;
}

int CUserFile::ValidateDataFile(const std::string& path, int expected) {
    // An expected count of 0 is accepted without reading the file.
    if (expected == 0) return 1;
    std::ifstream in(path, std::ios::binary);
    if (!in) return kDataFileResultFailed;
    std::string line;
    // Returns 1 only if there is a header, the non-deleted records before the group marker number
    // exactly expected, and at least one record has a valid item number and at least one an added
    // year of 2000 to 2099. Example: expected 5 with 4 such records gives 0.
    if (!std::getline(in, line) || !StartsWith(line, kDataFileHeader)) return 0;
    int count = 0;
    bool validNumber = false, validAdded = false;
    while (std::getline(in, line) && !StartsWith(line, kDataFileGroupMarker)) {
        // Oversized lines are skipped and not counted.
        if (line.size() > kMaxLineLength) continue;
        NormaliseLine(line);
        CAuctionItem record(false);
        ParseAuctionLine(line, record);
        if (record.state & STATE_BIT_DELETED) continue;
        ++count;
        validNumber = validNumber || IsValidItemNumber(record.itemNumber);
        int year = record.timeAdded.GetYear();
        validAdded = validAdded || (year >= 2000 && year <= 2099);
    }
    return (count == expected && validNumber && validAdded) ? 1 : 0;
}

bool CUserFile::LooksLikeDataFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    if (!std::getline(in, line) || line.size() > kMaxLineLength)
        return false;
    NormaliseLine(line);
    if (StartsWith(line, kDataFileHeader))
        return true;
    CAuctionItem record(false);
    ParseLegacyAuctionLine(line, record);
    return IsValidItemNumber(record.itemNumber);
}

std::filesystem::path CUserFile::BackupFolder(bool manual) const {
    return manual ? manualBackupFolder_ : backupFolder_;
}

bool CUserFile::MakeBackUp(bool force, bool manual) {
    const CTime now = CTime::GetCurrentTime();
    const std::string path = GetPath();
    const std::string title = TitleOf(path);
    const std::string key = DailyBackupKey(title, now);
    // Without force or manual, a second automatic backup with the same key is skipped and false is
    // returned.
    if (!force && !manual && key == dailyKey_) return false;
    lastBackup = now;
    dailyKey_ = key;
    const auto folder = BackupFolder(manual);
    std::string data;
    std::string error;
    {
        // Reading and writing under the file mutex keeps the copy from running alongside a save's
        // write or a file switch.
        std::lock_guard fileLock(FileMutex());
        if (!qv::ReadWholeFile(path, data, size_t(1) << 34, &error)) {
            Log("backup not made: " + error);
            return false;
        }
        const auto target = folder / BackupFileName(title, now, manual);
        if (!qv::MakeFolders(folder, 0700, &error) || !qv::WriteFileAtomic(target, data, 0600, &error)) {
            Log("backup not made: " + error);
            return false;
        }
        // The copies are ordered by their write time: stamp them with the program's clock.
        const struct timespec times[2] = {{now.GetTime(), 0}, {now.GetTime(), 0}};
        ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    }
    // Manual copies are never thinned.
    if (manual) return true;
    CQVArray list(true);
    ListBackUps(list, false, false);
    std::vector<CTime> times;
    for (CObject* o : list) times.push_back(static_cast<CBackUpFile*>(o)->written);
    // The indexes refer to list, since times is built in the same order. Nothing is removed while
    // fewer than kBackupsKept copies exist, and false is returned then.
    auto doomed = SelectBackupsToThin(times);
    if (list.GetSize() < kBackupsKept) return false;
    for (int index : doomed) {
        std::error_code ec;
        std::filesystem::remove(folder / static_cast<CBackUpFile*>(list.GetAt(index))->name, ec);
    }
    return true;
}

int CUserFile::ListBackUps(CQVArray& out, bool anyName, bool manual) const {
    // An empty title lists backups of every name.
    return ListBackUpFiles(BackupFolder(manual), anyName ? std::string() : GetFileTitle(), out);
}

// The data file path is unchanged, so the next save writes the restored list over the data file.
int CUserFile::RestoreBackUp(const std::string& backupPath) {
    ClearAuctions();
    return LoadFrom(backupPath, true);
}
