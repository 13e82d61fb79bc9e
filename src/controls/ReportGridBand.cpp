// The entry row's band of the report grid: painting it, clicks into it and the
// editor placed over one of its cells.
#include <QMouseEvent>
#include <QPainter>

#include "controls/ReportEntryBand.h"
#include "controls/ReportGrid.h"

// The band is a child of the grid that never takes keyboard focus. Clicks on it hand focus to the
// grid instead (see EntryBandPressed). WA_OpaquePaintEvent stops Qt from clearing the background
// first, so PaintEntryBand has to fill the whole rectangle it is given.
ReportEntryBand::ReportEntryBand(CReportCtrl* grid) : QWidget(grid), grid_(grid) {
    setObjectName(QStringLiteral("entryRow"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

// Painting is delegated to the grid, and only the damaged rectangle is passed on.
void ReportEntryBand::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    grid_->PaintEntryBand(painter, event->rect());
}

void ReportEntryBand::mousePressEvent(QMouseEvent* event) {
    grid_->EntryBandPressed(event);
}

QWidget* CReportCtrl::EntryBand() const {
    return band_;
}

void CReportCtrl::InvalidateEntryRow() {
    if (band_)
        band_->update();
}

// Focus goes to the grid on any button, but only a left press changes anything. An open editor is
// ended before the click moves the focus cell. A second left click on the already focused cell
// opens an editor on row -1, the entry row, in the focused column.
void CReportCtrl::EntryBandPressed(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    if (editor_)
        EndEdit(true, nullptr);
    const QPoint pos = event->position().toPoint();
    core_.EntryRowClick(pos.x(), pos.y(), Modifiers(event->modifiers()));
    if (core_.SecondClickOnFocusCell())
        BeginEdit(-1, core_.FocusColumn(), 1);
}

// A non-negative position places the editor in the viewport, over the cell's text part (part 3). A
// negative position places it over the entry row, inside the band. Both subtract the same margins:
// with margin m and an image of width w, a cell spanning 100..200 keeps 100+m+w+m..200-m. False
// means the text part has no width left.
bool CReportCtrl::EditorPlace(int position, int columnPosition, int subItem, QWidget*& parent, GridRect& area) {
    if (position >= 0) {
        parent = viewport();
        return core_.GetCellPartRect(position, subItem, area, 3);
    }
    // The entry row: its band holds the editor.
    if (!band_ || !core_.GetEntryCellRect(columnPosition, area))
        return false;
    CGridItem cell(-1, subItem);
    core_.GetItem(cell);
    area.left += kCellMargin + ((cell.mask & GIF_IMAGE) ? core_.ImageWidth() + kCellMargin : 0);
    area.right -= kCellMargin;
    parent = band_;
    return area.right >= area.left;
}
