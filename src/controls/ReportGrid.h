#pragma once
// The report grid window: a painted rows area under a real header, in
// owner-data mode. The rows, the cache, the selection and the geometry live in
// ReportGridCore; this class translates paint, keyboard, mouse, wheel, focus,
// tooltip and header events into calls of it and draws the cells it hands out.
// Its public methods are the grid's commands; call them on the GUI thread only.
#include <QAbstractScrollArea>
#include <QFont>
#include <QHeaderView>
#include <QPixmap>
#include <memory>
#include <vector>

#include "controls/GridTooltip.h"
#include "controls/Picture.h"
#include "controls/ReportGridCore.h"

class CReportCtrl;
class GridHeaderModel;

// The grid's header: one section per column definition (section = sub-item),
// hidden while the column is not shown.
class CReportHeaderCtrl : public QHeaderView {
public:
    explicit CReportHeaderCtrl(CReportCtrl* grid);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class CReportCtrl;
    CReportCtrl* grid_;
    bool pressOnImage_ = false;
};

class CReportCtrl : public QAbstractScrollArea, public IReportOwner, protected IReportView {
public:
    explicit CReportCtrl(QWidget* parent = nullptr);
    ~CReportCtrl() override;

    ReportGridCore& Core() { return core_; }
    CReportHeaderCtrl* GetHeaderWnd() { return header_; }

    // ---- commands ----
    int InsertSubItem(int index, const GridSubItem& definition);
    int ActivateSubItem(int subItem, int order, intptr_t value, bool refresh, int width);
    int DeactivateSubItem(int subItem, bool keepSort);
    int DeactivateAllSubItems();
    intptr_t SetItemCount(int count, bool scrollTop);
    int GetItemCount() const { return core_.GetItemCount(); }
    void SelectItem(int index, bool keepOthers, bool notify) { core_.SelectItem(index, keepOthers, notify); }
    void SetCurSel(int index, bool notify) { core_.SetCurSel(index, notify); }
    void ClearSelection() { core_.ClearSelection(); }
    bool IsSelected(int index) const { return core_.IsSelected(index); }
    int GetFirstSelectedItem() const { return core_.GetFirstSelectedItem(); }
    int GetSelectedItems(std::vector<int>& out) const { return core_.GetSelectedItems(out); }
    int EnsureVisible(int index, bool whole) { return core_.EnsureVisible(index, whole); }
    void Refresh() { core_.Refresh(); }
    void RedrawItem(int index, int second) { core_.RedrawItem(index, second); }
    void RedrawSubItem(int subItem) { core_.RedrawSubItem(subItem); }
    int ModifyReportStyle(uint32_t remove, uint32_t add) { return core_.ModifyReportStyle(remove, add); }
    // RC_SET_FONT: the grid and header font (null keeps it), the cell frames, redraw.
    void SetFont(const QFont* font, bool cellFrame, bool redraw);
    // The cell and header images by index (and the row height grows to fit them).
    bool SetImageLists(const std::vector<QPixmap>& images);
    void SetPictureView(int value, bool redraw) { core_.SetPictureView(value, redraw); }
    int GetPictureView() const { return core_.GetPictureView(); }
    void SetSortMarker(int subItem, bool ascending, bool notify) {
        core_.SetSortMarker(subItem, ascending, notify);
    }
    void SetBackgroundColor(GridColor color);
    void LockUpdate() { core_.LockUpdate(); }
    void UnlockUpdate();
    void RecalcLayout();
    // Redraws the rows; answers how many were listed.
    int RedrawItems(const std::vector<int>& rows);

    // The picture of a cell with GIF_PICTURE; the base looks it up in the ring.
    virtual const CPicture* GetPicture(const QString& path, QSize bound);
    PictureRing& Pictures() { return pictures_; }
    const QPixmap* Image(int index) const;
    const std::vector<QPixmap>& ImageList() const { return images_; }

protected:
    // ---- IReportView ----
    void InvalidateRect(const GridRect& rect) override;
    void InvalidateAll() override;
    void UpdateNow() override;
    void ScrollChanged() override;
    void HeaderChanged() override;

    // ---- events ----
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override {}

    // ---- drawing steps ----
    virtual int DrawSubItem(QPainter& painter, GridRect rect, const CGridItem& cell);
    virtual int DrawImage(QPainter& painter, const GridRect& rect, const CGridItem& cell);
    virtual int DrawTextSingle(QPainter& painter, const GridRect& rect, const CGridItem& cell);
    virtual int DrawTextPicture(QPainter& painter, const GridRect& rect, const CGridItem& cell);
    virtual int DrawPicture(QPainter& painter, const GridRect& rect, const CGridItem& cell);

private:
    friend class CReportHeaderCtrl;
    friend class GridPainter;
    void ResetColors();
    void SyncHeader();
    void SyncScrollBars();
    void LayoutHeader();
    void OnSectionResized(int logical, int oldSize, int newSize);
    void OnSectionMoved(int logical, int oldVisual, int newVisual);
    void OnSectionClicked(int logical);
    void OnVScroll(int action);
    void OnHScrollValue(int value);
    static int Modifiers(Qt::KeyboardModifiers mods);

    ReportGridCore core_;
    CReportHeaderCtrl* header_;
    GridHeaderModel* headerModel_;
    QFont font_;
    QFont boldFont_;
    std::vector<QPixmap> images_;
    PictureRing pictures_;
    CQvToolTip tooltip_;
    bool syncing_ = false;
};

// The grid with the owner's five operations routed to virtual functions (the
// IReportOwner hooks it inherits).
class CIGridWnd : public CReportCtrl {
public:
    using CReportCtrl::CReportCtrl;
};
