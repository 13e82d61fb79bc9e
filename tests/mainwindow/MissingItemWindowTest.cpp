// Item numbers eBay does not know, over the real main window, the program's
// own engine and the fake eBay: eBay's missing page, or a bare 404 for a
// number just added and never read, takes the number out again and the add
// box says so; for an auction already in the grid, or a record imported with
// the user's snipe or note, only eBay's missing page marks it removed, and a
// bare 404 is a failed reading.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <sstream>
#include <string>

#include "ProgramRunTest.h"
#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/ResultCodes.h"
#include "dialogs/ImportFileReader.h"
#include "engine/ManagerQueue.h"
#include "engine/QVMain.h"
#include "engine/RequestTypes.h"
#include "core/Syncronize.h"
#include "mainwindow/AuctionGridCells.h"
#include "mainwindow/GridColumns.h"
#include "mainwindow/LogPane.h"
#include "mainwindow/ViewList.h"
#include "support/DatLines.h"
#include "support/QtTestSupport.h"

namespace {

class MissingItemWindow : public ProgramRunTest {
protected:
    // What the row of the number shows: its item-number cell's icon and the state in its tip.
    struct Row {
        int icon = -1;
        std::string state;
        std::string title;
        int missingPages = -1;
    };
    static Row Shown(CAuctionListGtrl& grid, const std::string& number) {
        for (int row = 0; row < grid.GetItemCount(); ++row) {
            CAuctionItem* a = grid.AuctionAt(row);
            if (!a || a->itemNumber.str() != number)
                continue;
            CGridItem cell(row, COL_ITEM_NUMBER);
            grid.Core().GetItem(cell);
            AuctionReadLock lock(a);
            return {cell.image, AuctionCellToolTip(*a, COL_ITEM_NUMBER, true, true), a->title.str(),
                    a->missingPageCount};
        }
        return {};
    }
    static int LogLinesHolding(CQuorvaneDlg& window, const std::string& part) {
        CLogViewListGtrl* list = window.LogPane()->List();
        int n = 0;
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemInfo(row, 0, nullptr).text.toStdString().find(part) != std::string::npos)
                ++n;
        return n;
    }
    // A start with one auction eBay knows, added and read.
    ProgramRun& StartWithOneRead(const std::string& number) {
        Serve(number);
        ProgramRun& r = Start();
        AddAndShow(r, {number});
        EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(r.Grid(), number).title == "Fake item"; }, 20000))
            << number << " was not read";
        return r;
    }
    static void Type(CQuorvaneDlg& window, const std::string& number) {
        auto* addBox = qobject_cast<QLineEdit*>(FindControl(&window, IDC_ADD_ITEM_BOX));
        ASSERT_NE(addBox, nullptr);
        addBox->clear();
        QTest::keyClicks(addBox, QString::fromStdString(number));
        QTest::keyClick(addBox, Qt::Key_Return);
    }
};

constexpr int kMissingIcon = 10;

// A number typed into the add box that eBay does not know, whether it answers
// with its missing page or with a bare 404, leaves no row behind: the added
// auction is taken out again and the event log says why. What is already in
// the grid stays as it was.
TEST_F(MissingItemWindow, AddedNumbersEbayDoesNotKnowLeaveNoBlankRow) {
    const std::string known = "110000000001";
    Serve(known);
    const std::string missingText = "110000000404";
    sites.site.SetPage("/itm/-/" + missingText,
                       "<html><body><h1>Looks like this page is missing. If you still need help, visit our "
                       "help pages.</h1></body></html>");
    ProgramRun& r = Start();
    r.window.ShowSecondPane(PANE_LOG, true);
    AddAndShow(r, {known});
    QV_WAIT_UNTIL(Shown(r.Grid(), known).title == "Fake item", 20000);

    const struct {
        const char* why;
        std::string number;
    } cases[] = {
        {"eBay's missing page", missingText},
        {"404, the shortest number taken", "123456"},
        {"404, twelve digits", "110000000999"},
        {"404, thirty digits", std::string(30, '9')},
        {"404, the longest number taken", "1" + std::string(30, '0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Type(r.window, c.number);
        const std::string why = c.number + " Auction number incorrect, or item removed from eBay";
        QV_WAIT_UNTIL(LogLinesHolding(r.window, why) > 0 && Shown(r.Grid(), c.number).icon == -1 &&
                          r.Grid().GetItemCount() == 1,
                      20000);
        const Row knownNow = Shown(r.Grid(), known);
        EXPECT_NE(knownNow.icon, kMissingIcon);
        EXPECT_EQ(knownNow.state.find(", Removed"), std::string::npos) << knownNow.state;
        EXPECT_EQ(knownNow.title, "Fake item");
        EXPECT_EQ(knownNow.missingPages, 0);
        // The views selector counts what the grid shows, not the auction taken out.
        QV_WAIT_UNTIL(ViewDisplayName(*FindView(GetViewsList(), VIEWID_ALL)) == "All auctions (1)", 5000);
    }
    qv::test::SaveScreenshot(r.window, "MissingItemAddedNumbersLog");
}

const char kBareNotFound[] =
    "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n<center><h1>404 Not Found</h1></center>"
    "\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
const char kEbaysMissingPage[] =
    "<html><body><h1>Looks like this page is missing. If you still need help, visit our help pages.</h1>"
    "</body></html>";

fakes::Fault ItemPageAnswers(const std::string& number, int status, const char* body) {
    fakes::Fault f;
    f.method = "GET";
    f.pathRegex = "/itm/-/" + number;
    f.status = status;
    f.body = body;
    return f;
}

// An auction in the grid whose item page eBay now answers with its missing
// page, under 404, is marked removed: ", Removed" in its state and the
// removed icon. A bare 404 of something in front of eBay is a failed reading
// that marks nothing.
TEST_F(MissingItemWindow, RowWhosePageTurnsMissingIsMarkedRemovedOnlyByEbaysPage) {
    const std::string number = "110000000002";
    ProgramRun& r = StartWithOneRead(number);
    ASSERT_NE(Shown(r.Grid(), number).icon, kMissingIcon);
    CAuctionItem* a = r.Auctions().FindItem(number.c_str());
    ASSERT_NE(a, nullptr);
    const auto lastResult = [a] {
        AuctionReadLock lock(a);
        return a->lastResult;
    };

    sites.site.AddFault(ItemPageAnswers(number, 404, kBareNotFound));
    r.engine->RefreshItem(number);
    QV_WAIT_UNTIL(lastResult() == RC_MARKER_MISSING && GetManagerQueue()->CountOfType(GET_REFRESH_ITEM) == 0, 20000);
    Settle();
    Row shown = Shown(r.Grid(), number);
    EXPECT_NE(shown.icon, kMissingIcon);
    EXPECT_EQ(shown.state.find(", Removed"), std::string::npos) << shown.state;
    EXPECT_EQ(shown.missingPages, 0);

    sites.site.ClearFaults();
    sites.site.AddFault(ItemPageAnswers(number, 404, kEbaysMissingPage));
    r.engine->RefreshItem(number);
    QV_WAIT_UNTIL(Shown(r.Grid(), number).icon == kMissingIcon, 20000);
    shown = Shown(r.Grid(), number);
    EXPECT_NE(shown.state.find(", Removed"), std::string::npos) << shown.state;
    EXPECT_EQ(shown.title, "Fake item") << "what was read stays";
    r.Grid().SetCurSel(0, true);
    qv::test::SaveScreenshot(r.window, "MissingItemRowMarked");
}

// Records imported with the user's snipe or note, whose first reading fails
// with a bare 404 or finds eBay's missing page, stay in the list with what
// they carry; once the page reads, they are read as any auction.
TEST_F(MissingItemWindow, ImportedSnipeOrNoteIsKeptWhenItsFirstReadingFails) {
    struct ImportHost : ImportReaderHost {
        bool IsNewItemNumber(const std::string&, bool) override { return true; }
    };
    const CTime end(sites.site.NowMs() / 1000 + 7200);
    const auto datRecord = [&](const std::string& number, bool snipe, const char* note) {
        DatLine line;
        line.Put(2, 20, number).Put(22, 100, "Imported lamp").Put(224, 20, DatTimeText(end)).Put(289, 10, "25.00");
        if (snipe)
            line.Put(399, 20, DatTimeText(end - 8));
        line.Put(606, 249, note);
        ImportHost host;
        ImportFileReader reader(host, ",");
        std::istringstream in(line.line + "\r\n");
        reader.Read(IMPORT_FILE_DAT, in);
        return reader.Items().empty() ? nullptr : std::move(reader.Items()[0]);
    };
    // As the web-snipe service hands a snipe over: nothing read from eBay yet.
    const auto webSnipe = [](const std::string& number) {
        auto a = std::make_unique<CAuctionItem>();
        a->SetItemNumber(number.c_str());
        a->bidType = BIDTYPE_SNIPE;
        a->state = STATE_PENDING_BID;
        a->maxBid = 2500;
        a->snipeLeadSeconds = 8;
        return a;
    };
    struct Case {
        const char* why;
        std::string number;
        std::unique_ptr<CAuctionItem> record;
        const char* page;
        int state;
        int bidType;
        const char* note;
    };
    ProgramRun& r = Start();
    Case cases[] = {
        {"a .dat snipe, bare 404", "120000000001", datRecord("120000000001", true, ""), kBareNotFound,
         STATE_PENDING_BID, BIDTYPE_SNIPE, ""},
        {"a .dat note, bare 404", "120000000002", datRecord("120000000002", false, "ask about postage"),
         kBareNotFound, STATE_OPEN, BIDTYPE_NONE, "ask about postage"},
        {"a web snipe never read, bare 404", "120000000003", webSnipe("120000000003"), kBareNotFound,
         STATE_PENDING_BID, BIDTYPE_SNIPE, ""},
        {"a .dat snipe, eBay's missing page", "120000000004", datRecord("120000000004", true, ""),
         kEbaysMissingPage, STATE_PENDING_BID, BIDTYPE_SNIPE, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_NE(c.record, nullptr);
        ASSERT_EQ(c.record->maxBid, 2500);
        Serve(c.number);
        sites.site.ClearFaults();
        sites.site.AddFault(ItemPageAnswers(c.number, 404, c.page));
        const int rows = r.Grid().GetItemCount();
        CQVArray list(true);
        list.Add(c.record.release());
        CQVArray added(false);
        ASSERT_NE(GetQVMain(), nullptr);
        GetQVMain()->AddImportedAuctions(0x8000000, nullptr, list, std::string(), 0, &added);
        ASSERT_EQ(added.GetSize(), 1);
        // The add's reading done, and what the grid does with its result.
        QV_WAIT_UNTIL(!sites.site.RequestsTo("/itm/-/" + c.number).empty() &&
                          GetManagerQueue()->CountOfType(ADD_ITEM) == 0,
                      20000);
        Settle();
        ASSERT_EQ(r.Grid().GetItemCount(), rows + 1) << "taken out of the list";
        CAuctionItem* a = r.Auctions().FindItem(c.number.c_str());
        ASSERT_NE(a, nullptr);
        {
            AuctionReadLock lock(a);
            EXPECT_EQ(a->state, c.state);
            EXPECT_EQ(a->bidType, c.bidType);
            EXPECT_EQ(a->maxBid, 2500);
            EXPECT_EQ(a->Extras().notes.str(), c.note);
        }

        sites.site.ClearFaults();
        r.engine->RefreshItem(c.number);
        QV_WAIT_UNTIL(Shown(r.Grid(), c.number).title == "Fake item" && Shown(r.Grid(), c.number).missingPages == 0,
                      20000);
        AuctionReadLock lock(a);
        EXPECT_EQ(a->bidType, c.bidType);
        EXPECT_EQ(a->maxBid, 2500);
    }
    Settle();
    qv::test::SaveScreenshot(r.window, "MissingItemImportsKept");
}

// A number typed into the add box that eBay does not know is said where it
// was typed, as the box's other refusals are: on the status line and in a
// balloon at the box. One that came another way (a drop, the browser button)
// is said in the event log only.
TEST_F(MissingItemWindow, UnknownNumberTypedIntoTheAddBoxIsSaidAtTheBox) {
    const std::string known = "110000000001";
    ProgramRun& r = StartWithOneRead(known);
    QLabel* status = r.window.StatusLine();
    ASSERT_NE(status, nullptr);
    const QString said = "#110000000999 Auction number incorrect, or item removed from eBay";

    Type(r.window, "110000000999");
    QV_WAIT_UNTIL(status->text() == said, 20000);
    EXPECT_EQ(r.window.LastBalloon(), said.toStdString());
    EXPECT_EQ(r.Grid().GetItemCount(), 1);
    QV_WAIT_UNTIL(ViewDisplayName(*FindView(GetViewsList(), VIEWID_ALL)) == "All auctions (1)", 5000);
    qv::test::SaveScreenshot(r.window, "MissingItemAddBoxSaysUnknownNumber");

    // Dropped, not typed: only the event log says it.
    ASSERT_TRUE(r.window.AddItemsFromText("110000000998", false));
    QV_WAIT_UNTIL(LogLinesHolding(r.window, "110000000998 Auction number incorrect") > 0, 20000);
    Settle();
    EXPECT_EQ(status->text().indexOf("110000000998"), -1) << status->text().toStdString();
    EXPECT_EQ(r.window.LastBalloon(), said.toStdString());

    // A number typed that eBay knows clears the line.
    const std::string second = "110000000003";
    Serve(second);
    Type(r.window, second);
    QV_WAIT_UNTIL(Shown(r.Grid(), second).title == "Fake item", 20000);
    EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();
}

}  // namespace
