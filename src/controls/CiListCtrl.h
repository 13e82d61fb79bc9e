#pragma once
// A list in report form that draws every cell itself from a description its
// derived class fills on request: text, tooltip, colours, an image and
// optionally a small push button at the cell's right end that reports its own click.
#include <QList>
#include <QPixmap>
#include <QPointer>

#include "controls/BaseTreeCtrl.h"
#include "controls/ReportGridTypes.h"

// RGB(1,1,1): for a background, the system window colour; for text, itself.
constexpr GridColor kListDefaultColor = GridRgb(1, 1, 1);

struct ListCellInfo {
    int item = -1;
    int subItem = -1;
    QString text;
    QString toolTip;
    GridColor textColor = kListDefaultColor;
    GridColor bkColor = kListDefaultColor;
    uint32_t format = 0;  // Qt alignment flags added to single line and vertical centring
    int image = -1;  // index into the list's images
    bool hasButton = false;
};

// Where a point lies in a cell, and how the cell is drawn.
struct ListHitData {
    int item = -1;
    int subItem = -1;
    QRect cell;
    QRect button;    // the cell's right end, as wide as the cell is high
    QRect imageBox;
    QColor background;
    bool selectedLook = false;
    bool onImage = false;
    bool onButton = false;
};

class CiListCtrl : public CBaseListCtrl {
public:
    explicit CiListCtrl(QWidget* parent = nullptr);

    // ---- filled and answered by the derived class ----
    virtual void GetItemInfo(ListCellInfo& info, ListHitData& hit) {}
    virtual void OnCellButtonClick(const ListCellInfo& info, const ListHitData& hit) {}
    // A click on a cell elsewhere, or Enter (on the first selected row, column -1).
    virtual void OnCellClick(const ListCellInfo& info, const ListHitData& hit) {}

    QString GetCellText(int row, int column);
    // The images a cell's image index picks from.
    void SetImageList(QList<QPixmap> images) { images_ = std::move(images); }
    // The image of an index (null when there is none).
    QPixmap Image(int index) const { return index >= 0 && index < images_.size() ? images_[index] : QPixmap(); }
    void EnableToolTips(bool on) { toolTips_ = on; }
    bool ToolTipsEnabled() const { return toolTips_; }
    void RedrawCell(int row, int column);
    void RedrawAll();
    void SelectOnlyItem(int row);
    bool IsSelectedLook(int row) const;
    int GetFirstSelectedItem() const;
    // The cell under a point (viewport coordinates): false when there is none.
    bool HitTest(const QPoint& point, ListCellInfo& info, ListHitData& hit);
    // The description of a cell, from the one-entry cache when the cell and both hit flags match.
    const ListCellInfo& CellInfo(ListHitData& hit);
    // The colours a cell is drawn in.
    QColor BackgroundOf(const ListCellInfo& info, bool selectedLook) const;
    QColor TextColorOf(const ListCellInfo& info, bool selectedLook, bool hot) const;
    bool ButtonPressed(int row, int column) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect CellRect(int row, int column) const;
    ListCellInfo cached_;
    bool cacheValid_ = false;
    bool cachedOnImage_ = false;
    bool cachedOnButton_ = false;
    bool pressed_ = false;
    ListHitData pressedHit_;
    ListHitData hover_;
    bool toolTips_ = false;
    QList<QPixmap> images_;
};
