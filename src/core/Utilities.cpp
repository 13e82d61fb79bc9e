/*
 * Text, file-name, path, token, resource-string, temporary-file and process helpers that share no
 * state except the resource table. Text files are read and written through qv::ReadWholeFile and
 * qv::WriteFileAtomic, with CR LF on disk and LF in memory. The resource table is one map behind
 * one mutex, so texts can be registered and looked up from any thread. The temporary and cookie
 * cleanups walk one folder, skip what they cannot read, and report no errors.
 */
#include "core/Utilities.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "core/MainWindowServices.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

std::string StringPrintf(const char* format, ...) {
    // vsnprintf cuts longer output and still ends buf with a zero, so the conversion to
    // std::string finds a terminator.
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}
#include "platform/Process.h"

bool ReadTextFile(const std::filesystem::path& path, std::string& out) {
    out.clear();
    std::string raw;
    if (!qv::ReadWholeFile(path, raw))
        return false;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // Only a CR directly followed by LF is dropped; a lone CR, or a CR as the last byte,
        // stays. Example: "a\r\nb\r" becomes "a\nb\r".
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        out += raw[i];
    }
    return true;
}

bool WriteTextFile(const std::filesystem::path& path, std::string_view text) {
    std::string data;
    // Reserves about one extra byte per 16 for the inserted CRs; a text that already holds CR LF
    // gets CR CR LF, since every LF gains a CR.
    data.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            data += '\r';
        data += c;
    }
    return qv::WriteFileAtomic(path, data);
}

bool MakeFileNameSafe(std::string& text) {
    static constexpr std::string_view kUnsafe = "/\\*\"<>|:";
    for (char& c : text) {
        auto i = kUnsafe.find(c);
        if (i != std::string_view::npos)
            c = static_cast<char>('a' + i);
    }
    return true;
}

std::string SplitPath(bool fileName, std::string_view path) {
    // Only '/' separates, a backslash is part of a name. Example: "dir/sub/f.txt" gives "f.txt" or
    // "dir/sub"; "/f" gives "f" or the empty text.
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return fileName ? std::string(path) : std::string();
    return std::string(fileName ? path.substr(slash + 1) : path.substr(0, slash));
}

void SplitPath(bool fileName, std::string_view path, char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0)
        return;
    const std::string part = SplitPath(fileName, path);
    // bufferSize - 1 leaves room for the zero; with bufferSize 1 only the zero is written.
    const size_t n = std::min(part.size(), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, part.data(), n);
    buffer[n] = '\0';
}

std::string& TrimRight(std::string& text) {
    const auto last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

std::string& TrimSpaces(std::string& text) {
    TrimRight(text);
    text.erase(0,
               text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    return text;
}

bool IsDigitChar(char c, bool allowSign) {
    // Each character is judged alone, so with allowSign the texts "1.5", "-3" and "+-." all pass
    // IsNumberText.
    return (c >= '0' && c <= '9') || (allowSign && (c == '+' || c == '-' || c == '.'));
}

bool IsNumberText(std::string_view text, bool allowSign) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [&](char c) { return IsDigitChar(c, allowSign); });
}

bool NextToken(const char* text, char separator, char* out, int size, TokenCursor* cursor) {
    if (size <= 0 || !out || !cursor)
        return false;
    // A given text restarts the cursor, dropping any tokenising in progress; its length is
    // measured once here.
    if (text) {
        *cursor = TokenCursor{text, 0, std::strlen(text), false};
    } else if (!cursor->text || (cursor->started && cursor->pos >= cursor->length)) {
        return false;
    }
    // The first token of a text is always given, even of an empty text.
    if (cursor->started && cursor->pos >= cursor->length)
        return false;
    cursor->started = true;
    const char* start = cursor->text + cursor->pos;
    // memchr is limited to the rest of the measured length, so it does not search past the text's
    // zero.
    const char* sep = static_cast<const char*>(std::memchr(start, separator, cursor->length - cursor->pos));
    const size_t tokenLength = sep ? static_cast<size_t>(sep - start) : cursor->length - cursor->pos;
    const size_t n = std::min(tokenLength, static_cast<size_t>(size - 1));
    std::memcpy(out, start, n);
    out[n] = '\0';
    // Steps over the separator too, so a trailing separator leaves pos at length and no final
    // empty token follows: "a," gives only "a". A cut token still advances by its full length.
    cursor->pos += tokenLength + (sep ? 1 : 0);
    return true;
}

int KillProcessesByName(std::string_view name) {
    if (name.empty())
        return 0;
    std::filesystem::path program(name);
    // A name with any '/' is used unchanged, even a relative one.
    if (name.find('/') == std::string_view::npos)
        program = qv::ProgramFolder() / program;
    return qv::EndOwnProcesses(program);
}

namespace {
// Function-local statics are built on first use, so a registration made during another file's
// static initialisation finds the table and mutex ready.
std::mutex& ResMutex() {
    static std::mutex m;
    return m;
}
std::map<int, std::string>& ResTable() {
    static std::map<int, std::string> table;
    return table;
}
}  // namespace

void RegisterResString(int id, std::string_view text) {
    std::lock_guard lock(ResMutex());
    ResTable()[id] = std::string(text.substr(0, 510));
}

std::string LoadResString(int id) {
    std::lock_guard lock(ResMutex());
    auto it = ResTable().find(id);
    return it == ResTable().end() ? std::string() : it->second;
}

namespace {
bool HasSuffix(const std::string& name, std::string_view suffix) {
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

void DeleteOldTempFile(const std::filesystem::path& tempFolder) {
    namespace fs = std::filesystem;
    const int64_t now = qv::GetClock().NowSeconds();
    for (const char* suffix : {".html", ".zip"}) {
        std::error_code ec;
        for (fs::directory_iterator it(tempFolder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            struct stat st {};
            if (!HasSuffix(name, suffix) || stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            std::error_code ignored;  // a file that cannot be deleted is left
            // Integer division counts whole days: 6 days 23 hours gives 6 and the file is kept, 7
            // days gives 7 and it is deleted.
            if ((now - static_cast<int64_t>(st.st_mtime)) / 86400 > 6)
                fs::remove(it->path(), ignored);
        }
    }
}

ExternalCommandRecord* ClearExternalRecord(ExternalCommandRecord* record) {
    if (record)
        std::memset(record, 0, sizeof *record);
    return record;
}

bool DeleteCommFile(const std::filesystem::path& cookieFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(cookieFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (HasSuffix(name, ".ZT2user") && it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
    return true;
}

std::string EscapeHtmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each character is replaced once, so an input "&" becomes "&amp;" but the '&' of an inserted
    // entity is not escaped again; "a<b" gives "a&lt;b".
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
