/*
 * Draws a three-part header strip for a grouped grid and turns clicks and drags on it into grid
 * changes. ItemRect lays out the parts from the widget width and any dragged widths, and painting,
 * hit tests and divider tests all go through it. A click on part 0 opens CCategoryMenu, whose
 * actions carry sub-item numbers, and the choice goes to the grid's SetGroupColumn; a click on
 * part 2 flips the order. Dragging a divider stores fixed widths in dragged_ and makes the grid
 * lay itself out again.
 */
#include "controls/ReportCategory.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/ReportGrid.h"

CCategoryMenu::CCategoryMenu(CReportCtrl* grid, QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("categoryMenu"));
    ReportGridCore& core = grid->Core();
    // A column gets an entry when it is shown or is the current grouping column, and when its
    // category info has bit 0x1 set; the current grouping column's entry is checked.
    for (int sub = 0; sub < core.SubItemCount(); ++sub) {
        if (sub != core.GroupColumn() && !core.IsShown(sub))
            continue;
        ReportCategoryInfo info;
        info.subItem = sub;
        core.GetCategoryInfo(info);
        if (!(info.flags & 0x1))
            continue;
        QAction* action = addAction(info.caption);
        action->setCheckable(true);
        action->setChecked(sub == core.GroupColumn());
        action->setData(sub);
        entries_.push_back(sub);
    }
    addSeparator();
    // The last entry's caption comes from GetCategoryInfo on a default record, and its data, -1,
    // goes to SetGroupColumn like any column number.
    ReportCategoryInfo none;
    core.GetCategoryInfo(none);
    addAction(none.caption)->setData(-1);
    entries_.push_back(-1);
}

CCategoryHdr::CCategoryHdr(CReportCtrl* grid) : QWidget(grid), grid_(grid) {
    setObjectName(QStringLiteral("categoryHeader"));
    setMouseTracking(true);
}

QString CCategoryHdr::ItemText(int item) const {
    const ReportGridCore& core = grid_->Core();
    switch (item) {
        case 0:
            return QStringLiteral("Arranged By:");
        case 1:
            return core.GroupColumn() >= 0 ? core.SubItem(core.GroupColumn()).caption : QString();
        case 2:
            return core.GetSortCaption();
        default:
            return {};
    }
}

QRect CCategoryHdr::ItemRect(int item) const {
    // Worked case: a width of 400 and an 80-pixel label give item 0 92 pixels, item 2 200 (half
    // the width) and item 1 max(20, 400 - 92 - 200) = 108, so item 2 starts at x 200. Once
    // dragged, the stored widths replace these rules.
    const int first = fontMetrics().horizontalAdvance(ItemText(0)) + 12;
    const int third = dragged_[2] >= 0 ? dragged_[2] : width() / 2;
    const int second = dragged_[1] >= 0 ? dragged_[1] : std::max(20, width() - first - third);
    switch (item) {
        case 0:
            return QRect(0, 0, first, height());
        case 1:
            return QRect(first, 0, second, height());
        case 2:
            return QRect(first + second, 0, dragged_[2] >= 0 ? third : std::max(0, width() - first - second),
                         height());
        default:
            return {};
    }
}

int CCategoryHdr::ItemAt(int x) const {
    for (int item = 0; item < 3; ++item)
        if (ItemRect(item).contains(x, 0))
            return item;
    return -1;
}

QSize CCategoryHdr::sizeHint() const {
    return QSize(200, grid_->GetHeaderWnd()->sizeHint().height() + 2);
}

void CCategoryHdr::ClickItem(int item, const QPoint& globalPos) {
    ReportGridCore& core = grid_->Core();
    if (item == 0) {
        CCategoryMenu menu(grid_, this);
        // Shifted left by half the menu's width so the menu is centred on the click.
        if (QAction* chosen = menu.exec(globalPos - QPoint(menu.sizeHint().width() / 2, 0)))
            grid_->SetGroupColumn(chosen->data().toInt(), core.GroupAscending());
    } else if (item == 2 && core.GroupColumn() >= 0) {
        // Item 2 flips the order only while a grouping column is set; clicks on item 1 or outside
        // the items just repaint.
        grid_->SetGroupColumn(core.GroupColumn(), !core.GroupAscending());
    }
    update();
}

// A divider counts as hit within 3 pixels of the item's right edge.
int CCategoryHdr::DividerAt(int x) const {
    // "Arranged By:" keeps the width of its text: only items 1 and 2 are sized.
    for (int item = 1; item < 3; ++item)
        if (std::abs(ItemRect(item).right() + 1 - x) <= 3)
            return item;
    return -1;
}

void CCategoryHdr::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    dragging_ = DividerAt(x);
    if (dragging_ < 0) {
        ClickItem(ItemAt(x), event->globalPosition().toPoint());
        return;
    }
    // From the first drag on both sized items keep the widths they show.
    const int second = ItemRect(1).width(), third = ItemRect(2).width();
    dragged_[1] = second;
    dragged_[2] = third;
}

void CCategoryHdr::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (dragging_ < 0) {
        setCursor(DividerAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    // An item is at least 10 pixels wide; the grid's header follows the change.
    dragged_[dragging_] = std::max(10, x - ItemRect(dragging_).left());
    grid_->Core().MarkColumnsChanged();
    grid_->RecalcLayout();
    update();
}

void CCategoryHdr::mouseReleaseEvent(QMouseEvent* event) {
    // The dragged widths stay in dragged_ after release, so the items keep them.
    if (dragging_ >= 0 && event->button() == Qt::LeftButton)
        dragging_ = -1;
}

void CCategoryHdr::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The label is right-aligned against its value, the caption left-aligned and the order
    // centred.
    const Qt::Alignment aligns[] = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignHCenter};
    const QPalette& pal = palette();
    for (int item = 0; item < 3; ++item) {
        const QRect r = ItemRect(item);
        painter.fillRect(r, pal.color(QPalette::Button));
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        QString text = ItemText(item);
        // An up triangle marks ascending order and a down one descending, shown only while a
        // grouping column is set.
        if (item == 2 && grid_->Core().GroupColumn() >= 0)
            text += grid_->Core().GroupAscending() ? QStringLiteral("  \u25B2") : QStringLiteral("  \u25BC");
        painter.setPen(pal.color(QPalette::ButtonText));
        const QRect textRect = r.adjusted(4, 0, -4, 0);
        painter.drawText(textRect, aligns[item] | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    }
}
