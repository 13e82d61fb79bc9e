// The bid groups pane over a real grid: choosing a group filters the grid,
// the commands act on the selected auction's group, and the button face
// follows the selection and a deleted group.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <memory>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/QVArray.h"
#include "core/SettingsStore.h"
#include "core/TempHome.h"
#include "engine/ManagerAuctions.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnSet.h"
#include "dialogs/GroupDialogsHost.h"
#include "mainwindow/GroupView.h"
#include "support/QtTestSupport.h"

namespace {

// Test double for the group dialogs. It records each group id it is asked to edit or delete and
// answers EditGroup with editAnswer. A delete removes the group only when deleteGroup is set and a
// pane is attached.
class RecordingDialogs : public IGroupDialogs {
public:
    int EditGroup(int groupId, QWidget*) override {
        edits.push_back(groupId);
        return editAnswer;
    }
    // Always returns true. *groupDeleted tells the caller whether the group itself went, or only
    // the request was recorded.
    bool DeleteGroup(int groupId, QWidget*, bool* groupDeleted) override {
        deletes.push_back(groupId);
        *groupDeleted = deleteGroup;
        // The pane hears GroupFreed while the group is still in the group manager; only after that
        // is it removed and deleted.
        if (deleteGroup && pane) {
            pane->GroupFreed(groupId);
            CGroupItem* g = GetGroupManager().FindById(groupId);
            GetGroupManager().RemoveItem(g);
            delete g;
        }
        return true;
    }
    CGroupViewDialog* pane = nullptr;
    int editAnswer = 0;
    bool deleteGroup = false;
    std::vector<int> edits, deletes;
};

// Builds two groups, Cameras and Lamps, which the tests use as ids 1 and 2, plus four open
// auctions over a real grid. The pane, button and recording dialogs are wired together.
class GroupViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<CManagerAuctions>();
        columns.LoadSettings();
        CGroupItem* cameras = GetGroupManager().AddGroup();
        cameras->name = "Cameras";
        cameras->colour = 0x0000ff;
        CGroupItem* lamps = GetGroupManager().AddGroup();
        lamps->name = "Lamps";
        // Auctions 0 and 1 go to group 1, auction 2 to group 2 and auction 3 to none (0). The
        // faces therefore read "Cameras (2)" and "Lamps (1)".
        const int groups[] = {1, 1, 2, 0};
        for (int i = 0; i < 4; ++i) {
            auto* a = new CAuctionItem();
            // Gives distinct item numbers 500000000 to 500000003.
            a->SetItemNumber(std::to_string(500000000 + i).c_str());
            a->SetTitle("Lot");
            a->state = STATE_OPEN;
            a->bidGroup = groups[i];
            // End times fall one to four hours ahead, one hour apart.
            a->endTime = CTime::GetCurrentTime() + 3600 * (i + 1);
            manager->Add(a);
        }
        grid.resize(600, 200);
        grid.Initialise(nullptr, manager.get(), &columns);
        // Starts with a view filter that lists all four auctions, so a group choice visibly
        // narrows the grid.
        ViewFilter all;
        all.mask = 1;
        all.viewId = VIEW_ALL;
        grid.ApplyViewFilter(all);
        button.resize(180, 24);
        pane.SetGrid(&grid);
        pane.SetGroupDialogs(&dialogs);
        // The back-pointer lets a recorded delete call GroupFreed on this pane.
        dialogs.pane = &pane;
        // Wires the button and the pane to each other, both at index 0.
        button.SetDropDown(&pane, 0);
        pane.SetOwnerButton(&button, 0);
    }
    // Clears the global group manager so the next test adds its groups into an empty one.
    void TearDown() override {
        pane.hide();
        manager->RemoveAllItems(true);
        GetGroupManager().DeleteAllObjects();
    }

    // Declared first, so the QApplication exists before any widget member is constructed; members
    // are built in declaration order.
    struct QtApp {
        QtApp() { qv::test::EnsureQApplication(); }
    } app;
    TempHome home;
    CGlobals globals;
    std::unique_ptr<CManagerAuctions> manager;
    CGridHeaderManager columns;
    CAuctionListGtrl grid;
    CBtnDlgView button;
    RecordingDialogs dialogs;
    CGroupViewDialog pane;
};

TEST_F(GroupViewTest, ChoosingAGroupFiltersTheGrid) {
    EXPECT_EQ(grid.ViewList().size(), 4u);
    EXPECT_EQ(pane.ButtonText(), "Bid groups");
    pane.ShowPanelAt(QRect(0, 0, 180, 24));
    ASSERT_EQ(pane.List()->count(), 2);
    EXPECT_EQ(pane.List()->item(0)->text(), "Cameras (2)");
    // Button 1612 edits the selected auction's group. With no auction selected it is disabled.
    EXPECT_FALSE(pane.findChild<QToolButton*>("1612")->isEnabled());
    qv::test::SaveScreenshot(pane, "GroupViewPane");
    // Selecting a row closes the panel and restricts the grid to group 2, which holds one auction.
    pane.List()->item(1)->setSelected(true);  // "Lamps"
    EXPECT_TRUE(pane.isHidden());
    EXPECT_EQ(pane.SelectedGroup(), 2);
    EXPECT_EQ(grid.CurrentViewFilter().groupId, 2);
    EXPECT_EQ(grid.ViewList().size(), 1u);
    EXPECT_EQ(button.SplitX(), CGroupViewDialog::kSplitWidth);
    EXPECT_EQ(pane.ButtonText(), "Lamps (1)");
    qv::test::SaveScreenshot(button, "GroupViewButton");

    // GVC_SELECT_GROUP_FIRST plus 1 picks group 1, whose two auctions show. GVC_SELECT_GROUP_FIRST
    // itself sets groupId -1.
    pane.OnCommand(GVC_SELECT_GROUP_FIRST + 1);
    EXPECT_EQ(grid.ViewList().size(), 2u);
    pane.OnCommand(GVC_SELECT_GROUP_FIRST);  // the right click lifts the restriction
    EXPECT_EQ(grid.CurrentViewFilter().groupId, -1);
    EXPECT_EQ(grid.ViewList().size(), 4u);
    EXPECT_EQ(pane.ButtonText(), "Bid groups");
}

TEST_F(GroupViewTest, CommandsActOnTheSelectedAuctionsGroup) {
    // Index 2 is the one auction in group 2.
    grid.SelectRowOfItem(static_cast<CAuctionItem*>(manager->GetAt(2)));  // in "Lamps"
    pane.ShowPanelAt(QRect(0, 0, 180, 24));
    EXPECT_EQ(pane.SelectionGroup(), 2);
    EXPECT_TRUE(pane.findChild<QToolButton*>("1612")->isEnabled());
    EXPECT_TRUE(pane.findChild<QToolButton*>("1611")->isEnabled());
    // The click passes the selection's group, 2, to EditGroup and closes the panel.
    pane.findChild<QToolButton*>("1612")->click();
    EXPECT_EQ(dialogs.edits, std::vector<int>{2});
    EXPECT_TRUE(pane.isHidden());

    dialogs.editAnswer = 3;
    // A new group is edited as id 0, and the command returns the dialog's answer, 3.
    EXPECT_EQ(pane.HandleGroupCommand(GVC_NEW_GROUP, 0), 3);
    EXPECT_EQ(dialogs.edits.back(), 0);
}

TEST_F(GroupViewTest, DeletingTheSelectedGroupClearsTheSelection) {
    pane.SelectGroup(1, true);
    EXPECT_EQ(grid.ViewList().size(), 2u);
    dialogs.deleteGroup = false;  // only its auctions: the filter is sent again
    // With deleteGroup false the group survives, so the selection stays 1.
    pane.OnCommand(GVC_DELETE_GROUP);
    EXPECT_EQ(pane.SelectedGroup(), 1);
    dialogs.deleteGroup = true;
    // This time GroupFreed runs, which clears the selection to 0, resets the face and shows all
    // four auctions again.
    pane.OnCommand(GVC_DELETE_GROUP);
    EXPECT_EQ(dialogs.deletes, (std::vector<int>{1, 1}));
    EXPECT_EQ(pane.SelectedGroup(), 0);
    EXPECT_EQ(pane.ButtonText(), "Bid groups");
    EXPECT_EQ(grid.ViewList().size(), 4u);
}

TEST_F(GroupViewTest, AGroupGoneElsewhereLeavesAnEmptyFaceAndTheChoiceIsRemembered) {
    pane.SelectGroup(2, false);
    // Five null entries give "(5)": the face's count comes from the vector's size.
    std::vector<CAuctionItem*> counted(5, nullptr);
    pane.SetGroupCount(counted);
    EXPECT_EQ(pane.ButtonText(), "Lamps (5)");
    CGroupItem* g = GetGroupManager().FindById(2);
    GetGroupManager().RemoveItem(g);
    delete g;
    // The group is removed without GroupFreed, and the face turns empty rather than naming a
    // missing group.
    EXPECT_EQ(pane.ButtonText(), "");
    pane.SetGroupCount({});
    EXPECT_EQ(pane.ButtonText(), "");
    {
        // This second pane, bound to the same button, selects group 1. The stored setting is read
        // only after it is destroyed at the block's end.
        CGroupViewDialog another;
        another.SetOwnerButton(&button, 0);
        another.SelectGroup(1, false);
    }
    EXPECT_EQ(ReadSettingInt(CGroupViewDialog::kSection, "LastSelectedGroup", 0), 1);
    // Sets the button's drop-down back to the fixture's pane after the block's pane used the same
    // button.
    button.SetDropDown(&pane, 0);
}

}  // namespace
