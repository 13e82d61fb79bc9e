#pragma once
// The column chooser of the report grid: a list of the columns that are not
// shown, from which a column is dragged onto the grid's header to show it; and
// the view that holds one grid over its whole area.
#include <QListWidget>

class CReportCtrl;

class CReportSubItemListCtrl : public QListWidget {
public:
    explicit CReportSubItemListCtrl(CReportCtrl* grid, QWidget* parent = nullptr);
    // Lists the captions of the definitions that are not shown (item data = sub-item).
    void Fill();
    // Starts dragging the entry at the point; false when there is none or it is refused.
    bool BeginDrag(const QPoint& point);
    void CancelDrag();
    // Drops the dragged column at a header divider (a display position, -1 none):
    // with no column shown it goes to position 0; with columns and no divider nowhere.
    void Dropped(int divider);
    int DraggedSubItem() const { return dragged_; }
    // The header divider nearest to a point in the grid header's coordinates.
    int DividerAt(const QPoint& headerPoint) const;

protected:
    // Which definitions the list offers; the base offers every one.
    virtual bool AcceptsSubItem(int subItem) const { return true; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CReportCtrl* grid_;
    int dragged_ = -1;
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
