/*
 * Finds settings, registry and data files that did not read back whole and copies each one aside
 * before the program can write over it. CheckSettingsAndRegistry runs before anything is written,
 * and CheckLoadedDataFile runs after the data file has been loaded. Both reach KeepDamagedCopy
 * through Kept, which makes the copy and words one report line for it. The caller collects the
 * lines into one message, and an empty string means nothing was found.
 */
#include "mainwindow/StartFiles.h"

#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/IniDocument.h"
#include "core/UserFile.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so the
// caller's check sees empty text instead of an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A registry line holds four fields separated by tabs (key, name, type, value).
bool RegistryTextDamaged(const std::string& text) {
    // Empty lines and lines that begin with '#' are skipped. Any other line with fewer than three
    // tabs marks the whole store as damaged, so the first bad line ends the scan.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tabs = 0;
        for (char c : line) tabs += c == '\t';
        if (tabs < 3)
            return true;
    }
    return false;
}

// Makes the copy as a side effect and returns one line ending in a newline. CheckLoadedDataFile
// relies on that last newline when it inserts text before it.
std::string Kept(const fs::path& file, const char* what) {
    const fs::path copy = KeepDamagedCopy(file);
    std::string line = std::string(what) + " " + file.string() + " could not be read";
    line += copy.empty() ? " (no copy could be kept)" : "; a copy was kept as " + copy.filename().string();
    return line + "\n";
}

}  // namespace

// The stamp is local time in the form year, month and day, a dash, then hours, minutes and
// seconds. That keeps copies made on different runs apart.
fs::path KeepDamagedCopy(const fs::path& file) {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path copy = file;
    copy += std::string(".damaged-") + stamp;
    std::error_code ec;
    // When the stamped name is taken, suffixes -2 to -99 are tried. If every one is taken,
    // copy_file with copy_options::none fails on the existing target and the function returns an
    // empty path.
    for (int n = 2; fs::exists(copy, ec) && n < 100; ++n) {
        copy = file;
        copy += std::string(".damaged-") + stamp + "-" + std::to_string(n);
    }
    if (!fs::copy_file(file, copy, fs::copy_options::none, ec))
        return {};
    // The copy is limited to owner read and write. A failure here is ignored because the copy
    // itself already exists.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, ec);
    return copy;
}

std::string CheckSettingsAndRegistry(const fs::path& settingsFolder, const fs::path& registryFile) {
    std::string report;
    std::error_code ec;
    // An error from opening or advancing the folder ends the scan quietly. A missing settings
    // folder therefore gives no report.
    for (fs::directory_iterator it(settingsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".ini")
            continue;
        if (qv::IniDocument(ReadAll(it->path())).Damaged())
            report += Kept(it->path(), "The settings file");
    }
    if (fs::exists(registryFile, ec) && RegistryTextDamaged(ReadAll(registryFile)))
        report += Kept(registryFile, "The registry store");
    return report;
}

// A missing, empty or zero-size data file yields nothing. Such a file is taken as new, not
// damaged.
std::string CheckLoadedDataFile(const CUserFile& file) {
    const fs::path path = file.GetPath();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec) || fs::file_size(path, ec) == 0)
        return {};
    // A file counts as unreadable when no records loaded and no format was recognised. Skipped
    // records alone also lead to a copy.
    const bool unreadable = file.LoadedCount() == 0 && file.Format() == 0;
    if (file.DroppedCount() == 0 && !unreadable)
        return {};
    std::string line = Kept(path, "The data file");
    // The count goes in before the trailing newline. With three skipped records the line ends
    // "...kept as <name> (3 auction records skipped)".
    if (file.DroppedCount() > 0)
        line.insert(line.size() - 1,
                    " (" + std::to_string(file.DroppedCount()) + " auction records skipped)");
    return line;
}
