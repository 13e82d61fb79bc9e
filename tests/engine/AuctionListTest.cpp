// Deleting, restoring and purging auctions; the list queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScanHarness.h"
#include "core/MainWindowServices.h"
#include "engine/AuctionEngineBridge.h"
#include "platform/MessageTarget.h"

namespace {

// Each test runs a manager on a fake scan clock with a stub queue that records requests. t0 is the
// clock's time at setup. TearDown frees every item still held by the manager.
class AuctionList : public ::testing::Test {
protected:
    void SetUp() override {
        m.SetQueue(&q);
        t0 = sc.Now();
    }
    void TearDown() override { m.RemoveAllItems(true); }

    ScanClock sc;
    CManagerAuctions m;
    StubQueue q;
    CTime t0;
};

TEST_F(AuctionList, DeletedAuctionsArePurgedOnlyAfterSixWholeMinutes) {
    const int64_t days = m.Options().deletedItemsDays;
    // "old" lies 10 seconds beyond the kept days and "recent" one hour back, so only "old" is due
    // once the wait is over.
    CAuctionItem* old = AddAuction(m, "170000000001", t0 - days * 86400 - 10);
    CAuctionItem* recent = AddAuction(m, "170000000002", t0 - 3600);
    CQVArray both;
    both.Add(old);
    both.Add(recent);
    // Deleting moves both out of the main list into the deleted list, marks them deleted and
    // queues one DELETE_ITEM request for each.
    EXPECT_EQ(m.DeleteItems(0, both, 0, 0, false, false), 2);
    EXPECT_EQ(m.GetCount(), 0);
    EXPECT_EQ(m.DeletedList().GetSize(), 2);
    EXPECT_TRUE(old->state & STATE_BIT_DELETED);
    EXPECT_EQ(q.Of(old, DELETE_ITEM).size(), 1u);

    // 359 seconds after deletion nothing is purged; one more second, 360 s, makes "old" due.
    sc.clock.Advance((5 * 60 + 59) * 1000LL);
    EXPECT_EQ(m.DeleteDeletedItems(), 0);
    sc.clock.Advance(1000);
    EXPECT_EQ(m.DeleteDeletedItems(), 1);  // the recent one is kept for its days
    ASSERT_EQ(m.DeletedList().GetSize(), 1);
    EXPECT_EQ(m.DeletedList().GetAt(0), recent);

    // The removed list waits the same six minutes.
    CQVArray one(recent, false);
    // Passing true moves the auction from the deleted list to the removed list, and its six
    // minutes start again from now.
    m.DeleteItems(0, one, 0, 0, true, false);
    EXPECT_EQ(m.DeletedList().GetSize(), 0);
    ASSERT_EQ(m.RemovedList().GetSize(), 1);
    EXPECT_TRUE(recent->state & STATE_BIT_REMOVED);
    sc.clock.Advance((5 * 60 + 59) * 1000LL);
    m.DeleteRemovedItems();
    EXPECT_EQ(m.RemovedList().GetSize(), 1);
    sc.clock.Advance(1000);
    m.DeleteRemovedItems();
    EXPECT_EQ(m.RemovedList().GetSize(), 0);
}

// The item numbers of a GC_REMOVE_ITEMS send, read from the records while the
// send lasts (a record already freed would be caught by the sanitizer build).
std::vector<std::string> NumbersOf(const qv::Message& message) {
    std::vector<std::string> numbers;
    if (message.msg != MSG_GRID_COMMAND || message.wParam != GC_REMOVE_ITEMS)
        return numbers;
    for (CObject* o : *reinterpret_cast<const CQVArray*>(message.lParam))
        numbers.emplace_back(static_cast<CAuctionItem*>(o)->itemNumber.str());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// A window that is gone: every send fails.
class GoneTarget : public qv::MessageTarget {
public:
    bool PostMessage(uint32_t, qv::WPARAM, qv::LPARAM) override { return false; }
    bool SendMessage(uint32_t, qv::WPARAM, qv::LPARAM, int64_t, qv::LRESULT*) override {
        ++sends;
        return false;
    }
    int sends = 0;
};

TEST_F(AuctionList, PurgeTellsTheGridTheExactAuctionsBeforeFreeingThem) {
    const int64_t days = m.Options().deletedItemsDays;
    // a and b are past the kept days, young is only an hour old, and gone goes to the removed
    // list, which is purged on time alone.
    CAuctionItem* a = AddAuction(m, "171000000001", t0 - days * 86400 - 10);
    CAuctionItem* b = AddAuction(m, "171000000002", t0 - days * 86400 - 10);
    CAuctionItem* young = AddAuction(m, "171000000003", t0 - 3600);
    CAuctionItem* gone = AddAuction(m, "171000000004", t0 + 3600);
    CQVArray deleted;
    for (CAuctionItem* x : {a, b, young}) deleted.Add(x);
    m.DeleteItems(0, deleted, 0, 0, false, false);
    CQVArray removed(gone, false);
    m.DeleteItems(0, removed, 0, 0, true, false);
    sc.clock.Advance(6 * 60 * 1000LL);

    qv::RecordingTarget grid;
    std::vector<std::vector<std::string>> told;
    grid.SetReply([&](const qv::Message& message) -> qv::LRESULT {
        told.push_back(NumbersOf(message));
        return 1;
    });
    m.SetGridWnd(&grid);
    // The deleted pass names exactly a and b to the grid and frees two; young stays in the deleted
    // list.
    EXPECT_EQ(m.DeleteDeletedItems(), 2);
    m.DeleteRemovedItems();
    const std::vector<std::vector<std::string>> expected = {{"171000000001", "171000000002"},
                                                            {"171000000004"}};
    EXPECT_EQ(told, expected);
    ASSERT_EQ(m.DeletedList().GetSize(), 1);
    EXPECT_EQ(m.DeletedList().GetAt(0), young);
    EXPECT_EQ(m.RemovedList().GetSize(), 0);

    // Nothing due: the grid is not bothered.
    EXPECT_EQ(m.DeleteDeletedItems(), 0);
    m.DeleteRemovedItems();
    // Still two sends: passes with nothing due send no message.
    EXPECT_EQ(told.size(), 2u);
    m.SetGridWnd(nullptr);
}

TEST_F(AuctionList, PurgeKeepsTheRecordsWhileTheGridHasNotLetThemGo) {
    const int64_t days = m.Options().deletedItemsDays;
    GoneTarget closedWindow;
    // A recording target with no reply set answers 0.
    qv::RecordingTarget unhandled;  // answers 0: the rows were not dropped
    struct {
        const char* name;
        qv::MessageTarget* grid;
    } cases[] = {{"send fails", &closedWindow}, {"not handled", &unhandled}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAuctionItem* a = AddAuction(m, "172000000001", t0 - days * 86400 - 10);
        CAuctionItem* b = AddAuction(m, "172000000002", t0 - days * 86400 - 10);
        CQVArray list;
        list.Add(a);
        list.Add(b);
        m.DeleteItems(0, list, 0, 0, false, false);
        sc.clock.Advance(6 * 60 * 1000LL);

        m.SetGridWnd(c.grid);
        // When the grid does not confirm, the pass frees nothing and returns 0.
        EXPECT_EQ(m.DeleteDeletedItems(), 0);
        // The second pass sends again, which is why the closed window counts two sends.
        EXPECT_EQ(m.DeleteDeletedItems(), 0) << "a later pass offers them again";
        // Still readable: the grid may be painting them.
        EXPECT_STREQ(a->itemNumber, "172000000001");
        EXPECT_EQ(m.DeletedList().GetSize(), 0) << "out of the list, so no new view shows them";

        // The user restores one from the stale row meanwhile: it is in use again.
        CQVArray restore(b, false);
        // b is restored from the pending records, so it returns to the main list and is left out
        // of the next purge.
        m.RestoreDeletedItems(restore);

        // The grid answers at last: only the auction still purged is freed.
        qv::RecordingTarget grid;
        std::vector<std::string> told;
        grid.SetReply([&](const qv::Message& message) -> qv::LRESULT {
            told = NumbersOf(message);
            return 1;
        });
        m.SetGridWnd(&grid);
        // Once the grid answers 1, only a is named and freed; b stays as the one auction in the
        // list.
        EXPECT_EQ(m.DeleteDeletedItems(), 1);
        EXPECT_EQ(told, std::vector<std::string>{"172000000001"});
        ASSERT_EQ(m.GetCount(), 1);
        EXPECT_EQ(m.GetAt(0), b);
        EXPECT_STREQ(b->itemNumber, "172000000002");
        m.SetGridWnd(nullptr);
        // Emptied so the next case starts with no auctions.
        m.RemoveAllItems(true);
    }
    EXPECT_EQ(closedWindow.sends, 2);
}

TEST_F(AuctionList, RecordsTheGridNeverLetGoAreFreedWithTheManager) {
    // The sanitizer build checks the fixture's manager frees the record once, at its end.
    GoneTarget closedWindow;
    m.SetGridWnd(&closedWindow);
    CAuctionItem* a = AddAuction(m, "173000000001", t0);
    CQVArray removed(a, false);
    m.DeleteItems(0, removed, 0, 0, true, false);
    sc.clock.Advance(6 * 60 * 1000LL);
    m.DeleteRemovedItems();
    // One send is refused, the record leaves the removed list, and it is not freed here.
    EXPECT_EQ(closedWindow.sends, 1);
    EXPECT_EQ(m.RemovedList().GetSize(), 0);
    m.SetGridWnd(nullptr);
}

TEST_F(AuctionList, RestoreBringsAuctionsBackFromEitherList) {
    CAuctionItem* a = AddAuction(m, "180000000001", t0 + 600);
    CAuctionItem* b = AddAuction(m, "180000000002", t0 + 600);
    CQVArray first(a, false);
    CQVArray second(b, false);
    m.DeleteItems(0, first, 0, 0, false, false);
    m.DeleteItems(0, second, 0, 0, true, false);
    CQVArray both;
    both.Add(a);
    both.Add(b);
    // One call restores auctions from both lists, sets them open and empties both lists.
    EXPECT_EQ(m.RestoreDeletedItems(both), 2);
    EXPECT_EQ(m.GetCount(), 2);
    EXPECT_EQ(a->state, STATE_OPEN);
    EXPECT_EQ(b->state, STATE_OPEN);
    EXPECT_EQ(m.DeletedList().GetSize(), 0);
    EXPECT_EQ(m.RemovedList().GetSize(), 0);
    // Nothing purged later: the records are back in use.
    sc.clock.Advance(3600 * 1000LL);
    m.DeleteRemovedItems();
    EXPECT_STREQ(b->itemNumber, "180000000002");
}

TEST_F(AuctionList, DailySweepMovesOnlyTheChosenClosedAuctions) {
    // With type 2 only a lost auction older than autoDeleteDays moves. The won auction of the same
    // age and the lost one from a day ago stay.
    m.Options().autoDeleteType = 2;  // lost auctions only
    const int64_t days = m.Options().autoDeleteDays;
    CAuctionItem* lost = AddAuction(m, "190000000001", t0 - days * 86400 - 5);
    lost->state = STATE_LOST;
    CAuctionItem* won = AddAuction(m, "190000000002", t0 - days * 86400 - 5);
    won->state = STATE_WON;
    CAuctionItem* young = AddAuction(m, "190000000003", t0 - 86400);
    young->state = STATE_LOST;
    EXPECT_EQ(m.DeleteOldAuction(true), 1);
    EXPECT_EQ(m.DeletedList().GetSize(), 1);
    EXPECT_EQ(m.DeletedList().GetAt(0), lost);
    // Once a day only.
    EXPECT_EQ(m.DeleteOldAuction(true), 0);
    sc.clock.Advance(1440 * 60 * 1000LL);
    EXPECT_EQ(m.DeleteOldAuction(true), 1);
}

TEST_F(AuctionList, SelectByViewCode) {
    CAuctionItem* open = AddAuction(m, "200000000001", t0 + 600);
    CAuctionItem* pending = AddAuction(m, "200000000002", t0 + 600);
    pending->state = STATE_PENDING_BID;
    pending->bidType = BIDTYPE_SNIPE;
    pending->itemFlags |= IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED;
    CAuctionItem* won = AddAuction(m, "200000000003", t0 - 600);
    won->state = STATE_WON;
    CAuctionItem* selling = AddAuction(m, "200000000004", t0 + 600);
    selling->state = STATE_OPEN_SELLING;
    struct Case {
        int filter;
        std::vector<CAuctionItem*> expected;
    };
    // Results come in the order the auctions were added. Code 1 leaves out only the won auction,
    // and VIEW_NO_BID leaves out the pending snipe.
    const Case cases[] = {{1, {open, pending, selling}},
                          {4096, {won}},
                          {VIEW_PENDING_BIDS, {pending}},
                          {VIEW_NO_BID, {open, selling}},
                          {VIEW_OWN_LISTINGS, {selling}},
                          {VIEW_ALL, {open, pending, won, selling}},
                          {STATE_WON, {won}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        CQVArray out;
        int webPending = 0;
        int webMarked = 0;
        m.SelectItems(out, c.filter, 0, 0, nullptr, false, &webPending, &webMarked);
        std::vector<CAuctionItem*> got;
        for (CObject* o : out) got.push_back(static_cast<CAuctionItem*>(o));
        EXPECT_EQ(got, c.expected);
        const bool hasPending = std::find(got.begin(), got.end(), pending) != got.end();
        // The pending snipe has both web flags, so each counter is 1 exactly when that auction is
        // selected.
        EXPECT_EQ(webPending, hasPending ? 1 : 0);
        EXPECT_EQ(webMarked, hasPending ? 1 : 0);
    }
}

TEST_F(AuctionList, NextSnipeTime) {
    CTime when;
    // With no snipes the call returns 0 and sets the far time.
    EXPECT_EQ(m.GetNextSnipeTime(nullptr, &when, nullptr), 0);
    EXPECT_EQ(when, AuctionFarTime());
    CAuctionItem* a = AddAuction(m, "210000000001", t0 + 600);
    CAuctionItem* b = AddAuction(m, "210000000002", t0 + 300);
    for (CAuctionItem* x : {a, b})
        m.PlaceBid(x, BIDTYPE_SNIPE, 0, 5000, 1, 10, "buyer", "", true, false, false);
    CAuctionItem* next = nullptr;
    // Each snipe is due 10 seconds before its time: b at 300 s gives 290, and with b excluded, a
    // at 600 s gives 590.
    EXPECT_EQ(m.GetNextSnipeTime(nullptr, &when, &next), 290);
    EXPECT_EQ(next, b);
    CQVArray exclude(b, false);
    EXPECT_EQ(m.GetNextSnipeTime(&exclude, &when, &next), 590);
    EXPECT_EQ(next, a);
}

TEST_F(AuctionList, RefreshCountdownTexts) {
    CGroupItem* never = GetGroupManager().AddGroup();
    never->name = "Never";
    never->refreshInterval = -1;
    CGroupItem* hourly = GetGroupManager().AddGroup();
    hourly->name = "Hourly";
    hourly->refreshInterval = 3600;
    hourly->timeStamp = t0 - 3600;
    std::string text;
    // No group name gives 29:59, and an interval of -1 gives --:--.
    m.GetRefreshCountdownText(nullptr, text);
    EXPECT_EQ(text, "29:59");
    m.GetRefreshCountdownText("Never", text);
    EXPECT_EQ(text, "--:--");
    m.GetRefreshCountdownText("Hourly", text);
    // Stamped a full interval ago, the group is due, so the text reads waiting.
    EXPECT_EQ(text, "waiting");
    hourly->timeStamp = t0 - 3600 + 125;
    m.GetRefreshCountdownText("Hourly", text);
    // With 125 seconds left of the 3600, the text reads 2:05, minutes and seconds.
    EXPECT_EQ(text, "2:05");
    GetGroupManager().DeleteAllObjects();
}

TEST_F(AuctionList, PicturesThatAreMissingSmallOrErrorPagesAreFetchedAgain) {
    const std::string folder = ::testing::TempDir() + "/qv-list-pictures";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    GetAuctionServices().pictureFolder = [folder] { return folder; };
    struct Case {
        const char* number;
        std::string content;  // empty: no file
        bool fetched;
        bool kept;
    };
    // No file, or a 150-byte file, is fetched again; the small file is kept. A 5000-byte file with
    // an Error title is fetched and deleted. A plain 5000-byte file is neither fetched nor
    // touched.
    const Case cases[] = {{"230000000001", "", true, false},
                          {"230000000002", std::string(150, 'x'), true, true},
                          {"230000000003", "<title>Error</title>" + std::string(5000, 'x'), true, false},
                          {"230000000004", std::string(5000, 'x'), false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        CAuctionItem* a = AddAuction(m, c.number, t0 + 600);
        const std::string file = folder + "/" + c.number;
        if (!c.content.empty())
            std::ofstream(file, std::ios::binary) << c.content;
        m.CheckItemPicture(a, nullptr);
        EXPECT_EQ(q.Of(a, GET_ITEM_IMAGE).size(), c.fetched ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(file), c.kept);
        // Not again within the minute after an attempt.
        q.requests.clear();
        m.CheckItemPicture(a, nullptr);
        EXPECT_TRUE(q.requests.empty());
    }
}

TEST_F(AuctionList, EndingSoonAlertsOncePerAuctionAfterTheTwentiethCycle) {
    std::vector<std::pair<int, std::string>> alerts;
    // Every kind reads as on, and each built alert is recorded as kind and item number.
    m.Hooks().alertSetting = [](int, const CAuctionItem*) { return 1; };
    m.Hooks().buildAlert = [&](int kind, CAuctionItem* a) {
        alerts.emplace_back(kind, a->itemNumber.str());
        return 1;
    };
    CAuctionItem* bidding = AddAuction(m, "240000000001", t0 + 300);
    m.PlaceBid(bidding, BIDTYPE_SNIPE, 0, 5000, 1, 5, "buyer", "", true, false, false);
    CAuctionItem* flagged = AddAuction(m, "240000000002", t0 + 300);
    flagged->flagMark = 3;
    CAuctionItem* noBids = AddAuction(m, "240000000003", t0 + 300);
    noBids->bidCount = 0;
    CAuctionItem* watched = AddAuction(m, "240000000004", t0 + 300);
    AddAuction(m, "240000000005", t0 + 3000);  // not ending soon
    AuctionTickState tick;
    tick.cycleCount = 20;
    // Cycle 20 raises nothing; cycle 21 raises the alerts, and running it twice still gives one
    // alert per auction.
    m.OnCycle(&tick);
    EXPECT_TRUE(alerts.empty());
    tick.cycleCount = 21;
    m.OnCycle(&tick);
    m.OnCycle(&tick);
    using A = std::pair<int, std::string>;
    // The kind follows the auction: 6 with a snipe bid, 12 flagged, 8 without bids, 7 for the
    // plain one. The one ending in 3000 s gets none.
    EXPECT_EQ(alerts, (std::vector<A>{{6, bidding->itemNumber.str()},
                                      {12, flagged->itemNumber.str()},
                                      {8, noBids->itemNumber.str()},
                                      {7, watched->itemNumber.str()}}));
}

TEST_F(AuctionList, DeletingAnAuctionThatAConditionalBidNamesAsksFirst) {
    CAuctionItem* target = AddAuction(m, "250000000001", t0 + 600);
    CAuctionItem* conditional = AddAuction(m, "250000000002", t0 + 900);
    conditional->SetConditionalBid(COND_IF_WON, target->itemNumber, 1);
    int asked = 0;
    // The hook refuses only a question titled "Warning", so deleting the auction the conditional
    // bid names is refused after one question.
    m.Hooks().ask = [](const std::string&, const std::string& title) { return title != "Warning"; };
    CQVArray one(target, false);
    EXPECT_FALSE(m.ConfirmDeleteConditional(one, &asked));
    EXPECT_EQ(asked, 1);
    CQVArray other(conditional, false);
    // Deleting the conditional auction itself asks nothing and is allowed.
    EXPECT_TRUE(m.ConfirmDeleteConditional(other, &asked));
    EXPECT_EQ(asked, 0);
}

}  // namespace

// The engine offers the sweeps every second while no bid is near; the deleted
// list is purged once a day (and says so in the log once), the removed list
// every five minutes.
TEST(AuctionListSweeps, EngineSweepsRunOnTheirOwnGates) {
    ScanClock sc;
    CManagerAuctions m;
    StubQueue q;
    m.SetQueue(&q);
    int deletedLines = 0;
    m.Hooks().log = [&](int, int, int, const CAuctionItem*, const std::string& text, bool) {
        if (text.find("Automatically delete auctions after") != std::string::npos)
            ++deletedLines;
    };
    const CTime t0 = sc.Now();
    CAuctionItem* removed = AddAuction(m, "173000000001", t0 - 3600);
    CQVArray one(removed, false);
    m.DeleteItems(0, one, 0, 0, true, false);

    // The first sweep writes the deleted-list line once.
    RunDeletionSweeps(m, true, false);
    EXPECT_EQ(deletedLines, 1);
    int purgedAt = -1;
    for (int second = 1; second <= 3600; ++second) {
        sc.clock.Advance(1000);
        RunDeletionSweeps(m, true, false);
        if (purgedAt < 0 && m.RemovedList().GetSize() == 0)
            purgedAt = second;
    }
    EXPECT_EQ(deletedLines, 1) << "no second line within the hour";
    // Removed six whole minutes ago is due; the sweep after it runs at most five minutes later.
    EXPECT_GE(purgedAt, 360);
    EXPECT_LE(purgedAt, 360 + 301);

    // Brings the total to exactly 86400 s since the first sweep; only one second more lets the
    // second line appear.
    sc.clock.Advance((86400 - 3600) * 1000LL);
    RunDeletionSweeps(m, true, false);
    EXPECT_EQ(deletedLines, 1) << "exactly a day is not more than a day";
    sc.clock.Advance(1000);
    RunDeletionSweeps(m, true, false);
    EXPECT_EQ(deletedLines, 2);
    m.RemoveAllItems(true);
}
