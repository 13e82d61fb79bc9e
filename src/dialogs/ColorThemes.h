#pragma once
// The colour themes of the Colors page and the grid font as the stored
// 60-byte font record.
#include <QFont>
#include <cstdint>
#include <vector>

#include "core/ItemStatusColors.h"

// A text and background colour pair of one item status.
struct StatusColorPair {
    int status = 0;
    uint32_t text = 0;
    uint32_t background = 0;
};

struct ColorTheme {
    const char* name;
    uint32_t gridBackground;
    // Text and background per status, in the status table's order.
    StatusColorPair pairs[10];
};

// "Default", "White", "Black", "Light".
const std::vector<ColorTheme>& ColorThemes();
// Copies the theme's pairs into the working pairs (matched by status) and
// returns its grid background.
uint32_t ApplyColorTheme(const ColorTheme& theme, std::vector<StatusColorPair>& working);

// The font record and the font it stands for (pixel height, weight, italic,
// underline, strike-out, face name of at most 31 bytes).
QFont FontFromRecord(const LogFontRecord& record);
LogFontRecord RecordFromFont(const QFont& font);
