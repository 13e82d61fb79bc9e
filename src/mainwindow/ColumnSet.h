#pragma once
// The column manager: which columns the auction grid shows, in which order, how
// wide and whether bold, kept per view mode in four independent column sets,
// loaded and saved with the other settings (section "Views\Grid").
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/BaseItem.h"
#include "mainwindow/GridColumns.h"

class CHeaderItem : public CBaseItem {
public:
    explicit CHeaderItem(const GridColumn* column) : width(column->width), column(column) {}
    int Id() const { return column->id; }

    int width;
    bool shown = true;
    bool bold = false;
    const GridColumn* column;
    bool seen = false;
};

// View modes of the "View Grid" menu.
constexpr int kViewModeDefault = 0;
constexpr int kViewModeCompact = 1;
constexpr int kViewModeSeller = 2;
constexpr int kViewModeExtended = 3;
constexpr int kColumnSetCount = 4;

using ColumnSet = std::vector<std::unique_ptr<CHeaderItem>>;

class CGridHeaderManager : public CBaseManager {
public:
    static constexpr const char* kSection = "Views\\Grid";

    CGridHeaderManager();
    // Builds the column list and the four sets and applies the stored layout; 1.
    int LoadSettings() override;
    // Writes "ViewMode" and every set's layout; 1.
    int SaveSettings() override;

    void SetViewMode(int set);
    int GetViewMode() const { return current_; }
    CHeaderItem* GetColumn(int id);
    CHeaderItem* FindEntry(int id, int set);
    CHeaderItem* FindEntryInCurrentSet(int id) { return FindEntry(id, current_); }
    int CountShownBefore(const CHeaderItem* entry) const;
    // The header after the user changed it: the column ids and widths in display order.
    void StoreHeaderLayout(const std::vector<std::pair<int, int>>& header);
    ColumnSet& Set(int set) { return sets_[Clamp(set)]; }
    ColumnSet& CurrentSet() { return sets_[current_]; }

    // The profile key of a set's position ("GrdColSize#4", "02GrdColSize#4").
    static std::string Key(int set, const char* key, int position);

private:
    static int Clamp(int set) { return set >= 0 && set < kColumnSetCount ? set : 0; }
    void BuildSets();
    void ApplyStoredLayout(int set);

    std::vector<std::unique_ptr<CHeaderItem>> columns_;
    ColumnSet sets_[kColumnSetCount];
    int current_ = 0;
};
