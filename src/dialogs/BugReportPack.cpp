/*
 * Builds the problem-report zip from the program's logs, settings and data files, hiding secrets
 * on the way. Settings keys containing "pass" are emptied, and each auction record's password
 * field is replaced by "*". PackBugReport writes the fixed entries first, then temporary files
 * newest first until the size limit, into a ".part" file that is renamed over the archive only on
 * success. Cancellation is checked at the start, before each temporary file and after closing, and
 * it removes the partial file.
 */
#include "dialogs/BugReportPack.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "core/DataFileFormat.h"
#include "core/IniDocument.h"
#include "core/ZipArchiveWriter.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

// The password field of an auction record.
constexpr size_t kPasswordField = 34;

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Adds the file when it is there.
bool AddIfPresent(ZipArchiveWriter& zip, const std::string& entry, const fs::path& path) {
    // A missing file is not an error, so the overall result stays successful.
    if (!Exists(path))
        return true;
    return zip.AddFile(entry, path.string()) >= 0;
}

std::string ReadText(const fs::path& path) {
    std::string text;
    qv::ReadWholeFile(path, text, size_t(1) << 30);
    return text;
}

}  // namespace

std::vector<CFileItem> CollectBugReportFiles(const std::string& dataFolder) {
    std::vector<CFileItem> out;
    const fs::path temp = fs::path(dataFolder) / "Temp";
    // The folder is scanned once per extension, so all zip files come before html files, which
    // come before data-file copies.
    for (const char* ext : {".zip", ".html", ".qv3"}) {
        std::error_code ec;
        std::vector<CFileItem> found;
        // A missing or unreadable Temp folder sets ec and yields no entries instead of throwing.
        for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            if (it->is_symlink(e2) || !it->is_regular_file(e2) || it->path().extension() != ext)
                continue;
            const auto time = fs::last_write_time(it->path(), e2);
            // A file whose time cannot be read gets 0, so it sorts as the oldest when packing.
            found.push_back({it->path().string(), e2 ? 0 : int64_t(time.time_since_epoch().count())});
        }
        // Within one extension files are ordered by path, which the later stable sort keeps for
        // equal times.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

std::string BlankedSettingsText(const std::string& text) {
    qv::IniDocument doc(text);
    for (const std::string& section : doc.Sections())
        for (const std::string& key : doc.Keys(section)) {
            std::string lower = key;
            // Key names are compared in lower case, so "SmtpPassword" and "PASS" both match, as
            // does any name merely containing those letters.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (lower.find("pass") != std::string::npos)
                doc.Set(section, key, "");
        }
    return doc.Serialize();
}

std::string DataFileWithoutSecrets(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Each line keeps its newline, so the output has the same line breaks as the input.
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        start = end;
        if (line.rfind(kDataFileHeader, 0) == 0 || line.rfind(kDataFileGroupMarker, 0) == 0) {
            out += line;
            continue;
        }
        // Fields are TAB-terminated: the password is the text after the 34th TAB.
        // Every line that has one is an auction record, wherever it stands: a
        // correction copy keeps the records a save left out after the groups,
        // whose lines have six fields.
        size_t at = 0;
        // After 34 TABs, at points to the start of field 35; with fewer TABs it becomes npos and
        // the line is left as it was.
        for (size_t f = 0; f < kPasswordField && at != std::string::npos; ++f) {
            at = line.find('\t', at);
            if (at != std::string::npos)
                ++at;
        }
        if (at != std::string::npos) {
            const size_t stop = line.find('\t', at);
            // The field is masked only when a TAB ends it, so a final unterminated field is kept.
            // A masked field becomes a single "*" whatever its length.
            if (stop != std::string::npos) {
                out.append(line, 0, at);
                out += '*';
                out.append(line, stop, std::string::npos);
                continue;
            }
        }
        out += line;
    }
    return out;
}

BugReportResult PackBugReport(const BugReportSources& s, const std::atomic<bool>& cancel, int64_t limit) {
    if (cancel)
        return BugReportResult::Cancelled;
    const fs::path data = s.dataFolder, settings = s.settingsFolder;
    std::error_code ec;
    // An old archive is removed first, so a failed run leaves no earlier report behind.
    fs::remove(s.archive, ec);
    // Written beside the archive and renamed when complete, so a failure leaves none.
    const std::string part = s.archive + ".part";
    ZipArchiveWriter zip;
    if (!zip.Open(part))
        return BugReportResult::Failed;
    bool ok = true;
    if (Exists(s.dataFile))
        ok = zip.AddText("QV.qv3", DataFileWithoutSecrets(ReadText(s.dataFile))) && ok;
    // Writing "add && ok" evaluates each add even after an earlier failure, so later entries are
    // still tried.
    ok = AddIfPresent(zip, "dumplog.txt", data / "dumplog.txt") && ok;
    ok = AddIfPresent(zip, "dumplog.txt.old", data / "dumplog.txt.old") && ok;
    if (Exists(settings / "Options.ini"))
        ok = zip.AddText("Options.ini", BlankedSettingsText(ReadText(settings / "Options.ini"))) && ok;
    ok = AddIfPresent(zip, "Statistics.ini", settings / "Statistics.ini") && ok;
    ok = AddIfPresent(zip, "Views.ini", settings / "Views.ini") && ok;
    ok = AddIfPresent(zip, "signin.log", data / "signin.log") && ok;
    ok = AddIfPresent(zip, "signin.log.old", data / "signin.log.old") && ok;
    ok = zip.AddText("Header.txt", s.header) && ok;
    ok = AddIfPresent(zip, "log.txt", data / "log.txt") && ok;
    const fs::path oldLog = data / "log.txt.old";
    // On error, file_size returns the largest value, which exceeds the limit, so an unreadable old
    // log is left out.
    if (Exists(oldLog) && fs::file_size(oldLog, ec) <= uint64_t(kOldEventLogLimit))
        ok = AddIfPresent(zip, "log.txt.old", oldLog) && ok;
    ok = AddIfPresent(zip, "syslog.txt", data / "syslog.txt") && ok;
    ok = AddIfPresent(zip, "syslog.txt.old", data / "syslog.txt.old") && ok;

    std::vector<CFileItem> files = s.tempFiles;
    // Sorted newest first by write time; the stable sort keeps the collected order for equal
    // times.
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.written > b.written; });
    for (const CFileItem& file : files) {
        // The size is checked before each file, so the last file added may take the archive past
        // the limit. At 2900000 bytes with a 3000000 limit, a 500000-byte file is still added.
        if (cancel || zip.GetSize() >= limit)
            break;
        const fs::path path = file.path;
        // A data file copy (a save's correction copy) carries enciphered passwords.
        if (path.extension() == ".qv3") {
            if (Exists(path))
                ok = zip.AddText(path.filename().string(), DataFileWithoutSecrets(ReadText(path))) && ok;
            continue;
        }
        ok = AddIfPresent(zip, path.filename().string(), path) && ok;
    }
    const bool closed = zip.Close();
    if (cancel) {
        fs::remove(part, ec);
        return BugReportResult::Cancelled;
    }
    if (!closed || !ok) {
        fs::remove(part, ec);
        return BugReportResult::Failed;
    }
    // The rename happens only after every entry succeeded and the archive closed.
    fs::rename(part, s.archive, ec);
    return ec ? BugReportResult::Failed : BugReportResult::Done;
}

std::vector<std::string> MailCommandArguments(const std::string& file, const std::string& recipient,
                                              const std::string& subject) {
    return {"xdg-email", "--subject", subject, "--attach", file, recipient};
}
