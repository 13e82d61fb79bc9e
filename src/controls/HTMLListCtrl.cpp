/*
 * Keeps rows in insertion order, each row's id being its position, and shows them in a scroll area
 * whose range is the sum of row heights less the viewport height. Heights are measured against the
 * viewport width less the margin and image space, and are measured again when the font, style,
 * images or width change. Painting stacks the rows from the scroll position and stores each row's
 * rectangle, which mouse clicks later test against. Selection changes from the keyboard, the mouse
 * and SetCurSel reach derived lists through the virtual OnSelChanged.
 */
#include "controls/HTMLListCtrl.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>
#include <algorithm>

#include "controls/HtmlText.h"

namespace {
constexpr int kLineStep = 50;   // a line or page of the scroll bar
constexpr int kWheelStep = 40;  // one wheel message
constexpr int kMargin = 5;
constexpr int kCheckMargin = 24;
constexpr int kMaxPath = 259;
}  // namespace

CHTMLListCtrl::CHTMLListCtrl(QWidget* parent) : QAbstractScrollArea(parent), font_(QApplication::font()) {
    // Computed again on every palette change in changeEvent, so it follows the base colour.
    selectionColor_ = SelectionColorFor(palette().color(QPalette::Base));
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setPageStep(kLineStep);
    verticalScrollBar()->setRange(0, 0);
    // Painting reads the bar's value for its offset, so every scroll, including one made on the
    // bar itself, needs a repaint.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

CHTMLListCtrl::~CHTMLListCtrl() = default;

// Each channel drops by 0x16 (22) and stops at 0: white (255,255,255) gives (233,233,233), and a
// channel of 0x10 gives 0.
QColor CHTMLListCtrl::SelectionColorFor(const QColor& window) {
    auto less = [](int channel) { return std::max(0, channel - 0x16); };
    return QColor(less(window.red()), less(window.green()), less(window.blue()));
}

void CHTMLListCtrl::SetFont(const QFont& font) {
    font_ = font;
    MeasureAll();
}

void CHTMLListCtrl::SetExtendedStyle(int style) {
    style_ = style;
    MeasureAll();
    viewport()->update();
}

void CHTMLListCtrl::SetImageList(const QList<QPixmap>& images) {
    images_ = images;
    MeasureAll();
}

int CHTMLListCtrl::ImageWidth(const HTMLLIST_ITEM& item) const {
    if (!(style_ & HTMLLIST_STYLE_IMAGES) || images_.isEmpty())
        return 0;
    // An index out of range measures as image 0, so with images on, a row with no image (-1) still
    // reserves the first image's width plus 6 pixels.
    const int index = item.image >= 0 && item.image < images_.size() ? item.image : 0;
    return images_[index].width() + 6;
}

int CHTMLListCtrl::Measure(const HTMLLIST_ITEM& item) const {
    // The text gets the viewport width less the left margin (24 with check boxes, else 5) and the
    // image width, never below 1.
    const int margin = (style_ & HTMLLIST_STYLE_CHECKBOX) ? kCheckMargin : kMargin;
    const int width = std::max(1, viewport()->width() - margin - ImageWidth(item));
    const QFontMetrics metrics(font_);
    switch (item.type) {
    case HTMLLIST_HTML: {
        // The markup is laid out on a 1x1 scratch image with HTF_CALCRECT, which only measures;
        // the 10 added pixels are 5 above and 5 below the text.
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&scratch);
        painter.setFont(font_);
        QRect rect(0, 0, width, 0);
        RenderHtmlText(&painter, item.text, -1, &rect, HTF_CALCRECT | HTF_EXTERNALLEADING | HTF_WORDBREAK);
        return rect.height() + 10;
    }
    case HTMLLIST_TEXT:
        return metrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, item.text).height() + 10;
    // A path stays on one line, so only the font height counts.
    case HTMLLIST_PATH: return metrics.height() + 10;
    default: return 0;
    }
}

// Records the width used for measuring, so resizeEvent can skip measuring when only the height
// changed. Ids are renumbered to positions, and fixed-height rows keep their height while still
// counting in the total.
void CHTMLListCtrl::MeasureAll() {
    measuredWidth_ = viewport()->width();
    totalHeight_ = 0;
    int id = 0;
    for (auto& row : rows_) {
        row->id = id++;
        if (!row->fixedHeight)
            row->height = Measure(*row);
        totalHeight_ += row->height;
    }
    UpdateScrollRange();
}

void CHTMLListCtrl::UpdateScrollRange() {
    verticalScrollBar()->setRange(0, std::max(0, totalHeight_ - viewport()->height()));
}

int CHTMLListCtrl::InsertItem(const QString& text, int image, int type, int fixedHeight) {
    auto row = std::make_unique<HTMLLIST_ITEM>();
    // The count before appending, which is the row's position once appended.
    row->id = GetItemCount();
    row->text = text;
    row->image = image;
    row->type = type;
    if (fixedHeight > 0) {
        row->height = fixedHeight;
        row->fixedHeight = true;
    } else {
        row->height = Measure(*row);
    }
    // Only the new row's height is added; the other rows are not measured again.
    totalHeight_ += row->height;
    const int id = row->id;
    rows_.push_back(std::move(row));
    UpdateScrollRange();
    viewport()->update();
    return id;
}

void CHTMLListCtrl::DeleteAllItems() {
    rows_.clear();
    totalHeight_ = 0;
    selected_ = -1;
    UpdateScrollRange();
    // Repaints at once instead of scheduling; OnSelChanged is not called even when a row was
    // selected.
    viewport()->repaint();
}

const HTMLLIST_ITEM* CHTMLListCtrl::GetItem(int id) const {
    return id >= 0 && id < GetItemCount() ? rows_[id].get() : nullptr;
}

void CHTMLListCtrl::SetItemData(int id, const QVariant& data, int extra) {
    if (id < 0 || id >= GetItemCount())
        return;
    rows_[id]->data = data;
    rows_[id]->extra = extra;
}

QVariant CHTMLListCtrl::GetItemData(int id) const {
    const HTMLLIST_ITEM* row = GetItem(id);
    return row ? row->data : QVariant();
}

void CHTMLListCtrl::SetCurSel(int index) {
    // Selecting the index that is already selected returns without calling the hook.
    if (index < -1 || index >= GetItemCount() || index == selected_)
        return;
    selected_ = index;
    if (index < 0) {
        viewport()->update();
        return;
    }
    // EnsureVisible repaints by itself when it scrolls, so the extra update is only needed when it
    // did not scroll.
    if (!EnsureVisible(index))
        viewport()->update();
    const HTMLLIST_ITEM& row = *rows_[index];
    OnSelChanged(row.id, row.data, row.extra);
}

bool CHTMLListCtrl::EnsureVisible(int id) {
    if (id < 0 || id >= GetItemCount())
        return false;
    // The row's top in content coordinates is the sum of the earlier heights. A row above the view
    // is aligned to the top edge, and one reaching below it to the bottom edge: with 50-pixel
    // rows, a 120-pixel viewport at position 0 and id 3, top 150 and bottom 200 give 80.
    int top = 0;
    for (int i = 0; i < id; ++i)
        top += rows_[i]->height;
    const int bottom = top + rows_[id]->height;
    QScrollBar* bar = verticalScrollBar();
    const int position = bar->value();
    int wanted = position;
    if (top < position)
        wanted = top;
    else if (bottom > position + viewport()->height())
        wanted = bottom - viewport()->height();
    // Kept within the bar's range, so the last rows can only scroll as far as the range's end.
    wanted = std::clamp(wanted, 0, bar->maximum());
    if (wanted == position)
        return false;
    bar->setValue(wanted);
    viewport()->update();
    return true;
}

void CHTMLListCtrl::OnSelChanged(int, const QVariant&, int) {}

void CHTMLListCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(font_);
    const QColor window = palette().color(QPalette::Base);
    painter.fillRect(viewport()->rect(), window);
    // Rows are stacked from minus the scroll value. QRect's bottom is top + height - 1, hence the
    // +1 for the next row's top.
    QRect rect(0, -verticalScrollBar()->value(), viewport()->width(), 0);
    for (int i = 0; i < GetItemCount(); ++i) {
        HTMLLIST_ITEM& row = *rows_[i];
        rect.setHeight(row.height);
        DrawItem(painter, rect, row, i == selected_, event->rect());
        // Stored for every row, drawn or clipped, so mousePressEvent tests clicks against the
        // latest layout.
        row.rect = rect;
        rect.moveTop(rect.bottom() + 1);
    }
}

void CHTMLListCtrl::DrawItem(QPainter& painter, const QRect& rect, HTMLLIST_ITEM& row, bool selected,
                             const QRect& clip) {
    // Rows wholly outside the area being repainted are skipped.
    if (rect.bottom() < clip.top() || rect.top() > clip.bottom())
        return;
    painter.fillRect(rect, selected ? selectionColor_ : palette().color(QPalette::Base));
    if (style_ & HTMLLIST_STYLE_SEPARATOR) {
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    }
    const bool withImages = (style_ & HTMLLIST_STYLE_IMAGES) && !images_.isEmpty();
    if (withImages && row.image >= 0 && row.image < images_.size())
        painter.drawPixmap(rect.left() + 5, rect.top() + 5, images_[row.image]);

    QRect text = rect;
    // The text starts after the image space, then a 21-pixel check area or a 5-pixel margin.
    text.setLeft(rect.left() + (withImages ? ImageWidth(row) : 0) +
                 ((style_ & HTMLLIST_STYLE_CHECKBOX) ? 21 : 5));
    // Fixed-height rows get no top margin; measured rows keep the 5 pixels Measure added above the
    // text.
    if (!row.fixedHeight)
        text.setTop(rect.top() + 5);
    painter.setPen(Qt::black);
    painter.setFont(font_);
    switch (row.type) {
    case HTMLLIST_TEXT: painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, row.text); break;
    case HTMLLIST_HTML: RenderHtmlText(&painter, row.text, -1, &text, HTF_WORDBREAK); break;
    case HTMLLIST_PATH: {
        // The path is cut to kMaxPath characters, then shortened in the middle to fit the row's
        // width.
        const QString path = row.text.left(kMaxPath);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(path, Qt::ElideMiddle, text.width()));
        break;
    }
    default: break;
    }
    // The focus frame marks the selected row only while the list has focus.
    if (hasFocus_ && selected) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect;
        option.backgroundColor = selectionColor_;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CHTMLListCtrl::resizeEvent(QResizeEvent* event) {
    // The base class resizes the viewport first. A width change measures every row again; a
    // height-only change needs only a new scroll range.
    QAbstractScrollArea::resizeEvent(event);
    // Wrapping depends only on the width.
    if (viewport()->width() != measuredWidth_)
        MeasureAll();
    else
        UpdateScrollRange();
    viewport()->update();
}

// Unlike SetCurSel, this calls the hook even when the index is unchanged, as with Up on the first
// row. index must name an existing row.
void CHTMLListCtrl::SelectByKey(int index) {
    selected_ = index;
    EnsureVisible(index);
    viewport()->update();
    const HTMLLIST_ITEM& row = *rows_[index];
    OnSelChanged(row.id, row.data, row.extra);
}

void CHTMLListCtrl::keyPressEvent(QKeyEvent* event) {
    const int count = GetItemCount();
    switch (event->key()) {
    case Qt::Key_Up:
        // With no selection, the first row is selected; otherwise the previous row, stopping at 0.
        // The min keeps a selection past the last row from going out of range.
        if (count > 0)
            SelectByKey(selected_ < 0 ? 0 : std::max(0, std::min(selected_, count - 1) - 1));
        break;
    case Qt::Key_Down:
        // With no selection, the last row is selected; on the last row, Down keeps it selected.
        if (count > 0)
            SelectByKey(selected_ < 0 ? count - 1 : std::min(count - 1, selected_ + 1));
        break;
    case Qt::Key_Space:
        if ((style_ & HTMLLIST_STYLE_CHECKBOX) && selected_ >= 0 && selected_ < count) {
            rows_[selected_]->checkMark = !rows_[selected_]->checkMark;
            // Repaints the rectangle the row had at the last paint.
            viewport()->update(rows_[selected_]->rect);
        }
        break;
    // Other keys go to the scroll area and are not accepted here.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void CHTMLListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The selection is cleared before the hit test, so OnSelChanged runs while GetCurSel is still
    // -1.
    selected_ = -1;
    const QPoint point = event->position().toPoint();
    for (int i = 0; i < GetItemCount(); ++i) {
        HTMLLIST_ITEM& row = *rows_[i];
        if (!row.rect.contains(point))
            continue;
        if (style_ & HTMLLIST_STYLE_CHECKBOX) {
            // The check box zone runs from 3 to 17 pixels in from the row's left, and from 8
            // pixels above to 7 pixels below the row's centre. A click there toggles the mark and
            // still selects the row.
            const int middle = row.rect.center().y();
            if (point.x() >= row.rect.left() + 3 && point.x() < row.rect.left() + 18 && point.y() >= middle - 8 &&
                point.y() < middle + 7)
                row.checkMark = !row.checkMark;
        }
        OnSelChanged(row.id, row.data, row.extra);
        if (i < GetItemCount()) {  // the hook may have emptied the list
            selected_ = i;
            viewport()->update();
            EnsureVisible(i);
        }
        return;
    }
    // A click below the last row, or in an empty list, reports -1 and leaves nothing selected.
    OnSelChanged(-1, QVariant(), 0);
    viewport()->update();
}

void CHTMLListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    // EnsureVisible refuses -1, so a double click off every row scrolls nothing.
    EnsureVisible(selected_);
}

void CHTMLListCtrl::wheelEvent(QWheelEvent* event) {
    // Only the wheel's direction counts: each event moves 40 pixels, down for a negative delta. A
    // purely horizontal wheel (delta 0) is ignored so that it can propagate.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(bar->value() + (delta < 0 ? kWheelStep : -kWheelStep), 0, bar->maximum()));
    viewport()->update();
    event->accept();
}

void CHTMLListCtrl::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Read by DrawItem to draw the focus frame.
    hasFocus_ = true;
    viewport()->update();
}

void CHTMLListCtrl::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    hasFocus_ = false;
    viewport()->update();
}

void CHTMLListCtrl::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        selectionColor_ = SelectionColorFor(palette().color(QPalette::Base));
}
