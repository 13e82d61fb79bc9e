#pragma once
// The data file: the user's auctions and bid groups in one text file (".qv3"),
// loaded at start and written back through a whole-file replacement, with
// dated backups.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "core/BaseItem.h"
#include "core/QVArray.h"

class IAuctionStore;
class CGroupManager;

constexpr int kDataFileResultFailed = 209;

class CUserFile : public CBaseManager {
public:
    CUserFile(IAuctionStore* auctions, CGroupManager* groups);

    void Init(CWinApp* app, qv::MessageTarget* notifyWnd) override;

    // Makes path the data file. It waits for a save being written; a save whose
    // text was taken before is not written then (the text is another file's).
    void SetFileName(const std::string& path);
    std::string GetPath() const;
    std::string GetFileName() const;   // the name after the last "/"
    std::string GetFileTitle() const;  // that name without its extension
    std::string GetFolder() const;     // the path before the last "/"

    int Load(bool backupFirst, bool notify);
    // Reads another file (a backup, the previous version's data file) into the
    // list; the data file stays the one the saves write.
    int LoadFrom(const std::string& path, bool notify);
    int OpenFile(const std::string& path);
    int NewFile(const std::string& path);
    int ClearAuctions();
    // 1 when there was nothing to save, 0 when written, 209 when it could not be written.
    int Save(bool force, bool backup);
    int SaveAs(const std::string& path);
    void MarkModified();
    bool NeedsSave() const { return needsSave_ != 0; }
    int Format() const { return format_; }

    // Moves (copies) the auctions into another data file; the caller removes
    // them from the current list. 0 done or nothing to do, 1 same file,
    // 2 the final replace failed, 209 the target could not be read or written.
    int MoveAuctionsToFile(const CQVArray& auctions, const std::string& targetPath, std::string* message = nullptr);

    int ReadFile() { return ReadFrom(GetPath()); }
    // 0 written, 1 written without the records that could not be saved, 209 not written.
    int WriteDataFile(const std::string& path, const CQVArray& main, const CQVArray& deleted,
                      const CQVArray& groups);
    int SaveToFile();
    static int ValidateDataFile(const std::string& path, int expected);
    // True when the file can be read and its first line is the data file's
    // header, or (older form) its first record has a valid item number.
    static bool LooksLikeDataFile(const std::string& path);

    // Backups.
    bool MakeBackUp(bool force, bool manual);
    int ListBackUps(CQVArray& out, bool anyName, bool manual) const;
    std::filesystem::path BackupFolder(bool manual) const;
    // Restores a backup into the open data file (the next save writes it there).
    int RestoreBackUp(const std::string& backupPath);

    // Where the folders are; the program points these at the data folder's
    // "BackUp", "Backup_manual" and "Temp".
    void SetFolders(std::filesystem::path backup, std::filesystem::path manualBackup, std::filesystem::path temp);
    // Receives the event-log lines of the data file.
    void SetLogger(std::function<void(const std::string&)> logger) { logger_ = std::move(logger); }
    // Records read and records dropped by the last load, and the records read
    // from lines that ended before their last field.
    int LoadedCount() const { return loaded_; }
    int DroppedCount() const { return dropped_; }
    int ShortCount() const { return short_; }
    // True while the file is being read (the auction setters raise no alerts then).
    static bool IsLoading();
    // Runs once, in the next save, between taking the text and writing it (tests
    // start another save there).
    void SetBeforeWriteHook(std::function<void()> hook) { beforeWrite_ = std::move(hook); }

    CTime lastSave;
    CTime lastBackup;
    int fileCount = 1;
    int groupSection = 1;

private:
    // The file's text into text (emptied first; its room is kept).
    void BuildFileText(std::string& text, const CQVArray& main, const CQVArray& deleted, const CQVArray& groups,
                       int* skipped, int* total, std::string* rejected) const;
    // The file opened when the settings name none; the choice is logged.
    std::string DefaultFilePath(const std::filesystem::path& folder) const;
    void Log(const std::string& text) const;
    int ReadFrom(const std::string& path);
    // The data file's path and its opening (the count of switches so far), read together.
    std::pair<std::string, uint64_t> Opening() const;
    int WriteReplacing(const std::string& path, const std::string& text);

    IAuctionStore* auctions_;
    CGroupManager* groups_;
    // The data file, switched by the window while the engine saves: read and
    // written under pathMutex_. opening_ counts the switches, so that a save's
    // text is written only into the opening it was taken from.
    mutable std::mutex pathMutex_;
    std::string path_;
    std::string folder_;
    uint64_t opening_ = 0;
    std::string dailyKey_;
    int needsSave_ = 0;
    int format_ = 0;
    int loaded_ = 0;
    int dropped_ = 0;
    int short_ = 0;
    bool unsafeToShrink_ = false;  // the last load dropped records or fields: back the file up before replacing it
    std::filesystem::path backupFolder_, manualBackupFolder_, tempFolder_;
    std::function<void(const std::string&)> logger_;
    // The text of the last save, kept for the next one so that its tens of
    // megabytes are not claimed from the system again on every save.
    std::mutex saveTextMutex_;
    std::string saveText_;
    // Saves run on several threads: each takes its text in turn, and a text
    // older than one already written is not written over it.
    uint64_t savesTaken_ = 0;    // under the items lock
    uint64_t savesWritten_ = 0;  // under the file lock
    uint64_t writtenOpening_ = 0;
    std::function<void()> beforeWrite_;
};
