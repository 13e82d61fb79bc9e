// The grid's export files read back by other programs: Python's csv reads the
// CSV and tab-delimited files to the cell texts, LibreOffice opens the sheet
// with the texts as text (no formula runs), the auction file reads back into
// the import list field for field without a password, and a failed write is
// said and leaves no file.
#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "../core/TempHome.h"
#include "controls/FileChooser.h"
#include "core/AuctionItem.h"
#include "core/DataFileFormat.h"
#include "core/Globals.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/ImportFileReader.h"
#include "engine/ManagerAuctions.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnSet.h"
#include "mainwindow/GridColumns.h"
#include "mainwindow/GridExport.h"
#include "support/CommandOutput.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Each title meets a different escaping rule: non-ASCII with a comma and quotes, doubled quotes,
// markup with an ampersand, and a leading formula.
const char* const kTitles[] = {"Größe 42, \"rot\"", "say \"\"hi\"\"", "<b>x</b> & y",
                               "=HYPERLINK(\"http://x\";\"y\")"};
// The CRLF is dropped in CSV and tab-delimited output, while the tab survives only in CSV.
const char* const kNote = "line one\r\nline\ttwo";

using qv::test::RunCommand;

// Python's csv reader over the file: rows of fields.
std::vector<std::vector<std::string>> PythonRows(const fs::path& file, const char* delimiter, bool quoting) {
    // The script writes fields joined by the ASCII unit separator and rows ended by the record
    // separator, so fields holding commas, quotes or line breaks come through whole.
    const fs::path script = file.parent_path() / "read.py";
    std::ofstream(script) << "import csv, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                             "    quoting = csv.QUOTE_MINIMAL if sys.argv[3] == '1' else csv.QUOTE_NONE\n"
                             "    for row in csv.reader(f, delimiter=sys.argv[2], quoting=quoting):\n"
                             "        sys.stdout.write('\\x1f'.join(row) + '\\x1e')\n";
    // The third argument picks QUOTE_MINIMAL for 1 and QUOTE_NONE for 0, and the paths are passed
    // in single quotes.
    const std::string out = RunCommand("python3 '" + script.string() + "' '" + file.string() + "' '" + delimiter + "' " +
                                (quoting ? "1" : "0"));
    std::vector<std::vector<std::string>> rows;
    std::stringstream all(out);
    std::string row;
    while (std::getline(all, row, '\x1e')) {
        std::vector<std::string> fields;
        std::stringstream cells(row);
        std::string field;
        while (std::getline(cells, field, '\x1f')) fields.push_back(field);
        // getline stops without yielding a trailing empty field: four empty fields arrive as three
        // separators, give three fields, and this adds the fourth.
        if (!row.empty() && row.back() == '\x1f')
            fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

// Four titled rows numbered from 120000000, each with the note and "-5", then an all-empty row, so
// a reader gets a header plus five rows.
ExportTable FixtureTable() {
    ExportTable table;
    table.captions = {"Item", "Description", "Notes", "Price"};
    int n = 0;
    for (const char* title : kTitles) table.rows.push_back({std::to_string(120000000 + n++), title, kNote, "-5"});
    table.rows.push_back({"", "", "", ""});  // empty first cells keep every column boundary
    return table;
}

// CSV quotes every cell and doubles each quote; CSV, tab-delimited and sheet output put an
// apostrophe before text that starts with =, @, + or a - that does not begin a number, while plain
// text stays as it is; the sheet escapes markup characters.
TEST(GridExportFiles, CellTextsForEachFormat) {
    struct Case {
        ExportFormat format;
        const char* text;
        const char* want;
    } cases[] = {
        {ExportFormat::Csv, "say \"\"hi\"\"", "\"say \"\"\"\"hi\"\"\"\"\""},  // every quote doubled
        {ExportFormat::Csv, "a,b", "\"a,b\""},
        {ExportFormat::Csv, "=1+2", "\"'=1+2\""},
        {ExportFormat::Csv, "-5", "\"-5\""},  // a plain number stays a number
        {ExportFormat::Csv, "-1,234.50", "\"-1,234.50\""},
        {ExportFormat::Csv, "-x", "\"'-x\""},
        {ExportFormat::Csv, "@SUM(A1)", "\"'@SUM(A1)\""},
        {ExportFormat::Csv, "+3 more", "\"'+3 more\""},
        {ExportFormat::Tdf, "a\tb\r\nc", "abc"},
        {ExportFormat::Tdf, "=1+2", "'=1+2"},
        {ExportFormat::Text, "=1+2", "=1+2"},  // a text table is no spreadsheet
        {ExportFormat::Text, "a,b", "a,b"},
        {ExportFormat::Sheet, "<b>x</b> & \"y\"", "&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;"},
        {ExportFormat::Sheet, "=1+2", "'=1+2"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportCell(c.format, c.text), c.want) << c.text;

    // Extensions match without regard to case; qv3 counts as an auction file only when the second
    // argument is true, and an unknown or empty extension gives Text.
    EXPECT_EQ(ExportFormatOf("xls", false), ExportFormat::Sheet);
    EXPECT_EQ(ExportFormatOf("Csv", false), ExportFormat::Csv);
    EXPECT_EQ(ExportFormatOf("TDF", false), ExportFormat::Tdf);
    EXPECT_EQ(ExportFormatOf("txt", false), ExportFormat::Text);
    EXPECT_EQ(ExportFormatOf("qvf", false), ExportFormat::AuctionFile);
    EXPECT_EQ(ExportFormatOf("qv3", true), ExportFormat::AuctionFile);
    EXPECT_EQ(ExportFormatOf("qv3", false), ExportFormat::Text);
    EXPECT_EQ(ExportFormatOf("", false), ExportFormat::Text);
    // A comma as the decimal mark makes ";" the list separator; otherwise it is ",".
    EXPECT_EQ(ListSeparatorFor(','), ";");
    EXPECT_EQ(ListSeparatorFor('.'), ",");
}

// For both separators the header and five rows read back; the formula title gains its apostrophe,
// the note loses its CRLF and keeps its tab, and "-5" stays bare.
TEST(GridExportFiles, PythonReadsCsvAndTdfBackToTheTexts) {
    TempHome home;
    const ExportTable table = FixtureTable();
    const std::string wantTitles[] = {"Größe 42, \"rot\"", "say \"\"hi\"\"", "<b>x</b> & y",
                                      "'=HYPERLINK(\"http://x\";\"y\")"};
    for (const char* separator : {",", ";"}) {
        const fs::path csv = home.Root() / "out.csv";
        std::ofstream(csv, std::ios::binary) << FormatExportTable(ExportFormat::Csv, table, separator);
        const auto rows = PythonRows(csv, separator, true);
        ASSERT_EQ(rows.size(), 6u) << separator;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"Item", "Description", "Notes", "Price"}));
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(rows[i + 1].size(), 4u);
            EXPECT_EQ(rows[i + 1][1], wantTitles[i]);
            EXPECT_EQ(rows[i + 1][2], "line oneline\ttwo");
            EXPECT_EQ(rows[i + 1][3], "-5");
        }
        EXPECT_EQ(rows[5], (std::vector<std::string>{"", "", "", ""}));
    }
    const fs::path tdf = home.Root() / "out.tdf";
    std::ofstream(tdf, std::ios::binary) << FormatExportTable(ExportFormat::Tdf, table, ",");
    // Tab-delimited cells carry no quotes, so they are read with QUOTE_NONE; the note loses its
    // tab too.
    const auto rows = PythonRows(tdf, "\t", false);
    ASSERT_EQ(rows.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(rows[i + 1].size(), 4u);
        EXPECT_EQ(rows[i + 1][1], wantTitles[i]);
        EXPECT_EQ(rows[i + 1][2], "line onelinetwo");
    }
    // The empty row still splits into four fields.
    EXPECT_EQ(rows[5].size(), 4u);
}

// The head before the table declares UTF-8, names the worksheet and holds a bold style, and header
// cells carry class xl11; 22 is the length of the closing tags.
TEST(GridExportFiles, SheetHeadAndTable) {
    const std::string sheet = FormatExportTable(ExportFormat::Sheet, FixtureTable(), ",");
    const std::string head = sheet.substr(0, sheet.find("<table"));
    EXPECT_NE(head.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(head.find("<x:Name>Auction INI Worksheet</x:Name>"), std::string::npos);
    EXPECT_NE(head.find("font-weight:700"), std::string::npos);
    EXPECT_NE(sheet.find("<tr>\r\n<td class=xl11>Item</td>\r\n"), std::string::npos);
    EXPECT_NE(sheet.find("<td>&lt;b&gt;x&lt;/b&gt; &amp; y</td>\r\n"), std::string::npos);
    EXPECT_EQ(sheet.substr(sheet.size() - 22), "</table></body></html>");
}

// LibreOffice opens the sheet: the texts as text, no formula result. One
// conversion, bounded by a time-out.
TEST(GridExportFiles, LibreOfficeShowsTheSheetsTexts) {
    // Skipped when soffice is not on the PATH.
    if (RunCommand("command -v soffice").empty())
        GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps.sh installs it)";
    TempHome home;
    const fs::path xls = home.Root() / "auctions.xls";
    std::ofstream(xls, std::ios::binary) << FormatExportTable(ExportFormat::Sheet, FixtureTable(), ",");
    const fs::path out = home.Root() / "out";
    // A profile under the temporary home keeps the conversion from touching any user profile, and
    // timeout ends a conversion that hangs; the CSV it writes is read back with commas.
    RunCommand("timeout 180 soffice -env:UserInstallation=file://" + (home.Root() / "lo").string() +
        " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" + out.string() + "' '" +
        xls.string() + "' >/dev/null 2>&1");
    const auto rows = PythonRows(out / "auctions.csv", ",", true);
    ASSERT_GE(rows.size(), 5u) << "LibreOffice wrote no table";
    EXPECT_EQ(rows[0][1], "Description");
    EXPECT_EQ(rows[1][1], "Größe 42, \"rot\"");
    EXPECT_EQ(rows[3][1], "<b>x</b> & y");
    // LibreOffice shows the apostrophe-prefixed formula as text rather than a computed result.
    EXPECT_EQ(rows[4][1], "'=HYPERLINK(\"http://x\";\"y\")") << "the formula must stay text";
}

// Four pending-snipe auctions with the fixture titles, the note, a snipe user and a snipe
// password; the notes column is activated when hidden so every export has it, and dialog messages
// are recorded and answered 0.
class GridExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        globals = std::make_unique<CGlobals>();
        manager = std::make_unique<CManagerAuctions>();
        columns.LoadSettings();
        int n = 0;
        for (const char* title : kTitles) {
            auto* a = new CAuctionItem();
            a->SetItemNumber(std::to_string(130000000 + n).c_str());
            a->SetTitle(title);
            a->SetNotes(kNote);
            a->seller = "seller" + std::to_string(n);
            a->currentPrice = 1999 + n;
            a->maxBid = 2500;
            a->snipeLeadSeconds = 8;
            a->bidType = BIDTYPE_SNIPE;
            a->state = STATE_PENDING_BID;
            a->bidGroup = 0;
            a->endTime = CTime::GetCurrentTime() + 3600 * (n + 1);
            a->timeAdded = CTime::GetCurrentTime() - 60;
            a->SetSnipeUser("buyera", false);
            a->EditExtras().snipePassword = "Secret-Pa55";
            manager->Add(a);
            auctions.push_back(a);
            ++n;
        }
        grid.resize(900, 300);
        grid.Initialise(nullptr, manager.get(), &columns);
        if (!grid.Core().IsShown(COL_NOTES))
            grid.ActivateSubItem(COL_NOTES, grid.Core().ShownCount(), 0, true, 120);
        ViewFilter all;
        all.mask = 1;
        all.viewId = VIEW_ALL;
        grid.ApplyViewFilter(all);
        SetDialogMessageHook([this](const QString& text, DialogMessageKind) {
            messages.push_back(text.toStdString());
            return 0;
        });
    }
    void TearDown() override {
        SetFileChooserHook({});
        SetFileReplaceHook({});
        SetDialogMessageHook({});
        manager->SetGridWnd(nullptr);
    }
    // The file dialog is answered with the given path, after checking it was a save dialog using
    // the given filter; with withAuctions, the shown auctions go to the export too.
    void Export(const fs::path& answer, int filterIndex, bool withAuctions) {
        SetFileChooserHook([&](const FileChooserRequest& request) {
            EXPECT_TRUE(request.save);
            EXPECT_EQ(request.filterIndex, filterIndex);
            return QString::fromStdString(answer.string());
        });
        std::vector<CAuctionItem*> shown = grid.ShownList();
        grid.ExportGrid(QString(), filterIndex, withAuctions ? &shown : nullptr);
    }

    struct QtApp {
        QtApp() { qv::test::EnsureQApplication(); }
    } app;
    TempHome home;
    std::unique_ptr<CGlobals> globals;
    std::unique_ptr<CManagerAuctions> manager;
    CGridHeaderManager columns;
    std::vector<CAuctionItem*> auctions;
    CAuctionListGtrl grid;
    std::vector<std::string> messages;
};

// "auctions" under filter 2 becomes auctions.csv with a header and four rows; columns are found by
// caption, every row is as wide as the header, and titles are compared sorted since the row order
// is not checked.
TEST_F(GridExportTest, CsvOfTheShownCellsAndTheFilterExtension) {
    // A name typed without an extension takes the chosen filter's.
    Export(home.Root() / "auctions", 2, false);
    ASSERT_TRUE(fs::exists(home.Root() / "auctions.csv"));
    const auto rows = PythonRows(home.Root() / "auctions.csv", ",", true);
    ASSERT_EQ(rows.size(), 5u);
    const auto& header = rows[0];
    const auto column = [&](const char* caption) {
        return int(std::find(header.begin(), header.end(), caption) - header.begin());
    };
    const int description = column("Item Description"), notes = column("Notes");
    ASSERT_LT(description, int(header.size()));
    ASSERT_LT(notes, int(header.size()));
    std::vector<std::string> titles;
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), header.size()) << "row " << i;
        titles.push_back(rows[i][description]);
        EXPECT_EQ(rows[i][notes], "line oneline\ttwo");
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"'=HYPERLINK(\"http://x\";\"y\")", "<b>x</b> & y",
                                                "Größe 42, \"rot\"", "say \"\"hi\"\""}));
    // A typed ".txt" under the CSV filter writes a text table.
    Export(home.Root() / "plain.txt", 2, false);
    std::string text;
    // >> reads the first word only, enough to see that the first caption begins without a quote.
    std::ifstream(home.Root() / "plain.txt") >> text;
    EXPECT_EQ(text.front(), header[0].front()) << "no quotes in a text table";
    EXPECT_TRUE(messages.empty());
}

// "auctions" under the CSV filter names auctions.csv only after the dialog's
// own check: an existing file is asked about, and No leaves it as it was.
TEST_F(GridExportTest, ANameCompletedToAnExistingFileIsAskedAbout) {
    // The completed name matches an existing file: the replace hook is asked once with the full
    // path, and No leaves the content as it was.
    const fs::path existing = home.Root() / "auctions.csv";
    std::ofstream(existing) << "keep me";
    std::vector<std::string> asked;
    bool replace = false;
    SetFileReplaceHook([&](const QString& path) {
        asked.push_back(path.toStdString());
        return replace;
    });
    Export(home.Root() / "auctions", 2, false);
    ASSERT_EQ(asked, std::vector<std::string>{existing.string()});
    std::string kept;
    std::getline(std::ifstream(existing), kept);
    EXPECT_EQ(kept, "keep me");

    // A typed extension was the dialog's to ask about; a new name is not asked about.
    Export(home.Root() / "fresh", 2, false);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(fs::exists(home.Root() / "fresh.csv"));

    // With Yes the file is asked about again and overwritten with the four-row export.
    replace = true;
    Export(home.Root() / "auctions", 2, false);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(PythonRows(existing, ",", true).size(), 5u);
    EXPECT_TRUE(messages.empty());
}

// Filter 5 with the shown auctions writes the auction file: it begins with the header line, never
// holds the snipe password, has no doubled CR, and field 34 of the first record is "*".
TEST_F(GridExportTest, AuctionFileReadsBackFieldForFieldWithoutPassword) {
    Export(home.Root() / "auctions.qvf", 5, true);
    std::string file;
    {
        std::ifstream in(home.Root() / "auctions.qvf", std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(file.rfind("<!QuorvaneHeader!>\r\n", 0), 0u);
    EXPECT_EQ(file.find("Secret-Pa55"), std::string::npos);
    EXPECT_EQ(file.find("\r\r\n"), std::string::npos);
    // The first record starts after the header line's LF.
    const std::string firstRecord = file.substr(file.find('\n') + 1);
    ASSERT_GT(SplitDataFileFields(firstRecord).size(), 34u);
    EXPECT_EQ(SplitDataFileFields(firstRecord)[34], "*") << "the password field";

    // Into an empty list: every record back, field for field, password "*".
    struct EmptyList : ImportReaderHost {
        bool IsNewItemNumber(const std::string&, bool) override { return true; }
    } empty;
    ImportFileReader reader(empty, ",");
    std::istringstream in(file);
    reader.Read(IMPORT_FILE_OWN, in);
    ASSERT_EQ(reader.Items().size(), auctions.size());
    for (const auto& read : reader.Items()) {
        const CAuctionItem* original = nullptr;
        for (CAuctionItem* a : auctions)
            if (a->itemNumber == read->itemNumber.view())
                original = a;
        ASSERT_NE(original, nullptr);
        std::string got, want;
        // Both sides are formatted the same way, so the field-by-field comparison checks the read
        // values rather than the text layout.
        FormatAuctionLine(got, *read, false);
        FormatAuctionLine(want, *original, false);
        const auto gotFields = SplitDataFileFields(got), wantFields = SplitDataFileFields(want);
        ASSERT_EQ(gotFields.size(), wantFields.size());
        // The alert block (hexadecimal) is the same bytes however many trailing zeros it is written with.
        const auto trimmed = [](std::string_view field) { return field.substr(0, field.find_last_not_of('0') + 1); };
        for (size_t f = 0; f < gotFields.size(); ++f)
            EXPECT_EQ(trimmed(gotFields[f]), trimmed(wantFields[f])) << "field " << f;
        EXPECT_EQ(read->Extras().snipePassword.str(), "");
        EXPECT_TRUE(read->runtimeFlags & kImportTicked);
    }
}

// A path under a regular file cannot be opened; one message beginning "Error open file" is shown
// and the one-byte file is unchanged.
TEST_F(GridExportTest, UnwritablePlaceIsReportedAndLeavesNoFile) {
    // A folder that is a file: no one can write there, root included.
    const fs::path notFolder = home.Root() / "notfolder";
    std::ofstream(notFolder) << "x";
    Export(notFolder / "auctions.csv", 2, false);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Error open file", 0), 0u);
    EXPECT_EQ(fs::file_size(notFolder), 1u);
}

// A full disk: a file-size limit below the export's size; nothing half-written stays.
TEST_F(GridExportTest, FullDiskLeavesTheOldFile) {
    const fs::path target = home.Root() / "kept.csv";
    std::ofstream(target) << "old";
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    Export(target, 2, false);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_EQ(messages.size(), 1u);
    std::string kept;
    std::ifstream(target) >> kept;
    EXPECT_EQ(kept, "old");
    for (const auto& entry : fs::directory_iterator(home.Root()))
        EXPECT_EQ(entry.path().filename().string().find("kept.csv."), std::string::npos) << entry.path();
}

}  // namespace
