#pragma once
// The band between a report grid's header and its rows that shows the entry
// row (row -1). The grid paints it and handles its clicks.
#include <QWidget>

class CReportCtrl;

class ReportEntryBand : public QWidget {
public:
    explicit ReportEntryBand(CReportCtrl* grid);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CReportCtrl* grid_;
};
