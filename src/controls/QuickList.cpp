/*
 * Draws a virtual table whose cells the owner supplies on demand. The Model holds only the row
 * count, column captions and alignments. Whenever a cell's text, look or hit areas are needed,
 * GetItemInfo resets the shared info_ record, sets its position and selection, and lets the
 * owner's FillItemInfo fill the rest. QuickListDelegate paints each cell from that record in check
 * box, image and text areas laid out by CheckBoxRect, ImageRect and TextRect, with colours chosen
 * by QuickListBackground and QuickListTextColor. Mouse tracking keeps hotRow_ on the row under the
 * pointer, and tooltips and clicks reach the same record through HitTest.
 */
#include "controls/QuickList.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

// Unpacks a GridColor with red in the low byte, green in the next and blue in the third: 0x0000FF
// gives pure red and 0xFF0000 pure blue. Any higher byte is ignored.
QColor FromGrid(GridColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// An own colour equal to QL_DEFAULT_COLOR falls back to the palette colour passed in; every other
// value is unpacked.
QColor Pick(GridColor own, const QColor& system) {
    return own == QL_DEFAULT_COLOR ? system : FromGrid(own);
}

}  // namespace

// Unselected cells, or callers that ask to ignore selection, get the cell's own background or the
// palette's Base. Selected cells use selBkColor while the list has focus and selBkColorNoFocus
// otherwise. With hotSelection, the default for either is the palette's Link colour instead of
// Highlight or Button.
QColor QuickListBackground(const QuickListItemInfo& info, bool ignoreSelection, const QuickListLook& look,
                           const QPalette& palette) {
    if (ignoreSelection || !info.selected)
        return Pick(info.bkColor, palette.color(QPalette::Base));
    if (look.listHasFocus)
        return Pick(info.selBkColor, info.hotSelection
                                         ? palette.color(QPalette::Link)
                                         : palette.color(QPalette::Active, QPalette::Highlight));
    return Pick(info.selBkColorNoFocus,
                info.hotSelection ? palette.color(QPalette::Link) : palette.color(QPalette::Button));
}

// Priority runs from selected (unless ignored) to hot row to plain, so a selected cell in the hot
// row still gets the selected colour.
QColor QuickListTextColor(const QuickListItemInfo& info, bool ignoreSelection, const QuickListLook& look,
                          const QPalette& palette) {
    if (info.selected && !ignoreSelection)
        return Pick(info.selTextColor, look.listHasFocus
                                           ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                           : palette.color(QPalette::WindowText));
    if (look.hotRow)
        return Pick(info.hotTextColor, palette.color(QPalette::Link));
    return Pick(info.textColor, palette.color(QPalette::WindowText));
}

// checkState is read only when the cell has a check box, so a set QL_CHECKED bit without
// hasCheckBox still reports 0.
int QuickListStateImage(const QuickListItemInfo& info) {
    if (!info.hasCheckBox)
        return 0;
    return (info.checkState & QL_CHECKED) ? 2 : 1;
}

// ---------------------------------------------------------------- model and delegate

class CQuickList::Model : public QAbstractTableModel {
public:
    Model(CQuickList* list) : QAbstractTableModel(list), list_(list) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(captions.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // Only the text comes from the model; colours, fonts and images are read from the full
        // record by the delegate.
        if (role == Qt::DisplayRole)
            return list_->GetItemInfo(index.row(), index.column(), nullptr).text;
        return {};
    }
    // The bounds check keeps captions and aligns from being indexed out of range.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return captions[section];
        // An aligns value of 2 maps to right and 1 to centre; anything else maps to left, always
        // centred vertically.
        if (role == Qt::TextAlignmentRole)
            return static_cast<int>((aligns[section] == 2   ? Qt::AlignRight
                                     : aligns[section] == 1 ? Qt::AlignHCenter
                                                            : Qt::AlignLeft) |
                                    Qt::AlignVCenter);
        return {};
    }
    // A model reset makes the selection model drop its selection; negative counts become zero.
    void SetRows(int count) {
        beginResetModel();
        rows = std::max(0, count);
        endResetModel();
    }
    // Growing goes by insertion: going from 5 to 8 rows announces rows 5 to 7 only.
    void GrowRows(int count) {
        if (count <= rows) {
            SetRows(count);
            return;
        }
        beginInsertRows({}, rows, count - 1);
        rows = count;
        endInsertRows();
    }
    // Out-of-range positions are clamped, so inserting at 10 in a 3-column model appends at index
    // 3. captions and aligns stay the same length, which headerData and GetColumnAlignment rely
    // on.
    void Insert(int index, const QString& caption, int align) {
        index = std::clamp(index, 0, columnCount());
        beginInsertColumns({}, index, index);
        captions.insert(captions.begin() + index, caption);
        aligns.insert(aligns.begin() + index, align);
        endInsertColumns();
    }

    int rows = 0;
    std::vector<QString> captions;
    std::vector<int> aligns;  // 0 left, 1 centre, 2 right

private:
    CQuickList* list_;
};

class QuickListDelegate : public QStyledItemDelegate {
public:
    explicit QuickListDelegate(CQuickList* list) : QStyledItemDelegate(list), list_(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CQuickList* list_;
};

void QuickListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QuickListItemInfo info = list_->GetItemInfo(index.row(), index.column(), nullptr);
    const QPalette& pal = option.palette;
    QuickListLook look;
    look.listHasFocus = list_->hasFocus();
    // hotRow_ is private; the friend declaration lets the delegate read it.
    look.hotRow = index.row() == list_->hotRow_;
    const QRect cell = option.rect;
    // Saved and clipped so that the font, pen and clip changes below stay inside this cell and end
    // at restore.
    p->save();
    p->setClipRect(cell);
    const QRect check = list_->CheckBoxRect(cell, info);
    // The check box area gets its own background. With checkNoSelection, which defaults to true,
    // it keeps the unselected colour even on a selected row.
    if (info.hasCheckBox) {
        p->fillRect(QRect(cell.left(), cell.top(), check.right() - cell.left() + 1, cell.height()),
                    QuickListBackground(info, info.checkNoSelection || info.noSelectionColors, look, pal));
        QStyleOptionButton box;
        box.rect = check.adjusted(2, 2, -2, -2);
        box.state =
            QStyle::State_Enabled | ((info.checkState & QL_CHECKED) ? QStyle::State_On : QStyle::State_Off);
        list_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, list_);
    }
    const QRect image = list_->ImageRect(cell, info);
    if (!image.isEmpty()) {
        const QColor bg =
            QuickListBackground(info, info.imageNoSelection || info.noSelectionColors, look, pal);
        // The filled band runs from the end of the check box, or the cell's left edge, to the
        // image's right edge, so it covers the margin left of a centred image.
        p->fillRect(QRect(cell.left(), cell.top(), image.right() - cell.left() + 1, cell.height())
                        .intersected(cell)
                        .adjusted(check.isEmpty() ? 0 : check.right() - cell.left() + 1, 0, 0, 0),
                    bg);
        // QPixmap is implicitly shared, so tinting this copy for a selected cell leaves the
        // owner's image list unchanged.
        QPixmap pix = (*info.imageList)[info.image];
        if (info.selected && !info.noSelectionColors && info.imageSelectedStyle != 0) {
            QPainter blend(&pix);
            blend.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            blend.setOpacity(0.5);
            blend.fillRect(pix.rect(), QuickListBackground(info, false, look, pal));
        }
        // Only the top-left part of the pixmap that ImageRect left room for is drawn: a larger
        // image is cropped, not scaled.
        p->drawPixmap(image.topLeft(), pix, QRect(0, 0, image.width(), image.height()));
    }
    const QRect text = list_->TextRect(cell, info);
    // The text background shows selection colours only in full-row-select mode and when the record
    // allows them; otherwise it keeps the cell's plain background.
    const bool ignore = !(list_->IsFullRowSelect() && !info.noSelectionColors);
    p->fillRect(text, QuickListBackground(info, ignore, look, pal));
    if (!info.text.isEmpty()) {
        QFont font = p->font();
        font.setBold(info.bold);
        font.setItalic(info.italic);
        font.setUnderline(info.underline);
        p->setFont(font);
        p->setPen(QuickListTextColor(info, info.noSelectionColors, look, pal));
        // Ampersands are shown as they are: no mnemonic processing here.
        const QRect area = text.translated(2, 2).adjusted(0, 0, -4, 0);
        // The text area is shifted 2 pixels right and down and narrowed by 4. Bit 1 centres and
        // bit 2 right-aligns; with both set, centring wins.
        Qt::Alignment align = (info.textFormat & 1)   ? Qt::AlignHCenter
                              : (info.textFormat & 2) ? Qt::AlignRight
                                                      : Qt::AlignLeft;
        // Bit 0x4 adds vertical centring, 0x8000 elides on the right and 0x20 picks a single line
        // over word wrap; the default 0x8024 sets all three.
        if (info.textFormat & 0x4)
            align |= Qt::AlignVCenter;
        QString shown = info.text;
        if (info.textFormat & 0x8000)
            shown = p->fontMetrics().elidedText(shown, Qt::ElideRight, std::max(0, area.width()));
        const int flags =
            static_cast<int>(align) | ((info.textFormat & 0x20) ? Qt::TextSingleLine : Qt::TextWordWrap);
        p->drawText(area, flags, shown);
    }
    p->restore();
}

// ---------------------------------------------------------------- the list

CQuickList::CQuickList(QWidget* parent) : QTableView(parent), model_(new Model(this)) {
    // Set first, because selectionModel() exists only once a model is set.
    setModel(model_);
    setItemDelegate(new QuickListDelegate(this));
    setShowGrid(false);
    // Selecting whole rows is what IsFullRowSelect tests, so by default text areas show selection
    // colours.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height: one line of the font plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    // Tracking on both the widget and the viewport delivers move events with no button pressed,
    // which mouseMoveEvent needs to follow the hot row.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    tooltip_.SetMaxWidth(350);
}

CQuickList::~CQuickList() = default;

// Returns where the column really went: Insert clamps the index, and this clamps it again against
// the new count, so both agree.
int CQuickList::InsertColumn(int index, const QString& caption, int width, int align) {
    model_->Insert(index, caption, align);
    index = std::clamp(index, 0, model_->columnCount() - 1);
    setColumnWidth(index, width);
    return index;
}

void CQuickList::SetItemCount(int count) {
    model_->SetRows(count);
}

void CQuickList::GrowItemCount(int count) {
    model_->GrowRows(count);
}

int CQuickList::GetItemCount() const {
    return model_->rows;
}

int CQuickList::GetColumnAlignment(int column) const {
    return column >= 0 && column < model_->columnCount() ? model_->aligns[column] : 0;
}

// selected is set before the owner's hook, so FillItemInfo can see and change it. A cell counts as
// selected only when its row is selected, it is column 0 or rows select as a whole, and the list
// has focus or showSelectionAlways_ is on.
QuickListItemInfo& CQuickList::GetItemInfo(int row, int column, const QuickListHit* hit) {
    info_ = QuickListItemInfo();
    info_.item = row;
    info_.subItem = column;
    const bool rowSelected = selectionModel() && selectionModel()->isRowSelected(row, {});
    info_.selected =
        rowSelected && (column == 0 || IsFullRowSelect()) && (hasFocus() || showSelectionAlways_);
    return FillItemInfo(info_, row, column, hit);
}

int CQuickList::GetFirstSelectedItem() const {
    // selectedRows comes in no set order, so the loop keeps the smallest row; -1 means nothing is
    // selected.
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    int first = -1;
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

// Out-of-range rows are ignored. ClearAndSelect with Rows drops every other selection, makes the
// row current and selects all its columns.
void CQuickList::SelectOnlyItem(int row) {
    if (row < 0 || row >= model_->rows)
        return;
    const QModelIndex index = model_->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

// An equal colour returns early and avoids a needless repaint; a new one becomes the Base role of
// the viewport's own palette.
void CQuickList::SetBkColor(GridColor color) {
    if (color == bkColor_)
        return;
    bkColor_ = color;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, FromGrid(color));
    viewport()->setPalette(pal);
    viewport()->update();
}

void CQuickList::RedrawCell(int row, int column) {
    // A negative column redraws the whole row by widening the first cell's rectangle 10000 pixels
    // each way.
    viewport()->update(column < 0 ? visualRect(model_->index(row, 0)).adjusted(-10000, 0, 10000, 0)
                                  : visualRect(model_->index(row, column)));
}

void CQuickList::RedrawAll() {
    // repaint paints at once rather than queueing the paint as update does.
    viewport()->repaint();
}

QRect CQuickList::GetCellRect(int row, int column) const {
    if (row < 0 || row >= model_->rows || column < 0 || column >= model_->columnCount())
        return {};
    return visualRect(model_->index(row, column));
}

QRect CQuickList::CheckBoxRect(const QRect& cell, const QuickListItemInfo& info) const {
    if (!info.hasCheckBox)
        return {};
    // The check box area is a square as tall as the cell; centred in a cell 100 wide and 20 high,
    // it starts at left + 40.
    const int side = cell.height();
    const int left = info.checkCentered ? cell.left() + (cell.width() - side) / 2 : cell.left();
    return QRect(left, cell.top(), side, side);
}

// Empty when there is no image list, the index is outside it, or the cell has no width.
QRect CQuickList::ImageRect(const QRect& cell, const QuickListItemInfo& info) const {
    if (info.image < 0 || !info.imageList || cell.width() <= 0 ||
        info.image >= static_cast<int>(info.imageList->size()))
        return {};
    const QPixmap& pix = (*info.imageList)[info.image];
    const QRect check = CheckBoxRect(cell, info);
    // Worked case: a cell spanning x 0 to 99, 20 high, no check box and a 16×16 image not centred
    // give start 1, space 99, width 16, left 1, height 16 and top 2, so the rectangle is (1, 2,
    // 16, 16).
    const int start = check.isEmpty() ? cell.left() + 1 : check.right() + 1;
    const int space = cell.right() + 1 - start;
    const int width = std::min(pix.width(), space);
    if (width <= 0)
        return {};
    const int left = info.imageCentered ? start + (space - width) / 2 : start;
    // An image more than one pixel taller than the cell is cut to the cell's height and placed at
    // its top.
    const int height = cell.height() + 1 < pix.height() ? cell.height() : pix.height();
    const int top = std::max(cell.top(), cell.top() + (cell.height() - height) / 2);
    return QRect(left, top, width, height);
}

QRect CQuickList::TextRect(const QRect& cell, const QuickListItemInfo& info) const {
    const QRect image = ImageRect(cell, info);
    const QRect check = CheckBoxRect(cell, info);
    // Text starts right after the image, else after the check box, else at the cell's left edge;
    // its width never goes below 0.
    const int left = !image.isEmpty()   ? image.right() + 1
                     : !check.isEmpty() ? check.right() + 1
                                        : cell.left();
    return QRect(left, cell.top(), std::max(0, cell.right() + 1 - left), cell.height());
}

bool CQuickList::HitTest(const QPoint& point, QuickListHit& hit) {
    // Reset first so that a point outside every cell leaves item and subItem at -1.
    hit = QuickListHit();
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return false;
    hit.item = index.row();
    hit.subItem = index.column();
    const QuickListItemInfo info = GetItemInfo(hit.item, hit.subItem, nullptr);
    const QRect cell = visualRect(index);
    hit.onCheckBox = CheckBoxRect(cell, info).contains(point);
    hit.onImage = ImageRect(cell, info).contains(point);
    return true;
}

QString CQuickList::ToolTipAt(const QPoint& point) {
    QuickListHit hit;
    if (!toolTipsOn_ || !HitTest(point, hit))
        return {};
    // The hit is passed on so the owner can give a tooltip that depends on the check box or image
    // under the point; text over 1024 characters is cut.
    return GetItemInfo(hit.item, hit.subItem, &hit).toolTip.left(1024);
}

bool CQuickList::viewportEvent(QEvent* event) {
    // Tooltip events are fully handled here and return true, so Qt's own tooltip never shows; an
    // empty text hides the list's tooltip window.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ToolTipAt(help->pos());
        if (tip.isEmpty()) {
            CQvToolTip::Hide();
        } else {
            QuickListHit hit;
            // HitTest runs again only to get the cell rectangle handed to the tooltip.
            HitTest(help->pos(), hit);
            tooltip_.Show(help->globalPos(), tip, viewport(), GetCellRect(hit.item, hit.subItem));
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

void CQuickList::mousePressEvent(QMouseEvent* event) {
    // The base class runs first, so the click's selection change is done before OnCellClick sees
    // it.
    QTableView::mousePressEvent(event);
    QuickListHit hit;
    if (event->button() == Qt::LeftButton && HitTest(event->position().toPoint(), hit))
        OnCellClick(hit);
}

void CQuickList::mouseMoveEvent(QMouseEvent* event) {
    // Off every row, indexAt gives an invalid index whose row is -1, the same value leaveEvent
    // sets.
    const int row = indexAt(event->position().toPoint()).row();
    if (row != hotRow_) {
        hotRow_ = row;
        // The whole viewport is repainted so both the old and the new hot row change colour.
        viewport()->update();
    }
    QTableView::mouseMoveEvent(event);
}

void CQuickList::leaveEvent(QEvent* event) {
    if (hotRow_ != -1) {
        hotRow_ = -1;
        viewport()->update();
    }
    QTableView::leaveEvent(event);
}
