/*
 * Keeps two logs that any thread may write to. Callers fill a CLogItem through FillLogItem or
 * WriteLog. CManagerLog::AddSharedEntry copies that item under the log lock and stamps it. It
 * keeps the newest entries in memory, appends the line to log.txt (and the system kinds to
 * syslog.txt), rolls the files over, and posts the entry to the log pane, holding a share in
 * announced_ until the pane calls TakeAnnounced. CDumpLog appends time-stamped free-form lines to
 * dumplog.txt. Both logs pass each line through MaskLogSecrets, and both constructors register
 * LogSettingsProblem with the settings store.
 */
#include "core/Logs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "core/AuctionItem.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "platform/AtomicFile.h"

namespace {

// The row order fixes each kind's EventLogUse index. shownAtStart decides whether filtered entries
// are announced when no globals exist, and the kind-0 row ends every scan.
const LogKindRow kLogKinds[] = {
    {LOG_BID_CHANGES, "View Bid Changes", 1, 29},
    {LOG_ERRORS, "View Errors", 1, 36},
    {LOG_COMM_ERRORS, "View Communication Errors", 1, 38},
    {LOG_REFRESH, "View Refresh Items", 1, 34},
    {LOG_SYSTEM, "View System Events", 1, 27},
    {LOG_IMAGES, "View Image Requests", 0, 72},
    {0, nullptr, 0, 0},
};

// Each slot holds the most recently constructed log. A destructor clears its slot only if the slot
// still names itself, so destroying an older log leaves a newer one installed.
std::atomic<CManagerLog*> g_managerLog{nullptr};
std::atomic<CDumpLog*> g_dumpLog{nullptr};

// Copies at most size - 1 bytes and always terminates, so size must be at least 1. Example: size 4
// and "ab€" (5 bytes) gives n = 3, which lands on a continuation byte, so n backs off to 2 and
// "ab" is stored.
void CopyBounded(char* dst, size_t size, const std::string& src) {
    size_t n = std::min(src.size(), size - 1);
    // Never end inside a UTF-8 character.
    while (n > 0 && n < src.size() && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// Formats into a 1024-byte buffer, so longer results are cut to 1023 bytes. The va_copy leaves the
// caller's list usable. A null format or an encoding error gives an empty string.
std::string VFormat(const char* format, va_list args) {
    if (!format)
        return {};
    va_list copy;
    va_copy(copy, args);
    char buf[1024];
    int n = std::vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    return std::string(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

// Only the first mode letter matters ('w' or anything else for append). Returns null when the file
// cannot be opened. If fdopen fails, the descriptor is closed so it does not leak.
std::FILE* OpenLog(const std::string& path, const char* mode) {
    // Never through a link, and for the user's eyes only.
    int fd = qv::OpenPrivateFile(path, mode[0] == 'w');
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, mode[0] == 'w' ? "w" : "a");
    if (!f)
        ::close(fd);
    return f;
}

// Gives -1 when stat fails, which RollOver treats as nothing to roll.
int64_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Gives local time as "YYYY.MM.DD hh:mm:ss", or empty when the conversion fails.
std::string TimeText(CTime t) {
    SystemTime st;
    if (!t.GetLocal(st))
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d %02d:%02d:%02d", st.year, st.month, st.day, st.hour,
                  st.minute, st.second);
    return buf;
}

// Only the text side is lowered, so word must be lowercase, as every key in kSecretKeys is.
// Returns false when word would run past the end.
bool StartsWithNoCase(const std::string& s, size_t at, const char* word) {
    size_t n = std::strlen(word);
    if (at + n > s.size())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i])
            return false;
    return true;
}

// Problems of the settings store go to the event log, or to the dump log
// while the event log is not open yet.
void LogSettingsProblem(const std::string& line) {
    if (GetManagerLog()) {
        WriteLog(LOG_ERRORS, 0, nullptr, -1, 0, 0, "%s", line.c_str());
    } else if (GetDumpLog()) {
        DumpLogPrintf("%s", line.c_str());
    }
}

}  // namespace

namespace {

// Keys whose value is a secret. Header-like keys hide the whole rest of the
// field (a cookie list, an authorization scheme and its token).
struct SecretKey {
    const char* name;
    bool wholeField;
};
// The first key that matches at a position wins, so "password" and "passwd" are taken before
// "pass".
const SecretKey kSecretKeys[] = {
    {"set-cookie", true}, {"cookie", true}, {"authorization", true}, {"password", false},
    {"passwd", false},    {"pass", false},  {"pwd", false},
};

const SecretKey* SecretKeyAt(const std::string& s, size_t i) {
    for (const SecretKey& k : kSecretKeys)
        if (StartsWithNoCase(s, i, k.name))
            return &k;
    return nullptr;
}

// The form-data part header of a multipart body names the field and then,
// after its blank line, holds the value: name="password"  value.
bool IsPartName(const std::string& s, size_t keyAt) {
    // True when the key directly follows name= and a quote. For name="password" at keyAt, bytes
    // keyAt-6 to keyAt-2 read "name=" and keyAt-1 is the quote.
    return keyAt >= 6 && (s[keyAt - 1] == '"' || s[keyAt - 1] == '\'') && StartsWithNoCase(s, keyAt - 6, "name=");
}

// Where a quoted value that opens at `from` ends: at its closing quote, an
// escaped quote (\") belonging to the value.
size_t QuotedValueEnd(const std::string& s, size_t from, char quote) {
    // A backslash skips the byte after it, so \" stays inside the value. The result is clamped to
    // s.size() when no closing quote exists or the step of 2 runs past the end.
    size_t end = from;
    while (end < s.size() && s[end] != quote)
        end += s[end] == '\\' ? 2 : 1;
    return std::min(end, s.size());
}

}  // namespace

// Works on a copy with CR and LF turned to blanks, copying bytes through until a secret key
// starts. Examples: "password=abc&x=1" becomes "password=***&x=1". "Cookie: a=1; b=2\tnext"
// becomes "Cookie: ***\tnext", because whole-field keys stop only at a tab. "passage" passes
// unchanged, because no = or : follows "pass".
std::string MaskLogSecrets(const std::string& input) {
    std::string s = input;
    for (char& c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        const SecretKey* key = SecretKeyAt(s, i);
        if (!key) {
            out += s[i++];
            continue;
        }
        const bool partName = IsPartName(s, i);
        size_t j = i + std::strlen(key->name);
        while (j < s.size() && (s[j] == '"' || s[j] == '\'' || s[j] == ' '))
            ++j;
        // Quotes and blanks between the key and the separator are skipped, so "pass": "x" and
        // password = x both count as separated.
        const bool separated = j < s.size() && (s[j] == '=' || s[j] == ':');
        // A part header ends with its line: its value follows the blank line.
        const bool partValue = partName && j < s.size() &&
                               std::any_of(input.begin() + static_cast<std::ptrdiff_t>(i),
                                           input.begin() + static_cast<std::ptrdiff_t>(j),
                                           [](char c) { return c == '\r' || c == '\n'; });
        // A key that is neither separated nor a form-data part name is an ordinary word. It and
        // the skipped quotes and blanks are copied, and the scan resumes after them.
        if (!separated && !partValue) {
            out.append(s, i, j - i);
            i = j;
            continue;
        }
        if (separated) {
            ++j;
            while (j < s.size() && s[j] == ' ')
                ++j;
        }
        char quote = 0;
        // Only a separated value can be quoted. The opening quote is kept in the output. The
        // closing quote, found by QuotedValueEnd, is copied on the next turn as ordinary text.
        if (separated && j < s.size() && (s[j] == '"' || s[j] == '\''))
            quote = s[j++];
        // Form-data example: name="password", a CRLF, a blank line, then "secret" and a CRLF. Here
        // j has skipped the quote and the four blanked line-break bytes to reach "secret". end
        // stops at the next line break in input, so the output reads name="password" followed by
        // four blanks and ***.
        size_t end = j;
        if (quote) {
            end = QuotedValueEnd(s, j, quote);
        } else if (!separated) {
            // A part's value runs to the end of its line, blanks and all.
            end = std::min(input.find_first_of("\r\n", j), s.size());
        } else {
            // Unquoted values end at a tab. Ordinary keys also stop at &, ;, a blank or a comma,
            // the separators of query strings and lists.
            while (end < s.size() && s[end] != '\t' &&
                   (key->wholeField || (s[end] != '&' && s[end] != ';' && s[end] != ' ' && s[end] != ',')))
                ++end;
        }
        out.append(s, i, j - i);
        // An empty value gets no *** mark, so "password=&x" stays as it is.
        if (end > j)
            out += "***";
        i = end;
    }
    return out;
}

const LogKindRow* GetLogKindTable() {
    return kLogKinds;
}

// Gives -1 for kinds without a row, such as 0 or LOG_EMAIL_ALERT.
int FindLogKindRow(int kind) {
    for (int i = 0; kLogKinds[i].kind != 0; ++i)
        if (kLogKinds[i].kind == kind)
            return i;
    return -1;
}

const LogKindRow* FindLogKind(int kind) {
    int row = FindLogKindRow(kind);
    return row < 0 ? nullptr : &kLogKinds[row];
}

// Empties each text by its first byte, sets result to -1 and sets both times to the null time.
// AddSharedEntry stamps both times again anyway.
void CLogItem::Reset() {
    sub = kind = number = icon = 0;
    item = nullptr;
    flags = 0;
    thread = 0;
    silent = 0;
    text[0] = itemNumber[0] = status[0] = '\0';
    result = -1;
    localTime = ebayTime = EbayNullTime();
}

// Reads each text field only up to its size with strnlen, so a source without a terminator is
// still copied within bounds. CopyBounded terminates each copy.
void CLogItem::CopyFrom(const CLogItem& o) {
    sub = o.sub;
    kind = o.kind;
    number = o.number;
    CopyBounded(text, sizeof text, std::string(o.text, strnlen(o.text, sizeof o.text)));
    icon = o.icon;
    result = o.result;
    CopyBounded(itemNumber, sizeof itemNumber,
                std::string(o.itemNumber, strnlen(o.itemNumber, sizeof o.itemNumber)));
    item = o.item;
    flags = o.flags;
    thread = o.thread;
    silent = o.silent;
    CopyBounded(status, sizeof status, std::string(o.status, strnlen(o.status, sizeof o.status)));
    localTime = o.localTime;
    ebayTime = o.ebayTime;
}

// Example: thread 3, number 0, kind 2, sub 0, icon 0 and flags 64 give the tail "\t<3 -
// 0>\t2\t0\t0\t64\t". The eBay brackets stay empty for a null time. Only the item number and the
// text are masked.
std::string FormatLogLine(const CLogItem& e) {
    std::string ebay = e.ebayTime == EbayNullTime() ? std::string() : TimeText(e.ebayTime);
    char tail[128];
    std::snprintf(tail, sizeof tail, "\t<%d - %d>\t%d\t%d\t%d\t%u\t", e.thread, e.number, e.kind, e.sub,
                  e.icon, e.flags);
    return "[" + TimeText(e.localTime) + "]\t[" + ebay + "]\t" + MaskLogSecrets(e.itemNumber) + "\t" +
           MaskLogSecrets(e.text) + tail;
}

CManagerLog::CManagerLog() {
    g_managerLog.store(this);
    SetSettingsStoreLogger(LogSettingsProblem);
}

// Clears the global only if it still names this log, then closes both files.
CManagerLog::~CManagerLog() {
    CManagerLog* self = this;
    g_managerLog.compare_exchange_strong(self, nullptr);
    if (log_)
        std::fclose(log_);
    if (sysLog_)
        std::fclose(sysLog_);
}

// The files are opened before the first WriteLog so the start-up line reaches log.txt. WriteLog
// finds this log through GetManagerLog, which the constructor already set.
void CManagerLog::Init(CWinApp* app, qv::MessageTarget* logPane) {
    CBaseManager::Init(app, logPane);
    notifyWnd_ = logPane;
    Open(TheGlobals().GetDataFolder());
    WriteLog(LOG_SYSTEM, 0, nullptr, -1, 0, 64, "%s program starting ..PRODUCT_MODE ",
             GetProgramVersionText().c_str());
}

// Closes any files already open, so calling it again moves the log to another folder. Both files
// open for appending, keeping the lines of earlier runs.
void CManagerLog::Open(const std::string& folder) {
    ScopedGlobalLock lock(LOCK_LOG);
    if (log_)
        std::fclose(log_);
    if (sysLog_)
        std::fclose(sysLog_);
    logPath_ = folder + "/log.txt";
    sysLogPath_ = folder + "/syslog.txt";
    log_ = OpenLog(logPath_, "a");
    sysLog_ = OpenLog(sysLogPath_, "a");
}

// An override above 0 wins. Otherwise the limit is LogMaxFileSize in KB, or 700 KB (716800 bytes)
// when no globals exist, the same as CDumpLog's default.
int64_t CManagerLog::MaxBytes() const {
    if (maxBytesOverride_ > 0)
        return maxBytesOverride_;
    CGlobals* g = GetGlobalsPtr();
    return int64_t{g ? g->logMaxFileSize.load() : 700} * 1024;
}

// The size is checked after each write, so a file may pass the limit by one line. Above the limit,
// the file is renamed to "<path>.old" and reopened empty. If the rename fails, it is reopened for
// appending and logging goes on in the large file.
void CManagerLog::RollOver(std::FILE*& stream, const std::string& path) {
    if (!stream)
        return;
    int64_t size = FileSize(path);
    if (size < 0 || size <= MaxBytes())
        return;
    std::fclose(stream);
    std::string old = path + ".old";
    bool moved = std::rename(path.c_str(), old.c_str()) == 0;
    stream = OpenLog(path, moved ? "w" : "a");
}

// The raw pointer stays valid only while the log keeps the entry. That lasts until kKeptEntries
// newer entries push it out or Clear runs, unless announced_ still holds a share.
CLogItem* CManagerLog::AddEntry(const CLogItem* source, bool filter) {
    return AddSharedEntry(source, filter).get();
}

std::shared_ptr<CLogItem> CManagerLog::AddSharedEntry(const CLogItem* source, bool filter) {
    ScopedGlobalLock lock(LOCK_LOG);
    // Returns null without storing or writing anything when the log lock cannot be taken.
    if (!lock)
        return nullptr;
    auto entry = std::make_shared<CLogItem>();
    entry->CopyFrom(*source);
    // An item pointer fills a missing item number. An empty status becomes "TID<thread>", for
    // example "TID7".
    if (entry->item && entry->itemNumber[0] == '\0')
        CopyBounded(entry->itemNumber, sizeof entry->itemNumber, entry->item->itemNumber.str());
    if (entry->status[0] == '\0')
        std::snprintf(entry->status, sizeof entry->status, "TID%d", entry->thread);
    // Both times are stamped here, overwriting whatever the caller set.
    entry->localTime = CTime::GetCurrentTime();
    TheEbayTime().GetUserZoneNow(entry->ebayTime);
    CLogItem* stored = entry.get();
    // Past kKeptEntries the oldest entries leave memory. Pointers handed out for them die with
    // them unless announced_ still holds a share.
    entries_.push_back(entry);
    while (entries_.size() > kKeptEntries) entries_.pop_front();

    std::string line = FormatLogLine(*stored) + "\r\n";
    if (log_) {
        std::fwrite(line.data(), 1, line.size(), log_);
        std::fflush(log_);
    }
    // Bid changes, errors and system events (kinds 1, 2 and 16) also go to syslog.txt, and only
    // these roll syslog.txt over.
    bool system = stored->kind == LOG_BID_CHANGES || stored->kind == LOG_ERRORS || stored->kind == LOG_SYSTEM;
    if (system && sysLog_) {
        std::fwrite(line.data(), 1, line.size(), sysLog_);
        std::fflush(sysLog_);
    }
    RollOver(log_, logPath_);
    if (system)
        RollOver(sysLog_, sysLogPath_);

    // Unfiltered entries are always announced. Filtered entries are announced only when not silent
    // and their kind's EventLogUse switch is on (or the table's start value, without globals). So
    // filtered kinds without a row are never announced.
    if (notifyWnd_) {
        bool announce = !filter;
        if (!announce && !stored->silent) {
            int row = FindLogKindRow(stored->kind);
            CGlobals* g = GetGlobalsPtr();
            int shown = row < 0 ? 0 : (g ? g->eventLogUse[row].load() : kLogKinds[row].shownAtStart);
            announce = shown != 0;
        }
        if (announce) {
            // The share is stored before posting so the entry survives a Clear or trimming until
            // the pane takes it. If the post fails, the share is dropped at once.
            announced_[stored] = entry;
            if (!notifyWnd_->PostMessage(MSG_PANE_NOTIFY, PN_ITEM, reinterpret_cast<qv::LPARAM>(stored)))
                announced_.erase(stored);
        }
    }
    return entry;
}

// Moves the share out and erases it, so a second call for the same entry gets null.
std::shared_ptr<CLogItem> CManagerLog::TakeAnnounced(const CLogItem* entry) {
    ScopedGlobalLock lock(LOCK_LOG);
    auto found = announced_.find(entry);
    if (found == announced_.end())
        return nullptr;
    std::shared_ptr<CLogItem> taken = std::move(found->second);
    announced_.erase(found);
    return taken;
}

void CManagerLog::Flush() {
    ScopedGlobalLock lock(LOCK_LOG);
    if (log_)
        std::fflush(log_);
    if (sysLog_)
        std::fflush(sysLog_);
}

// announced_ is left alone, so entries posted but not yet taken survive. clears_ lets holders of
// older pointers notice the clear.
void CManagerLog::Clear() {
    ScopedGlobalLock lock(LOCK_LOG);
    entries_.clear();
    ++clears_;
}

uint64_t CManagerLog::ClearCount() {
    ScopedGlobalLock lock(LOCK_LOG);
    return clears_;
}

size_t CManagerLog::EntryCount() {
    ScopedGlobalLock lock(LOCK_LOG);
    return entries_.size();
}

// Returns a snapshot of raw pointers, oldest first, valid only until the entries are trimmed or
// cleared.
std::vector<CLogItem*> CManagerLog::Entries() {
    ScopedGlobalLock lock(LOCK_LOG);
    std::vector<CLogItem*> out;
    for (auto& e : entries_) out.push_back(e.get());
    return out;
}

CDumpLog::CDumpLog(const std::string& folder) {
    path_ = (folder.empty() ? TheGlobals().GetDataFolder() : folder) + "/dumplog.txt";
    stream_ = OpenLog(path_, "a");
    g_dumpLog.store(this);
    SetSettingsStoreLogger(LogSettingsProblem);
}

CDumpLog::~CDumpLog() {
    CDumpLog* self = this;
    g_dumpLog.compare_exchange_strong(self, nullptr);
    if (stream_)
        std::fclose(stream_);
}

// Returns false only when the dump lock cannot be taken. Without a file, the line is still counted
// and the call returns true. The size is checked every tenth line, so the file can outgrow
// maxBytes_ by the lines written since the last check before it rolls over like the event log.
bool CDumpLog::WriteLine(const std::string& text) {
    ScopedGlobalLock lock(LOCK_DUMP);
    if (!lock)
        return false;
    ++lines_;
    SystemTime st;
    GetLocalTime(st);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%04d.%02d.%02d  %02d:%02d:%02d.%03d] ", st.year, st.month, st.day,
                  st.hour, st.minute, st.second, st.milliseconds);
    std::string line = stamp + MaskLogSecrets(text) + "\r\n";
    if (stream_) {
        std::fwrite(line.data(), 1, line.size(), stream_);
        std::fflush(stream_);
    }
    if (stream_ && lines_ % 10 == 0 && FileSize(path_) > maxBytes_) {
        std::fclose(stream_);
        bool moved = std::rename(path_.c_str(), (path_ + ".old").c_str()) == 0;
        stream_ = OpenLog(path_, moved ? "w" : "a");
    }
    return true;
}

CManagerLog* GetManagerLog() {
    return g_managerLog.load();
}
CDumpLog* GetDumpLog() {
    return g_dumpLog.load();
}

namespace {
// The item number is taken from the item only when one is given. The text is cut to fit the
// 512-byte field.
void FillLogItemV(CLogItem* entry, int kind, int sub, CAuctionItem* item, int thread, int icon, int flags,
                  const char* format, va_list args) {
    entry->kind = kind;
    entry->sub = sub;
    entry->item = item;
    entry->thread = thread;
    entry->icon = icon;
    entry->flags = static_cast<unsigned int>(flags);
    if (item)
        CopyBounded(entry->itemNumber, sizeof entry->itemNumber, item->itemNumber.str());
    CopyBounded(entry->text, sizeof entry->text, VFormat(format, args));
}
}  // namespace

void FillLogItem(CLogItem* entry, int kind, int sub, CAuctionItem* item, int thread, int icon, int flags,
                 const char* format, ...) {
    va_list args;
    va_start(args, format);
    FillLogItemV(entry, kind, sub, item, thread, icon, flags, format, args);
    va_end(args);
}

// The entry lives on the stack and AddEntry stores a filtered copy. The returned pointer is the
// stored copy, or null when no event log exists or the lock fails.
CLogItem* WriteLog(int kind, int sub, CAuctionItem* item, int thread, int icon, int flags, const char* format,
                   ...) {
    CLogItem entry;
    va_list args;
    va_start(args, format);
    FillLogItemV(&entry, kind, sub, item, thread, icon, flags, format, args);
    va_end(args);
    CManagerLog* log = GetManagerLog();
    return log ? log->AddEntry(&entry, true) : nullptr;
}

// With html set, the grid receives the entry with its markup first. Then each "<br>" becomes one
// blank, for example "a<br>b" becomes "a b", before the entry is stored.
CLogItem* AddLogItem(CLogItem* entry, bool filter, bool html) {
    if (html) {
        if (qv::MessageTarget* grid = ProgramValues::GridWnd())
            grid->SendMessage(MSG_GRID_COMMAND, GC_LOG_TO_PANE, reinterpret_cast<qv::LPARAM>(entry), 5000);
        std::string text = entry->text;
        for (size_t pos; (pos = text.find("<br>")) != std::string::npos;) text.replace(pos, 4, " ");
        CopyBounded(entry->text, sizeof entry->text, text);
    }
    CManagerLog* log = GetManagerLog();
    return log ? log->AddEntry(entry, filter) : nullptr;
}

// The message is cut to 127 bytes before " TID<thread>" is appended, and the whole is cut again to
// fit the 64-byte status. A null entry does nothing. Silent entries are updated but no redraw is
// posted.
void PostThreadStatus(CManagerLog* log, CLogItem* entry, int result, const char* format, ...) {
    if (!entry)
        return;
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args).substr(0, 127);
    va_end(args);
    text += " TID" + std::to_string(entry->thread);
    CopyBounded(entry->status, sizeof entry->status, text);
    entry->result = result;
    if (!entry->silent && log && log->GetNotifyWnd())
        log->GetNotifyWnd()->PostMessage(MSG_PANE_NOTIFY, PN_STATUS, reinterpret_cast<qv::LPARAM>(entry));
}

// Does nothing when no dump log exists. The text is cut to 1023 bytes by VFormat.
void DumpLogPrintf(const char* format, ...) {
    CDumpLog* dump = GetDumpLog();
    if (!dump)
        return;
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    dump->WriteLine(text);
}
