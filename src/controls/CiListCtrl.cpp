#include "controls/CiListCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

QColor ToColor(GridColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Draws each cell of the list from its description.
class CiListDelegate : public QStyledItemDelegate {
public:
    explicit CiListDelegate(CiListCtrl* list) : QStyledItemDelegate(list), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ListHitData hit;
        hit.item = index.row();
        hit.subItem = index.column();
        const ListCellInfo info = list_->CellInfo(hit);
        const QRect cell = option.rect;
        hit.selectedLook = list_->IsSelectedLook(index.row());
        const QColor back = list_->BackgroundOf(info, hit.selectedLook);
        painter->fillRect(cell, back);
        int textLeft = cell.left();
        if (info.image >= 0) {
            const QSize size = list_->iconSize().isValid() ? list_->iconSize() : QSize(16, 16);
            const QRect box(cell.left() + 1, cell.top() + (cell.height() - std::min(size.height(), cell.height())) / 2,
                            std::min(size.width(), cell.width()), std::min(size.height(), cell.height()));
            const QPixmap image = list_->Image(info.image);
            if (!image.isNull())
                QIcon(image).paint(painter, box, Qt::AlignCenter, hit.selectedLook ? QIcon::Selected : QIcon::Normal);
            textLeft = box.right() + 1;
        }
        const bool hot = (option.state & QStyle::State_MouseOver) != 0;
        painter->setPen(list_->TextColorOf(info, hit.selectedLook, hot));
        QRect text(textLeft + 2, cell.top(), cell.right() - textLeft - 2, cell.height());
        if (info.hasButton)
            text.setRight(cell.right() - cell.height());
        painter->drawText(text, static_cast<int>(info.format) | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(info.text, Qt::ElideRight, text.width()));
        if (info.hasButton) {
            QStyleOptionButton button;
            button.rect = QRect(cell.right() - cell.height() + 1, cell.top(), cell.height(), cell.height());
            button.state = QStyle::State_Enabled |
                           (list_->ButtonPressed(index.row(), index.column()) ? QStyle::State_Sunken
                                                                               : QStyle::State_Raised);
            list_->style()->drawControl(QStyle::CE_PushButtonBevel, &button, painter, list_);
        }
    }

private:
    CiListCtrl* list_;
};

}  // namespace

CiListCtrl::CiListCtrl(QWidget* parent) : CBaseListCtrl(parent) {
    setRootIsDecorated(false);
    setItemDelegate(new CiListDelegate(this));
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

QRect CiListCtrl::CellRect(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return {};
    const QRect line = visualItemRect(item);
    if (column < 0)
        return QRect(0, line.top(), viewport()->width(), line.height());
    return QRect(header()->sectionViewportPosition(column), line.top(), header()->sectionSize(column), line.height());
}

const ListCellInfo& CiListCtrl::CellInfo(ListHitData& hit) {
    if (cacheValid_ && cached_.item == hit.item && cached_.subItem == hit.subItem &&
        cachedOnImage_ == hit.onImage && cachedOnButton_ == hit.onButton)
        return cached_;
    cached_ = ListCellInfo();
    cached_.item = hit.item;
    cached_.subItem = hit.subItem;
    GetItemInfo(cached_, hit);
    // The derived class may not move the description to another cell.
    cached_.item = hit.item;
    cached_.subItem = hit.subItem;
    cachedOnImage_ = hit.onImage;
    cachedOnButton_ = hit.onButton;
    cacheValid_ = true;
    return cached_;
}

QString CiListCtrl::GetCellText(int row, int column) {
    ListHitData hit;
    hit.item = row;
    hit.subItem = column;
    return CellInfo(hit).text;
}

bool CiListCtrl::HitTest(const QPoint& point, ListCellInfo& info, ListHitData& hit) {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return false;
    hit = ListHitData();
    hit.item = index.row();
    hit.subItem = index.column();
    hit.cell = CellRect(hit.item, hit.subItem);
    hit.button = QRect(hit.cell.right() - hit.cell.height() + 1, hit.cell.top(), hit.cell.height(), hit.cell.height());
    const QSize size = iconSize().isValid() ? iconSize() : QSize(16, 16);
    hit.imageBox = QRect(hit.cell.left() + 1, hit.cell.top(), std::min(size.width(), hit.cell.width()), hit.cell.height());
    // Ask with the flags the point gives, so a move onto the button asks again.
    ListHitData plain = hit;
    const ListCellInfo first = CellInfo(plain);
    hit.onButton = first.hasButton && hit.button.contains(point);
    hit.onImage = first.image >= 0 && hit.imageBox.contains(point);
    info = CellInfo(hit);
    hit.selectedLook = IsSelectedLook(hit.item);
    hit.background = BackgroundOf(info, hit.selectedLook);
    return true;
}

QColor CiListCtrl::BackgroundOf(const ListCellInfo& info, bool selectedLook) const {
    if (selectedLook)
        return palette().color(hasFocus() ? QPalette::Highlight : QPalette::Button);
    return info.bkColor == kListDefaultColor ? palette().color(QPalette::Base) : ToColor(info.bkColor);
}

QColor CiListCtrl::TextColorOf(const ListCellInfo& info, bool selectedLook, bool hot) const {
    if (selectedLook)
        return palette().color(QPalette::HighlightedText);
    if (hot)
        return palette().color(QPalette::Link);
    return ToColor(info.textColor);
}

bool CiListCtrl::ButtonPressed(int row, int column) const {
    return pressed_ && pressedHit_.onButton && pressedHit_.item == row && pressedHit_.subItem == column;
}

void CiListCtrl::RedrawCell(int row, int column) {
    viewport()->update(CellRect(row, column));
}

void CiListCtrl::RedrawAll() {
    cacheValid_ = false;
    viewport()->update();
}

void CiListCtrl::SelectOnlyItem(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    clearSelection();
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
}

bool CiListCtrl::IsSelectedLook(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->isSelected() && (hasFocus() || !(selectionMode() == QAbstractItemView::NoSelection));
}

int CiListCtrl::GetFirstSelectedItem() const {
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            return row;
    return -1;
}

void CiListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ListCellInfo info;
        pressed_ = HitTest(event->position().toPoint(), info, pressedHit_);
        if (pressed_ && pressedHit_.onButton)
            viewport()->update(pressedHit_.button);
    }
    CBaseListCtrl::mousePressEvent(event);
}

void CiListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    CBaseListCtrl::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    const bool onButton = pressedHit_.onButton;
    const ListHitData pressedAt = pressedHit_;
    pressed_ = false;
    if (onButton)
        viewport()->update(pressedAt.button);
    // The click: on the button only its handler runs, elsewhere the cell's.
    ListCellInfo info;
    ListHitData hit;
    if (!HitTest(event->position().toPoint(), info, hit) || hit.item != pressedAt.item ||
        hit.subItem != pressedAt.subItem)
        return;
    if (hit.onButton)
        OnCellButtonClick(info, hit);
    else
        OnCellClick(info, hit);
}

void CiListCtrl::mouseMoveEvent(QMouseEvent* event) {
    CBaseListCtrl::mouseMoveEvent(event);
    ListCellInfo info;
    HitTest(event->position().toPoint(), info, hover_);
}

void CiListCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ListHitData hit;
        hit.item = GetFirstSelectedItem();
        hit.subItem = -1;
        if (hit.item >= 0)
            OnCellClick(CellInfo(hit), hit);
        return;
    }
    CBaseListCtrl::keyPressEvent(event);
}

bool CiListCtrl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTips_) {
        auto* help = static_cast<QHelpEvent*>(event);
        ListCellInfo info;
        ListHitData hit;
        if (HitTest(help->pos(), info, hit) && !info.toolTip.isEmpty()) {
            const QRect area = hit.onButton ? hit.button : (hit.onImage ? hit.imageBox : hit.cell);
            QToolTip::showText(help->globalPos(), info.toolTip.left(1024), viewport(), area);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return CBaseListCtrl::viewportEvent(event);
}
