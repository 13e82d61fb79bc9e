#pragma once
// The category header above a grouped grid ("Arranged By:", the grouping
// column's name and the order caption) and its menu of columns to group by.
#include <QMenu>
#include <QWidget>

class CReportCtrl;

class CCategoryMenu : public QMenu {
public:
    // One entry per column the grid offers for grouping, a separator and "None".
    CCategoryMenu(CReportCtrl* grid, QWidget* parent);
    // The sub-item of each entry, in menu order (-1: "None").
    const std::vector<int>& Entries() const { return entries_; }

private:
    std::vector<int> entries_;
};

class CCategoryHdr : public QWidget {
public:
    explicit CCategoryHdr(CReportCtrl* grid);
    // The three item texts: "Arranged By:", the grouping column's caption, the order.
    QString ItemText(int item) const;
    // The item under x: 0, 1, 2 or -1.
    int ItemAt(int x) const;
    QRect ItemRect(int item) const;
    // A click on item 0 opens the menu; on item 2 it turns the order around.
    void ClickItem(int item, const QPoint& globalPos);
    QSize sizeHint() const override;

    // The item whose right edge lies within a few pixels of x (1 or 2), or -1.
    int DividerAt(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CReportCtrl* grid_;
    // Widths the user dragged items 1 and 2 to (-1: their own rule).
    int dragged_[3] = {-1, -1, -1};
    int dragging_ = -1;
};
