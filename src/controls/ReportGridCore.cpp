/*
 * Holds the widget-free model and behaviour of a report grid: column definitions, their shown
 * order, a row cache, selection, scrolling, hit testing, keyboard and mouse input, and painting.
 * In owner-data mode (GRS_OWNERDATA) no rows are stored. Each cell is requested from the owner
 * through an RGN_GET_ITEM notification and kept in a direct-mapped cache slot chosen by item %
 * kRowCacheSize. Stored-row mode hands geometry and painting to the Stored* helpers. Drawing goes
 * through IReportView invalidation and an IReportPainter, and every event reaches the owner
 * through Notify. header_ lists shown sub-items, while order_ lists indexes into header_ in
 * display order.
 */
#include "controls/ReportGridCore.h"

#include <algorithm>

// A partial reset clears only the text fields, bold and format. A full reset also returns every
// other field to its "absent" value (-1, -2, 0 or kNoColor). ResetRowCells always uses the full
// form.
void CGridItem::Reset(bool full) {
    text.clear();
    text2.clear();
    text3.clear();
    bold = false;
    format = 0;
    if (!full)
        return;
    mask = 0;
    item = -2;
    subItem = -1;
    textColor = kNoColor;
    image = -1;
    check = -1;
    bkColor = kNoColor;
    previewHeight = 0;
    indent = -1;
    state = 0;
    lParam = 0;
    overlay = -1;
}

// Either pointer may be null; every use below checks owner_ and view_ before calling through them.
ReportGridCore::ReportGridCore(IReportOwner* owner, IReportView* view) : owner_(owner), view_(view) {}

// ---------------------------------------------------------------- notifications

intptr_t ReportGridCore::Notify(ReportNotify& n) {
    // Five codes are handled here. Every other code, and RGN_KEY_DOWN for keys other than Return,
    // falls through to the mask filter below.
    switch (n.code) {
        case RGN_GET_ITEM:
            if (n.cell) {
                // The selection bit is set before the owner fills the cell, so the owner sees a
                // selected row already flagged. A request with subItem -1 (row state only) gets
                // the selection bit and nothing from the owner.
                if (IsSelected(n.item)) {
                    n.cell->mask |= GIF_STATE;
                    n.cell->state |= GIS_SELECTED;
                }
                // Row -1 ("the first selected row") reaches the owner too; it is never cached.
                if (owner_ && n.item >= -1 && n.subItem >= 0)
                    owner_->OnGetItemInfo(*n.cell);
            }
            return 0;
        case RGN_SELECTION_CHANGED:
            if (owner_)
                owner_->OnSelectionChanged(n);
            return 0;
        case RGN_DBLCLICK:
            if (owner_)
                owner_->OnOpenItem(n);
            return 0;
        case RGN_CLICK:
            if (owner_)
                owner_->OnClickItem(n);
            return 0;
        case RGN_KEY_DOWN:
            if (n.key == VK_RETURN)
                return owner_ ? owner_->OnOpenItem(n) : 0;
            break;
        default:
            break;
    }
    // The bit index is the code's negation modulo 32. For example, code -5 maps to bit 1<<5, and
    // the owner hears that code only if this bit is set in notifyMask_.
    const uint32_t bit = 1u << ((0u - static_cast<uint32_t>(n.code)) & 31u);
    if (!owner_ || !(notifyMask_ & bit))
        return 0;
    return owner_->OnNotify(n);
}

// Packs a plain notification. The value field carries the new state for RGN_ITEM_CHANGING/CHANGED.
intptr_t ReportGridCore::NotifyParent(int code, int item, int subItem, uint32_t value) {
    ReportNotify n;
    n.code = code;
    n.item = item;
    n.subItem = subItem;
    n.value = value;
    return Notify(n);
}

// Modifiers travel in the key field. Point, flags, item and sub-item are copied from the hit test.
intptr_t ReportGridCore::NotifyHit(int code, int modifiers, const ReportHitTest& hit) {
    ReportNotify n;
    n.code = code;
    n.key = modifiers;
    n.pointX = hit.pointX;
    n.pointY = hit.pointY;
    n.hitFlags = hit.hitFlags;
    n.item = hit.item;
    n.subItem = hit.subItem;
    return Notify(n);
}

// ---------------------------------------------------------------- style and focus

int ReportGridCore::ModifyReportStyle(uint32_t remove, uint32_t add) {
    // The new style removes bits first and then adds, so a bit present in both remove and add ends
    // up set.
    const uint32_t old = style_;
    style_ = (style_ & ~remove) | add;
    // Toggling GRS_OWNERDATA or GRS_TREE discards every row, the selection and the cache. Focus
    // becomes -1 in owner-data mode and -2 (none) otherwise.
    if ((old ^ style_) & (GRS_OWNERDATA | GRS_TREE)) {
        // The rows belong to one mode: switching it starts with none.
        ResetStoredRows();
        ClearSelection();
        itemCount_ = 0;
        selected_.clear();
        focusRow_ = OwnerData() ? -1 : -2;
        InvalidateCache(-2);
    }
    // The focus column is dropped only when the caller explicitly removes GRS_CELLFOCUS and add
    // does not restore it.
    if ((remove & GRS_CELLFOCUS) && !(style_ & GRS_CELLFOCUS))
        focusColumn_ = -1;
    // A horizontal grid line takes one pixel at the bottom of each row, so turning GRS_HGRID on or
    // off grows or shrinks the row height by one.
    if (!(old & GRS_HGRID) && (style_ & GRS_HGRID))
        ++rowHeight_;
    else if ((old & GRS_HGRID) && !(style_ & GRS_HGRID))
        --rowHeight_;
    // normalHeight_ follows the change only outside picture view, where rowHeight_ is three times
    // normalHeight_.
    if (normalHeight_ && !pictureView_)
        normalHeight_ = rowHeight_;
    // Re-running layout re-clamps both scroll positions to the new height. The method always
    // returns 1.
    Layout(rowsWidth_, rowsHeight_);
    return 1;
}

void ReportGridCore::SetPreviews(bool on) {
    previewsOn_ = on ? 1 : 0;
    // For stored rows, ScrollTo re-clamps the top row after the switch.
    if (!OwnerData())
        ScrollTo(1, topRow_);
    if (view_)
        view_->InvalidateAll();
}

void ReportGridCore::SetFocusRectFlag(bool on) {
    focusRect_ = on;
    if (view_)
        view_->InvalidateAll();
}

void ReportGridCore::SetHasFocus(bool focus) {
    // Repaints only on a real change. CellColors picks different selection colours by hasFocus_.
    if (hasFocus_ == focus)
        return;
    hasFocus_ = focus;
    if (view_)
        view_->InvalidateAll();
}

// ---------------------------------------------------------------- columns

int ReportGridCore::InsertSubItem(int index, const GridSubItem& definition) {
    // Out-of-range indexes are clamped, so any index past the end appends. The clamped index is
    // the one returned.
    index = std::clamp(index, 0, SubItemCount());
    GridSubItem def = definition;
    if (def.width < 0)
        def.width = kDefaultColumnWidth;
    if (!(def.format & HDF_IMAGE))
        def.image = 0;
    defs_.insert(defs_.begin() + index, def);
    // header_ and sortSubItem_ hold indexes into defs_, so every index at or after the insertion
    // point moves up by one. For example, header_ {0,2} with an insert at 1 becomes {0,3}.
    for (int& sub : header_)
        if (sub >= index)
            ++sub;
    if (sortSubItem_ >= index)
        ++sortSubItem_;
    InvalidateCache(-2);
    if (view_)
        view_->HeaderChanged();
    return index;
}

// Linear search through display order. It returns -1 for a negative or hidden sub-item.
int ReportGridCore::SubItemToColumnPosition(int subItem) const {
    if (subItem < 0)
        return -1;
    for (size_t pos = 0; pos < order_.size(); ++pos)
        if (header_[order_[pos]] == subItem)
            return static_cast<int>(pos);
    return -1;
}

int ReportGridCore::ColumnPositionToSubItem(int position) const {
    // Positions run from 0 to ShownCount()-1; anything else gives -1.
    if (position < 0 || position >= ShownCount())
        return -1;
    return header_[order_[position]];
}

std::vector<int> ReportGridCore::ShownSubItems() const {
    std::vector<int> out;
    out.reserve(order_.size());
    // Maps display order to sub-item numbers.
    for (int h : order_) out.push_back(header_[h]);
    return out;
}

// Sums the widths of the shown columns before position. With display widths 80, 120 and 60,
// ColumnLeft(2) is 200, and any position past the end gives the total.
int ReportGridCore::ColumnLeft(int position) const {
    int x = 0;
    for (int pos = 0; pos < position && pos < ShownCount(); ++pos) x += defs_[header_[order_[pos]]].width;
    return x;
}

void ReportGridCore::RecountTotalWidth() {
    totalWidth_ = 0;
    // Only shown columns count toward totalWidth_.
    for (int sub : header_) totalWidth_ += defs_[sub].width;
}

// A maxWidth of zero or less means no maximum. The minimum is applied after the maximum, so
// minWidth wins when they conflict, and kMinColumnWidth is the final floor.
void ReportGridCore::ClampWidth(const GridSubItem& def, int& width) const {
    if (def.maxWidth > 0 && width > def.maxWidth)
        width = def.maxWidth;
    if (width < def.minWidth)
        width = def.minWidth;
    if (width < kMinColumnWidth)
        width = kMinColumnWidth;
}

// Returns 0 for an invalid sub-item, -1 when it is already shown, and otherwise its new index in
// header_. Even an already shown column gets the new data value, clears every group's collapsed
// bit, and causes a tree rebuild or refresh when asked.
int ReportGridCore::ActivateSubItem(int subItem, int order, intptr_t value, bool refresh, int width) {
    if (subItem < 0 || subItem >= SubItemCount())
        return 0;
    int result = -1;
    GridSubItem& def = defs_[subItem];
    def.data = value;
    for (GridRow& row : rows_) row.state &= ~GIS_GROUPCOLLAPSED;
    if (!OwnerData() && groupColumn_ >= 0)
        MarkPositionsStale();
    if (!IsShown(subItem)) {
        // The tree indent is taken off before the header arrays change and put back afterwards, so
        // it lands on the right column.
        ApplyTreeIndent(false);
        // The new header_ entry is placed at min(subItem, size). For example, header_ {0,3} with
        // sub-item 2 activated becomes {0,3,2}.
        const int index = std::min(subItem, static_cast<int>(header_.size()));
        header_.insert(header_.begin() + index, subItem);
        // order_ holds header_ indexes, so indexes at or after the insertion point shift up before
        // the new one is placed at the clamped display position.
        for (int& h : order_)
            if (h >= index)
                ++h;
        const int pos = std::clamp(order, 0, static_cast<int>(order_.size()));
        order_.insert(order_.begin() + pos, index);
        // An explicit positive width wins, then the stored width. A negative stored width becomes
        // kDefaultColumnWidth.
        int w = width > 0 ? width : def.width;
        if (w < 0)
            w = kDefaultColumnWidth;
        def.width = w;
        ApplyTreeIndent(true);
        RecountTotalWidth();
        layoutChanged_ = true;
        result = index;
        if (subItem == groupColumn_)
            EndGrouping();
        if (view_)
            view_->HeaderChanged();
    }
    if (TreeMode())
        RebuildTree();
    if (refresh)
        Refresh();
    return result;
}

// Returns 0 when the sub-item is out of range or not shown. Otherwise the column is removed from
// both header_ and order_, and the header_ indexes above it are renumbered down.
int ReportGridCore::DeactivateSubItem(int subItem, bool keepSort) {
    if (subItem < 0 || subItem >= SubItemCount())
        return 0;
    const auto it = std::find(header_.begin(), header_.end(), subItem);
    if (it == header_.end())
        return 0;
    ApplyTreeIndent(false);
    const int index = static_cast<int>(it - header_.begin());
    header_.erase(it);
    order_.erase(std::find(order_.begin(), order_.end(), index));
    for (int& h : order_)
        if (h > index)
            --h;
    ApplyTreeIndent(true);
    RecountTotalWidth();
    // With keepSort, the sort marker is re-sent to the owner: cleared if the hidden column was the
    // sort column, repeated if another column sorts. Without keepSort, only a hidden sort column
    // is forgotten.
    if (sortSubItem_ == subItem) {
        if (keepSort)
            SetSortMarker(-1, sortAscending_, true);
        else
            sortSubItem_ = -1;
    } else if (keepSort && sortSubItem_ >= 0) {
        SetSortMarker(sortSubItem_, sortAscending_, true);
    }
    layoutChanged_ = true;
    if (view_)
        view_->HeaderChanged();
    Layout(rowsWidth_, rowsHeight_);
    return 1;
}

// Stops and returns 0 at the first column that fails to hide, leaving the earlier ones hidden.
int ReportGridCore::DeactivateAllSubItems() {
    for (int sub = 0; sub < SubItemCount(); ++sub)
        if (IsShown(sub) && !DeactivateSubItem(sub, false))
            return 0;
    return 1;
}

// Returns the width actually applied after clamping, so the caller can snap the header section
// back to it. An invalid sub-item returns the request unchanged.
int ReportGridCore::OnHeaderResized(int subItem, int width) {
    if (subItem < 0 || subItem >= SubItemCount())
        return width;
    ClampWidth(defs_[subItem], width);
    defs_[subItem].width = width;
    RecountTotalWidth();
    // A narrower total can leave the horizontal offset past its new maximum, so it is re-clamped.
    ScrollTo(0, hScroll_);
    NotifyParent(RGN_COLUMN_RESIZED, -2, subItem, 0);
    layoutChanged_ = true;
    if (view_)
        view_->InvalidateAll();
    return width;
}

void ReportGridCore::OnHeaderReordered(const std::vector<int>& shownSubItems) {
    // Translates the header's sub-item order into header_ indexes. The new order is ignored if any
    // shown column is missing from it or if nothing moved.
    std::vector<int> order;
    for (int sub : shownSubItems) {
        const auto it = std::find(header_.begin(), header_.end(), sub);
        if (it != header_.end())
            order.push_back(static_cast<int>(it - header_.begin()));
    }
    if (order.size() != header_.size() || order == order_)
        return;
    ApplyTreeIndent(false);
    order_ = std::move(order);
    ApplyTreeIndent(true);
    // The tree indent sits on the first displayed column, so the header is redrawn when an indent
    // exists.
    if (treeIndent_ > 0 && view_)
        view_->HeaderChanged();
    layoutChanged_ = true;
    if (owner_)
        owner_->OnColumnsChanged();
    if (view_)
        view_->InvalidateAll();
}

void ReportGridCore::OnHeaderClick(int subItem, bool onImage, int screenX, int screenY) {
    ReportNotify n;
    n.code = RGN_HEADER_CLICK;
    n.key = subItem;
    // n.key carries the sub-item. The owner is asked first, and a nonzero answer keeps the grid
    // from sorting stored rows itself.
    const intptr_t answer = Notify(n);
    if (subItem < 0 || subItem >= SubItemCount())
        return;
    // A click on a column image can open the owner's sort menu. A nonzero result from it ends the
    // click.
    if (onImage && (defs_[subItem].format & HDF_IMAGE) && owner_ &&
        owner_->ShowSortMenu(subItem, screenX, screenY) != 0)
        return;
    // The same column flips direction, and a new column keeps the current one.
    const bool ascending = sortSubItem_ == subItem ? !sortAscending_ : sortAscending_;
    if (!OwnerData() && !(style_ & GRS_NOSORT) && answer == 0) {
        // A grid with stored rows sorts itself.
        Sort(subItem, sortSubItem_ != subItem || !sortAscending_);
        return;
    }
    SetSortMarker(subItem, ascending, true);
}

void ReportGridCore::OnHeaderRightClick(int subItem, int screenX, int screenY) {
    ReportNotify n;
    n.code = RGN_HEADER_RCLICK;
    n.key = subItem;
    // The owner can consume the right click; otherwise it shows the column menu for a real column.
    if (Notify(n) != 0)
        return;
    if (owner_ && subItem >= 0)
        owner_->ShowColumnMenu(subItem, screenX, screenY);
}

void ReportGridCore::SetSortMarker(int subItem, bool ascending, bool notify) {
    // Any out-of-range sub-item clears the marker and is reported to the owner as kNoSortColumn.
    sortSubItem_ = (subItem >= 0 && subItem < SubItemCount()) ? subItem : -1;
    sortAscending_ = ascending;
    if (view_)
        view_->HeaderChanged();
    if (notify && owner_)
        owner_->OnSortChanged(sortSubItem_ < 0 ? kNoSortColumn : sortSubItem_, ascending, true, true);
}

// ---------------------------------------------------------------- rows and the cache

intptr_t ReportGridCore::SetItemCount(int count, bool scrollTop) {
    // Owner-data mode only; the stored-row mode ignores the call and returns 0.
    if (!OwnerData())
        return 0;  // a grid with stored rows counts them itself
    ClearSelection();
    itemCount_ = std::max(0, count);
    // One selection flag per row, indexed by item. Negative counts become 0.
    selected_.assign(static_cast<size_t>(itemCount_), 0);
    selected_.shrink_to_fit();
    // Focus and anchor are clamped into the new range. With count 0, focus becomes -1 while the
    // anchor stays at 0.
    if (focusRow_ >= itemCount_)
        focusRow_ = itemCount_ - 1;
    if (anchor_ >= itemCount_)
        anchor_ = std::max(0, itemCount_ - 1);
    InvalidateCache(-2);
    InvalidateRowsArea();
    ScrollTo(1, scrollTop ? 0 : topRow_);
    if (view_)
        view_->UpdateNow();
    // The owner's answer to the selection-changed notification is the return value.
    return NotifyParent(RGN_SELECTION_CHANGED, -2, -1, 0);
}

GridRow* ReportGridCore::GetCachedRow(int item) {
    if (item < 0)
        return nullptr;
    // The cache is direct-mapped: items 5 and 5+kRowCacheSize share a slot. A hit needs the slot's
    // stored item to match, and a negative item never hits.
    CacheEntry& entry = cache_[item % kRowCacheSize];
    return entry.item == item ? &entry.row : nullptr;
}

void ReportGridCore::ResetRowCells(GridRow& row) {
    const size_t count = defs_.size();
    // A cell vector of the right size is reset in place; otherwise it is rebuilt with one cell per
    // definition.
    if (row.cells.size() == count) {
        for (CGridItem& cell : row.cells) cell.Reset(true);
    } else {
        row.cells.assign(count, CGridItem());
    }
    row.state = 0;
}

GridRow* ReportGridCore::CacheRow(int item) {
    // Negative items, such as the entry row -1, use a single scratch row that the next such call
    // overwrites.
    if (item < 0) {
        ResetRowCells(scratch_);
        return &scratch_;
    }
    // Claiming a slot evicts whatever row it held.
    CacheEntry& entry = cache_[item % kRowCacheSize];
    entry.item = item;
    ResetRowCells(entry.row);
    return &entry.row;
}

void ReportGridCore::InvalidateCache(int item) {
    // -2 empties every slot. Any other negative item is ignored, and a single item is dropped only
    // if it still owns its slot.
    if (item == -2) {
        for (CacheEntry& entry : cache_) entry.item = -2;
        return;
    }
    if (item < 0)
        return;
    CacheEntry& entry = cache_[item % kRowCacheSize];
    if (entry.item == item)
        entry.item = -2;
}

GridRow* ReportGridCore::GetRow(int item, int subItem, uint32_t mask) {
    GridRow* row = GetCachedRow(item);
    if (row) {
        // A row-level request (subItem < 0) is served from the cache without asking the owner. A
        // cell request asks only when that cell is missing.
        if (subItem < 0)
            return row;
        if (subItem < static_cast<int>(row->cells.size()) && row->cells[subItem].IsPresent())
            return row;
    } else {
        row = CacheRow(item);
    }
    FetchRow(row, item, subItem, mask);
    return row;
}

// The owner fills a fresh cell through Notify. For a real sub-item the answer is stored in that
// cell, growing the vector if needed. The row state always takes the answer's state, or 0 when
// GIF_STATE is absent.
bool ReportGridCore::FetchRow(GridRow* row, int item, int subItem, uint32_t mask) {
    if (!owner_ || !row)
        return false;
    CGridItem answer(item, subItem);
    ReportNotify n;
    n.code = RGN_GET_ITEM;
    n.item = item;
    n.subItem = subItem;
    n.cell = &answer;
    Notify(n);
    if (subItem >= 0) {
        if (subItem >= static_cast<int>(row->cells.size()))
            row->cells.resize(static_cast<size_t>(subItem) + 1);
        row->cells[subItem] = answer;
    }
    row->state = (answer.mask & GIF_STATE) ? answer.state : 0;
    return true;
}

bool ReportGridCore::GetItem(CGridItem& cell) {
    if (!OwnerData()) {
        // Stored rows answer from memory, with item -1 reading entryRow_. The copied cell keeps
        // the requested item, and its own focus and selection bits are replaced by the row state
        // and the live selection.
        const GridRow* row = cell.item == -1 ? &entryRow_ : StoredRow(cell.item);
        if (!row || cell.subItem < 0 || cell.subItem >= static_cast<int>(row->cells.size()))
            return false;
        const int item = cell.item;
        cell = row->cells[cell.subItem];
        cell.item = item;
        cell.mask |= GIF_STATE | GIF_LPARAM;
        cell.state = (cell.state & ~(GIS_FOCUSED | GIS_SELECTED)) | row->state;
        if (IsSelected(item))
            cell.state |= GIS_SELECTED;
        cell.lParam = row->lParam;
        cell.indent = row->indent;
        return true;
    }
    // Owner-data mode accepts items -1 to count-1. The cell is overwritten only if the owner
    // supplied it. lParam is always 0 here because no rows are stored.
    if (cell.item < -1 || cell.item >= itemCount_ || cell.subItem >= SubItemCount())
        return false;
    GridRow* row = GetRow(cell.item, cell.subItem, cell.mask);
    if (cell.subItem >= 0 && cell.subItem < static_cast<int>(row->cells.size()) &&
        row->cells[cell.subItem].IsPresent())
        cell = row->cells[cell.subItem];
    cell.mask |= GIF_STATE | GIF_LPARAM;
    cell.state = row->state;
    cell.lParam = 0;
    return true;
}

uint32_t ReportGridCore::GetItemState(int position) {
    // Focus is compared by display position, while selection is looked up by data index.
    if (position < 0 || position >= itemCount_)
        return 0;
    const int index = DataIndex(position);
    const uint32_t stored = OwnerData() ? 0 : rows_[index].state & ~(GIS_FOCUSED | GIS_SELECTED);
    return stored | (IsSelected(index) ? GIS_SELECTED : 0) | (position == focusRow_ ? GIS_FOCUSED : 0);
}

void ReportGridCore::Refresh() {
    // Entries past a shrunken item count are dropped, and every cell already fetched is asked for
    // again before a full repaint.
    for (CacheEntry& entry : cache_) {
        if (entry.item < 0)
            continue;
        if (entry.item >= itemCount_) {
            entry.item = -2;
            continue;
        }
        for (int sub = 0; sub < static_cast<int>(entry.row.cells.size()); ++sub)
            if (entry.row.cells[sub].IsPresent())
                FetchRow(&entry.row, entry.item, sub, GIF_TEXT);
    }
    if (view_)
        view_->InvalidateAll();
}

void ReportGridCore::RedrawItem(int index, int second) {
    // Only a cached row is refetched. second equal to index or -2 repaints one row; any other
    // value repaints the whole rows area.
    if (index < 0 || index >= itemCount_)
        return;
    if (GridRow* row = GetCachedRow(index)) {
        for (int sub = 0; sub < static_cast<int>(row->cells.size()); ++sub)
            if (row->cells[sub].IsPresent())
                FetchRow(row, index, sub, GIF_TEXT);
    }
    if (second == index || second == -2)
        InvalidateRow(index);
    else
        InvalidateRowsArea();
}

void ReportGridCore::RedrawSubItem(int subItem) {
    if (subItem < 0 || subItem >= SubItemCount())
        return;
    // Covers the whole rows on the page plus one more for a partly shown row. Uncached rows are
    // left to be fetched when painted.
    const int end = std::min(itemCount_, topRow_ + RowsPerPage(true) + 1);
    for (int r = topRow_; r < end; ++r)
        if (GridRow* row = GetCachedRow(r))
            FetchRow(row, r, subItem, GIF_TEXT);
    const int pos = SubItemToColumnPosition(subItem);
    if (pos < 0 || !view_)
        return;
    // Invalidates the column's strip in view coordinates, after horizontal scrolling.
    const int left = ColumnLeft(pos) - hScroll_;
    view_->InvalidateRect({left, 0, left + defs_[subItem].width, rowsHeight_});
}

// ---------------------------------------------------------------- selection

void ReportGridCore::MarkSelected(int index, bool on) {
    // The cached row state carries the selection bit, so the item's cache entry is dropped.
    selected_[index] = on ? 1 : 0;
    InvalidateCache(index);
}

// first becomes the focus row even when the range is swapped afterwards. last is clamped into the
// rows, and a first outside them changes nothing. The owner can veto each change by answering
// RGN_ITEM_CHANGING with a nonzero value. With keepOthers false, every selected item outside the
// range is then cleared. For example, with {2,7} selected, SelectRange(4,5) selects 4 and 5 and
// clears 2 and 7.
void ReportGridCore::SelectRange(int first, int last, bool select, bool keepOthers, bool toggle,
                                 bool notify) {
    // Single-selection style shrinks every request to one row and drops the rest.
    if (style_ & GRS_SINGLESEL) {
        last = first;
        keepOthers = false;
    }
    // A position outside the rows never enters the selection.
    if (first < 0 || first >= itemCount_)
        return;
    last = std::clamp(last, 0, itemCount_ - 1);
    // The old focus row is repainted so its focus frame disappears.
    if (focusRow_ != -2 && focusRow_ != first)
        InvalidateRow(focusRow_);
    focusRow_ = first;
    if (first > last)
        std::swap(first, last);
    if (select) {
        int top = topRow_;
        bool removed = false;
        for (int p = first; p <= last; ++p) {
            const int index = DataIndex(p);
            // toggle flips each row; otherwise rows are only added.
            const uint32_t state = IsSelected(index) ? GIS_SELECTED : 0;
            const uint32_t next = toggle ? (state ^ GIS_SELECTED) : (state | GIS_SELECTED);
            if (next != state) {
                if (notify && NotifyParent(RGN_ITEM_CHANGING, index, -1, next) != 0)
                    continue;
                if (next & GIS_SELECTED) {
                    selection_.push_back(index);
                } else {
                    removed = true;
                }
                MarkSelected(index, (next & GIS_SELECTED) != 0);
                if (notify)
                    NotifyParent(RGN_ITEM_CHANGED, index, -1, next);
            }
            // top is moved after each row so the last row visited ends up on screen. The scroll
            // happens once, after the loop.
            top = TopRowShowing(p, true, top);
        }
        if (removed)
            std::erase_if(selection_, [this](int i) { return !selected_[i]; });
        if (top != topRow_)
            ScrollTo(1, top);
        if (first == last)
            InvalidateRow(first);
        else
            InvalidateRowsArea();
    } else {
        // With select false, only the focus moves.
        InvalidateRow(first);
    }
    if (select && !keepOthers) {
        std::vector<int> kept;
        kept.reserve(selection_.size());
        for (int index : selection_) {
            // selection_ holds data indexes, while the range is in positions, so stored rows are
            // translated back before the test.
            const int p = OwnerData() ? index : PositionOf(index);
            // Items in the range, and stale entries no longer flagged, are kept. So is any item
            // whose deselection the owner vetoes.
            if ((p >= first && p <= last) || !selected_[index]) {
                kept.push_back(index);
                continue;
            }
            if (notify && NotifyParent(RGN_ITEM_CHANGING, index, -1, 0) != 0) {
                kept.push_back(index);
                continue;
            }
            MarkSelected(index, false);
            InvalidateRow(p);
            if (notify)
                NotifyParent(RGN_ITEM_CHANGED, index, -1, 0);
        }
        selection_ = std::move(kept);
    }
    if (notify) {
        NotifyParent(RGN_SELECTION_CHANGED, -2, -1, 0);
        if (view_)
            view_->UpdateNow();
    }
}

void ReportGridCore::SelectItem(int index, bool keepOthers, bool notify) {
    // index is a data index; stored rows translate it to a display position first.
    const int position = OwnerData() ? index : PositionOf(index);
    if (position < 0 || position >= itemCount_)
        return;
    SelectRange(position, position, true, keepOthers, false, notify);
}

void ReportGridCore::SetCurSel(int index, bool notify) {
    // Does nothing on an empty grid. Otherwise it selects one item and drops all others.
    if (itemCount_ != 0)
        SelectItem(index, false, notify);
}

void ReportGridCore::ClearSelection() {
    // Sends no notifications. The size check skips flags for indexes past selected_, but those
    // rows are still repainted.
    for (int index : selection_) {
        if (index < static_cast<int>(selected_.size()))
            MarkSelected(index, false);
        InvalidateRow(OwnerData() ? index : PositionOf(index));
    }
    selection_.clear();
}

int ReportGridCore::GetSelectedItems(std::vector<int>& out) const {
    // Hands back a copy, in the order the items were selected.
    out = selection_;
    return static_cast<int>(out.size());
}

// ---------------------------------------------------------------- fonts, images, picture view

void ReportGridCore::SetFontMetrics(int height, int leading, bool relayout) {
    // Row height is font height plus leading plus 2, plus 1 with grid lines, and never less than
    // the image height plus 1. For example, 13+3+2+1 gives 19, and a 20-pixel image raises it to
    // 21.
    int rh = height + leading + 2 + ((style_ & GRS_HGRID) ? 1 : 0);
    if (imageHeight_ > 0)
        rh = std::max(rh, imageHeight_ + 1);
    rowHeight_ = std::max(1, rh);
    if (relayout)
        Layout(rowsWidth_, rowsHeight_);
}

void ReportGridCore::SetFont(int fontHeight, int leading, bool cellFrame, bool redraw) {
    if (fontHeight > 0) {
        SetFontMetrics(fontHeight, leading, true);
        // Clearing normalHeight_ makes SetPictureView capture the new font's height as the normal
        // height.
        normalHeight_ = 0;
        SetPictureView(pictureView_, redraw);
    }
    cellFrame_ = cellFrame;
    if (redraw)
        Refresh();
}

bool ReportGridCore::SetImageSize(int width, int height) {
    imageWidth_ = std::max(0, width);
    imageHeight_ = std::max(0, height);
    // An image can only raise the row height, never lower it.
    if (rowHeight_ < imageHeight_ + 1)
        rowHeight_ = imageHeight_ + 1;
    if (view_)
        view_->InvalidateAll();
    return true;
}

void ReportGridCore::SetPictureView(int value, bool redraw) {
    // The first call records the current height as normal. Picture view triples it, so a normal 19
    // becomes 57.
    if (normalHeight_ == 0)
        normalHeight_ = rowHeight_;
    pictureView_ = value;
    rowHeight_ = value ? 3 * normalHeight_ : normalHeight_;
    Layout(rowsWidth_, rowsHeight_);
    if (redraw)
        Refresh();
    else if (view_)
        view_->InvalidateAll();
}

// ---------------------------------------------------------------- geometry

void ReportGridCore::Layout(int width, int height) {
    // Negative sizes become 0, and both scroll positions are re-clamped to the new size.
    rowsWidth_ = std::max(0, width);
    rowsHeight_ = std::max(0, height);
    ScrollTo(1, topRow_);
    ScrollTo(0, hScroll_);
}

int ReportGridCore::RowsPerPage(bool wholeOnly) const {
    if (!OwnerData())
        return StoredRowsPerPage(topRow_, wholeOnly);
    if (rowsHeight_ < 1 || rowHeight_ < 1)
        return 0;
    // For example, 100 pixels of 19-pixel rows gives 5 whole rows, or 6 counting the partial one.
    return wholeOnly ? rowsHeight_ / rowHeight_ : (rowsHeight_ + rowHeight_ - 1) / rowHeight_;
}

int ReportGridCore::MaxTopRow() const {
    if (!OwnerData())
        return StoredMaxTopRow();
    // For example, 50 rows with 5 whole rows per page gives 45. At least one row per page is
    // assumed, so a page too short for any row still scrolls.
    return std::max(0, itemCount_ - std::max(1, RowsPerPage(true)));
}

int ReportGridCore::MaxHScroll() const {
    return std::max(0, totalWidth_ - rowsWidth_);
}

int ReportGridCore::ClampTop(int top) const {
    return std::clamp(top, 0, MaxTopRow());
}

void ReportGridCore::ScrollTo(int bar, int position) {
    // The depth counter stops re-entry through ScrollChanged after four nested calls. An area with
    // no size ignores the request and leaves the offsets as they are. Bar 0 is horizontal; any
    // other value is vertical.
    if (scrollDepth_ > 3 || rowsWidth_ <= 0 || rowsHeight_ <= 0)
        return;
    ++scrollDepth_;
    if (bar == 0)
        hScroll_ = std::clamp(position, 0, MaxHScroll());
    else
        topRow_ = ClampTop(position);
    InvalidateRowsArea();
    if (view_)
        view_->ScrollChanged();
    --scrollDepth_;
}

// Each counted row is fetched so it sits in the cache. Forward counting starts at *first (or the
// top row) and stores the last counted row in *last, which is start-1 when none fit. Backward
// counting mirrors this into *first. For example, with 100 pixels and 19-pixel rows, the sixth row
// drives the height to -14: wholeOnly stops at 5, otherwise 6 are counted.
int ReportGridCore::CountRows(bool wholeOnly, int* first, int* last, bool backwards) {
    if (!OwnerData())
        return StoredCountRows(wholeOnly, first, last, backwards);
    int count = 0;
    int height = rowsHeight_;
    if (!backwards) {
        int row = first ? *first : topRow_;
        int counted = row - 1;
        for (; row >= 0 && row < itemCount_ && height >= 1; ++row) {
            GetRow(row, -1, 0);
            height -= rowHeight_;
            if (wholeOnly && height < 0)
                break;
            ++count;
            counted = row;
        }
        if (last)
            *last = counted;
        return count;
    }
    int row = last ? *last : topRow_;
    int counted = row + 1;
    for (; row >= 0 && row < itemCount_ && height >= 1; --row) {
        GetRow(row, -1, 0);
        height -= rowHeight_;
        if (wholeOnly && height < 0)
            break;
        ++count;
        counted = row;
    }
    if (first)
        *first = counted;
    return count;
}

bool ReportGridCore::GetItemRect(int position, int columnPosition, GridRect& rect, int type) {
    // A negative column asks for the whole row, which only type 0 allows.
    if (columnPosition < 0 && type != 0)
        return false;
    if (OwnerData()) {
        // Owner-data rows have a rect only while on screen, laid out top-down from topRow_.
        const int visible = std::min(RowsPerPage(false), itemCount_ - topRow_);
        if (position < topRow_ || position >= topRow_ + visible)
            return false;
        rect.top = (position - topRow_) * rowHeight_;
        rect.bottom = rect.top + rowHeight_;
    } else {
        // The cells' line of a stored row: below its group caption.
        if (position < topRow_ || position >= itemCount_ || PositionHeight(position) == 0)
            return false;
        rect.top = PositionTop(position);
        if (rect.top >= rowsHeight_)
            return false;
        // A row that starts a group has its caption line above its cells. A collapsed group has no
        // cell line at all.
        const bool start = groupColumn_ >= 0 && (rows_[DataIndex(position)].state & GIS_GROUPSTART);
        if (start && (rows_[DataIndex(position)].state & GIS_GROUPCOLLAPSED))
            return false;
        if (start)
            rect.top += rowHeight_;
        rect.bottom = rect.top + rowHeight_;
    }
    rect.left = -hScroll_;
    rect.right = rowsWidth_ - hScroll_;
    if (columnPosition < 0)
        return true;
    if (columnPosition >= ShownCount())
        return false;
    rect.left += ColumnLeft(columnPosition);
    // Type 4 stretches the rect to the right edge of the last shown column.
    rect.right =
        type == 4 ? totalWidth_ - hScroll_ : rect.left + defs_[ColumnPositionToSubItem(columnPosition)].width;
    return true;
}

// item is a display position. Part 1 is the image, part 3 the text area between the margins, and
// parts 0, 2 and 4 the whole cell. Parts above 4 fail, as do an image that would not fit and a
// text area of negative width.
bool ReportGridCore::GetCellPartRect(int item, int subItem, GridRect& rect, int part) {
    const int pos = SubItemToColumnPosition(subItem);
    if (pos < 0 || part > 4 || !GetItemRect(item, pos, rect, 1))
        return false;
    CGridItem cell(DataIndex(item), subItem);
    if (!GetItem(cell))
        return false;
    const bool image = (cell.mask & GIF_IMAGE) != 0;
    if (part == 1) {
        if (!image)
            return false;
        rect.left += kCellMargin;
        if (rect.left + imageWidth_ > rect.right - kCellMargin)
            return false;
        rect.right = rect.left + imageWidth_;
    } else if (part == 3) {
        rect.left += kCellMargin + (image ? imageWidth_ + kCellMargin : 0);
        if (rect.right - kCellMargin < rect.left)
            return false;
        rect.right -= kCellMargin;
    }
    return true;
}

bool ReportGridCore::StartHitTest(ReportHitTest& hit) const {
    // Every field is reset to "nothing hit" first. True means the point lies inside the rows area;
    // otherwise only the outside-direction flags are set.
    hit.hitFlags = 0;
    hit.item = -2;
    hit.subItem = -1;
    hit.position = -2;
    hit.columnPosition = -1;
    hit.rect = {};
    const int x = hit.pointX, y = hit.pointY;
    if (RowsRect().Contains(x, y))
        return true;
    hit.hitFlags = (y < 0 ? GHT_ABOVE : 0) | (y >= rowsHeight_ ? GHT_BELOW : 0) | (x < 0 ? GHT_TOLEFT : 0) |
                   (x >= rowsWidth_ ? GHT_TORIGHT : 0);
    return false;
}

// Returns the hit display position or -2. In owner-data mode, position and item are the same
// number.
int ReportGridCore::HitTest(ReportHitTest& hit) {
    if (!OwnerData())
        return StoredHitTest(hit);
    if (!StartHitTest(hit))
        return -2;
    const int x = hit.pointX, y = hit.pointY;
    const int row = rowHeight_ > 0 ? topRow_ + y / rowHeight_ : -1;
    if (row < 0 || row >= itemCount_) {
        hit.hitFlags = GHT_NOWHERE;
        return -2;
    }
    GetRow(row, -1, 0);
    hit.item = row;
    hit.position = row;
    const int top = (row - topRow_) * rowHeight_;
    const int headerX = x + hScroll_;
    // Walks header_ by index and finds each column's display position, so hit.columnPosition and
    // hit.rect follow the visible order. hit.rect is in view coordinates.
    for (int index = 0; index < static_cast<int>(header_.size()); ++index) {
        const int pos = static_cast<int>(std::find(order_.begin(), order_.end(), index) - order_.begin());
        const int left = ColumnLeft(pos);
        const int width = defs_[header_[index]].width;
        if (headerX < left || headerX >= left + width)
            continue;
        hit.subItem = header_[index];
        hit.columnPosition = pos;
        hit.rect = {left - hScroll_, top, left - hScroll_ + width, top + rowHeight_};
        break;
    }
    if (hit.subItem < 0) {
        hit.hitFlags = GHT_NOWHERE;
        return row;
    }
    CGridItem cell(row, hit.subItem);
    GetItem(cell);
    hit.hitFlags = CellHitFlags(cell, x, hit.rect.left, hit.rect.right);
    return row;
}

// x left of the cell rect counts as nowhere. The image zone spans both margins around the image;
// text needs to be clear of either margin.
uint32_t ReportGridCore::CellHitFlags(const CGridItem& cell, int x, int left, int right) const {
    if (x < left)
        return GHT_NOWHERE;  // in a tree row's indent
    if ((cell.mask & GIF_IMAGE) && x < left + 2 * kCellMargin + imageWidth_)
        return GHT_ONIMAGE;
    if (x < left + kCellMargin || x >= right - kCellMargin)
        return GHT_NOWHERE;
    return GHT_ONTEXT;
}

// Returns the top row that shows position with the least movement. For example, top 10, 5 visible
// rows and position 17 give 13; position 8 gives 8.
int ReportGridCore::TopRowShowing(int position, bool whole, int top) const {
    if (position < top)
        return position;
    if (!OwnerData()) {
        if (position < top + StoredRowsPerPage(top, whole))
            return top;
        return StoredFirstEndingAt(position, whole);
    }
    const int visible = std::max(1, RowsPerPage(whole));
    if (position > top + visible - 1)
        return std::max(0, position - visible + 1);
    return top;
}

int ReportGridCore::EnsureVisible(int index, bool whole) {
    // index is a data index. Returns 0 when it is not a row, 1 otherwise, whether or not a scroll
    // was needed.
    const int position = OwnerData() ? index : PositionOf(index);
    if (position < 0 || position >= itemCount_)
        return 0;
    const int top = TopRowShowing(position, whole, topRow_);
    if (top != topRow_)
        ScrollTo(1, top);
    return 1;
}

void ReportGridCore::VScroll(int code, int trackPosition) {
    const int page = std::max(1, RowsPerPage(true));
    int top = topRow_;
    switch (code) {
        case SB_LINEUP:
            top = std::max(0, top - 1);
            break;
        case SB_LINEDOWN:
            // Line down moves only while a row exists below the page.
            if (top + page < itemCount_)
                ++top;
            break;
        case SB_PAGEUP:
            top = std::max(0, top - page);
            break;
        case SB_PAGEDOWN:
            top = ClampTop(top + page);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The thumb position is capped at the item count and then clamped to the last valid
            // top row.
            top = ClampTop(std::min(trackPosition, itemCount_));
            break;
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            top = MaxTopRow();
            break;
        default:
            return;
    }
    if (top != topRow_)
        ScrollTo(1, top);
}

void ReportGridCore::HScrollBy(int delta) {
    ScrollTo(0, hScroll_ + delta);
}

void ReportGridCore::InvalidateRow(int position) {
    // Row -1 is the entry row and repaints through the view. It never reaches the rectangle code,
    // because the top row is never negative.
    if (position == -1 && view_ && HasEntryRow())
        view_->InvalidateEntryRow();
    if (!view_ || position < topRow_ || rowHeight_ <= 0)
        return;
    if (!OwnerData()) {
        if (position >= itemCount_)
            return;
        const int top = PositionTop(position);
        if (top < rowsHeight_)
            view_->InvalidateRect({0, top, rowsWidth_, top + PositionHeight(position)});
        return;
    }
    const int top = (position - topRow_) * rowHeight_;
    if (top >= rowsHeight_)
        return;
    view_->InvalidateRect({0, top, rowsWidth_, top + rowHeight_});
}

void ReportGridCore::InvalidateRowsArea() {
    if (view_)
        view_->InvalidateRect(RowsRect());
}

// ---------------------------------------------------------------- input

void ReportGridCore::MoveFocusTo(int target, int modifiers) {
    // Ctrl moves focus without selecting and moves the anchor there. Shift selects from the target
    // to the anchor and drops the rest. A plain move selects the target alone and makes it the
    // anchor.
    const bool ctrl = (modifiers & MK_CONTROL) != 0;
    const bool shift = (modifiers & MK_SHIFT) != 0;
    if (ctrl) {
        SelectRange(target, target, false, false, false, true);
        anchor_ = focusRow_;
    } else if (shift) {
        SelectRange(target, anchor_, true, false, false, true);
    } else {
        SelectRange(target, target, true, false, false, true);
        anchor_ = target;
    }
}

// Rejects NOFOCUS columns and anything outside position -2..count-1 or column -1..shown-1. Column
// -1 means whole-row focus.
bool ReportGridCore::SetFocusCell(int position, int columnPosition) {
    const int sub = ColumnPositionToSubItem(columnPosition);
    if ((sub >= 0 && (defs_[sub].format & HDF_NOFOCUS)) || position < -2 || position >= itemCount_ ||
        columnPosition < -1 || columnPosition >= ShownCount())
        return false;
    if (focusRow_ >= -1 && focusRow_ != position)
        InvalidateRow(focusRow_);
    focusColumn_ = columnPosition;
    focusRow_ = position;
    InvalidateRow(position);
    return true;
}

void ReportGridCore::MoveFocusColumn(int step) {
    if (focusRow_ < -1 || focusRow_ >= itemCount_)
        return;
    // Skips NOFOCUS columns in the step direction and stops at either edge without wrapping. A
    // column that is not fully visible is scrolled so its left edge is at the view's left.
    for (int pos = focusColumn_ + step; pos >= 0 && pos < ShownCount(); pos += step) {
        if (defs_[ColumnPositionToSubItem(pos)].format & HDF_NOFOCUS)
            continue;
        focusColumn_ = pos;
        InvalidateRow(focusRow_);
        const int left = ColumnLeft(pos);
        const int width = defs_[ColumnPositionToSubItem(pos)].width;
        if (left + width > rowsWidth_ + hScroll_ || left < hScroll_)
            ScrollTo(0, left);
        return;
    }
}

bool ReportGridCore::KeyDown(int key, int modifiers) {
    ReportNotify n;
    n.code = RGN_KEY_DOWN;
    n.key = key;
    // Modifiers travel in hitFlags here, not in key as with mouse notifications.
    n.hitFlags = static_cast<uint32_t>(modifiers);
    n.item = focusRow_;
    n.subItem = focusColumn_ >= 0 ? ColumnPositionToSubItem(focusColumn_) : -1;
    const intptr_t answer = Notify(n);
    // For Return, the owner's answer is the whole result. For other keys, a nonzero answer stops
    // the grid's own handling.
    if (key == VK_RETURN)
        return answer != 0;
    if (answer != 0)
        return false;
    const bool ctrl = (modifiers & MK_CONTROL) != 0;
    const bool shift = (modifiers & MK_SHIFT) != 0;
    const bool focusValid = focusRow_ >= 0 && focusRow_ < itemCount_;
    switch (key) {
        case VK_SPACE:
            if (focusValid)
                SelectRange(focusRow_, focusRow_, true, true, ctrl, true);
            return true;
        case VK_PRIOR: {
            if (itemCount_ == 0)
                return true;
            // The first Page Up on a non-top row moves focus to the top row. The next one scrolls
            // a page and then moves focus there. Page Down mirrors this with the last whole
            // visible row.
            if (focusRow_ == topRow_)
                VScroll(SB_PAGEUP);
            MoveFocusTo(topRow_, modifiers);
            return true;
        }
        case VK_NEXT: {
            if (itemCount_ == 0)
                return true;
            auto lastVisible = [this] {
                return std::min(itemCount_ - 1, topRow_ + std::max(1, RowsPerPage(true)) - 1);
            };
            if (focusRow_ == lastVisible())
                VScroll(SB_PAGEDOWN);
            MoveFocusTo(lastVisible(), modifiers);
            return true;
        }
        case VK_UP:
            // Up from row 0 enters the entry row, when one exists.
            if (focusRow_ == 0 && HasEntryRow()) {
                FocusEntryRow();
            } else if (focusRow_ > 0 && focusRow_ < itemCount_) {
                MoveFocusTo(focusRow_ - 1, modifiers);
                EnsureVisible(focusRow_, true);
            }
            return true;
        case VK_DOWN:
            // Down from no focus (-2) enters the entry row before row 0, when one exists.
            if (focusRow_ == -2 && HasEntryRow()) {
                FocusEntryRow();  // "none" comes down into the entry row first
            } else if (itemCount_ > 0 && focusRow_ < itemCount_ - 1) {
                MoveFocusTo(focusRow_ < 0 ? 0 : focusRow_ + 1, modifiers);
                EnsureVisible(focusRow_, true);
            }
            return true;
        case VK_HOME:
            if (focusRow_ > 0 && focusRow_ < itemCount_) {
                // Home and End scroll first, then select from the end to the anchor. Without Shift
                // the anchor moves to that end, and with Ctrl the range moves focus without
                // selecting.
                VScroll(SB_TOP);
                if (!shift)
                    anchor_ = 0;
                SelectRange(0, anchor_, !ctrl, false, false, true);
            }
            return true;
        case VK_END:
            if (itemCount_ > 0 && focusRow_ < itemCount_) {
                VScroll(SB_BOTTOM);
                if (!shift)
                    anchor_ = itemCount_ - 1;
                SelectRange(itemCount_ - 1, anchor_, !ctrl, false, false, true);
            }
            return true;
        case VK_LEFT:
            // In tree mode without cell focus, Left and Right fold and unfold through TreeKey.
            // With cell focus outside tree mode, they move the focus column. Otherwise they scroll
            // by an eighth of the width, at least one pixel.
            if (TreeMode() && !(style_ & GRS_CELLFOCUS)) {
                TreeKey(false, modifiers);
                return true;
            }
            if ((style_ & GRS_CELLFOCUS) && !TreeMode()) {
                MoveFocusColumn(-1);
                return true;
            }
            HScrollBy(-std::max(1, rowsWidth_ / 8));
            return true;
        case VK_RIGHT:
            if (TreeMode() && !(style_ & GRS_CELLFOCUS)) {
                TreeKey(true, modifiers);
                return true;
            }
            if ((style_ & GRS_CELLFOCUS) && !TreeMode()) {
                MoveFocusColumn(1);
                return true;
            }
            // When less than an eighth remains, Right jumps straight to the far end.
            if (totalWidth_ - hScroll_ - rowsWidth_ < rowsWidth_ / 8)
                ScrollTo(0, totalWidth_ - rowsWidth_);
            else
                HScrollBy(std::max(1, rowsWidth_ / 8));
            return true;
        default:
            return false;
    }
}

void ReportGridCore::LButtonDown(int x, int y, int modifiers) {
    ReportHitTest hit;
    hit.pointX = x;
    hit.pointY = y;
    HitTest(hit);
    // A group caption band never changes the selection. A click on the caption itself toggles the
    // group unless the owner answers nonzero.
    if (hit.hitFlags & (GHT_ONGROUP | GHT_ONGROUPBUTTON)) {
        // The caption band of a group: the owner hears of it; a click on the
        // caption itself (not its button) folds or unfolds the group.
        if (NotifyHit(RGN_GROUP_CLICK, modifiers, hit) == 0 && (hit.hitFlags & GHT_ONGROUP))
            ToggleGroup(hit.position);
        return;
    }
    // The focus column is recomputed from the hit and is kept only for focusable columns under
    // GRS_CELLFOCUS.
    const int oldFocusColumn = focusColumn_;
    focusColumn_ = -1;
    if ((style_ & GRS_CELLFOCUS) && hit.columnPosition >= 0 && !(defs_[hit.subItem].format & HDF_NOFOCUS))
        focusColumn_ = hit.columnPosition;
    // secondClick_ is true only when the press hits the already focused row, in the same focused
    // column.
    secondClick_ = hit.position >= 0 && hit.position == focusRow_ && focusColumn_ >= 0 &&
                   focusColumn_ == oldFocusColumn;
    const bool ctrl = (modifiers & MK_CONTROL) != 0;
    const bool shift = (modifiers & MK_SHIFT) != 0;
    // A click on empty rows area clears the selection. A click outside the rows area leaves it as
    // it is.
    if (hit.item == -2) {
        if (RowsRect().Contains(x, y)) {
            ClearSelection();
            NotifyParent(RGN_SELECTION_CHANGED, -1, -1, 0);
        }
    } else {
        const int p = hit.position;
        // Shift extends from the anchor. Ctrl toggles one row and keeps the others. Ctrl+Shift
        // adds the range to the selection. A plain click selects one row. Only the Shift-alone
        // case leaves the anchor in place.
        if (shift && !ctrl) {
            SelectRange(p, anchor_, true, false, false, true);
        } else if (ctrl && !shift) {
            SelectRange(p, p, true, true, true, true);
            anchor_ = p;
        } else if (ctrl && shift) {
            SelectRange(p, anchor_, true, true, false, true);
            anchor_ = p;
        } else {
            SelectRange(p, p, true, false, false, true);
            anchor_ = p;
        }
    }
    // The owner hears of every non-group click, including those on empty space.
    NotifyHit(RGN_CLICK, modifiers, hit);
}

intptr_t ReportGridCore::LButtonDblClk(int x, int y, int modifiers) {
    ReportHitTest hit;
    hit.pointX = x;
    hit.pointY = y;
    HitTest(hit);
    if (hit.hitFlags & (GHT_ONGROUP | GHT_ONGROUPBUTTON))
        return 0;
    // Double-clicking a tree row with children expands it with mode 2 and reports RGN_EXPANDED.
    // The double click is reported in every case, and its answer is returned.
    if (TreeMode() && hit.item >= 0) {
        const ReportNode node = NodeOfRow(hit.item);
        if (const TreeNode* n = Node(node); n && n->firstChild) {
            Expand(node, 2);
            NotifyHit(RGN_EXPANDED, modifiers, hit);
        }
    }
    return NotifyHit(RGN_DBLCLICK, modifiers, hit);
}

void ReportGridCore::RButtonDown(int x, int y, int modifiers) {
    ReportHitTest hit;
    hit.pointX = x;
    hit.pointY = y;
    HitTest(hit);
    if (hit.hitFlags & (GHT_ONGROUP | GHT_ONGROUPBUTTON)) {
        NotifyHit(RGN_GROUP_RCLICK, modifiers, hit);
        return;
    }
    // The owner can claim the right click with a nonzero answer, and a click on no row changes
    // nothing.
    if (NotifyHit(RGN_RCLICK, modifiers, hit) != 0 || hit.item == -2)
        return;
    const int p = hit.position;
    const bool ctrl = (modifiers & MK_CONTROL) != 0;
    const bool shift = (modifiers & MK_SHIFT) != 0;
    if (shift && !ctrl) {
        SelectRange(p, anchor_, true, false, false, true);
        return;
    }
    if (ctrl && !shift)
        SelectRange(p, p, true, true, true, true);
    else if (ctrl && shift)
        SelectRange(p, anchor_, true, true, false, true);
    else if (IsSelected(DataIndex(p)))
        SelectRange(p, p, true, true, false, true);
    else
        SelectRange(p, p, true, false, true, true);
    anchor_ = p;
}

void ReportGridCore::Wheel(int delta) {
    // wheelLines_ 0 disables the wheel, and -1 scrolls by pages. Any other value multiplies the
    // delta, and every 120 units make one step. For example, with 3 lines a 40-unit delta adds 120
    // and scrolls one row.
    if (wheelLines_ == 0)
        return;
    // High-resolution wheels send small deltas: the remainder is kept for the next event.
    wheelRemainder_ += wheelLines_ == -1 ? delta : wheelLines_ * delta;
    const int steps = wheelRemainder_ / 120;
    wheelRemainder_ -= steps * 120;
    if (steps == 0)
        return;
    const int page = std::max(1, RowsPerPage(true));
    int top = topRow_;
    for (int i = 0; i < std::abs(steps); ++i) {
        // Positive steps scroll up. Line mode stops scrolling down once the page reaches the last
        // row.
        if (wheelLines_ == -1)
            top = steps > 0 ? std::max(0, top - page) : std::min(MaxTopRow(), top + page);
        else if (steps > 0)
            top = std::max(0, top - 1);
        else if (top + page < itemCount_)
            ++top;
    }
    if (top != topRow_)
        ScrollTo(1, top);
}

bool ReportGridCore::CellToolTip(int x, int y, QString& text, GridRect& area) {
    ReportHitTest hit;
    hit.pointX = x;
    hit.pointY = y;
    if (HitTest(hit) < 0 || hit.subItem < 0)
        return false;
    CGridItem cell(hit.item, hit.subItem);
    cell.mask = GIF_TEXT | GIF_STATE;
    // Only cells flagged with GIF_TOOLTIP, and for which the owner supplies text, get a tooltip.
    if (!GetItem(cell) || !(cell.mask & GIF_TOOLTIP) || !owner_ || !owner_->GetCellToolTip(hit, cell))
        return false;
    // The text is capped at 1023 characters. The area is the image or text part under the pointer,
    // or else the whole cell.
    text = cell.text.left(1023);
    const int part = (hit.hitFlags & GHT_ONIMAGE) ? 1 : 3;
    if (!GetCellPartRect(hit.item, hit.subItem, area, part))
        area = hit.rect;
    return !text.isEmpty();
}

// ---------------------------------------------------------------- painting

void ReportGridCore::CellColors(const CGridItem& cell, GridColor& background, GridColor& text) const {
    // Selected rows use the focus colours only while the grid has focus. Without focus they keep a
    // selection colour only under GRS_SELALWAYS. Otherwise the cell's own colours apply, falling
    // back to the grid's.
    const bool selected = (cell.state & GIS_SELECTED) != 0;
    if (selected && hasFocus_) {
        background = colors_.selection;
        text = colors_.selectionText;
    } else if (selected && (style_ & GRS_SELALWAYS)) {
        background = colors_.selectionNoFocus;
        text = colors_.selectionTextNoFocus;
    } else {
        background = (cell.mask & GIF_BKCOLOR)
                         ? cell.bkColor
                         : ((style_ & GRS_DISABLED) ? colors_.face : colors_.background);
        text = (cell.mask & GIF_TEXTCOLOR) ? cell.textColor : colors_.text;
    }
}

void ReportGridCore::PaintRows(IReportPainter& painter, const GridRect& clip) {
    // Paints nothing while updates are locked.
    if (updateLock_ > 0)
        return;
    // Column changes collected since the last paint reach the owner once, here.
    if (layoutChanged_) {
        layoutChanged_ = false;
        NotifyParent(RGN_COLUMNS_CHANGED, -1, 0, 0);
    }
    if (!OwnerData()) {
        StoredPaintRows(painter, clip);
        return;
    }
    const GridColor background = (style_ & GRS_DISABLED) ? colors_.face : colors_.background;
    const int rowLeft = -hScroll_;
    const int rowRight = rowLeft + totalWidth_;
    const std::vector<int> shown = ShownSubItems();
    int top = 0;
    int lastBottom = 0;
    // Rows are fetched from topRow_ down while they can touch the clip or the rows area. Rows
    // wholly above the clip are still fetched, so the cache stays warm.
    for (int row = topRow_; row < itemCount_ && top < clip.bottom + rowHeight_ && top < rowsHeight_; ++row) {
        const int bottom = top + rowHeight_;
        GridRow* cached = GetRow(row, -1, GIF_TEXT);
        if (bottom > clip.top) {
            int left = rowLeft;
            for (int sub : shown) {
                if (left >= clip.right)
                    break;
                const int right = left + defs_[sub].width;
                if (right > clip.left) {
                    // A cell that is not yet cached is fetched just before it is drawn.
                    if (!cached->cells[sub].IsPresent())
                        FetchRow(cached, row, sub, GIF_TEXT);
                    const CGridItem& cell = cached->cells[sub];
                    GridColor background, text;
                    CellColors(cell, background, text);
                    painter.DrawCell({left, top, right, bottom}, cell, background, text);
                }
                left = right;
            }
            if (style_ & GRS_HGRID)
                painter.DrawLine(rowLeft, bottom - 1, rowRight, bottom - 1, colors_.gridLine);
        }
        lastBottom = bottom;
        top = bottom;
    }
    // Every cell fills its own rectangle: the background is painted only where no cell is.
    if (rowRight < clip.right)
        painter.DrawBackground(
            {std::max(clip.left, rowRight), clip.top, clip.right, std::min(clip.bottom, lastBottom)},
            background);
    if (lastBottom < clip.bottom)
        painter.DrawBackground({clip.left, std::max(clip.top, lastBottom), clip.right, clip.bottom}, background);
    // The focus frame is drawn only for an owner-data row that was actually laid out.
    if (FocusFrameWanted() && focusRow_ >= topRow_ && focusRow_ < itemCount_) {
        const int focusTop = (focusRow_ - topRow_) * rowHeight_;
        if (focusTop < lastBottom)
            PaintFocusRect(painter, {rowLeft, focusTop, rowRight, focusTop + rowHeight_});
    }
    // Vertical grid lines are drawn only at the left and right edges of the row block.
    if ((style_ & GRS_HGRID) && lastBottom > 0) {
        const int end = std::min(lastBottom, rowsHeight_);
        painter.DrawLine(rowLeft, 0, rowLeft, end, colors_.gridLine);
        painter.DrawLine(rowRight - 1, 0, rowRight - 1, end, colors_.gridLine);
    }
}
