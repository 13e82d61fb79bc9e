// The event log pane and the log viewer: log lines read back as a table
// (including damaged lines), the viewer over an old and a current log file,
// the pane's rows, menu and copy, and "View full log".
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../core/TempHome.h"
#include "controls/AppProfile.h"
#include "core/AuctionItem.h"
#include "core/ControlServices.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "mainwindow/LogLines.h"
#include "mainwindow/LogPane.h"
#include "mainwindow/LogView.h"
#include "platform/MessageTarget.h"
#include "support/QtTestSupport.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A log line as the program writes it.
std::string Line(const std::string& item, const std::string& text, int kind = 8, int icon = 34) {
    return "[2026.03.04 05:06:07]\t[2026.03.04 01:06:07]\t" + item + "\t" + text + "\t<3 - 41>\t" +
           std::to_string(kind) + "\t0\t" + std::to_string(icon) + "\t0\t\r\n";
}

TEST(LogLines, FieldsAreReadAsTheFileLineTableSays) {
    PinnedZone zone("UTC");
    const struct {
        const char* line;
        const char* local;
        const char* ebay;
        const char* item;
        const char* text;
        int thread;
        long number;
        int kind;
        int icon;
    } cases[] = {
        {"[2026.03.04 05:06:07]\t[2026.03.04 01:06:07]\t123\tBid placed\t<3 - 41>\t1\t0\t29\t", "2026.03.04 05:06:07",
         "2026.03.04 01:06:07", "123", "Bid placed", 3, 41, 1, 29},
        // A time field of another length stays unset.
        {"[2026.03.04 05:06]\t[]\t123\tShort time\t<0 - 0>\t16\t0\t27\t", "", "", "123", "Short time", 0, 0, 16, 27},
        // Icon -1 takes the kind's icon; a kind without a row keeps -1.
        {"[2026.03.04 05:06:07]\t[]\t\tSystem\t<1 - 2>\t16\t0\t-1\t", "2026.03.04 05:06:07", "", "", "System", 1, 2, 16,
         27},
        {"[2026.03.04 05:06:07]\t[]\t\tMail\t<1 - 2>\t128\t0\t-1\t", "2026.03.04 05:06:07", "", "", "Mail", 1, 2, 128,
         -1},
        // Missing tabs: what is there is read.
        {"[2026.03.04 05:06:07]", "2026.03.04 05:06:07", "", "", "", 0, 0, 0, 0},
        {"no fields at all", "", "", "", "", 0, 0, 0, 0},
        // The null and far marks are not set times.
        {"[1972.06.21 15:00:00]\t[2030.06.21 15:00:00]\t5\tMarks\t", "", "", "5", "Marks", 0, 0, 0, 0},
        // Bytes that are not UTF-8 are read as Windows-1252.
        {"[]\t[]\t9\tPrice \xA3" "5\t", "", "", "9", "Price \xC2\xA3" "5", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CViewLogItem item = ParseLogLine(c.line);
        EXPECT_EQ(FormatLogTime(item.localTime), c.local);
        EXPECT_EQ(FormatLogTime(item.ebayTime), c.ebay);
        EXPECT_EQ(item.itemNumber, c.item);
        EXPECT_EQ(item.text, c.text);
        EXPECT_EQ(item.thread, c.thread);
        EXPECT_EQ(item.threadNumber, c.number);
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.icon, c.icon);
    }
    // Fields are cut to 512 characters, item numbers to 31.
    const CViewLogItem longOne = ParseLogLine("[]\t[]\t" + std::string(40, '7') + "\t" + std::string(600, 'x'));
    EXPECT_EQ(longOne.itemNumber, std::string(31, '7'));
    EXPECT_EQ(longOne.text.size(), 512u);
}

class LogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        globals = std::make_unique<CGlobals>();
        folder = home.Root() / "logs";
        fs::create_directories(folder);
        log = std::make_unique<CManagerLog>();
        log->Open(folder.string());
    }
    void TearDown() override { log.reset(); }

    fs::path LogPath() const { return folder / "log.txt"; }

    TempHome home;
    std::unique_ptr<CGlobals> globals;
    fs::path folder;
    std::unique_ptr<CManagerLog> log;
};

TEST_F(LogFiles, ViewerShowsTheAuctionsLinesOldFileFirstAndHidesRefreshLines) {
    WriteFile(LogPath().string() + ".old",
              Line("111", "Old bid line") + Line("222", "Other auction") + Line("111", "Refresh done"));
    std::ofstream(LogPath(), std::ios::app | std::ios::binary)
        << Line("111", "New bid line") + Line("111", "refresh in lower case") + Line("333", "Mentions 111 in text");
    auto owned = std::make_unique<CDlgLogView>("111");
    CDlgLogView& view = *owned;
    view.ShowRefresh()->setChecked(true);
    const auto texts = [&] {
        std::vector<std::string> out;
        for (const CViewLogItem* l : view.List()->Shown()) out.push_back(l->text);
        return out;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"Old bid line", "Refresh done", "New bid line", "refresh in lower case",
                                                 "Mentions 111 in text"}));
    view.ShowRefresh()->setChecked(false);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Old bid line", "New bid line", "refresh in lower case", "Mentions 111 in text"}));
    EXPECT_EQ(view.List()->Reads(), 1);  // the check box only filters
    view.resize(760, 300);
    view.show();
    qv::test::SaveScreenshot(view, "LogView");
    view.close();
    owned.reset();  // the check box's state is kept when the window goes
    EXPECT_EQ(ReadSettingInt("Views\\LogView", "ShowRefresh", 1), 0);

    // A list of auctions: lines of any of them.
    std::vector<CAuctionItem*> auctions;
    CAuctionItem a, b;
    a.SetItemNumber("222");
    b.SetItemNumber("333");
    auctions = {&a, &b};
    CDlgLogView many(auctions);
    many.ShowRefresh()->setChecked(true);
    EXPECT_EQ(many.List()->Shown().size(), 2u);
}

TEST_F(LogFiles, DamagedLogFileLoadsWhatIsReadable) {
    std::string bytes = Line("555", "Before");
    bytes += "[2026.03.04 05:06:07]\t[]\t555\t" + std::string(100000, 'y') + "\t<1 - 1>\t8\t0\t34\t\r\n";
    bytes += "[2026.03.04 05:06:07]\t[]\t555\tNul";
    bytes += '\0';
    bytes += "inside\t<1 - 1>\t8\t0\t34\t\r\n";
    bytes += "[2026.03.04 05:06:07]\t[]\t555\tBad \xFF\xFE utf8\t<1 - 1>\t8\t0\t34\t\r\n";
    bytes += "555 no tabs at all\r\n";
    bytes += Line("555", "After");
    WriteFile(LogPath(), bytes);
    std::vector<std::unique_ptr<CViewLogItem>> lines;
    ASSERT_TRUE(ReadLogFileLines(LogPath().string(), {"555"}, lines));
    // The long line is read in pieces of 1023 characters: only the first names the item.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]->text, "Before");
    EXPECT_EQ(lines[1]->text.size(), 512u);
    EXPECT_EQ(lines[2]->text, "Nulinside");
    EXPECT_EQ(lines[3]->text, "Bad \xC3\xBF\xC3\xBE utf8");
    EXPECT_EQ(lines[4]->text, "");
    EXPECT_EQ(lines[5]->text, "After");
    // A missing file adds nothing.
    EXPECT_FALSE(ReadLogFileLines((folder / "missing.txt").string(), {"555"}, lines));
    EXPECT_EQ(lines.size(), 6u);
}

TEST_F(LogFiles, FullLogViewStartsAfreshAndOpensTheFile) {
    CLogViewListGtrl list;
    std::vector<std::string> opened;
    std::vector<QString> told;
    list.openFile = [&](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    list.showMessage = [&](const QString& text) { told.push_back(text); };
    const fs::path view = folder / "logView.txt";
    WriteFile(view, "stale lines of an earlier view\r\n");
    std::ofstream(LogPath(), std::ios::app | std::ios::binary) << "current\r\n";
    list.ViewFullLog();
    ASSERT_EQ(opened, std::vector<std::string>{view.string()});
    EXPECT_EQ(ReadFile(view).find("stale"), std::string::npos);
    EXPECT_NE(ReadFile(view).find("current\r\n"), std::string::npos);

    WriteFile(LogPath().string() + ".old", "old part\r\n");
    list.ViewFullLog();
    EXPECT_EQ(ReadFile(view).rfind("old part\r\n", 0), 0u);
    EXPECT_NE(ReadFile(view).find("current\r\n"), std::string::npos);

    list.openFile = [](const std::string&) { return false; };
    list.ViewFullLog();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].toStdString(), "Unable to open file : " + view.string() + " .");
    EXPECT_TRUE(told.size() == 1);
}

class LogPaneTest : public LogFiles {
protected:
    CLogItem* Entry(const char* item, const char* text, int icon = 27) {
        auto e = std::make_unique<CLogItem>();
        std::snprintf(e->itemNumber, sizeof e->itemNumber, "%s", item);
        std::snprintf(e->text, sizeof e->text, "%s", text);
        std::snprintf(e->status, sizeof e->status, "res=0 (0.25 sec.)");
        e->icon = icon;
        e->localTime = CTime(2026, 3, 4, 5, 6, 7);
        e->ebayTime = CTime(2026, 3, 4, 1, 6, 7);
        entries.push_back(std::move(e));
        return entries.back().get();
    }
    void Notify(CDlgLog& pane, int code, CLogItem* entry) {
        pane.MessageTarget()->SendMessage(MSG_PANE_NOTIFY, code, reinterpret_cast<qv::LPARAM>(entry), 1000);
    }
    std::vector<std::unique_ptr<CLogItem>> entries;
};

TEST_F(LogPaneTest, EntriesAppearNewestLastAndScrollOnlyWithoutFocus) {
    QWidget window;
    window.resize(700, 160);
    auto* pane = new CDlgLog(&window);
    pane->resize(700, 160);
    window.show();
    CLogViewListGtrl* list = pane->List();
    for (int i = 0; i < 40; ++i) Notify(*pane, PN_ITEM, Entry("180000000001", ("Refresh " + std::to_string(i)).c_str()));
    EXPECT_EQ(list->GetItemCount(), 40);
    EXPECT_EQ(list->GetItemInfo(39, 0, nullptr).text, "Refresh 39");
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());

    // While the user works in the list, a new entry does not move it.
    list->setFocus();
    list->activateWindow();
    QV_WAIT_UNTIL(list->hasFocus(), 2000);
    list->verticalScrollBar()->setValue(0);
    list->SelectOnlyItem(2);
    Notify(*pane, PN_ITEM, Entry("", "While the user reads"));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    EXPECT_EQ(list->GetFirstSelectedItem(), 2);  // the selection stays

    // A status change redraws a shown entry; an unknown one is ignored.
    CLogItem stranger;
    Notify(*pane, PN_STATUS, list->Entries()[3]);
    Notify(*pane, PN_STATUS, &stranger);
    EXPECT_EQ(pane->MessageTarget()->SendMessage(MSG_PANE_NOTIFY, 99, 0, 1000), true);
    qv::test::SaveScreenshot(window, "LogPane");

    list->ClearList();
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(list->Entries().empty());
    EXPECT_EQ(entries.size(), 41u);  // the log's own entries are untouched
}

// A long run: the pane keeps the newest rows, dropping the oldest in steps,
// and a row whose entry the log has dropped from memory still reads whole.
TEST_F(LogPaneTest, ALongRunKeepsTheNewestRowsAndEveryShownRowReadable) {
    CDlgLog pane;
    log.reset();
    log = std::make_unique<CManagerLog>();
    log->Init(nullptr, pane.MessageTarget());
    log->SetMaxBytesForTests(64 * 1024 * 1024);
    CLogViewListGtrl* list = pane.List();
    const int total = static_cast<int>(CManagerLog::kKeptEntries + CLogViewListGtrl::kDropStep) + 1;
    for (int i = 0; i < total; ++i) WriteLog(LOG_BID_CHANGES, 0, nullptr, 1, 0, 0, "entry %d", i);
    QV_WAIT_UNTIL(list->GetItemCount() > 0 &&
                      list->GetItemInfo(list->GetItemCount() - 1, 0, nullptr).text == "entry 20500",
                  60000);
    // With the log's own start line first, 20,501 rows passed the limit once
    // (at "entry 20499"): the oldest 501 went in one step.
    EXPECT_EQ(list->GetItemCount(), 20001);
    EXPECT_EQ(list->GetItemInfo(0, 0, nullptr).text, "entry 500");
    EXPECT_EQ(log->EntryCount(), CManagerLog::kKeptEntries);
    EXPECT_STREQ(log->Entries().front()->text, "entry 501");  // row 0 lives on in the pane alone
}

TEST_F(LogPaneTest, CellsCopyAndTheMenuStates) {
    CDlgLog pane;
    CLogViewListGtrl* list = pane.List();
    Notify(pane, PN_ITEM, Entry("180000000001", "Bid placed"));
    Notify(pane, PN_ITEM, Entry("", "Program started"));
    Notify(pane, PN_ITEM, Entry("180000000002", "Outbid"));

    list->SelectOnlyItem(0);
    EXPECT_EQ(ListSelectionText(*list), "Bid placed 180000000001 2026.03.04 05:06:07 2026.03.04 01:06:07 res=0 (0.25 sec.) ");
    CopyListSelectionToClipboard(*list);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), ListSelectionText(*list));
    EXPECT_TRUE(list->CanViewAuctionLog());

    list->SelectOnlyItem(1);
    EXPECT_FALSE(list->CanViewAuctionLog());  // no item number
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_FALSE(list->CanViewAuctionLog());  // two rows
    EXPECT_EQ(ListSelectionText(*list).find("Bid placed"), 0u);
    EXPECT_NE(ListSelectionText(*list).find(" \r\nProgram started"), std::string::npos);

    // "View auction log" opens the viewer for the selected row's auction.
    std::vector<std::string> viewed;
    list->openAuctionLog = [&](const std::string& number) { viewed.push_back(number); };
    list->SelectOnlyItem(2);
    list->Action(ID_LOG_VIEW_AUCTION_LOG)->trigger();
    EXPECT_EQ(viewed, std::vector<std::string>{"180000000002"});

    // "Log settings" asks the main window for the options at the event-log page.
    qv::RecordingTarget main;
    pane.SetOwners(nullptr, &main);
    list->Action(ID_LOG_SETTINGS)->trigger();
    ASSERT_EQ(main.Count(), 1u);
    const qv::Message m = main.Messages().front();
    EXPECT_EQ(m.msg, MSG_UI_MESSAGE);
    EXPECT_EQ(m.wParam, 47u);
    EXPECT_EQ(reinterpret_cast<STR_MESSAGE*>(m.lParam)->data, reinterpret_cast<void*>(intptr_t{5}));
    for (int id : {ID_LOG_CLEAR_LIST, ID_LOG_COPY, ID_LOG_VIEW_FULL_LOG, ID_LOG_AUTO_SCROLL})
        EXPECT_NE(list->Action(id), nullptr) << id;
}

// An entry starts with the null time; one that never got a time shows none,
// in any time zone, and neither does the far time.
TEST_F(LogPaneTest, TimesThatAreNotSetShowEmpty) {
    for (const char* zone : {"UTC", "America/New_York", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        PinnedZone pinned(zone);
        for (CTime t : {UnsetLogTime(), EbayNullTime(), EbayFarTime()}) EXPECT_EQ(FormatLogTime(t), "");
        CDlgLog pane;
        CLogItem* unset = Entry("", "No time yet");
        unset->localTime = EbayNullTime();
        unset->ebayTime = EbayFarTime();
        Notify(pane, PN_ITEM, unset);
        Notify(pane, PN_ITEM, Entry("", "Timed"));
        CLogViewListGtrl* list = pane.List();
        EXPECT_EQ(list->GetItemInfo(0, 2, nullptr).text, "");
        EXPECT_EQ(list->GetItemInfo(0, 3, nullptr).text, "");
        EXPECT_EQ(list->GetItemInfo(1, 3, nullptr).text, "2026.03.04 01:06:07");
    }
}

// Every caption and every cell but the message's shows whole at the first
// start (the first column's text after its image).
void ExpectTextsFit(CQuickList& list, int messageColumn) {
    QHeaderView* header = list.horizontalHeader();
    const QFontMetrics cells(list.font());
    for (int column = 0; column < header->count(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "the caption is cut";
        if (column == messageColumn)
            continue;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            const QString text = list.GetItemInfo(row, column, nullptr).text;
            const int image = column == 0 ? 16 : 0;
            EXPECT_GE(header->sectionSize(column), cells.horizontalAdvance(text) + image + 6) << text.toStdString();
        }
    }
}

TEST_F(LogPaneTest, TimesItemNumbersAndStatusesShowWhole) {
    CDlgLog pane;
    pane.resize(900, 200);
    CLogItem* entry = Entry("180000000001", "Bid placed");
    std::snprintf(entry->status, sizeof entry->status, "res=212 (12.25 sec.) TID12");
    entry->localTime = CTime(2026, 12, 28, 23, 58, 58);
    entry->ebayTime = CTime(2026, 12, 28, 20, 58, 58);
    Notify(pane, PN_ITEM, entry);
    ExpectTextsFit(*pane.List(), 0);
    pane.show();
    qv::test::SaveScreenshot(pane, "LogPaneColumns");

    WriteFile(LogPath(), "[2026.12.28 23:58:58]\t[2026.12.28 20:58:58]\t180000000001\tBid placed\t<12 - 123456>\t8\t0\t34\t\r\n");
    CDlgLogView view("180000000001");
    view.ShowRefresh()->setChecked(true);
    ASSERT_EQ(view.List()->GetItemCount(), 1);
    ExpectTextsFit(*view.List(), 3);
}

// A line's message and item number show whole: the columns grow to each new
// line (a 30-digit number the user typed, a refresh failure's message) and
// never shrink back for a shorter one.
TEST_F(LogPaneTest, MessagesAndItemNumbersShowWhole) {
    CDlgLog pane;
    pane.resize(900, 200);
    CQuickList& list = *pane.List();
    const QFontMetrics cells(list.font());
    const struct {
        const char* item;
        const char* message;
    } lines[] = {
        {"999999999999999999999999999999",
         "Refresh failed (Parser error  999999999999999999999999999999 : 205)"},
        {"", "Synchronizing with eBay time : 1 s difference. The clock of this computer was set by eBay's."},
        {"110000000001", "Adding"},
    };
    for (const auto& line : lines) {
        Notify(pane, PN_ITEM, Entry(line.item, line.message));
        SCOPED_TRACE(line.message);
        for (int row = 0; row < list.GetItemCount(); ++row) {
            EXPECT_GE(list.horizontalHeader()->sectionSize(0),
                      cells.horizontalAdvance(list.GetItemInfo(row, 0, nullptr).text) + 16 + 6);
            EXPECT_GE(list.horizontalHeader()->sectionSize(1),
                      cells.horizontalAdvance(list.GetItemInfo(row, 1, nullptr).text) + 6);
        }
    }
    pane.show();
    qv::test::SaveScreenshot(pane, "LogPaneLongLines");

    // A column the user sized keeps that width.
    list.horizontalHeader()->resizeSection(0, 200);
    Notify(pane, PN_ITEM, Entry("1", std::string(300, 'w').c_str()));
    EXPECT_EQ(list.horizontalHeader()->sectionSize(0), 200);
}

// Drags the right edge of the header's section to make it `width` pixels wide, as the user does.
void DragSectionEdge(QHeaderView& header, int section, int width) {
    const int y = header.height() / 2;
    const int left = header.sectionViewportPosition(section);
    const QPoint edge(left + header.sectionSize(section) - 1, y);
    QWidget* viewport = header.viewport();
    QTest::mouseMove(viewport, edge);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(viewport, QPoint(left + (width + header.sectionSize(section)) / 2 - 1, y));
    QTest::mouseMove(viewport, QPoint(left + width - 1, y));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(left + width - 1, y));
}

// A column the user made narrower than its caption keeps that width as new
// lines come, in this run and the next.
TEST_F(LogPaneTest, AColumnTheUserSizedBelowItsCaptionKeepsItsWidth) {
    {
        CDlgLog pane;
        pane.resize(700, 160);
        pane.show();
        QHeaderView& header = *pane.List()->horizontalHeader();
        Notify(pane, PN_ITEM, Entry("180000000001", "Adding"));
        DragSectionEdge(header, 1, 30);
        DragSectionEdge(header, 3, 40);
        ASSERT_EQ(header.sectionSize(1), 30);
        ASSERT_EQ(header.sectionSize(3), 40);
        ASSERT_GT(header.sectionSizeHint(1), 30);  // narrower than the caption "Auction #"
        ASSERT_GT(header.sectionSizeHint(3), 40);  // and "eBay Time"
        const int message = header.sectionSize(0);
        Notify(pane, PN_ITEM,
               Entry("999999999999999999999999999999",
                     "Refresh failed (Parser error  999999999999999999999999999999 : 205)"));
        EXPECT_EQ(header.sectionSize(1), 30);
        EXPECT_EQ(header.sectionSize(3), 40);
        EXPECT_GT(header.sectionSize(0), message) << "a column the user left alone still grows to the line";
        qv::test::SaveScreenshot(pane, "LogPaneUserSizedColumns");
    }
    CDlgLog again;
    Notify(again, PN_ITEM, Entry("999999999999999999999999999999", "Refresh failed"));
    EXPECT_EQ(again.List()->horizontalHeader()->sectionSize(1), 30);
    EXPECT_EQ(again.List()->horizontalHeader()->sectionSize(3), 40);
}

TEST_F(LogPaneTest, ColumnWidthsAreKept) {
    {
        CDlgLog pane;
        pane.List()->horizontalHeader()->resizeSection(0, 411);
        pane.List()->horizontalHeader()->resizeSection(3, 77);
    }
    CDlgLog again;
    EXPECT_EQ(again.List()->horizontalHeader()->sectionSize(0), 411);
    EXPECT_EQ(again.List()->horizontalHeader()->sectionSize(3), 77);
    EXPECT_EQ(qv::AppProfile::GetInt("Views\\Log", "LogViewGrid_Count", 0), 5);
}

}  // namespace
