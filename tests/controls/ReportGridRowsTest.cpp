// The report grid with stored rows, without a display: inserting, changing and
// deleting rows, sorting, grouping by a column (dates by category), tree rows,
// and the geometry of rows of other heights.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <random>
#include <string>
#include <vector>

#include "controls/ReportGridCore.h"

namespace {

class RecordingOwner : public IReportOwner {
public:
    intptr_t OnNotify(ReportNotify& n) override {
        codes.push_back(n.code);
        if (n.code == RGN_ITEM_DELETED)
            deleted.emplace_back(n.item, n.lParam);
        return n.code == RGN_GROUP_CLICK ? groupAnswer : 0;
    }
    std::vector<int> codes;
    std::vector<std::pair<int, intptr_t>> deleted;
    intptr_t groupAnswer = 0;
};

const QLocale kUs(QLocale::English, QLocale::UnitedStates);


// A stored-row grid with `columns` columns 50 px wide, rows 10 px high, a
// 150 x `height` rows area.
struct StoredGrid {
    explicit StoredGrid(uint32_t style = 0, int columns = 3, int height = 100) : core(&owner) {
        core.ModifyReportStyle(GRS_OWNERDATA, style);
        for (int i = 0; i < columns; ++i) {
            GridSubItem def;
            def.width = 50;
            def.format = HDF_STRING;
            def.caption = QString("C%1").arg(i);
            core.InsertSubItem(i, def);
            core.ActivateSubItem(i, i, 0, false, 0);
        }
        core.SetFontMetrics(8, 0, false);
        core.Layout(150, height);
        core.SortContext().locale = kUs;
    }
    int Add(const QString& text, intptr_t lParam = 0) {
        CGridItem cell(core.StoredCount(), 0);
        cell.mask = GIF_TEXT | GIF_LPARAM;
        cell.text = text;
        cell.lParam = lParam;
        return core.InsertItem(cell);
    }
    QString Text(int position, int subItem = 0) {
        CGridItem cell(core.DataIndex(position), subItem);
        core.GetItem(cell);
        return cell.text;
    }
    std::vector<int> Selection() const {
        std::vector<int> out;
        core.GetSelectedItems(out);
        return out;
    }
    RecordingOwner owner;
    ReportGridCore core;
};

TEST(ReportGridRows, OwnerDataRefusesStoredRowOperations) {
    RecordingOwner owner;
    ReportGridCore core(&owner);
    core.SetItemCount(5, true);
    CGridItem cell(0, 0);
    cell.mask = GIF_TEXT;
    EXPECT_EQ(core.InsertItem(cell), -2);
    EXPECT_EQ(core.DeleteItem(1), -2);
    EXPECT_EQ(core.DeleteAllItems(), 0);
    EXPECT_FALSE(core.Sort(0, true));
    EXPECT_FALSE(core.SetItem(cell));
    core.SetGroupColumn(0, true);
    EXPECT_EQ(core.GroupColumn(), -1);
    EXPECT_EQ(core.GetItemCount(), 5);
    EXPECT_EQ(core.FocusRow(), -1);  // owner data keeps "no focus" at -1
    EXPECT_TRUE(owner.deleted.empty());
}

TEST(ReportGridRows, InsertSetAndDeleteKeepIndicesInStep) {
    StoredGrid g;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.Add(QString("row %1").arg(i), 100 + i), i);
    EXPECT_EQ(g.core.GetItemCount(), 5);

    // Bad positions: a failure value or the end.
    CGridItem bad(-5, 0);
    bad.mask = GIF_TEXT;
    EXPECT_EQ(g.core.InsertItem(bad), -2);
    EXPECT_EQ(g.core.InsertItem(99, "appended"), 5);
    EXPECT_EQ(g.Text(5), "appended");
    EXPECT_EQ(g.core.DeleteItem(5), 1);
    EXPECT_EQ(g.core.DeleteItem(-1), 0);
    EXPECT_EQ(g.core.DeleteItem(5), 0);

    // Texts are kept to 511 characters; right-to-left text is stored as given.
    CGridItem longText(1, 1);
    longText.mask = GIF_TEXT;
    longText.text = QString(10000, u'x');
    EXPECT_TRUE(g.core.SetItem(longText));
    EXPECT_EQ(g.Text(1, 1).size(), 511);
    CGridItem rtl(2, 2);
    rtl.mask = GIF_TEXT | GIF_CHECK;
    rtl.text = QString::fromUtf8("שלום");
    rtl.check = 1;
    EXPECT_TRUE(g.core.SetItem(rtl));
    EXPECT_EQ(g.Text(2, 2), QString::fromUtf8("שלום"));
    CGridItem outside(7, 0);
    outside.mask = GIF_TEXT;
    EXPECT_FALSE(g.core.SetItem(outside));
    outside.item = 1;
    outside.subItem = 3;
    EXPECT_FALSE(g.core.SetItem(outside));

    // Deleting data index 3 of five turns the selected 4 into 3.
    g.core.SelectItem(4, false, false);
    g.core.SelectItem(1, true, false);
    g.owner.deleted.clear();
    EXPECT_EQ(g.core.DeleteItem(3), 1);
    EXPECT_EQ(g.owner.deleted, (std::vector<std::pair<int, intptr_t>>{{3, 103}}));
    EXPECT_EQ(g.Selection(), (std::vector<int>{3, 1}));
    EXPECT_TRUE(g.core.IsSelected(3));
    EXPECT_EQ(g.core.GetItemCount(), 4);
    EXPECT_EQ(g.Text(3), "row 4");
    EXPECT_EQ(g.core.PositionOf(3), 3);

    // Inserting in the middle moves later rows, their selection and the focus down.
    g.core.SelectItem(3, false, false);
    EXPECT_EQ(g.core.FocusRow(), 3);
    EXPECT_EQ(g.core.InsertItem(1, "new"), 1);
    EXPECT_EQ(g.Selection(), (std::vector<int>{4}));
    EXPECT_EQ(g.core.FocusRow(), 4);
    EXPECT_EQ(g.Text(1), "new");

    g.owner.deleted.clear();
    EXPECT_EQ(g.core.DeleteAllItems(), 1);
    EXPECT_EQ(g.owner.deleted.size(), 5u);
    EXPECT_EQ(g.owner.deleted.front(), (std::pair<int, intptr_t>{0, 100}));
    EXPECT_EQ(g.core.GetItemCount(), 0);
    EXPECT_EQ(g.core.FocusRow(), -2);
    EXPECT_TRUE(g.Selection().empty());
}

TEST(ReportGridRows, SortUsesTheGridOrderAndKeepsTheFocusRow) {
    StoredGrid g;
    const QString kinds[] = {"x5", "x10", "X10", "X5", "x5b", "X9", "Lot 2", "Lot 10", "Lot 10b"};
    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i) g.Add(kinds[random() % 9], i);
    g.core.SelectItem(10, false, false);
    const QString focused = g.Text(g.core.FocusRow());
    g.owner.codes.clear();
    EXPECT_TRUE(g.core.Sort(0, true));
    EXPECT_EQ(g.core.SortSubItem(), 0);
    EXPECT_EQ(g.core.GetItemCount(), 1000);
    EXPECT_EQ(g.core.DataIndex(g.core.FocusRow()), 10);  // the focus follows its row
    EXPECT_EQ(g.Text(g.core.FocusRow()), focused);
    EXPECT_TRUE(g.core.IsSelected(10));
    std::vector<int> seen;
    for (int p = 0; p < 1000; ++p) seen.push_back(g.core.DataIndex(p));
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
    // The Lot texts are consistent among themselves: their order holds.
    std::vector<QString> lots;
    for (int p = 0; p < 1000; ++p)
        if (g.Text(p).startsWith("Lot") && (lots.empty() || lots.back() != g.Text(p)))
            lots.push_back(g.Text(p));
    EXPECT_EQ(lots, (std::vector<QString>{"Lot 2", "Lot 10", "Lot 10b"}));

    // A header click sorts a stored grid itself, the second one the other way.
    g.core.OnHeaderClick(1, false, 0, 0);
    EXPECT_EQ(g.core.SortSubItem(), 1);
    EXPECT_TRUE(g.core.SortAscending());
    g.core.OnHeaderClick(1, false, 0, 0);
    EXPECT_FALSE(g.core.SortAscending());
    EXPECT_FALSE(g.core.Sort(-1, true));  // no column and no grouping column
}

// Twelve rows of dates against Wednesday 11 June 2025, noon.
struct DateGroups : StoredGrid {
    DateGroups() {
        GridSubItem date;
        date.width = 60;
        date.format = HDF_STRING | HDF_DATE;
        date.caption = "Ends";
        core.InsertSubItem(3, date);
        core.ActivateSubItem(3, 1, 0, false, 0);
        // Date texts are read on the local clock, as the reference is taken.
        core.SetClock([] { return QDateTime(QDate(2025, 6, 11), QTime(12, 0)); });
        const char* dates[] = {"7/10/2025", "6/18/2025 9:00 AM", "6/12/2025", "6/11/2025 6:00 PM",
                               "6/18/2025 1:00 PM", "6/13/2025", "6/12/2025 8:00 AM", "7/10/2025 5:00 PM",
                               "6/18/2025 3:00 PM", "6/11/2025 3:00 PM", "6/12/2025 11:00 PM",
                               "6/18/2025 10:00 PM"};
        for (int i = 0; i < 12; ++i) {
            Add(QString("lot %1").arg(i), i);
            CGridItem cell(i, 3);
            cell.mask = GIF_TEXT;
            cell.text = dates[i];
            core.SetItem(cell);
        }
    }
    std::vector<QString> Captions() {
        std::vector<QString> out;
        for (int p = 0; p < core.GetItemCount(); ++p)
            if (core.GetItemState(p) & GIS_GROUPSTART)
                out.push_back(core.GroupCaption(p));
        return out;
    }
};

TEST(ReportGridGroups, DateColumnGroupsByCategoryAndFolds) {
    DateGroups g;
    EXPECT_EQ(g.core.SubItemToColumnPosition(3), 1);
    const int rowHeight = g.core.RowHeight();
    g.core.SetGroupColumn(3, true);
    EXPECT_EQ(g.core.GroupColumn(), 3);
    EXPECT_FALSE(g.core.IsShown(3));
    EXPECT_EQ(g.core.RowHeight(), rowHeight + 1);
    EXPECT_EQ(g.Captions(), (std::vector<QString>{"Today", "Tomorrow", "This Week", "Next week", "Next Month"}));
    EXPECT_EQ(g.core.VisibleLines(), 17);
    EXPECT_EQ(g.core.GetSortCaption(), "Earliest on Top");

    // Fold "Next week" (positions 6..9): its caption stays, its four rows go.
    ASSERT_EQ(g.core.GroupCaption(7), "Next week");
    EXPECT_TRUE(g.core.ToggleGroup(8));
    EXPECT_EQ(g.core.VisibleLines(), 13);
    EXPECT_TRUE(g.core.GetItemState(9) & GIS_GROUPCOLLAPSED);
    EXPECT_FALSE(g.core.GetItemState(10) & GIS_GROUPCOLLAPSED);

    // The same column and direction again changes nothing.
    const std::vector<int> before = g.core.ShownSubItems();
    g.core.SetGroupColumn(3, true);
    EXPECT_EQ(g.core.VisibleLines(), 13);
    EXPECT_EQ(g.core.RowHeight(), rowHeight + 1);
    EXPECT_EQ(g.core.ShownSubItems(), before);

    // The other direction: latest first.
    g.core.SetGroupColumn(3, false);
    EXPECT_EQ(g.Captions(), (std::vector<QString>{"Next Month", "Next week", "This Week", "Tomorrow", "Today"}));
    EXPECT_EQ(g.core.GetSortCaption(), "Latest on Top");

    // -1 puts the column back where it was and the rows back to plain height.
    g.core.SetGroupColumn(-1, true);
    EXPECT_EQ(g.core.GroupColumn(), -1);
    EXPECT_EQ(g.core.SubItemToColumnPosition(3), 1);
    EXPECT_EQ(g.core.RowHeight(), rowHeight);
    EXPECT_EQ(g.core.VisibleLines(), 12);
    EXPECT_TRUE(g.Captions().empty());
}

TEST(ReportGridGroups, CaptionBandsHitTestAndScroll) {
    DateGroups g;
    g.core.Layout(150, 60);
    g.core.SetGroupColumn(3, true);
    const int h = g.core.RowHeight();  // 11: the row height grows by one while grouped
    struct Case {
        int x, y;
        uint32_t flags;
        int position;
    } cases[] = {
        {5, 2, GHT_ONGROUPBUTTON, 0},  // "Today" caption, its button square
        {60, 2, GHT_ONGROUP, 0},
        {10, h + 3, GHT_ONTEXT, 0},  // the first row under the caption
        {10, 2 * h + 3, GHT_ONTEXT, 1},
        {60, 3 * h + 3, GHT_ONGROUP, 2},  // "Tomorrow"
    };
    for (const Case& c : cases) {
        ReportHitTest hit;
        hit.pointX = c.x;
        hit.pointY = c.y;
        g.core.HitTest(hit);
        EXPECT_EQ(hit.hitFlags, c.flags) << c.y;
        EXPECT_EQ(hit.position, c.position) << c.y;
    }
    // A click on a caption folds the group unless the owner answers; on the button it only tells.
    g.core.LButtonDown(60, 2, 0);
    EXPECT_TRUE(g.core.GetItemState(1) & GIS_GROUPCOLLAPSED);
    EXPECT_EQ(g.owner.codes.back(), RGN_GROUP_CLICK);
    g.core.LButtonDown(5, 2, 0);
    EXPECT_TRUE(g.core.GetItemState(1) & GIS_GROUPCOLLAPSED);
    g.owner.groupAnswer = 1;
    g.core.LButtonDown(60, 2, 0);
    EXPECT_TRUE(g.core.GetItemState(1) & GIS_GROUPCOLLAPSED);
    g.owner.groupAnswer = 0;
    g.core.LButtonDown(60, 2, 0);
    EXPECT_FALSE(g.core.GetItemState(1) & GIS_GROUPCOLLAPSED);
    EXPECT_EQ(g.core.LButtonDblClk(60, 2, 0), 0);

    // 60 px hold the "Today" caption and two rows, "Tomorrow"'s caption and row,
    // and part of one more row.
    EXPECT_EQ(g.core.CountRows(true, nullptr, nullptr, false), 3);
    EXPECT_EQ(g.core.CountRows(false, nullptr, nullptr, false), 4);
    // Making the last row visible scrolls so that it ends the page, whole.
    EXPECT_EQ(g.core.EnsureVisible(g.core.DataIndex(11), true), 1);
    int first = 0, last = 0;
    first = g.core.GetTopRow();
    g.core.CountRows(true, &first, &last, false);
    EXPECT_EQ(last, 11);
    GridRect rect;
    EXPECT_TRUE(g.core.GetItemRect(11, 0, rect, 1));
    EXPECT_LE(rect.bottom, 60);
}

// A tree:    a            (node of row 0)
//            |- a1        (1)
//            |   |- a1x   (2)
//            |- a2        (3)
//            b            (4)
struct TreeGrid : StoredGrid {
    TreeGrid() : StoredGrid(GRS_TREE) {
        a = core.InsertNode("a", 0, kNodeLast);
        a1 = core.InsertNode("a1", a, kNodeLast);
        a1x = core.InsertNode("a1x", a1, kNodeLast);
        a2 = core.InsertNode("a2", a, kNodeLast);
        b = core.InsertNode("b", kRootNode, kNodeLast);
    }
    std::vector<QString> Shown() {
        std::vector<QString> out;
        for (int p = 0; p < core.GetItemCount(); ++p) out.push_back(Text(p));
        return out;
    }
    ReportNode a, a1, a1x, a2, b;
};

TEST(ReportGridTree, InsertExpandAndFocus) {
    TreeGrid t;
    EXPECT_EQ(t.Shown(), (std::vector<QString>{"a", "a1", "a1x", "a2", "b"}));
    EXPECT_EQ(t.core.InsertItem(0, "flat"), -2);  // a tree takes nodes, not rows
    EXPECT_EQ(t.core.DeleteItem(0), -2);
    EXPECT_EQ(t.core.StoredRow(t.core.DataIndex(2))->indent, 3);
    EXPECT_EQ(t.core.DeepestDepth(), 3);

    // The focus inside a folded subtree moves to the folded node and leaves the selection.
    t.core.SelectItem(2, false, false);  // a1x
    EXPECT_EQ(t.core.Expand(t.a1, 2), 1);
    EXPECT_EQ(t.Shown(), (std::vector<QString>{"a", "a1", "a2", "b"}));
    EXPECT_EQ(t.core.FocusRow(), 1);
    EXPECT_TRUE(t.Selection().empty());
    EXPECT_TRUE(t.core.GetItemState(1) & GIS_COLLAPSED);
    EXPECT_EQ(t.core.Expand(t.a1, 2), 1);
    EXPECT_EQ(t.Shown(), (std::vector<QString>{"a", "a1", "a1x", "a2", "b"}));
    EXPECT_TRUE(t.core.GetItemState(1) & GIS_EXPANDED);

    EXPECT_EQ(t.core.Expand(t.a1, 3), 0);
    EXPECT_EQ(t.core.Expand(kRootNode, 2), 0);
    EXPECT_EQ(t.core.Expand(123456, 2), 0);  // foreign handle

    // Sorted insertion under a: "a0" goes first, an equal "a1" after the old one.
    const ReportNode a0 = t.core.InsertNode("a0", t.a, kNodeSort, 0);
    const ReportNode a1b = t.core.InsertNode("a1", t.a, kNodeSort, 0);
    EXPECT_EQ(t.core.GetNextNode(t.a, 4), a0);
    EXPECT_EQ(t.core.GetNextNode(t.a1, 1), a1b);

    // Keys: Left folds an open node, Right opens it, then goes to its first child.
    t.core.SelectItem(t.core.NodeRow(t.a1), false, false);
    t.core.KeyDown(VK_LEFT, 0);
    EXPECT_FALSE(t.core.NodeExpanded(t.a1));
    t.core.KeyDown(VK_RIGHT, 0);
    EXPECT_TRUE(t.core.NodeExpanded(t.a1));
    t.core.KeyDown(VK_RIGHT, 0);
    EXPECT_EQ(t.core.DataIndex(t.core.FocusRow()), t.core.NodeRow(t.a1x));
    t.core.KeyDown(VK_LEFT, 0);
    EXPECT_EQ(t.core.DataIndex(t.core.FocusRow()), t.core.NodeRow(t.a1));
}

TEST(ReportGridTree, NavigationCountsAndDeletion) {
    TreeGrid t;
    t.core.SelectItem(t.core.NodeRow(t.a1x), false, false);
    struct Case {
        ReportNode node;
        int code;
        ReportNode expected;
    } cases[] = {
        {t.a1x, 0, t.a}, {t.a, 0, t.a},    {t.a1, 1, t.a2},    {t.a2, 1, 0},     {t.a2, 2, t.a1},
        {t.a1, 2, 0},    {t.a1x, 3, t.a1}, {t.a, 3, 0},        {t.a, 4, t.a1},   {t.a2, 4, 0},
        {t.b, 5, t.a1x}, {t.a, 9, 0},      {kRootNode, 4, t.a}, {987654, 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(t.core.GetNextNode(c.node, c.code), c.expected) << c.code;
    EXPECT_EQ(t.core.CountChildren(t.a, false), 2);
    EXPECT_EQ(t.core.CountChildren(t.a, true), 3);
    EXPECT_EQ(t.core.CountChildren(kRootNode, true), 5);

    // Deleting a1 takes a1x with it; the focus (on a1x) goes to a1's next sibling.
    t.owner.deleted.clear();
    EXPECT_EQ(t.core.DeleteNode(t.a1), 1);
    EXPECT_EQ(t.owner.deleted.size(), 2u);
    EXPECT_EQ(t.owner.deleted.front().first, 2);  // bottom up: a1x first
    EXPECT_EQ(t.Shown(), (std::vector<QString>{"a", "a2", "b"}));
    EXPECT_EQ(t.core.GetNextNode(0, 5), 0);
    EXPECT_EQ(t.core.DataIndex(t.core.FocusRow()), t.core.NodeRow(t.a2));
    EXPECT_EQ(t.core.NodeRow(t.a2), 1);  // rows after the deleted ones moved up
    EXPECT_EQ(t.core.NodeRow(t.b), 2);
    // Stale handles answer like none.
    EXPECT_EQ(t.core.DeleteNode(t.a1), 0);
    EXPECT_EQ(t.core.GetNextNode(t.a1x, 3), 0);
    EXPECT_EQ(t.core.InsertNode("orphan", t.a1, kNodeLast), 0);
    // The last node of a top-level group: the focus goes to the parent, or to none at the top.
    EXPECT_EQ(t.core.DeleteNode(t.a2), 1);
    EXPECT_EQ(t.core.DataIndex(t.core.FocusRow()), t.core.NodeRow(t.a));
    EXPECT_EQ(t.core.DeleteAllItems(), 1);
    EXPECT_EQ(t.core.GetItemCount(), 0);
    EXPECT_EQ(t.core.StoredCount(), 0);
}

TEST(ReportGridTree, TenThousandDeepTreeNeedsNoRecursion) {
    StoredGrid g(GRS_TREE);
    // The chain grows below a folded first node: every insert lays out the
    // rows on show, and a chain on show would make building it quadratic.
    const ReportNode first = g.core.InsertNode(QStringLiteral("0"), kRootNode, kNodeLast, 0);
    ASSERT_NE(first, 0);
    ASSERT_EQ(g.core.Expand(first, 0), 1);
    ReportNode deepest = first;
    for (int i = 1; i < 10000; ++i) {
        deepest = g.core.InsertNode(QString::number(i), deepest, kNodeLast, 0);
        ASSERT_NE(deepest, 0);
    }
    EXPECT_EQ(g.core.GetItemCount(), 1);
    EXPECT_EQ(g.core.ExpandAll(first, 1), 1);
    EXPECT_EQ(g.core.GetItemCount(), 10000);
    EXPECT_EQ(g.core.DeepestDepth(), 10000);
    EXPECT_EQ(g.core.CountChildren(first, true), 9999);
    EXPECT_EQ(g.core.GetNextNode(deepest, 0), first);
    EXPECT_TRUE(g.core.Sort(0, false));
    EXPECT_EQ(g.core.ExpandAll(first, 0), 1);
    EXPECT_EQ(g.core.GetItemCount(), 1);
    g.core.EnsureNodeVisible(deepest, true);
    EXPECT_EQ(g.core.GetItemCount(), 10000);
    EXPECT_EQ(g.core.DeleteNode(first), 1);
    EXPECT_EQ(g.core.StoredCount(), 0);
    EXPECT_EQ(g.owner.deleted.size(), 10000u);
}

}  // namespace
