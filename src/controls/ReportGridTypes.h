#pragma once
// The records and constants of the report grid: the cell descriptor, the
// column definition, the cached row, the notification and hit-test records,
// and the style, mask, state, hit and notification codes.
#include <QString>
#include <cstdint>
#include <vector>

// Grid style bits (low word: the grid's own options).
constexpr uint32_t GRS_SINGLESEL = 0x0001;
constexpr uint32_t GRS_SELALWAYS = 0x0002;
constexpr uint32_t GRS_SELTEXTCOLOR = 0x0004;
constexpr uint32_t GRS_ODDROWS = 0x0008;
constexpr uint32_t GRS_HGRID = 0x0010;
constexpr uint32_t GRS_VGRID = 0x0020;
constexpr uint32_t GRS_NOHEADER = 0x0040;
constexpr uint32_t GRS_NOSORT = 0x0080;
constexpr uint32_t GRS_ENTRYROW = 0x0200;
constexpr uint32_t GRS_FULLGRID = 0x0400;
constexpr uint32_t GRS_OWNERDATA = 0x0800;
constexpr uint32_t GRS_CELLFOCUS = 0x1000;
constexpr uint32_t GRS_CELLTIPS = 0x2000;
constexpr uint32_t GRS_TREE = 0x8000;
constexpr uint32_t GRS_DISABLED = 0x08000000;

// Cell mask bits.
constexpr uint32_t GIF_TEXT = 0x1;
constexpr uint32_t GIF_TEXTCOLOR = 0x2;
constexpr uint32_t GIF_IMAGE = 0x4;
constexpr uint32_t GIF_CHECK = 0x8;
constexpr uint32_t GIF_BKCOLOR = 0x10;
constexpr uint32_t GIF_PREVIEW = 0x20;
constexpr uint32_t GIF_STATE = 0x40;
constexpr uint32_t GIF_LPARAM = 0x80;
constexpr uint32_t GIF_INDENT = 0x100;
constexpr uint32_t GIF_OVERLAY = 0x200;
constexpr uint32_t GIF_CATEGORY = 0x400;
constexpr uint32_t GIF_TOOLTIP = 0x800;
constexpr uint32_t GIF_PICTURE = 0x1000;
// A bit of the cell's format word, not of the mask: the main text may wrap in picture view.
constexpr uint32_t GIF_WRAP = 0x01000000;

// Cell and row state bits.
constexpr uint32_t GIS_FOCUSED = 0x1;
constexpr uint32_t GIS_SELECTED = 0x2;
constexpr uint32_t GIS_BOLD = 0x4;
constexpr uint32_t GIS_READONLY = 0x8;
constexpr uint32_t GIS_OWNERDRAW = 0x10;
// A tree row with children: collapsed, expanded.
constexpr uint32_t GIS_COLLAPSED = 0x20;
constexpr uint32_t GIS_EXPANDED = 0x40;
// The row belongs to a collapsed group; the row starts a group.
constexpr uint32_t GIS_GROUPCOLLAPSED = 0x200;
constexpr uint32_t GIS_GROUPSTART = 0x400;
constexpr uint32_t GIS_BLEND25 = 0x80;
constexpr uint32_t GIS_BLEND50 = 0x100;
constexpr uint32_t GIS_FRAMED = 0x800;

// Hit-test flags.
constexpr uint32_t GHT_NOWHERE = 0x1;
constexpr uint32_t GHT_ONIMAGE = 0x2;
constexpr uint32_t GHT_ONTEXT = 0x8;
constexpr uint32_t GHT_ABOVE = 0x100;
constexpr uint32_t GHT_BELOW = 0x200;
constexpr uint32_t GHT_TORIGHT = 0x400;
constexpr uint32_t GHT_TOLEFT = 0x800;
// On a group caption band; on its button.
constexpr uint32_t GHT_ONGROUP = 0x1000;
constexpr uint32_t GHT_ONGROUPBUTTON = 0x2000;

// Notification codes the grid sends to its owner.
enum ReportNotifyCode : int {
    RGN_PREVIEW_DRAW = -2048,
    RGN_CLICK = -2049,
    RGN_DBLCLICK = -2050,
    RGN_ITEM_CHANGING = -2051,
    RGN_ITEM_CHANGED = -2052,
    RGN_HEADER_CLICK = -2053,
    RGN_COLUMN_RESIZED = -2054,
    RGN_ITEM_DELETED = -2055,
    RGN_GET_ITEM = -2056,
    RGN_BEGIN_EDIT = -2057,
    RGN_END_EDIT = -2058,
    RGN_KEY_DOWN = -2059,
    RGN_DIVIDER_DBLCLICK = -2060,
    RGN_RCLICK = -2061,
    RGN_EDIT_KILLFOCUS = -2062,
    RGN_CELL_DRAW = -2063,
    RGN_EXPAND_CLICK = -2064,
    RGN_EXPANDED = -2065,
    RGN_HEADER_RCLICK = -2066,
    RGN_COLUMNS_CHANGED = -2067,
    RGN_GROUP_CLICK = -2068,
    RGN_GROUP_RCLICK = -2070,
    RGN_SELECTION_CHANGED = -2071,
    RGN_COLUMN_AUTOSIZED = -2072,
};

// Column format bits.
constexpr uint32_t HDF_RIGHT = 1;
constexpr uint32_t HDF_CENTER = 2;
constexpr uint32_t HDF_IMAGE = 0x0800;
constexpr uint32_t HDF_STRING = 0x4000;
constexpr uint32_t HDF_SORT_HINT = 0x00080000;
// The tree column takes the width its deepest row needs.
constexpr uint32_t HDF_TREEAUTOSIZE = 0x00010000;
// The column's cells hold dates: they compare and group as dates.
constexpr uint32_t HDF_DATE = 0x00400000;
// Every cell keeps room for a check box; the column never takes the focus.
constexpr uint32_t HDF_CHECKROOM = 0x02000000;
constexpr uint32_t HDF_NOFOCUS = 0x04000000;
// A double click on the divider leaves the column's width alone.
constexpr uint32_t HDF_NOAUTOWIDTH = 0x00040000;

constexpr int kDefaultColumnWidth = 200;
constexpr int kCellMargin = 2;
constexpr int kRowCacheSize = 128;
constexpr int kMinColumnWidth = 10;
constexpr int kNoSortColumn = 65535;

// A colour as the records carry it: 0x00BBGGRR, or -1 for none.
using GridColor = int64_t;
constexpr GridColor kNoColor = -1;
constexpr GridColor GridRgb(int r, int g, int b) {
    return static_cast<GridColor>(r | (g << 8) | (b << 16));
}

// A rectangle with exclusive right and bottom edges, as the geometry uses them.
struct GridRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const GridRect&) const = default;
};

// One cell: the stored form of a cell and the record in which the owner answers.
class CGridItem {
public:
    CGridItem() { Reset(true); }
    CGridItem(int row, int column) {
        Reset(true);
        item = row;
        subItem = column;
    }
    // Empties the texts, bold and format; a full reset also clears mask, colours,
    // images, state and value.
    void Reset(bool full);
    // A stored cell that counts as fetched.
    bool IsPresent() const {
        return mask != 0 || image != -1 || overlay != -1 || check != -1 || textColor != kNoColor;
    }

    uint32_t mask = 0;
    int item = -2;
    int subItem = -1;
    GridColor textColor = kNoColor;
    int image = -1;
    int check = -1;
    GridColor bkColor = kNoColor;
    int previewHeight = 0;
    int indent = -1;
    uint32_t state = 0;
    intptr_t lParam = 0;
    int overlay = -1;
    bool bold = false;
    uint32_t format = 0;
    QString text;
    QString text2;
    QString text3;
};

// A column definition; the sub-item number is its index among the definitions.
struct GridSubItem {
    uint32_t format = 0;
    int width = kDefaultColumnWidth;
    int minWidth = 0;
    int maxWidth = 0;
    int image = 0;
    intptr_t data = 0;
    QString caption;
};

// A row of the cache, or a stored row: one cell per defined column and the
// row's state; a stored row also keeps its value and, in a tree, its node.
struct GridRow {
    std::vector<CGridItem> cells;
    uint32_t state = 0;
    intptr_t lParam = 0;
    int indent = 0;
    intptr_t node = 0;
};

// The record of the grid's notifications.
struct ReportNotify {
    int code = 0;
    int key = 0;
    int pointX = 0, pointY = 0;
    uint32_t hitFlags = 0;
    intptr_t treeNode = 0;
    int item = -2;
    int subItem = -1;
    uint32_t value = 0;
    intptr_t lParam = 0;
    // The cell of RGN_GET_ITEM.
    CGridItem* cell = nullptr;
};

// The hit-test record.
struct ReportHitTest {
    int pointX = 0, pointY = 0;
    uint32_t hitFlags = 0;
    int item = -2;
    int subItem = -1;
    int position = -2;
    int columnPosition = -1;
    GridRect rect;
};
