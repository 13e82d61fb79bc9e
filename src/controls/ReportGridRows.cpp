// The report grid with stored rows (no GRS_OWNERDATA): inserting, changing and
// deleting rows, the display order and its sorting, and the geometry of rows of
// other heights (group captions, collapsed groups, preview bands).
#include <algorithm>

#include "controls/ReportGridCore.h"

namespace {

// Longest cell text kept: CopyMaskedFields cuts longer text to its first 511 characters with
// QString::left, so a 600-character string keeps only its first 511.
constexpr int kMaxCellText = 511;

// The plain fields a mask bit names.
template <typename T>
struct MaskedField {
    // The mask bit in the source cell's mask that decides whether `field` is copied.
    uint32_t bit;
    // Pointer to the CGridItem member that the bit guards, applied to both cells with `.*`.
    T CGridItem::*field;
};
// Each colour field is copied only when its bit is set in the source mask.
constexpr MaskedField<GridColor> kColorFields[] = {{GIF_TEXTCOLOR, &CGridItem::textColor},
                                                   {GIF_BKCOLOR, &CGridItem::bkColor}};
// Each integer field is copied only when its bit is set; fields whose bit is clear keep the stored
// cell's value.
constexpr MaskedField<int> kIntFields[] = {{GIF_IMAGE, &CGridItem::image},
                                           {GIF_CHECK, &CGridItem::check},
                                           {GIF_INDENT, &CGridItem::indent},
                                           {GIF_OVERLAY, &CGridItem::overlay}};

template <typename T, size_t N>
void CopyFields(const MaskedField<T> (&fields)[N], const CGridItem& from, CGridItem& to) {
    // A field whose bit is clear in `from.mask` is left as `to` already had it, so a partial
    // update changes only the named fields.
    for (const MaskedField<T>& f : fields)
        if (from.mask & f.bit)
            to.*f.field = from.*f.field;
}

// The fields of `from` that `mask` names, copied into `to`.
void CopyMaskedFields(const CGridItem& from, CGridItem& to) {
    // The mask is read from the source cell, so the caller's mask decides what is written, not the
    // stored cell's mask.
    const uint32_t mask = from.mask;
    if (mask & GIF_TEXT)
        to.text = from.text.left(kMaxCellText);
    CopyFields(kColorFields, from, to);
    CopyFields(kIntFields, from, to);
    // A negative preview height is stored as 0, so PositionHeight never shrinks a row below its
    // cell line. For example, -5 becomes 0.
    if (mask & GIF_PREVIEW)
        to.previewHeight = std::max(0, from.previewHeight);
    if (mask & GIF_LPARAM)
        to.lParam = from.lParam;
    // Focus, selection and the tree's expanded/collapsed bits stay the grid's.
    constexpr uint32_t kKept = 0x63;
    // The bits in kKept come from the stored cell and all other state bits come from the caller,
    // so SetItem can neither set nor clear the kept bits.
    if (mask & GIF_STATE)
        to.state = (to.state & kKept) | (from.state & ~kKept);
    // Bits are only added here, never cleared, so the stored mask records every field ever set.
    // State and lParam bits are left out of the stored mask.
    to.mask |= mask & ~(GIF_STATE | GIF_LPARAM);
}

}  // namespace

// Null in owner-data mode or for an index outside 0..StoredCount()-1. The pointer goes into rows_
// and is invalidated by any insert or erase on that vector.
const GridRow* ReportGridCore::StoredRow(int index) const {
    if (OwnerData() || index < 0 || index >= StoredCount())
        return nullptr;
    return &rows_[index];
}

// Maps a data index to its display position. In owner-data mode the two are the same. In stored
// mode the result is -2 for an index out of range or for a row not in viewOrder_, such as a child
// of a collapsed tree node.
int ReportGridCore::PositionOf(int dataIndex) const {
    if (OwnerData())
        return dataIndex >= 0 && dataIndex < itemCount_ ? dataIndex : -2;
    if (dataIndex < 0 || dataIndex >= StoredCount())
        return -2;
    // The reverse map is rebuilt lazily, when it is marked stale or the row count has changed. For
    // example, viewOrder_ {2,0,1} gives positions_ {1,2,0}, so PositionOf(2) is 0.
    if (positionsStale_ || positions_.size() != rows_.size()) {
        // Every row starts at -2 so rows missing from viewOrder_ report as not shown.
        positions_.assign(rows_.size(), -2);
        for (size_t p = 0; p < viewOrder_.size(); ++p) positions_[viewOrder_[p]] = static_cast<int>(p);
        positionsStale_ = false;
    }
    return positions_[dataIndex];
}

// When a callback is set, CompareItems uses it instead of the built-in comparison, passing `value`
// back on every call.
void ReportGridCore::SetCompareCallback(CompareCallback callback, intptr_t value) {
    compare_ = std::move(callback);
    compareValue_ = value;
}

// ---------------------------------------------------------------- inserting and changing rows

int ReportGridCore::InsertItem(int index, const QString& text, int image, int check, GridColor color) {
    // Text is always set. Image, check and text colour are set only when non-negative, so a
    // negative argument leaves that field unset in the new row.
    CGridItem cell(index, 0);
    cell.mask = GIF_TEXT;
    cell.text = text;
    if (image >= 0) {
        cell.mask |= GIF_IMAGE;
        cell.image = image;
    }
    if (check >= 0) {
        cell.mask |= GIF_CHECK;
        cell.check = check;
    }
    if (color >= 0) {
        cell.mask |= GIF_TEXTCOLOR;
        cell.textColor = color;
    }
    return InsertItem(cell);
}

// Returns -2 in owner-data or tree mode, or for a negative index. An index past the end appends:
// with 3 rows, item 10 becomes index 3.
int ReportGridCore::InsertItem(const CGridItem& cell) {
    if (OwnerData() || TreeMode() || cell.item < 0)
        return -2;
    const int index = std::min(cell.item, StoredCount());
    GridRow row;
    // The new row starts with one blank cell per column, each stamped with its own item and column
    // number.
    row.cells.assign(defs_.size(), CGridItem());
    for (size_t sub = 0; sub < row.cells.size(); ++sub) {
        row.cells[sub].item = index;
        row.cells[sub].subItem = static_cast<int>(sub);
    }
    rows_.insert(rows_.begin() + index, std::move(row));
    // Rows at or after `index` slid down one, so every stored data index that pointed at them is
    // bumped before the new index is added.
    for (int& d : viewOrder_)
        if (d >= index)
            ++d;
    // The new row goes in at display position `index`, the same number as its data index. In a
    // sorted list it therefore lands at that position, not in sort order.
    viewOrder_.insert(viewOrder_.begin() + index, index);
    for (int& d : selection_)
        if (d >= index)
            ++d;
    selected_.insert(selected_.begin() + index, 0);
    ++itemCount_;
    // focusRow_ is a display position; it moves down to match the insertion at display position
    // `index`.
    if (focusRow_ >= index)
        ++focusRow_;
    MarkPositionsStale();
    CGridItem stored = cell;
    stored.item = index;
    // A column outside the grid is treated as column 0.
    if (stored.subItem < 0 || stored.subItem >= SubItemCount())
        stored.subItem = 0;
    // SetItem refuses a grid with no columns, so it is only called when there is at least one.
    if (SubItemCount() > 0)
        SetItem(stored);
    // The new row may start or join a group, so the group flags are recomputed.
    if (groupColumn_ >= 0)
        RecomputeGroups();
    // Re-applies the current top row through ScrollTo now that the row count has changed.
    ScrollTo(1, topRow_);
    return index;
}

// Item -1 addresses the entry row; any other item is a data index. Returns false in owner-data
// mode, or for a missing row or a column out of range.
bool ReportGridCore::SetItem(const CGridItem& cell) {
    if (OwnerData())
        return false;
    GridRow* row = cell.item == -1 ? &entryRow_
                                   : (cell.item >= 0 && cell.item < StoredCount() ? &rows_[cell.item] : nullptr);
    if (!row || cell.subItem < 0 || cell.subItem >= SubItemCount())
        return false;
    // A row with fewer cells than columns is grown first, so the subItem index below is in range.
    if (row->cells.size() < defs_.size())
        row->cells.resize(defs_.size());
    CGridItem& stored = row->cells[cell.subItem];
    CopyMaskedFields(cell, stored);
    stored.item = cell.item;
    stored.subItem = cell.subItem;
    // lParam is kept on the row as well as on the cell, because painting and delete notifications
    // read it from the row.
    if (cell.mask & GIF_LPARAM)
        row->lParam = cell.lParam;
    InvalidateRow(PositionOf(cell.item));
    return true;
}

// Replaces a whole row (-1 means the entry row) except its tree link. The cell list is then
// resized to the column count, dropping extra cells or adding blank ones.
bool ReportGridCore::SetRow(int index, const GridRow& row) {
    if (OwnerData())
        return false;
    GridRow* target = index == -1 ? &entryRow_ : (index >= 0 && index < StoredCount() ? &rows_[index] : nullptr);
    if (!target)
        return false;
    // The link is saved before the assignment, which would otherwise overwrite it with the
    // caller's value.
    const intptr_t node = target->node;
    *target = row;
    target->node = node;  // the tree keeps its own link
    target->cells.resize(defs_.size());
    InvalidateRow(PositionOf(index));
    return true;
}

// ---------------------------------------------------------------- deleting rows

void ReportGridCore::NotifyDeleted(int index, intptr_t lParam) {
    // Sends RGN_ITEM_DELETED with the data index and the row's lParam. Owner code runs inside
    // Notify, so callers must re-check the rows afterwards.
    ReportNotify n;
    n.code = RGN_ITEM_DELETED;
    n.item = index;
    n.subItem = 0;
    n.lParam = lParam;
    Notify(n);
}

// The caller must pass a valid data index, since rows_ is indexed before any check. The owner is
// told first, while the row still exists.
void ReportGridCore::RemoveStoredRow(int index) {
    NotifyDeleted(index, rows_[index].lParam);
    // The owner may have changed the rows while it was told: check again.
    if (index >= StoredCount())
        return;
    // In tree mode the display order is rebuilt later from the nodes, so only the node row numbers
    // above `index` are shifted down.
    if (TreeMode()) {
        for (auto& [id, node] : nodes_)
            if (node.row > index)
                --node.row;
    } else {
        // In flat mode the row leaves the display order and higher indices close the gap. For
        // example, removing 1 from {2,1,0} gives {2,0} and then {1,0}.
        std::erase(viewOrder_, index);
        for (int& d : viewOrder_)
            if (d > index)
                --d;
    }
    rows_.erase(rows_.begin() + index);
    // The selection is adjusted the same way: the deleted index is dropped and higher indices
    // shift down.
    std::erase(selection_, index);
    for (int& d : selection_)
        if (d > index)
            --d;
    if (index < static_cast<int>(selected_.size()))
        selected_.erase(selected_.begin() + index);
    MarkPositionsStale();
}

// Returns -2 in owner-data or tree mode, 0 for an index out of range and 1 once a row is gone.
int ReportGridCore::DeleteItem(int index) {
    if (OwnerData() || TreeMode())
        return -2;
    if (index < 0 || index >= StoredCount())
        return 0;
    // The display position is taken before removal, because the focus adjustment below needs the
    // old position.
    const int position = PositionOf(index);
    RemoveStoredRow(index);
    itemCount_ = static_cast<int>(viewOrder_.size());
    // Focus at or after the deleted position moves up one, unless it is at position 0, and is then
    // clamped to the last row. For example, with 5 rows, focus 4 and position 2 deleted, the focus
    // becomes 3. With focus 0 and position 0 deleted, it stays 0, which is now the next row. An
    // emptied grid gets -2.
    if (focusRow_ >= position && focusRow_ > 0 && position >= 0)
        --focusRow_;
    focusRow_ = std::min(focusRow_, itemCount_ - 1);
    if (itemCount_ == 0)
        focusRow_ = -2;
    if (groupColumn_ >= 0)
        RecomputeGroups();
    // The top row is first clamped into range, then CountRows sets `last` for the page starting
    // there.
    int top = std::min(topRow_, std::max(0, itemCount_ - 1));
    int last = 0;
    CountRows(true, &top, &last, false);
    // When the deleted row was at or below the top, or the page reaches the end, the top is
    // recomputed so that the page ends on whole rows at `last`.
    if (top >= position || last >= itemCount_ - 1)
        top = StoredFirstEndingAt(std::max(0, last), true);
    ScrollTo(1, std::max(0, top));
    InvalidateRowsArea();
    return 1;
}

// Clears rows, display order, tree nodes and grouping (-1), and marks the position map stale.
// Selection, focus and itemCount_ are left for the caller to reset.
void ReportGridCore::ResetStoredRows() {
    rows_.clear();
    viewOrder_.clear();
    positions_.clear();
    positionsStale_ = true;
    nodes_.clear();
    deepest_ = 0;
    groupColumn_ = -1;
}

// Owner-data mode returns 0; otherwise 1, after every row has been reported deleted and all row,
// selection and scroll state has been reset.
int ReportGridCore::DeleteAllItems() {
    if (OwnerData())
        return 0;
    if (TreeMode()) {
        // Each pass deletes the root's first child subtree, with notifications. The loop ends when
        // there is no root or the root has no children left.
        while (const TreeNode* root = Node(kRootNode)) {
            if (!root->firstChild)
                break;
            DeleteSubtree(root->firstChild);
        }
    } else {
        // Rows are moved out before notifying, so the owner already sees an empty grid while it is
        // told each old data index.
        const std::vector<GridRow> gone = std::move(rows_);
        rows_.clear();
        for (size_t i = 0; i < gone.size(); ++i) NotifyDeleted(static_cast<int>(i), gone[i].lParam);
    }
    rows_.clear();
    viewOrder_.clear();
    selection_.clear();
    selected_.clear();
    MarkPositionsStale();
    itemCount_ = 0;
    focusRow_ = -2;
    anchor_ = 0;
    topRow_ = 0;
    ScrollTo(1, 0);
    InvalidateRowsArea();
    return 1;
}

// ---------------------------------------------------------------- sorting

int ReportGridCore::CompareItems(int item1, int subItem1, int item2, int subItem2, bool grouping) {
    // A set callback decides alone and receives data indices and column numbers. Otherwise both
    // columns must exist and both cells must be readable through GetItem, or the pair counts as
    // equal (0).
    if (compare_)
        return compare_(item1, subItem1, item2, subItem2, compareValue_);
    if (subItem1 < 0 || subItem1 >= SubItemCount() || subItem2 < 0 || subItem2 >= SubItemCount())
        return 0;
    CGridItem cell1(item1, subItem1);
    CGridItem cell2(item2, subItem2);
    if (!GetItem(cell1) || !GetItem(cell2))
        return 0;
    // The built-in comparison uses the first column's format flags, the grouping flag and the
    // per-sort context.
    return ::CompareItems(cell1, cell2, defs_[subItem1].format, grouping, sortContext_);
}

// Reorders the viewOrder_ entries between display positions first and last by one column; the
// comparator receives data indices, not positions.
void ReportGridCore::ShellSort(int subItem, int first, int last, bool ascending) {
    ::ShellSort(viewOrder_, first, last, ascending,
                [&](int a, int b) { return CompareItems(a, subItem, b, subItem, false); });
}

bool ReportGridCore::Sort(int subItem, bool ascending) {
    // The context is begun once per sort with the time from now_ when set, otherwise the current
    // time, so every comparison in this sort shares that time.
    sortContext_.Begin(now_ ? now_() : QDateTime::currentDateTime());
    if (subItem >= SubItemCount())
        subItem = -1;
    // Returns false with nothing to sort by: owner-data mode, or no valid column and no group
    // column.
    if (OwnerData() || (subItem < 0 && groupColumn_ < 0))
        return false;
    if (subItem >= 0 && IsShown(subItem))
        SetSortMarker(subItem, ascending, true);
    // While sorting_ is set, RebuildTree skips AutoSizeTreeColumn.
    sorting_ = true;
    if (TreeMode()) {
        // The focus is remembered as a node handle, because the rebuild changes display positions.
        const ReportNode focus = focusRow_ >= 0 && focusRow_ < itemCount_ ? NodeOfRow(DataIndex(focusRow_)) : 0;
        if (subItem >= 0)
            SortTreeChildren(subItem, kRootNode, ascending, true);
        // The group column is sorted last, so the final order is keyed by the group column.
        if (groupColumn_ >= 0)
            SortTreeChildren(groupColumn_, kRootNode, groupAscending_, true);
        RebuildTree();
        sorting_ = false;
        PlaceFocusOnNode(focus);
    } else {
        if (rows_.empty()) {
            sorting_ = false;
            return false;
        }
        // In flat mode the focus is kept as a data index and mapped back to its new position after
        // sorting.
        const int focus = focusRow_ >= 0 && focusRow_ < itemCount_ ? DataIndex(focusRow_) : -1;
        const int last = static_cast<int>(viewOrder_.size()) - 1;
        if (subItem >= 0)
            ShellSort(subItem, 0, last, ascending);
        if (groupColumn_ >= 0)
            ShellSort(groupColumn_, 0, last, groupAscending_);
        MarkPositionsStale();
        // Group starts depend on row order, so groups are recomputed after the sort.
        RecomputeGroups();
        sorting_ = false;
        if (focus >= 0) {
            focusRow_ = PositionOf(focus);
            ScrollTo(1, std::min(focusRow_, StoredMaxTopRow()));
        }
    }
    if (view_)
        view_->InvalidateAll();
    return true;
}

// ---------------------------------------------------------------- geometry of stored rows

int ReportGridCore::PositionHeight(int position) const {
    // `position` must be a valid display position. A row is rowHeight_ tall, plus a caption band
    // when it starts a group, plus its preview height when previews are on and cell 0 has
    // GIF_PREVIEW. For example, with rowHeight_ 20, an expanded group start with a 30-pixel
    // preview is 70.
    const GridRow& row = rows_[viewOrder_[position]];
    int height = rowHeight_;
    if (groupColumn_ >= 0) {
        const bool start = (row.state & GIS_GROUPSTART) != 0;
        // In a collapsed group only the start row keeps a height, and only for its caption; the
        // other rows are 0 and are skipped by painting and hit testing.
        if (row.state & GIS_GROUPCOLLAPSED)
            return start ? rowHeight_ : 0;
        if (start)
            height += rowHeight_;
    }
    if (previewsOn_ && !row.cells.empty() && (row.cells[0].mask & GIF_PREVIEW))
        height += row.cells[0].previewHeight;
    return height;
}

// Sums row heights from topRow_ and stops once rowsHeight_ is reached. Positions below the page
// therefore get some value at or past rowsHeight_, and positions above topRow_ get 0.
int ReportGridCore::PositionTop(int position) const {
    int top = 0;
    for (int p = topRow_; p < position && top < rowsHeight_; ++p) top += PositionHeight(p);
    return top;
}

// Counts rows from `top` that start inside the rows area; with `whole`, a row crossing the bottom
// edge is not counted. Returns 0 when the area or the row height is under 1.
int ReportGridCore::StoredRowsPerPage(int top, bool whole) const {
    if (rowsHeight_ < 1 || rowHeight_ < 1)
        return 0;
    int count = 0;
    int used = 0;
    for (int p = std::max(0, top); p < itemCount_ && used < rowsHeight_; ++p) {
        used += PositionHeight(p);
        if (whole && used > rowsHeight_)
            break;
        ++count;
    }
    // An empty page still scrolls by whole rows.
    return std::max(count, itemCount_ == 0 ? rowsHeight_ / rowHeight_ : 0);
}

// Finds the highest first row of a page ending at `last`. For example, with rowsHeight_ 100 and
// rows 20 high, last 9 gives rows 5 to 9 (100 pixels); adding row 4 would make 120.
int ReportGridCore::StoredFirstEndingAt(int last, bool whole) const {
    if (last < 0 || itemCount_ == 0)
        return 0;
    last = std::min(last, itemCount_ - 1);
    // The last row always counts; rows above it while they fit whole (a partly
    // shown last row counts as shown without `whole`, so one row more may fit).
    int used = PositionHeight(last);
    // Without `whole`, a tall last row counts only its cell line. For example, a last row 70 high
    // with 20-high rows above gives first = last-1 with `whole` (70+20 fits, a third row would
    // not) but first = last-4 without it.
    if (!whole)
        used = std::min(used, rowHeight_);
    int first = last;
    for (int p = last - 1; p >= 0; --p) {
        used += PositionHeight(p);
        if (used > rowsHeight_)
            break;
        first = p;
    }
    return first;
}

// The largest top row whose page still ends with the last row shown whole; 0 for an empty grid or
// an area under 1 pixel.
int ReportGridCore::StoredMaxTopRow() const {
    if (itemCount_ == 0 || rowsHeight_ < 1)
        return 0;
    return StoredFirstEndingAt(itemCount_ - 1, true);
}

// Forward mode counts from *first (or topRow_), sets *last to the page's last row and returns the
// count, clamped to the rows left.
int ReportGridCore::StoredCountRows(bool wholeOnly, int* first, int* last, bool backwards) const {
    if (!backwards) {
        const int start = first ? *first : topRow_;
        const int count = start >= 0 && start < itemCount_ ? StoredRowsPerPage(start, wholeOnly) : 0;
        if (last)
            *last = start + count - 1;
        return std::min(count, std::max(0, itemCount_ - start));
    }
    // Backward mode ends at *last (or topRow_). An end out of range sets *first to end+1 and
    // returns 0; otherwise *first gets the page's first row.
    const int end = last ? *last : topRow_;
    if (end < 0 || end >= itemCount_) {
        if (first)
            *first = end + 1;
        return 0;
    }
    const int begin = StoredFirstEndingAt(end, wholeOnly);
    if (first)
        *first = begin;
    return end - begin + 1;
}

// Walks down from topRow_ adding row heights until y falls inside a row; zero-height rows can
// never contain y. Returns the data index, or -2 with GHT_NOWHERE below the last row.
int ReportGridCore::StoredHitTest(ReportHitTest& hit) {
    if (!StartHitTest(hit))
        return -2;
    const int x = hit.pointX, y = hit.pointY;
    int top = 0;
    int position = -2;
    for (int p = topRow_; p < itemCount_ && top <= y; ++p) {
        const int height = PositionHeight(p);
        if (y < top + height) {
            position = p;
            break;
        }
        top += height;
    }
    if (position < 0) {
        hit.hitFlags = GHT_NOWHERE;
        return -2;
    }
    const int index = DataIndex(position);
    const GridRow& row = rows_[index];
    hit.item = index;
    hit.position = position;
    // The first rowHeight_ pixels of a group start row are its caption. The button is the leftmost
    // rowHeight_+2 pixels, moved left by the horizontal scroll.
    if (groupColumn_ >= 0 && (row.state & GIS_GROUPSTART)) {
        if (y < top + rowHeight_) {
            // The caption band: its button square at the left, the caption elsewhere.
            hit.rect = {0, top, std::max(rowsWidth_, totalWidth_ - hScroll_), top + rowHeight_};
            hit.hitFlags = x < rowHeight_ + 2 - hScroll_ ? GHT_ONGROUPBUTTON : GHT_ONGROUP;
            return index;
        }
        top += rowHeight_;
    }
    // Column lefts are unscrolled, so hScroll_ is added to x before comparing, and subtracted
    // again for the screen rectangle.
    const int headerX = x + hScroll_;
    for (int pos = 0; pos < ShownCount(); ++pos) {
        const int left = ColumnLeft(pos);
        const int sub = ColumnPositionToSubItem(pos);
        const int width = defs_[sub].width;
        if (headerX < left || headerX >= left + width)
            continue;
        hit.subItem = sub;
        hit.columnPosition = pos;
        hit.rect = {left - hScroll_, top, left - hScroll_ + width, top + rowHeight_};
        break;
    }
    if (hit.subItem < 0 || y >= top + rowHeight_) {
        hit.hitFlags = GHT_NOWHERE;  // right of the columns, or on a preview band
        return index;
    }
    const CGridItem& cell = row.cells[hit.subItem];
    // In tree mode the first shown column's content starts row.indent rows' worth of pixels to the
    // right; for example, indent 2 with rowHeight_ 20 moves it 40 pixels.
    const int indent = (TreeMode() && hit.columnPosition == 0) ? row.indent * rowHeight_ : 0;
    hit.hitFlags = CellHitFlags(cell, x, hit.rect.left + indent, hit.rect.right);
    return index;
}

// GIS_BOLD is turned into the bold flag before CellColors runs. The focus cell is matched by
// display position and column position, and counts only with GRS_CELLFOCUS or on the entry row
// (-1).
void ReportGridCore::StoredCellColors(CGridItem& cell, int position, int columnPosition, GridColor& back,
                                      GridColor& text) const {
    if (cell.state & GIS_BOLD)
        cell.bold = true;
    CellColors(cell, back, text);
    const bool focusCell = position == focusRow_ && columnPosition == focusColumn_ && columnPosition >= 0 &&
                           ((style_ & GRS_CELLFOCUS) || position == -1);
    if (focusCell) {
        // The focus cell keeps the row's background look but reads in the plain text colour.
        back = (cell.mask & GIF_BKCOLOR) ? cell.bkColor
                                         : ((style_ & GRS_DISABLED) ? colors_.face : colors_.background);
        text = colors_.text;
    } else if ((cell.state & GIS_SELECTED) && (style_ & GRS_SELTEXTCOLOR) && (cell.mask & GIF_TEXTCOLOR)) {
        text = cell.textColor;
    }
}

// With either kind of grid line, the frame is inset 1 pixel so that it stays inside the lines,
// which are drawn on a row's last pixel row and a column's last pixel column.
void ReportGridCore::PaintFocusRect(IReportPainter& painter, const GridRect& rect) const {
    GridRect frame = rect;
    if (style_ & (GRS_HGRID | GRS_VGRID)) {
        frame.left += 1;
        frame.top += 1;
        frame.right -= 1;
        frame.bottom -= 1;
    }
    painter.DrawFocusRect(frame);
}

// Paints rows from topRow_ until the clip's bottom or the rows area ends, then fills the space
// below, the empty text and the grid lines. `top` always advances by the row's full height, so
// later rows line up even when a row is skipped.
void ReportGridCore::StoredPaintRows(IReportPainter& painter, const GridRect& clip) {
    const GridColor background = (style_ & GRS_DISABLED) ? colors_.face : colors_.background;
    const int rowLeft = -hScroll_;
    const int rowRight = rowLeft + totalWidth_;
    const std::vector<int> shown = ShownSubItems();
    const bool focusFrame = FocusFrameWanted();
    int top = 0;
    for (int p = topRow_; p < itemCount_ && top < clip.bottom && top < rowsHeight_; ++p) {
        const int height = PositionHeight(p);
        if (height == 0)
            continue;
        const int index = viewOrder_[p];
        GridRow& row = rows_[index];
        int lineTop = top;
        top += height;
        // Rows wholly above the clip are skipped only after `top` has moved past them.
        if (top <= clip.top)
            continue;
        if (groupColumn_ >= 0 && (row.state & GIS_GROUPSTART)) {
            // The caption spans at least the rows area width, even when the columns are narrower;
            // a collapsed group start draws only its caption.
            painter.DrawGroupCaption({rowLeft, lineTop, std::max(rowRight, rowsWidth_), lineTop + rowHeight_},
                                     GroupCaption(p), (row.state & GIS_GROUPCOLLAPSED) != 0);
            if (row.state & GIS_GROUPCOLLAPSED)
                continue;
            lineTop += rowHeight_;
        }
        // The row-wide focus and selection bits come from GetItemState and replace the copies
        // stored in the cell.
        const uint32_t state = GetItemState(p);
        int left = rowLeft;
        for (size_t i = 0; i < shown.size(); ++i) {
            const int sub = shown[i];
            const int right = left + defs_[sub].width;
            if (right > clip.left && left < clip.right) {
                CGridItem cell = row.cells[sub];
                cell.item = index;
                cell.subItem = sub;
                cell.state = (cell.state & ~(GIS_FOCUSED | GIS_SELECTED)) | state;
                cell.lParam = row.lParam;
                cell.indent = (TreeMode() && i == 0) ? row.indent : 0;
                // focusColumn_ is compared with `i`, the column's place among the shown columns,
                // not with its column number.
                if (static_cast<int>(i) == focusColumn_ && p == focusRow_)
                    cell.state |= GIS_FOCUSED;
                GridColor back, text;
                StoredCellColors(cell, p, static_cast<int>(i), back, text);
                painter.DrawCell({left, lineTop, right, lineTop + rowHeight_}, cell, back, text);
            }
            left = right;
        }
        // Space right of the last column is filled for the row's full height, preview band
        // included.
        if (rowRight < clip.right)
            painter.DrawBackground({std::max(rowRight, clip.left), lineTop, clip.right, top}, background);
        if (lineTop + rowHeight_ < top) {
            // The preview band under the row's cells: the owner draws into it.
            const GridRect band{rowLeft, lineTop + rowHeight_, rowRight, top};
            painter.DrawBackground(band, background);
            CGridItem preview(index, 0);
            preview.state = state;
            preview.lParam = row.lParam;
            preview.previewHeight = band.Height();
            painter.DrawPreview(band, preview);
        }
        // The horizontal line sits on the last pixel of the cell line, above any preview band.
        if (style_ & GRS_HGRID)
            painter.DrawLine(rowLeft, lineTop + rowHeight_ - 1, rowRight, lineTop + rowHeight_ - 1,
                             colors_.gridLine);
        // The focus frame covers the whole row, caption and preview bands included.
        if (focusFrame && p == focusRow_)
            PaintFocusRect(painter, {rowLeft, lineTop, rowRight, top});
    }
    // The bottom of the painted rows, capped to the rows area; everything below it in the clip is
    // background.
    const int lastBottom = std::min(top, rowsHeight_);
    if (lastBottom < clip.bottom)
        painter.DrawBackground({clip.left, std::max(clip.top, lastBottom), clip.right, clip.bottom}, background);
    if (itemCount_ == 0 && !emptyText_.isEmpty()) {
        const int width = std::min(rowsWidth_, totalWidth_ > 0 ? totalWidth_ : rowsWidth_);
        painter.DrawEmptyText({rowLeft, 2, rowLeft + width, 2 + rowHeight_}, emptyText_);
    }
    if (style_ & GRS_VGRID) {
        // With GRS_FULLGRID the column lines run to the bottom of the area; otherwise they stop at
        // the last row.
        const int bottom = (style_ & GRS_FULLGRID) ? rowsHeight_ : lastBottom;
        int x = rowLeft;
        for (int sub : shown) {
            x += defs_[sub].width;
            painter.DrawLine(x - 1, 0, x - 1, bottom, colors_.gridLine);
        }
    }
    if ((style_ & GRS_FULLGRID) && (style_ & GRS_HGRID) && rowHeight_ > 0) {
        // With both GRS_FULLGRID and GRS_HGRID, row lines continue below the last row every
        // rowHeight_ pixels, only as far as the clip.
        for (int y = lastBottom + rowHeight_ - 1; y < clip.bottom; y += rowHeight_)
            painter.DrawLine(rowLeft, y, rowRight, y, colors_.gridLine);
    }
}

// ---------------------------------------------------------------- automatic column width

int ReportGridCore::WidestCell(int subItem, const std::function<int(const QString&, bool)>& textWidth,
                               int checkWidth) {
    // Rows whose cell GetItem cannot read are skipped. Each present part adds its width plus one
    // kCellMargin to a starting margin. For example, an image of width w and text of width t give
    // 3*kCellMargin + w + t.
    int widest = 0;
    for (int index = 0; index < StoredCount(); ++index) {
        CGridItem cell(index, subItem);
        if (!GetItem(cell))
            continue;
        int width = kCellMargin;
        if (cell.mask & GIF_IMAGE)
            width += imageWidth_ + kCellMargin;
        if (cell.mask & GIF_CHECK)
            width += checkWidth + kCellMargin;
        if (cell.mask & GIF_TEXT)
            width += kCellMargin + textWidth(cell.text, (cell.state & GIS_BOLD) != 0);
        widest = std::max(widest, width);
    }
    return widest;
}

// The owner hears RGN_DIVIDER_DBLCLICK first. A nonzero reply, owner-data mode, a bad column or
// HDF_NOAUTOWIDTH returns -1. Otherwise the widest cell goes through OnHeaderResized, whose result
// is returned.
int ReportGridCore::OnDividerDblClick(int subItem, const std::function<int(const QString&, bool)>& textWidth,
                                      int checkWidth) {
    ReportNotify n;
    n.code = RGN_DIVIDER_DBLCLICK;
    n.key = subItem;
    if (Notify(n) != 0 || OwnerData() || subItem < 0 || subItem >= SubItemCount() ||
        (defs_[subItem].format & HDF_NOAUTOWIDTH))
        return -1;
    const int width = OnHeaderResized(subItem, WidestCell(subItem, textWidth, checkWidth));
    if (view_)
        view_->HeaderChanged();
    return width;
}

// Sets the layout flag and repaints the whole view.
void ReportGridCore::MarkColumnsChanged() {
    layoutChanged_ = true;
    if (view_)
        view_->InvalidateAll();
}
