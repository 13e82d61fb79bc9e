// The report grid's optional behaviour without a display: the entry row above
// the rows, the focus frame, preview bands, the tree indent on the first column
// and a column sized to its widest cell by a double click on its divider.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/ReportGridCore.h"

namespace {

// Records notification codes, divider double-click keys, clicked items and rows asked for text; it
// answers dividerAnswer only to RGN_DIVIDER_DBLCLICK and 0 to all else, so a test can make the
// owner take over a divider double click.
class RecordingOwner : public IReportOwner {
public:
    intptr_t OnNotify(ReportNotify& n) override {
        codes.push_back(n.code);
        if (n.code == RGN_DIVIDER_DBLCLICK)
            dividers.push_back(n.key);
        return n.code == RGN_DIVIDER_DBLCLICK ? dividerAnswer : 0;
    }
    void OnClickItem(const ReportNotify& n) override { clicks.push_back(n.item); }
    // Any asked row, including -1, gets the text "row N"; the row is logged so tests can see what
    // was asked.
    void OnGetItemInfo(CGridItem& cell) override {
        asked.push_back(cell.item);
        cell.mask = GIF_TEXT;
        cell.text = QString("row %1").arg(cell.item);
    }
    std::vector<int> codes, clicks, dividers, asked;
    intptr_t dividerAnswer = 0;
};

// What a paint hands out: cells, focus frames, preview bands, the entry strip.
class RecordingPainter : public IReportPainter {
public:
    // Fills and lines are ignored; only cells, previews, focus frames and entry strips are
    // recorded.
    void FillRect(const GridRect&, GridColor) override {}
    // texts runs parallel to cells, so texts[i] is the text colour of cells[i].
    void DrawCell(const GridRect& rect, const CGridItem& cell, GridColor, GridColor text) override {
        cells.push_back({rect, cell});
        texts.push_back(text);
    }
    void DrawLine(int, int, int, int, GridColor) override {}
    void DrawPreview(const GridRect& band, const CGridItem& row) override { previews.push_back({band, row}); }
    void DrawFocusRect(const GridRect& rect) override { frames.push_back(rect); }
    void DrawEntryStrip(const GridRect& strip) override { strips.push_back(strip); }
    std::vector<std::pair<GridRect, CGridItem>> cells, previews;
    std::vector<GridColor> texts;
    std::vector<GridRect> frames, strips;
};

// Three shown columns 50 px wide, rows 10 px high, a 150 x 100 rows area.
struct Grid {
    explicit Grid(uint32_t style, int rows = 3) : core(&owner) {
        // The first argument removes styles and the second adds them, so this grid is never
        // owner-data, whatever style is given.
        core.ModifyReportStyle(GRS_OWNERDATA, style);
        for (int i = 0; i < 3; ++i) {
            GridSubItem def;
            def.width = 50;
            def.format = HDF_STRING;
            core.InsertSubItem(i, def);
            // Definition i is shown at position i.
            core.ActivateSubItem(i, i, 0, false, 0);
        }
        // With these metrics rows come out 10 pixels high, as the expected rectangles assume.
        core.SetFontMetrics(8, 0, false);
        core.Layout(150, 100);
        for (int r = 0; r < rows; ++r) core.InsertItem(r, QString("r%1").arg(r));
    }
    std::vector<int> Selection() const {
        std::vector<int> out;
        core.GetSelectedItems(out);
        return out;
    }
    // Paints the whole rows area into a fresh painter and keeps only the focus frames.
    std::vector<GridRect> Frames() {
        RecordingPainter painter;
        core.PaintRows(painter, core.RowsRect());
        return painter.frames;
    }
    RecordingOwner owner;
    ReportGridCore core;
};

// An owner-data grid of `rows` rows and one shown column 60 px wide, rows 10 px
// high, a 150 x 100 rows area.
struct OwnerDataGrid {
    explicit OwnerDataGrid(int rows) : core(&owner) {
        GridSubItem def;
        def.width = 60;
        core.InsertSubItem(0, def);
        core.ActivateSubItem(0, 0, 0, false, 0);
        core.SetFontMetrics(8, 0, false);
        core.Layout(150, 100);
        // Rows exist only as a count; their text is asked of the owner, as the entry-row
        // owner-data test shows.
        core.SetItemCount(rows, true);
    }
    RecordingOwner owner;
    ReportGridCore core;
};

TEST(ReportGridEntryRow, KeysMoveTheFocusIntoItAndOutAgain) {
    struct Case {
        const char* name;
        uint32_t style;
        int focus;  // before the key
        int key;
        int expected;
    };
    const Case cases[] = {
        {"Up from row 0 enters the entry row", GRS_ENTRYROW, 0, VK_UP, -1},
        {"Up from row 0 without it stays", 0, 0, VK_UP, 0},
        {"Up in the entry row stays", GRS_ENTRYROW, -1, VK_UP, -1},
        {"Down from none enters the entry row", GRS_ENTRYROW, -2, VK_DOWN, -1},
        {"Down from none without it is row 0", 0, -2, VK_DOWN, 0},
        {"Down from the entry row is row 0", GRS_ENTRYROW, -1, VK_DOWN, 0},
        {"Up from row 2", GRS_ENTRYROW, 2, VK_UP, 1},
        {"Space in the entry row selects nothing", GRS_ENTRYROW, -1, VK_SPACE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.style);
        // A focus of 0 or more selects that row, -1 focuses the entry row, and -2 leaves no focus
        // row at all.
        if (c.focus >= 0)
            g.core.SelectItem(c.focus, false, false);
        else if (c.focus == -1)
            g.core.FocusEntryRow();
        const std::vector<int> selectedBefore = g.Selection();
        g.core.KeyDown(c.key, 0);
        EXPECT_EQ(g.core.FocusRow(), c.expected);
        // Landing on the entry row leaves the selection as it was.
        if (c.expected == -1) {
            EXPECT_EQ(g.Selection(), selectedBefore);  // the entry row is no data row
        }
    }
}

TEST(ReportGridEntryRow, LeftFromATopLevelTreeRowGoesToTheEntryRow) {
    // Rows = 0 so only the tree nodes below are rows.
    Grid g(GRS_TREE | GRS_ENTRYROW, 0);
    const ReportNode top = g.core.InsertNode("top", 0, kNodeLast);
    g.core.InsertNode("child", top, kNodeLast);
    g.core.Expand(top, 0);
    g.core.SelectItem(g.core.NodeRow(top), false, false);
    g.core.KeyDown(VK_LEFT, 0);
    EXPECT_EQ(g.core.FocusRow(), -1);
}

TEST(ReportGridEntryRow, ItsBandCellsAndClicks) {
    Grid g(GRS_ENTRYROW);
    // One 10-pixel row plus the frame on both sides; without GRS_ENTRYROW the band has no height.
    EXPECT_EQ(g.core.EntryBandHeight(), 10 + 2 * kDialogFrame);
    EXPECT_EQ(Grid(0).core.EntryBandHeight(), 0);
    CGridItem cell(-1, 1);
    cell.mask = GIF_TEXT;
    cell.text = "new lot";
    ASSERT_TRUE(g.core.SetItem(cell));

    // The band's cells: the entry row's own, at the top of the band, the strip below.
    RecordingPainter painter;
    g.core.PaintEntryRow(painter, 200);
    ASSERT_EQ(painter.cells.size(), 3u);
    // GridRect is left, top, right, bottom: the band's column 1 spans x 50 to 100 and y 0 to 10,
    // at the band's top.
    EXPECT_EQ(painter.cells[1].first, (GridRect{50, 0, 100, 10}));
    EXPECT_EQ(painter.cells[1].second.text, "new lot");
    EXPECT_EQ(painter.cells[1].second.item, -1);
    ASSERT_EQ(painter.strips.size(), 1u);
    // The strip fills the width passed in, 200, from the cells' bottom at 10 down to the band's
    // bottom at 16, which is 10 + 2 * kDialogFrame.
    EXPECT_EQ(painter.strips[0], (GridRect{0, 10, 200, 16}));

    // A click picks the cell (no cell-focus style needed there); the strip is no cell.
    ReportHitTest hit;
    // x = 75 is inside column 1 (50 to 100); position -1 marks the entry row.
    EXPECT_TRUE(g.core.HitTestEntryRow(75, 4, hit));
    EXPECT_EQ(hit.item, -1);
    EXPECT_EQ(hit.position, -1);
    EXPECT_EQ(hit.subItem, 1);
    EXPECT_EQ(hit.hitFlags, GHT_ONTEXT);
    // y = 12 lies in the strip, which has no cells.
    EXPECT_FALSE(g.core.HitTestEntryRow(75, 12, hit));
    g.core.SelectItem(2, false, false);
    // The click moves the focus into the entry row and tells the owner of item -1, but row 2 stays
    // selected.
    g.core.EntryRowClick(75, 4, 0);
    EXPECT_EQ(g.core.FocusRow(), -1);
    EXPECT_EQ(g.core.FocusColumn(), 1);
    EXPECT_FALSE(g.core.SecondClickOnFocusCell());
    EXPECT_EQ(g.owner.clicks, (std::vector<int>{-1}));
    EXPECT_EQ(g.Selection(), (std::vector<int>{2}));
    // x = 80 is the same focus cell, so this counts as a second click on it.
    g.core.EntryRowClick(80, 4, 0);
    EXPECT_TRUE(g.core.SecondClickOnFocusCell());  // the second click opens the editor

    // The rows area itself does not change: its first row is still row 0 at the top.
    ReportHitTest row;
    row.pointX = 10;
    row.pointY = 3;
    EXPECT_EQ(g.core.HitTest(row), 0);
    // A point above the rows area gives -2 and GHT_ABOVE, not the entry row's -1.
    row.pointY = -3;
    EXPECT_EQ(g.core.HitTest(row), -2);
    EXPECT_EQ(row.hitFlags, GHT_ABOVE);
}

TEST(ReportGridEntryRow, OwnerDataRowMinusOneStillMeansTheFirstSelected) {
    OwnerDataGrid g(5);
    ReportGridCore& core = g.core;
    RecordingOwner& owner = g.owner;
    // Without an entry row, -1 means no focus row at all.
    EXPECT_EQ(core.FocusRow(), -1);  // "no focus" in owner-data mode
    EXPECT_EQ(core.EntryBandHeight(), 0);
    CGridItem cell(-1, 0);
    ASSERT_TRUE(core.GetItem(cell));
    // Row -1 is still passed to the owner for its text, as any other row would be.
    EXPECT_EQ(cell.text, "row -1");
    EXPECT_EQ(owner.asked, (std::vector<int>{-1}));
    core.KeyDown(VK_DOWN, 0);
    EXPECT_EQ(core.FocusRow(), 0);
}

TEST(ReportGridFocusFrame, DrawnAroundTheFocusRowOnlyWhenAsked) {
    struct Case {
        const char* name;
        uint32_t style;
        bool flag;
        bool editor;
        int focusColumn;
        std::vector<GridRect> frames;
    };
    // Row 1 spans y 10 to 20; with GRS_HGRID rows are 11 high, so row 1 spans 11 to 22 and the
    // frame shrinks by one on each side to {1, 12, 149, 21}.
    const Case cases[] = {
        {"off at construction", 0, false, false, -1, {}},
        {"on", 0, true, false, -1, {{0, 10, 150, 20}}},
        {"shrunk by one inside grid lines", GRS_HGRID, true, false, -1, {{1, 12, 149, 21}}},
        {"not while an editor is open", 0, true, true, -1, {}},
        {"not on a focus cell", GRS_CELLFOCUS, true, false, 1, {}},
        {"cell focus without a focus column", GRS_CELLFOCUS, true, false, -1, {{0, 10, 150, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.style);
        g.core.SetFocusRectFlag(c.flag);
        g.core.SetEditorOpen(c.editor);
        // Row 1 gets the focus, with focusColumn as its focus cell, or none when it is -1.
        ASSERT_TRUE(g.core.SetFocusCell(1, c.focusColumn));
        EXPECT_EQ(g.Frames(), c.frames);
    }
}

TEST(ReportGridFocusFrame, OwnerDataDrawsItToo) {
    OwnerDataGrid g(5);
    ReportGridCore& core = g.core;
    core.SetCurSel(2, false);
    RecordingPainter off;
    core.PaintRows(off, core.RowsRect());
    EXPECT_TRUE(off.frames.empty());
    core.SetFocusRectFlag(true);
    RecordingPainter on;
    core.PaintRows(on, core.RowsRect());
    // Row 2 spans 20 to 30 across the single 60-pixel column.
    EXPECT_EQ(on.frames, (std::vector<GridRect>{{0, 20, 60, 30}}));
}

TEST(ReportGridEntryRow, FocusFrameAroundTheFocusedEntryRow) {
    Grid g(GRS_ENTRYROW);
    g.core.SetHasFocus(true);
    g.core.FocusEntryRow();
    RecordingPainter painter;
    g.core.PaintEntryRow(painter, 200);
    // The frame covers the entry cells' 10-pixel height across the full width passed in, not the
    // strip.
    EXPECT_EQ(painter.frames, (std::vector<GridRect>{{0, 0, 200, 10}}));
    g.core.SetEditorOpen(true);
    RecordingPainter editing;
    g.core.PaintEntryRow(editing, 200);
    EXPECT_TRUE(editing.frames.empty());
}

// Row 1 spans 10 to 20, so its 25-pixel band fills 20 to 45 across all three 150-pixel columns,
// and the owner gets the row's lParam and selected state.
TEST(ReportGridPreview, TheOwnerDrawsTheBandUnderTheRow) {
    Grid g(0);
    CGridItem cell(1, 0);
    cell.mask = GIF_PREVIEW | GIF_LPARAM;
    cell.previewHeight = 25;
    cell.lParam = 77;
    ASSERT_TRUE(g.core.SetItem(cell));
    g.core.SelectItem(1, false, false);
    RecordingPainter painter;
    g.core.PaintRows(painter, g.core.RowsRect());
    ASSERT_EQ(painter.previews.size(), 1u);
    EXPECT_EQ(painter.previews[0].first, (GridRect{0, 20, 150, 45}));
    EXPECT_EQ(painter.previews[0].second.item, 1);
    EXPECT_EQ(painter.previews[0].second.lParam, 77);
    EXPECT_TRUE(painter.previews[0].second.state & GIS_SELECTED);
    // Row 2 starts below the band; a point in the band is on no cell.
    GridRect rect;
    ASSERT_TRUE(g.core.GetItemRect(2, 0, rect, 1));
    EXPECT_EQ(rect.top, 45);
    ReportHitTest hit;
    hit.pointX = 10;
    hit.pointY = 30;
    // y = 30 lies in row 1's band: the hit names row 1 but no cell part.
    EXPECT_EQ(g.core.HitTest(hit), 1);
    EXPECT_EQ(hit.hitFlags, GHT_NOWHERE);

    // Previews off: no band, row 2 right under row 1.
    g.core.SetPreviews(false);
    RecordingPainter off;
    g.core.PaintRows(off, g.core.RowsRect());
    EXPECT_TRUE(off.previews.empty());
    ASSERT_TRUE(g.core.GetItemRect(2, 0, rect, 1));
    EXPECT_EQ(rect.top, 20);
}

TEST(ReportGridCellLook, BoldRowsOwnTextColourAndTheFocusCell) {
    Grid g(GRS_CELLFOCUS | GRS_SELTEXTCOLOR);
    g.core.Colors().text = GridRgb(0, 0, 0);
    g.core.Colors().selectionText = GridRgb(255, 255, 255);
    g.core.SetHasFocus(true);
    CGridItem red(0, 2);
    red.mask = GIF_TEXT | GIF_TEXTCOLOR;
    red.text = "red";
    red.textColor = GridRgb(200, 0, 0);
    g.core.SetItem(red);
    CGridItem bold(1, 0);
    bold.mask = GIF_STATE;
    bold.state = GIS_BOLD;
    g.core.SetItem(bold);
    g.core.SelectItem(0, false, false);
    g.core.SetFocusCell(0, 1);
    RecordingPainter painter;
    g.core.PaintRows(painter, g.core.RowsRect());
    // Cells come row by row, three per row, so index 3 is row 1, column 0.
    ASSERT_GE(painter.cells.size(), 6u);
    EXPECT_EQ(painter.texts[0], GridRgb(255, 255, 255));  // selected
    EXPECT_EQ(painter.texts[1], GridRgb(0, 0, 0));        // the focus cell reads plainly
    EXPECT_EQ(painter.texts[2], GridRgb(200, 0, 0));      // keeps its own colour when selected
    EXPECT_FALSE(painter.cells[0].second.bold);
    EXPECT_TRUE(painter.cells[3].second.bold);  // state 0x4: the row in the bold font
}

TEST(ReportGridTreeIndent, WidensTheFirstShownColumnAndMovesWithIt) {
    Grid g(0, 0);
    auto widths = [&] {
        std::vector<int> out;
        for (int sub = 0; sub < 3; ++sub) out.push_back(g.core.SubItem(sub).width);
        return out;
    };
    // The indent is added to the first shown column's width and becomes its minimum; total 80 + 50
    // + 50 = 180.
    g.core.SetTreeIndent(30);
    EXPECT_EQ(widths(), (std::vector<int>{80, 50, 50}));
    EXPECT_EQ(g.core.SubItem(0).minWidth, 30);
    EXPECT_EQ(g.core.SubItem(0).maxWidth, 0);  // no maximum stays none
    EXPECT_EQ(g.core.TotalWidth(), 180);
    // Hiding the first column hands the indent on to the next one.
    g.core.DeactivateSubItem(0, false);
    EXPECT_EQ(widths(), (std::vector<int>{50, 80, 50}));
    EXPECT_EQ(g.core.SubItem(0).minWidth, 0);
    EXPECT_EQ(g.core.TotalWidth(), 130);
    g.core.ActivateSubItem(0, 0, 0, false, 0);
    EXPECT_EQ(widths(), (std::vector<int>{80, 50, 50}));
    // A new amount replaces the old one.
    g.core.SetTreeIndent(10);
    // 50 + 10 = 60, not 80 + 10: the new indent replaces the old one.
    EXPECT_EQ(widths(), (std::vector<int>{60, 50, 50}));
    // A column that would end narrower than 20 without the indent gets 20.
    g.core.SetTreeIndent(30);
    // The header resize to 35 is accepted with the 30 indent on; removing the indent would leave
    // 5, so the column gets 20 and the total is 20 + 50 + 50 = 120.
    EXPECT_EQ(g.core.OnHeaderResized(0, 35), 35);
    g.core.SetTreeIndent(0);
    EXPECT_EQ(widths(), (std::vector<int>{20, 50, 50}));
    EXPECT_EQ(g.core.TotalWidth(), 120);
    // A maximum widens and narrows with it.
    Grid capped(0, 0);
    GridSubItem def;
    def.width = 40;
    def.maxWidth = 60;
    capped.core.InsertSubItem(0, def);
    capped.core.ActivateSubItem(0, 0, 0, false, 0);
    // Width and maximum both grow by the indent, 40 + 15 = 55 and 60 + 15 = 75, and return when it
    // is removed.
    capped.core.SetTreeIndent(15);
    EXPECT_EQ(capped.core.SubItem(0).width, 55);
    EXPECT_EQ(capped.core.SubItem(0).maxWidth, 75);
    capped.core.SetTreeIndent(0);
    EXPECT_EQ(capped.core.SubItem(0).width, 40);
    EXPECT_EQ(capped.core.SubItem(0).maxWidth, 60);
}

TEST(ReportGridTreeIndent, AutoWidthOfTheTreeColumnLeavesTheIndentOn) {
    Grid g(GRS_TREE, 0);
    g.core.DeactivateAllSubItems();
    GridSubItem treeDef;
    treeDef.width = 50;
    treeDef.format = HDF_TREEAUTOSIZE;
    g.core.InsertSubItem(0, treeDef);
    g.core.ActivateSubItem(0, 0, 0, false, 0);
    g.core.SetTreeIndent(25);
    // With HDF_TREEAUTOSIZE and no rows, the width is just the indent.
    EXPECT_EQ(g.core.SubItem(0).width, 0 + 25);  // no rows yet: the tree needs no width
    // Definition 0 sizes itself to the deepest row (6 x 10) with the indent on top.
    ReportNode parent = 0;
    // Each node is a child of the previous one, so the tree is six levels deep.
    for (int depth = 0; depth < 6; ++depth) parent = g.core.InsertNode(QString("d%1").arg(depth), parent, kNodeLast);
    EXPECT_EQ(g.core.SubItem(0).width, 60 + 25);
    EXPECT_EQ(g.core.SubItem(0).minWidth, 25);
}

// 7 pixels a character, 9 in bold.
int FakeTextWidth(const QString& text, bool bold) {
    // "ten chars!" in bold is 10 * 9 = 90 pixels.
    return static_cast<int>(text.size()) * (bold ? 9 : 7);
}

TEST(ReportGridAutoWidth, ADividerDoubleClickFitsTheWidestCell) {
    struct Case {
        const char* name;
        uint32_t format;
        intptr_t answer;
        int expected;  // -1: kept
    };
    // Widest: row 1's 10 bold characters, 2 + 2 + 90 = 94; row 2's image and
    // check: 2 + (16 + 2) + (12 + 2) + 2 + 5 * 7 = 71.
    const Case cases[] = {
        {"widest cell", HDF_STRING, 0, 94},
        {"the owner answers", HDF_STRING, 1, -1},
        {"no automatic width", HDF_STRING | HDF_NOAUTOWIDTH, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(0, 0);
        g.core.SetImageSize(16, 16);
        GridSubItem def;
        def.format = c.format;
        def.width = 50;
        g.core.InsertSubItem(3, def);
        g.core.ActivateSubItem(3, 3, 0, false, 0);
        const QString texts[] = {"short", "ten chars!", "image"};
        for (int r = 0; r < 3; ++r) {
            g.core.InsertItem(r, "x");
            CGridItem cell(r, 3);
            cell.mask = GIF_TEXT;
            cell.text = texts[r];
            if (r == 1) {
                cell.mask |= GIF_STATE;
                cell.state = GIS_BOLD;
            }
            if (r == 2) {
                cell.mask |= GIF_IMAGE | GIF_CHECK;
                cell.image = 0;
                cell.check = 1;
            }
            g.core.SetItem(cell);
        }
        g.owner.dividerAnswer = c.answer;
        g.owner.codes.clear();
        // A non-zero owner answer or HDF_NOAUTOWIDTH gives -1 and keeps the width of 50; the owner
        // is told of the double click in every case, but RGN_COLUMN_RESIZED comes only when the
        // width changes; 12 is the check-box width in the sum above.
        EXPECT_EQ(g.core.OnDividerDblClick(3, FakeTextWidth, 12), c.expected);
        EXPECT_EQ(g.core.SubItem(3).width, c.expected < 0 ? 50 : c.expected);
        EXPECT_EQ(g.owner.dividers, (std::vector<int>{3}));
        const bool resized = std::find(g.owner.codes.begin(), g.owner.codes.end(), RGN_COLUMN_RESIZED) !=
                             g.owner.codes.end();
        EXPECT_EQ(resized, c.expected >= 0);
    }
}

TEST(ReportGridAutoWidth, EmptyColumnsKeepTheMinimumAndOwnerDataOnlyTells) {
    Grid empty(0, 0);
    // A column with no rows to measure gets kMinColumnWidth.
    EXPECT_EQ(empty.core.OnDividerDblClick(1, FakeTextWidth, 12), kMinColumnWidth);
    OwnerDataGrid g(10);
    ReportGridCore& core = g.core;
    RecordingOwner& owner = g.owner;
    // In owner-data mode the column is not measured: -1 is returned, the width stays 60, and only
    // the notice reaches the owner.
    EXPECT_EQ(core.OnDividerDblClick(0, FakeTextWidth, 12), -1);
    EXPECT_EQ(core.SubItem(0).width, 60);
    EXPECT_EQ(owner.dividers, (std::vector<int>{0}));
    // Column 7 does not exist, so the double click is refused with -1.
    EXPECT_EQ(core.OnDividerDblClick(7, FakeTextWidth, 12), -1);  // no such column
}

}  // namespace
