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
#include "controls/ReportEdit.h"
#include "controls/ReportGridCore.h"

class CReportCtrl;
class CCategoryHdr;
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

    // ---- stored rows, grouping, tree (a grid without GRS_OWNERDATA) ----
    int InsertItem(int index, const QString& text, int image = -1, int check = -1, GridColor color = kNoColor) {
        return core_.InsertItem(index, text, image, check, color);
    }
    bool SetItem(const CGridItem& cell) { return core_.SetItem(cell); }
    int DeleteItem(int index) { return core_.DeleteItem(index); }
    int DeleteAllItems() { return core_.DeleteAllItems(); }
    bool Sort(int subItem, bool ascending) { return core_.Sort(subItem, ascending); }
    void SetGroupColumn(int subItem, bool ascending) { core_.SetGroupColumn(subItem, ascending); }
    void SetEmptyText(const QString& text);
    CCategoryHdr* GetCategoryHeader() const { return category_; }

    // ---- in-place editing (cell focus 0x1000, entry row 0x0200) ----
    // Opens an editor on a cell (display position, column position) for `key`.
    virtual bool BeginEdit(int position, int columnPosition, int key);
    // Closes the open editor; with commit (outside owner data) its text is stored.
    virtual void EndEdit(bool commit, const ReportEditNotify* record);
    QWidget* Editor() const { return editor_; }
    bool SetFocusCell(int position, int columnPosition);
    void EnsureColumnVisible(int columnPosition);
    // The owner's side of RGN_BEGIN_EDIT, RGN_END_EDIT and RGN_EDIT_KILLFOCUS;
    // non-zero takes over (begin) or discards (end).
    virtual intptr_t OnEditNotify(ReportEditNotify& record) { return 0; }
    // RGN_CELL_DRAW for a cell whose state has 0x10: true when the owner drew it.
    virtual bool OnCellDraw(QPainter& painter, const GridRect& rect, const CGridItem& cell) { return false; }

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
    void GroupingChanged() override;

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
    // A check box (or radio with bit 0x4, a red cross with 0x2, ticked with 0x1); its width.
    virtual int DrawCheck(QPainter& painter, const GridRect& rect, const CGridItem& cell);
    // A group caption band with its button; the left edge its caption starts at.
    virtual int DrawRowStart(QPainter& painter, const GridRect& band, bool collapsed);
    virtual void DrawRowEnd(QPainter& painter, const GridRect& band);
    // A tree row's button (plus when collapsed) in a square at the left; its width.
    virtual int DrawTreeButton(QPainter& painter, const GridRect& rect, bool collapsed);
    void DrawGroupBand(QPainter& painter, const GridRect& band, const QString& caption, bool collapsed);
    void DrawEmptyText(QPainter& painter, const GridRect& rect, const QString& text);
    int CheckSize() const;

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
    void OnEditorEnd(ReportEditNotify& record);
    // A typed character with cell focus opens the editor on the focus cell.
    bool TypeIntoFocusCell(QKeyEvent* event);

    ReportGridCore core_;
    CReportHeaderCtrl* header_;
    GridHeaderModel* headerModel_;
    QFont font_;
    QFont boldFont_;
    std::vector<QPixmap> images_;
    PictureRing pictures_;
    CQvToolTip tooltip_;
    bool syncing_ = false;
    CCategoryHdr* category_ = nullptr;
    QPointer<QWidget> editor_;
    int editItem_ = -2;
    int editSubItem_ = -1;
};

// The grid with the owner's five operations routed to virtual functions (the
// IReportOwner hooks it inherits).
class CIGridWnd : public CReportCtrl {
public:
    using CReportCtrl::CReportCtrl;
};
