/*
 * Keeps one process-wide table of list colours per auction status, plus the grid background, the
 * grid-line switch and the list fonts, all under one mutex. The table is filled from first-run
 * values on first use and ends in a row of status 0, where every loop stops. Load and Save move
 * the colours to and from a settings section, and SetColorTable snapshots or restores them.
 * GetItemStatusTable and FindItemStatus return pointers into the shared table, not copies.
 */
#include "core/ItemStatusColors.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/SettingsStore.h"

namespace {

constexpr uint32_t kDefaultGridBg = MakeColor(69, 69, 69);

struct FirstRun {
    int status;
    const char* name;
    uint32_t text;
    uint32_t bg;
};

// The last row (status 0) is the end marker. kRows counts it, so the loops over stored colours
// stop at kRows - 1.
constexpr FirstRun kFirstRun[] = {
    {1, "Open Item", MakeColor(0, 0, 0), MakeColor(242, 242, 252)},
    {5, "Open Item Outbid", MakeColor(0, 0, 0), MakeColor(251, 60, 4)},
    {9, "Open Item High Bidder", MakeColor(0, 0, 0), MakeColor(69, 225, 30)},
    {0x21, "Open Item Pending bid", MakeColor(0, 0, 0), MakeColor(255, 255, 0)},
    {0x1000, "Closed Item", MakeColor(68, 68, 68), MakeColor(202, 202, 202)},
    {0x1010, "Won auctions", MakeColor(69, 69, 69), MakeColor(163, 253, 140)},
    {0x1020, "Lost auctions", MakeColor(69, 69, 69), MakeColor(253, 138, 104)},
    {0x81, "Open selling", MakeColor(0, 0, 0), MakeColor(204, 255, 255)},
    {0x1080, "Closed selling", MakeColor(0, 0, 0), MakeColor(161, 202, 202)},
    {0x400, "Added item", MakeColor(0, 0, 0), MakeColor(248, 238, 202)},
    {0, "", 0, 0},
};
constexpr int kRows = sizeof kFirstRun / sizeof kFirstRun[0];

std::mutex g_mutex;
ItemStatusColor g_table[kRows];
bool g_tableReady = false;
uint32_t g_gridBg = kDefaultGridBg;
int g_gridLines = 0;
LogFontRecord g_userFont;
LogFontRecord g_listFont;

void FillFirstRun() {
    for (int i = 0; i < kRows; ++i) {
        const FirstRun& r = kFirstRun[i];
        // Each row takes its first-run text and background colours twice, so the copy that
        // SetColorTable keeps also starts at the first-run values.
        g_table[i] = {r.status, r.name, r.text, r.bg, r.text, r.bg};
    }
    g_tableReady = true;
}

// Every caller holds g_mutex. The first call fills the table.
ItemStatusColor* Table() {
    if (!g_tableReady)
        FillFirstRun();
    return g_table;
}

LogFontRecord DefaultWindowFont() {
    LogFontRecord f;
    f.height = -11;
    std::strcpy(f.faceName, "Ms Sans Serif");
    return f;
}

std::string ColorKey(const char* prefix, int status) {
    return prefix + std::to_string(status);
}

// Printing through double writes the colour as an unsigned decimal, so 4294967295 is written as
// that and not as a negative number.
std::string ColorText(uint32_t color) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(color));
    return text;
}

}  // namespace

ItemStatusColor* GetItemStatusTable() {
    std::lock_guard lock(g_mutex);
    return Table();
}

int GetItemStatusCount() {
    return kRows;
}

ItemStatusColor* FindItemStatus(int state) {
    // Bits 0x200 and 0x800 are cleared before the match, so state 0x205 finds the row of status 5.
    const int status = state & ~(0x200 | 0x800);
    std::lock_guard lock(g_mutex);
    for (ItemStatusColor* row = Table(); row->status != 0; ++row)
        if (row->status == status)
            return row;
    return nullptr;
}

// Op 2 copies the live colours into the saved pair and op 3 copies them back; any other op changes
// nothing.
void SetColorTable(int op) {
    std::lock_guard lock(g_mutex);
    for (ItemStatusColor* row = Table(); row->status != 0; ++row) {
        if (op == 2) {
            row->savedTextColor = row->textColor;
            row->savedBgColor = row->bgColor;
        } else if (op == 3) {
            row->textColor = row->savedTextColor;
            row->bgColor = row->savedBgColor;
        }
    }
}

void ResetItemStatusColors() {
    std::lock_guard lock(g_mutex);
    FillFirstRun();
    g_gridBg = kDefaultGridBg;
    g_gridLines = 0;
    g_userFont = LogFontRecord();
    g_listFont = LogFontRecord();
}

uint32_t GetGridBgColor() {
    std::lock_guard lock(g_mutex);
    return g_gridBg;
}

void SetGridBgColor(uint32_t color) {
    std::lock_guard lock(g_mutex);
    g_gridBg = color;
}

int GetGridLines() {
    std::lock_guard lock(g_mutex);
    return g_gridLines;
}

void SetGridLines(int on) {
    std::lock_guard lock(g_mutex);
    g_gridLines = on;
}

LogFontRecord GetUserListFont() {
    std::lock_guard lock(g_mutex);
    return g_userFont;
}

void SetUserListFont(const LogFontRecord& font) {
    std::lock_guard lock(g_mutex);
    g_userFont = font;
}

// All settings are read before the lock is taken. A missing colour key falls back to that row's
// first-run value, not to its current one.
void LoadGridSettings(std::string_view section) {
    const uint32_t bg = static_cast<uint32_t>(
        ReadSettingIntText(section, "GridBgColor", static_cast<int>(kDefaultGridBg)));
    LogFontRecord stored;
    const bool haveFont = ReadSettingStruct(section, "Fonts", &stored, sizeof stored);
    const int lines = ReadSettingInt(section, "GridLines", 0);

    std::lock_guard lock(g_mutex);
    g_gridBg = bg;
    for (int i = 0; i < kRows - 1; ++i) {
        ItemStatusColor& row = Table()[i];
        row.textColor = static_cast<uint32_t>(ReadSettingIntText(
            section, ColorKey("TextColor#", row.status), static_cast<int>(kFirstRun[i].text)));
        row.bgColor = static_cast<uint32_t>(ReadSettingIntText(
            section, ColorKey("BgColor#", row.status), static_cast<int>(kFirstRun[i].bg)));
    }
    // The face name is forced to end in a terminator. A font with an empty face name, or none
    // stored, leaves the current user font as it is.
    stored.faceName[sizeof stored.faceName - 1] = '\0';
    if (haveFont && stored.faceName[0] != '\0')
        g_userFont = stored;
    g_gridLines = lines;
}

// Everything is copied under the lock and written after it is released, so the written values all
// come from one moment.
void SaveGridSettings(std::string_view section) {
    uint32_t bg;
    LogFontRecord font;
    int lines;
    ItemStatusColor rows[kRows];
    {
        std::lock_guard lock(g_mutex);
        bg = g_gridBg;
        font = g_userFont;
        lines = g_gridLines;
        std::memcpy(rows, Table(), sizeof rows);
    }
    WriteSettingString(section, "GridBgColor", ColorText(bg));
    for (int i = 0; i < kRows - 1; ++i) {
        WriteSettingString(section, ColorKey("TextColor#", rows[i].status),
                           ColorText(rows[i].textColor));
        WriteSettingString(section, ColorKey("BgColor#", rows[i].status),
                           ColorText(rows[i].bgColor));
    }
    WriteSettingStruct(section, "Fonts", &font, sizeof font);
    WriteSettingInt(section, "GridLines", lines);
}

// The user font wins when it has a face name; otherwise the given window font is used, or Ms Sans
// Serif at height -11. The choice is kept for GetListFont, which returns a default record until
// this is first called.
LogFontRecord CreateListFont(const LogFontRecord* windowFont) {
    const LogFontRecord window = windowFont ? *windowFont : DefaultWindowFont();
    std::lock_guard lock(g_mutex);
    g_listFont = g_userFont.faceName[0] != '\0' ? g_userFont : window;
    return g_listFont;
}

LogFontRecord GetListFont() {
    std::lock_guard lock(g_mutex);
    return g_listFont;
}
