// The entry row of the report grid (GRS_ENTRYROW): row -1, drawn in a band
// between the header and the rows, focused by Up from the first row or by a
// click, and edited like any cell.
#include <algorithm>

#include "controls/ReportGridCore.h"

// Lays out, paints, hit-tests and focuses the entry row, which the core treats as row -1.
// GetEntryCellRect gives each cell a one-row-high rectangle at y 0, shifted by the horizontal
// scroll. PaintEntryRow and HitTestEntryRow both walk the shown columns through it. A click runs
// HitTestEntryRow, sets the focus column and the second-click flag, calls FocusEntryRow, and then
// sends the click notification.
bool ReportGridCore::GetEntryCellRect(int columnPosition, GridRect& rect) const {
    if (!HasEntryRow() || columnPosition < 0 || columnPosition >= ShownCount())
        return false;
    // A column starting at 200 with a scroll of 50 is placed at x 150.
    rect.left = ColumnLeft(columnPosition) - hScroll_;
    rect.right = rect.left + defs_[ColumnPositionToSubItem(columnPosition)].width;
    rect.top = 0;
    rect.bottom = rowHeight_;
    return true;
}

void ReportGridCore::PaintEntryRow(IReportPainter& painter, int width) {
    if (!HasEntryRow())
        return;
    const GridColor background = (style_ & GRS_DISABLED) ? colors_.face : colors_.background;
    const int rowLeft = -hScroll_;
    const int rowRight = rowLeft + totalWidth_;
    const uint32_t state = focusRow_ == -1 ? GIS_FOCUSED : 0;
    for (int pos = 0; pos < ShownCount(); ++pos) {
        GridRect rect;
        GetEntryCellRect(pos, rect);
        // Cells wholly outside 0..width are skipped.
        if (rect.right <= 0 || rect.left >= width)
            continue;
        CGridItem cell(-1, ColumnPositionToSubItem(pos));
        // A cell the core cannot read is painted as an empty default cell.
        if (!GetItem(cell))
            cell = CGridItem(-1, ColumnPositionToSubItem(pos));
        // Stored focus and selection bits are dropped; only row focus on the entry row marks its
        // cells as focused.
        cell.state = (cell.state & ~(GIS_FOCUSED | GIS_SELECTED)) | state;
        cell.indent = 0;
        GridColor back, text;
        StoredCellColors(cell, -1, pos, back, text);
        painter.DrawCell(rect, cell, back, text);
    }
    // Space right of the last column gets the background colour, starting from 0 when the row is
    // scrolled off to the left.
    if (rowRight < width)
        painter.DrawBackground({std::max(0, rowRight), 0, width, rowHeight_}, background);
    // The strip lies just under the row and is 2 * kDialogFrame high.
    painter.DrawEntryStrip({0, rowHeight_, width, rowHeight_ + 2 * kDialogFrame});
    // The whole-row frame is drawn only when the entry row has focus, no cell is focused and no
    // editor is open.
    if (hasFocus_ && !editorOpen_ && focusRow_ == -1 && focusColumn_ < 0)
        painter.DrawFocusRect({rowLeft, 0, std::max(rowRight, width), rowHeight_});
}

bool ReportGridCore::HitTestEntryRow(int x, int y, ReportHitTest& hit) const {
    hit.pointX = x;
    hit.pointY = y;
    hit.hitFlags = GHT_NOWHERE;
    hit.item = -2;
    hit.subItem = -1;
    hit.position = -2;
    hit.columnPosition = -1;
    hit.rect = {};
    // hit is reset to nowhere first, so a false return still leaves it defined. Any y inside the
    // row returns true with item and position -1, even when x misses every cell.
    if (!HasEntryRow() || y < 0 || y >= rowHeight_)
        return false;
    hit.item = -1;
    hit.position = -1;
    for (int pos = 0; pos < ShownCount(); ++pos) {
        GridRect rect;
        GetEntryCellRect(pos, rect);
        if (x < rect.left || x >= rect.right)
            continue;
        hit.subItem = ColumnPositionToSubItem(pos);
        hit.columnPosition = pos;
        hit.rect = rect;
        // A cell not yet stored is hit-tested as a default cell.
        CGridItem cell = entryRow_.cells.size() > static_cast<size_t>(hit.subItem) ? entryRow_.cells[hit.subItem]
                                                                                    : CGridItem();
        hit.hitFlags = CellHitFlags(cell, x, rect.left, rect.right);
        break;
    }
    return true;
}

void ReportGridCore::EntryRowClick(int x, int y, int modifiers) {
    ReportHitTest hit;
    if (!HitTestEntryRow(x, y, hit))
        return;
    const int oldFocusColumn = focusColumn_;
    const bool wasFocused = focusRow_ == -1;
    // In the entry row a click picks the cell, with or without the cell-focus style.
    focusColumn_ = (hit.columnPosition >= 0 && !(defs_[hit.subItem].format & HDF_NOFOCUS)) ? hit.columnPosition : -1;
    // The flag is set only when the entry row already had focus and the same focusable cell is
    // clicked again.
    secondClick_ = wasFocused && focusColumn_ >= 0 && focusColumn_ == oldFocusColumn;
    FocusEntryRow();
    NotifyHit(RGN_CLICK, modifiers, hit);
}

// Repaints the old focus row and the entry row; does nothing when the grid has no entry row.
void ReportGridCore::FocusEntryRow() {
    if (!HasEntryRow())
        return;
    if (focusRow_ >= 0)
        InvalidateRow(focusRow_);
    focusRow_ = -1;
    InvalidateRow(-1);
}
