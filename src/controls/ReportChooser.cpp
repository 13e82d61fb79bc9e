#include "controls/ReportChooser.h"

#include <QMouseEvent>

#include "controls/ReportGrid.h"

CReportSubItemListCtrl::CReportSubItemListCtrl(CReportCtrl* grid, QWidget* parent)
    : QListWidget(parent), grid_(grid) {
    setObjectName(QStringLiteral("columnChooser"));
    Fill();
}

void CReportSubItemListCtrl::Fill() {
    clear();
    const ReportGridCore& core = grid_->Core();
    for (int sub = 0; sub < core.SubItemCount(); ++sub) {
        if (core.IsShown(sub) || !AcceptsSubItem(sub))
            continue;
        auto* entry = new QListWidgetItem(core.SubItem(sub).caption.left(80), this);
        entry->setData(Qt::UserRole, sub);
    }
}

bool CReportSubItemListCtrl::BeginDrag(const QPoint& point) {
    const QListWidgetItem* entry = itemAt(point);
    if (!entry)
        return false;
    const int sub = entry->data(Qt::UserRole).toInt();
    if (!AcceptsSubItem(sub))
        return false;
    dragged_ = sub;
    return true;
}

void CReportSubItemListCtrl::CancelDrag() {
    dragged_ = -1;
}

void CReportSubItemListCtrl::Dropped(int divider) {
    const int sub = dragged_;
    dragged_ = -1;
    if (sub < 0)
        return;
    if (grid_->Core().ShownCount() == 0)
        divider = 0;
    if (divider < 0)
        return;
    grid_->ActivateSubItem(sub, divider, 0, false, 0);
    grid_->RecalcLayout();
    Fill();
}

int CReportSubItemListCtrl::DividerAt(const QPoint& headerPoint) const {
    const ReportGridCore& core = grid_->Core();
    const int x = headerPoint.x() + core.GetScrollPosition(0);
    int best = 0;
    int bestDistance = std::abs(x);
    for (int pos = 1; pos <= core.ShownCount(); ++pos) {
        const int distance = std::abs(core.ColumnLeft(pos) - x);
        if (distance < bestDistance) {
            best = pos;
            bestDistance = distance;
        }
    }
    return best;
}

void CReportSubItemListCtrl::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && BeginDrag(event->position().toPoint()))
        setCursor(Qt::DragMoveCursor);
}

void CReportSubItemListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    unsetCursor();
    if (dragged_ < 0)
        return;
    QWidget* header = grid_->GetHeaderWnd();
    const QPoint onHeader = header->mapFromGlobal(event->globalPosition().toPoint());
    if (rect().contains(event->position().toPoint())) {
        CancelDrag();
        return;
    }
    Dropped(header->rect().contains(onHeader) ? DividerAt(onHeader) : -1);
}

CReportView::CReportView(CReportCtrl* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    grid_->setParent(this);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(grid_);
}

void CReportView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    grid_->setGeometry(rect());
}

void CReportView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    grid_->setFocus();
}
