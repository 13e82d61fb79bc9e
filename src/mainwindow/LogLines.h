#pragma once
// Reading the event log files back: one line of a log file as the log viewer
// shows it, the filter by item number, and the file behind "View full log".
// No display needed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Time.h"

// One line of a log file.
struct CViewLogItem {
    std::string text;
    CTime localTime;  // unset: kUnsetLogTime
    CTime ebayTime;
    std::string itemNumber;  // up to 31 characters
    int icon = 0;
    int thread = 0;
    long threadNumber = 0;
    int kind = 0;
};

// The value of a time field that could not be read.
CTime UnsetLogTime();
// "[%04d.%02d.%02d %02d:%02d:%02d]", read only when the field is exactly 21
// characters and is not the null or far time.
bool ParseLogTime(std::string_view field, CTime* out);
// False for a time that is not set: unset, the null time or the far time.
bool IsShownLogTime(CTime t);
// "%Y.%m.%d %H:%M:%S", empty when not set.
std::string FormatLogTime(CTime t);
// The fields of one line (tab separated, each cut to 512 characters); text is
// made valid UTF-8 (bytes that are not are read as Windows-1252).
CViewLogItem ParseLogLine(std::string_view line);

// Reads a log file in pieces of up to 1023 characters per line and appends
// the lines that contain one of the numbers (plain substring search; an empty
// list keeps nothing). A missing file adds nothing; false when it could not be read.
bool ReadLogFileLines(const std::string& path, const std::vector<std::string>& numbers,
                      std::vector<std::unique_ptr<CViewLogItem>>& out);
// The lines to show: all of them, or, without refresh lines, those whose text
// does not contain "Refresh" (case-sensitive).
std::vector<const CViewLogItem*> FilterRefreshLines(const std::vector<std::unique_ptr<CViewLogItem>>& lines,
                                                    bool showRefresh);

// "<log path without .txt>View.txt".
std::string FullLogViewPath(const std::string& logPath);
// Writes the view file: the old log file (log path + ".old") when there is
// one, then every line of the log file. The file is started afresh each time.
// False with the message to show when the view file cannot be written.
bool PrepareFullLogView(const std::string& logPath, std::string* viewPath, std::string* message);
