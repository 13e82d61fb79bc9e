/*
 * Holds the built-in grid color themes and converts fonts between QFont and a fixed-size record. A
 * theme is a grid background plus text and background colors per status value. ApplyColorTheme
 * copies those colors onto the user's working list, matching by status. The font functions
 * translate sizes to pixels and keep the face name within the record's byte array.
 */
#include "dialogs/ColorThemes.h"

#include <cstring>

namespace {

// A short alias that keeps the theme table readable.
constexpr uint32_t C(int r, int g, int b) {
    return MakeColor(r, g, b);
}

}  // namespace

const std::vector<ColorTheme>& ColorThemes() {
    // The table is built once on the first call and shared afterwards. Each of the four themes
    // lists the same ten status values.
    static const std::vector<ColorTheme> themes = {
        {"Default",
         C(69, 69, 69),
         {{1, C(0, 0, 0), C(242, 242, 252)},
          {5, C(0, 0, 0), C(251, 60, 4)},
          {9, C(0, 0, 0), C(69, 225, 30)},
          {33, C(0, 0, 0), C(255, 255, 0)},
          {4096, C(68, 68, 68), C(202, 202, 202)},
          {4112, C(69, 69, 69), C(163, 253, 140)},
          {4128, C(69, 69, 69), C(253, 138, 104)},
          {129, C(0, 0, 0), C(204, 255, 255)},
          {4224, C(0, 0, 0), C(161, 202, 202)},
          {1024, C(0, 0, 0), C(248, 238, 202)}}},
        {"White",
         C(242, 242, 252),
         {{1, C(0, 0, 0), C(242, 242, 252)},
          {5, C(255, 0, 0), C(242, 242, 252)},
          {9, C(0, 255, 0), C(242, 242, 252)},
          {33, C(255, 255, 0), C(242, 242, 252)},
          {4096, C(178, 178, 178), C(242, 242, 252)},
          {4112, C(0, 224, 0), C(242, 242, 252)},
          {4128, C(224, 0, 0), C(242, 242, 252)},
          {129, C(0, 0, 0), C(204, 255, 255)},
          {4224, C(0, 0, 0), C(161, 202, 202)},
          {1024, C(0, 0, 0), C(248, 238, 202)}}},
        {"Black",
         C(0, 0, 0),
         {{1, C(242, 242, 252), C(0, 0, 0)},
          {5, C(255, 0, 0), C(0, 0, 0)},
          {9, C(0, 255, 0), C(0, 0, 0)},
          {33, C(255, 255, 0), C(0, 0, 0)},
          {4096, C(178, 178, 178), C(0, 0, 0)},
          {4112, C(0, 224, 0), C(0, 0, 0)},
          {4128, C(224, 0, 0), C(0, 0, 0)},
          {129, C(204, 255, 255), C(0, 0, 0)},
          {4224, C(161, 202, 202), C(0, 0, 0)},
          {1024, C(248, 238, 202), C(0, 0, 0)}}},
        {"Light",
         C(102, 102, 102),
         {{1, C(0, 0, 0), C(242, 242, 252)},
          {5, C(0, 0, 0), C(255, 185, 185)},
          {9, C(0, 0, 0), C(185, 255, 185)},
          {33, C(0, 0, 0), C(255, 255, 0)},
          {4096, C(102, 102, 102), C(202, 202, 202)},
          {4112, C(68, 68, 68), C(185, 255, 185)},
          {4128, C(68, 68, 68), C(255, 185, 185)},
          {129, C(0, 0, 0), C(204, 255, 255)},
          {4224, C(0, 0, 0), C(161, 202, 202)},
          {1024, C(0, 0, 0), C(248, 238, 202)}}},
    };
    return themes;
}

uint32_t ApplyColorTheme(const ColorTheme& theme, std::vector<StatusColorPair>& working) {
    // Entries whose status the theme lacks keep their colors, and theme entries absent from the
    // working list are ignored.
    for (StatusColorPair& pair : working)
        for (const StatusColorPair& themed : theme.pairs)
            if (themed.status == pair.status) {
                pair.text = themed.text;
                pair.background = themed.background;
            }
    return theme.gridBackground;
}

QFont FontFromRecord(const LogFontRecord& record) {
    QFont font;
    // strnlen reads at most the array size, so a face name that fills the array without a
    // terminating zero is still bounded.
    const size_t length = strnlen(record.faceName, sizeof record.faceName);
    font.setFamily(QString::fromUtf8(record.faceName, static_cast<qsizetype>(length)));
    // The sign of the height is ignored: -16 and 16 both give a 16-pixel font, and 0 keeps the
    // default size.
    if (record.height != 0)
        font.setPixelSize(record.height < 0 ? -record.height : record.height);
    // A weight of 0 or less keeps the default; other weights are clamped to 1..1000, so 700 stays
    // 700.
    if (record.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(record.weight, 1, 1000)));
    font.setItalic(record.italic != 0);
    font.setUnderline(record.underline != 0);
    font.setStrikeOut(record.strikeOut != 0);
    return font;
}

LogFontRecord RecordFromFont(const QFont& font) {
    LogFontRecord record;
    const int pixels =
        font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF() * 96 / 72 + 0.5);
    record.height = -pixels;
    record.weight = font.weight();
    record.italic = font.italic() ? 1 : 0;
    record.underline = font.underline() ? 1 : 0;
    record.strikeOut = font.strikeOut() ? 1 : 0;
    // The face name keeps whole characters within its 31 bytes.
    QByteArray face = font.family().toUtf8();
    int n = std::min<int>(static_cast<int>(face.size()), static_cast<int>(sizeof record.faceName) - 1);
    while (n > 0 && n < face.size() && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80) --n;
    std::memcpy(record.faceName, face.constData(), static_cast<size_t>(n));
    return record;
}
