#pragma once
// The base of the program's smaller list grids: a virtual list (the owner
// sets the row count and fills each cell on request) drawn cell by cell from
// a QuickListItemInfo: text with its own font style and alignment, an image, a
// check box, colours for the normal, hot and selected looks, and a tooltip.
#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableView>
#include <vector>

#include "controls/GridTooltip.h"
#include "controls/ReportGridTypes.h"

// "Use the system colour".
constexpr GridColor QL_DEFAULT_COLOR = 0x010101;
constexpr uint32_t QL_CHECKED = 0x400;

struct QuickListItemInfo {
    QString text;
    QString toolTip;
    bool noSelectionColors = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    uint32_t textFormat = 0x8024;  // single line, centred vertically, ellipsis; +1 centre, +2 right
    int image = -1;
    const std::vector<QPixmap>* imageList = nullptr;
    bool imageNoSelection = true;
    bool imageCentered = false;
    uint32_t imageSelectedStyle = 4;  // 4: blended 50 %; 0: unchanged
    uint32_t checkState = 0;          // QL_CHECKED: with its check mark
    bool hasCheckBox = false;
    bool checkCentered = false;
    bool checkNoSelection = true;
    GridColor textColor = QL_DEFAULT_COLOR;
    GridColor bkColor = QL_DEFAULT_COLOR;
    GridColor hotTextColor = QL_DEFAULT_COLOR;
    GridColor selTextColor = QL_DEFAULT_COLOR;
    GridColor selBkColor = QL_DEFAULT_COLOR;
    GridColor selBkColorNoFocus = QL_DEFAULT_COLOR;
    int item = 0;
    int subItem = 0;
    bool selected = false;
    bool hotSelection = false;
};

struct QuickListHit {
    int item = -1;
    int subItem = -1;
    bool onImage = false;
    bool onCheckBox = false;
};

// The look of a cell: the colours the rules give.
struct QuickListLook {
    bool listHasFocus = true;
    bool hotRow = false;
};
QColor QuickListBackground(const QuickListItemInfo& info, bool ignoreSelection, const QuickListLook& look,
                           const QPalette& palette);
QColor QuickListTextColor(const QuickListItemInfo& info, bool ignoreSelection, const QuickListLook& look,
                          const QPalette& palette);
// The state image the list reports for a cell: 2 checked, 1 unchecked, 0 no check box.
int QuickListStateImage(const QuickListItemInfo& info);

class CQuickList : public QTableView {
public:
    explicit CQuickList(QWidget* parent = nullptr);
    ~CQuickList() override;

    // Columns and rows.
    int InsertColumn(int index, const QString& caption, int width, int align);
    void SetItemCount(int count);
    // A larger count adds rows at the end and keeps the selection and the
    // scroll place; a smaller or equal one acts as SetItemCount.
    void GrowItemCount(int count);
    int GetItemCount() const;
    int GetColumnAlignment(int column) const;

    // The shared record, reset and filled by FillItemInfo; callers copy it.
    QuickListItemInfo& GetItemInfo(int row, int column, const QuickListHit* hit);
    bool IsFullRowSelect() const { return selectionBehavior() == QAbstractItemView::SelectRows; }
    void SetShowSelectionAlways(bool on) { showSelectionAlways_ = on; }
    int GetFirstSelectedItem() const;
    void SelectOnlyItem(int row);
    void SetBkColor(GridColor color);
    GridColor BkColor() const { return bkColor_; }
    void EnableToolTips(bool on) { toolTipsOn_ = on; }
    void RedrawCell(int row, int column);
    void RedrawAll();
    bool HitTest(const QPoint& point, QuickListHit& hit);
    QRect GetCellRect(int row, int column) const;
    // Check box, image and text areas of a cell (from its record).
    QRect CheckBoxRect(const QRect& cell, const QuickListItemInfo& info) const;
    QRect ImageRect(const QRect& cell, const QuickListItemInfo& info) const;
    QRect TextRect(const QRect& cell, const QuickListItemInfo& info) const;
    // The tooltip at a point of the viewport (empty: none).
    QString ToolTipAt(const QPoint& point);
    int HotRow() const { return hotRow_; }

protected:
    // The owner's hook: fill the record.
    virtual QuickListItemInfo& FillItemInfo(QuickListItemInfo& info, int row, int column,
                                            const QuickListHit* hit) {
        return info;
    }
    virtual void OnCellClick(const QuickListHit& hit) {}

    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class QuickListDelegate;
    class Model;
    Model* model_;
    QuickListItemInfo info_;
    GridColor bkColor_ = 0;
    bool toolTipsOn_ = false;
    bool showSelectionAlways_ = true;
    int hotRow_ = -1;
    CQvToolTip tooltip_;
};
