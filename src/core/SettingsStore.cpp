/*
 * Stores settings as INI files, one file per section name, in a settings folder. Each read loads
 * and parses the file afresh, and inside a SettingsWriteBatch it applies this thread's queued
 * edits on top. Each write becomes an edit closure. The closure is either queued per file for the
 * batch or committed at once by CommitEdits, which holds a process mutex and a lock file, rereads
 * the file, applies the edits, and writes atomically only when the text changed. Long or
 * multi-line strings and structs are stored as hex blocks with a one-byte checksum. Problems go to
 * an optional logger, not to the caller.
 */
#include "core/SettingsStore.h"

#include <charconv>
#include <filesystem>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/IniDocument.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"

namespace {

// Section names are cut to this many bytes before they become file names.
constexpr size_t kSectionNameMax = 127;
// How long CommitEdits waits for another holder of the lock file before dropping the write.
constexpr int kFileLockWaitMs = 10000;

// Held around each whole commit, so two threads of this process do not interleave their
// read-modify-write of a file.
std::mutex& StoreMutex() {
    static std::mutex m;
    return m;
}

std::mutex& LoggerMutex() {
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& Logger() {
    static std::function<void(const std::string&)> logger;
    return logger;
}

std::mutex& FolderMutex() {
    static std::mutex m;
    return m;
}

std::string& FolderValue() {
    static std::string folder;
    return folder;
}

// Copies the logger under its mutex and calls it outside, so a logger that logs again or installs
// a new logger does not block on that mutex.
void Log(const std::string& line) {
    std::function<void(const std::string&)> logger;
    {
        std::lock_guard<std::mutex> lock(LoggerMutex());
        logger = Logger();
    }
    if (logger)
        logger(line);
}

// For example, key "Name" with index 3 gives "Name3".
std::string IndexedKey(std::string_view key, int index) {
    return std::string(key) + std::to_string(index);
}

// "Name" gives "Name_Size", the key that holds a block string's byte length.
std::string SizeKey(std::string_view key) {
    return std::string(key) + "_Size";
}

// Cuts text to at most max bytes without splitting a UTF-8 character.
std::string_view CutUtf8(std::string_view text, size_t max) {
    if (text.size() <= max)
        return text;
    // Steps back while the byte at the cut is a continuation byte (10xxxxxx). For "aé" (61 C3 A9)
    // cut to 2, text[2] is A9, so n drops to 1 and only "a" is kept.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// The lock file beside a settings file; the lock holds across processes and
// dies with its owner.
std::filesystem::path LockPathOf(const std::string& iniPath) {
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so "a.ini" gives ".a.ini.lock"
    // and "/s/a.ini" gives "/s/.a.ini.lock".
    size_t slash = iniPath.rfind('/');
    return iniPath.substr(0, slash + 1) + "." + iniPath.substr(slash + 1) + ".lock";
}

using Edit = std::function<void(qv::IniDocument&)>;

// Writes made inside a SettingsWriteBatch on this thread, per file, in order.
struct PendingEdits {
    // Nesting count of live SettingsWriteBatch objects on this thread; edits are queued while it
    // is above 0.
    int depth = 0;
    // Searched linearly; files keep the order of their first edit, which is also their commit
    // order.
    std::vector<std::pair<std::string, std::vector<Edit>>> byPath;
    // With create false, a file without a queue gives null instead of a new empty entry.
    std::vector<Edit>* For(const std::string& path, bool create) {
        for (auto& [p, edits] : byPath)
            if (p == path)
                return &edits;
        if (!create)
            return nullptr;
        byPath.emplace_back(path, std::vector<Edit>{});
        return &byPath.back().second;
    }
};
// Per thread, so one thread's batch neither delays nor shows its writes to another thread.
thread_local PendingEdits t_pending;

// Reads and parses the file of a section; a missing file is an empty document.
// Reads see this thread's batched writes that are not on disk yet.
qv::IniDocument LoadDocument(const std::string& path, std::string* raw = nullptr, bool withPending = true) {
    std::string text;
    // A failed read, with 64 MiB (64 << 20) passed as the limit, is treated like a missing file,
    // and the document starts empty.
    if (path.empty() || !qv::ReadWholeFile(path, text, 64u << 20))
        text.clear();
    qv::IniDocument doc(text);
    // A damaged file is only logged; the parsed document is still returned.
    if (doc.Damaged())
        Log("Settings file " + path + " is damaged (" + doc.DamageReason() + "); defaults are used");
    if (raw)
        *raw = std::move(text);
    // The queued edits run on this parsed copy only. CommitEdits passes withPending false because
    // it applies the edits itself.
    if (withPending && t_pending.depth > 0)
        if (auto* edits = t_pending.For(path, false))
            for (const Edit& e : *edits) e(doc);
    return doc;
}

std::optional<std::string> ReadValue(std::string_view section, std::string_view key) {
    std::string path = GetSettingsFilePath(section);
    if (path.empty())
        return std::nullopt;
    return LoadDocument(path).Get(section, key);
}

// Applies the edits to the file as one unit: under the lock the file is read
// afresh, so what other writers stored meanwhile is kept.
void CommitEdits(const std::string& path, const std::vector<Edit>& edits) {
    // The process mutex is always taken before the file lock, so no two threads take them in
    // opposite orders.
    std::lock_guard<std::mutex> guard(StoreMutex());
    std::string error;
    // A folder that cannot be made is not acted on here; the atomic write below reports its own
    // error.
    qv::MakeFolders(path.substr(0, path.rfind('/')), 0700, &error);
    qv::FileLock fileLock(LockPathOf(path));
    qv::ScopedFileLock lock(fileLock, kFileLockWaitMs);
    // After kFileLockWaitMs without the lock, every edit of this commit is dropped with one log
    // line.
    if (!lock.Locked()) {
        Log("Settings file " + path + " is locked by another program; a setting was not written");
        return;
    }
    std::string raw;
    // Reread under the lock without the thread's queue, so the edits run on what other writers
    // stored.
    qv::IniDocument doc = LoadDocument(path, &raw, false);
    for (const Edit& e : edits) e(doc);
    std::string text = doc.Serialize();
    // Identical text means no write, so storing an unchanged value leaves the file untouched.
    if (text == raw)
        return;
    // The file is written readable by its owner only (0600).
    if (!qv::WriteFileAtomic(path, text, 0600, &error))
        Log("Settings file not written: " + error);
}

void EditSection(std::string_view section, Edit edit) {
    std::string path = GetSettingsFilePath(section);
    // A section that maps to no file is dropped with a log line, whether batched or not.
    if (path.empty()) {
        Log("Setting [" + std::string(section) + "] not written: the section does not name a settings file");
        return;
    }
    if (t_pending.depth > 0) {
        t_pending.For(path, true)->push_back(std::move(edit));
        return;
    }
    CommitEdits(path, {std::move(edit)});
}

void WriteValues(std::string_view section, std::vector<std::pair<std::string, std::string>> values) {
    EditSection(section, [sec = std::string(section), values = std::move(values)](qv::IniDocument& doc) {
        for (const auto& [key, value] : values) doc.Set(sec, key, value);
    });
}

// Takes the leading signed decimal number; nothing when there is none or it
// does not fit an int.
std::optional<int> LeadingInt(std::string_view text) {
    // For example, "42abc" gives 42, "-7" gives -7 and "+5" gives 5. "abc" and "-" give nothing,
    // and "3000000000" gives nothing because it exceeds INT32_MAX.
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    size_t digits = i;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == i)
        return std::nullopt;
    long long v = 0;
    // The plus sign is stepped over, while a minus stays for from_chars to read. Digit runs too
    // long for long long also fail through ec.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    auto [p, ec] = std::from_chars(begin, text.data() + digits, v);
    if (ec != std::errc() || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

std::string GetSettingsFolder() {
    std::lock_guard<std::mutex> lock(FolderMutex());
    // An empty folder means the default, "Settings" under the data folder, computed anew on each
    // call.
    if (FolderValue().empty())
        return (qv::DataFolder(false) / "Settings").string();
    return FolderValue();
}

void SetSettingsFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(FolderMutex());
    FolderValue() = folder;
}

std::string GetSettingsFilePath(std::string_view section) {
    // Section Main\Window uses the file Main.ini, while its values stay under [Main\Window], so
    // sections that share the text before a backslash share one file. A leading backslash is kept
    // (bs > 0). A name holding '/' or NUL, or equal to "." or "..", gives an empty path.
    std::string_view name = section.substr(0, std::min(section.size(), kSectionNameMax));
    size_t bs = name.find('\\');
    if (bs != std::string_view::npos && bs > 0)
        name = name.substr(0, bs);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return {};
    return GetSettingsFolder() + "/" + std::string(name) + ".ini";
}

// out is always NUL-terminated and cut on a UTF-8 boundary to size - 1 bytes; a section without a
// file gives an empty string.
char* GetSettingsFilePath(std::string_view section, char* out, size_t size) {
    if (!out || size == 0)
        return out;
    std::string path = GetSettingsFilePath(section);
    std::string_view cut = CutUtf8(path, size - 1);
    std::memcpy(out, cut.data(), cut.size());
    out[cut.size()] = '\0';
    return out;
}

int ReadSettingInt(std::string_view section, std::string_view key, int def) {
    auto text = ReadValue(section, key);
    // A missing or empty value gives def without a log, and trailing text is ignored: "12px" reads
    // as 12.
    if (!text || text->empty())
        return def;
    auto v = LeadingInt(*text);
    if (!v) {
        Log("Setting [" + std::string(section) + "] " + std::string(key) +
            " holds no usable number; default used");
        return def;
    }
    return *v;
}

int ReadSettingIntN(std::string_view section, std::string_view key, int index, int def) {
    return ReadSettingInt(section, IndexedKey(key, index), def);
}

// Two stored forms. A plain value is used when key_Size is absent, zero or negative, and is cut to
// kSettingPlainMax bytes. Otherwise key_Size is the byte length and key holds a hex block of that
// many bytes plus a checksum byte.
void ReadSettingString(std::string& out, std::string_view section, std::string_view key,
                       std::string_view def) {
    std::string path = GetSettingsFilePath(section);
    if (path.empty()) {
        out = std::string(def);
        return;
    }
    qv::IniDocument doc = LoadDocument(path);
    auto sizeText = doc.Get(section, SizeKey(key));
    const int size = sizeText ? LeadingInt(*sizeText).value_or(0) : 0;
    auto value = doc.Get(section, key);
    if (size <= 0) {  // a plain value (a negative length counts as none)
        out = value ? std::string(CutUtf8(*value, kSettingPlainMax)) : std::string(def);
        return;
    }
    // The stored text is checked against the length before anything is
    // allocated, so an absurd length in a damaged file costs nothing.
    if (!value || value->size() != 2 * (static_cast<size_t>(size) + 1)) {
        if (value)
            Log("Setting [" + std::string(section) + "] " + std::string(key) + " is damaged; default used");
        out = std::string(def);
        return;
    }
    std::string block(static_cast<size_t>(size), '\0');
    if (!DecodeSettingBlock(*value, block.data(), block.size())) {
        if (value)
            Log("Setting [" + std::string(section) + "] " + std::string(key) + " is damaged; default used");
        out = std::string(def);
        return;
    }
    // The block is cut at its first NUL. An empty result falls back to def, so an empty stored
    // string reads the same as a missing one.
    block.resize(std::strlen(block.c_str()));
    out = block.empty() ? std::string(def) : std::move(block);
}

void ReadSettingStringN(std::string& out, std::string_view section, std::string_view key, int index,
                        std::string_view def) {
    ReadSettingString(out, section, IndexedKey(key, index), def);
}

char* ReadSettingStringNBuf(std::string_view section, std::string_view key, int index, char* out, size_t size,
                            std::string_view def) {
    if (!out || size == 0)
        return out;
    std::string text;
    // Reads the full string first, then copies it like the path overload: cut on a UTF-8 boundary
    // and terminated.
    ReadSettingStringN(text, section, key, index, def);
    std::string_view cut = CutUtf8(text, size - 1);
    std::memcpy(out, cut.data(), cut.size());
    out[cut.size()] = '\0';
    return out;
}

// The hex must match size exactly and pass the checksum. On any failure block is left as it was,
// and a missing value returns false without a log.
bool ReadSettingStruct(std::string_view section, std::string_view key, void* block, size_t size) {
    auto value = ReadValue(section, key);
    if (!value)
        return false;
    if (!DecodeSettingBlock(*value, block, size)) {
        Log("Setting [" + std::string(section) + "] " + std::string(key) +
            " is not a block of the expected size");
        return false;
    }
    return true;
}

int ReadSettingIntText(std::string_view section, std::string_view key, int def) {
    std::string text;
    ReadSettingString(text, section, key, "");
    if (text.empty())
        return def;
    // atol of the text, kept to 32 bits: "4294967295" reads as -1, the same bits.
    long long v = std::atoll(text.c_str());
    return static_cast<int>(static_cast<uint32_t>(v));
}

void WriteSettingInt(std::string_view section, std::string_view key, int value) {
    // Stored as plain decimal text, which LeadingInt reads back.
    WriteValues(section, {{std::string(key), std::to_string(value)}});
}

void WriteSettingIntN(std::string_view section, std::string_view key, int index, int value) {
    WriteSettingInt(section, IndexedKey(key, index), value);
}

void WriteSettingString(std::string_view section, std::string_view key, std::string_view text) {
    // A line break cannot live in a plain value (it would start a new line of
    // the file), so such text goes into the block form whatever its length.
    bool block = text.size() >= kSettingLongString || text.find_first_of("\r\n") != std::string_view::npos ||
                 text.find('\0') != std::string_view::npos;
    if (!block) {
        // The plain form resets an existing nonzero key_Size to "0", so ReadSettingString does not
        // take the new plain value for a block. A file without that key gets none.
        EditSection(section, [sec = std::string(section), k = std::string(key),
                              t = std::string(text)](qv::IniDocument& doc) {
            auto size = doc.Get(sec, SizeKey(k));
            if (size && LeadingInt(*size).value_or(0) != 0)
                doc.Set(sec, SizeKey(k), "0");
            doc.Set(sec, k, t);
        });
        return;
    }
    // Length and hex are set in one edit, so neither is committed without the other.
    WriteValues(section, {{SizeKey(key), std::to_string(text.size())},
                          {std::string(key), EncodeSettingBlock(text.data(), text.size())}});
}

void WriteSettingStringN(std::string_view section, std::string_view key, int index, std::string_view text) {
    WriteSettingString(section, IndexedKey(key, index), text);
}

void WriteSettingStruct(std::string_view section, std::string_view key, const void* block, size_t size) {
    WriteValues(section, {{std::string(key), EncodeSettingBlock(block, size)}});
}

// Batches nest; only the outermost destructor commits.
SettingsWriteBatch::SettingsWriteBatch() {
    ++t_pending.depth;
}

SettingsWriteBatch::~SettingsWriteBatch() {
    if (--t_pending.depth > 0)
        return;
    // The queue is taken before committing, so the thread's state is empty again during the
    // writes. Each file is committed on its own with its edits in the order made, and a file whose
    // lock times out loses its edits while the others are still written.
    auto byPath = std::move(t_pending.byPath);
    t_pending.byPath.clear();
    for (const auto& [path, edits] : byPath) CommitEdits(path, edits);
}

void SetSettingsStoreLogger(std::function<void(const std::string&)> logger) {
    std::lock_guard<std::mutex> lock(LoggerMutex());
    Logger() = std::move(logger);
}

void ReportSettingProblem(const std::string& line) { Log(line); }

// The host section of the foreign text is removed if present, then copied from own through
// AppendSectionFrom; all other sections stay as they are.
std::string KeepOwnHostSettings(std::string_view foreignText, std::string_view ownText) {
    qv::IniDocument doc(foreignText);
    const qv::IniDocument own(ownText);
    if (!doc.HasSection(kHostSettingsSection) && !own.HasSection(kHostSettingsSection))
        return std::string(foreignText);  // nothing to keep: the file stays byte for byte
    doc.RemoveSection(kHostSettingsSection);
    doc.AppendSectionFrom(own, kHostSettingsSection);
    return doc.Serialize();
}

bool KeepOwnHostSettingsInFile(const std::string& foreignFile, const std::string& ownFile, std::string* error) {
    constexpr size_t kLimit = 64u << 20;
    std::string foreign;
    std::string own;
    if (!qv::ReadWholeFile(foreignFile, foreign, kLimit)) {
        *error = "cannot read " + foreignFile;
        return false;
    }
    std::error_code ec;
    // A missing own file is read as empty text, and only a file that exists but cannot be read
    // fails.
    if (std::filesystem::exists(ownFile, ec) && !qv::ReadWholeFile(ownFile, own, kLimit)) {
        *error = "cannot read " + ownFile;
        return false;
    }
    const std::string kept = KeepOwnHostSettings(foreign, own);
    // Unchanged text skips the write, so the file is left as it is.
    if (kept == foreign)
        return true;
    return qv::WriteFileAtomic(foreignFile, kept, 0600, error);
}

// Writes each byte as two uppercase hex digits, then the low byte of the byte sum. Bytes 01 FF
// give "01FF", their sum 0x100 has low byte 00, so the result is "01FF00".
std::string EncodeSettingBlock(const void* block, size_t size) {
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned char* p = static_cast<const unsigned char*>(block);
    std::string out;
    out.reserve(2 * size + 2);
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) {
        out += kHex[p[i] >> 4];
        out += kHex[p[i] & 0x0F];
        sum += p[i];
    }
    out += kHex[(sum >> 4) & 0x0F];
    out += kHex[sum & 0x0F];
    return out;
}

// Rejects a length other than 2 * size + 2, any non-hex digit (either case is accepted), or a
// checksum that differs from the low byte of the sum. block is written only after every check
// passes, and size 0 expects just the checksum "00".
bool DecodeSettingBlock(std::string_view text, void* block, size_t size) {
    if (text.size() != 2 * size + 2)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::vector<unsigned char> bytes(size + 1);
    for (size_t i = 0; i <= size; ++i) {
        int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) sum += bytes[i];
    if ((sum & 0xFF) != bytes[size])
        return false;
    if (size)
        std::memcpy(block, bytes.data(), size);
    return true;
}
