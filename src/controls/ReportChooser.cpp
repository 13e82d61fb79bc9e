/*
 * Lets the user drag hidden columns of a grid from a list onto its header. The list holds one
 * entry per hidden sub-item it accepts. A left press starts a drag that shows a floating
 * header-style image, and mouse moves carry the image and mark the header divider under the
 * cursor. The release either cancels inside the list or shows the column at that divider through
 * ActivateSubItem. CReportView holds the grid as a child that fills it and takes its focus.
 */
#include "controls/ReportChooser.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include "controls/ReportGrid.h"

ReportDragItem::ReportDragItem(const QString& caption, QSize size)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), caption_(caption) {
    setObjectName(QStringLiteral("columnDragImage"));
    // The image follows the cursor, so it lets mouse events through to the widgets below and takes
    // no focus when shown.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(size);
}

void ReportDragItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionHeader option;
    option.initFrom(this);
    option.rect = rect();
    option.text = caption_;
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.position = QStyleOptionHeader::OnlyOneSection;
    // Drawn as a single raised-and-sunken header section with the caption on the left.
    option.state |= QStyle::State_Raised | QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_Header, &option, &painter, this);
}

CReportSubItemListCtrl::CReportSubItemListCtrl(CReportCtrl* grid, QWidget* parent)
    : QListWidget(parent), grid_(grid) {
    setObjectName(QStringLiteral("columnChooser"));
    Fill();
}

void CReportSubItemListCtrl::Fill() {
    clear();
    const ReportGridCore& core = grid_->Core();
    for (int sub = 0; sub < core.SubItemCount(); ++sub) {
        // Only hidden sub-items the list accepts are offered; captions are cut to 80 characters
        // and the sub-item number is kept in UserRole.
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
    // Clears any image left from an earlier drag before making a new one.
    EndDragLook();
    dragged_ = sub;
    noted_ = -1;
    CReportHeaderCtrl* header = grid_->GetHeaderWnd();
    // The image is as wide as the list and as tall as the header (the larger of its height and
    // size hint), and starts at the header's top-left corner.
    const QSize size(width(), std::max(header->height(), header->sizeHint().height()));
    dragImage_ = new ReportDragItem(grid_->Core().SubItem(sub).caption.left(80), size);
    dragImage_->move(header->mapToGlobal(QPoint(0, 0)));
    dragImage_->show();
    return true;
}

Qt::CursorShape CReportSubItemListCtrl::Dragging(const QPoint& globalPoint) {
    if (dragged_ < 0)
        return Qt::ArrowCursor;
    // Kept centred under the cursor.
    if (dragImage_)
        dragImage_->move(globalPoint - QPoint(dragImage_->width() / 2, dragImage_->height() / 2));
    if (rect().contains(mapFromGlobal(globalPoint)))
        return Qt::DragMoveCursor;
    CReportHeaderCtrl* header = grid_->GetHeaderWnd();
    const QPoint onHeader = header->mapFromGlobal(globalPoint);
    const bool over = header->isVisible() && header->rect().contains(onHeader);
    // Over the visible header, the divider under the cursor is noted and highlighted; anywhere
    // else, noted_ is -1 and the header's highlight is cleared.
    noted_ = over ? header->DividerAt(onHeader) : -1;
    header->SetHotDivider(noted_);
    return over ? Qt::DragMoveCursor : Qt::ForbiddenCursor;
}

void CReportSubItemListCtrl::EndDragLook() {
    grid_->GetHeaderWnd()->SetHotDivider(-1);
    delete dragImage_.data();
}

void CReportSubItemListCtrl::CancelDrag() {
    EndDragLook();
    dragged_ = -1;
    noted_ = -1;
}

void CReportSubItemListCtrl::Dropped(int divider) {
    EndDragLook();
    const int sub = dragged_;
    dragged_ = -1;
    noted_ = -1;
    if (sub < 0)
        return;
    // With no column shown, the drop goes to divider 0 wherever the cursor was; otherwise a drop
    // off any divider does nothing.
    if (grid_->Core().ShownCount() == 0)
        divider = 0;
    if (divider < 0)
        return;
    grid_->ActivateSubItem(sub, divider, 0, false, 0);
    grid_->RecalcLayout();
    // Refilled so the column just shown leaves the list.
    Fill();
}

int CReportSubItemListCtrl::DividerAt(const QPoint& headerPoint) const {
    return grid_->GetHeaderWnd()->DividerAt(headerPoint);
}

void CReportSubItemListCtrl::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && BeginDrag(event->position().toPoint()))
        setCursor(Qt::DragMoveCursor);
}

void CReportSubItemListCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (dragged_ < 0) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    setCursor(Dragging(event->globalPosition().toPoint()));
}

void CReportSubItemListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    unsetCursor();
    if (dragged_ < 0)
        return;
    // Releasing inside the list cancels the drag.
    if (rect().contains(event->position().toPoint())) {
        CancelDrag();
        return;
    }
    // One more Dragging call at the release point updates noted_ and the highlight before the
    // drop.
    Dragging(event->globalPosition().toPoint());
    Dropped();
}

CReportView::CReportView(CReportCtrl* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    // The grid becomes this view's child, and resizeEvent keeps it covering the whole view; focus
    // given to the view passes to the grid.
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
