#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "dialogs/DlgDeleteGroup.h"
#include "dialogs/DlgGroup.h"
#include "dialogs/DlgGroupPageMain.h"
#include "dialogs/DlgItemAlert.h"
#include "dialogs/DlgMultipleBid.h"
#include "dialogs/DlgSettingAlert.h"
#include "dialogs/GroupDialogs.h"
#include "engine/ManagerAlerts.h"
#include "engine/ManagerAuctions.h"
#include "platform/Clock.h"
#include "support/QtTestSupport.h"

namespace {

class QuietHost : public MultipleBidHost {
public:
    bool AskYesNo(QWidget*, const QString& text, const QString&) override {
        asked.push_back(text.toStdString());
        return yes;
    }
    void Message(QWidget*, const QString& text) override { messages.push_back(text.toStdString()); }
    std::vector<Account> Accounts() override { return {{"buyer", "secret", true}}; }
    int PlaceBid(CAuctionItem* a, int, int price, int, const std::string&, const std::string&,
                 bool) override {
        placed.push_back(a);
        a->bidType = BIDTYPE_SNIPE;
        a->state = STATE_PENDING_BID;
        a->maxBid = price;
        return 1;
    }
    void Save() override {}
    bool yes = true;
    std::vector<std::string> asked, messages;
    std::vector<CAuctionItem*> placed;
};

class GroupDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        m.Options().randomizeRefreshTime = 1;
    }
    void TearDown() override {
        m.RemoveAllItems(true);
        m.DeletedList().DeleteAllObjects();
        GetGroupManager().DeleteAllObjects();
    }
    CAuctionItem* Add(const char* number, int group, bool pending) {
        auto* a = new CAuctionItem();
        a->SetItemNumber(number);
        a->state = pending ? STATE_PENDING_BID : STATE_OPEN;
        a->bidType = pending ? BIDTYPE_SNIPE : BIDTYPE_NONE;
        a->maxBid = pending ? 2500 : 0;
        a->currentPrice = 1000;
        a->currencyId = 1;
        a->bidGroup = group;
        a->endTime = CTime::GetCurrentTime() + 86400;
        m.Add(a);
        return a;
    }
    template <class T>
    static T* Find(QWidget& w, const char* id) {
        T* found = w.findChild<T*>(id);
        EXPECT_NE(found, nullptr) << id;
        return found;
    }

    CManagerAuctions m;
    QuietHost host;
};

TEST_F(GroupDialogs, NewGroupIsCreatedOnOk) {
    GetGroupManager().AddGroup()->id = 4;
    CDlgGroup dlg(0, nullptr, &host, &m);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Add Bid Group");
    auto* page = dlg.MainPage();
    EXPECT_EQ(Find<QComboBox>(*page, "1029")->count(), 11);
    EXPECT_FALSE(Find<QLineEdit>(*page, "1052")->isEnabled());
    dlg.NameEdit()->setText("Cameras");
    Find<QComboBox>(*page, "1029")->setCurrentIndex(2);
    Find<QCheckBox>(*page, "1349")->setChecked(true);
    Find<QLineEdit>(*page, "1052")->setText("5");
    qv::test::SaveScreenshot(dlg, "GroupDialog");
    ASSERT_TRUE(dlg.OnOK());
    CGroupItem* g = GetGroupManager().FindById(5);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "Cameras");
    EXPECT_EQ(g->winningLimit, 2);
    EXPECT_EQ(g->refreshInterval, 300);
    EXPECT_EQ(g->colour, -1);
}

TEST_F(GroupDialogs, EditingReschedulesOnlyWhenTheIntervalChanges) {
    CGroupItem* g = GetGroupManager().AddGroup();
    g->name = "Lenses";
    g->refreshInterval = 30;  // shown as 1 minute, saved back as 60 seconds
    CAuctionItem* a = Add("400000000001", g->id, false);
    const CTime sentinel = CTime::GetCurrentTime() + 9999999;
    a->nextUpdate = sentinel;
    g->refreshInterval = 60;
    {
        CDlgGroup dlg(g->id, nullptr, &host, &m);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.windowTitle(), "Group properties");
        EXPECT_EQ(Find<QLineEdit>(*dlg.MainPage(), "1052")->text(), "1");
        dlg.NameEdit()->setText("Lenses and caps");
        ASSERT_TRUE(dlg.OnOK());
    }
    EXPECT_EQ(g->name, "Lenses and caps");
    EXPECT_EQ(a->nextUpdate, sentinel);  // only the name changed
    {
        CDlgGroup dlg(g->id, nullptr, &host, &m);
        dlg.OnInitDialog();
        Find<QLineEdit>(*dlg.MainPage(), "1052")->setText("2");
        ASSERT_TRUE(dlg.OnOK());
    }
    EXPECT_EQ(g->refreshInterval, 120);
    EXPECT_NE(a->nextUpdate, sentinel);
}

TEST_F(GroupDialogs, ANameWithLineBreaksIsCorrectedBeforeItIsStored) {
    CDlgGroup dlg(0, nullptr, &host, &m);
    dlg.OnInitDialog();
    dlg.NameEdit()->setText(QString::fromUtf8("Cameras\tand\nlenses"));
    EXPECT_FALSE(dlg.OnOK());
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(GetGroupManager().GetSize(), 0);
    EXPECT_EQ(dlg.NameEdit()->text(), "Cameras and lenses");
    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(GetGroupManager().FindById(1)->name, "Cameras and lenses");
}

TEST_F(GroupDialogs, AlertPageEditsACopyThatOnlyOkWritesBack) {
    CManagerAlerts alerts;
    auto rowOf = [&](int kind) {
        for (int i = 0; i < kAlertRowCount; ++i)
            if (alerts.Row(i).kind == kind)
                return i;
        return -1;
    };
    CGroupItem* g = GetGroupManager().AddGroup();
    g->name = "Clocks";
    g->alertOptions.enabled = 1;
    g->alertOptions.inherit = 0;
    g->alertOptions.flags[3] = ALERT_ON | ALERT_EMAIL;  // outbid, by e-mail only
    auto edit = [&](CDlgGroup& dlg) {
        dlg.OnInitDialog();
        auto* sheet = dlg.findChild<QTabWidget*>();
        EXPECT_EQ(sheet->count(), 2);
        EXPECT_EQ(sheet->tabText(1), "Alerts");
        CDlgAlertPage* page = dlg.AlertPage();
        EXPECT_TRUE(page->enableCustom->isChecked());
        EXPECT_FALSE(page->inherit->isChecked());
        EXPECT_TRUE(page->kinds->isEnabled());
        EXPECT_EQ(page->kinds->item(rowOf(3))->checkState(), Qt::Checked);
        EXPECT_EQ(page->kinds->item(rowOf(1))->checkState(), Qt::Unchecked);
        page->inherit->click();
        page->kinds->item(rowOf(1))->setCheckState(Qt::Checked);
        page->kinds->item(rowOf(3))->setCheckState(Qt::Unchecked);
        sheet->setCurrentWidget(page);
    };
    {
        CDlgGroup dlg(g->id, nullptr, &host, &m);
        edit(dlg);
        dlg.reject();
    }
    EXPECT_EQ(g->alertOptions.inherit, 0);
    EXPECT_EQ(g->alertOptions.flags[1], 0);
    EXPECT_EQ(g->alertOptions.flags[3], ALERT_ON | ALERT_EMAIL);
    {
        CDlgGroup dlg(g->id, nullptr, &host, &m);
        edit(dlg);
        qv::test::SaveScreenshot(dlg, "GroupDialogAlerts");
        ASSERT_TRUE(dlg.OnOK());
    }
    EXPECT_EQ(g->alertOptions.enabled, 1);
    EXPECT_EQ(g->alertOptions.inherit, 1);
    EXPECT_EQ(g->alertOptions.flags[1], 3);
    EXPECT_EQ(g->alertOptions.flags[3], 0);

    // A new group starts from a fresh record (no custom alerts, inheriting) and
    // takes the page's settings on OK.
    CDlgGroup dlg(0, nullptr, &host, &m);
    dlg.OnInitDialog();
    CDlgAlertPage* page = dlg.AlertPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->enableCustom->isChecked());
    EXPECT_TRUE(page->inherit->isChecked());
    EXPECT_FALSE(page->kinds->isEnabled());
    EXPECT_FALSE(page->inherit->isEnabled());
    page->enableCustom->click();
    EXPECT_TRUE(page->inherit->isEnabled());
    page->inherit->click();
    page->kinds->item(rowOf(2))->setCheckState(Qt::Checked);
    dlg.NameEdit()->setText("Radios");
    ASSERT_TRUE(dlg.OnOK());
    CGroupItem* created = GetGroupManager().FindById(2);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->alertOptions.enabled, 1);
    EXPECT_EQ(created->alertOptions.inherit, 0);
    EXPECT_EQ(created->alertOptions.flags[2], 3);
}

// Every change of the group list reaches the data file's two-second save,
// as a change of the auctions does; a dialog left with Cancel notes nothing.
TEST_F(GroupDialogs, EveryChangeOfTheGroupsIsNotedForTheNextSave) {
    qv::FakeClock clock;
    qv::ScopedClock useClock(clock);
    CManagerAlerts alerts;
    CGroupItem* g = GetGroupManager().AddGroup();
    g->name = "Lenses";
    g->colour = 0x336699;
    CAuctionItem* a = Add("400000000005", g->id, false);
    auto edit = [&](const std::function<void(CDlgGroup&)>& change) {
        return [&, change] {
            CDlgGroup dlg(g->id, nullptr, &host, &m);
            dlg.OnInitDialog();
            change(dlg);
            EXPECT_TRUE(dlg.OnOK());
        };
    };
    const struct {
        const char* what;
        std::function<void()> act;
        bool noted;
    } cases[] = {
        {"new group",
         [&] {
             CDlgGroup dlg(0, nullptr, &host, &m);
             dlg.OnInitDialog();
             dlg.NameEdit()->setText("Tripods");
             EXPECT_TRUE(dlg.OnOK());
         },
         true},
        {"rename", edit([](CDlgGroup& d) { d.NameEdit()->setText("Primes"); }), true},
        {"win limit", edit([](CDlgGroup& d) { Find<QComboBox>(*d.MainPage(), "1029")->setCurrentIndex(3); }),
         true},
        {"timing", edit([](CDlgGroup& d) {
             Find<QCheckBox>(*d.MainPage(), "1349")->setChecked(true);
             Find<QLineEdit>(*d.MainPage(), "1052")->setText("7");
         }),
         true},
        {"colour", edit([](CDlgGroup& d) { Find<QCheckBox>(*d.MainPage(), "1544")->setChecked(false); }),
         true},
        {"alerts of the auction's group",
         [&] {
             CDlgItemAlert dlg(a, nullptr);
             ASSERT_NE(dlg.groupPage, nullptr);
             dlg.groupPage->enableCustom->click();
             dlg.StoreBack();
         },
         true},
        {"cancelled",
         [&] {
             CDlgGroup dlg(g->id, nullptr, &host, &m);
             dlg.OnInitDialog();
             dlg.NameEdit()->setText("Zooms");
             dlg.reject();
         },
         false},
        {"delete of a group without auctions",
         [&] {
             CDlgDeleteGroup dlg(2, nullptr, &m);
             ASSERT_TRUE(dlg.OnInitDialog());
             Find<QRadioButton>(dlg, "1274")->setChecked(true);
             dlg.OnOK();
         },
         true},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(m.PendingSave().Pending()) << c.what;
        c.act();
        EXPECT_EQ(m.PendingSave().Pending(), c.noted) << c.what;
        // The engine takes the change for its save a second later.
        clock.Advance(CSaveSchedule::kCoalesceMs);
        m.PendingSave().TakeDue();
    }
    EXPECT_EQ(g->name, "Primes") << "the cancelled rename changed nothing";
    EXPECT_EQ(g->winningLimit, 3);
    EXPECT_EQ(g->refreshInterval, 420);
    EXPECT_EQ(g->colour, -1);
    EXPECT_EQ(g->alertOptions.enabled, 1);
    EXPECT_EQ(GetGroupManager().FindById(2), nullptr) << "the new group was deleted";
}

TEST_F(GroupDialogs, MainPageButtonsFollowTheGroup) {
    CGroupItem* g = GetGroupManager().AddGroup();
    CDlgGroupPageMain page(nullptr, &host, &m);
    page.LoadGroup(g->id, true);
    EXPECT_FALSE(Find<QPushButton>(page, "1419")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(page, "1421")->isEnabled());
    CAuctionItem* a = Add("400000000002", g->id, true);
    page.LoadGroup(g->id, false);
    EXPECT_TRUE(Find<QPushButton>(page, "1419")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(page, "1421")->isEnabled());
    host.yes = false;
    page.OnCancelPending();
    EXPECT_EQ(a->bidType, BIDTYPE_SNIPE);
    host.yes = true;
    page.OnCancelPending();
    EXPECT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(a->bidType, BIDTYPE_NONE);
    EXPECT_FALSE(Find<QPushButton>(page, "1421")->isEnabled());
}

TEST_F(GroupDialogs, GroupBidPlacesThroughTheDialogAndReloadsThePage) {
    CGroupItem* g = GetGroupManager().AddGroup();
    CAuctionItem* a = Add("400000000004", g->id, false);
    CDlgGroupPageMain page(nullptr, &host, &m);
    page.LoadGroup(g->id, true);
    EXPECT_FALSE(Find<QPushButton>(page, "1421")->isEnabled());
    std::vector<CAuctionItem*> redrawn;
    page.onBidsPlaced = [&](const std::vector<CAuctionItem*>& list) { redrawn = list; };
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CDlgMultipleBid*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->OnOK();
    });
    page.OnGroupBid();
    EXPECT_EQ(host.placed, std::vector<CAuctionItem*>{a});
    EXPECT_EQ(redrawn, std::vector<CAuctionItem*>{a});
    EXPECT_TRUE(Find<QPushButton>(page, "1421")->isEnabled());  // reloaded: now a pending bid
}

TEST_F(GroupDialogs, DeleteDialogOffersWhatTheGroupAllows) {
    CDlgDeleteGroup missing(99, nullptr, &m);
    EXPECT_FALSE(missing.OnInitDialog());

    CGroupItem* empty = GetGroupManager().AddGroup();
    empty->name = "Empty";
    CDlgDeleteGroup onlyGroup(empty->id, nullptr, &m);
    ASSERT_TRUE(onlyGroup.OnInitDialog());
    EXPECT_FALSE(Find<QRadioButton>(onlyGroup, "1279")->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(onlyGroup, "1275")->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(onlyGroup, "1274")->isChecked());
    EXPECT_TRUE(Find<QLabel>(onlyGroup, "1278")->isHidden());

    CGroupItem* full = GetGroupManager().AddGroup();
    full->name = "Watches";
    Add("400000000003", full->id, true);
    CDlgDeleteGroup dlg(full->id, nullptr, &m);
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.windowTitle(), "Delete Group (Watches)?");
    EXPECT_EQ(Find<QLabel>(dlg, "1186")->text(),
              "Are you sure you want to delete group (Watches) or auctions in group?");
    EXPECT_TRUE(Find<QRadioButton>(dlg, "1275")->isEnabled());
    EXPECT_FALSE(Find<QLabel>(dlg, "1278")->isHidden());
    qv::test::SaveScreenshot(dlg, "DeleteGroupDialog");
    Find<QRadioButton>(dlg, "1275")->setChecked(true);
    QSignalSpy freed(&dlg, &CDlgDeleteGroup::groupAboutToBeFreed);
    dlg.OnOK();
    ASSERT_EQ(freed.count(), 1);
    EXPECT_EQ(freed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(GetGroupManager().FindById(2), nullptr);
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_TRUE(dlg.DeletedGroup() && dlg.DeletedAuctions());
}

TEST_F(GroupDialogs, ThePanesRunnerDeletesAndTellsBeforeTheGroupGoes) {
    CGroupItem* g = GetGroupManager().AddGroup();
    g->name = "Old";
    SetManagerAuctions(&m);
    CGroupDialogs dialogs;
    std::vector<int> freed;
    dialogs.groupAboutToBeFreed = [&](int id) {
        EXPECT_NE(GetGroupManager().FindById(id), nullptr);
        freed.push_back(id);
    };
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CDlgDeleteGroup*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->OnOK();
    });
    bool deleted = false;
    EXPECT_TRUE(dialogs.DeleteGroup(g->id, nullptr, &deleted));
    SetManagerAuctions(nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(freed, std::vector<int>{1});
    EXPECT_EQ(GetGroupManager().GetSize(), 0);
    // No such group: the dialog ends at once and nothing is deleted.
    EXPECT_FALSE(dialogs.DeleteGroup(42, nullptr, &deleted));
    EXPECT_FALSE(deleted);
}

}  // namespace
