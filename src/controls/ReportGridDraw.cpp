// The optional drawing of the report grid: check boxes and radio marks, group
// caption bands with their buttons, tree buttons and the empty-list text.
#include <QPainter>
#include <QPainterPath>

#include "controls/ReportGrid.h"

namespace {

// Paints the report grid's optional decorations with QPainter and the widget palette: check and
// radio marks, group caption bands with a fold button and a bottom rule, tree buttons, the
// empty-list text, a solid or tiled background, a dotted focus frame and the raised strip under
// the entry row. Each method takes a GridRect from the core and turns it into a QRect where
// needed. DrawGroupBand calls DrawRowStart, then draws its caption, then calls DrawRowEnd, in that
// order. DrawCheck returns the width it took, and DrawRowStart and DrawTreeButton return the x
// after their button. The setters store a value and then trigger a repaint.
QRect ToRect(const GridRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Blends a toward b per channel by step/steps in integer arithmetic, truncating toward zero. Step
// 0 gives a and step == steps gives b. For example, red 255 toward 0 at step 8 of 32 gives 255 +
// (-2040 / 32) = 255 - 63 = 192. Alpha is not carried over.
QColor Mix(const QColor& a, const QColor& b, int step, int steps) {
    auto channel = [&](int x, int y) { return x + (y - x) * step / steps; };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

}  // namespace

// The mark is the row height less two pixels, never below 8: a 20-pixel row gives 18 and a 6-pixel
// row gives 8.
int CReportCtrl::CheckSize() const {
    return std::max(8, core_.RowHeight() - 2);
}

// Returns the horizontal space the mark takes, or 0 when nothing is drawn or reserved.
int CReportCtrl::DrawCheck(QPainter& painter, const GridRect& rect, const CGridItem& cell) {
    const int size = CheckSize();
    // A cell without a mark still reserves the mark's width when its sub-item has HDF_CHECKROOM.
    // An out-of-range sub-item reserves nothing.
    if (!(cell.mask & GIF_CHECK)) {
        const bool room = cell.subItem >= 0 && cell.subItem < core_.SubItemCount() &&
                          (core_.SubItem(cell.subItem).format & HDF_CHECKROOM);
        return room ? size : 0;
    }
    // A cell whose width is not above the mark size draws nothing and reports 0.
    if (rect.Width() <= size)
        return 0;
    // The value is a bit set: 0x1 draws a tick or dot, 0x2 a red cross, and 0x4 makes the mark
    // round. Anything outside 0..7 becomes 0, an empty box.
    const int check = (cell.check >= 0 && cell.check <= 7) ? cell.check : 0;
    // The box sits flush with the left edge and is centred vertically.
    const QRect box(rect.left, rect.top + (rect.Height() - size) / 2, size, size);
    const bool radio = (check & 0x4) != 0;
    painter.save();
    // With antialiasing off, the square frame and the pixel-sized strokes land on whole pixels.
    // save and restore keep the caller's painter state intact.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPalette& pal = palette();
    painter.setPen(pal.color(QPalette::Dark));
    painter.setBrush(pal.color(QPalette::Base));
    if (radio)
        painter.drawEllipse(box.adjusted(0, 0, -1, -1));
    else
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    if (check & 0x1) {
        painter.setPen(QPen(pal.color(QPalette::Text), 2));
        if (radio) {
            painter.setBrush(pal.color(QPalette::Text));
            // The dot radius is a fifth of the size, e.g. 3 for an 18-pixel mark.
            painter.drawEllipse(box.center(), size / 5, size / 5);
        } else {
            QPainterPath tick;
            // The tick's three points are fractions of the size, so the tick scales with the row
            // height.
            tick.moveTo(box.left() + size * 0.2, box.top() + size * 0.5);
            tick.lineTo(box.left() + size * 0.42, box.top() + size * 0.72);
            tick.lineTo(box.left() + size * 0.8, box.top() + size * 0.28);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        }
    }
    if (check & 0x2) {
        // The cross is inset by one pixel, and for a round mark it is moved one pixel right.
        const QRect inner = box.adjusted(1, 1, -1, -1).translated(radio ? 1 : 0, 0);
        painter.setPen(QPen(QColor(255, 0, 0), 2));
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.drawLine(inner.bottomLeft(), inner.topRight());
    }
    painter.restore();
    return size;
}

// Returns the x where content can start: the right edge of the button square, which begins 2
// pixels in from the band's left.
int CReportCtrl::DrawRowStart(QPainter& painter, const GridRect& band, bool collapsed) {
    const QColor back = palette().color(QPalette::Base);
    const QColor face = palette().color(QPalette::Button);
    // 64 strips from the background at the edges to the face colour in the middle.
    const int width = std::max(1, band.Width());
    for (int i = 0; i < 64; ++i) {
        // Strip edges come from integer division of the whole width, so the 64 strips tile the
        // band without gaps. For width 100, strip 0 covers 0..1 and strip 1 covers 1..3.
        const int left = band.left + width * i / 64;
        const int right = band.left + width * (i + 1) / 64;
        // step rises 0..31 over the left half and falls back over the right half. With 32 steps,
        // the middle strips reach 31/32 of the face colour.
        const int step = i < 32 ? i : 63 - i;
        painter.fillRect(QRect(left, band.top, right - left, band.Height()), Mix(back, face, step, 32));
    }
    const int h = band.Height();
    // The button is a band-high square inset 2 on each side, so a 20-pixel band gives a 16-pixel
    // button.
    const QRect button = QRect(band.left + 2, band.top, h, h).adjusted(2, 2, -2, -2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.setBrush(face);
    painter.drawRoundedRect(button, 2, 2);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor bar = palette().color(QPalette::Dark);
    const QPoint c = button.center();
    // arm is half the button less 2, never below 2. The horizontal bar is always drawn; the
    // vertical bar is added only when collapsed, making a plus for folded and a minus for open.
    const int arm = std::max(2, button.width() / 2 - 2);
    painter.fillRect(QRect(c.x() - arm, c.y() - 1, 2 * arm + 1, 2), bar);
    if (collapsed)
        painter.fillRect(QRect(c.x() - 1, c.y() - arm, 2, 2 * arm + 1), bar);
    painter.restore();
    return band.left + h + 2;
}

void CReportCtrl::DrawRowEnd(QPainter& painter, const GridRect& band) {
    // The one-pixel rule lies on the band's last pixel row, in the shadow colour.
    painter.fillRect(QRect(band.left, band.bottom - 1, band.Width(), 1), palette().color(QPalette::Shadow));
}

// Draws a fixed 9-by-9 box centred half the row height in from the left, with a 7-by-7 inner fill
// and a 5-pixel minus or plus. Returns the x after a row-high square.
int CReportCtrl::DrawTreeButton(QPainter& painter, const GridRect& rect, bool collapsed) {
    const int h = rect.Height();
    const QPoint c(rect.left + h / 2, rect.top + h / 2);
    painter.fillRect(QRect(c.x() - 4, c.y() - 4, 9, 9), palette().color(QPalette::Dark));
    painter.fillRect(QRect(c.x() - 3, c.y() - 3, 7, 7), palette().color(QPalette::Base));
    const QColor text = palette().color(QPalette::Text);
    painter.fillRect(QRect(c.x() - 2, c.y(), 5, 1), text);
    if (collapsed)
        painter.fillRect(QRect(c.x(), c.y() - 2, 1, 5), text);
    return rect.left + h;
}

void CReportCtrl::DrawGroupBand(QPainter& painter, const GridRect& band, const QString& caption, bool collapsed) {
    // The gradient and button come first, the caption goes over them from the x DrawRowStart
    // returns, and the rule comes last so nothing covers it.
    const int left = DrawRowStart(painter, band, collapsed);
    painter.save();
    painter.setFont(boldFont_);
    painter.setPen(palette().color(QPalette::Text));
    // The caption width leaves kCellMargin at the right and is clamped to 0. The caption is elided
    // to fit that width.
    const QRect text(left, band.top, std::max(0, band.right - left - kCellMargin), band.Height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
    painter.restore();
    DrawRowEnd(painter, band);
}

// Centres the text in both directions, cut with an ellipsis to the rect's width.
void CReportCtrl::DrawEmptyText(QPainter& painter, const GridRect& rect, const QString& text) {
    painter.save();
    painter.setPen(palette().color(QPalette::Text));
    const QRect r = ToRect(rect);
    painter.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
    painter.restore();
}

void CReportCtrl::SetEmptyText(const QString& text) {
    core_.SetEmptyText(text);
    // Only the viewport is repainted, not the whole control.
    viewport()->update();
}

void CReportCtrl::SetImageStyle(int style) {
    // Styles are clamped to 0..3, so 5 becomes 3 and -1 becomes 0.
    imageStyle_ = std::clamp(style, 0, 3);
    InvalidateAll();
}

void CReportCtrl::SetBackgroundImage(const QPixmap& tile) {
    // A null or zero-sized pixmap makes DrawBackground use the solid colour instead.
    backgroundTile_ = tile;
    InvalidateAll();
}

void CReportCtrl::DrawBackground(QPainter& painter, const GridRect& rect, GridColor color) {
    const QRect area = ToRect(rect);
    if (backgroundTile_.isNull() || backgroundTile_.width() < 1 || backgroundTile_.height() < 1) {
        // GridColor holds red in the low byte, green in the next byte and blue in the third; the
        // top byte is ignored.
        painter.fillRect(area, QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
        return;
    }
    // Tile columns line up with the horizontal scroll position, tile rows with
    // the top of the rows area; nothing is drawn outside the rows area.
    const QRect target = area.intersected(QRect(QPoint(0, 0), viewport()->size()));
    if (target.isEmpty())
        return;
    const int w = backgroundTile_.width(), h = backgroundTile_.height();
    const int scroll = core_.GetScrollPosition(0);
    // Offsets are wrapped into 0..size-1 even for negative values. With tile width 32, left 10 and
    // scroll 100, the x offset is 110 % 32 = 14. A top of -5 with height 32 gives (-5 % 32 + 32) %
    // 32 = 27.
    const QPoint offset(((target.left() + scroll) % w + w) % w, (target.top() % h + h) % h);
    painter.drawTiledPixmap(target, backgroundTile_, offset);
}

void CReportCtrl::DrawFocusRect(QPainter& painter, const GridRect& rect) {
    // Frames under 2 pixels in either direction are skipped.
    if (rect.Width() < 2 || rect.Height() < 2)
        return;
    // A dotted frame: every other pixel along the edges.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    const QColor color = palette().color(QPalette::Text);
    // The right and bottom lines lie one pixel inside rect.right and rect.bottom.
    const int right = rect.right - 1, bottom = rect.bottom - 1;
    for (int x = rect.left; x <= right; x += 2) {
        painter.fillRect(x, rect.top, 1, 1, color);
        painter.fillRect(x, bottom, 1, 1, color);
    }
    for (int y = rect.top; y <= bottom; y += 2) {
        painter.fillRect(rect.left, y, 1, 1, color);
        painter.fillRect(right, y, 1, 1, color);
    }
    painter.restore();
}

void CReportCtrl::DrawEntryStrip(QPainter& painter, const GridRect& strip) {
    const QRect r = ToRect(strip);
    // An empty strip draws nothing.
    if (r.isEmpty())
        return;
    const QPalette& pal = palette();
    painter.fillRect(r, pal.color(QPalette::Button));
    // Raised: light on the top and left, dark shadow on the bottom and right.
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), pal.color(QPalette::Light));
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), pal.color(QPalette::Light));
    // QRect::bottom() and right() are the last pixels inside r, so the shadow lines cover the
    // final row and column and overdraw the ends of the light lines.
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), pal.color(QPalette::Shadow));
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), pal.color(QPalette::Shadow));
}
