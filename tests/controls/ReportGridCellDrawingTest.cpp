// How the report grid draws a cell: its text placed where a plain measure and
// draw of the same text would put it (aligned, elided, control characters as
// blanks, right-to-left text, bold), and its grid lines and cell frames one
// pixel wide at their places.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <string>
#include <vector>

#include "controls/ReportGrid.h"
#include "support/QtTestSupport.h"

namespace {

struct TextCase {
    const char* name;
    QString text;
    uint32_t format;  // 0 left, 1 centred, 2 right
    bool bold;
};

// One column; row i shows case i, black on white.
class TextGrid : public CIGridWnd {
public:
    TextGrid(std::vector<TextCase> cases, int width) : cases_(std::move(cases)) {
        GridSubItem def;
        def.caption = "Text";
        def.width = width;
        def.format = HDF_STRING;
        InsertSubItem(0, def);
        ActivateSubItem(0, 0, 0, false, 0);
        SetItemCount(static_cast<int>(cases_.size()), true);
        resize(width + 40, 60 + Core().RowHeight() * static_cast<int>(cases_.size()));
    }
    void OnGetItemInfo(CGridItem& cell) override {
        const TextCase& c = cases_.at(cell.item);
        cell.mask |= GIF_TEXT | GIF_TEXTCOLOR | GIF_BKCOLOR;
        cell.text = c.text;
        cell.format = c.format;
        cell.bold = c.bold;
        cell.textColor = GridRgb(0, 0, 0);
        cell.bkColor = GridRgb(255, 255, 255);
    }

private:
    std::vector<TextCase> cases_;
};

// The text as a plain measure and draw puts it into the cell's text area.
QImage Expected(const QFont& gridFont, const TextCase& c, QSize cellSize) {
    QImage image(cellSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font = gridFont;
    if (c.bold)
        font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(Qt::black);
    QString shown = c.text;
    for (QChar& ch : shown)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = QLatin1Char(' ');
    const QFontMetrics fm = p.fontMetrics();
    const QRect area(kCellMargin, 0, cellSize.width() - 2 * kCellMargin, cellSize.height());
    int width = fm.horizontalAdvance(shown);
    if (width > area.width()) {
        shown = fm.elidedText(shown, Qt::ElideRight, area.width());
        width = fm.horizontalAdvance(shown);
    }
    const int x = c.format == 2   ? area.right() + 1 - width
                  : c.format == 1 ? area.left() + (area.width() - width) / 2
                                  : area.left();
    p.drawText(QPoint(x, (area.height() - fm.height()) / 2 + fm.ascent()), shown);
    return image;
}

QImage Render(QWidget* viewport) {
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    viewport->render(&image);
    return image;
}

TEST(ReportGridCellDrawing, TextLandsWhereAPlainMeasureAndDrawPutsIt) {
    qv::test::EnsureQApplication();
    const std::vector<TextCase> cases = {
        {"left, fits", "ok", 0, false},
        {"left, elided", "A very long title that does not fit the column", 0, false},
        {"right, number", "$1,234.56", 2, false},
        {"right, elided", "GBP 158.38 and a long note after it", 2, false},
        {"right, trailing blanks", "end   ", 2, false},
        {"centred", "12", 1, false},
        {"centred, kerned pairs", "AVAV To Ta", 1, false},
        {"controls as blanks", "line\tone\ntwo\x7f", 2, false},
        {"controls, left", "a\tb", 0, false},
        {"right to left", QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 42"), 2, false},
        {"bold, right", "Bold 99", 2, true},
        {"bold, elided", "A bold title that is much too long for it", 0, true},
    };
    // A column too narrow for even the ellipsis shows nothing at all.
    for (int width : {120, 10}) {
        SCOPED_TRACE("column width " + std::to_string(width));
        TextGrid grid(cases, width);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        const int h = grid.Core().RowHeight();
        ASSERT_GT(h, 0);
        const QImage image = Render(grid.viewport());
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            const QImage cell = image.copy(0, static_cast<int>(i) * h, width, h);
            const QImage expected = Expected(grid.font(), cases[i], cell.size());
            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < width; ++x)
                    differing += cell.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0);
        }
        if (width == 120)
            qv::test::SaveScreenshot(grid, "ReportGridCellTexts");
    }
}

// Three columns 100 wide, four rows, white cells.
class LinesGrid : public CIGridWnd {
public:
    LinesGrid() {
        for (int i = 0; i < 3; ++i) {
            GridSubItem def;
            def.caption = QString("Column %1").arg(i);
            def.width = 100;
            def.format = HDF_STRING;
            InsertSubItem(i, def);
            ActivateSubItem(i, i, 0, false, 0);
        }
        SetItemCount(4, true);
        resize(420, 240);
    }
    void OnGetItemInfo(CGridItem& cell) override {
        cell.mask |= GIF_BKCOLOR;
        cell.bkColor = GridRgb(255, 255, 255);
    }
};

TEST(ReportGridCellDrawing, GridLinesAndCellFramesAreOnePixelWide) {
    qv::test::EnsureQApplication();
    LinesGrid grid;
    grid.Core().Colors().gridLine = GridRgb(0, 0, 255);
    grid.Core().Colors().background = GridRgb(0, 128, 0);  // where no cell is
    grid.ModifyReportStyle(0, GRS_HGRID);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const int h = grid.Core().RowHeight();
    const QColor blue(0, 0, 255), white(255, 255, 255), green(0, 128, 0), frame(178, 178, 178);
    {
        const QImage image = Render(grid.viewport());
        struct Probe {
            int x, y;
            QColor color;
        };
        const Probe probes[] = {
            {50, h - 1, blue},      {50, h - 2, white},      {50, h, white},        // under row 0
            {150, 4 * h - 1, blue}, {150, 4 * h - 2, white},                        // under the last row
            {0, h / 2, blue},       {1, h / 2, white},                              // left edge
            {299, h / 2, blue},     {298, h / 2, white},     {300, h / 2, green},   // right edge
            {0, 4 * h - 1, blue},   {299, 4 * h - 1, blue},  {0, 4 * h, green},     // ends of the lines
        };
        for (const Probe& p : probes)
            EXPECT_EQ(image.pixelColor(p.x, p.y), p.color) << p.x << "," << p.y << " is " << image.pixelColor(p.x, p.y).name().toStdString();
    }
    // Cell frames: each cell's right column and its top and bottom rows.
    grid.ModifyReportStyle(GRS_HGRID, 0);
    grid.SetFont(&grid.font(), true, true);
    const int fh = grid.Core().RowHeight();
    const QImage image = Render(grid.viewport());
    struct Probe {
        int x, y;
        QColor color;
    };
    const Probe probes[] = {
        {99, fh / 2, frame},  {98, fh / 2, white},   {100, fh / 2, white},  // between columns 0 and 1
        {199, fh / 2, frame}, {299, fh / 2, frame},  {300, fh / 2, green},  // the last column's right
        {50, 0, frame},       {50, 1, white},        {50, fh - 1, frame},   // top and bottom
        {50, fh - 2, white},  {50, fh, frame},       {0, fh / 2, white},    // the next row's top
    };
    for (const Probe& p : probes)
        EXPECT_EQ(image.pixelColor(p.x, p.y), p.color) << p.x << "," << p.y << " is " << image.pixelColor(p.x, p.y).name().toStdString();
}

}  // namespace
