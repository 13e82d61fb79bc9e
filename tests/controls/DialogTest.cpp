/*
 * Checks the resizable dialog base from several sides. Table tests cover the anchor arithmetic,
 * which keeps a control at fixed margins or at a share of the client size. They also cover parsing
 * and formatting of stored window placements, and how a stored rectangle is fitted onto the
 * available screens. A sample dialog then checks resizing, saving and restoring placement, and a
 * close request posted from another thread. Each table row carries a name, so a failure shows
 * which case broke.
 */
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "ControlsFixture.h"
#include "controls/AppProfile.h"
#include "controls/BaseDialog.h"

namespace {

// One row: a control laid out at client size `from`, its two anchors, and the rectangle wanted
// once the client is `to`. For example, the stretched row starts at 10,10,380,280 in 400x300,
// which leaves 10 on every side, so at 600x500 it becomes 580x480.
struct AnchorCase {
    const char* name;
    QRect control;  // at the first client size
    QSize from, to;
    AnchorPoint tl, br;
    QRect expected;  // at the second client size
};

TEST(Anchors, Table) {
    const AnchorCase cases[] = {
        {"fixed top-left", {10, 20, 30, 40}, {400, 300}, {600, 500}, TopLeft, NoAnchor, {10, 20, 30, 40}},
        {"stretched keeps 10-pixel margins",
         {10, 10, 380, 280},
         {400, 300},
         {600, 500},
         TopLeft,
         BottomRight,
         {10, 10, 580, 480}},
        {"bottom-right button",
         {300, 260, 80, 25},
         {400, 300},
         {600, 500},
         BottomRight,
         NoAnchor,
         {500, 460, 80, 25}},
        {"centred on odd width",
         {90, 5, 20, 10},
         {201, 100},
         {301, 100},
         TopCenter,
         TopCenter,
         {140, 5, 20, 10}},
        {"half-width pane",
         {0, 0, 200, 300},
         {400, 300},
         {600, 500},
         TopLeft,
         BottomCenter,
         {0, 0, 300, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnchorRecord r = MakeAnchorRecord(nullptr, c.control, c.from, c.tl, c.br);
        // Laying out again at the first size must give back the first rectangle, which shows the
        // stored margins lose nothing.
        EXPECT_EQ(AnchoredRect(r, c.from), c.control);
        EXPECT_EQ(AnchoredRect(r, c.to), c.expected);
    }
    // 50 * 201 / 100 is 100 in whole numbers: the margin of a control at 90 is -10.
    AnchorRecord centred = MakeAnchorRecord(nullptr, {90, 0, 20, 10}, {201, 100}, TopCenter, TopCenter);
    // The right edge 90+20=110 is then 10 past the same centre of 100, which is why the centred
    // row moves to 150-10=140 at width 301.
    EXPECT_EQ(centred.left, -10);
    EXPECT_EQ(centred.right, 10);
}

// The six fields are read as left, top, right, bottom and then the show command; a placement that
// parses must also format back to the same text.
TEST(Placement, ParseTable) {
    WindowPlacementText p;
    EXPECT_TRUE(ParsePlacementText("10,20,610,420,1,0", &p));
    EXPECT_EQ(p.left, 10);
    EXPECT_EQ(p.bottom, 420);
    EXPECT_EQ(FormatPlacementText(p), "10,20,610,420,1,0");
    EXPECT_TRUE(ParsePlacementText("-5,-6,100,100,3,2", &p));
    EXPECT_EQ(p.showCommand, 3);
    // The rejected inputs are: too few or too many fields, letters, an empty last field, the wrong
    // separator, a trailing blank, and a value too large for an int.
    for (const char* bad :
         {"", "10,20,610", "10,20,610,420,1,0,7", "10,20,610,420,1,x", "a,b,c,d,e,f", "10,20,610,420,1,",
          "10;20;610;420;1;0", "10,20,610,420,1,0 ", "99999999999,0,0,0,0,0"})
        EXPECT_FALSE(ParsePlacementText(bad, &p)) << bad;
}

TEST(Placement, FitToScreensTable) {
    const QRect one(0, 0, 1600, 1000);
    const QRect underPanel(0, 30, 1600, 970);
    const QRect second(1600, 0, 1920, 1080);
    // Rects are x, y, width, height. In "past the right and bottom edges", 340+1580=1920 exceeds
    // 1600, so x becomes 1600-1580=20, and 180+950 exceeds 1000, so y becomes 50. A rectangle
    // spanning two screens goes to the one holding more of it (200 versus 600 pixels here). One
    // touching no screen goes to the first screen, and one larger than its screen is cut to the
    // screen's size.
    struct Case {
        const char* what;
        QRect stored;
        std::vector<QRect> screens;
        QRect expected;
    } cases[] = {
        {"wholly inside: kept", {0, 0, 1580, 950}, {one}, {0, 0, 1580, 950}},
        {"past the right and bottom edges", {340, 180, 1580, 950}, {one}, {20, 50, 1580, 950}},
        {"above and left of the screen", {-500, -300, 800, 600}, {one}, {0, 0, 800, 600}},
        {"under a panel", {100, 0, 800, 600}, {underPanel}, {100, 30, 800, 600}},
        {"larger than the screen", {-10, -10, 2000, 1200}, {one}, {0, 0, 1600, 1000}},
        {"larger and under a panel", {200, 200, 1700, 990}, {underPanel}, {0, 30, 1600, 970}},
        {"on a screen that is gone", {2000, 100, 800, 600}, {one}, {800, 100, 800, 600}},
        {"far away: the primary", {-9000, 9000, 300, 200}, {one, second}, {0, 800, 300, 200}},
        {"mostly on the second, past its corner", {3000, 500, 800, 700}, {one, second}, {2720, 380, 800, 700}},
        {"across both: the larger share", {1400, 100, 800, 600}, {one, second}, {1600, 100, 800, 600}},
        {"no screens known: as stored", {340, 180, 1580, 950}, {}, {340, 180, 1580, 950}},
    };
    for (const Case& c : cases) EXPECT_EQ(FitRectToScreens(c.stored, c.screens), c.expected) << c.what;
}

// The dialog is designed at 400x300 with a list stretched between two anchors and an OK button
// pinned to the bottom-right; Close records how it was closed before passing on.
class TestDialog : public CResDialog {
public:
    TestDialog() {
        resize(400, 300);
        list = new QLabel("list", this);
        list->setGeometry(10, 10, 380, 240);
        ok = new QPushButton("OK", this);
        ok->setGeometry(310, 265, 80, 25);
    }
    QLabel* list;
    QPushButton* ok;
    bool closedByUser = false;

protected:
    void OnInitDialog() override {
        CResDialog::OnInitDialog();
        AddAnchor(list, TopLeft, BottomRight);
        AddAnchor(ok, BottomRight);
        AddAnchor(ok, BottomRight);  // twice: still one record
        // The placement is read from and written to the profile under this section and key, which
        // the test below reads back directly.
        EnableSaveRestore("Views\\Test", "Size");
    }
    void Close(bool byUser) override {
        closedByUser = byUser;
        CResDialog::Close(byUser);
    }
};

class DialogTest : public ControlsFixture {};

TEST_F(DialogTest, ResizeMovesAnchoredControlsAndPlacementIsKept) {
    {
        TestDialog dialog;
        dialog.show();
        EXPECT_EQ(dialog.Anchors().size(), 2u);
        EXPECT_EQ(dialog.minimumSize(), QSize(400, 300));  // the designed size is the least
        dialog.resize(600, 500);
        // The list keeps its 10-pixel top and left margins and its 50-pixel bottom margin
        // (300-250), giving 440 high at 500. The button's 10-pixel right and bottom margins give
        // 600-10-80=510 and 500-10-25=465.
        EXPECT_EQ(dialog.list->geometry(), QRect(10, 10, 580, 440));
        EXPECT_EQ(dialog.ok->geometry(), QRect(510, 465, 80, 25));
        EXPECT_EQ(dialog.RemoveAnchor(dialog.ok), 1);
        EXPECT_EQ(dialog.RemoveAnchor(nullptr), 2);
        dialog.resize(620, 520);
        EXPECT_EQ(dialog.ok->geometry(), QRect(510, 465, 80, 25));  // inactive: stays
        dialog.move(30, 40);
        qv::test::SaveScreenshot(dialog, "ResDialog");
        dialog.accept();
    }
    // The dialog has been destroyed by now, so this is the placement written last, at 620x520.
    const std::string stored = qv::AppProfile::GetString("Views\\Test", "Size");
    WindowPlacementText p;
    ASSERT_TRUE(ParsePlacementText(stored, &p)) << stored;
    EXPECT_EQ(p.right - p.left, 620);
    EXPECT_EQ(p.bottom - p.top, 520);

    // Restoring 10,20 to 610,420 gives a 600x400 window. The button, still 10 pixels from the
    // right and bottom, lands at 510 and 400-35=365.
    qv::AppProfile::WriteString("Views\\Test", "Size", "10,20,610,420,1,0");
    TestDialog again;
    again.show();
    EXPECT_EQ(again.size(), QSize(600, 400));
    EXPECT_EQ(again.pos(), QPoint(10, 20));
    EXPECT_EQ(again.RestoredShowCommand(), 1);
    EXPECT_EQ(again.ok->geometry(), QRect(510, 365, 80, 25));
    again.reject();

    // A rectangle partly off the screen (stored on a larger one) comes back wholly on it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // This stored rectangle is 500 wide and 350 high and reaches past the bottom-right of the
    // available area. It must come back at the same size but moved fully inside.
    qv::AppProfile::WriteString("Views\\Test", "Size",
                                FormatPlacementText({area.right() - 200, area.bottom() - 100, area.right() + 300,
                                                     area.bottom() + 250, 1, 0}));
    TestDialog offScreen;
    offScreen.show();
    EXPECT_TRUE(area.contains(QRect(offScreen.pos(), offScreen.size())))
        << offScreen.pos().x() << "," << offScreen.pos().y() << " " << offScreen.width() << "x"
        << offScreen.height();
    EXPECT_EQ(offScreen.size(), QSize(500, 350));
    offScreen.reject();

    // Garbage leaves the designed placement.
    for (const char* bad : {"10,20,610", "garbage", "10,20,5,5,1,0"}) {
        qv::AppProfile::WriteString("Views\\Test", "Size", bad);
        TestDialog fresh;
        fresh.show();
        EXPECT_EQ(fresh.size(), QSize(400, 300)) << bad;
        EXPECT_EQ(fresh.RestoredShowCommand(), -1);
    }
}

// PostMessage from a worker thread only queues the request, and join makes sure it has been
// posted. The dialog stays visible until its own event loop handles the request. It then closes as
// a user close with the Rejected result.
TEST_F(DialogTest, CloseRequestFromAnotherThreadClosesOnTheDialogsThread) {
    TestDialog dialog;
    dialog.show();
    qv::MessageTarget* target = dialog.MessageTarget();
    std::thread([&] { target->PostMessage(WM_CLOSE_REQUEST, 0, 0); }).join();
    EXPECT_TRUE(dialog.isVisible());
    QV_WAIT_UNTIL(!dialog.isVisible(), 5000);
    EXPECT_TRUE(dialog.closedByUser);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
