#pragma once
// The event log (entries kept in memory, written to log.txt, the system kinds
// copied to syslog.txt, shown in the log pane), and the dump log dumplog.txt
// of free-form trace lines. Every thread may log; writing happens on the
// caller's thread under the log lock. Each file rolls over to "<name>.old"
// above its size limit. Secrets are masked before a line reaches a file.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/BaseItem.h"
#include "core/Time.h"

class CAuctionItem;

enum LogKind : int {
    LOG_BID_CHANGES = 1,
    LOG_ERRORS = 2,
    LOG_COMM_ERRORS = 4,
    LOG_REFRESH = 8,
    LOG_SYSTEM = 16,
    LOG_IMAGES = 32,
    LOG_EMAIL_ALERT = 128,
};

struct LogKindRow {
    int kind;
    const char* viewName;
    int shownAtStart;
    int icon;
};

// The row of the kind table, or null (kinds 0 and 128 have none). The row
// index is the "EventLogUse#<row>" number.
const LogKindRow* FindLogKind(int kind);
int FindLogKindRow(int kind);
const LogKindRow* GetLogKindTable();  // ends with kind 0

class CLogItem : public CBaseItem {
public:
    CLogItem() { Reset(); }
    void Reset() override;
    void CopyFrom(const CLogItem& other);

    int sub;
    int kind;
    int number;
    char text[512];
    int icon;
    int result;
    char itemNumber[32];
    CAuctionItem* item;
    unsigned int flags;
    int thread;
    int silent;
    char status[64];
    CTime localTime;
    CTime ebayTime;
};

class CManagerLog : public CBaseManager {
public:
    CManagerLog();
    ~CManagerLog() override;

    // Opens log.txt and syslog.txt in the data folder and writes the first entry.
    void Init(CWinApp* app, qv::MessageTarget* logPane) override;
    qv::MessageTarget* GetNotifyWnd() override { return notifyWnd_; }
    // Opens the files in the given folder (Init uses the data folder).
    void Open(const std::string& folder);

    // The newest entries kept in memory for the pane; older ones live on in
    // log.txt and its roll-over.
    static constexpr size_t kKeptEntries = 20000;

    CLogItem* AddEntry(const CLogItem* source, bool filter);
    // The same, handing out a share of the stored entry (null when nothing
    // was stored): it stays readable after the log drops or clears it.
    std::shared_ptr<CLogItem> AddSharedEntry(const CLogItem* source, bool filter);
    // The share of an entry announced to the pane, taken once by the pane: the
    // log keeps an announced entry alive until then, however many come after
    // it. Null for an entry that was not announced or was taken already.
    std::shared_ptr<CLogItem> TakeAnnounced(const CLogItem* entry);
    void Flush();
    void Clear() override;
    // How many times the entries were cleared: an entry handed out before the
    // count changed no longer exists.
    uint64_t ClearCount();
    size_t EntryCount();
    std::vector<CLogItem*> Entries();
    std::string LogPath() const { return logPath_; }
    std::string SysLogPath() const { return sysLogPath_; }

    // The roll-over size in bytes (the "LogMaxFileSize" option, in KB, by default).
    void SetMaxBytesForTests(int64_t bytes) { maxBytesOverride_ = bytes; }

private:
    void RollOver(std::FILE*& stream, const std::string& path);
    int64_t MaxBytes() const;

    std::deque<std::shared_ptr<CLogItem>> entries_;
    std::map<const CLogItem*, std::shared_ptr<CLogItem>> announced_;
    uint64_t clears_ = 0;
    std::string logPath_, sysLogPath_;
    std::FILE* log_ = nullptr;
    std::FILE* sysLog_ = nullptr;
    int64_t maxBytesOverride_ = 0;
};

class CDumpLog : public CBaseManager {
public:
    // Opens "<folder>/dumplog.txt" (the data folder when empty).
    explicit CDumpLog(const std::string& folder = {});
    ~CDumpLog() override;

    bool WriteLine(const std::string& text);
    std::string Path() const { return path_; }
    void SetMaxBytesForTests(int64_t bytes) { maxBytes_ = bytes; }

private:
    std::string path_;
    std::FILE* stream_ = nullptr;
    uint64_t lines_ = 0;
    int64_t maxBytes_ = 716800;
};

// The program's logs (the ones constructed last and still alive).
CManagerLog* GetManagerLog();
CDumpLog* GetDumpLog();

CLogItem* WriteLog(int kind, int sub, CAuctionItem* item, int thread, int icon, int flags, const char* format,
                   ...) __attribute__((format(printf, 7, 8)));
void FillLogItem(CLogItem* entry, int kind, int sub, CAuctionItem* item, int thread, int icon, int flags,
                 const char* format, ...) __attribute__((format(printf, 8, 9)));
CLogItem* AddLogItem(CLogItem* entry, bool filter, bool html);
void PostThreadStatus(CManagerLog* log, CLogItem* entry, int result, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DumpLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void TraceFunction(const char*) {}

// Masks the values of passwords and cookies in a text bound for a log file
// ("password=...", "Cookie: ...", "pass": "...") and turns line breaks into
// blanks, so no line can carry a secret or forge another line.
std::string MaskLogSecrets(const std::string& text);

// The event-log line of an entry, without the line end.
std::string FormatLogLine(const CLogItem& entry);
