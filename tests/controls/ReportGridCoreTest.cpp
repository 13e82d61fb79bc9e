// The report grid without a display: cache, item access, geometry, hit
// testing, selection, commands and the keyboard, mouse, wheel and header rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ReportGridCore.h"

namespace {

// An owner with `columns` columns; every cell's text is "r<row>c<col>". It
// counts fills and records the notifications it gets.
class FakeOwner : public IReportOwner {
public:
    intptr_t OnNotify(ReportNotify& n) override {
        codes.push_back(n.code);
        if (n.code == RGN_ITEM_CHANGING && vetoRow == n.item)
            return 1;
        return keyAnswer && n.code == RGN_KEY_DOWN ? 1 : 0;
    }
    void OnGetItemInfo(CGridItem& cell) override {
        ++fills;
        lastState = cell.state;
        cell.mask |= GIF_TEXT | (cell.subItem == tipColumn ? GIF_TOOLTIP : 0) |
                     (cell.subItem == imageColumn ? GIF_IMAGE : 0);
        cell.image = cell.subItem == imageColumn ? 0 : -1;
        cell.text = QString("r%1c%2").arg(cell.item).arg(cell.subItem);
    }
    void OnSelectionChanged(const ReportNotify&) override { codes.push_back(RGN_SELECTION_CHANGED); }
    intptr_t OnOpenItem(const ReportNotify&) override {
        ++opened;
        return 1;
    }
    bool GetCellToolTip(const ReportHitTest&, CGridItem& cell) override {
        cell.text = "tip";
        return tipAnswer;
    }
    int OnSortChanged(int subItem, bool ascending, bool, bool) override {
        sorts.emplace_back(subItem, ascending);
        return 1;
    }

    int fills = 0;
    int opened = 0;
    uint32_t lastState = 0;
    int vetoRow = -100;
    int tipColumn = -1;
    int imageColumn = -1;
    bool tipAnswer = true;
    bool keyAnswer = false;
    std::vector<int> codes;
    std::vector<std::pair<int, bool>> sorts;
};

class CountingPainter : public IReportPainter {
public:
    void FillRect(const GridRect&, GridColor) override { ++fills; }
    void DrawCell(const GridRect& rect, const CGridItem& cell, GridColor, GridColor) override {
        cells.push_back(cell.text.toStdString());
        rects.push_back(rect);
    }
    void DrawLine(int, int, int, int, GridColor) override { ++lines; }
    int fills = 0, lines = 0;
    std::vector<std::string> cells;
    std::vector<GridRect> rects;
};

// A grid of `rows` rows and three shown columns 50 px wide, rows 10 px high, in a
// 120 x 25 rows area.
struct Grid {
    explicit Grid(int rows, int height = 25) : core(&owner) {
        for (int i = 0; i < 4; ++i) {
            GridSubItem def;
            def.width = 50;
            def.caption = QString("C%1").arg(i);
            core.InsertSubItem(i, def);
        }
        for (int i = 0; i < 3; ++i) core.ActivateSubItem(i, i, 0, false, 0);
        core.SetFontMetrics(8, 0, false);  // row height 10
        core.Layout(120, height);
        core.SetItemCount(rows, true);
        owner.codes.clear();
    }
    std::vector<int> Selection() const {
        std::vector<int> out;
        core.GetSelectedItems(out);
        return out;
    }
    FakeOwner owner;
    ReportGridCore core;
};

TEST(ReportGridCache, WarmRepaintFetchesNothingAndRowsApart128EvictEachOther) {
    Grid g(1000, 25);
    CountingPainter cold;
    g.core.PaintRows(cold, g.core.RowsRect());
    // Three rows meet the area (the third partly), three columns each.
    EXPECT_EQ(g.owner.fills, 9);
    EXPECT_EQ(cold.cells.front(), "r0c0");
    g.owner.fills = 0;
    CountingPainter warm;
    g.core.PaintRows(warm, g.core.RowsRect());
    EXPECT_EQ(g.owner.fills, 0);
    EXPECT_EQ(warm.cells, cold.cells);

    CGridItem a(5, 1), b(133, 1), again(5, 1);
    ASSERT_TRUE(g.core.GetItem(a));
    ASSERT_TRUE(g.core.GetItem(b));
    const int before = g.owner.fills;
    ASSERT_TRUE(g.core.GetItem(again));
    EXPECT_EQ(g.owner.fills, before + 1) << "row 133 took row 5's entry";
    EXPECT_EQ(a.text, "r5c1");
    EXPECT_EQ(b.text, "r133c1");
    EXPECT_EQ(again.text, "r5c1");

    g.core.SetItemCount(1000, false);
    g.owner.fills = 0;
    CountingPainter afterCount;
    g.core.PaintRows(afterCount, g.core.RowsRect());
    EXPECT_EQ(g.owner.fills, 9) << "setting the count empties the cache";
}

TEST(ReportGridCache, GetItemRange) {
    Grid g(10);
    struct Case {
        int item, subItem;
        bool ok;
    } cases[] = {{-2, 0, false}, {-1, 0, true}, {0, 0, true}, {9, 3, true}, {10, 0, false}, {0, 4, false}};
    for (const Case& c : cases) {
        CGridItem cell(c.item, c.subItem);
        EXPECT_EQ(g.core.GetItem(cell), c.ok) << c.item << "," << c.subItem;
    }
    // Row -1 goes to the owner every time and never lands in the cache.
    const int before = g.owner.fills;
    CGridItem first(-1, 0), second(-1, 0);
    g.core.GetItem(first);
    g.core.GetItem(second);
    EXPECT_EQ(g.owner.fills, before + 2);
    EXPECT_EQ(first.text, "r-1c0");
    // The notification mask filters only what goes to the parent, never the cell requests.
    g.core.SetNotifyMask(~(1u << 8));
    CGridItem masked(3, 1);
    ASSERT_TRUE(g.core.GetItem(masked));
    EXPECT_EQ(masked.text, "r3c1");
}

TEST(ReportGridCache, SelectedRowReachesTheFillerSelected) {
    Grid g(10);
    g.core.SelectItem(4, false, false);
    CGridItem cell(4, 2);
    ASSERT_TRUE(g.core.GetItem(cell));
    EXPECT_TRUE(g.owner.lastState & GIS_SELECTED);
    EXPECT_TRUE(cell.state & GIS_SELECTED);
    CGridItem other(5, 2);
    g.core.GetItem(other);
    EXPECT_FALSE(other.state & GIS_SELECTED);
}

TEST(ReportGridGeometry, CountRows) {
    Grid g(100, 25);
    EXPECT_EQ(g.core.CountRows(false, nullptr, nullptr, false), 3);
    EXPECT_EQ(g.core.CountRows(true, nullptr, nullptr, false), 2);
    int first = -1, last = 10;
    EXPECT_EQ(g.core.CountRows(true, &first, &last, true), 2);
    EXPECT_EQ(first, 9);
    // A row that ends exactly at the bottom is wholly visible.
    g.core.Layout(120, 20);
    EXPECT_EQ(g.core.CountRows(true, nullptr, nullptr, false), 2);
    Grid empty(0, 25);
    EXPECT_EQ(empty.core.CountRows(false, nullptr, nullptr, false), 0);
}

TEST(ReportGridGeometry, HitTest) {
    Grid g(2, 25);
    g.core.SetImageSize(16, 8);  // rows stay 10 high
    g.owner.imageColumn = 1;
    struct Case {
        int x, y;
        uint32_t flags;
        int item, subItem, columnPosition;
    } cases[] = {
        {-1, -1, GHT_ABOVE | GHT_TOLEFT, -2, -1, -1},
        {200, 30, GHT_BELOW | GHT_TORIGHT, -2, -1, -1},
        {10, 5, GHT_ONTEXT, 0, 0, 0},
        {1, 5, GHT_NOWHERE, 0, 0, 0},    // left margin of a cell without image
        {49, 15, GHT_NOWHERE, 1, 0, 0},  // right margin
        {55, 5, GHT_ONIMAGE, 0, 1, 1},   // within 2 margins + image width
        {75, 5, GHT_ONTEXT, 0, 1, 1},
        {110, 22, GHT_NOWHERE, -2, -1, -1},  // below the last row
    };
    for (const Case& c : cases) {
        ReportHitTest hit;
        hit.pointX = c.x;
        hit.pointY = c.y;
        const int answer = g.core.HitTest(hit);
        EXPECT_EQ(hit.hitFlags, c.flags) << c.x << "," << c.y;
        EXPECT_EQ(answer, c.item) << c.x << "," << c.y;
        EXPECT_EQ(hit.subItem, c.subItem) << c.x << "," << c.y;
        EXPECT_EQ(hit.columnPosition, c.columnPosition) << c.x << "," << c.y;
    }
    // Right of the last column: the row, on no column.
    g.core.Layout(200, 25);
    ReportHitTest right;
    right.pointX = 170;
    right.pointY = 5;
    EXPECT_EQ(g.core.HitTest(right), 0);
    EXPECT_EQ(right.hitFlags, GHT_NOWHERE);
    EXPECT_EQ(right.subItem, -1);

    Grid empty(0);
    ReportHitTest none;
    none.pointX = 10;
    none.pointY = 5;
    EXPECT_EQ(empty.core.HitTest(none), -2);
    EXPECT_EQ(none.hitFlags, GHT_NOWHERE);
}

TEST(ReportGridGeometry, ItemRects) {
    Grid g(100, 25);
    GridRect r;
    ASSERT_TRUE(g.core.GetItemRect(1, 1, r, 1));
    EXPECT_EQ(r, (GridRect{50, 10, 100, 20}));
    ASSERT_TRUE(g.core.GetItemRect(1, 1, r, 4));
    EXPECT_EQ(r.right, 150);
    EXPECT_FALSE(g.core.GetItemRect(50, 0, r, 1)) << "scrolled out of view";
    EXPECT_FALSE(g.core.GetItemRect(1, -1, r, 1));
    ASSERT_TRUE(g.core.GetCellPartRect(0, 0, r, 3));
    EXPECT_EQ(r, (GridRect{2, 0, 48, 10}));
    EXPECT_FALSE(g.core.GetCellPartRect(0, 0, r, 1)) << "no image";
}

TEST(ReportGridSelection, SelectRangeTable) {
    Grid g(10);
    g.core.SelectRange(2, 4, true, false, false, true);
    EXPECT_EQ(g.Selection(), (std::vector<int>{2, 3, 4}));
    g.core.SelectRange(7, 7, true, true, false, true);
    EXPECT_EQ(g.Selection(), (std::vector<int>{2, 3, 4, 7}));
    g.core.SelectRange(3, 3, true, true, true, true);  // toggle off
    EXPECT_EQ(g.Selection(), (std::vector<int>{2, 4, 7}));
    // A veto keeps the row selected and in its place.
    g.owner.vetoRow = 4;
    g.core.SelectRange(8, 8, true, false, false, true);
    EXPECT_EQ(g.Selection(), (std::vector<int>{4, 8}));
    g.owner.vetoRow = -100;
    // Re-selecting the only selected row changes nothing but still reports the selection.
    g.core.SelectRange(8, 8, true, false, false, true);
    g.owner.codes.clear();
    g.core.SelectItem(8, false, true);
    EXPECT_EQ(g.owner.codes, (std::vector<int>{RGN_SELECTION_CHANGED}));
    // Positions outside the rows never enter the selection.
    g.core.SelectRange(-1, -1, true, true, false, true);
    g.core.SelectRange(10, 10, true, true, false, true);
    EXPECT_EQ(g.Selection(), (std::vector<int>{8}));
    // Single selection takes only the first row.
    g.core.ModifyReportStyle(0, GRS_SINGLESEL);
    g.core.SelectRange(1, 5, true, true, false, true);
    EXPECT_EQ(g.Selection(), (std::vector<int>{1}));
}

TEST(ReportGridSelection, ItemCountClampsFocusAndClearsSelection) {
    Grid g(10);
    g.core.SelectItem(8, false, false);
    EXPECT_EQ(g.core.FocusRow(), 8);
    g.core.SetItemCount(5, false);
    EXPECT_EQ(g.core.FocusRow(), 4);
    EXPECT_EQ(g.core.GetFirstSelectedItem(), -1);
    EXPECT_EQ(g.owner.codes.back(), RGN_SELECTION_CHANGED);
    g.core.SetItemCount(0, false);
    EXPECT_EQ(g.core.FocusRow(), -1);
    std::vector<int> out{1, 2};
    EXPECT_EQ(g.core.GetSelectedItems(out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(ReportGridCommands, PictureViewAndFont) {
    Grid g(10);
    g.core.SetPictureView(1, false);
    g.core.SetPictureView(1, false);
    EXPECT_EQ(g.core.RowHeight(), 30);
    g.core.SetFont(12, 1, false, false);  // 12 + 1 + 2 = 15
    EXPECT_EQ(g.core.RowHeight(), 45);
    g.core.SetPictureView(0, false);
    EXPECT_EQ(g.core.RowHeight(), 15);
    // Grid lines add a pixel.
    g.core.ModifyReportStyle(0, GRS_HGRID);
    g.core.SetFont(12, 1, false, false);
    EXPECT_EQ(g.core.RowHeight(), 16);
}

TEST(ReportGridCommands, ColumnsAndSortMarker) {
    Grid g(10);
    EXPECT_EQ(g.core.ActivateSubItem(9, 0, 0, false, 0), 0) << "out of range";
    EXPECT_EQ(g.core.ActivateSubItem(1, 0, 0, false, 0), -1) << "already shown";
    EXPECT_EQ(g.core.DeactivateSubItem(3, false), 0) << "not shown";
    EXPECT_EQ(g.core.ActivateSubItem(3, 0, 0, false, 70), 3);
    EXPECT_EQ(g.core.ShownSubItems(), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(g.core.TotalWidth(), 220);
    EXPECT_EQ(g.core.SubItemToColumnPosition(1), 2);
    EXPECT_EQ(g.core.ColumnPositionToSubItem(4), -1);
    g.core.SetSortMarker(1, true, false);
    EXPECT_EQ(g.core.DeactivateSubItem(1, true), 1);
    ASSERT_EQ(g.owner.sorts.size(), 1u);
    EXPECT_EQ(g.owner.sorts[0].first, kNoSortColumn);
    // A header click moves the marker keeping the direction, a second click inverts it.
    g.core.OnHeaderClick(2, false, 0, 0);
    g.core.OnHeaderClick(2, false, 0, 0);
    ASSERT_EQ(g.owner.sorts.size(), 3u);
    EXPECT_EQ(g.owner.sorts[1], std::make_pair(2, true));
    EXPECT_EQ(g.owner.sorts[2], std::make_pair(2, false));
    // The header keeps at least 10 pixels.
    EXPECT_EQ(g.core.OnHeaderResized(2, 5), 10);
    EXPECT_EQ(g.core.SubItem(2).width, 10);
}

TEST(ReportGridCommands, UpdateLockPaintsNothing) {
    Grid g(10);
    CountingPainter painter;
    {
        ReportUpdateLock lock(g.core);
        g.core.PaintRows(painter, g.core.RowsRect());
    }
    EXPECT_EQ(painter.fills, 0);
    EXPECT_TRUE(painter.cells.empty());
    EXPECT_FALSE(g.core.IsUpdateLocked());
    g.core.UnlockUpdate();  // an unmatched unlock stays at zero
    g.core.PaintRows(painter, g.core.RowsRect());
    EXPECT_FALSE(painter.cells.empty());
}

TEST(ReportGridColors, CellColourTable) {
    Grid g(3);
    GridColors& c = g.core.Colors();
    c.selection = 1, c.selectionText = 2, c.selectionNoFocus = 3, c.selectionTextNoFocus = 4,
    c.background = 5, c.text = 6;
    struct Case {
        bool selected, focus, always, own;
        GridColor bk, fg;
    } cases[] = {
        {false, true, true, false, 5, 6},  {false, true, true, true, 77, 88},
        {true, true, false, false, 1, 2},  {true, false, true, false, 3, 4},
        {true, false, false, false, 5, 6}, {true, false, false, true, 77, 88},
    };
    for (const Case& k : cases) {
        g.core.SetHasFocus(k.focus);
        g.core.ModifyReportStyle(GRS_SELALWAYS, k.always ? GRS_SELALWAYS : 0);
        CGridItem cell(0, 0);
        cell.state = k.selected ? GIS_SELECTED : 0;
        if (k.own) {
            cell.mask = GIF_BKCOLOR | GIF_TEXTCOLOR;
            cell.bkColor = 77;
            cell.textColor = 88;
        }
        GridColor bk, fg;
        g.core.CellColors(cell, bk, fg);
        EXPECT_EQ(bk, k.bk);
        EXPECT_EQ(fg, k.fg);
    }
}

TEST(ReportGridKeys, KeyRules) {
    Grid g(100, 55);  // five whole rows
    // Down with no focus row selects row 0.
    EXPECT_TRUE(g.core.KeyDown(VK_DOWN, 0));
    EXPECT_EQ(g.Selection(), (std::vector<int>{0}));
    // Up at row 0 does nothing and is not passed on.
    g.owner.codes.clear();
    EXPECT_TRUE(g.core.KeyDown(VK_UP, 0));
    EXPECT_EQ(g.owner.codes, (std::vector<int>{RGN_KEY_DOWN}));
    // Shift+Down extends from the anchor, Ctrl+Down moves only the focus, Space adds it.
    g.core.KeyDown(VK_DOWN, MK_SHIFT);
    g.core.KeyDown(VK_DOWN, MK_SHIFT);
    EXPECT_EQ(g.Selection(), (std::vector<int>{0, 1, 2}));
    g.core.KeyDown(VK_DOWN, MK_CONTROL);
    EXPECT_EQ(g.core.FocusRow(), 3);
    EXPECT_EQ(g.Selection(), (std::vector<int>{0, 1, 2}));
    g.core.KeyDown(VK_SPACE, 0);
    EXPECT_EQ(g.Selection(), (std::vector<int>{0, 1, 2, 3}));
    g.core.KeyDown(VK_SPACE, MK_CONTROL);
    EXPECT_EQ(g.Selection(), (std::vector<int>{0, 1, 2}));
    // Page Down goes to the last fully visible row first, then scrolls a page.
    g.core.KeyDown(VK_NEXT, 0);
    EXPECT_EQ(g.core.FocusRow(), 4);
    EXPECT_EQ(g.core.GetTopRow(), 0);
    g.core.KeyDown(VK_NEXT, 0);
    EXPECT_EQ(g.core.GetTopRow(), 5);
    EXPECT_EQ(g.core.FocusRow(), 9);
    // Page Up goes to the first visible row first, then scrolls a page.
    g.core.KeyDown(VK_PRIOR, 0);
    EXPECT_EQ(g.core.FocusRow(), 5);
    g.core.KeyDown(VK_PRIOR, 0);
    EXPECT_EQ(g.core.GetTopRow(), 0);
    EXPECT_EQ(g.core.FocusRow(), 0);
    // Shift+End selects from the anchor to the last row and shows it.
    g.core.KeyDown(VK_END, MK_SHIFT);
    EXPECT_EQ(g.Selection().size(), 100u);
    EXPECT_EQ(g.core.FocusRow(), 99);
    EXPECT_EQ(g.core.GetTopRow(), 95);
    // Down at the last row does nothing.
    g.owner.codes.clear();
    g.core.KeyDown(VK_DOWN, 0);
    EXPECT_EQ(g.owner.codes, (std::vector<int>{RGN_KEY_DOWN}));
    // Home selects row 0 alone.
    g.core.KeyDown(VK_HOME, 0);
    EXPECT_EQ(g.Selection(), (std::vector<int>{0}));
    // Enter goes to the owner's open hook; its answer consumes it.
    EXPECT_TRUE(g.core.KeyDown(VK_RETURN, 0));
    EXPECT_EQ(g.owner.opened, 1);
    // An owner that takes a key stops the grid's own handling.
    g.owner.keyAnswer = true;
    EXPECT_FALSE(g.core.KeyDown(VK_DOWN, 0));
    EXPECT_EQ(g.core.FocusRow(), 0);
}

TEST(ReportGridKeys, EmptyGridKeysSelectNothing) {
    Grid g(0);
    for (int key : {VK_END, VK_SPACE, VK_NEXT, VK_PRIOR, VK_DOWN, VK_UP, VK_HOME}) {
        g.core.KeyDown(key, 0);
        g.core.KeyDown(key, MK_SHIFT);
        EXPECT_EQ(g.core.GetFirstSelectedItem(), -1) << key;
    }
}

TEST(ReportGridMouse, ClicksAndRightClicks) {
    Grid g(10, 55);
    g.core.LButtonDown(10, 5, 0);
    g.core.LButtonDown(10, 25, MK_SHIFT);
    EXPECT_EQ(g.Selection(), (std::vector<int>{0, 1, 2}));
    g.core.LButtonDown(10, 45, MK_CONTROL);
    EXPECT_EQ(g.Selection(), (std::vector<int>{0, 1, 2, 4}));
    // A right click inside the selection keeps it; on another row it selects that row alone.
    g.core.RButtonDown(10, 15, 0);
    EXPECT_EQ(g.Selection(), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(g.core.FocusRow(), 1);
    g.core.RButtonDown(10, 35, 0);
    EXPECT_EQ(g.Selection(), (std::vector<int>{3}));
    // A click below the last row clears and reports it.
    Grid shortGrid(2, 55);
    shortGrid.core.LButtonDown(10, 5, 0);
    shortGrid.owner.codes.clear();
    shortGrid.core.LButtonDown(10, 40, 0);
    EXPECT_EQ(shortGrid.core.GetFirstSelectedItem(), -1);
    EXPECT_EQ(shortGrid.owner.codes.front(), RGN_SELECTION_CHANGED);
}

TEST(ReportGridMouse, WheelLines) {
    struct Case {
        int lines;
        std::vector<int> deltas;
        int top;
    } cases[] = {
        {3, {-120}, 3}, {0, {-120}, 0}, {-1, {-120}, 2}, {3, {-20, -20}, 1}, {1, {-60, -60, -60}, 1},
    };
    for (const Case& c : cases) {
        Grid g(100, 25);
        g.core.SetWheelLines(c.lines);
        for (int d : c.deltas) g.core.Wheel(d);
        EXPECT_EQ(g.core.GetTopRow(), c.top) << c.lines;
    }
}

TEST(ReportGridMouse, TooltipsOnlyForTooltipCells) {
    Grid g(3);
    QString text;
    GridRect area;
    EXPECT_FALSE(g.core.CellToolTip(10, 5, text, area));
    g.owner.tipColumn = 0;
    g.core.Refresh();
    EXPECT_TRUE(g.core.CellToolTip(10, 5, text, area));
    EXPECT_EQ(text, "tip");
    EXPECT_EQ(area, (GridRect{2, 0, 48, 10}));
    g.owner.tipAnswer = false;
    EXPECT_FALSE(g.core.CellToolTip(10, 5, text, area));
}

}  // namespace
