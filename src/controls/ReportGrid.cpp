/*
 * Joins the grid core held in core_ to Qt. CReportCtrl is a scroll area whose viewport the core
 * paints through GridPainter. Its header is a QHeaderView fed by GridHeaderModel, and its keys,
 * mouse events, header signals and scroll bars become core calls. The core calls back through
 * InvalidateRect, ScrollChanged, HeaderChanged and GroupingChanged, which push its state into the
 * header and scroll bars. The syncing_ flag marks the grid's own writes to those widgets so their
 * signals are not fed back, and LayoutHeader stacks the bands above the viewport before laying out
 * the core.
 */
#include "controls/ReportGrid.h"

#include "controls/ReportCategory.h"
#include "controls/ReportEntryBand.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

namespace {

// Cell texts are drawn from at most this many characters.
constexpr int kCellTextLimit = 511;

// GridColor keeps red in the low byte, then green, then blue, so 0x0000FF is pure red.
QColor ToQColor(GridColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

GridColor FromQColor(const QColor& c) {
    return GridRgb(c.red(), c.green(), c.blue());
}

QRect ToQRect(const GridRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Uses the low two bits of a format: 1 is centred, 2 is right-aligned, and 0 or 3 is left-aligned.
Qt::Alignment CellAlignment(uint32_t format) {
    switch (format & 3) {
        case 1:
            return Qt::AlignHCenter;
        case 2:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

// Control characters (line breaks, tabs) show as blanks; the text is copied
// only when it has one.
QString Printable(const QString& text) {
    // Counts code points below 0x20 and DEL (0x7F) as control characters.
    const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(text.begin(), text.end(), control))
        return text;
    QString shown = text;
    for (QChar& c : shown)
        if (control(c))
            c = QLatin1Char(' ');
    return shown;
}

// A line of text shaped once, then measured and drawn from that one shaping.
class ShapedLine {
public:
    // The painter's device gives the layout that device's resolution, so measured widths match
    // what is drawn.
    ShapedLine(const QPainter& p, const QString& text) : layout_(text, p.font(), p.device()) {
        QTextOption option;
        option.setTextDirection(p.layoutDirection());
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout_.setTextOption(option);
        layout_.setCacheEnabled(true);  // otherwise the glyphs are dropped when the layout ends
        layout_.beginLayout();
        line_ = layout_.createLine();
        layout_.endLayout();
    }
    // Returns the rounded advance of the single line, in pixels.
    int Width() const { return qRound(line_.horizontalAdvance()); }
    // Draws with the baseline at y.
    void Draw(QPainter& p, int x, int y) const { line_.draw(&p, QPointF(x, y - line_.ascent())); }

private:
    QTextLayout layout_;
    QTextLine line_;
};

// One line of plain text, vertically centred, with an ellipsis when it does not
// fit. Control characters (line breaks, tabs) show as blanks.
void DrawLine(QPainter& p, const QRect& r, const QString& text, Qt::Alignment align) {
    if (r.width() <= 0 || r.height() <= 0 || text.isEmpty())
        return;
    QString shown = Printable(text);
    const QFontMetrics fm = p.fontMetrics();
    // This baseline centres one font height in r. For r 20 high and a font 14 high with ascent 11,
    // y = top + 3 + 11.
    const int y = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
    // A left-aligned text that surely fits needs no measuring.
    const bool left = !(align & (Qt::AlignRight | Qt::AlignHCenter));
    // Every character is at most maxWidth wide, so 10 characters with maxWidth 12 surely fit a
    // 120-pixel cell without shaping. qint64 keeps the product of a long text from overflowing.
    if (left && static_cast<qint64>(shown.size()) * fm.maxWidth() <= r.width()) {
        p.drawText(QPoint(r.left(), y), shown);
        return;
    }
    // Using optional lets an elided text be shaped again in the same storage.
    std::optional<ShapedLine> line(std::in_place, p, shown);
    int width = line->Width();
    if (width > r.width()) {
        // Elision measures with the font metrics, and the elided text is then shaped again so its
        // real width places right-aligned and centred text.
        shown = fm.elidedText(shown, Qt::ElideRight, r.width());
        line.emplace(p, shown);
        width = line->Width();
    }
    int x = r.left();
    if (align & Qt::AlignRight)
        x = r.left() + r.width() - width;
    else if (align & Qt::AlignHCenter)
        x = r.left() + (r.width() - width) / 2;
    line->Draw(p, x, y);
}

// Word-wrapped text from the top of r, as many whole lines as fit, the last one
// ending in an ellipsis when text is left over.
void DrawWrapped(QPainter& p, const QRect& r, const QString& text, Qt::Alignment align) {
    const QFontMetrics fm = p.fontMetrics();
    // The max(1, …) keeps a zero font height from dividing by zero.
    const int lineHeight = std::max(1, fm.height());
    const int maxLines = std::max(1, r.height() / lineHeight);
    QTextLayout layout(text, p.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> lines;
    layout.beginLayout();
    // Layout stops one line after the last line that fits, which is enough to know that text is
    // left over.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(r.width());
        lines.emplace_back(line.textStart(), line.textLength());
        if (static_cast<int>(lines.size()) > maxLines)
            break;
    }
    layout.endLayout();
    const int shown = std::min(static_cast<int>(lines.size()), maxLines);
    for (int i = 0; i < shown; ++i) {
        const bool last = i == maxLines - 1 && static_cast<int>(lines.size()) > maxLines;
        const QString piece =
            last ? text.mid(lines[i].first) : text.mid(lines[i].first, lines[i].second).trimmed();
        DrawLine(p, QRect(r.left(), r.top() + i * lineHeight, r.width(), lineHeight), piece, align);
    }
}

}  // namespace

// ---------------------------------------------------------------- header

class GridHeaderModel : public QAbstractTableModel {
public:
    GridHeaderModel(CReportCtrl* grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}
    // There are no rows. The model exists only so the header view has one section per column
    // definition, shown or not.
    int rowCount(const QModelIndex& = {}) const override { return 0; }
    int columnCount(const QModelIndex& = {}) const override { return grid_->Core().SubItemCount(); }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        const ReportGridCore& core = grid_->Core();
        if (orientation != Qt::Horizontal || section < 0 || section >= core.SubItemCount())
            return {};
        const GridSubItem& def = core.SubItem(section);
        switch (role) {
            case Qt::DisplayRole:
                // A caption shows only with HDF_STRING, and an image only with HDF_IMAGE and a
                // pixmap present in the grid's list.
                return (def.format & HDF_STRING) ? QVariant(def.caption) : QVariant();
            case Qt::DecorationRole:
                if (def.format & HDF_IMAGE)
                    if (const QPixmap* pix = grid_->Image(def.image))
                        return *pix;
                return {};
            case Qt::ToolTipRole:
                if (def.format & HDF_SORT_HINT)
                    return QStringLiteral("Sort by: %1").arg(def.caption);
                return {};
            case Qt::TextAlignmentRole: {
                const uint32_t just = def.format & 3;
                return static_cast<int>((just == HDF_RIGHT    ? Qt::AlignRight
                                         : just == HDF_CENTER ? Qt::AlignHCenter
                                                              : Qt::AlignLeft) |
                                        Qt::AlignVCenter);
            }
            default:
                return {};
        }
    }
    // A reset makes the header recount its sections, for example after a definition is inserted.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // Signals every section, as after the image list changes. With no columns the range is 0..0.
    void Changed() { emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1)); }

private:
    CReportCtrl* grid_;
};

CReportHeaderCtrl::CReportHeaderCtrl(CReportCtrl* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
    // Sections are movable, so dragging a header reorders the columns, and OnSectionMoved then
    // reports the new order to the core.
    setSectionsMovable(true);
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setHighlightSections(false);
    setMinimumSectionSize(kMinColumnWidth);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CReportHeaderCtrl::mousePressEvent(QMouseEvent* event) {
    const int logical = logicalIndexAt(event->position().toPoint());
    pressOnImage_ = false;
    if (logical >= 0) {
        const int x = event->position().toPoint().x() - sectionViewportPosition(logical);
        // A press counts as on the image when it lands within two margins, the image width (at
        // least 16) and 4 pixels from the section's left edge. OnSectionClicked passes this flag
        // to the core.
        pressOnImage_ = x < 2 * kCellMargin + std::max(16, grid_->Core().ImageWidth()) + 4;
    }
    QHeaderView::mousePressEvent(event);
}

void CReportHeaderCtrl::SetHotDivider(int divider) {
    // Returns early when the divider is unchanged, so a drag moving within one divider does not
    // repaint the header on every move.
    if (divider == hotDivider_)
        return;
    hotDivider_ = divider;
    viewport()->update();
}

int CReportHeaderCtrl::DividerAt(const QPoint& point) const {
    const ReportGridCore& core = grid_->Core();
    // Shifts the header point by the horizontal scroll to get a content x.
    const int x = point.x() + core.GetScrollPosition(0);
    int best = 0;
    int bestDistance = std::abs(x);
    // Divider 0 is at x 0, and divider pos is at ColumnLeft(pos). If those lefts are 100 and 180
    // and x is 150, divider 2 (30 away) beats divider 1 (50 away). On a tie the lower divider is
    // kept.
    for (int pos = 1; pos <= core.ShownCount(); ++pos) {
        const int distance = std::abs(core.ColumnLeft(pos) - x);
        if (distance < bestDistance) {
            best = pos;
            bestDistance = distance;
        }
    }
    return best;
}

void CReportHeaderCtrl::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    if (hotDivider_ < 0)
        return;
    // The drop place: a bar on the divider with a small arrow above and below it.
    const int x = grid_->Core().ColumnLeft(hotDivider_) - grid_->Core().GetScrollPosition(0);
    QPainter painter(viewport());
    const QColor color = palette().color(QPalette::Highlight);
    const int h = viewport()->height();
    painter.fillRect(QRect(x - 1, 0, 2, h), color);
    // Draws four rows narrowing from 8 pixels to 2, going down from the top edge and up from the
    // bottom edge.
    for (int i = 0; i < 4; ++i) {
        painter.fillRect(QRect(x - 4 + i, i, 8 - 2 * i, 1), color);
        painter.fillRect(QRect(x - 4 + i, h - 1 - i, 8 - 2 * i, 1), color);
    }
}

void CReportHeaderCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const int logical = logicalIndexAt(event->pos());
    // The header's own menu is replaced. The core gets the logical column (-1 off any section) and
    // the screen point.
    grid_->core_.OnHeaderRightClick(logical, event->globalPos().x(), event->globalPos().y());
    event->accept();
}

// ---------------------------------------------------------------- painting

class GridPainter : public IReportPainter {
public:
    // A GridPainter lasts for one paint and holds a reference to that paint event's painter.
    GridPainter(CReportCtrl* grid, QPainter& p) : grid_(grid), p_(p) {}
    void FillRect(const GridRect& rect, GridColor color) override {
        p_.fillRect(ToQRect(rect), ToQColor(color));
    }
    // Grid lines are one pixel wide and end one pixel before their end point:
    // a one-pixel fill, which costs far less than a pen's line.
    void DrawLine(int x1, int y1, int x2, int y2, GridColor color) override {
        // Only straight lines are drawn. x1 == x2 gives a vertical line; anything else gives a
        // horizontal line at y1. A zero length still fills one pixel.
        if (x1 == x2)
            p_.fillRect(QRect(x1, y1, 1, std::max(1, y2 - y1)), ToQColor(color));
        else
            p_.fillRect(QRect(x1, y1, std::max(1, x2 - x1), 1), ToQColor(color));
    }
    void DrawCell(const GridRect& rect, const CGridItem& cell, GridColor background,
                  GridColor text) override {
        const bool frame = grid_->core_.CellFrame();
        // The background is remembered for DrawImage, whose selection blend mixes toward it.
        grid_->cellBackground_ = background;
        p_.fillRect(ToQRect(rect), ToQColor(background));
        if (frame) {
            // The frame's right side is this cell's last column; its left side
            // is the cell before it's.
            const QColor line(178, 178, 178);
            // For a cell spanning left 100 to right 200, the frame runs from x 99 to 199, and its
            // bottom line sits at bottom - 1.
            const int left = rect.left - 1, right = rect.right - 1, h = rect.Height();
            p_.fillRect(QRect(left, rect.top, right - left + 1, 1), line);
            p_.fillRect(QRect(left, rect.bottom - 1, right - left + 1, 1), line);
            p_.fillRect(QRect(left, rect.top, 1, h), line);
            p_.fillRect(QRect(right, rect.top, 1, h), line);
        }
        if (cell.state & GIS_FRAMED) {
            // With a cell frame, the framed rectangle moves one pixel left so it sits on the
            // frame's left side.
            const int shift = frame ? 1 : 0;
            p_.setPen(Qt::black);
            p_.setBrush(Qt::NoBrush);
            p_.drawRect(QRect(rect.left - shift, rect.top, rect.Width() - 1, rect.Height() - 2));
        }
        GridRect content = rect;
        if (cell.indent > 0) {
            // A tree row: indented by its depth, its button in the last step of the indent.
            const int step = rect.Height();
            // Indent 1 is the top level, with only the button step. Indent 3 in a 20-pixel row
            // moves the content 40 pixels, puts the button in the next 20, and starts the text at
            // 60.
            content.left += (cell.indent - 1) * step;
            if (cell.state & (GIS_COLLAPSED | GIS_EXPANDED))
                grid_->DrawTreeButton(p_, {content.left, rect.top, content.left + step, rect.bottom},
                                      (cell.state & GIS_COLLAPSED) != 0);
            content.left += step;
        }
        content.left += kCellMargin + (frame ? 1 : 0);
        content.right -= kCellMargin + (frame ? 1 : 0);
        SetTextPen(text);
        // An owner-drawn cell falls back to the normal drawing when OnCellDraw returns false.
        if ((cell.state & GIS_OWNERDRAW) && grid_->OnCellDraw(p_, content, cell))
            return;
        grid_->DrawSubItem(p_, content, cell);
    }
    void DrawGroupCaption(const GridRect& band, const QString& caption, bool collapsed) override {
        grid_->DrawGroupBand(p_, band, caption, collapsed);
    }
    void DrawEmptyText(const GridRect& rect, const QString& text) override {
        grid_->DrawEmptyText(p_, rect, text);
    }
    void DrawBackground(const GridRect& rect, GridColor color) override {
        grid_->DrawBackground(p_, rect, color);
    }
    void DrawPreview(const GridRect& band, const CGridItem& row) override {
        p_.save();
        p_.setClipRect(ToQRect(band));
        grid_->OnPreviewDraw(p_, band, row);
        p_.restore();
    }
    void DrawFocusRect(const GridRect& rect) override { grid_->DrawFocusRect(p_, rect); }
    void DrawEntryStrip(const GridRect& strip) override { grid_->DrawEntryStrip(p_, strip); }

private:
    // One pen per text colour: setting the pen the painter already holds
    // costs nothing, a new one per cell would.
    void SetTextPen(GridColor color) {
        if (color != textPenColor_) {
            textPen_ = QPen(ToQColor(color));
            textPenColor_ = color;
        }
        p_.setPen(textPen_);
    }

    CReportCtrl* grid_;
    QPainter& p_;
    QPen textPen_;
    GridColor textPenColor_ = kNoColor;
};

// ---------------------------------------------------------------- the grid

CReportCtrl::CReportCtrl(QWidget* parent) : QAbstractScrollArea(parent), core_(this, this) {
    header_ = new CReportHeaderCtrl(this);
    headerModel_ = new GridHeaderModel(this, this);
    // The model supplies one section per definition, and the signals below turn the user's header
    // changes into core calls.
    header_->setModel(headerModel_);
    connect(header_, &QHeaderView::sectionResized, this,
            [this](int l, int o, int n) { OnSectionResized(l, o, n); });
    connect(header_, &QHeaderView::sectionMoved, this,
            [this](int l, int o, int n) { OnSectionMoved(l, o, n); });
    connect(header_, &QHeaderView::sectionClicked, this, [this](int l) { OnSectionClicked(l); });
    connect(header_, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int l) { OnDividerDoubleClicked(l); });
    // Scroll bar values set by SyncScrollBars come with syncing_ set and are not sent back. Only
    // the user's scrolls move the core's top row.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncing_)
            core_.ScrollTo(1, v);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { OnHScrollValue(v); });
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // With an opaque viewport Qt does not clear the exposed area first, so PaintRows has to cover
    // every pixel of it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tooltip_.SetMaxWidth(350);
    // Sets the system's lines per wheel notch; wheelEvent reads this again on each turn so a
    // changed setting applies.
    core_.SetWheelLines(QApplication::wheelScrollLines());
    ResetColors();
    // Passing the widget's own font fills in the bold font, the header font and the core's row
    // metrics.
    SetFont(&font(), false, false);
    LayoutHeader();
}

CReportCtrl::~CReportCtrl() {
    // The core loses its owner and view pointers first, as the widget is being destroyed.
    core_.SetOwner(nullptr);
    core_.SetView(nullptr);
}

int CReportCtrl::InsertSubItem(int index, const GridSubItem& definition) {
    const int result = core_.InsertSubItem(index, definition);
    // The header needs a section for the new definition before SyncHeader sets widths, visibility
    // and order.
    headerModel_->Reset();
    SyncHeader();
    return result;
}

int CReportCtrl::ActivateSubItem(int subItem, int order, intptr_t value, bool refresh, int width) {
    return core_.ActivateSubItem(subItem, order, value, refresh, width);
}

int CReportCtrl::DeactivateSubItem(int subItem, bool keepSort) {
    return core_.DeactivateSubItem(subItem, keepSort);
}

int CReportCtrl::DeactivateAllSubItems() {
    return core_.DeactivateAllSubItems();
}

int CReportCtrl::ModifyReportStyle(uint32_t remove, uint32_t add) {
    const int result = core_.ModifyReportStyle(remove, add);
    // Grid lines change the row height, and with it the entry row's band.
    if (((remove | add) & (GRS_ENTRYROW | GRS_NOHEADER)) || (band_ && ((remove | add) & GRS_HGRID)))
        LayoutHeader();
    return result;
}

intptr_t CReportCtrl::SetItemCount(int count, bool scrollTop) {
    return core_.SetItemCount(count, scrollTop);
}

void CReportCtrl::SetFont(const QFont* font, bool cellFrame, bool redraw) {
    // A null font leaves font_ as it is and passes zero height and leading to the core, along with
    // the frame flag.
    if (!font) {
        core_.SetFont(0, 0, cellFrame, redraw);
        return;
    }
    font_ = *font;
    boldFont_ = font_;
    boldFont_.setWeight(QFont::Bold);
    QWidget::setFont(font_);
    header_->setFont(font_);
    const QFontMetrics fm(font_);
    // Passes the row metrics from the font: its height and its leading, never below 0.
    core_.SetFont(fm.height(), std::max(0, fm.leading()), cellFrame, redraw);
    LayoutHeader();
}

bool CReportCtrl::SetImageLists(const std::vector<QPixmap>& images) {
    images_ = images;
    QSize size;
    // The first non-null pixmap sets the size for all images, in device-independent pixels, so a
    // 32×32 pixmap at ratio 2 counts as 16×16. With none, the size stays invalid (-1×-1).
    for (const QPixmap& pix : images_)
        if (!pix.isNull()) {
            size = pix.size() / pix.devicePixelRatio();
            break;
        }
    const bool ok = core_.SetImageSize(size.width(), size.height());
    // The header's images may have changed along with the list.
    headerModel_->Changed();
    return ok;
}

const QPixmap* CReportCtrl::Image(int index) const {
    // An index out of range or an empty pixmap gives null, which draws no image.
    if (index < 0 || index >= static_cast<int>(images_.size()) || images_[index].isNull())
        return nullptr;
    return &images_[index];
}

void CReportCtrl::SetBackgroundColor(GridColor color) {
    core_.Colors().background = color;
    viewport()->update();
}

void CReportCtrl::UnlockUpdate() {
    core_.UnlockUpdate();
    // Repaints only once the core reports no lock left.
    if (!core_.IsUpdateLocked())
        viewport()->update();
}

void CReportCtrl::RecalcLayout() {
    LayoutHeader();
}

int CReportCtrl::RedrawItems(const std::vector<int>& rows) {
    for (int row : rows) core_.RedrawItem(row, -2);
    // Returns the number of rows passed in, not how many were redrawn.
    return static_cast<int>(rows.size());
}

const CPicture* CReportCtrl::GetPicture(const QString& path, QSize bound) {
    return pictures_.GetPicture(path, bound);
}

void CReportCtrl::ResetColors() {
    const QPalette& pal = palette();
    GridColors& c = core_.Colors();
    // The inactive highlight colours serve while the grid lacks focus. Grid lines and the face
    // both take the button colour.
    c.selection = FromQColor(pal.color(QPalette::Active, QPalette::Highlight));
    c.selectionNoFocus = FromQColor(pal.color(QPalette::Inactive, QPalette::Highlight));
    c.text = FromQColor(pal.color(QPalette::Active, QPalette::WindowText));
    c.selectionText = FromQColor(pal.color(QPalette::Active, QPalette::HighlightedText));
    c.selectionTextNoFocus = FromQColor(pal.color(QPalette::Inactive, QPalette::HighlightedText));
    c.gridLine = FromQColor(pal.color(QPalette::Active, QPalette::Button));
    c.face = c.gridLine;
}

// ---------------------------------------------------------------- view callbacks

void CReportCtrl::InvalidateRect(const GridRect& rect) {
    viewport()->update(ToQRect(rect));
}

void CReportCtrl::InvalidateAll() {
    viewport()->update();
    // The entry row lives in its own band widget outside the viewport, so it needs a repaint of
    // its own.
    InvalidateEntryRow();
}

void CReportCtrl::UpdateNow() {}

void CReportCtrl::ScrollChanged() {
    SyncScrollBars();
    // Moves the header with the horizontal scroll so sections stay above their columns.
    header_->setOffset(core_.GetScrollPosition(0));
    InvalidateEntryRow();
}

void CReportCtrl::HeaderChanged() {
    SyncHeader();
}

void CReportCtrl::GroupingChanged() {
    // The category header is made the first time a group column appears and is kept afterwards;
    // LayoutHeader reserves its height.
    if (core_.GroupColumn() >= 0 && !category_)
        category_ = new CCategoryHdr(this);
    LayoutHeader();
    if (category_)
        category_->update();
}

void CReportCtrl::SyncHeader() {
    // The model is reset only when the section count is out of step; the loops below then restore
    // visibility, widths and order.
    if (header_->count() != core_.SubItemCount())
        headerModel_->Reset();
    // While this is set, the sectionResized and sectionMoved signals raised below are not reported
    // to the core as user changes.
    syncing_ = true;
    const std::vector<int> shown = core_.ShownSubItems();
    for (int sub = 0; sub < core_.SubItemCount(); ++sub) {
        const bool visible = core_.IsShown(sub);
        header_->setSectionHidden(sub, !visible);
        if (visible && header_->sectionSize(sub) != core_.SubItem(sub).width)
            header_->resizeSection(sub, core_.SubItem(sub).width);
    }
    // Places the shown columns at visual positions 0, 1 and so on, in order. Each move shifts only
    // sections at or after pos, so those already placed stay put and hidden sections end up after
    // all shown ones.
    for (int pos = 0; pos < static_cast<int>(shown.size()); ++pos) {
        const int from = header_->visualIndex(shown[pos]);
        if (from != pos && from >= 0)
            header_->moveSection(from, pos);
    }
    const int sort = core_.SortSubItem();
    // The sort indicator follows the core's sort column, and -1 hides it.
    header_->setSortIndicatorShown(sort >= 0);
    header_->setSortIndicator(sort, core_.SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    syncing_ = false;
    SyncScrollBars();
    viewport()->update();
}

void CReportCtrl::SyncScrollBars() {
    syncing_ = true;
    QScrollBar* v = verticalScrollBar();
    // The vertical bar counts rows and the horizontal bar counts pixels; both ranges and values
    // come from the core.
    v->setRange(0, core_.MaxTopRow());
    v->setPageStep(std::max(1, core_.RowsPerPage(true)));
    v->setSingleStep(1);
    v->setValue(core_.GetTopRow());
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, core_.MaxHScroll());
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, viewport()->width() / 8));
    h->setValue(core_.GetScrollPosition(0));
    syncing_ = false;
}

void CReportCtrl::LayoutHeader() {
    const bool hidden = (core_.Style() & GRS_NOHEADER) != 0;
    // Takes the header height from its size hint, or 0 when GRS_NOHEADER hides it.
    const int height = hidden ? 0 : header_->sizeHint().height();
    // The category header, while it exists, sits above the column header; the
    // entry row's band below it.
    const int categoryHeight = category_ ? (hidden ? 22 : height + 2) : 0;
    const int bandHeight = core_.EntryBandHeight();
    if (bandHeight > 0 && !band_)
        band_ = new ReportEntryBand(this);
    // The viewport is pushed down by the three heights, and the bands sit in the gap, placed from
    // its geometry read afterwards. With category 26, header 24 and band 20, the margin is 70; the
    // header starts 44 above the viewport, the band 20 above it and the category header 70 above
    // it.
    setViewportMargins(0, categoryHeight + height + bandHeight, 0, 0);
    header_->setVisible(!hidden);
    const QRect vg = viewport()->geometry();
    header_->setGeometry(vg.left(), vg.top() - height - bandHeight, vg.width(), height);
    if (band_) {
        band_->setGeometry(vg.left(), vg.top() - bandHeight, vg.width(), bandHeight);
        // The band, once made, is kept and only hidden when the core asks for no band height.
        band_->setVisible(bandHeight > 0);
    }
    if (category_) {
        category_->setGeometry(vg.left(), vg.top() - height - bandHeight - categoryHeight, vg.width(),
                               categoryHeight);
        category_->show();
    }
    // The core is laid out for the viewport's size before the header offset and the scroll bars
    // are read from it.
    core_.Layout(vg.width(), vg.height());
    header_->setOffset(core_.GetScrollPosition(0));
    SyncScrollBars();
}

void CReportCtrl::OnSectionResized(int logical, int, int newSize) {
    // Resizes the grid makes itself are ignored.
    if (syncing_)
        return;
    const int kept = core_.OnHeaderResized(logical, newSize);
    // The core may keep a width other than the one dragged. The header is then set back to that
    // width without the change being reported again.
    if (kept != newSize) {
        syncing_ = true;
        header_->resizeSection(logical, kept);
        syncing_ = false;
    }
    SyncScrollBars();
}

void CReportCtrl::OnSectionMoved(int, int, int) {
    if (syncing_)
        return;
    std::vector<int> shown;
    // Collects the visible sections in display order as logical indices, which are the definition
    // indices, and hands the whole order to the core.
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        if (!header_->isSectionHidden(logical))
            shown.push_back(logical);
    }
    core_.OnHeaderReordered(shown);
}

void CReportCtrl::OnSectionClicked(int logical) {
    // Reads the cursor's screen position, because the click signal carries no point.
    const QPoint global = QCursor::pos();
    core_.OnHeaderClick(logical, header_->pressOnImage_, global.x(), global.y());
    // The header may have moved its own indicator; the grid's marker is the one shown.
    SyncHeader();
}

void CReportCtrl::OnHScrollValue(int value) {
    if (syncing_)
        return;
    core_.ScrollTo(0, value);
}

// ---------------------------------------------------------------- events

int CReportCtrl::Modifiers(Qt::KeyboardModifiers mods) {
    // Only Shift and Control reach the core; Alt and Meta are dropped.
    return ((mods & Qt::ShiftModifier) ? MK_SHIFT : 0) | ((mods & Qt::ControlModifier) ? MK_CONTROL : 0);
}

bool CReportCtrl::event(QEvent* event) {
    // Enter is offered to the owner first; a dialog's default button gets it otherwise.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Accepting the override makes Enter arrive here as a key press, where keyPressEvent
            // maps it to VK_RETURN.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool CReportCtrl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        GridRect area;
        // A tip shows only with GRS_CELLTIPS set and a tip found by the core under the point, and
        // it is bound to that cell area. Otherwise an open tip is hidden. The event is consumed
        // either way, so Qt's own tooltip never shows.
        if ((core_.Style() & GRS_CELLTIPS) && core_.CellToolTip(help->pos().x(), help->pos().y(), text, area))
            tooltip_.Show(help->globalPos(), text, viewport(), ToQRect(area));
        else
            CQvToolTip::Hide();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CReportCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(font_);
    GridPainter gridPainter(this, painter);
    core_.SetEditorOpen(!editor_.isNull());  // an owner's editor may have gone by itself
    const QRect r = event->rect();
    // Hands the exposed rectangle to the core as left, top, right, bottom, with right and bottom
    // one past the last pixel.
    core_.PaintRows(gridPainter, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
}

void CReportCtrl::PaintEntryBand(QPainter& painter, const QRect& area) {
    painter.setFont(font_);
    painter.fillRect(area, ToQColor(core_.Colors().background));
    core_.SetEditorOpen(!editor_.isNull());
    GridPainter gridPainter(this, painter);
    // Uses the band's width when the band exists, and otherwise the area's width.
    core_.PaintEntryRow(gridPainter, band_ ? band_->width() : area.right() + 1);
}

void CReportCtrl::OnDividerDoubleClicked(int logical) {
    // An open editor is ended before the column width changes.
    if (editor_)
        EndEdit(true, nullptr);
    const QFontMetrics normal(font_), bold(boldFont_);
    // The core measures each text through this callback, using the normal or bold metrics on the
    // same first 511 characters that are drawn, together with the check box size.
    core_.OnDividerDblClick(
        logical,
        [&](const QString& text, bool isBold) {
            return (isBold ? bold : normal).horizontalAdvance(text.left(kCellTextLimit));
        },
        CheckSize());
}

void CReportCtrl::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    LayoutHeader();
}

void CReportCtrl::keyPressEvent(QKeyEvent* event) {
    int vk;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            vk = VK_RETURN;
            break;
        case Qt::Key_Escape:
            vk = VK_ESCAPE;
            break;
        case Qt::Key_Space:
            vk = VK_SPACE;
            break;
        case Qt::Key_PageUp:
            vk = VK_PRIOR;
            break;
        case Qt::Key_PageDown:
            vk = VK_NEXT;
            break;
        case Qt::Key_End:
            vk = VK_END;
            break;
        case Qt::Key_Home:
            vk = VK_HOME;
            break;
        case Qt::Key_Left:
            vk = VK_LEFT;
            break;
        case Qt::Key_Up:
            vk = VK_UP;
            break;
        case Qt::Key_Right:
            vk = VK_RIGHT;
            break;
        case Qt::Key_Down:
            vk = VK_DOWN;
            break;
        default:
            // Other keys reach the core offset by 0x10000 from their Qt key code.
            vk = 0x10000 + event->key();
            break;
    }
    // A key the core does not take may still start typing into the focused cell. Only a key that
    // neither one uses is ignored, and it then goes on to the parent widget.
    if (core_.KeyDown(vk, Modifiers(event->modifiers())) || TypeIntoFocusCell(event))
        event->accept();
    else
        event->ignore();
}

void CReportCtrl::mousePressEvent(QMouseEvent* event) {
    // Any button press gives the grid the keyboard focus first.
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // A left click ends an open edit, then the core handles the click. If the core reports a
        // second click on the cell that already had the focus, that cell's edit begins with key 1.
        if (editor_)
            EndEdit(true, nullptr);
        core_.LButtonDown(pos.x(), pos.y(), Modifiers(event->modifiers()));
        if (core_.SecondClickOnFocusCell())
            BeginEdit(core_.FocusRow(), core_.FocusColumn(), 1);
    }
    else if (event->button() == Qt::RightButton)
        core_.RButtonDown(pos.x(), pos.y(), Modifiers(event->modifiers()));
}

void CReportCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    core_.LButtonDblClk(pos.x(), pos.y(), Modifiers(event->modifiers()));
}

void CReportCtrl::wheelEvent(QWheelEvent* event) {
    core_.SetWheelLines(QApplication::wheelScrollLines());
    // Passes the vertical angle delta to the core as it is.
    core_.Wheel(event->angleDelta().y());
    event->accept();
}

void CReportCtrl::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    core_.SetHasFocus(true);
}

void CReportCtrl::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    core_.SetHasFocus(false);
}

void CReportCtrl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        ResetColors();
    else if (event->type() == QEvent::EnabledChange)
        core_.ModifyReportStyle(isEnabled() ? GRS_DISABLED : 0, isEnabled() ? 0 : GRS_DISABLED);
    QAbstractScrollArea::changeEvent(event);
}

// ---------------------------------------------------------------- drawing steps

int CReportCtrl::DrawSubItem(QPainter& painter, GridRect rect, const CGridItem& cell) {
    // In picture view, a cell with a picture shows only that picture.
    if (core_.GetPictureView()) {
        DrawPicture(painter, rect, cell);
        if (cell.mask & GIF_PICTURE)
            return 0;
    }
    const int used = DrawImage(painter, rect, cell);
    // Each part that draws moves the text right by its width plus a margin. A cell flagged with an
    // image or check that draws nothing for it shows nothing further.
    if (used > 0)
        rect.left += used + kCellMargin;
    else if (cell.mask & GIF_IMAGE)
        return 0;
    const int check = DrawCheck(painter, rect, cell);
    if (check > 0)
        rect.left += check + kCellMargin;
    else if (cell.mask & GIF_CHECK)
        return 0;
    return core_.GetPictureView() ? DrawTextPicture(painter, rect, cell)
                                  : DrawTextSingle(painter, rect, cell);
}

int CReportCtrl::DrawImage(QPainter& painter, const GridRect& rect, const CGridItem& cell) {
    if (!(cell.mask & GIF_IMAGE) || cell.image < 0 || rect.Width() <= 0)
        return 0;
    const int w = core_.ImageWidth(), h = core_.ImageHeight();
    // Centres the image vertically, one pixel low. For a 20-pixel row and a 16-pixel image, top =
    // rect.top + 10 - 8 + 1 = rect.top + 3.
    const int top = rect.top + rect.Height() / 2 - h / 2 + 1;
    // The target is cut to the cell width in narrow columns.
    const QRect target(rect.left, top, std::min(w, rect.Width()), h);
    // The image style's blend wins over the cell's own (25% or 50% with white).
    QColor blend = Qt::white;
    double amount = (cell.state & GIS_BLEND25) ? 0.25 : (cell.state & GIS_BLEND50) ? 0.5 : 0.0;
    // With style bit 1, a selected cell's image is mixed half toward the background DrawCell
    // recorded. With bit 2, the focused cell's image is mixed a quarter toward the grid
    // background.
    if ((imageStyle_ & 1) && (cell.state & GIS_SELECTED) && cellBackground_ >= 0) {
        blend = ToQColor(cellBackground_);
        amount = 0.5;
    } else if ((imageStyle_ & 2) && (cell.state & GIS_FOCUSED)) {
        blend = ToQColor(core_.Colors().background);
        amount = 0.25;
    }
    auto draw = [&](const QPixmap* pix, double share) {
        if (!pix)
            return;
        // The source width is in device pixels, so a clipped image shows its left part at any
        // pixel ratio.
        const QRect source(0, 0, static_cast<int>(target.width() * pix->devicePixelRatio()), pix->height());
        if (share <= 0) {
            painter.drawPixmap(target.topLeft(), *pix, source);
            return;
        }
        QPixmap shown = pix->copy(source);
        {  // the blend is finished before the copy is drawn
            QPainter mix(&shown);
            // SourceAtop paints the blend colour only over opaque pixels, so transparent parts
            // stay transparent.
            mix.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            mix.setOpacity(share);
            mix.fillRect(shown.rect(), blend);
        }
        painter.drawPixmap(target.topLeft(), shown);
    };
    draw(Image(cell.image), amount);
    if (cell.mask & GIF_OVERLAY)
        draw(Image(cell.overlay), 0.0);
    // Returns the full image width even when the target was clipped, so the text starts after the
    // whole image.
    return w;
}

int CReportCtrl::DrawTextSingle(QPainter& painter, const GridRect& rect, const CGridItem& cell) {
    if (rect.Width() <= 0 || !(cell.mask & GIF_TEXT))
        return 0;
    // The painter holds the normal font for the whole paint; only bold cells change it.
    if (cell.bold)
        painter.setFont(boldFont_);
    DrawLine(painter, ToQRect(rect), cell.text.left(kCellTextLimit), CellAlignment(cell.format));
    // Restores the normal font for the cells that follow.
    if (cell.bold)
        painter.setFont(font_);
    // Always returns 0; DrawSubItem only passes this value on.
    return 0;
}

int CReportCtrl::DrawTextPicture(QPainter& painter, const GridRect& rect, const CGridItem& cell) {
    if (rect.Width() <= 0 || !(cell.mask & GIF_TEXT))
        return 0;
    const bool wrap = (cell.format & GIF_WRAP) != 0;
    const Qt::Alignment align = CellAlignment(cell.format);
    painter.setFont(cell.bold ? boldFont_ : font_);
    const QFontMetrics fm = painter.fontMetrics();
    const QString text = cell.text.left(kCellTextLimit);
    const int H = std::max(1, fm.height());
    const int width = rect.Width();
    // k counts the extra lines (text2, text3) reserved under the main text, each one line height
    // plus 2 pixels.
    const int k = (cell.text2.isEmpty() ? 0 : 1) + (cell.text3.isEmpty() ? 0 : 1);
    // With the cell 60 high, H 14 and both extra texts present, the main area ends 32 pixels above
    // the cell bottom.
    const int areaBottom = rect.bottom - k * (H + 2);
    auto span = [&](int top, int bottom) { return QRect(rect.left, top, width, bottom - top); };
    // Only a wrapping text is measured here; a single line is measured where it is drawn.
    const int W = wrap ? fm.horizontalAdvance(text) : 0;
    if (!wrap) {
        DrawLine(painter, span(rect.top, areaBottom), text, align);
    } else if (W <= width) {
        // A wrapping text that fits on one line sits at the bottom of the top share of the cell;
        // with k 1, that is the top half.
        if (k > 0) {
            const int part = (rect.bottom - rect.top) / (k + 1);
            const QRect r = span(rect.top, rect.top + part);
            painter.drawText(r, static_cast<int>(align | Qt::AlignBottom | Qt::TextSingleLine), text);
        } else {
            DrawLine(painter, span(rect.top, rect.bottom), text, align);
        }
    } else {
        // Estimates the line count from the width, so W 250 in a 100-pixel column gives 3 lines.
        const int lines = W / width + 1;
        // t is the spare space above and below that centres those lines in the main area; a
        // negative value means they do not all fit.
        const int t = (areaBottom - lines * H - rect.top) / 2;
        if (t >= 0) {
            DrawWrapped(painter, span(rect.top + t, areaBottom - t), text, align);
        } else {
            // n is the number of whole lines that fit the main area. With one line or none, the
            // text is drawn as a single elided line.
            const int n = (areaBottom - rect.top) / H;
            if (n <= 1)
                DrawLine(painter, span(rect.top, areaBottom), text, align);
            else if (k == 0)
                DrawWrapped(painter, span(rect.top, areaBottom), text, align);
            else {
                // t2 is half the space left in the cell after k extra lines and n text lines,
                // never below 0, and moves the wrapped block down by that much.
                const int t2 = std::max(0, (rect.bottom - rect.top - k * H - n * H) / 2);
                DrawWrapped(painter, span(rect.top + t2, rect.top + n * H), text, align);
            }
        }
    }
    // The extra lines start 2 pixels below the main area. text2 takes the rest of the cell when
    // text3 is empty, and otherwise one line height.
    int y = areaBottom + 2;
    if (!cell.text2.isEmpty()) {
        const int bottom = cell.text3.isEmpty() ? rect.bottom - 2 : y + H;
        DrawLine(painter, span(y, bottom), cell.text2.left(kCellTextLimit), align);
        y = bottom + 2;
    }
    if (!cell.text3.isEmpty())
        DrawLine(painter, span(y, rect.bottom - 2), cell.text3.left(kCellTextLimit), align);
    // The painter keeps the normal font for the next cell.
    painter.setFont(font_);
    // Returns the measured width of a wrapping text, clamped to the column, or 0 for a single
    // line.
    return std::clamp(W, 0, width);
}

int CReportCtrl::DrawPicture(QPainter& painter, const GridRect& rect, const CGridItem& cell) {
    if (!(cell.mask & GIF_PICTURE) || rect.Width() <= 0)
        return 0;
    // The cell text is the picture's path. The bound is the cell less one pixel above and below,
    // and at least 1 pixel high.
    if (const CPicture* picture = GetPicture(cell.text, QSize(rect.Width(), std::max(1, rect.Height() - 2))))
        picture->DrawFit(&painter, rect.left, rect.top + 1, rect.right, rect.bottom - 1);
    // Always returns 0; DrawSubItem decides by GIF_PICTURE, not by this value.
    return 0;
}
