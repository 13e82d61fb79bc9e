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
class ReportEntryBand;

// The grid's header: one section per column definition (section = sub-item),
// hidden while the column is not shown.
class CReportHeaderCtrl : public QHeaderView {
public:
    explicit CReportHeaderCtrl(CReportCtrl* grid);

    // The divider marked as the drop place of a dragged column (-1 none): a
    // display position, 0 the left edge of the first shown column.
    void SetHotDivider(int divider);
    int HotDivider() const { return hotDivider_; }
    // The divider nearest to a point in the header's coordinates.
    int DividerAt(const QPoint& point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class CReportCtrl;
    CReportCtrl* grid_;
    bool pressOnImage_ = false;
    int hotDivider_ = -1;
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
    // RC_MODIFY_STYLE; the entry row's band and the header follow their bits.
    int ModifyReportStyle(uint32_t remove, uint32_t add);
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

    // ---- optional drawing ----
    // Image style: 0 plain, 1 selected cells' images blended 50% with their
    // background, 2 the focus row's 25% with the grid's background, 3 both.
    void SetImageStyle(int style);
    int ImageStyle() const { return imageStyle_; }
    // A picture tiled behind the rows where no cell is (a null picture: none).
    void SetBackgroundImage(const QPixmap& tile);
    // A dotted frame around the focus row.
    void SetFocusRectFlag(bool on) { core_.SetFocusRectFlag(on); }
    // Rows with a preview height are taller by it while previews are on.
    void SetPreviews(bool on) { core_.SetPreviews(on); }
    // RGN_PREVIEW_DRAW: the owner draws a row's preview band (row.item, state, lParam).
    virtual void OnPreviewDraw(QPainter& painter, const GridRect& band, const CGridItem& row) {}
    // The band of the entry row (GRS_ENTRYROW), null without it.
    QWidget* EntryBand() const;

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
    void InvalidateEntryRow() override;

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
    // The rows' background: the colour, or the tiled picture lined up with the scroll position.
    virtual void DrawBackground(QPainter& painter, const GridRect& rect, GridColor color);
    void DrawFocusRect(QPainter& painter, const GridRect& rect);
    void DrawEntryStrip(QPainter& painter, const GridRect& strip);
    int CheckSize() const;

private:
    friend class CReportHeaderCtrl;
    friend class GridPainter;
    friend class ReportEntryBand;
    void PaintEntryBand(QPainter& painter, const QRect& area);
    void EntryBandPressed(QMouseEvent* event);
    // A double click on a header divider: the column sizes to its widest cell.
    void OnDividerDoubleClicked(int logical);
    // Where an editor for a cell goes: its parent and the text area in it.
    bool EditorPlace(int position, int columnPosition, int subItem, QWidget*& parent, GridRect& area);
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
    ReportEntryBand* band_ = nullptr;
    int imageStyle_ = 0;
    QPixmap backgroundTile_;
    GridColor cellBackground_ = kNoColor;  // the cell being drawn
};

// The grid with the owner's five operations routed to virtual functions (the
// IReportOwner hooks it inherits).
class CIGridWnd : public CReportCtrl {
public:
    using CReportCtrl::CReportCtrl;
};
