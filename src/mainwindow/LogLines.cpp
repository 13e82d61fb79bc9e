/*
 * Reads the program's tab-separated log files back into CViewLogItem records, and prepares a full
 * copy of the log for viewing. ReadLogFileLines scans a file byte by byte into lines and keeps
 * those containing one of the given item numbers. ParseLogLine then splits each line into fields
 * and reads the two bracketed times, item number, text, thread, kind and icon. Times equal to the
 * unset, null or far marks are never taken, so they are not shown. PrepareFullLogView puts the
 * .old file and then the current log into one view file.
 */
#include "mainwindow/LogLines.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/EbayTime.h"
#include "core/Logs.h"
#include "core/TextCoding.h"

namespace {

// Per-field limits. kLinePiece caps how long a line may grow before it is cut and tested as its
// own piece.
constexpr size_t kFieldChars = 512;
constexpr size_t kItemNumberChars = 31;
constexpr size_t kLinePiece = 1023;
constexpr size_t kTimeFieldChars = 21;
constexpr const char* kOpenFailed = "Unable to open file : %s\nPlease close file if use it.";

// Bytes that are not valid UTF-8 are converted as Windows-1252.
std::string Readable(std::string_view text) {
    return IsValidUtf8(text) ? std::string(text) : Windows1252ToUtf8(text);
}

// Returns 0 when the text has no leading integer, because sscanf leaves value untouched on
// failure.
int ParseInt(const std::string& text) {
    int value = 0;
    std::sscanf(text.c_str(), "%d", &value);
    return value;
}

// Each tab starts a new field, so "a\t\tb" gives three fields with an empty middle one. An empty
// line gives one empty field, and "a\t" gives "a" and "". Each field is cut to kFieldChars.
std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= line.size()) {
        const size_t tab = line.find('\t', start);
        const size_t end = tab == std::string_view::npos ? line.size() : tab;
        fields.emplace_back(line.substr(start, std::min(end - start, kFieldChars)));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

// format must take exactly one %s. A very long path is cut to the buffer.
std::string FormatMessage(const char* format, const std::string& path) {
    char text[1200];
    std::snprintf(text, sizeof text, format, path.c_str());
    return text;
}

// The null and far marks as wall times, the form a file written in any time zone has them in.
bool IsMarkWallTime(int y, int mo, int d, int h, int mi, int s) {
    return (y == 1972 || y == 2030) && mo == 6 && d == 21 && h == 15 && mi == 0 && s == 0;
}

}  // namespace

// CTime(0) marks a time that was never read from the line.
CTime UnsetLogTime() {
    return CTime(0);
}

// The field must be exactly 21 chars, "[YYYY.MM.DD hh:mm:ss]". All seven conversions must succeed,
// and the char after the seconds must be ']'. On any failure, *out keeps the value it had.
bool ParseLogTime(std::string_view field, CTime* out) {
    if (field.size() != kTimeFieldChars)
        return false;
    const std::string text(field);
    int y, mo, d, h, mi, s;
    char close = 0;
    if (std::sscanf(text.c_str(), "[%4d.%2d.%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &close) != 7 ||
        close != ']')
        return false;
    // The marks for "not set" and "never" as the log file has them stay unset.
    const CTime read(y, mo, d, h, mi, s);
    if (IsMarkWallTime(y, mo, d, h, mi, s) || !IsShownLogTime(read))
        return false;
    *out = read;
    return true;
}

// A time counts as shown only when it equals none of the three marks.
bool IsShownLogTime(CTime t) {
    return t != UnsetLogTime() && t != EbayNullTime() && t != EbayFarTime();
}

// Returns an empty string for times that are not shown and when local conversion fails. The result
// has no brackets, unlike the file form.
std::string FormatLogTime(CTime t) {
    if (!IsShownLogTime(t))
        return {};
    SystemTime st;
    if (!t.GetLocal(st))
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d %02d:%02d:%02d", st.year, st.month, st.day, st.hour, st.minute,
                  st.second);
    return buf;
}

// Missing fields leave the item's defaults, and field 6 is never read. Field 4 is read as "<thread
// - number>". An icon of -1 is replaced by the kind's icon when FindLogKind knows the kind.
CViewLogItem ParseLogLine(std::string_view line) {
    CViewLogItem item;
    const std::vector<std::string> f = SplitFields(line);
    if (f.size() > 0)
        ParseLogTime(f[0], &item.localTime);
    if (f.size() > 1)
        ParseLogTime(f[1], &item.ebayTime);
    if (f.size() > 2)
        item.itemNumber = Readable(f[2].substr(0, kItemNumberChars));
    if (f.size() > 3)
        item.text = Readable(f[3]);
    if (f.size() > 4)
        std::sscanf(f[4].c_str(), "<%d - %ld>", &item.thread, &item.threadNumber);
    if (f.size() > 5)
        item.kind = ParseInt(f[5]);
    if (f.size() > 7) {
        item.icon = ParseInt(f[7]);
        if (item.icon == -1)
            if (const LogKindRow* row = FindLogKind(item.kind))
                item.icon = row->icon;
    }
    return item;
}

// NUL bytes are dropped. A line of kLinePiece chars or more is cut into pieces that are each
// tested alone, so one long line can yield several items or only its matching piece. Empty numbers
// match nothing, and a piece is added at most once. Returns false only when the file cannot be
// opened.
bool ReadLogFileLines(const std::string& path, const std::vector<std::string>& numbers,
                      std::vector<std::unique_ptr<CViewLogItem>>& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    auto keep = [&](std::string& piece) {
        while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
        for (const std::string& number : numbers) {
            if (!number.empty() && piece.find(number) != std::string::npos) {
                out.push_back(std::make_unique<CViewLogItem>(ParseLogLine(piece)));
                return;
            }
        }
    };
    std::string piece;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\0')
            continue;  // a damaged line: what is readable around it stays
        piece.push_back(static_cast<char>(c));
        if (c == '\n' || piece.size() >= kLinePiece) {
            keep(piece);
            piece.clear();
        }
    }
    // A last line without a newline is still tested.
    if (!piece.empty())
        keep(piece);
    std::fclose(file);
    return true;
}

// The result points into lines, so lines must outlive it. Without showRefresh, any line whose text
// contains "Refresh" anywhere is hidden.
std::vector<const CViewLogItem*> FilterRefreshLines(const std::vector<std::unique_ptr<CViewLogItem>>& lines,
                                                    bool showRefresh) {
    std::vector<const CViewLogItem*> shown;
    for (const auto& line : lines)
        if (showRefresh || line->text.find("Refresh") == std::string::npos)
            shown.push_back(line.get());
    return shown;
}

// Drops the last four chars, so "log.txt" gives "logView.txt". A path shorter than four chars gets
// "View.txt" appended whole.
std::string FullLogViewPath(const std::string& logPath) {
    const std::string stem = logPath.size() >= 4 ? logPath.substr(0, logPath.size() - 4) : logPath;
    return stem + "View.txt";
}

// Steps in order: copy .old over the view, open the view for append if .old exists and truncate it
// otherwise, flush the log manager so buffered entries reach the file, then append the current
// log. A missing or empty current log is not an error. *viewPath is set in every case, and each
// failure sets *message and returns false.
bool PrepareFullLogView(const std::string& logPath, std::string* viewPath, std::string* message) {
    namespace fs = std::filesystem;
    const std::string view = FullLogViewPath(logPath);
    *viewPath = view;
    std::error_code ec;
    const std::string old = logPath + ".old";
    if (fs::exists(old, ec)) {
        if (!fs::copy_file(old, view, fs::copy_options::overwrite_existing, ec)) {
            *message = FormatMessage(kOpenFailed, view);
            return false;
        }
    }
    // Without an old file the view starts empty, so nothing of an earlier view is shown twice.
    const auto mode = fs::exists(old, ec) ? std::ios::app : std::ios::trunc;
    std::ofstream out(view, std::ios::binary | mode);
    if (!out) {
        *message = FormatMessage(kOpenFailed, view);
        return false;
    }
    if (GetManagerLog())
        GetManagerLog()->Flush();
    std::ifstream in(logPath, std::ios::binary);
    // The peek prevents streaming an empty buffer, which would set failbit on out and be reported
    // as a failure below.
    if (in && in.peek() != std::ifstream::traits_type::eof())
        out << in.rdbuf();
    out.flush();
    if (!out) {
        *message = FormatMessage(kOpenFailed, view);
        return false;
    }
    return true;
}
