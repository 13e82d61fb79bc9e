// The road of one snipe through the real main window over the program's own
// engine and the fake eBay: an item number typed into the add box gets its
// row; the context menu puts it into a new bid group; the group's properties
// open from its Bid Group cell; "Group Bid" sets a maximum bid and a lead;
// the fake receives exactly one bid in the last seconds, the details pane
// shows the bid before the end and the grid the won colours after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "../core/TempHome.h"
#include "LoopbackSites.h"
#include "SilentAsk.h"
#include "controls/WindowUtils.h"
#include "controls/XrNumericEdit.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/GroupItem.h"
#include "core/Sites.h"
#include "dialogs/AuctionProperty.h"
#include "dialogs/DlgGroup.h"
#include "dialogs/DlgMultipleBid.h"
#include "engine/ProgramGlobals.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/GridColumns.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "platform/AtomicFile.h"
#include "support/QtTestSupport.h"

namespace {

constexpr const char* kAccount = "bob";

// Answers the menus, dialogs and boxes that open one inside the other, one
// step at a time, as a user would.
class ModalScript {
public:
    using Step = std::function<bool(QWidget* top)>;  // true when the step was done
    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(50);
        started_.start();
    }
    bool Done() const { return next_ >= steps_.size(); }

private:
    // A step that never comes closes what is open, so the test fails instead of hanging.
    static constexpr qint64 kStepTimeoutMs = 30000;

    void Tick() {
        if (Done())
            return;
        QWidget* top = QApplication::activeModalWidget();
        if (!top)
            top = QApplication::activePopupWidget();
        if (top && steps_[next_](top)) {
            ++next_;
            started_.restart();
        } else if (started_.elapsed() > kStepTimeoutMs) {
            ADD_FAILURE() << "step " << next_ << " not reached; open: "
                          << (top ? top->metaObject()->className() : "nothing");
            if (top)
                top->close();
            next_ = steps_.size();
        }
    }
    QElapsedTimer started_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer timer_;
};

// Clicks once the script's step has returned: a click that opens another
// modal window must not run inside the script's own timer.
void Click(QWidget* dialog, const char* name) {
    auto* button = dialog->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

// The account with a signed-in session, as the program stores it.
void StoreAccount() {
    CGlobals globals;
    globals.Init(nullptr, nullptr);
    auto user = std::make_unique<CUsers>();
    user->userName = kAccount;
    user->password = "secret";
    user->isDefault = 1;
    user->signIn = 1;
    globals.Users().push_back(std::move(user));
    globals.SaveUsers(true);
    WriteSettingInt("Options\\Advanced", "BidCheckUser", 0);
    qv::WriteFileAtomic(std::filesystem::path(globals.GetCommFolder()) / (std::string(kAccount) + ".ZT2user"),
                        "# Netscape HTTP Cookie File\n\n"
                        ".ebay.com\tTRUE\t/\tTRUE\t4070908800\tsession\tsigned-in-bob\n");
}

TEST(SnipeFromWindow, GroupBidFromTheGridPlacesOneSnipeInTheLastSeconds) {
    qv::test::EnsureQApplication();
    qv::ResetMessageShutdown();
    TempHome home;
    LoopbackSites sites;
    ASSERT_TRUE(sites.Start());
    sites.StoreSettings();
    StoreAccount();
    const std::string number = "284466220301";
    constexpr int kLead = 6;
    fakes::BidItem item;
    item.number = number;
    // The item page gives the end in whole seconds.
    item.endMs = (sites.site.NowMs() / 1000 + 75) * 1000;
    sites.routes.AddItem(item);

    SilentAsk ask;
    ProgramGlobals globals;
    auto engine = MakeProgramEngine(globals);
    {
        CQuorvaneDlg window(*engine, &ask);
        window.EnsureInitialized();
        window.resize(1280, 720);
        window.show();
        window.ShowSecondPane(PANE_DETAILS);
        ASSERT_TRUE(window.EngineStarted());
        CAuctionListGtrl& grid = *window.Grid();

        // The add box: the number and Enter.
        auto* addBox = qobject_cast<QLineEdit*>(FindControl(&window, IDC_ADD_ITEM_BOX));
        ASSERT_NE(addBox, nullptr);
        QTest::keyClicks(addBox, QString::fromStdString(number));
        QTest::keyClick(addBox, Qt::Key_Return);
        QV_WAIT_UNTIL(grid.GetItemCount() == 1, 5000);
        CAuctionItem* auction = grid.AuctionAt(0);
        QV_WAIT_UNTIL(auction->title.str() == "Fake item", 20000);
        grid.SetCurSel(0, true);
        qv::test::SaveScreenshot(window, "SnipeFromWindow1Added");

        // Right click, "New bid group", OK.
        int groupId = 0;
        {
            ModalScript script({
                [](QWidget* top) {
                    auto* menu = qobject_cast<QMenu*>(top);
                    if (!menu)
                        return false;
                    QAction* action = menu->findChild<QAction*>("actionGridNewBidGroup");
                    if (!action)
                        return false;
                    qv::test::SaveScreenshot(*menu, "SnipeFromWindow2Menu");
                    // Chosen as with the keyboard: the menu closes, then the command runs.
                    QTimer::singleShot(0, menu, [menu, action] {
                        menu->setActiveAction(action);
                        QTest::keyClick(menu, Qt::Key_Return);
                    });
                    return true;
                },
                [](QWidget* top) {
                    auto* dlg = qobject_cast<CDlgGroup*>(top);
                    if (!dlg)
                        return false;
                    dlg->findChild<QLineEdit*>("1011")->setText("Window group");
                    qv::test::SaveScreenshot(*dlg, "SnipeFromWindow3NewGroup");
                    Click(dlg, "IDOK");
                    return true;
                },
            });
            grid.ShowItemMenu(grid.mapToGlobal(QPoint(40, 40)));
            QV_WAIT_UNTIL(script.Done(), 10000);
            QV_WAIT_UNTIL(auction->bidGroup != 0, 5000);
            groupId = auction->bidGroup;
        }
        CGroupItem* group = GetGroupManager().FindById(groupId);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->name, "Window group");

        // The Bid Group cell opens the group's properties; Group Bid sets the snipe.
        ModalScript bid({
            [](QWidget* top) {
                auto* dlg = qobject_cast<CDlgGroup*>(top);
                if (!dlg)
                    return false;
                qv::test::SaveScreenshot(*dlg, "SnipeFromWindow4Group");
                Click(dlg, "1419");
                return true;
            },
            [](QWidget* top) {
                auto* dlg = qobject_cast<CDlgMultipleBid*>(top);
                if (!dlg)
                    return false;
                dlg->findChild<QLineEdit*>("1080")->setText("0");
                dlg->findChild<QLineEdit*>("1001")->setText(QString::number(kLead));
                dlg->findChild<CXrNumericEdit*>("1017")->SetCents(2500);
                qv::test::SaveScreenshot(*dlg, "SnipeFromWindow5MultipleBid");
                Click(dlg, "IDOK");
                return true;
            },
            [](QWidget* top) {
                if (auto* box = qobject_cast<QMessageBox*>(top)) {
                    ADD_FAILURE() << "unexpected question: " << box->text().toStdString();
                    box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->reject();
                    return false;
                }
                auto* dlg = qobject_cast<CDlgGroup*>(top);
                // Only once Group Bid has returned: the bid dialog is gone, not just hidden.
                if (!dlg || dlg->findChild<CDlgMultipleBid*>())
                    return false;
                Click(dlg, "IDOK");
                return true;
            },
        });
        ReportNotify open;
        open.subItem = COL_BID_GROUP;
        EXPECT_EQ(grid.OnOpenItem(open), 1);
        QV_WAIT_UNTIL(bid.Done(), 10000);
        EXPECT_EQ(auction->bidType, BIDTYPE_SNIPE);
        EXPECT_EQ(auction->maxBid, 2500);

        // The details pane shows the maximum bid before the end.
        CAuctionProperty* panel = window.PropertyPanel();
        ASSERT_TRUE(panel->isVisible());
        QV_WAIT_UNTIL(panel->Label(1158)->text().contains("25.00"), 3000);
        EXPECT_LT(sites.site.NowMs(), item.endMs);
        qv::test::SaveScreenshot(window, "SnipeFromWindow6Bid");

        // Exactly one bid, in the last seconds.
        QV_WAIT_UNTIL(!sites.routes.BidPostsFor(number).empty(), 120000);
        const auto posts = sites.routes.BidPostsFor(number);
        if (posts.empty() && GetManagerLog())
            for (const CLogItem* entry : GetManagerLog()->Entries())
                ADD_FAILURE() << "log: " << FormatLogLine(*entry);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_GE(posts[0].arrivalMs, item.endMs - kLead * 1000 - 1000)
            << "ms before the bid moment: " << item.endMs - kLead * 1000 - posts[0].arrivalMs;
        EXPECT_LE(posts[0].arrivalMs, item.endMs);

        // After the end the auction is won and its row takes the won colours.
        QV_WAIT_UNTIL(auction->GetState(1) == STATE_WON, 120000);
        grid.SetCurSel(0, true);
        auto cell = [&] {
            CGridItem c(0, COL_DESCRIPTION);
            grid.Core().GetItem(c);
            return c;
        };
        QV_WAIT_UNTIL(cell().bkColor == GridColor(0x8CFDA3), 5000);
        EXPECT_EQ(sites.routes.BidPostsFor(number).size(), 1u);
        qv::test::SaveScreenshot(window, "SnipeFromWindow7Won");
        window.OnEndSession();
    }
    qv::ResetMessageShutdown();
}

}  // namespace
