// The auction grid window over fixture auctions: rows appear, the countdown
// refreshes only its cells, a won auction changes colour, removed auctions'
// rows go, pictures show in picture view, and hostile titles draw safely.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/AuctionItem.h"
#include "core/ControlServices.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/TempHome.h"
#include "engine/ManagerAuctions.h"
#include "engine/RequestTypes.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnSet.h"
#include "support/QtTestSupport.h"

namespace {

// Accepts every request and records its type and priority; the other queries report no queued or
// grouped bids.
class RecordingQueue : public IAuctionRequestQueue {
public:
    bool AddRequest(int, int type, CAuctionItem*, qv::MessageTarget*, int priority, int, int, int, int,
                    const std::vector<RequestLink>&, uint64_t) override {
        requests.emplace_back(type, priority);
        return true;
    }
    bool IsBidQueued(CAuctionItem*, int) override { return false; }
    int CountGroupBidRequests(int, CAuctionItem*) override { return 0; }
    int DropBidRequests(CAuctionItem*) override { return 0; }
    std::vector<std::pair<int, int>> requests;
};

// Counts the cells the grid asks for.
class CountingGrid : public CAuctionListGtrl {
public:
    // Counts each cell request before passing it on, so a test can see how many cells one repaint
    // filled.
    void OnGetItemInfo(CGridItem& cell) override {
        ++fills;
        CAuctionListGtrl::OnGetItemInfo(cell);
    }
    int fills = 0;
};

// Eight auctions numbered 200000000 to 200000007, priced 1000 + 250 * i, alternating between
// outbid and high bidder and ending i + 1 hours from now, each with a picture URL.
class AuctionGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        globals = std::make_unique<CGlobals>();
        manager = std::make_unique<CManagerAuctions>();
        // The queue is set before the grid exists, so every request the grid makes is recorded in
        // queue.requests.
        manager->SetQueue(&queue);
        columns.LoadSettings();
        const char* titles[] = {"Brass pocket watch", "Oak chair",    "Red table lamp",
                                "Vinyl record lot",   "Film camera",  "Silver spoon set",
                                "Old map of Lisbon",  "Tin toy robot"};
        for (int i = 0; i < 8; ++i) {
            auto* a = new CAuctionItem();
            a->SetItemNumber(std::to_string(200000000 + i).c_str());
            a->SetTitle(titles[i]);
            a->currentPrice = 1000 + 250 * i;
            a->bidCount = i;
            a->seller = "seller" + std::to_string(i % 3);
            a->state = i % 2 ? STATE_HIGH_BIDDER : STATE_OUTBID;
            a->endTime = CTime::GetCurrentTime() + 3600 * (i + 1);
            a->pictureUrl = "https://i.ebayimg.com/p.jpg";
            manager->Add(a);
            auctions.push_back(a);
        }
        grid.resize(1000, 360);
        grid.Initialise(nullptr, manager.get(), &columns);
        ViewFilter all;
        all.mask = 1;
        all.viewId = VIEW_ALL;
        grid.ApplyViewFilter(all);
    }
    void TearDown() override { manager->SetGridWnd(nullptr); }
    // Reads a cell back through the grid core the way painting does, which also counts as a fill
    // in CountingGrid.
    CGridItem Cell(int row, int column) {
        CGridItem cell(row, column);
        grid.Core().GetItem(cell);
        return cell;
    }

    // Declared first so a QApplication exists before the later members, the grid widget among
    // them, are constructed in declaration order.
    struct QtApp {
        QtApp() { qv::test::EnsureQApplication(); }
    } app;
    TempHome home;
    std::unique_ptr<CGlobals> globals;
    RecordingQueue queue;
    std::unique_ptr<CManagerAuctions> manager;
    CGridHeaderManager columns;
    std::vector<CAuctionItem*> auctions;
    CountingGrid grid;
};

TEST_F(AuctionGridTest, ShowsTicksChangesColourAndRemovesRows) {
    ASSERT_EQ(grid.GetItemCount(), 8);
    // 6 is the sort column the stored settings give when nothing is stored under this temporary
    // home.
    EXPECT_EQ(grid.Core().SortSubItem(), 6) << "the stored sort column's default";
    grid.show();
    qv::test::SaveScreenshot(grid, "AuctionGrid");
    ASSERT_GT(grid.fills, 0);

    // A warm repaint asks for nothing; the countdown asks only for its own cells.
    grid.fills = 0;
    grid.grab();
    EXPECT_EQ(grid.fills, 0);
    grid.CountdownTick();
    grid.grab();
    EXPECT_GT(grid.fills, 0);
    // The countdown may refetch at most two cells per visible row, with one extra row for a partly
    // shown one.
    EXPECT_LE(grid.fills, 2 * (grid.Core().RowsPerPage(true) + 1));

    // A won auction turns to its status colour once its row is redrawn.
    CAuctionItem* first = grid.AuctionAt(0);
    {
        AuctionReadLock lock(first);
        first->state = STATE_WON;
    }
    grid.RedrawAuction(first);
    // The same background the row-colour table gives a won auction.
    EXPECT_EQ(Cell(0, COL_DESCRIPTION).bkColor, 0x8CFDA3);
    // The engine's redraw command for a list of auctions.
    CQVArray lost;
    for (int row : {1, 3}) {
        AuctionReadLock lock(grid.AuctionAt(row));
        grid.AuctionAt(row)->state = STATE_LOST;
        lost.Add(grid.AuctionAt(row));
    }
    // The array's address travels in the LPARAM, so lost must stay alive for the whole call.
    ASSERT_TRUE(grid.MessageTarget()->SendMessage(MSG_GRID_COMMAND, GC_REDRAW_ITEMS,
                                                  reinterpret_cast<qv::LPARAM>(&lost), 1000, nullptr));
    EXPECT_EQ(Cell(1, COL_DESCRIPTION).bkColor, 0x688AFD);
    EXPECT_EQ(Cell(3, COL_DESCRIPTION).bkColor, 0x688AFD);

    // The engine's remove command takes the rows out while the records still exist.
    CQVArray gone;
    // Removal is by record pointer, not by row; rows 2 and 5 of the sorted grid need not be these
    // auctions.
    gone.Add(auctions[2]);
    gone.Add(auctions[5]);
    qv::LRESULT result = 0;
    ASSERT_TRUE(grid.MessageTarget()->SendMessage(MSG_GRID_COMMAND, GC_REMOVE_ITEMS,
                                                  reinterpret_cast<qv::LPARAM>(&gone), 1000, &result));
    EXPECT_NE(result, 0) << "the purges free the records only on this answer";
    EXPECT_EQ(grid.GetItemCount(), 6);
    // Neither removed record is left in the list the grid shows.
    for (CAuctionItem* a : grid.ShownList()) EXPECT_TRUE(a != auctions[2] && a != auctions[5]);
    grid.grab();
}

TEST_F(AuctionGridTest, EnginePurgeDropsTheRowsBeforeTheRecordsAreFreed) {
    // Deleted long ago while the grid still shows them (no remove command was
    // sent): the engine thread's purge must take the rows out first.
    CQVArray old;
    old.Add(auctions[1]);
    old.Add(auctions[6]);
    // After DeleteItems the records stay listed in the grid; the end and deletion times below make
    // DeleteDeletedItems count both as ready to free.
    manager->DeleteItems(0, old, 0, 0, false, false);
    for (CAuctionItem* a : {auctions[1], auctions[6]}) {
        a->endTime = CTime::GetCurrentTime() - 400 * 86400;
        a->deletionTime = CTime::GetCurrentTime() - 3600;
    }
    ASSERT_EQ(grid.GetItemCount(), 8);
    // -1 means the engine thread has not returned yet.
    std::atomic<int> freed{-1};
    std::thread engine([&] { freed = manager->DeleteDeletedItems(); });
    // This thread keeps running Qt events for up to 500 × 10 ms, so work the purge hands to the
    // window's thread can be done while the engine thread waits.
    for (int i = 0; i < 500 && freed < 0; ++i) QTest::qWait(10);
    engine.join();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(grid.GetItemCount(), 6);
    grid.grab();  // paints only live records
}

// ApplyFind returns the number of rows that match, or -1 when the text equals the last find and no
// new search is forced.
TEST_F(AuctionGridTest, FindSortAndSelect) {
    EXPECT_EQ(grid.ApplyFind("lamp"), 1);
    EXPECT_EQ(grid.ApplyFind("lamp"), -1) << "the same text changes nothing";
    EXPECT_EQ(grid.ApplyFind("lamp", true), 1) << "unless asked to search again";
    grid.ClearFind();
    EXPECT_EQ(grid.GetItemCount(), 8);
    EXPECT_EQ(grid.ApplyFind("lamp"), 1) << "a cleared find forgets its text";
    // "o" matches six titles, "Oak chair" included since matching ignores case; only the lamp and
    // the camera lack it.
    EXPECT_EQ(grid.ApplyFind("o"), 6);
    EXPECT_EQ(grid.ApplyFind(""), 8);
    // The first click sorts ascending by description and the second reverses it; both the column
    // and the direction are written to the settings.
    grid.Core().OnHeaderClick(COL_DESCRIPTION, false, 0, 0);
    EXPECT_EQ(grid.AuctionAt(0)->title.str(), "Brass pocket watch");
    grid.Core().OnHeaderClick(COL_DESCRIPTION, false, 0, 0);
    EXPECT_EQ(grid.AuctionAt(0)->title.str(), "Vinyl record lot");
    EXPECT_EQ(ReadSettingInt(CAuctionListGtrl::kSection, "LastSortCol", -1), COL_DESCRIPTION);
    EXPECT_EQ(ReadSettingInt(CAuctionListGtrl::kSection, "LastSortAscending", -1), 0);
    // Selecting by item number and selecting by record reach the same row; an empty number selects
    // nothing.
    EXPECT_EQ(grid.SelectRowByNumber("200000003"), grid.SelectRowOfItem(auctions[3]));
    EXPECT_EQ(grid.SelectRowByNumber(""), -1);
    CQVArray selected;
    EXPECT_EQ(grid.GetSelectedAuctions(selected), 1);
    EXPECT_EQ(selected.GetAt(0), auctions[3]);

    // Keys reach the grid: Down moves the selection, Enter is left to the dialog.
    grid.show();
    grid.setFocus();
    const int before = grid.GetFirstSelectedItem();
    QTest::keyClick(grid.viewport(), Qt::Key_Down);
    EXPECT_EQ(grid.GetFirstSelectedItem(), before + 1);
}

TEST_F(AuctionGridTest, PictureViewWithGoodAndBrokenPictures) {
    const std::string folder = TheGlobals().GetItemDataFolder();
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 8; ++i) {
        // Each picture file is named by its item number; auction 1 gets an HTML error page in
        // place of an image.
        const std::string path = folder + "/" + auctions[i]->itemNumber.str();
        if (i == 1) {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fputs("<html><title>error</title></html>", f);
            std::fclose(f);
            continue;
        }
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 40, 180, 220));
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    }
    const int normal = grid.Core().RowHeight();
    // Picture view triples the row height and puts the picture column first while leaving the sort
    // column as it was.
    grid.SetPictureViewMode(true);
    EXPECT_EQ(grid.Core().RowHeight(), 3 * normal);
    EXPECT_EQ(grid.Core().ColumnPositionToSubItem(0), COL_PICTURE);
    EXPECT_EQ(grid.Core().SortSubItem(), 6) << "the sort marker stays";
    grid.show();
    grid.grab();
    // The files are read off the window's thread; the rows are drawn again as they come in.
    QV_WAIT_UNTIL(grid.Pictures().Pending() == 0, 5000);
    // The broken file was handed to the picture check, which deleted it and asked for a new one.
    QV_WAIT_UNTIL(!std::filesystem::exists(folder + "/" + auctions[1]->itemNumber.str()), 5000);
    // The broken picture led to at least one recorded request for a new copy.
    EXPECT_FALSE(queue.requests.empty());
    qv::test::SaveScreenshot(grid, "AuctionGridPictures");
    grid.SetPictureViewMode(false);
    EXPECT_EQ(grid.Core().RowHeight(), normal);
    EXPECT_FALSE(grid.Core().IsShown(COL_PICTURE));
}

// Loading an auction of a blocked seller drops its row, removes it from the manager and queues one
// delete request at priority 20.
TEST_F(AuctionGridTest, LoadedAuctionOfABlockedSellerIsRemovedOnce) {
    auctions[4]->runtimeFlags |= RF_BLOCKED_SELLER;
    ItemResultRecord record{auctions[4], 0};
    STR_MESSAGE message;
    SendStrMessage(&message, grid.MessageTarget(), UIK_ITEM_LOADED, &record, 0);
    EXPECT_EQ(grid.GetItemCount(), 7);
    EXPECT_EQ(manager->IndexOf(auctions[4]), -1);
    ASSERT_EQ(queue.requests.size(), 1u);
    EXPECT_EQ(queue.requests[0], std::make_pair(static_cast<int>(DELETE_BLOCKED_SELLER_ITEM), 20));
    // RecordingQueue keeps only the type and priority, so the record is freed here.
    delete auctions[4];  // the request owned it
}

// The result notice is logged once even though the message arrives twice, and its code is cleared
// afterwards.
TEST_F(AuctionGridTest, ResultNoticeGoesToTheEventLogOnce) {
    CManagerLog log;
    auctions[6]->SetNotice(206, 1, 1);
    ItemResultRecord record{auctions[6], 206};
    STR_MESSAGE message;
    SendStrMessage(&message, grid.MessageTarget(), UIK_ITEM_RESULT, &record, 0);
    SendStrMessage(&message, grid.MessageTarget(), UIK_ITEM_RESULT, &record, 0);
    int errors = 0;
    // Counts error entries whose sub-code is 206.
    for (CLogItem* entry : log.Entries()) errors += entry->kind == LOG_ERRORS && entry->sub == 206;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(auctions[6]->noticeCode, 0);
}

// A 10000-byte title starting with markup, control characters and multi-byte text, plus notes with
// a direction mark, drawn in both views.
TEST_F(AuctionGridTest, HostileTextsDrawAsPlainText) {
    std::string title(10000, 'x');
    title.replace(0, 40, "<b>bold?</b><img src=x>\x01\x02\t\n\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ");
    {
        AuctionReadLock lock(auctions[0]);
        auctions[0]->SetTitle(title.c_str());
        auctions[0]->SetNotes("\xE2\x80\xAE reversed");
    }
    grid.Refresh();
    grid.show();
    grid.grab();
    const CGridItem cell = Cell(grid.Core().GetFirstSelectedItem() < 0 ? 0 : 0, COL_DESCRIPTION);
    // The cell text is cut to at most 511 UTF-8 bytes and keeps the markup characters as they are.
    EXPECT_LE(cell.text.toUtf8().size(), 511);
    EXPECT_TRUE(cell.text.startsWith("<b>bold?</b>")) << "kept as text, never read as markup";
    grid.SetPictureViewMode(true);
    grid.grab();
}

}  // namespace
