// The item dialogs: notes, flags, custom shipping and item cost, currency
// symbols, add auction and the warning box. Their decisions are checked as
// tables; the real dialogs are driven offscreen and photographed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/DataFileFormat.h"
#include "core/Globals.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgAddAuction.h"
#include "dialogs/DlgCustomShipping.h"
#include "dialogs/DlgCustomizeCurrency.h"
#include "dialogs/DlgFlags.h"
#include "dialogs/DlgItemNotes.h"
#include "dialogs/ItemDialogLogic.h"
#include "support/QtTestSupport.h"

namespace {

// The hook records each message and answers 0. The auctions are raw pointers kept in owned and
// deleted in TearDown.
class ItemDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        SetDialogMessageHook([this](const QString& text, DialogMessageKind) {
            messages.push_back(text.toStdString());
            return 0;
        });
    }
    // The hook is cleared before the auctions are freed.
    void TearDown() override {
        SetDialogMessageHook({});
        for (CAuctionItem* a : owned) delete a;
    }
    CAuctionItem* Auction(const char* number, const char* title, int currency = CURRENCY_USD) {
        auto* a = new CAuctionItem();
        a->SetItemNumber(number);
        a->SetTitle(title);
        a->currencyId = currency;
        owned.push_back(a);
        return a;
    }
    std::vector<CAuctionItem*> owned;
    std::vector<std::string> messages;
};

// The table shows the rules: a comma works as the decimal point, and surrounding spaces are
// trimmed. A third decimal rounds half up (0.295 gives 30 cents, 0.294 gives 29). 21474836.46 is
// the largest amount accepted. Negative values, exponent overflow, letters, empty text, two points
// and a currency sign are all refused.
TEST(ItemDialogLogic, AmountsAreReadToTheCentOrRefused) {
    const struct {
        const char* text;
        bool ok;
        int cents;
    } cases[] = {
        {"0.29", true, 29},         {"12", true, 1200},       {"1,5", true, 150},
        {" 7.10 ", true, 710},      {"0.295", true, 30},      {"0.294", true, 29},
        {"21474836.46", true, 2147483646},
        {"21474836.47", false, 0},  {"1e309", false, 0},      {"-5", false, 0},
        {"abc", false, 0},          {"123456789012345678901234567890", false, 0},
        {"", false, 0},             {"1.2.3", false, 0},      {"$5", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // cents starts at -1 and is checked only for accepted rows.
        int cents = -1;
        EXPECT_EQ(itemdlg::ParseAmountCents(c.text, &cents), c.ok);
        if (c.ok)
            EXPECT_EQ(cents, c.cents);
    }
}

// Each entry maps to its code; the reverse mapping is checked for the negative codes. A positive
// code is shown as cents, so 1234 gives "12.34", and any other negative code shows as "0.00".
TEST(ItemDialogLogic, ShippingEntriesAndCodesMatchBothWays) {
    const struct {
        const char* entry;
        int code;
    } cases[] = {{"Default", 0}, {"FREE", -1}, {"Pick up", -4}, {"Calculate", -2}, {"Digital delivery", -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        int value = 99;
        ASSERT_TRUE(itemdlg::ShippingValueOf(c.entry, &value));
        EXPECT_EQ(value, c.code);
        if (c.code < 0)
            EXPECT_EQ(itemdlg::InitialShippingText(c.code), c.entry);
    }
    EXPECT_EQ(itemdlg::InitialShippingText(1234), "12.34");
    // Another negative value counts as no amount.
    EXPECT_EQ(itemdlg::InitialShippingText(-9), "0.00");
    int value = 0;
    EXPECT_TRUE(itemdlg::ShippingValueOf("0.29", &value));
    EXPECT_EQ(value, 29);
    EXPECT_FALSE(itemdlg::ShippingValueOf("free", &value)) << "entries are matched as written";
}

// The list has 17 rows, and each id equals its row index. Rows 0 to 9 use Ctrl with the row digit,
// and rows from 10 on use Shift with row minus 9, so row 16 gives Shift + 7. "Ctrl" is padded with
// a second space to line up with "Shift".
TEST(ItemDialogLogic, FlagRowsCarryNamesAndHotKeys) {
    CGlobals globals;
    const std::vector<itemdlg::FlagRow> rows = itemdlg::FlagRows();
    ASSERT_EQ(rows.size(), 17u);
    const struct {
        size_t row;
        const char* text;
        const char* hotKey;
    } cases[] = {{0, " No flag", "Ctrl  + 0"},        {3, " Paid", "Ctrl  + 3"},
                 {9, " Important", "Ctrl  + 9"},      {10, " Look into", "Shift + 1"},
                 {11, " Post", "Shift + 2"},          {14, " Feedback received", "Shift + 5"},
                 {16, " Question", "Shift + 7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(rows[c.row].id, static_cast<int>(c.row));
        EXPECT_EQ(rows[c.row].text, c.text);
        EXPECT_EQ(rows[c.row].hotKey, c.hotKey);
    }
}

// The display symbol is cut to four characters, "USD$$$" giving "USD$", and the combo appends "->
// (symbol)" only when it differs. The change is made to a shared currency entry, so the reset at
// the end returns "$" for later tests.
TEST(ItemDialogLogic, CurrencyTextsShowTheDisplaySymbolOnlyWhenItDiffers) {
    CurrencyEntry& usd = *FindCurrency(CURRENCY_USD);
    EXPECT_EQ(itemdlg::CurrencyComboText(usd), "US dollar   ($)");
    itemdlg::SetCurrencyDisplaySymbol(usd, "USD$$$");
    EXPECT_EQ(itemdlg::CurrencyDisplaySymbol(usd), "USD$") << "at most four characters";
    EXPECT_EQ(itemdlg::CurrencyComboText(usd), "US dollar   ($) -> (USD$)");
    itemdlg::ResetCurrencySymbols();
    EXPECT_EQ(itemdlg::CurrencyDisplaySymbol(usd), "$");
}

// Different notes open empty with the counter at 0 / 256, and OK then writes empty notes to both.
// When both notes match, the text opens filled; a TAB is stored as a space, and Ctrl+Enter
// accepts.
TEST_F(ItemDialogs, NotesStoreBlanksForTabsAndDifferentNotesOpenEmpty) {
    CAuctionItem* a = Auction("110000000001", "Lamp");
    CAuctionItem* b = Auction("110000000002", "Chair");
    a->SetNotes("first");
    b->SetNotes("second");
    CDlgItemNotes dlg({a, b});
    EXPECT_TRUE(dlg.Edit()->toPlainText().isEmpty());
    EXPECT_EQ(dlg.Counter()->text(), "0 / 256");
    dlg.show();
    qv::test::SaveScreenshot(dlg, "DlgItemNotes");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_STREQ(a->Extras().notes.c_str(), "");
    EXPECT_STREQ(b->Extras().notes.c_str(), "");

    a->SetNotes("same");
    b->SetNotes("same");
    CDlgItemNotes again({a, b});
    EXPECT_EQ(again.Edit()->toPlainText(), "same");
    again.Edit()->setPlainText("pay\tby friday");
    // Ctrl+Enter is OK.
    QTest::keyClick(again.Edit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_STREQ(a->Extras().notes.c_str(), "pay by friday");
    EXPECT_STREQ(b->Extras().notes.c_str(), "pay by friday");
}

// A 300-character paste is cut to 256, and the counter follows each change of text.
TEST_F(ItemDialogs, NotesAreCutAt256AndTheCounterFollows) {
    CAuctionItem* a = Auction("110000000003", "Lamp");
    CDlgItemNotes dlg({a});
    dlg.Edit()->setPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(dlg.Edit()->toPlainText().size(), 256);
    EXPECT_EQ(dlg.Counter()->text(), "256 / 256");
    dlg.Edit()->setPlainText("abc");
    EXPECT_EQ(dlg.Counter()->text(), "3 / 256");
}

// 256 characters are kept whole whatever their UTF-8 length: through the
// dialog, into the record, out to a data-file line and back (as at a restart)
// into a dialog that opens with all of them.
TEST_F(ItemDialogs, NotesOf256CharactersSurviveTheDataFileWhole) {
    // 256 characters of one, two and three bytes each make 256, 512 and 768 bytes, so the limit
    // counts characters, not bytes. The notes go through the dialog, a data-file line and back.
    const struct {
        const char* name;
        const char* character;
        size_t bytes;
    } cases[] = {{"three-byte", "\xE6\x97\xA5", 768}, {"two-byte", "\xC3\xA9", 512}, {"ascii", "a", 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (int i = 0; i < 256; ++i) text += c.character;
        ASSERT_EQ(text.size(), c.bytes);
        CAuctionItem* a = Auction("110000000010", "Lamp");
        CDlgItemNotes dlg({a});
        dlg.Edit()->setPlainText(QString::fromStdString(text));
        EXPECT_EQ(dlg.Counter()->text(), "256 / 256");
        dlg.OnOK();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(a->Extras().notes.str(), text);

        std::string line;
        FormatAuctionLine(line, *a, false);
        // The auction starts with an empty number and title, so all it holds comes from the parsed
        // line. A result of kAuctionFieldCount means every field was read.
        CAuctionItem* restarted = Auction("", "");
        ASSERT_EQ(ParseAuctionLine(line, *restarted), kAuctionFieldCount);
        EXPECT_EQ(restarted->Extras().notes.str(), text);
        CDlgItemNotes again({restarted});
        EXPECT_EQ(again.Edit()->toPlainText().toStdString(), text);
        EXPECT_EQ(again.Counter()->text(), "256 / 256");
    }
}

// Label 1014 shows the title as plain text: tags are escaped, and an existing "&amp;" is escaped
// again to "&amp;amp;", so it reads literally.
TEST_F(ItemDialogs, HostileTitlesShowAsText) {
    CAuctionItem* a = Auction("110000000004", "<a href='file:///etc/passwd'>x</a> <img src=file:/x.png> &amp;");
    CDlgItemNotes dlg({a});
    const QString shown = dlg.findChild<QLabel*>("1014")->text();
    EXPECT_FALSE(shown.contains("<a href")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("<img")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("&amp;amp;")) << shown.toStdString();
}

// With a preset flag, exec accepts without showing a window and writes 3 to both auctions.
TEST_F(ItemDialogs, FlagPresetIsWrittenWithoutAWindow) {
    CGlobals globals;
    CAuctionItem* a = Auction("110000000005", "Lamp");
    CAuctionItem* b = Auction("110000000006", "Chair");
    CDlgFlags dlg({a, b}, 3);
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(a->flagMark, 3);
    EXPECT_EQ(b->flagMark, 3);
}

// Flag 5 preselects the " Emailed" row, and OK writes the selected row's index, 11.
TEST_F(ItemDialogs, FlagListPreselectsTheAuctionsFlagAndOkWritesTheChosenRow) {
    CGlobals globals;
    CAuctionItem* a = Auction("110000000007", "Lamp");
    a->flagMark = 5;
    CDlgFlags dlg({a});
    dlg.OnInitDialog();
    QTreeWidget* list = dlg.List();
    ASSERT_EQ(list->topLevelItemCount(), 17);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(0), " Emailed");
    EXPECT_EQ(list->topLevelItem(11)->text(1), "Shift + 2");
    dlg.show();
    qv::test::SaveScreenshot(dlg, "DlgFlags");
    list->clearSelection();
    list->topLevelItem(11)->setSelected(true);
    dlg.OnOK();
    EXPECT_EQ(a->flagMark, 11);

    // Flag 0 is never preselected; OK without a row writes 0.
    CDlgFlags none({a});
    // flagMark is set after construction and before OnInitDialog, and with 0 no row is selected.
    // The 7 set afterwards is overwritten with 0 because no row is chosen.
    a->flagMark = 0;
    none.OnInitDialog();
    EXPECT_TRUE(none.List()->selectedItems().isEmpty());
    a->flagMark = 7;
    none.OnOK();
    EXPECT_EQ(a->flagMark, 0);
}

// SHIPPING_DIGITAL opens as "Digital delivery". 0.29 is stored as 29 cents with shippingSource 1,
// and reopening shows "0.29". Default stores cost 0 and source 0, and no message is raised.
TEST_F(ItemDialogs, CustomShippingStoresCodesAmountsAndTheUsersMark) {
    CAuctionItem* a = Auction("110000000008", "Lamp");
    a->shippingCost = SHIPPING_DIGITAL;
    CDlgCustomShipping dlg(CDlgCustomShipping::kShipping, {a});
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.Combo()->currentText(), "Digital delivery");
    dlg.show();
    qv::test::SaveScreenshot(dlg, "DlgCustomShipping");
    dlg.Combo()->setEditText("0.29");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(a->shippingCost, 29);
    EXPECT_EQ(a->shippingSource, 1);

    CDlgCustomShipping reset(CDlgCustomShipping::kShipping, {a});
    ASSERT_TRUE(reset.OnInitDialog());
    EXPECT_EQ(reset.Combo()->currentText(), "0.29");
    reset.Combo()->setCurrentIndex(reset.Combo()->findText("Default"));
    reset.OnOK();
    EXPECT_EQ(a->shippingCost, 0);
    EXPECT_EQ(a->shippingSource, 0) << "Default hands shipping back to eBay's values";
    EXPECT_TRUE(messages.empty());
}

// Each refused amount raises exactly one kNotValid message, leaves the dialog unaccepted and keeps
// the original 500 and 700 in both modes.
TEST_F(ItemDialogs, BadAmountsStoreNothingAndKeepTheDialogOpen) {
    CAuctionItem* a = Auction("110000000009", "Lamp");
    a->shippingCost = 500;
    a->itemCost = 700;
    for (int mode : {CDlgCustomShipping::kShipping, CDlgCustomShipping::kItemCost}) {
        for (const char* text : {"1e309", "-5", "abc", "123456789012345678901234567890", "21474836.47"}) {
            SCOPED_TRACE(std::to_string(mode) + " " + text);
            messages.clear();
            CDlgCustomShipping dlg(mode, {a});
            ASSERT_TRUE(dlg.OnInitDialog());
            dlg.Combo()->setEditText(text);
            dlg.OnOK();
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], CDlgCustomShipping::kNotValid);
        }
    }
    EXPECT_EQ(a->shippingCost, 500);
    EXPECT_EQ(a->itemCost, 700);
}

// Currency 2 differs from USD, so exec rejects at once with one message and writes nothing.
TEST_F(ItemDialogs, MixedCurrenciesRefuseCustomShipping) {
    CAuctionItem* a = Auction("110000000010", "Lamp", CURRENCY_USD);
    CAuctionItem* b = Auction("110000000011", "Chair", 2);
    a->shippingCost = 100;
    CDlgCustomShipping dlg(CDlgCustomShipping::kShipping, {a, b});
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can not set custom shipping on auctions in different currencies.");
    EXPECT_EQ(a->shippingCost, 100);
}

// The dialog opens with the sum, 150 + 275 = 425 cents shown as "4.25". OK writes the full 350 to
// each auction rather than splitting it.
TEST_F(ItemDialogs, ItemCostOpensWithTheSumAndWritesEveryAuction) {
    CAuctionItem* a = Auction("110000000012", "Lamp");
    CAuctionItem* b = Auction("110000000013", "Chair");
    a->itemCost = 150;
    b->itemCost = 275;
    CDlgCustomShipping dlg(CDlgCustomShipping::kItemCost, {a, b});
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.Combo()->currentText(), "4.25");
    EXPECT_EQ(dlg.findChild<QLabel*>("1186")->text(), "Item Cost");
    dlg.Combo()->setEditText("3.5");
    dlg.OnOK();
    EXPECT_EQ(a->itemCost, 350);
    EXPECT_EQ(b->itemCost, 350);
}

// A typed character changes the shared entry at once, "$" becoming "$U", while the combo text
// changes only on Reset. Reset restores "$" and selects row 0.
TEST_F(ItemDialogs, CurrencySymbolsChangeAtOnceAndResetRebuildsTheList) {
    CDlgCustomizeCurrency dlg;
    ASSERT_GT(dlg.Combo()->count(), 10);
    EXPECT_EQ(dlg.Combo()->itemText(0), "US dollar   ($)");
    EXPECT_EQ(dlg.Symbol()->text(), "$");
    dlg.show();
    qv::test::SaveScreenshot(dlg, "DlgCustomizeCurrency");
    QTest::keyClicks(dlg.Symbol(), "U");
    EXPECT_STREQ(FindCurrency(CURRENCY_USD)->shortPrefix, "$U");
    EXPECT_EQ(dlg.Combo()->itemText(0), "US dollar   ($)") << "the list is rebuilt only by Reset";
    dlg.OnReset();
    EXPECT_STREQ(FindCurrency(CURRENCY_USD)->shortPrefix, "$");
    EXPECT_EQ(dlg.Combo()->currentIndex(), 0);
}

// With a flag pointer, Yes stores 1 when the box is unchecked and 0 when it is checked, while No
// leaves the flag at -1. Without a pointer the box is disabled and nothing is written.
TEST_F(ItemDialogs, WarningBoxAnswersAndItsShowAgainFlag) {
    const struct {
        bool pointer;
        bool checked;
        bool yes;
        int answer;
        int flag;
    } cases[] = {{true, false, true, CDlgMessageBox::IDYES, 1},
                 {true, true, true, CDlgMessageBox::IDYES, 0},
                 {true, true, false, CDlgMessageBox::IDNO, -1},
                 {false, false, true, CDlgMessageBox::IDYES, -1}};
    for (const auto& c : cases) {
        int flag = -1;
        CDlgMessageBox box("Remove <b>everything</b>?", c.pointer ? &flag : nullptr);
        EXPECT_EQ(box.CheckBox()->isEnabled(), c.pointer);
        box.CheckBox()->setChecked(c.checked);
        if (c.yes)
            box.OnYes();
        else
            box.OnNo();
        EXPECT_EQ(box.Answer(), c.answer);
        EXPECT_EQ(flag, c.flag);
    }
    // Return is ignored, and Escape closes the box with IDNO as the answer.
    CDlgMessageBox box("Go on?", nullptr);
    EXPECT_EQ(box.windowTitle(), "Quorvane Warning!");
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    box.show();
    qv::test::SaveScreenshot(box, "DlgMessageBox");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_TRUE(box.isVisible()) << "Enter does nothing";
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.Answer(), CDlgMessageBox::IDNO);
}

// The typed address is returned unchanged by Text after accept.
TEST_F(ItemDialogs, AddAuctionKeepsTheTypedText) {
    CDlgAddAuction dlg;
    dlg.show();
    QTest::keyClicks(dlg.Edit(), "https://www.ebay.com/itm/123456789012");
    qv::test::SaveScreenshot(dlg, "DlgAddAuction");
    dlg.accept();
    EXPECT_EQ(dlg.Text(), "https://www.ebay.com/itm/123456789012");
}

}  // namespace
