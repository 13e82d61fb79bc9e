#pragma once
// The problem report's archive: the program's logs, settings (passwords
// blanked), the auction data file (passwords masked), a header and the
// newest temporary files that fit (copies of the data file masked as well).
// Display-free; the dialog runs Pack on a worker thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// A temporary file listed for the archive.
struct CFileItem {
    std::string path;
    int64_t written = 0;  // last-write time, nanoseconds
};

// The data folder's "Temp/*.zip", then "*.html", then "*.qv3" (regular files only).
std::vector<CFileItem> CollectBugReportFiles(const std::string& dataFolder);

// The settings text with every key whose name holds "pass" (any case) emptied.
std::string BlankedSettingsText(const std::string& text);
// The data file's text with every auction record's password field masked ("*").
std::string DataFileWithoutSecrets(const std::string& text);

constexpr int64_t kBugReportSizeLimit = 3000000;
constexpr int64_t kOldEventLogLimit = 1000000;

struct BugReportSources {
    std::string dataFolder;
    std::string settingsFolder;
    std::string dataFile;
    std::string archive;   // "<data folder>/errors.zip"
    std::string header;    // the text of "Header.txt"
    std::vector<CFileItem> tempFiles;
};

enum class BugReportResult { Done, Failed, Cancelled };

// Writes the archive: the entries in their order, each source that is
// missing left out; the temporary files newest first while the archive is
// below the limit. Cancel is looked at between the entries.
BugReportResult PackBugReport(const BugReportSources& sources, const std::atomic<bool>& cancel,
                              int64_t limit = kBugReportSizeLimit);

// The mail program's command: "xdg-email --subject <subject> --attach <file> <recipient>".
std::vector<std::string> MailCommandArguments(const std::string& file, const std::string& recipient,
                                              const std::string& subject);
