#pragma once
// The auction grid's colours by item status, its background colour, the
// user's list font and the grid-lines switch, kept in section "Views\Grid".
// Colours are colour numbers: red + 256 x green + 65536 x blue. The windows
// draw from this model; it holds no display objects.
#include <cstdint>
#include <string_view>

inline constexpr const char* kGridSettingsSection = "Views\\Grid";

constexpr uint32_t MakeColor(int red, int green, int blue) {
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}
constexpr int ColorRed(uint32_t c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int ColorGreen(uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int ColorBlue(uint32_t c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// One row of the status table (the table ends with a row of status 0).
struct ItemStatusColor {
    int status;
    const char* name;
    uint32_t textColor;
    uint32_t bgColor;
    uint32_t savedTextColor;
    uint32_t savedBgColor;
};

// The 60-byte font record the settings keep under "Fonts" (little-endian
// fields in this order); an empty face name means no font chosen.
struct LogFontRecord {
    int32_t height = 0;  // negative: character height in pixels
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;  // 0 default, 400 normal, 700 bold
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char faceName[32] = {};
};
static_assert(sizeof(LogFontRecord) == 60, "the stored font block is 60 bytes");

// The status table; GetItemStatusCount rows including the end row.
ItemStatusColor* GetItemStatusTable();
int GetItemStatusCount();
// The row of the state with the deleted marks (0x200, 0x800) cleared; null
// when there is none (the grid then uses the row of status 1).
ItemStatusColor* FindItemStatus(int state);
// 2: the current colours are saved (the colour page opens); 3: the saved
// ones come back (the page was cancelled); other values do nothing.
void SetColorTable(int op);
// Every row back to its first-run colours (tests and a fresh start).
void ResetItemStatusColors();

uint32_t GetGridBgColor();
void SetGridBgColor(uint32_t color);
int GetGridLines();
void SetGridLines(int on);
LogFontRecord GetUserListFont();
void SetUserListFont(const LogFontRecord& font);

// Reads and writes the keys of section "Views\Grid" (or of another section
// with the same keys, as the settings export file has).
void LoadGridSettings(std::string_view section = kGridSettingsSection);
void SaveGridSettings(std::string_view section = kGridSettingsSection);

// The list font every list shares: the user's font when one is chosen, else
// the window's font (null: the built-in default, height -11, "Ms Sans Serif").
// The window layer maps the record to its font type.
LogFontRecord CreateListFont(const LogFontRecord* windowFont);
LogFontRecord GetListFont();
