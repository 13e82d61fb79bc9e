// The report grid window: mouse selection, header clicks moving the sort
// marker, columns shown and hidden in the real header, and Enter left to the
// dialog unless the owner takes it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "controls/ReportGrid.h"
#include "support/QtTestSupport.h"

namespace {

class SampleGrid : public CIGridWnd {
public:
    SampleGrid() {
        for (int i = 0; i < 5; ++i) {
            GridSubItem def;
            def.caption = QString("Column %1").arg(i);
            def.width = 90;
            def.format = HDF_STRING | (i == 3 ? HDF_RIGHT : 0);
            InsertSubItem(i, def);
            ActivateSubItem(i, i, 0, false, 0);
        }
        SetItemCount(10000, true);
    }
    void OnGetItemInfo(CGridItem& cell) override {
        cell.mask |= GIF_TEXT;
        cell.text = QString("row %1 / %2").arg(cell.item).arg(cell.subItem);
        cell.format = cell.subItem == 3 ? 2 : 0;
    }
    int OnSortChanged(int subItem, bool ascending, bool, bool) override {
        sorts.emplace_back(subItem, ascending);
        return 1;
    }
    intptr_t OnOpenItem(const ReportNotify&) override {
        ++opened;
        return takeEnter ? 1 : 0;
    }
    std::vector<std::pair<int, bool>> sorts;
    int opened = 0;
    bool takeEnter = false;
};

QPoint RowPoint(SampleGrid& grid, int row) {
    return QPoint(20,
                  (row - grid.Core().GetTopRow()) * grid.Core().RowHeight() + grid.Core().RowHeight() / 2);
}

TEST(ReportGridWidget, MouseHeaderColumnsAndEnter) {
    qv::test::EnsureQApplication();
    QDialog dialog;
    auto* grid = new SampleGrid;
    auto* button = new QPushButton("OK", &dialog);
    button->setDefault(true);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    layout->addWidget(button);
    dialog.resize(520, 320);
    dialog.show();
    grid->setFocus();

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowPoint(*grid, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(*grid, 5));
    std::vector<int> selected;
    grid->GetSelectedItems(selected);
    EXPECT_EQ(selected, (std::vector<int>{2, 3, 4, 5}));
    QTest::keyClick(grid, Qt::Key_End, Qt::ShiftModifier);
    grid->GetSelectedItems(selected);
    EXPECT_EQ(selected.size(), 9998u);
    EXPECT_EQ(grid->Core().GetTopRow(), grid->Core().MaxTopRow()) << "the last row is shown";
    QTest::keyClick(grid, Qt::Key_Home);

    // A click on a header section moves the marker there; a second click inverts it.
    CReportHeaderCtrl* header = grid->GetHeaderWnd();
    const QPoint section1(header->sectionViewportPosition(1) + 45, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section1);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section1);
    ASSERT_EQ(grid->sorts.size(), 2u);
    EXPECT_EQ(grid->sorts[0], std::make_pair(1, true));
    EXPECT_EQ(grid->sorts[1], std::make_pair(1, false));
    EXPECT_EQ(header->sortIndicatorSection(), 1);

    // Hiding and showing a column changes the real header.
    grid->DeactivateSubItem(2, false);
    EXPECT_TRUE(header->isSectionHidden(2));
    grid->ActivateSubItem(2, 0, 0, true, 0);
    EXPECT_FALSE(header->isSectionHidden(2));
    EXPECT_EQ(header->visualIndex(2), 0);
    qv::test::SaveScreenshot(dialog, "ReportGrid");

    // Enter goes to the owner first; when it does not take it the dialog's default button does.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->opened, 1);
    EXPECT_EQ(pressed, 1);
    grid->takeEnter = true;
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->opened, 2);
    EXPECT_EQ(pressed, 1);
}

}  // namespace
