// The import confirmation: status line, cleaning of eBay's texts, cells, the
// bulk boxes, the column sort, the item page address; then the real dialog
// driven by clicks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "../core/TempHome.h"
#include "dialogs/DlgImportConfirm.h"
#include "dialogs/ImportConfirmLogic.h"
#include "dialogs/ImportListGtrl.h"
#include "support/QtTestSupport.h"

namespace {

// Builds a found item labelled "Item <number>" with the given bid count and price, and buyItNow
// set to fixed.
std::unique_ptr<CImportItem> Found(const char* number, int bids, const char* price = "$10.00",
                                   int fixed = 0) {
    auto item = std::make_unique<CImportItem>();
    item->SetItemNumber(number);
    item->label = std::string("Item ") + number;
    item->bidCount = bids;
    item->SetPrice(price);
    item->buyItNow = fixed;
    return item;
}

// Item numbers in list order, for comparing sort results.
std::vector<std::string> Numbers(const ImportItemList& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i->itemNumber);
    return out;
}

// The import share is the listed count minus the unticked count, so 10 listed with 1 unticked
// gives "9 of 10". "(n deleted)" appears only next to a non-zero already-imported count, and
// duplicates appear only when non-zero.
TEST(ImportConfirmLogic, StatusLineOverTheCounters) {
    struct Case {
        int found, listed, unticked, old, deleted, duplicates;
        const char* want;
    } cases[] = {
        {12, 10, 1, 2, 0, 0, "12 found, for import 9 of 10, 2 already imported"},
        {5, 5, 0, 0, 0, 0, "5 found, for import 5 of 5"},
        {8, 4, 4, 3, 1, 1, "8 found, for import 0 of 4, 3 already imported (1 deleted), 1 duplicates"},
        {6, 5, 0, 0, 2, 1, "6 found, for import 5 of 5, 1 duplicates"},  // deleted only with already imported
        {0, 0, 0, 0, 0, 0, "0 found, for import 0 of 0"},
    };
    for (const Case& c : cases) {
        CImportItems job;
        job.found = c.found;
        job.oldLoadedAuctions = c.old;
        job.deletedCount = c.deleted;
        job.dublicateAuctions = c.duplicates;
        // Every listed item shares one number, because the status counts only rows and their
        // ticks.
        for (int i = 0; i < c.listed; ++i) job.items.push_back(Found("100000000001", 1));
        for (int i = 0; i < c.unticked; ++i) job.items[i]->selected = 0;
        EXPECT_EQ(FormatImportStatus(job), c.want);
    }
}

// A leading pound sign becomes "GBP " in both prices. HTML entities are decoded while tags stay as
// plain text. An over-long label is cut to 512 bytes, and an over-long price to at most 31 bytes,
// keeping its start.
TEST(ImportConfirmLogic, CleaningAndCellTexts) {
    auto item = Found("110000000001", 0,
                      "\xC2\xA3"
                      "12.50");
    item->SetSecondPrice(
        "\xC2\xA3"
        "99.00");
    item->label = "Tom &amp; Jerry <b>box</b> &#65;";
    CleanImportItemTexts(*item);
    EXPECT_EQ(item->price, "GBP 12.50");
    EXPECT_EQ(item->secondPrice, "GBP 99.00");
    EXPECT_EQ(item->label, "Tom & Jerry <b>box</b> A") << "markup stays text; entities decode";

    auto longOne = Found("110000000002", 1);
    longOne->label = std::string(10000, 'x');
    longOne->price =
        "\xC2\xA3"
        "123456789012345678901234567890";
    CleanImportItemTexts(*longOne);
    EXPECT_EQ(longOne->label.size(), 512u);
    EXPECT_LE(longOne->price.size(), 31u);
    EXPECT_EQ(longOne->price.rfind("GBP 1234", 0), 0u);

    // A bid count of -1 gives an empty Bids cell and 0 gives "--". The Buy It Now cell shows the
    // second price when there is one, the words "Buy It Now" when fixed with no second price, and
    // nothing when not fixed.
    struct Cell {
        int bids, fixed;
        const char* second;
        const char* wantBids;
        const char* wantBin;
    } cells[] = {
        {-1, 1, "", "", "Buy It Now"},
        {0, 0, "", "--", ""},
        {7, 1, "$30.00", "7", "$30.00"},
    };
    for (const Cell& c : cells) {
        auto i = Found("110000000003", c.bids, "$1.00", c.fixed);
        i->SetSecondPrice(c.second);
        EXPECT_EQ(ImportCellText(*i, IMPCOL_BIDS), c.wantBids);
        EXPECT_EQ(ImportCellText(*i, IMPCOL_BUY_IT_NOW), c.wantBin);
        EXPECT_EQ(ImportCellText(*i, IMPCOL_ITEM), "110000000003");
    }
}

// ApplyNoFixedPrice(true) unticks the two buy-it-now items, and Check All ticks every item again.
// After clearing all ticks, turning No Fixed Price off ticks every row. For flag marks, setting
// all gives 1, toggling a non-zero mark such as 4 gives 0, and toggling 0 gives 1.
TEST(ImportConfirmLogic, BulkBoxesAndFlags) {
    ImportItemList items;
    items.push_back(Found("120000000001", 2));
    items.push_back(Found("120000000002", -1, "$5.00", 1));
    items.push_back(Found("120000000003", 0, "$5.00", 1));
    ApplyNoFixedPrice(items, true);
    EXPECT_EQ(items[0]->selected, 1);
    EXPECT_EQ(items[1]->selected, 0);
    EXPECT_EQ(items[2]->selected, 0);
    SetAllImportFlags(items, true);
    for (const auto& i : items) EXPECT_EQ(i->selected, 1) << "Check All ticks the fixed-price items again";
    SetAllImportFlags(items, false);
    ApplyNoFixedPrice(items, false);
    for (const auto& i : items) EXPECT_EQ(i->selected, 1) << "clearing No Fixed Price ticks all";

    SetAllFlagMarks(items, true);
    EXPECT_EQ(items[1]->flagMark, 1);
    items[1]->flagMark = 4;
    ToggleFlagMark(*items[1]);
    EXPECT_EQ(items[1]->flagMark, 0);
    ToggleFlagMark(*items[1]);
    EXPECT_EQ(items[1]->flagMark, 1);
}

// The first click on a column sorts descending, so bids 5, 3, 3, -1 order ...002, ...003, ...004,
// ...001. The second click flips only the key's direction: tied rows keep ascending number order,
// so ...003 still comes before ...004. Price sorts by amount, so $100.00 comes before $20.00.
TEST(ImportConfirmLogic, SortStartsDescendingThenReversesWithTiesByNumber) {
    ImportItemList items;
    items.push_back(Found("130000000004", 3, "$2.00"));
    items.push_back(Found("130000000002", 5, "$20.00"));
    items.push_back(Found("130000000003", 3, "$100.00"));
    items.push_back(Found("130000000001", -1, "$3.50"));
    ImportSortState state;
    state.Click(IMPCOL_BIDS);
    SortImportItems(items, state);
    EXPECT_EQ(Numbers(items),
              (std::vector<std::string>{"130000000002", "130000000003", "130000000004", "130000000001"}));
    state.Click(IMPCOL_BIDS);
    SortImportItems(items, state);
    EXPECT_EQ(Numbers(items),
              (std::vector<std::string>{"130000000001", "130000000003", "130000000004", "130000000002"}));
    // Another column starts descending again; prices compare as amounts, not as text.
    state.Click(IMPCOL_PRICE);
    EXPECT_FALSE(state.ascending);
    SortImportItems(items, state);
    EXPECT_EQ(Numbers(items),
              (std::vector<std::string>{"130000000003", "130000000002", "130000000001", "130000000004"}));
}

// An address is built only from a non-empty base and a well-formed all-digit item number. A short
// number, letters, query characters, a scheme and spaces all give an empty string.
TEST(ImportConfirmLogic, OnlyWellFormedItemNumbersBecomeAddresses) {
    const std::string base = "https://offer.ebay.com/ws/eBayISAPI.dll";
    EXPECT_EQ(ImportItemPageAddress(base, "140000000001"), base + "?ViewItem&item=140000000001");
    for (const char* bad : {"", "12345", "14000000001x", "140000000001&x=1", "javascript:1", "1400 0000"})
        EXPECT_EQ(ImportItemPageAddress(base, bad), "") << bad;
    EXPECT_EQ(ImportItemPageAddress("", "140000000001"), "");
}

// One job of three rows: a pound price and an entity label to check cleaning when shown, a
// buy-it-now row flagged 1, and a row whose number is malformed. TempHome gives each test a fresh
// home.
class ImportConfirmDialog : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        job.found = 12;
        job.oldLoadedAuctions = 2;
        job.blockSeller = 0;
        job.items.push_back(Found("150000000001", 2,
                                  "\xC2\xA3"
                                  "12.50"));
        job.items.push_back(Found("150000000002", -1, "$4.00", 1));
        job.items.push_back(Found("BAD<script>", 1));
        job.items[0]->label = "Tom &amp; Jerry";
        job.items[0]->payPal = 1;
        job.items[1]->flagMark = 1;
    }
    TempHome home;
    CImportItems job;
};

TEST_F(ImportConfirmDialog, ClicksChangeFlagsStatusAndTheJob) {
    CDlgImportConfirm dialog(&job);
    std::vector<std::string> opened;
    // These hooks replace opening the browser and the address base, so the double-clicks below can
    // be recorded.
    dialog.List()->openAddress = [&](const std::string& a) { opened.push_back(a); };
    dialog.List()->itemPageBase = "https://offer.ebay.com/ws/eBayISAPI.dll";
    dialog.show();
    QV_WAIT_UNTIL(dialog.isVisible(), 2000);
    // Showing the dialog cleaned the job's texts in place, as the next two checks show.
    EXPECT_EQ(dialog.Status()->text(), "12 found, for import 3 of 3, 2 already imported");
    EXPECT_EQ(job.items[0]->price, "GBP 12.50");
    EXPECT_EQ(job.items[0]->label, "Tom & Jerry");
    qv::test::SaveScreenshot(dialog, "DlgImportConfirm");

    // The check box of the first row, by a real click.
    CImportListGtrl* list = dialog.List();
    // The click lands on the centre of the check box rectangle worked out from the cell's info, so
    // it goes through the viewport's real mouse handling.
    const QuickListItemInfo info = list->GetItemInfo(0, IMPCOL_ITEM, nullptr);
    const QRect box = list->CheckBoxRect(list->GetCellRect(0, IMPCOL_ITEM), info);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(job.items[0]->selected, 0);
    EXPECT_EQ(dialog.Status()->text(), "12 found, for import 2 of 3, 2 already imported");

    auto* noFixed = dialog.findChild<QCheckBox*>("1443");
    auto* checkAll = dialog.findChild<QCheckBox*>("1579");
    ASSERT_TRUE(noFixed && checkAll);
    // No Fixed Price unticks the buy-it-now row; the two Check All clicks then tick all three rows
    // again.
    noFixed->click();
    EXPECT_EQ(dialog.Status()->text(), "12 found, for import 2 of 3, 2 already imported");
    EXPECT_EQ(job.items[1]->selected, 0);
    checkAll->click();  // ticked -> cleared
    checkAll->click();  // cleared -> ticked
    EXPECT_EQ(dialog.Status()->text(), "12 found, for import 3 of 3, 2 already imported");

    // The Flag cell toggles; a double-click elsewhere opens valid item numbers only.
    list->ClickCell(1, IMPCOL_FLAG, false);
    EXPECT_EQ(job.items[1]->flagMark, 0);
    // Row 0 opens its page, while row 2's malformed number opens nothing.
    list->DoubleClickCell(0, IMPCOL_DESCRIPTION);
    list->DoubleClickCell(2, IMPCOL_DESCRIPTION);
    EXPECT_EQ(
        opened,
        (std::vector<std::string>{"https://offer.ebay.com/ws/eBayISAPI.dll?ViewItem&item=150000000001"}));
    // Double-clicking the Flag cell asks for a mark.
    list->chooseFlag = [](QWidget*) { return 3; };
    list->DoubleClickCell(0, IMPCOL_FLAG);
    EXPECT_EQ(job.items[0]->flagMark, 3);

    // Ticking the box named 1454 and accepting writes 1 to the job's blockSeller.
    dialog.findChild<QCheckBox*>("1454")->setChecked(true);
    dialog.accept();
    EXPECT_EQ(job.blockSeller, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The first dialog sorts by bids (2, 1, -1 descending) and widens the description column, then
// cancels. A second dialog on the same job shows the width 333 again.
TEST_F(ImportConfirmDialog, HeaderClicksSortAndWidthsComeBack) {
    {
        CDlgImportConfirm dialog(&job);
        dialog.show();
        CImportListGtrl* list = dialog.List();
        // Sorting reorders job.items itself, not just the rows shown.
        list->SortByColumn(IMPCOL_BIDS);
        EXPECT_EQ(Numbers(job.items),
                  (std::vector<std::string>{"150000000001", "BAD<script>", "150000000002"}));
        list->horizontalHeader()->resizeSection(IMPCOL_DESCRIPTION, 333);
        dialog.reject();
    }
    CDlgImportConfirm again(&job);
    again.show();
    EXPECT_EQ(again.List()->horizontalHeader()->sectionSize(IMPCOL_DESCRIPTION), 333);
    EXPECT_EQ(job.blockSeller, 0) << "Cancel leaves the job's setting alone";
}

}  // namespace
