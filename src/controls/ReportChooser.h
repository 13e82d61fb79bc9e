#pragma once
// The column chooser of the report grid: a list of the columns that are not
// shown, from which a column is dragged onto the grid's header to show it; and
// the view that holds one grid over its whole area.
#include <QListWidget>
#include <QPointer>

class CReportCtrl;

// What a column dragged from the chooser looks like under the pointer: a
// header item with the column's caption, as wide as the chooser.
class ReportDragItem : public QWidget {
public:
    ReportDragItem(const QString& caption, QSize size);
    QString Caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

class CReportSubItemListCtrl : public QListWidget {
public:
    explicit CReportSubItemListCtrl(CReportCtrl* grid, QWidget* parent = nullptr);
    ~CReportSubItemListCtrl() override { delete dragImage_.data(); }
    // Lists the captions of the definitions that are not shown (item data = sub-item).
    void Fill();
    // Starts dragging the entry at the point; false when there is none or it is refused.
    bool BeginDrag(const QPoint& point);
    // The pointer moved to a screen point while dragging: the drag image follows
    // it, over the header the drop place is marked and noted. The cursor to show.
    Qt::CursorShape Dragging(const QPoint& globalPoint);
    void CancelDrag();
    // Drops the dragged column at a header divider (a display position, -1 none):
    // with no column shown it goes to position 0; with columns and no divider nowhere.
    void Dropped(int divider);
    // Drops it at the divider the drag noted last.
    void Dropped() { Dropped(noted_); }
    int DraggedSubItem() const { return dragged_; }
    int NotedDivider() const { return noted_; }
    ReportDragItem* DragImage() const { return dragImage_; }
    // The header divider nearest to a point in the grid header's coordinates.
    int DividerAt(const QPoint& headerPoint) const;

protected:
    // Which definitions the list offers; the base offers every one.
    virtual bool AcceptsSubItem(int subItem) const { return true; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The drag image goes and the header's drop mark with it.
    void EndDragLook();

    CReportCtrl* grid_;
    int dragged_ = -1;
    int noted_ = -1;
    QPointer<ReportDragItem> dragImage_;
};

class CReportView : public QWidget {
public:
    explicit CReportView(CReportCtrl* grid, QWidget* parent = nullptr);
    CReportCtrl* Grid() const { return grid_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    CReportCtrl* grid_;
};
