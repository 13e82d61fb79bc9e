// The import window's readers and the window: which numbers each format
// offers, the ".dat" columns, files an attacker or an unlucky user hands in,
// and the chosen auctions reaching the list in the chosen bid group.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "../core/TempHome.h"
#include "controls/FileChooser.h"
#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/DataFileFormat.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgImport.h"
#include "dialogs/ImportFileReader.h"
#include "dialogs/ImportHost.h"
#include "engine/ManagerAuctions.h"
#include "support/DatLines.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The list holds "100000000001" (and "100000000002" deleted).
struct KnownList : ImportReaderHost {
    // "100000000001" is never new. "100000000002" counts as loaded only when the caller asks to
    // check deleted items. The CSV case with both numbers reports 3 already imported and offers
    // nothing, so that reader checks deleted items.
    bool IsNewItemNumber(const std::string& number, bool checkDeleted) override {
        return number != "100000000001" && !(checkDeleted && number == "100000000002");
    }
    // Only "buyera" is a known account. For it, both the account and the password are filled in.
    // The ".dat" won case relies on this to get its snipe account and password.
    bool FindAccount(const std::string& name, std::string& account, std::string& password) override {
        if (name != "buyera")
            return false;
        account = "buyera";
        password = "pw-of-buyera";
        return true;
    }
};

// Collects what one reading produced: the numbers offered, in the reader's order, and the count
// the reader reports as already imported.
struct Read {
    std::vector<std::string> numbers;
    int already = 0;
};

// Builds a fresh KnownList host and reader for every call, so nothing carries over between cases.
// The separator is passed to the reader and defaults to a comma.
Read ReadText(int format, const std::string& text, const std::string& separator = ",") {
    KnownList host;
    ImportFileReader reader(host, separator);
    std::istringstream in(text);
    reader.Read(format, in);
    Read out;
    for (const auto& item : reader.Items()) out.numbers.push_back(item->itemNumber.str());
    out.already = reader.AlreadyImported();
    return out;
}

using Numbers = std::vector<std::string>;

TEST(ImportFileReaders, NumbersOfeachFormat) {
    // 4120 'x', then the 12-digit number, then 868 'y' makes 5000 characters. The number starts
    // past the first 4096 characters and must still be found.
    const std::string longLine = std::string(4120, 'x') + "123456789012" + std::string(868, 'y');
    ASSERT_EQ(longLine.size(), 5000u);
    struct Case {
        int format;
        std::string text;
        std::string separator;
        Numbers want;
        int already;
    } cases[] = {
        {IMPORT_FILE_CSV, "\"a\";\"123456789012\";\"b\"\r\n", ";", {"123456789012"}, 0},
        {IMPORT_FILE_CSV, "'x','223456789012'\n\nno number here\n", ",", {"223456789012"}, 0},
        {IMPORT_FILE_CSV, "12345,323456789012,423456789012\n", ",", {"323456789012"}, 0},  // first valid field
        {IMPORT_FILE_CSV, "100000000001\n100000000002\n100000000001\n", ",", {}, 3},
        {IMPORT_FILE_TDF, "title\t523456789012\tx\n", ",", {"523456789012"}, 0},
        {IMPORT_FILE_TXT, "12345 x 1234567890\n", ",", {"1234567890"}, 0},
        {IMPORT_FILE_TXT, longLine + "\n", ",", {"123456789012"}, 0},
        {IMPORT_FILE_TXT, std::string(40, '7') + "\n", ",", {std::string(31, '7')}, 0},
        {IMPORT_FILE_TXT, "a 100000000001 b 623456789012\n", ",", {}, 1},  // one per line
        {IMPORT_FILE_TXT, "723456789012\n723456789012 again\n", ",", {"723456789012"}, 0},
    };
    // Worked cases. In "12345,323456789012,423456789012" the first field is too short, so only the
    // second is offered. In "12345 x 1234567890" the 10-digit run is taken. Forty sevens yield a
    // 31-character number. In "a 100000000001 b 623456789012" only the first number of the line
    // counts, so the line offers nothing and adds 1 to already. A number repeated on a later line
    // is offered once and is not counted as already.
    for (const Case& c : cases) {
        const Read got = ReadText(c.format, c.text, c.separator);
        // The message shows at most 60 characters, so the 5000-character line does not flood the
        // output.
        EXPECT_EQ(got.numbers, c.want) << c.text.substr(0, 60);
        EXPECT_EQ(got.already, c.already) << c.text.substr(0, 60);
    }
}

// Formats one record in the program's own data-file layout. The title is fixed and the end time is
// null; the state and fees vary per call.
std::string OwnLine(const char* number, int state = STATE_OPEN, int fees = 0) {
    CAuctionItem a(false);
    a.SetItemNumber(number);
    a.SetTitle("Title");
    a.state = state;
    a.ebayFees = fees;
    a.endTime = AuctionNullTime();
    std::string line;
    FormatAuctionLine(line, a, false);
    return line;
}

TEST(ImportFileReaders, OwnFiles) {
    // Every own-format text below starts with the data-file header line, ended by CR LF.
    const std::string header = std::string(kDataFileHeader) + "\r\n";
    // Deleted records skipped, repeats offered once, loaded ones counted, an invalid record ends the reading.
    const Read got = ReadText(IMPORT_FILE_OWN, header + OwnLine("800000000001") + OwnLine("800000000002", 0x200) +
                                                   OwnLine("800000000001") + OwnLine("100000000001") +
                                                   OwnLine("800000000003", STATE_WON, 150) + OwnLine("12") +
                                                   OwnLine("800000000004"));
    // Trace: 800000000001 is offered. 800000000002, with state 0x200, is skipped. The repeat of
    // 800000000001 is dropped. 100000000001 adds 1 to already. 800000000003 is offered. The record
    // numbered "12" ends the reading, so 800000000004 is never seen.
    EXPECT_EQ(got.numbers, (Numbers{"800000000001", "800000000003"}));
    EXPECT_EQ(got.already, 1);

    KnownList host;
    ImportFileReader reader(host, ",");
    std::istringstream in(header + OwnLine("800000000003", STATE_WON, 150));
    reader.Read(IMPORT_FILE_OWN, in);
    ASSERT_EQ(reader.Items().size(), 1u);
    const CAuctionItem& won = *reader.Items()[0];
    // The won record with fees 150 comes back with bit 1 of optionFlags set.
    EXPECT_EQ(won.optionFlags & 1, 1);
    // 172000 seconds is just under two days (172800). A closed record with a null end time must
    // come back with an end time earlier than that.
    EXPECT_LT(won.endTime, CTime::GetCurrentTime() - 172000) << "a closed record without end time ended two days ago";
}

// Returns the reader's first item, or nullptr. The unique_ptr is moved out of the reader's vector
// before the reader is destroyed.
std::unique_ptr<CAuctionItem> ReadDat(const std::string& line) {
    KnownList host;
    ImportFileReader reader(host, ",");
    std::istringstream in(line + "\r\n");
    reader.Read(IMPORT_FILE_DAT, in);
    if (reader.Items().empty())
        return nullptr;
    return std::move(reader.Items()[0]);
}

TEST(ImportFileReaders, DatColumns) {
    // Pins the local time zone, so times written by DatTimeText and read back by the reader
    // convert the same way.
    PinnedZone zone("Europe/Berlin");
    // The end is one day ahead, so the auction is still running.
    const CTime end = CTime::GetCurrentTime() + 86400;
    // Each Put writes a field at a fixed byte position with a width, building a fixed-column
    // ".dat" line.
    DatLine snipe;
    snipe.Put(2, 20, "910000000001")
        .Put(22, 100, "Brass lamp")
        .Put(125, 10, "12.50")
        .Put(155, 4, "-3")
        .Put(224, 20, DatTimeText(end))
        .Put(249, 15, "RESERVE NOT MET")
        .Put(289, 10, "19.99")
        .Put(399, 20, DatTimeText(end - 8))
        .Put(578, 3, "1")
        .Put(581, 5, "XYZ")
        .Put(1094, 15, "Free")
        .Put(931, 24, "the_seller");
    // Trace: "12.50" becomes 1250 cents and "19.99" becomes 1999. The snipe time 8 s before the
    // end gives a lead of 8 and bid type 1. "-3" reads as a bid count of 0. "Free" gives shipping
    // -1. "RESERVE NOT MET" sets IF_RESERVE_NOT_MET.
    auto a = ReadDat(snipe.line);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->itemNumber.str(), "910000000001");
    EXPECT_EQ(a->title.str(), "Brass lamp");
    EXPECT_EQ(a->currentPrice, 1250);
    EXPECT_EQ(a->bidCount, 0);
    EXPECT_EQ(a->maxBid, 1999);
    EXPECT_EQ(a->snipeLeadSeconds, 8);
    EXPECT_EQ(a->bidType, 1);
    EXPECT_EQ(a->state, 33);
    EXPECT_EQ(a->currencyId, 1);
    EXPECT_EQ(a->shippingCost, -1);
    EXPECT_TRUE(a->itemFlags & IF_RESERVE_NOT_MET);
    EXPECT_EQ(a->seller.str(), "the_seller");

    DatLine won;
    won.Put(2, 20, "910000000002")
        .Put(224, 20, DatTimeText(end))
        .Put(269, 20, "WON")
        .Put(399, 20, DatTimeText(end))  // snipe time = end: no snipe
        .Put(1094, 15, "Calculate")
        .Put(955, 104, "buyera");
    // "WON" gives state 0x1010. The buyer column becomes the high bidder. Because FindAccount
    // knows "buyera", the snipe account and password come from the host. A snipe time equal to the
    // end gives lead 0 and a bid type other than 1. "Calculate" gives shipping -2.
    a = ReadDat(won.line);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->state, 0x1010);
    EXPECT_EQ(a->highBidder.str(), "buyera");
    EXPECT_EQ(a->snipeAccount.str(), "buyera");
    EXPECT_EQ(a->Extras().snipePassword.str(), "pw-of-buyera");
    EXPECT_EQ(a->snipeLeadSeconds, 0);
    EXPECT_NE(a->bidType, 1);
    EXPECT_EQ(a->shippingCost, -2);

    // Short lines give empty fields; an amount rounds to cents.
    a = ReadDat("  910000000003" + std::string(280, ' ') + "0.575");
    ASSERT_TRUE(a);
    // The line is 14 + 280 = 294 characters, so "0.575" sits inside the max-bid column. It rounds
    // to 58 cents. The title column holds only spaces and comes back empty.
    EXPECT_EQ(a->maxBid, 58);
    EXPECT_EQ(a->title.str(), "");
    // A 5-digit number gives no item at all.
    EXPECT_EQ(ReadDat("  12345"), nullptr);
}

// The columns are bytes of the file: a title in Windows-1252 letters or in
// UTF-8 moves no later field, and each field is read in its own coding.
TEST(ImportFileReaders, DatLettersOfEitherCodingKeepTheColumns) {
    PinnedZone zone("Europe/Berlin");
    // Adds three-byte groups while they fit: 83 groups fill exactly 249 bytes, the full notes
    // width.
    const std::string umlauts1252 = [] {
        std::string notes;
        while (notes.size() + 3 <= 249) notes += "\xE4\xF6\xFC";
        return notes;
    }();
    std::string umlautsUtf8;
    // Each three-byte group is expected back as six bytes of UTF-8, giving 498 bytes from a
    // 249-byte column.
    for (size_t i = 0; i < umlauts1252.size(); i += 3) umlautsUtf8 += "\xC3\xA4\xC3\xB6\xC3\xBC";
    struct Case {
        const char* name;
        std::string title;
        std::string notes;
        std::string wantTitle;
        std::string wantNotes;
    } cases[] = {
        {"ASCII", "Brass lamp", "plain notes", "Brass lamp", "plain notes"},
        {"Windows-1252", "Gr\xF6\xDF\xE9 lamp", umlauts1252, "Gr\xC3\xB6\xC3\x9F\xC3\xA9 lamp", umlautsUtf8},
        {"UTF-8 title, Windows-1252 notes", "Gr\xC3\xB6\xC3\x9F\xC3\xA9 lamp", umlauts1252,
         "Gr\xC3\xB6\xC3\x9F\xC3\xA9 lamp", umlautsUtf8},
        {"title of a full column", std::string(100, '\xE9'), "", [] {
             // A full 100-byte title column comes back as 200 bytes. The conversion is not cut to
             // the column width.
             std::string t;
             for (int i = 0; i < 100; ++i) t += "\xC3\xA9";
             return t;
         }(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatLine line;
        line.Put(2, 20, "910000000009")
            .Put(22, 100, c.title)
            .Put(224, 20, "2027-06-15 18:30:00")
            .Put(289, 10, "19.99")
            .Put(399, 20, "2027-06-15 18:29:52")
            .Put(606, 249, c.notes)
            .Put(931, 24, "abcdefghijklmnopqrstuvwx");
        auto a = ReadDat(line.line);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->title.str(), c.wantTitle);
        // 18:30 in Berlin summer time is 16:30 UTC. The snipe time 18:29:52 gives the 8-second
        // lead checked next.
        EXPECT_EQ(a->endTime.GetTime(), 1813077000);  // 16:30:00 UTC
        EXPECT_EQ(a->snipeLeadSeconds, 8);
        EXPECT_EQ(a->bidType, BIDTYPE_SNIPE);
        EXPECT_EQ(a->state, 33);
        EXPECT_EQ(a->maxBid, 1999);
        EXPECT_EQ(a->seller.str(), "abcdefghijklmnopqrstuvwx");
        EXPECT_EQ(a->Extras().notes.str(), c.wantNotes);
    }
}

TEST(ImportFileReaders, HostileAndBrokenFiles) {
    // A fixed seed makes the 1 MiB of random bytes the same on every run.
    std::mt19937 random(7);
    std::string garbage(1 << 20, '\0');
    for (char& c : garbage) c = char(random());
    // Feeds the garbage to format codes 1 to 6. The only check is that any offered number has at
    // least 6 characters.
    for (int format = 1; format <= 6; ++format) {
        const Read got = ReadText(format, garbage);
        for (const auto& n : got.numbers) EXPECT_GE(n.size(), 6u);
    }
    // A 50 MB line is skipped whole; the next line still counts.
    const std::string huge = std::string(50u << 20, '5') + "\n923456789012\n";
    EXPECT_EQ(ReadText(IMPORT_FILE_TXT, huge).numbers, (Numbers{"923456789012"}));
    // 10,000-character fields and invalid UTF-8 (read as Windows-1252) in a ".dat" line.
    DatLine odd;
    odd.Put(2, 20, "930000000001").Put(22, 100, "Gr\xF6\xDF" "e");
    // 10000 extra bytes follow the last field.
    std::string line = odd.line + std::string(10000, 'z');
    auto a = ReadDat(line);
    ASSERT_TRUE(a);
    // The title bytes are not valid UTF-8, so they are read as Windows-1252 and returned as UTF-8.
    EXPECT_EQ(a->title.str(), "Größe");
    // 10000-character fields on both sides. The all-'9' field yields no number; only the middle
    // one is offered.
    const Read many = ReadText(IMPORT_FILE_CSV, std::string(10000, 'a') + ",933456789012," + std::string(10000, '9'));
    EXPECT_EQ(many.numbers, (Numbers{"933456789012"}));
}

TEST(ImportFileReaders, StatusTextAndSort) {
    // Without an already count, the text keeps a trailing space and adds no parenthesis.
    EXPECT_EQ(ImportStatusText(2, 3, 0), "2 items of 3 ");
    EXPECT_EQ(ImportStatusText(2, 3, 4), "2 items of 3 (4 already imported)");
    std::vector<std::unique_ptr<CAuctionItem>> items;
    const struct {
        const char* number;
        int price;
    } rows[] = {{"300000000001", 500}, {"300000000002", 900}, {"300000000003", 500}};
    for (const auto& r : rows) {
        items.push_back(std::make_unique<CAuctionItem>());
        items.back()->SetItemNumber(r.number);
        items.back()->currentPrice = r.price;
    }
    // Column 2 orders by current price. With false, 900 comes first, then the two 500s with the
    // higher number first (003 before 001). With true, 001 comes first.
    SortImportItems(items, 2, false);
    EXPECT_EQ(items[0]->itemNumber.str(), "300000000002");
    EXPECT_EQ(items[1]->itemNumber.str(), "300000000003");  // equal prices by number, descending
    SortImportItems(items, 2, true);
    EXPECT_EQ(items[0]->itemNumber.str(), "300000000001");
}

// Hands the dialog the given manager. NewGroup answers 0 without asking the user.
class ListHost : public ImportHost {
public:
    explicit ListHost(CManagerAuctions* manager) : manager_(manager) {}
    CManagerAuctions* Auctions() override { return manager_; }
    int NewGroup(QWidget*) override { return 0; }

private:
    CManagerAuctions* manager_;
};

TEST(ImportWindow, ChosenAuctionsReachTheListInTheGroup) {
    qv::test::EnsureQApplication();
    TempHome home;
    CGlobals globals;
    CManagerAuctions manager;
    // 100000000001 is already loaded. In the file it only follows 400000000002 on the second line,
    // and only a line's first number counts, so all three lines are offered and the status shows
    // no already count.
    auto* loaded = new CAuctionItem();
    loaded->SetItemNumber("100000000001");
    manager.Add(loaded);
    const fs::path file = home.Root() / "numbers.txt";
    std::ofstream(file) << "first 400000000001\nsecond 400000000002 and 100000000001\nthird 400000000003\n";
    // Replaces the file picker. It checks for an open request with filter index 3 and returns the
    // test file.
    SetFileChooserHook([&](const FileChooserRequest& request) {
        EXPECT_FALSE(request.save);
        EXPECT_EQ(request.filterIndex, 3);
        return QString::fromStdString(file.string());
    });
    ListHost host(&manager);
    CDlgImport dialog(IMPORT_FILE_TXT, 0, nullptr, &host);
    ASSERT_TRUE(dialog.ChooseAndRead());
    // Clears the hook so later code gets the normal chooser.
    SetFileChooserHook({});
    EXPECT_EQ(dialog.ItemCount(), 3);
    EXPECT_EQ(dialog.StatusText(), "3 items of 3 ");
    dialog.show();
    qv::test::SaveScreenshot(dialog, "DlgImport");
    // The button, list and label are found by object name.
    auto* import = dialog.findChild<QPushButton*>("IDOK");
    ASSERT_TRUE(import && import->isEnabled());
    // Untick the second row by its check box.
    auto* list = dialog.findChild<QTreeWidget*>("1476");
    ASSERT_TRUE(list);
    // Unticking row 1 (400000000002) immediately updates the status label to 2 of 3.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dialog.findChild<QLabel*>("1186")->text(), "2 items of 3 ");
    QTest::mouseClick(import, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.AddedCount(), 2);
    // IsNewItemNumber returning false means the number is now in the list.
    EXPECT_FALSE(manager.IsNewItemNumber("400000000001", nullptr, false, nullptr));
    EXPECT_TRUE(manager.IsNewItemNumber("400000000002", nullptr, false, nullptr));
    EXPECT_FALSE(manager.IsNewItemNumber("400000000003", nullptr, false, nullptr));
}

TEST(ImportWindow, UnreadableFileSaysSoAndImportsNothing) {
    qv::test::EnsureQApplication();
    TempHome home;
    std::vector<std::string> messages;
    // Collects message texts instead of showing boxes. Returning 0 answers each message.
    SetDialogMessageHook([&](const QString& text, DialogMessageKind) {
        messages.push_back(text.toStdString());
        return 0;
    });
    CManagerAuctions manager;
    ListHost host(&manager);
    CDlgImport dialog(IMPORT_FILE_CSV, 0, nullptr, &host);
    // The file is never created, so opening it fails.
    EXPECT_FALSE(dialog.ReadFile(QString::fromStdString((home.Root() / "missing.csv").string())));
    SetDialogMessageHook({});
    EXPECT_EQ(messages, (std::vector<std::string>{"Error open file"}));
    // After the failure, Import stays disabled.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("IDOK")->isEnabled());
}

}  // namespace
