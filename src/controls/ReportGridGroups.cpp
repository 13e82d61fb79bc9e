// Grouping of a stored-row grid by a column: the grouping column leaves the
// column header, rows with one value (or, in a date column, one date category)
// form a group under a caption band, and a group can be folded.
#include <algorithm>

#include "controls/ReportDateCategory.h"
#include "controls/ReportGridCore.h"

// Groups stored rows by one sub-item. SetGroupColumn takes that column out of the header outside
// tree mode, adds a pixel to the row height, sorts, marks group starts and lays the grid out
// again. RecomputeGroups sets GIS_GROUPSTART where a top-level row compares unequal to the current
// group's first row in view order, and copies that row's GIS_GROUPCOLLAPSED to the rest of the
// group. VisibleLines, ToggleGroup and GroupCaption read those flags. Owner-data grids are never
// grouped.
void ReportGridCore::EndGrouping() {
    if (groupColumn_ < 0)
        return;
    groupColumn_ = -1;
    // Takes back the pixel SetGroupColumn added, never going below 1.
    rowHeight_ = std::max(1, rowHeight_ - 1);
    for (GridRow& row : rows_) row.state &= ~(GIS_GROUPSTART | GIS_GROUPCOLLAPSED);
}

void ReportGridCore::SetGroupColumn(int subItem, bool ascending) {
    if (OwnerData() || subItem >= SubItemCount())
        return;
    // Any negative sub-item means no grouping. Repeating the current column in the same direction
    // does nothing.
    subItem = std::max(-1, subItem);
    if (subItem == groupColumn_ && (subItem < 0 || ascending == groupAscending_))
        return;
    if (groupColumn_ >= 0) {
        const int column = groupColumn_;
        const int position = groupHeaderPos_;
        EndGrouping();
        // The old column returns to the header at its saved position, unless in tree mode it is
        // still shown.
        if (!TreeMode() || !IsShown(column))
            ActivateSubItem(column, std::max(0, position), defs_[column].data, false, 0);
    }
    if (subItem >= 0) {
        // The position is saved before the column leaves the header, so it can later return there.
        groupHeaderPos_ = SubItemToColumnPosition(subItem);
        ++rowHeight_;
        if (!TreeMode())
            DeactivateSubItem(subItem, false);
        groupAscending_ = ascending;
        groupColumn_ = subItem;
        Sort(sortSubItem_, sortAscending_);
    }
    RecomputeGroups();
    Layout(rowsWidth_, rowsHeight_);
    if (view_) {
        view_->GroupingChanged();
        view_->InvalidateAll();
    }
}

void ReportGridCore::RecomputeGroups() {
    if (groupColumn_ < 0 || OwnerData())
        return;
    int start = -1;
    for (int p = 0; p < itemCount_; ++p) {
        GridRow& row = rows_[viewOrder_[p]];
        // In tree mode only rows at depth 1 or less can start a group, so deeper rows join the
        // current one.
        const bool topLevel = !TreeMode() || NodeDepth(row.node) <= 1;
        // The first row always starts a group. Group values A, A, B give starts at positions 0 and
        // 2.
        bool starts = start < 0;
        if (!starts && topLevel)
            starts = CompareItems(viewOrder_[start], groupColumn_, viewOrder_[p], groupColumn_, true) != 0;
        if (starts) {
            start = p;
            row.state |= GIS_GROUPSTART;
        } else {
            row.state &= ~GIS_GROUPSTART;
            row.state = (row.state & ~GIS_GROUPCOLLAPSED) | (rows_[viewOrder_[start]].state & GIS_GROUPCOLLAPSED);
        }
    }
}

int ReportGridCore::VisibleLines() const {
    if (OwnerData() || groupColumn_ < 0)
        return itemCount_;
    int lines = 0;
    for (int p = 0; p < itemCount_; ++p) {
        const uint32_t state = rows_[viewOrder_[p]].state;
        lines += (state & GIS_GROUPSTART) ? 1 : 0;
        // Each group start adds a caption line, and each row adds a line unless collapsed. Two
        // groups of 3 rows with the second folded give 4 + 1 = 5 lines.
        lines += (state & GIS_GROUPCOLLAPSED) ? 0 : 1;
    }
    return lines;
}

bool ReportGridCore::ToggleGroup(int position) {
    if (OwnerData() || groupColumn_ < 0 || position < 0 || position >= itemCount_)
        return false;
    // Walks back to the group's first row. The bit is toggled there, and RecomputeGroups copies it
    // to the members.
    int start = position;
    while (start > 0 && !(rows_[viewOrder_[start]].state & GIS_GROUPSTART)) --start;
    rows_[viewOrder_[start]].state ^= GIS_GROUPCOLLAPSED;
    RecomputeGroups();
    // Folding can shorten the list, so the top row is clamped to the new maximum.
    ScrollTo(1, std::min(topRow_, StoredMaxTopRow()));
    if (view_)
        view_->InvalidateAll();
    return true;
}

QString ReportGridCore::GroupCaption(int position) const {
    if (OwnerData() || groupColumn_ < 0 || position < 0 || position >= itemCount_)
        return {};
    int start = position;
    while (start > 0 && !(rows_[viewOrder_[start]].state & GIS_GROUPSTART)) --start;
    const GridRow& row = rows_[viewOrder_[start]];
    if (groupColumn_ >= static_cast<int>(row.cells.size()))
        return {};
    const QString& text = row.cells[groupColumn_].text;
    // A date column shows the date category of the first row's text when one is found, and the raw
    // text otherwise.
    if (defs_[groupColumn_].format & HDF_DATE) {
        const QString category = GetDateCategory(ReadGridDate(text, sortContext_.locale),
                                                 sortContext_.reference, sortContext_.LaterWording());
        if (!category.isEmpty())
            return category;
    }
    return text;
}

void ReportGridCore::GetCategoryInfo(ReportCategoryInfo& info) const {
    // A negative sub-item describes the no-grouping choice.
    if (info.subItem < 0) {
        info.flags = 0x1;
        info.caption = QStringLiteral("None");
        return;
    }
    // Out-of-range sub-items and hidden columns other than the group column leave info unchanged.
    if (info.subItem >= SubItemCount() || (info.subItem != groupColumn_ && !IsShown(info.subItem)))
        return;
    const GridSubItem& def = defs_[info.subItem];
    // Flag 0x1 is cleared only for sub-item 0 in tree mode. Flag 0x2 means image was filled in.
    info.flags = (info.subItem == 0 && TreeMode()) ? 0 : 0x1;
    info.caption = (def.format & (HDF_STRING | HDF_SORT_HINT)) ? def.caption : QString();
    if (def.format & HDF_IMAGE) {
        info.flags |= 0x2;
        info.image = def.image;
    }
}

QString ReportGridCore::GetSortCaption() const {
    // Passes null when no column is grouped.
    return ::GetSortCaption(groupColumn_ >= 0 ? &defs_[groupColumn_] : nullptr, groupAscending_);
}
