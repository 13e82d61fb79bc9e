/*
 * Exercises the split drop-down button with a panel, and a property sheet placed over a
 * placeholder control. A test panel records the commands it receives, and an owner window records
 * every message sent to it, so each click can be checked for what it delivers. The sheet test also
 * shows, hides and locks page controls by their ids.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "ControlsFixture.h"
#include "controls/DropDown.h"
#include "controls/WindowUtils.h"
#include "core/MainWindowServices.h"

namespace {

// A panel that opens below its button and closes itself, as the program's panels do.
class TestPanel : public CBaseDialogDropDown {
public:
    explicit TestPanel(QWidget* parent) : CBaseDialogDropDown(0, parent) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        resize(150, 100);
    }
    // QRect::bottomLeft lies at height-1, which is why the test expects the panel at
    // mapToGlobal(0, height-1).
    void ShowPanelAt(const QRect& button) override {
        move(button.bottomLeft());
        show();
    }
    void ClosePanel(QWidget*) override { HidePanel(); }
    void OnCommand(int id) override { commands.push_back(id); }
    void DrawOwnerButton(QPainter& painter, const QRect& rect, bool) override {
        painter.drawText(rect, Qt::AlignCenter, "Views");
    }
    std::vector<int> commands;
};

// The window that owns the button and hears the panel-hidden notice.
class OwnerWindow : public CResDialog {
public:
    std::vector<qv::Message> notices;

protected:
    qv::LRESULT OnWindowMessage(const qv::Message& m) override {
        notices.push_back(m);
        return 0;
    }
};

class DropDownTest : public ControlsFixture {};

TEST_F(DropDownTest, ClickRules) {
    OwnerWindow owner;
    owner.resize(300, 200);
    auto* button = new CBtnDlgView(&owner);
    button->setGeometry(10, 10, 120, 24);
    owner.show();

    // Without a panel nothing happens at all.
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    // Before SetDropDown the button does not even emit clicked.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(60, 12));
    EXPECT_EQ(clicks, 0);

    TestPanel panel(&owner);
    button->SetDropDown(&panel, 5);
    EXPECT_EQ(panel.ownerValue, 5);
    EXPECT_EQ(panel.OwnerButton(), button);
    // In the clicks below, x=20 lands in the split part set here and sends 1600; x=80 falls
    // outside it and toggles the panel.
    button->SetSplit(40, 1600, "Refresh the view");

    // The split part sends its command and leaves the panel alone.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.commands, std::vector<int>{1600});

    // The rest toggles the panel; hiding it tells the owner.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(80, 12));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.pos(), button->mapToGlobal(QPoint(0, button->height() - 1)));
    qv::test::SaveScreenshot(*button, "DropDownButtonOpen");
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(80, 12));
    EXPECT_FALSE(panel.isVisible());
    // Opening the panel sends nothing. Hiding it sends one notice carrying 8 and the panel's
    // address.
    ASSERT_EQ(owner.notices.size(), 1u);
    EXPECT_EQ(owner.notices[0].msg, MSG_PANE_NOTIFY);
    EXPECT_EQ(owner.notices[0].wParam, 8u);
    EXPECT_EQ(owner.notices[0].lParam, reinterpret_cast<qv::LPARAM>(&panel));

    // A right click sends the panel the right-click command.
    QTest::mouseClick(button, Qt::RightButton, {}, QPoint(80, 12));
    EXPECT_EQ(panel.commands, (std::vector<int>{1600, kDropDownRightClickCommand}));
    qv::test::SaveScreenshot(*button, "DropDownButton");
}

TEST_F(DropDownTest, SheetAtPlaceholderAndPageControls) {
    QWidget parent;
    parent.resize(400, 300);
    auto* placeholder = new QWidget(&parent);
    placeholder->setGeometry(20, 30, 200, 100);
    SetControlId(placeholder, 1200);
    CBasePropertySheet* sheet = new CBasePropertySheet;
    ASSERT_TRUE(sheet->CreateAtControl(1200, &parent));
    // The sheet is expected 7 pixels up and to the left of the placeholder at 20,30; without a
    // parent the lookup of id 1200 fails.
    EXPECT_EQ(sheet->pos(), QPoint(13, 23));
    EXPECT_FALSE(sheet->CreateAtControl(1200, nullptr));

    auto* page = new CBasePropertyPage(300, 0);
    auto* a = new QLineEdit(page);
    auto* b = new QLineEdit(page);
    SetControlId(a, 1001);
    SetControlId(b, 1002);
    sheet->addTab(page, "Page");
    parent.show();
    const int none[] = {0, 1001};
    page->ShowControls(none, false);  // starts with 0: nothing changes
    EXPECT_TRUE(a->isVisible());
    // The id list ends at 0; a list starting with 0, like the one above, changes nothing.
    const int both[] = {1001, 1002, 0};
    page->ShowControls(both, false);
    EXPECT_FALSE(a->isVisible());
    // Hiding also disables, and showing again restores both visibility and enabled state.
    EXPECT_FALSE(b->isEnabled());
    page->ShowControls(both, true);
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->isEnabled());
    page->EnableControls(false);  // text fields turn read-only, not disabled
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(a->isReadOnly());
    sheet->SetChanged(1);
    EXPECT_EQ(sheet->changed, 1);
    qv::test::SaveScreenshot(parent, "PropertySheet");
}

}  // namespace
