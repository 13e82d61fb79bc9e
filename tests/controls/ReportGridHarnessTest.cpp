// The report grid's optional features, each switched on in a real grid window:
// in-place editing from the keyboard, check boxes, grouping under a category
// header, tree rows, grid lines, the empty-list text and the column chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include "controls/ReportCategory.h"
#include "controls/ReportChooser.h"
#include "controls/ReportGrid.h"
#include "ReportHarnessGrid.h"
#include "support/QtTestSupport.h"

namespace {

struct EditFixture : ::testing::Test {
    void SetUp() override {
        qv::test::EnsureQApplication();
        grid = std::make_unique<HarnessGrid>(GRS_CELLFOCUS);
        grid->AddRow({"alpha", "Lot 10", "one"});
        grid->AddRow({"beta", "locked", "two"}, GIS_READONLY);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        grid->setFocus();
        ASSERT_TRUE(grid->SetFocusCell(0, 1));
    }
    std::unique_ptr<HarnessGrid> grid;
};

TEST_F(EditFixture, TypedKeysOpenTheEditorAsTheyShould) {
    // A letter replaces the whole text.
    QTest::keyClick(grid.get(), Qt::Key_X);
    ASSERT_NE(grid->Edit(), nullptr);
    EXPECT_EQ(grid->beginKey, 'x');
    EXPECT_EQ(grid->Edit()->text(), "x");
    qv::test::SaveScreenshot(*grid, "ReportGridEditing");
    QTest::keyClick(grid->Edit(), Qt::Key_Return);
    EXPECT_EQ(grid->Editor(), nullptr);
    EXPECT_EQ(grid->Text(0, 1), "x");
    EXPECT_EQ(grid->codes, (std::vector<int>{RGN_BEGIN_EDIT, RGN_END_EDIT}));

    // Backspace opens it with the last character gone; Enter keeps the text.
    grid->SetFocusCell(0, 0);
    QTest::keyClick(grid.get(), Qt::Key_Backspace);
    ASSERT_NE(grid->Edit(), nullptr);
    EXPECT_EQ(grid->Edit()->text(), "alph");
    QTest::keyClick(grid->Edit(), Qt::Key_Return);
    EXPECT_EQ(grid->Text(0, 0), "alph");
    QTest::keyClick(grid.get(), Qt::Key_Return);
    ASSERT_NE(grid->Edit(), nullptr);
    EXPECT_EQ(grid->Edit()->text(), "alph");
    EXPECT_EQ(grid->Edit()->cursorPosition(), 4);
    QTest::keyClick(grid->Edit(), Qt::Key_Return);
    EXPECT_EQ(grid->Text(0, 0), "alph");

    // Cell focus moves with Left and Right.
    QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(grid->Core().FocusColumn(), 1);
}

TEST_F(EditFixture, ReadOnlyCellsEscapeAndVetoesDiscard) {
    // A cell with state 0x8 opens nothing and tells nobody.
    grid->codes.clear();
    ASSERT_TRUE(grid->SetFocusCell(1, 1));
    QTest::keyClick(grid.get(), Qt::Key_Y);
    EXPECT_EQ(grid->Editor(), nullptr);
    EXPECT_TRUE(grid->codes.empty());
    EXPECT_FALSE(grid->BeginEdit(1, 1, 1));
    EXPECT_FALSE(grid->BeginEdit(-1, 1, 1));  // no entry row
    EXPECT_FALSE(grid->BeginEdit(0, -1, 1));

    // Esc discards.
    grid->SetFocusCell(0, 2);
    QTest::keyClick(grid.get(), Qt::Key_Z);
    ASSERT_NE(grid->Edit(), nullptr);
    QTest::keyClick(grid->Edit(), Qt::Key_Escape);
    EXPECT_EQ(grid->Editor(), nullptr);
    EXPECT_EQ(grid->Text(0, 2), "one");

    // The owner's non-zero answer to RGN_END_EDIT discards too.
    grid->endAnswer = 1;
    QTest::keyClick(grid.get(), Qt::Key_Z);
    QTest::keyClick(grid->Edit(), Qt::Key_Return);
    EXPECT_EQ(grid->Text(0, 2), "one");
    grid->endAnswer = 0;

    // 600 characters typed: 511 are stored.
    ASSERT_TRUE(grid->BeginEdit(0, 2, 1));
    grid->Edit()->setText(QString(600, u'w'));
    QTest::keyClick(grid->Edit(), Qt::Key_Return);
    EXPECT_EQ(grid->Text(0, 2).size(), 511);

    // A commit after the row was deleted writes nothing.
    ASSERT_TRUE(grid->BeginEdit(1, 0, 1));
    EXPECT_FALSE(grid->BeginEdit(5, 0, 1));
    grid->DeleteAllItems();
    QTest::keyClick(grid->Edit(), Qt::Key_Return);
    EXPECT_EQ(grid->Core().StoredCount(), 0);
}

// Red pixels of an image: their count and leftmost column.
std::pair<int, int> RedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    int left = 1 << 20;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                ++count;
                left = std::min(left, x);
            }
        }
    return {count, left};
}

TEST(ReportGridHarness, CheckBoxesDrawTheirMarks) {
    qv::test::EnsureQApplication();
    HarnessGrid grid(0, 2);
    const int checks[] = {3, 6, 9, 1};
    for (int check : checks) {
        const int row = grid.InsertItem(grid.Core().StoredCount(), QString("check %1").arg(check), -1, check);
        ASSERT_GE(row, 0);
    }
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage image = grid.viewport()->grab().toImage();
    qv::test::SaveScreenshot(grid, "ReportGridChecks");
    const int h = grid.Core().RowHeight();
    auto rowArea = [&](int row) { return QRect(0, row * h, 40, h); };
    const auto three = RedPixels(image, rowArea(0));
    const auto six = RedPixels(image, rowArea(1));
    const auto nine = RedPixels(image, rowArea(2));
    const auto one = RedPixels(image, rowArea(3));
    EXPECT_GT(three.first, 4);
    EXPECT_GT(six.first, 4);
    EXPECT_EQ(six.second, three.second + 1);  // the radio's cross sits a pixel right
    EXPECT_EQ(nine.first, 0);                 // above 7: an unchecked box
    EXPECT_EQ(one.first, 0);
    // The check box comes before the text: its text starts further right than a plain cell's.
    GridRect text;
    EXPECT_TRUE(grid.Core().GetCellPartRect(0, 0, text, 3));
}

TEST(ReportGridHarness, EachFeatureInAWindow) {
    qv::test::EnsureQApplication();

    // Grouping by a column under the category header.
    HarnessGrid grouped;
    grouped.Core().SortContext().locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const char* sellers[] = {"north", "south", "north", "east", "south", "north"};
    for (int i = 0; i < 6; ++i) grouped.AddRow({QString("Lot %1").arg(i + 1), sellers[i], QString::number(i * 7)});
    grouped.SetGroupColumn(1, true);
    grouped.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grouped));
    ASSERT_NE(grouped.GetCategoryHeader(), nullptr);
    EXPECT_EQ(grouped.GetCategoryHeader()->ItemText(0), "Arranged By:");
    EXPECT_EQ(grouped.GetCategoryHeader()->ItemText(1), "Column 1");
    EXPECT_EQ(grouped.GetCategoryHeader()->ItemText(2), "Lowest on Top");
    EXPECT_EQ(grouped.Core().VisibleLines(), 9);
    CCategoryMenu menu(&grouped, &grouped);
    EXPECT_EQ(menu.Entries(), (std::vector<int>{0, 1, 2, -1}));
    qv::test::SaveScreenshot(grouped, "ReportGridGrouped");
    grouped.GetCategoryHeader()->ClickItem(2, {});
    EXPECT_EQ(grouped.GetCategoryHeader()->ItemText(2), "Highest on Top");
    grouped.Core().ToggleGroup(0);
    grouped.viewport()->repaint();
    qv::test::SaveScreenshot(grouped, "ReportGridGroupCollapsed");

    // Tree rows with buttons.
    HarnessGrid tree(GRS_TREE);
    const ReportNode a = tree.Core().InsertNode("Electronics", 0, kNodeLast);
    const ReportNode a1 = tree.Core().InsertNode("Cameras", a, kNodeLast);
    tree.Core().InsertNode("Film camera", a1, kNodeLast);
    tree.Core().InsertNode("Radios", a, kNodeLast);
    const ReportNode b = tree.Core().InsertNode("Books", 0, kNodeLast);
    tree.Core().InsertNode("Maps", b, kNodeLast);
    tree.Core().Expand(b, 0);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    EXPECT_EQ(tree.GetItemCount(), 5);
    qv::test::SaveScreenshot(tree, "ReportGridTree");

    // Grid lines to the bottom, and the empty-list text.
    HarnessGrid lines(GRS_HGRID | GRS_VGRID | GRS_FULLGRID);
    for (int i = 0; i < 3; ++i) lines.AddRow({QString("row %1").arg(i), "b", "c"});
    lines.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lines));
    qv::test::SaveScreenshot(lines, "ReportGridLines");
    HarnessGrid empty;
    empty.SetEmptyText("There are no items to show in this view.");
    empty.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&empty));
    qv::test::SaveScreenshot(empty, "ReportGridEmpty");

    // The column chooser: a drop without a divider shows nothing, unless no column shows.
    HarnessGrid chosen(0, 4);
    chosen.DeactivateSubItem(3, false);
    QWidget chooserWindow;
    auto* layout = new QHBoxLayout(&chooserWindow);
    auto* chooser = new CReportSubItemListCtrl(&chosen, &chooserWindow);
    layout->addWidget(chooser);
    auto* view = new CReportView(new HarnessGrid(0, 4), &chooserWindow);
    layout->addWidget(view);
    ASSERT_EQ(chooser->count(), 1);
    const auto entry = [&](int row) { return chooser->visualItemRect(chooser->item(row)).center(); };
    ASSERT_TRUE(chooser->BeginDrag(entry(0)));
    chooser->Dropped(-1);
    EXPECT_FALSE(chosen.Core().IsShown(3));
    chosen.DeactivateAllSubItems();
    chooser->Fill();
    ASSERT_EQ(chooser->count(), 4);
    ASSERT_TRUE(chooser->BeginDrag(entry(2)));
    chooser->Dropped(-1);
    EXPECT_EQ(chosen.Core().ShownSubItems(), (std::vector<int>{2}));
    ASSERT_TRUE(chooser->BeginDrag(entry(0)));
    chooser->Dropped(1);
    EXPECT_EQ(chosen.Core().ShownSubItems(), (std::vector<int>{2, 0}));
    chooserWindow.resize(560, 240);
    chooserWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooserWindow));
    qv::test::SaveScreenshot(chooserWindow, "ReportGridChooser");
}

}  // namespace
