// A bid group of three auctions with a win limit of one gets its bids
// through the multiple bid dialog; the whole headless program snipes against
// the fake eBay on the fake clock: the first snipe wins and the engine
// cancels the other two before they are ever posted.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "controls/XrNumericEdit.h"
#include "core/Values.h"
#include "dialogs/DlgMultipleBid.h"
#include "engine/ProgramHarness.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnSet.h"
#include "mainwindow/GroupView.h"
#include "support/QtTestSupport.h"

namespace {

// The program's host, but every question answered Yes and the harness's account.
class YesHost : public MultipleBidHost {
public:
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
    void Message(QWidget*, const QString& text) override { messages.push_back(text.toStdString()); }
    std::vector<Account> Accounts() override {
        return {{ProgramHarness::kAccount, ProgramHarness::kPassword, true}};
    }
    std::vector<std::string> messages;
};

TEST(GroupBidE2E, WinLimitOneWinsOnceAndTheRestAreNeverPosted) {
    qv::test::EnsureQApplication();
    ProgramHarness program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));

    CGroupItem* group = GetGroupManager().AddGroup();
    group->name = "Trio";
    group->winningLimit = 1;
    const char* numbers[] = {"160000000001", "160000000002", "160000000003"};
    std::vector<CAuctionItem*> members;
    for (int i = 0; i < 3; ++i) {
        CAuctionItem* a = program.AddAuction(numbers[i], 120 + 120 * i);
        ASSERT_NE(a, nullptr);
        a->SetBidGroup(group->id, 1);
        members.push_back(a);
    }
    ASSERT_TRUE(program.SecondsUntil(
        [&] {
            for (const char* n : numbers)
                if (program.site.RequestsTo(std::string("/itm/-/") + n).size() != 1)
                    return false;
            return true;
        },
        5));

    YesHost host;
    CDlgMultipleBid dlg(members, 0, nullptr, &host);
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.findChild<QLineEdit*>("1080")->setText("0");
    dlg.findChild<QLineEdit*>("1001")->setText("5");
    dlg.findChild<CXrNumericEdit*>("1017")->SetCents(1500);
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), QDialog::Accepted) << (host.messages.empty() ? "" : host.messages[0]);
    for (CAuctionItem* a : members) EXPECT_EQ(a->bidType, BIDTYPE_SNIPE);

    ASSERT_TRUE(program.SecondsUntil([&] { return ProgramHarness::State(members[0]) == STATE_WON; }, 200));
    // The other two are cancelled by the group's limit and never posted.
    program.SecondsUntil([&] { return ProgramHarness::State(members[2]) & STATE_BIT_CLOSED; }, 400);
    EXPECT_EQ(program.routes.BidPosts().size(), 1u);
    EXPECT_EQ(program.routes.BidPostsFor(numbers[0]).size(), 1u);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(numbers[i]);
        EXPECT_TRUE(program.routes.BidPostsFor(numbers[i]).empty());
        EXPECT_NE(members[i]->bidType, BIDTYPE_SNIPE);
        EXPECT_EQ(members[i]->keptResult, CANCEL_GROUP_LIMIT);
    }

    // The groups pane shows the group with its three auctions, and choosing it
    // leaves the grid with those three rows, the first won.
    CGridHeaderManager columns;
    columns.LoadSettings();
    CAuctionListGtrl grid;
    grid.resize(600, 200);
    grid.Initialise(nullptr, program.auctions.get(), &columns);
    ViewFilter all;
    all.mask = 1;
    all.viewId = VIEW_ALL;
    grid.ApplyViewFilter(all);
    CGroupViewDialog pane;
    pane.SetGrid(&grid);
    GetGroupManager().RecountItems();
    pane.SelectGroup(group->id, true);
    EXPECT_EQ(pane.ButtonText(), "Trio (3)");
    ASSERT_EQ(grid.ViewList().size(), 3u);
    for (CAuctionItem* a : grid.ViewList()) EXPECT_EQ(a->bidGroup, group->id);
    EXPECT_EQ(ProgramHarness::State(members[0]), STATE_WON);
    program.Stop();
    GetGroupManager().DeleteAllObjects();
}

// An auction added while its page drops the connection was never read, though
// the add stamped its update time: Group Bid takes it into no bid, alone it is
// refused as not read, and beside a read auction only that one takes the bid.
TEST(GroupBidE2E, AnAuctionWhoseFirstReadFailedTakesNoBid) {
    qv::test::EnsureQApplication();
    ProgramHarness program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.SecondsUntil([&] { return program.queue->IsReady(); }, 5));

    const std::string dropped = "160000000012";
    fakes::Fault fault;
    fault.pathRegex = "/itm/(-/)?" + dropped;
    fault.closeConnection = true;
    program.site.AddFault(fault);
    CAuctionItem* read = program.AddAuction("160000000011", 600);
    CAuctionItem* unread = program.AddAuction(dropped, 600);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(unread, nullptr);
    ASSERT_TRUE(program.SecondsUntil(
        [&] {
            ItemLockScope lock(read, 1);
            return read->GetCurrencyId() != 0 && program.site.FaultsApplied() >= 1;
        },
        10));
    ASSERT_TRUE(program.Second());  // the failed read is handled
    {
        ItemLockScope lock(unread, 1);
        ASSERT_EQ(unread->GetCurrencyId(), 0);
        ASSERT_EQ(unread->endTime, AuctionFarTime());
        ASSERT_TRUE(IsTimeSet(unread->lastUpdate)) << "the add stamps its update time";
    }

    YesHost alone;
    std::vector<CAuctionItem*> justUnread{unread};
    CDlgMultipleBid refused(justUnread, 0, nullptr, &alone);
    EXPECT_FALSE(refused.OnInitDialog());
    EXPECT_EQ(alone.messages, std::vector<std::string>{
                                  "Can not place multiple bids on auctions that were not read from eBay."});

    YesHost host;
    std::vector<CAuctionItem*> both{read, unread};
    CDlgMultipleBid dlg(both, 0, nullptr, &host);
    ASSERT_TRUE(dlg.OnInitDialog()) << (host.messages.empty() ? "" : host.messages[0]);
    dlg.findChild<CXrNumericEdit*>("1017")->SetCents(1500);
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), QDialog::Accepted) << (host.messages.empty() ? "" : host.messages[0]);
    EXPECT_EQ(read->bidType, BIDTYPE_SNIPE);
    EXPECT_EQ(unread->bidType, BIDTYPE_NONE);
    EXPECT_EQ(unread->maxBid, 0);
    program.Stop();
}

}  // namespace
