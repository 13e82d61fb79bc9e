// The report grid's optional drawing and header handling in real windows: the
// entry row, preview bands, image blend styles, a tiled background, the focus
// frame, resizing the category header's items, sizing a column by a double
// click on its divider and dragging a column from the chooser onto the header.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTest>

#include "ReportHarnessGrid.h"
#include "controls/ReportCategory.h"
#include "controls/ReportChooser.h"
#include "support/QtTestSupport.h"

namespace {

// Compares only the red, green and blue channels, each within the tolerance, so a blended pixel
// can be off by a unit or two from rounding; with the default 3, rgb(127,0,129) passes for
// rgb(128,0,128).
bool Near(const QColor& actual, const QColor& expected, int tolerance = 3) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Formats a colour as "rgb(r,g,b)" so a failed Near check prints the pixel that was actually
// found.
std::string Describe(const QColor& c) {
    return "rgb(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + ")";
}

void Show(QWidget& widget) {
    widget.show();
    // A failed ASSERT here returns only from this helper; the calling test goes on but is already
    // marked failed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

void SetEntryText(HarnessGrid& grid, int subItem, const QString& text) {
    // Row -1 is the entry row here; the GIF_TEXT mask limits SetItem to the text field, and the
    // assert checks that the grid accepted it.
    CGridItem cell(-1, subItem);
    cell.mask = GIF_TEXT;
    cell.text = text;
    ASSERT_TRUE(grid.SetItem(cell));
}

TEST(ReportGridDrawing, EntryRowBandKeysClicksAndEditing) {
    qv::test::EnsureQApplication();
    // GRS_ENTRYROW puts the entry band between the column header and the rows viewport.
    HarnessGrid grid(GRS_ENTRYROW);
    for (int i = 0; i < 3; ++i) grid.AddRow({QString("Lot %1").arg(i + 1), "seller", QString::number(i * 5)});
    SetEntryText(grid, 0, "Click here to add a lot");
    SetEntryText(grid, 1, "");
    SetEntryText(grid, 2, "");
    Show(grid);
    QWidget* band = grid.EntryBand();
    ASSERT_NE(band, nullptr);
    const int h = grid.Core().RowHeight();
    // The band is one row high plus a kDialogFrame border above and below.
    EXPECT_EQ(band->height(), h + 2 * kDialogFrame);
    // QRect::bottom() is inclusive, so bottom() + 1 being the next widget's top means the band
    // touches the viewport below and the header above with no gap.
    EXPECT_EQ(band->geometry().bottom() + 1, grid.viewport()->geometry().top());
    EXPECT_EQ(band->geometry().top(), grid.GetHeaderWnd()->geometry().bottom() + 1);
    const QImage plain = band->grab().toImage();
    // y = h + kDialogFrame lies under the entry cells, in the lower part of the band, which is
    // painted in the palette's Button colour.
    EXPECT_EQ(plain.pixelColor(60, h + kDialogFrame), grid.palette().color(QPalette::Button));

    // Up from the first row moves into the entry row; the selection stays.
    grid.setFocus();
    // Row 0 is selected before the key so the test can check that entering the entry row keeps
    // that selection.
    grid.SelectItem(0, false, true);
    QTest::keyClick(&grid, Qt::Key_Up);
    // Focus row -1 stands for the entry row.
    EXPECT_EQ(grid.Core().FocusRow(), -1);
    EXPECT_TRUE(grid.IsSelected(0));
    // The dotted frame is checked only when the grid reports keyboard focus, because a test window
    // is not sure to get it.
    if (grid.Core().HasFocus()) {
        // The focused entry row without a focus column wears the dotted frame.
        const QImage framed = band->grab().toImage();
        EXPECT_EQ(framed.pixelColor(0, 0), grid.palette().color(QPalette::Text));
    }
    qv::test::SaveScreenshot(grid, "ReportGridEntryRow");

    // A click picks a cell; a typed letter opens the editor over it in the band.
    QTest::mouseClick(band, Qt::LeftButton, {}, QPoint(110 + 40, h / 2));
    // The entry row's x = 110 + 40 lies in the second shown column, so the click makes column 1
    // the focus column.
    EXPECT_EQ(grid.Core().FocusColumn(), 1);
    // The typed letter starts editing and becomes the editor's whole text, in lower case.
    QTest::keyClick(&grid, Qt::Key_N);
    ASSERT_NE(grid.Edit(), nullptr);
    // The editor is a child of the band, not of the viewport, so it covers the entry cell.
    EXPECT_EQ(grid.Edit()->parentWidget(), band);
    EXPECT_EQ(grid.Edit()->text(), "n");
    qv::test::SaveScreenshot(grid, "ReportGridEntryRowEditing");
    // Return commits: the editor closes and its text is stored in row -1, column 1.
    QTest::keyClick(grid.Edit(), Qt::Key_Return);
    EXPECT_EQ(grid.Editor(), nullptr);
    EXPECT_EQ(grid.Text(-1, 1), "n");
    EXPECT_EQ(grid.Core().StoredCount(), 3);  // the entry row is no stored row

    // A second click on the focus cell opens it; Esc leaves the text alone.
    QTest::mouseClick(band, Qt::LeftButton, {}, QPoint(110 + 60, h / 2));
    // x = 170 is still in column 1, now the focus cell, so this click opens the editor without a
    // key.
    ASSERT_NE(grid.Edit(), nullptr);
    // Esc closes the editor without writing, so the "n" committed earlier stays.
    QTest::keyClick(grid.Edit(), Qt::Key_Escape);
    EXPECT_EQ(grid.Text(-1, 1), "n");

    // Down leaves the entry row for the first row.
    grid.setFocus();
    // The editor held the keyboard focus, so the grid gets it back before Down.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Core().FocusRow(), 0);

    // Grid lines make rows a pixel taller, the band with them.
    grid.ModifyReportStyle(0, GRS_HGRID);
    // GRS_HGRID adds one pixel to each row; the band's height follows because it is one row plus
    // the frame.
    EXPECT_EQ(grid.Core().RowHeight(), h + 1);
    EXPECT_EQ(band->height(), h + 1 + 2 * kDialogFrame);
    EXPECT_EQ(band->geometry().bottom() + 1, grid.viewport()->geometry().top());

    // Without the style the band goes and the rows move up.
    grid.ModifyReportStyle(GRS_ENTRYROW, 0);
    // Removing GRS_ENTRYROW hides the band and the viewport moves up to meet the header.
    EXPECT_FALSE(band->isVisible());
    EXPECT_EQ(grid.viewport()->geometry().top(), grid.GetHeaderWnd()->geometry().bottom() + 1);
    // Without the style, row -1 can no longer be edited.
    EXPECT_FALSE(grid.BeginEdit(-1, 1, 1));
}

TEST(ReportGridDrawing, PreviewBandsAreDrawnByTheOwner) {
    qv::test::EnsureQApplication();
    HarnessGrid grid;
    for (int i = 0; i < 4; ++i) grid.AddRow({QString("Lot %1").arg(i + 1), "seller", "x"});
    // Only row 1 gets a 30-pixel preview band; GIF_PREVIEW makes SetItem take previewHeight.
    CGridItem cell(1, 0);
    cell.mask = GIF_PREVIEW;
    cell.previewHeight = 30;
    grid.SetItem(cell);
    Show(grid);
    // A synchronous repaint so the harness's previews record and the grab show the current state.
    grid.viewport()->repaint();
    const int h = grid.Core().RowHeight();
    const QImage image = grid.viewport()->grab().toImage();
    // The owner was asked to draw a preview for row 1 and for no other row.
    EXPECT_NE(std::find(grid.previews.begin(), grid.previews.end(), 1), grid.previews.end());
    EXPECT_EQ(std::count_if(grid.previews.begin(), grid.previews.end(), [](int r) { return r != 1; }), 0);
    // Row 1 spans y = h to 2h - 1, so its band covers 2h to 2h + 29; with h = 18 that is 36 to 65,
    // and row 2 starts at 66.
    EXPECT_EQ(image.pixelColor(2, 2 * h + 1), grid.previewColor);  // the band under row 1
    EXPECT_EQ(image.pixelColor(2, 2 * h + 29), grid.previewColor);
    EXPECT_NE(image.pixelColor(2, 2 * h + 31), grid.previewColor);  // row 2 below it
    GridRect row2;
    ASSERT_TRUE(grid.Core().GetItemRect(2, 0, row2, 1));
    // Row 2 is pushed down by the whole 30-pixel band.
    EXPECT_EQ(row2.top, 2 * h + 30);
    qv::test::SaveScreenshot(grid, "ReportGridPreview");
}

TEST(ReportGridDrawing, ImageStylesBlendSelectedAndFocusRows) {
    qv::test::EnsureQApplication();
    // A solid red image makes every blend readable channel by channel.
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0));
    // halfBlue matches a half-and-half mix of red and the blue selection colour; quarterWhite
    // matches red moved a quarter of the way to the white background, 0.25 * 255 ≈ 64 on green and
    // blue.
    const QColor pureRed(255, 0, 0), halfBlue(128, 0, 128), quarterWhite(255, 64, 64);
    struct Case {
        int style;
        QColor selected, focused, plain;
    };
    // Style 1 blends the selected row, style 2 the focus row, and style 3 both; unselected,
    // unfocused rows keep the image unchanged in every style.
    const Case cases[] = {
        {0, pureRed, pureRed, pureRed},
        {1, halfBlue, pureRed, pureRed},
        {2, pureRed, quarterWhite, pureRed},
        {3, halfBlue, quarterWhite, pureRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("image style " + std::to_string(c.style));
        // Each style gets a fresh grid, so no selection or focus carries over from the previous
        // case.
        HarnessGrid grid(GRS_SELALWAYS);
        grid.SetImageLists({red});
        // Both selection colours are pure blue and the background white, so the expected blends
        // are the same whether or not the grid has keyboard focus.
        grid.Core().Colors().selection = GridRgb(0, 0, 255);
        grid.Core().Colors().selectionNoFocus = GridRgb(0, 0, 255);
        grid.Core().Colors().background = GridRgb(255, 255, 255);
        for (int i = 0; i < 3; ++i) grid.InsertItem(i, QString("Lot %1").arg(i), 0);
        grid.SetImageStyle(c.style);
        grid.SelectItem(0, false, false);
        grid.SetFocusCell(1, -1);  // row 1 has the focus, row 0 stays selected
        Show(grid);
        grid.viewport()->repaint();
        const QImage image = grid.viewport()->grab().toImage();
        // Samples 8 pixels into the 16-pixel image, past the cell margin, one pixel below the
        // row's vertical middle.
        auto imagePixel = [&](int position) {
            GridRect rect;
            grid.Core().GetItemRect(position, 0, rect, 1);
            return image.pixelColor(rect.left + kCellMargin + 8, (rect.top + rect.bottom) / 2 + 1);
        };
        EXPECT_TRUE(Near(imagePixel(0), c.selected)) << Describe(imagePixel(0));
        EXPECT_TRUE(Near(imagePixel(1), c.focused)) << Describe(imagePixel(1));
        EXPECT_TRUE(Near(imagePixel(2), c.plain)) << Describe(imagePixel(2));
        if (c.style == 3) {
            // Selected and focused: the selection's blend wins.
            grid.SelectItem(1, true, false);
            grid.SetFocusCell(1, -1);
            grid.viewport()->repaint();
            const QImage both = grid.viewport()->grab().toImage();
            GridRect rect;
            grid.Core().GetItemRect(1, 0, rect, 1);
            const QColor pixel = both.pixelColor(rect.left + kCellMargin + 8, (rect.top + rect.bottom) / 2 + 1);
            // halfBlue and not quarterWhite: when a row is both selected and focused, the selected
            // look is used.
            EXPECT_TRUE(Near(pixel, halfBlue)) << Describe(pixel);
            qv::test::SaveScreenshot(grid, "ReportGridImageStyles");
        }
    }
}

TEST(ReportGridDrawing, TheBackgroundTileFollowsTheHorizontalScroll) {
    qv::test::EnsureQApplication();
    // Three 300-pixel columns give a 900-pixel content width, so the grid has room to scroll
    // sideways by 3 and 13 pixels.
    HarnessGrid grid(0, 3);
    for (int sub = 0; sub < 3; ++sub) grid.GetHeaderWnd()->resizeSection(sub, 300);
    ASSERT_EQ(grid.Core().TotalWidth(), 900);
    grid.AddRow({"Lot 1", "a", "b"});
    grid.AddRow({"Lot 2", "a", "b"});
    // Black where exactly one of x and y lies in the tile's first half.
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tile.setPixelColor(x, y, ((x < 4) != (y < 4)) ? Qt::black : Qt::white);
    grid.SetBackgroundImage(QPixmap::fromImage(tile));
    Show(grid);
    // For each scroll offset, compares a 16 x 8 patch below the two rows with the tile shifted by
    // that offset.
    auto check = [&](int scroll) {
        SCOPED_TRACE("scrolled by " + std::to_string(scroll));
        grid.Core().ScrollTo(0, scroll);
        ASSERT_EQ(grid.Core().GetScrollPosition(0), scroll);
        grid.viewport()->repaint();
        const QImage image = grid.viewport()->grab().toImage();
        // Two rows fill 0 to 2h - 1, so 3 row heights down is empty area that only the tile
        // covers.
        const int below = 3 * grid.Core().RowHeight();
        for (int y = below; y < below + 8; ++y)
            for (int x = 0; x < 16; ++x) {
                // The tile moves with the content: pixel x shows tile column (x + scroll) % 8,
                // while y needs no shift; with scroll 3 and x = 0, column 3 is in the first half.
                const bool black = (((x + scroll) % 8) < 4) != ((y % 8) < 4);
                ASSERT_EQ(image.pixelColor(x, y), black ? QColor(Qt::black) : QColor(Qt::white)) << x << "," << y;
            }
        // The cells keep their own background.
        const GridColor back = grid.Core().Colors().background;
        // x = 250 in row 0 lies on a cell, which paints the grid's background colour instead of
        // the tile.
        EXPECT_EQ(image.pixelColor(250, grid.Core().RowHeight() / 2),
                  QColor(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF));
    };
    // Offsets 0, 3 and 13 cover no shift, a shift inside the tile's first half, and one past a
    // whole tile (13 % 8 = 5).
    check(0);
    qv::test::SaveScreenshot(grid, "ReportGridBackground");
    check(3);
    check(13);
}

TEST(ReportGridDrawing, FocusFrameOnlyWithTheFlag) {
    qv::test::EnsureQApplication();
    HarnessGrid grid;
    for (int i = 0; i < 4; ++i) grid.AddRow({QString("Lot %1").arg(i + 1), "seller", "x"});
    grid.SelectItem(1, false, false);
    Show(grid);
    // Row 1's top edge is at one row height, where the frame's top line runs.
    const int top = grid.Core().RowHeight();
    const QColor text = grid.palette().color(QPalette::Text);
    grid.viewport()->repaint();
    // Without the flag, nothing text-coloured is drawn at that corner.
    EXPECT_NE(grid.viewport()->grab().toImage().pixelColor(0, top), text);
    grid.SetFocusRectFlag(true);
    grid.viewport()->repaint();
    const QImage framed = grid.viewport()->grab().toImage();
    EXPECT_EQ(framed.pixelColor(0, top), text);
    // Pixels 0 and 2 are drawn and pixel 1 is skipped, the dotted pattern of the frame.
    EXPECT_NE(framed.pixelColor(1, top), text);  // dotted
    EXPECT_EQ(framed.pixelColor(2, top), text);
    qv::test::SaveScreenshot(grid, "ReportGridFocusFrame");
}

// Sends a mouse event straight to the widget so moves can carry held buttons; a move reports no
// button of its own, press and release report the left one, and pos is widget-local, mapped to
// global for the event.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(ReportGridDrawing, CategoryHeaderItemsResizeAndTheGridFollows) {
    qv::test::EnsureQApplication();
    HarnessGrid grid;
    const char* sellers[] = {"north", "south", "north", "east"};
    for (int i = 0; i < 4; ++i) grid.AddRow({QString("Lot %1").arg(i + 1), sellers[i], "x"});
    // Grouping by column 1 brings up the category header above the column header.
    grid.SetGroupColumn(1, true);
    Show(grid);
    CCategoryHdr* header = grid.GetCategoryHeader();
    ASSERT_NE(header, nullptr);
    const QRect before = header->ItemRect(1);
    // A divider is the first pixel past an item's inclusive right edge.
    const int divider = before.right() + 1;
    EXPECT_EQ(header->DividerAt(divider), 1);
    EXPECT_EQ(header->DividerAt(before.center().x()), -1);
    // Item 0 has no divider, so only item 1 can be resized.
    EXPECT_EQ(header->DividerAt(header->ItemRect(0).right() + 1), -1);  // "Arranged By:" keeps its width
    grid.viewport()->repaint();
    // Cleared so the later check sees only what the drag reports.
    grid.notified.clear();

    SendMouse(header, QEvent::MouseButtonPress, {divider, 5}, Qt::LeftButton);
    SendMouse(header, QEvent::MouseMove, {divider + 40, 5}, Qt::LeftButton);
    // A 40-pixel drag widens item 1 by 40 and moves item 2's left edge by the same amount.
    EXPECT_EQ(header->ItemRect(1).width(), before.width() + 40);
    EXPECT_EQ(header->ItemRect(2).left(), before.right() + 41);
    // A point 30 pixels left of item 1's start would make its width negative; it is held at 10
    // instead.
    SendMouse(header, QEvent::MouseMove, {before.left() - 30, 5}, Qt::LeftButton);
    EXPECT_EQ(header->ItemRect(1).width(), 10);  // never narrower than 10
    SendMouse(header, QEvent::MouseMove, {divider + 20, 5}, Qt::LeftButton);
    SendMouse(header, QEvent::MouseButtonRelease, {divider + 20, 5}, Qt::NoButton);
    // The button was released at divider + 20, so this buttonless move no longer resizes.
    SendMouse(header, QEvent::MouseMove, {divider + 60, 5}, Qt::NoButton);
    EXPECT_EQ(header->ItemRect(1).width(), before.width() + 20);  // the drag ended
    // The column header stays right under the category header after the resize.
    EXPECT_EQ(grid.GetHeaderWnd()->geometry().top(), header->geometry().bottom() + 1);
    grid.viewport()->repaint();
    // The resize reaches the owner as RGN_COLUMNS_CHANGED.
    EXPECT_NE(std::find(grid.notified.begin(), grid.notified.end(), RGN_COLUMNS_CHANGED), grid.notified.end());
    qv::test::SaveScreenshot(grid, "ReportGridCategoryResized");
}

TEST(ReportGridDrawing, DividerDoubleClickSizesTheColumnToItsWidestCell) {
    qv::test::EnsureQApplication();
    HarnessGrid grid;
    const QString longest = "A rather long lot title that needs room";
    grid.AddRow({"Lot 1", "short", "x"});
    grid.AddRow({"Lot 2", longest, "x"});
    grid.AddRow({"Lot 3", "medium text", "x"});
    Show(grid);
    QHeaderView* header = grid.GetHeaderWnd();
    // The last pixel of section 1, so the double click lands on its right divider.
    const int x = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    // Expected width: the widest text, the long title, plus a cell margin on each side; the header
    // section is expected to match the stored width.
    const int expected = 2 * kCellMargin + QFontMetrics(grid.font()).horizontalAdvance(longest);
    EXPECT_EQ(grid.Core().SubItem(1).width, expected);
    EXPECT_EQ(header->sectionSize(1), expected);
    EXPECT_NE(std::find(grid.notified.begin(), grid.notified.end(), RGN_DIVIDER_DBLCLICK), grid.notified.end());
    qv::test::SaveScreenshot(grid, "ReportGridAutoWidth");
}

TEST(ReportGridDrawing, ChooserDragShowsItsImageAndTheDropPlace) {
    qv::test::EnsureQApplication();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* grid = new HarnessGrid(0, 4);
    // Hiding columns 3 and 2 leaves two entries in the chooser: entry 0 is column 2, entry 1 is
    // column 3.
    grid->DeactivateSubItem(3, false);
    grid->DeactivateSubItem(2, false);
    auto* chooser = new CReportSubItemListCtrl(grid, &window);
    layout->addWidget(chooser);
    layout->addWidget(grid, 1);
    window.resize(640, 260);
    Show(window);
    ASSERT_EQ(chooser->count(), 2);
    CReportHeaderCtrl* header = grid->GetHeaderWnd();
    // entry gives the centre of a chooser list entry; onHeader gives a global point at header x,
    // halfway down the header.
    const auto entry = [&](int row) { return chooser->visualItemRect(chooser->item(row)).center(); };
    const auto onHeader = [&](int x) { return header->mapToGlobal(QPoint(x, header->height() / 2)); };

    // The drag image: a header item with the caption, as wide as the list.
    ASSERT_TRUE(chooser->BeginDrag(entry(1)));
    ASSERT_NE(chooser->DragImage(), nullptr);
    EXPECT_TRUE(chooser->DragImage()->isVisible());
    EXPECT_EQ(chooser->DragImage()->Caption(), "Column 3");
    // The drag image is as wide as the chooser list.
    EXPECT_EQ(chooser->DragImage()->width(), chooser->width());

    // Over the header the nearest divider is marked and noted; elsewhere nothing is.
    EXPECT_EQ(chooser->Dragging(onHeader(105)), Qt::DragMoveCursor);
    EXPECT_EQ(header->HotDivider(), 1);
    EXPECT_EQ(chooser->NotedDivider(), 1);
    const QPoint image = chooser->DragImage()->geometry().center();
    // The drag image is centred on the pointer within 2 pixels.
    EXPECT_LE((image - onHeader(105)).manhattanLength(), 2);  // centred on the pointer
    header->repaint();
    qv::test::SaveScreenshot(window, "ReportGridChooserDrag");
    qv::test::SaveScreenshot(*chooser->DragImage(), "ReportGridChooserDragImage");
    // (600, 250) is near the window's bottom-right corner, off the header, so the cursor is
    // forbidden and the mark is cleared.
    EXPECT_EQ(chooser->Dragging(window.mapToGlobal(QPoint(600, 250))), Qt::ForbiddenCursor);
    EXPECT_EQ(header->HotDivider(), -1);
    // Back over the chooser the move cursor returns, but no divider is noted.
    EXPECT_EQ(chooser->Dragging(chooser->mapToGlobal(entry(0))), Qt::DragMoveCursor);
    EXPECT_EQ(chooser->NotedDivider(), -1);

    // Let go away from the header: nothing is shown, the look is gone.
    chooser->Dropped();
    // The last point was over the chooser, so the drop inserts nothing and the drag image is
    // removed.
    EXPECT_EQ(chooser->DragImage(), nullptr);
    EXPECT_EQ(grid->Core().ShownSubItems(), (std::vector<int>{0, 1}));

    // Cancelled: the mark goes, nothing is shown.
    ASSERT_TRUE(chooser->BeginDrag(entry(1)));
    // At x = 215 the nearest divider is 2.
    chooser->Dragging(onHeader(215));
    EXPECT_EQ(header->HotDivider(), 2);
    chooser->CancelDrag();
    EXPECT_EQ(header->HotDivider(), -1);
    EXPECT_EQ(chooser->DragImage(), nullptr);
    EXPECT_EQ(grid->Core().ShownSubItems(), (std::vector<int>{0, 1}));

    // With the mouse: pressed on the entry, moved to the first divider, let go there.
    const QPoint start = entry(0);
    // Pressing on entry 0 starts dragging column 2.
    QTest::mousePress(chooser->viewport(), Qt::LeftButton, {}, start);
    ASSERT_EQ(chooser->DraggedSubItem(), 2);
    const QPoint target = chooser->viewport()->mapFromGlobal(onHeader(112));
    SendMouse(chooser->viewport(), QEvent::MouseMove, target, Qt::LeftButton);
    EXPECT_EQ(header->HotDivider(), 1);
    // Letting go at divider 1 inserts column 2 between columns 0 and 1, clears the mark and takes
    // the entry out of the chooser.
    SendMouse(chooser->viewport(), QEvent::MouseButtonRelease, target, Qt::NoButton);
    EXPECT_EQ(grid->Core().ShownSubItems(), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(header->HotDivider(), -1);
    EXPECT_EQ(chooser->DragImage(), nullptr);
    EXPECT_EQ(chooser->count(), 1);
}

}  // namespace
