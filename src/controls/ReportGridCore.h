#pragma once
// The report grid without its window: column definitions and the shown
// columns, the owner-data row cache, the ordered selection, focus and anchor,
// scroll positions, geometry and hit testing, the commands and the rules of the
// keyboard, mouse, wheel and header. The widget (ReportGrid.h) only translates
// paint and input events into calls of this class, so everything here runs and
// is tested without a display.
#include <QDateTime>
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "controls/ReportCompare.h"
#include "controls/ReportGridTypes.h"

// A tree node of a stored-row grid: 0 is none, kRootNode the root. A handle that
// is stale (its node was deleted) or foreign is answered like none.
using ReportNode = intptr_t;
constexpr ReportNode kRootNode = 0xFFFF0000;
// Where a new tree node goes among its siblings (or after a given sibling).
constexpr ReportNode kNodeFirst = 0xFFFF0001;
constexpr ReportNode kNodeLast = 0xFFFF0002;
constexpr ReportNode kNodeSort = 0xFFFF0003;

// A column's entry in the category header's menu.
struct ReportCategoryInfo {
    int subItem = -1;
    uint32_t flags = 0;  // 0x1 can be chosen, 0x2 has an image
    int image = -1;
    QString caption;
};

// The grid's owner: the notifications and hooks. Every call comes on the GUI thread.
class IReportOwner {
public:
    virtual ~IReportOwner() = default;
    // A notification for the parent (only codes whose mask bit is set arrive); vetoes answer non-zero.
    virtual intptr_t OnNotify(ReportNotify& notify) { return 0; }
    // Fill one cell (row and column both 0 or more, or the row -1 = "the first selected").
    virtual void OnGetItemInfo(CGridItem& cell) {}
    virtual void OnSelectionChanged(const ReportNotify& notify) {}
    // Double click, or Enter; the answer of Enter says whether the key was used.
    virtual intptr_t OnOpenItem(const ReportNotify& notify) { return 0; }
    virtual void OnClickItem(const ReportNotify& notify) {}
    // A cell with GIF_TOOLTIP under the mouse: rewrite cell.text and answer true to show it.
    virtual bool GetCellToolTip(const ReportHitTest& hit, CGridItem& cell) { return false; }
    // The sort marker moved (sub-item 65535: no sort column).
    virtual int OnSortChanged(int subItem, bool ascending, bool refresh, bool store) { return 0; }
    virtual int ShowColumnMenu(int subItem, int screenX, int screenY) { return 0; }
    // Non-zero: the sort menu was shown and the header keeps its marker.
    virtual int ShowSortMenu(int subItem, int screenX, int screenY) { return 0; }
    virtual void OnColumnsChanged() {}
};

// What the display does for the grid.
class IReportView {
public:
    virtual ~IReportView() = default;
    virtual void InvalidateRect(const GridRect& rect) {}
    virtual void InvalidateAll() {}
    virtual void UpdateNow() {}
    // Scroll positions or ranges changed.
    virtual void ScrollChanged() {}
    // Shown columns, their order, widths or the sort marker changed.
    virtual void HeaderChanged() {}
    // The grouping column or its direction changed: the category header follows.
    virtual void GroupingChanged() {}
    // The entry row's band needs painting.
    virtual void InvalidateEntryRow() {}
};

// What a paint walk hands to the drawing code.
class IReportPainter {
public:
    virtual ~IReportPainter() = default;
    virtual void FillRect(const GridRect& rect, GridColor color) = 0;
    // One cell: its rectangle, the cell and its resolved colours.
    virtual void DrawCell(const GridRect& rect, const CGridItem& cell, GridColor background,
                          GridColor text) = 0;
    virtual void DrawLine(int x1, int y1, int x2, int y2, GridColor color) = 0;
    // The caption band of a group (a stored-row grid with a grouping column).
    virtual void DrawGroupCaption(const GridRect& band, const QString& caption, bool collapsed) {
        FillRect(band, GridRgb(240, 240, 240));
    }
    // The band below the rows when there are none: the grid's empty-list text.
    virtual void DrawEmptyText(const GridRect& rect, const QString& text) {}
    // Background where no cell is (a tiled picture when the grid has one).
    virtual void DrawBackground(const GridRect& rect, GridColor color) { FillRect(rect, color); }
    // The preview band of a row (already filled with the background): the owner draws it.
    virtual void DrawPreview(const GridRect& band, const CGridItem& row) {}
    // The dotted frame of the focus row.
    virtual void DrawFocusRect(const GridRect& rect) {}
    // The raised strip under the entry row.
    virtual void DrawEntryStrip(const GridRect& strip) { FillRect(strip, GridRgb(240, 240, 240)); }
};

// Virtual key codes of the keyboard rules.
enum GridKey : int {
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_BACK = 8,
    VK_TAB = 9,
};
constexpr int MK_SHIFT = 0x4;
// Height of the dialog frame: the entry row's band is one row and two of these.
constexpr int kDialogFrame = 3;
constexpr int MK_CONTROL = 0x8;

// Vertical scroll codes.
enum GridScrollCode : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
};

struct GridColors {
    GridColor background = GridRgb(242, 242, 252);
    GridColor selection = GridRgb(0, 120, 215);
    GridColor selectionNoFocus = GridRgb(0, 120, 215);
    GridColor text = GridRgb(0, 0, 0);
    GridColor selectionText = GridRgb(255, 255, 255);
    GridColor selectionTextNoFocus = GridRgb(255, 255, 255);
    GridColor gridLine = GridRgb(240, 240, 240);
    GridColor face = GridRgb(240, 240, 240);
};

class ReportGridCore {
public:
    explicit ReportGridCore(IReportOwner* owner = nullptr, IReportView* view = nullptr);

    void SetOwner(IReportOwner* owner) { owner_ = owner; }
    void SetView(IReportView* view) { view_ = view; }

    // ---- style, colours, notification mask ----
    uint32_t Style() const { return style_; }
    // RC_MODIFY_STYLE: grid lines added or removed change the row height by one.
    int ModifyReportStyle(uint32_t remove, uint32_t add);
    GridColors& Colors() { return colors_; }
    const GridColors& Colors() const { return colors_; }
    void SetNotifyMask(uint32_t mask) { notifyMask_ = mask; }
    void SetHasFocus(bool focus);
    bool HasFocus() const { return hasFocus_; }

    // ---- columns ----
    int InsertSubItem(int index, const GridSubItem& definition);
    int ActivateSubItem(int subItem, int order, intptr_t value, bool refresh, int width);
    int DeactivateSubItem(int subItem, bool keepSort);
    int DeactivateAllSubItems();
    int SubItemCount() const { return static_cast<int>(defs_.size()); }
    const GridSubItem& SubItem(int subItem) const { return defs_[subItem]; }
    bool IsShown(int subItem) const { return SubItemToColumnPosition(subItem) >= 0; }
    int ShownCount() const { return static_cast<int>(order_.size()); }
    int SubItemToColumnPosition(int subItem) const;
    int ColumnPositionToSubItem(int position) const;
    // The shown sub-items in display order.
    std::vector<int> ShownSubItems() const;
    int TotalWidth() const { return totalWidth_; }
    // The header's left edge of a display position (unscrolled).
    int ColumnLeft(int position) const;
    // The user resized a column in the header: the width it keeps (at least 10,
    // within the definition's limits); sends RGN_COLUMN_RESIZED.
    int OnHeaderResized(int subItem, int width);
    // The user dragged columns: the new display order of the shown sub-items.
    void OnHeaderReordered(const std::vector<int>& shownSubItems);
    // A header click on a sub-item; onImage for a click on the header image.
    void OnHeaderClick(int subItem, bool onImage, int screenX, int screenY);
    void OnHeaderRightClick(int subItem, int screenX, int screenY);
    // The sort marker: the sub-item (-1 none) and direction; with notify the owner sorts.
    void SetSortMarker(int subItem, bool ascending, bool notify);
    int SortSubItem() const { return sortSubItem_; }
    bool SortAscending() const { return sortAscending_; }

    // ---- rows and the cache ----
    int GetItemCount() const { return itemCount_; }
    intptr_t SetItemCount(int count, bool scrollTop);
    GridRow* GetCachedRow(int item);
    GridRow* CacheRow(int item);
    void InvalidateCache(int item);
    GridRow* GetRow(int item, int subItem, uint32_t mask);
    bool FetchRow(GridRow* row, int item, int subItem, uint32_t mask);
    bool GetItem(CGridItem& cell);
    uint32_t GetItemState(int position);
    void Refresh();
    void RedrawItem(int index, int second);
    void RedrawSubItem(int subItem);

    // ---- stored rows (a grid without GRS_OWNERDATA) ----
    bool OwnerData() const { return (style_ & GRS_OWNERDATA) != 0; }
    bool TreeMode() const { return (style_ & GRS_TREE) != 0; }
    int StoredCount() const { return static_cast<int>(rows_.size()); }
    const GridRow* StoredRow(int index) const;
    // Inserts a row at cell.item (past the end: appended); the data index, or -2
    // in owner-data or tree mode and for a negative index.
    int InsertItem(const CGridItem& cell);
    int InsertItem(int index, const QString& text, int image = -1, int check = -1,
                   GridColor color = kNoColor);
    // Copies the fields cell.mask names into the stored cell (text at most 511 characters).
    bool SetItem(const CGridItem& cell);
    // Stores a row record; -1 is the entry row.
    bool SetRow(int index, const GridRow& row);
    // -2 in owner-data or tree mode, 0 for an index that names no row, else 1.
    int DeleteItem(int index);
    // 0 in owner-data mode, else 1.
    int DeleteAllItems();
    // Sorts the stored rows by a column (-1: by the grouping column only); TRUE when it sorted.
    bool Sort(int subItem, bool ascending);
    void ShellSort(int subItem, int first, int last, bool ascending);
    // Compares two rows by their columns (the callback's answer when one is set).
    int CompareItems(int item1, int subItem1, int item2, int subItem2, bool grouping);
    using CompareCallback = std::function<int(int, int, int, int, intptr_t)>;
    void SetCompareCallback(CompareCallback callback, intptr_t value);
    // The clock that gives a sort its reference time.
    void SetClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    ReportSortContext& SortContext() { return sortContext_; }
    // Display position -> data index, and back (-2 when the row is not displayed).
    int DataIndex(int position) const { return OwnerData() ? position : viewOrder_[position]; }
    int PositionOf(int dataIndex) const;
    // The empty-list text drawn when there are no rows.
    void SetEmptyText(const QString& text) { emptyText_ = text; }
    // Rows with GIF_PREVIEW are taller by their preview height while previews are on.
    void SetPreviews(bool on);
    // A dotted frame around the focus row (off at construction).
    void SetFocusRectFlag(bool on);
    bool FocusRectFlag() const { return focusRect_; }
    // The window tells whether an in-place editor is open (no focus frame meanwhile).
    void SetEditorOpen(bool open) { editorOpen_ = open; }

    // ---- the entry row (GRS_ENTRYROW): row -1 in a band above the rows ----
    bool HasEntryRow() const { return (style_ & GRS_ENTRYROW) != 0; }
    // The band's height: one row and the strip under it; 0 without the style.
    int EntryBandHeight() const { return HasEntryRow() ? rowHeight_ + 2 * kDialogFrame : 0; }
    // Paints the band `width` pixels wide (band coordinates: the row at the top).
    void PaintEntryRow(IReportPainter& painter, int width);
    // The cell of the entry row under x (band coordinates): item and position -1.
    bool HitTestEntryRow(int x, int y, ReportHitTest& hit) const;
    // A left click in the band: the entry row takes the focus, the clicked column too.
    void EntryRowClick(int x, int y, int modifiers);
    // The keyboard's way into the entry row: the focus moves there, the selection stays.
    void FocusEntryRow();
    // The rectangle of an entry-row cell in band coordinates.
    bool GetEntryCellRect(int columnPosition, GridRect& rect) const;

    // ---- automatic column width (a double click on a header divider) ----
    // RGN_DIVIDER_DBLCLICK; unless the owner answers, a stored-row grid gives the
    // column the width of its widest cell. `textWidth` measures a text (bold or
    // not). The new width, or -1 when the column kept its width.
    int OnDividerDblClick(int subItem, const std::function<int(const QString&, bool)>& textWidth,
                          int checkWidth);
    // A column of the category header was resized: the layout counts as changed.
    void MarkColumnsChanged();

    // ---- grouping ----
    void SetGroupColumn(int subItem, bool ascending);
    int GroupColumn() const { return groupColumn_; }
    bool GroupAscending() const { return groupAscending_; }
    // Group captions plus the rows of expanded groups (every row without grouping).
    int VisibleLines() const;
    // Collapses or expands the group of a display position.
    bool ToggleGroup(int position);
    // The caption of the group a display position belongs to.
    QString GroupCaption(int position) const;
    void GetCategoryInfo(ReportCategoryInfo& info) const;
    QString GetSortCaption() const;

    // ---- tree (GRS_TREE) ----
    // A new row under `parent` (0 or kRootNode: top level) at `where` (kNodeFirst,
    // kNodeLast, kNodeSort or a sibling); the node, or 0 on failure.
    ReportNode InsertNode(const CGridItem& cell, ReportNode parent, ReportNode where, int sortColumn = -1);
    ReportNode InsertNode(const QString& text, ReportNode parent, ReportNode where, int sortColumn = -1);
    // 0 collapses, 1 expands, 2 toggles; 1 when done.
    int Expand(ReportNode node, int action);
    int ExpandAll(ReportNode node, int action, int depthLimit = -1);
    void EnsureNodeVisible(ReportNode node, bool whole);
    // 0 top-level ancestor, 1 next sibling, 2 previous sibling, 3 parent, 4 first
    // child, 5 the focus row's node; 0 when there is none.
    ReportNode GetNextNode(ReportNode node, int code) const;
    int CountChildren(ReportNode node, bool recursive) const;
    int DeleteNode(ReportNode node);
    void SortTreeChildren(int column, ReportNode node, bool ascending, bool recursive);
    ReportNode NodeOfRow(int dataIndex) const;
    int NodeRow(ReportNode node) const;
    int NodeDepth(ReportNode node) const;
    bool NodeExpanded(ReportNode node) const;
    int DeepestDepth() const { return deepest_; }
    // Widens the first shown column by `pixels` (0 at construction).
    void SetTreeIndent(int pixels);
    int TreeIndent() const { return treeIndent_; }

    // ---- selection ----
    void SelectRange(int first, int last, bool select, bool keepOthers, bool toggle, bool notify);
    void SelectItem(int index, bool keepOthers, bool notify);
    void SetCurSel(int index, bool notify);
    void ClearSelection();
    bool IsSelected(int index) const {
        return index >= 0 && index < static_cast<int>(selected_.size()) && selected_[index];
    }
    int GetFirstSelectedItem() const { return selection_.empty() ? -1 : selection_.front(); }
    int GetSelectedItems(std::vector<int>& out) const;
    int FocusRow() const { return focusRow_; }
    int FocusColumn() const { return focusColumn_; }
    // The focus cell (display position, -1 the entry row; column position, -1 none).
    bool SetFocusCell(int position, int columnPosition);
    // The last left click landed on the focus cell a second time (it opens the editor).
    bool SecondClickOnFocusCell() const { return secondClick_; }
    int AnchorRow() const { return anchor_; }

    // ---- fonts, images, picture view, update lock ----
    // A new font: its height and external leading in pixels.
    void SetFontMetrics(int height, int leading, bool relayout);
    // RC_SET_FONT: a font (height > 0), the cell-frame flag, redraw.
    void SetFont(int fontHeight, int leading, bool cellFrame, bool redraw);
    bool CellFrame() const { return cellFrame_; }
    bool SetImageSize(int width, int height);
    int ImageWidth() const { return imageWidth_; }
    int ImageHeight() const { return imageHeight_; }
    void SetPictureView(int value, bool redraw);
    int GetPictureView() const { return pictureView_; }
    int RowHeight() const { return rowHeight_; }
    void LockUpdate() { ++updateLock_; }
    void UnlockUpdate() {
        if (updateLock_ > 0)
            --updateLock_;
    }
    bool IsUpdateLocked() const { return updateLock_ > 0; }

    // ---- geometry ----
    void Layout(int width, int height);
    GridRect RowsRect() const { return {0, 0, rowsWidth_, rowsHeight_}; }
    void ScrollTo(int bar, int position);
    int GetScrollPosition(int bar) const { return bar == 0 ? hScroll_ : topRow_; }
    int GetTopRow() const { return topRow_; }
    // The largest top row and horizontal position the scroll bars allow.
    int MaxTopRow() const;
    int MaxHScroll() const;
    // Whole rows (or rows partly shown) that fit in the rows area.
    int RowsPerPage(bool wholeOnly) const;
    int CountRows(bool wholeOnly, int* first, int* last, bool backwards);
    bool GetItemRect(int position, int columnPosition, GridRect& rect, int type);
    bool GetCellPartRect(int item, int subItem, GridRect& rect, int part);
    int HitTest(ReportHitTest& hit);
    int EnsureVisible(int index, bool whole);
    void VScroll(int code, int trackPosition = 0);
    void HScrollBy(int delta);

    // ---- input ----
    // A key went down; true when the grid or its owner used it.
    bool KeyDown(int key, int modifiers);
    void LButtonDown(int x, int y, int modifiers);
    // Answers the owner's non-zero answer.
    intptr_t LButtonDblClk(int x, int y, int modifiers);
    void RButtonDown(int x, int y, int modifiers);
    // Wheel of delta units (120 a notch); lines per notch from SetWheelLines (-1 a page).
    void Wheel(int delta);
    void SetWheelLines(int lines) { wheelLines_ = lines; }
    int WheelLines() const { return wheelLines_; }
    // The tooltip of the cell under the point: true with its text and area.
    bool CellToolTip(int x, int y, QString& text, GridRect& area);

    // ---- painting ----
    // Paints the rows that meet the clip box; nothing while the update lock is held.
    void PaintRows(IReportPainter& painter, const GridRect& clip);
    // The colours of a cell (its state carrying GIS_SELECTED for a selected row).
    void CellColors(const CGridItem& cell, GridColor& background, GridColor& text) const;

    intptr_t Notify(ReportNotify& notify);
    intptr_t NotifyParent(int code, int item, int subItem, uint32_t value);

private:
    struct TreeNode {
        ReportNode parent = 0;
        ReportNode firstChild = 0;
        ReportNode nextSibling = 0;
        int row = -1;
        int sortColumn = -1;
        bool expanded = true;
        int depth = 0;
    };
    struct CacheEntry {
        int item = -2;
        GridRow row;
    };
    void ResetRowCells(GridRow& row);
    void InvalidateRow(int position);
    void InvalidateRowsArea();
    intptr_t NotifyHit(int code, int modifiers, const ReportHitTest& hit);
    void RecountTotalWidth();
    void MarkSelected(int index, bool on);
    // Top row after making position visible (whole rows when asked), without scrolling.
    int TopRowShowing(int position, bool whole, int top) const;
    void MoveFocusTo(int target, int modifiers);
    // Left and Right in a tree: collapse or go to the parent; expand or go to the first child.
    void TreeKey(bool right, int modifiers);
    // Left and Right with cell focus: the next focusable column that way.
    void MoveFocusColumn(int step);
    int ClampTop(int top) const;
    void ClampWidth(const GridSubItem& def, int& width) const;
    // Stored rows: the height of a display position (0 inside a collapsed group,
    // a caption band more for a group's first row, the preview band).
    int PositionHeight(int position) const;
    int PositionTop(int position) const;
    int StoredRowsPerPage(int top, bool whole) const;
    int StoredFirstEndingAt(int last, bool whole) const;
    int StoredMaxTopRow() const;
    int StoredCountRows(bool wholeOnly, int* first, int* last, bool backwards) const;
    int StoredHitTest(ReportHitTest& hit);
    void StoredPaintRows(IReportPainter& painter, const GridRect& clip);
    void RemoveStoredRow(int index);
    void NotifyDeleted(int index, intptr_t lParam);
    // Resets the hit record; false (with the outside flags) for a point off the rows area.
    bool StartHitTest(ReportHitTest& hit) const;
    // The part of a cell (content from `left`, up to `right`) under x.
    uint32_t CellHitFlags(const CGridItem& cell, int x, int left, int right) const;
    void ResetStoredRows();
    void MarkPositionsStale() { positionsStale_ = true; }
    void RecomputeGroups();
    void EndGrouping();
    void ScrollFocusIntoPage(int position);
    // Tree helpers.
    TreeNode* Node(ReportNode node);
    const TreeNode* Node(ReportNode node) const;
    void RebuildTree();
    void AutoSizeTreeColumn();
    void LinkNode(ReportNode id, TreeNode& node, ReportNode where, int sortColumn, bool ascending);
    void PlaceFocusOnNode(ReportNode node);
    // Widens (on) or narrows (off) the first shown column by the tree indent.
    void ApplyTreeIndent(bool on);
    // Stored rows: the colours of a cell as drawn (bold, own text colour, focus cell).
    void StoredCellColors(CGridItem& cell, int position, int columnPosition, GridColor& back,
                          GridColor& text) const;
    // The flag is on, no editor is open and no focus cell takes the focus's place.
    bool FocusFrameWanted() const {
        return focusRect_ && !editorOpen_ && (focusColumn_ < 0 || !(style_ & GRS_CELLFOCUS));
    }
    // The focus frame of a row whose cells span `rect`.
    void PaintFocusRect(IReportPainter& painter, const GridRect& rect) const;
    // The widest cell of a column over the stored rows.
    int WidestCell(int subItem, const std::function<int(const QString&, bool)>& textWidth, int checkWidth);
    void DeleteSubtree(ReportNode node);
    bool IsBelow(ReportNode node, ReportNode ancestor) const;

    IReportOwner* owner_;
    IReportView* view_;
    uint32_t style_ = GRS_OWNERDATA;
    GridColors colors_;
    uint32_t notifyMask_ = 0xFFFFFFFFu;
    std::vector<GridSubItem> defs_;
    std::vector<int> header_;  // header items (sub-items) by header index
    std::vector<int> order_;   // header indices by display position
    int totalWidth_ = 0;
    int sortSubItem_ = -1;
    bool sortAscending_ = true;
    int itemCount_ = 0;
    int rowHeight_ = 10;
    int normalHeight_ = 0;
    int fontRowHeight_ = 0;
    int pictureView_ = 0;
    bool cellFrame_ = false;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    std::array<CacheEntry, kRowCacheSize> cache_;
    GridRow scratch_;
    std::vector<int> selection_;
    std::vector<uint8_t> selected_;
    bool hasFocus_ = false;
    int focusRow_ = -1;
    int focusColumn_ = -1;
    bool secondClick_ = false;
    int anchor_ = 0;
    int rowsWidth_ = 0;
    int rowsHeight_ = 0;
    int topRow_ = 0;
    int hScroll_ = 0;
    int updateLock_ = 0;
    int wheelLines_ = 3;
    int wheelRemainder_ = 0;
    int scrollDepth_ = 0;
    bool layoutChanged_ = false;

    // Stored rows.
    std::vector<GridRow> rows_;
    std::vector<int> viewOrder_;
    mutable std::vector<int> positions_;
    mutable bool positionsStale_ = true;
    GridRow entryRow_;
    CompareCallback compare_;
    intptr_t compareValue_ = 0;
    std::function<QDateTime()> now_;
    ReportSortContext sortContext_;
    bool sorting_ = false;
    QString emptyText_;
    int previewsOn_ = 1;
    bool focusRect_ = false;
    bool editorOpen_ = false;
    // Grouping.
    int groupColumn_ = -1;
    bool groupAscending_ = true;
    int groupHeaderPos_ = -1;
    // Tree.
    std::unordered_map<ReportNode, TreeNode> nodes_;
    ReportNode nextNode_ = 1;
    int deepest_ = 0;
    int treeIndent_ = 0;
    int indentedSubItem_ = -1;  // the column the tree indent widens, -1 none
};

// Holds the grid's update lock for a scope.
class ReportUpdateLock {
public:
    explicit ReportUpdateLock(ReportGridCore& core) : core_(core) { core_.LockUpdate(); }
    ~ReportUpdateLock() { core_.UnlockUpdate(); }
    ReportUpdateLock(const ReportUpdateLock&) = delete;
    ReportUpdateLock& operator=(const ReportUpdateLock&) = delete;

private:
    ReportGridCore& core_;
};
