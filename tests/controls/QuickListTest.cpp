// The quick list: colour rules, check-box state images, cell areas, the
// selected look by column, tooltips and a literal ampersand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "controls/QuickList.h"
#include "support/QtTestSupport.h"

namespace {

// Column 0 carries an ampersand text and a check box, with odd rows checked. Column 1 carries an
// image chosen by row % 3 from the three icons.
class SampleList : public CQuickList {
public:
    QuickListItemInfo& FillItemInfo(QuickListItemInfo& info, int row, int column,
                                    const QuickListHit* hit) override {
        info.text = column == 0 ? QString("Tom & Jerry %1").arg(row) : QString("cell %1").arg(column);
        info.toolTip = QString("tip %1,%2").arg(row).arg(column);
        info.hasCheckBox = column == 0;
        info.checkState = row % 2 ? QL_CHECKED : 0;
        if (column == 1) {
            info.image = row % 3;
            info.imageList = &icons;
        }
        return info;
    }
    std::vector<QPixmap> icons{QPixmap(16, 16), QPixmap(16, 16), QPixmap(16, 16)};
};

TEST(QuickList, ColourRules) {
    qv::test::EnsureQApplication();
    QPalette pal;
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Active, QPalette::Highlight, Qt::blue);
    pal.setColor(QPalette::Active, QPalette::HighlightedText, Qt::yellow);
    pal.setColor(QPalette::Button, Qt::gray);
    pal.setColor(QPalette::Link, Qt::green);
    // Each case sets selection, focus, hot row and hot selection, plus the cell's own colours. The
    // case names the expected background and text.
    struct Case {
        const char* name;
        bool selected, focus, hot, hotSelection;
        GridColor bk, text;
        QColor wantBk, wantText;
    } cases[] = {
        {"defaults", false, true, false, false, QL_DEFAULT_COLOR, QL_DEFAULT_COLOR, Qt::white, Qt::black},
        {"own colours", false, true, false, false, 0x0000FF, 0x00FF00, QColor(255, 0, 0), QColor(0, 255, 0)},
        {"selected with focus", true, true, false, false, 0x0000FF, QL_DEFAULT_COLOR, Qt::blue, Qt::yellow},
        {"selected without focus", true, false, false, false, QL_DEFAULT_COLOR, QL_DEFAULT_COLOR, Qt::gray,
         Qt::black},
        {"hot selection", true, false, false, true, QL_DEFAULT_COLOR, QL_DEFAULT_COLOR, Qt::green, Qt::black},
        {"hot row", false, true, true, false, QL_DEFAULT_COLOR, QL_DEFAULT_COLOR, Qt::white, Qt::green},
    };
    // GridColor stores blue in its high byte. So 0x0000FF reads as pure red and 0x00FF00 as green
    // in the "own colours" case.
    for (const Case& c : cases) {
        QuickListItemInfo info;
        info.selected = c.selected;
        info.hotSelection = c.hotSelection;
        info.bkColor = c.bk;
        info.textColor = c.text;
        // With focus, a selected cell takes Highlight over its own background. Without focus it
        // takes Button grey, a hot selection takes Link green, and a hot unselected row takes Link
        // for text.
        QuickListLook look{c.focus, c.hot};
        EXPECT_EQ(QuickListBackground(info, false, look, pal), c.wantBk) << c.name;
        EXPECT_EQ(QuickListTextColor(info, false, look, pal), c.wantText) << c.name;
    }
    QuickListItemInfo black;
    black.textColor = QL_DEFAULT_COLOR;
    EXPECT_EQ(QuickListTextColor(black, false, {}, pal), Qt::black) << "RGB(1,1,1) means the system colour";
}

TEST(QuickList, StateImagesAreasSelectionAndTooltips) {
    qv::test::EnsureQApplication();
    SampleList list;
    list.InsertColumn(0, "Name", 160, 0);
    list.InsertColumn(1, "Kind", 120, 0);
    list.SetItemCount(1000);
    list.resize(320, 240);
    list.show();

    // Row 1 is odd, hence checked.
    QuickListItemInfo checked = list.GetItemInfo(1, 0, nullptr);
    // State images are 2 for checked, 1 for an unchecked box and 0 for a column without a box.
    EXPECT_EQ(QuickListStateImage(checked), 2);
    EXPECT_EQ(QuickListStateImage(list.GetItemInfo(2, 0, nullptr)), 1);
    EXPECT_EQ(QuickListStateImage(list.GetItemInfo(2, 1, nullptr)), 0);
    EXPECT_EQ(list.GetItemInfo(0, 0, nullptr).text, "Tom & Jerry 0") << "no doubled ampersand";

    // Column 0 ends where column 1 begins.
    EXPECT_EQ(list.GetCellRect(0, 0).right() + 1, list.GetCellRect(0, 1).left());
    // Row 1000 is one past SetItemCount, so it has no rectangle.
    EXPECT_TRUE(list.GetCellRect(1000, 0).isNull());
    const QRect cell = list.GetCellRect(3, 0);
    QuickListHit hit;
    // Three pixels into column 0 land on the check box.
    ASSERT_TRUE(list.HitTest(cell.topLeft() + QPoint(3, 3), hit));
    EXPECT_TRUE(hit.onCheckBox);
    EXPECT_EQ(hit.item, 3);
    ASSERT_TRUE(list.HitTest(list.GetCellRect(3, 1).topLeft() + QPoint(4, 4), hit));
    EXPECT_TRUE(hit.onImage);

    // Without full-row select only column 0 shows selected.
    list.SelectOnlyItem(5);
    // Full-row select is on here, so column 1 of the row also reports selected.
    EXPECT_EQ(list.GetFirstSelectedItem(), 5);
    EXPECT_TRUE(list.GetItemInfo(5, 1, nullptr).selected);
    list.setSelectionBehavior(QAbstractItemView::SelectItems);
    EXPECT_TRUE(list.GetItemInfo(5, 0, nullptr).selected);
    EXPECT_FALSE(list.GetItemInfo(5, 1, nullptr).selected);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);

    // Row 2, column 1 makes SampleList's tip "tip 2,1".
    const QPoint inside = list.GetCellRect(2, 1).center();
    EXPECT_TRUE(list.ToolTipAt(inside).isEmpty()) << "tooltips are off by default";
    list.EnableToolTips(true);
    EXPECT_EQ(list.ToolTipAt(inside), "tip 2,1");
    qv::test::SaveScreenshot(list, "QuickList");
}

}  // namespace
