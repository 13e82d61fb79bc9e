// The custom-drawn list with cell buttons: the one-entry description cache,
// clicks on a cell's button against clicks elsewhere, and the default colours.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "controls/CiListCtrl.h"
#include "support/QtTestSupport.h"

namespace {

// A three-row, two-column list. The first column shows a bar of '|' characters and the second
// shows "Bid n" with a button and a tooltip. It counts description requests and records which rows
// got button clicks and cell clicks.
class ButtonList : public CiListCtrl {
public:
    ButtonList() {
        setColumnCount(2);
        setHeaderLabels({"Item", "Action"});
        setColumnWidth(0, 120);
        setColumnWidth(1, 140);
        for (int i = 0; i < 3; ++i) addTopLevelItem(new QTreeWidgetItem());
        resize(300, 160);
    }
    void GetItemInfo(ListCellInfo& info, ListHitData&) override {
        // Each GetItemInfo call is counted, so the test can tell a fresh request from the cached
        // description.
        ++asked;
        info.text = info.subItem == 0 ? QString("||||||||||") : QString("Bid %1").arg(info.item);
        info.hasButton = info.subItem == 1;
        info.toolTip = info.subItem == 1 ? "Place the bid" : "";
    }
    void OnCellButtonClick(const ListCellInfo& info, const ListHitData&) override {
        buttonClicks.push_back(info.item);
    }
    void OnCellClick(const ListCellInfo& info, const ListHitData&) override { cellClicks.push_back(info.item); }
    int asked = 0;
    std::vector<int> buttonClicks;
    std::vector<int> cellClicks;
};

TEST(CiListCtrl, DescriptionsAreAskedAgainOnlyWhenTheHitChanges) {
    qv::test::EnsureQApplication();
    ButtonList list;
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QApplication::processEvents();
    // Moving the left edge 120 pixels past the first column's width makes cell the Action cell of
    // row 1.
    const QRect cell = list.visualItemRect(list.topLevelItem(1)).adjusted(120, 0, 0, 0);
    const QPoint text(cell.left() + 10, cell.center().y());
    const QPoint alsoText(cell.left() + 30, cell.center().y());
    const int right = list.header()->sectionViewportPosition(1) + list.header()->sectionSize(1);
    // The test expects the button to sit within half a cell height of the Action column's right
    // edge.
    const QPoint button(right - cell.height() / 2, cell.center().y());

    ListCellInfo info;
    ListHitData hit;
    ASSERT_TRUE(list.HitTest(text, info, hit));
    EXPECT_FALSE(hit.onButton);
    const int asked = list.asked;
    ASSERT_TRUE(list.HitTest(alsoText, info, hit));
    EXPECT_EQ(list.asked, asked);  // text to text: the cached description
    ASSERT_TRUE(list.HitTest(button, info, hit));
    EXPECT_TRUE(hit.onButton);
    EXPECT_EQ(list.asked, asked + 1);  // text to button: asked again
    EXPECT_EQ(list.GetCellText(1, 1), "Bid 1");
    // With the list 160 pixels high and only three rows, (5, 150) is expected to lie below every
    // row, so nothing is hit.
    EXPECT_FALSE(list.HitTest(QPoint(5, 150), info, hit));

    // A click on the button reaches only the button's handler; elsewhere the cell's.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_EQ(list.buttonClicks, std::vector<int>{1});
    EXPECT_TRUE(list.cellClicks.empty());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, text);
    EXPECT_EQ(list.cellClicks, std::vector<int>{1});
    EXPECT_EQ(list.buttonClicks.size(), 1u);

    // Return on the single selected row counts as a cell click on row 2, as the check after the
    // key press shows.
    list.SelectOnlyItem(2);
    EXPECT_EQ(list.GetFirstSelectedItem(), 2);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.cellClicks, (std::vector<int>{1, 2}));
    qv::test::SaveScreenshot(list, "CiListCtrl");
}

TEST(CiListCtrl, DefaultBackgroundIsTheWindowColourAndDefaultTextIsItself) {
    qv::test::EnsureQApplication();
    ButtonList list;
    QFont font = list.font();
    // A bold 18-pixel font makes the '|' bars thick enough to leave pixels of the text colour.
    font.setPixelSize(18);
    font.setBold(true);
    list.setFont(font);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.clearSelection();
    const QImage image = list.viewport()->grab().toImage();
    // The scanned region keeps only the first 118 pixels, inside the 120-pixel first column, so it
    // holds only that cell's text and background.
    const QRect first = list.visualItemRect(list.topLevelItem(0)).adjusted(0, 0, -(list.viewport()->width() - 118), 0);
    const QColor window = list.palette().color(QPalette::Base);
    bool sawText = false;
    bool sawWindow = false;
    for (int y = first.top(); y <= first.bottom(); ++y)
        for (int x = first.left(); x <= first.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // QColor(1, 1, 1) is the colour the test expects for default text. The check after the
            // loop confirms TextColorOf gives the same colour.
            sawText = sawText || c == QColor(1, 1, 1);
            sawWindow = sawWindow || c == window;
        }
    EXPECT_TRUE(sawText);
    EXPECT_TRUE(sawWindow);
    ListCellInfo plain;
    EXPECT_EQ(list.BackgroundOf(plain, false), window);
    EXPECT_EQ(list.TextColorOf(plain, false, false), QColor(1, 1, 1));
}

// Each cell draws the image of its own index: red in the first column, blue
// in the second, never the row's first image everywhere.
TEST(CiListCtrl, EachCellDrawsItsOwnImage) {
    qv::test::EnsureQApplication();
    class ImageList : public ButtonList {
    public:
        void GetItemInfo(ListCellInfo& info, ListHitData& hit) override {
            ButtonList::GetItemInfo(info, hit);
            info.hasButton = false;
            // The image index equals the column, so column 0 should show the red pixmap and column
            // 1 the blue one.
            info.image = info.subItem;
        }
    } list;
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    list.SetImageList({red, blue});
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.clearSelection();
    const QImage image = list.viewport()->grab().toImage();
    const QRect row = list.visualItemRect(list.topLevelItem(0));
    for (int column : {0, 1}) {
        SCOPED_TRACE(column);
        // 8 pixels in from the column's left edge is where the test expects the middle of the
        // 16-pixel image.
        const QPoint inImage(list.header()->sectionViewportPosition(column) + 8, row.center().y());
        EXPECT_EQ(image.pixelColor(inImage), column == 0 ? QColor(Qt::red) : QColor(Qt::blue));
    }
    // Index 2 is past the two images given, and a null pixmap is expected.
    EXPECT_TRUE(list.Image(2).isNull());
    qv::test::SaveScreenshot(list, "CiListCtrlImages");
}

}  // namespace
