/*
 * Tests the numeric edit model, which holds a number in a fixed format: a sign column, an integer
 * part and a set count of decimals. It is fed scripted key sequences and values that are out of
 * range or not a number. The test then checks the widgets built on it. These are the numeric
 * edit's key and paste filtering, the auction edit's cue text and digit-only paste, and the number
 * helpers on plain text edits and labels.
 */
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "ControlsFixture.h"
#include "controls/EditControls.h"

namespace {

// Runs keys on the model: digits, "." "+" "-", 'B' Backspace, 'D' Delete,
// 'A' select all, '<' caret one left.
std::string Type(NumericEditModel& m, std::string_view keys) {
    for (char k : keys) {
        // Characters not in the key list are skipped.
        if (k >= '0' && k <= '9')
            m.InsertDigit(k);
        else if (k == '.')
            m.MoveCaretAfterPoint();
        else if (k == '+' || k == '-')
            m.TypeSign(k);
        else if (k == 'B')
            m.DeleteChars(false, false);
        else if (k == 'D')
            m.DeleteChars(true, false);
        else if (k == 'A')
            m.SetSelection(0, -1);
        else if (k == '<')
            m.SetSelection(m.SelStart() - 1, m.SelStart() - 1);
    }
    // The returned text includes the sign column, a blank for positive numbers.
    return m.Text();
}

struct NumericCase {
    const char* name;
    int n, d;
    const char* start;  // number text shown first
    int selStart, selEnd;
    const char* keys;
    const char* text;
    int caret;
};

TEST(NumericEditModel, KeySequences) {
    // Positions count the sign column, so in " 123.45" the point is at 4 and caret 7 is the end. A
    // typed digit replaces a lone zero: " 0.00" with the caret at 1 becomes " 123.00" with the
    // caret at 4. With format 10,0 the point is absent and the integer part fills the width, so
    // "full integer part refuses" rejects a sixth digit at width 5.
    const NumericCase cases[] = {
        {"typing into 0.00", 10, 2, "0", 1, 1, "123", " 123.00", 4},
        {"decimals after the point", 10, 2, "123", 4, 4, ".45", " 123.45", 7},
        {"no digit past the decimals", 10, 2, "123.45", 7, 7, "9", " 123.45", 7},
        {"full integer part refuses", 5, 0, "12345", 6, 6, "6", " 12345", 6},
        {"minus then minus again", 10, 2, "5", 0, 0, "-", "-5.00", 0},
        {"minus toggles back", 10, 2, "-5", 0, 0, "-", " 5.00", 0},
        {"plus clears the minus", 10, 2, "-5", 1, 1, "+", " 5.00", 1},
        {"sign needs the caret at the front", 10, 2, "5", 3, 3, "-", " 5.00", 3},
        {"backspace after the point moves only", 10, 2, "123.45", 5, 5, "B", " 123.45", 4},
        {"backspace in decimals zeroes", 10, 2, "123.45", 7, 7, "B", " 123.40", 6},
        {"delete before the point jumps it", 10, 2, "123.45", 4, 4, "D", " 123.45", 5},
        {"backspace an integer digit", 10, 2, "123", 3, 3, "B", " 13.00", 2},
        {"delete all of -5.00", 10, 2, "-5", 0, 5, "D", " 0.00", 0},
        {"delete 23 of 123", 5, 0, "123", 2, 4, "D", " 1", 2},
        {"typing over a selection", 10, 2, "987.65", 1, 4, "4", " 4.65", 2},
        {"a digit in front of a lone zero", 9, 2, "0", 0, 0, "7", " 7.00", 2},
    };
    // Each row starts from a fresh model, so no caret or sign carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NumericEditModel m(c.n, c.d);
        m.SetNumberText(c.start);
        m.SetSelection(c.selStart, c.selEnd);
        EXPECT_EQ(Type(m, c.keys), c.text);
        EXPECT_EQ(m.SelStart(), c.caret);
    }
}

TEST(NumericEditModel, ExtractAndBounds) {
    // A minus is kept only as the first character; later ones and letters are dropped, and the
    // second argument caps the result length, here to three characters.
    EXPECT_EQ(ExtractNumberChars("-1a2.5-", 64), "-12.5");
    EXPECT_EQ(ExtractNumberChars("a-1", 64), "1");
    EXPECT_EQ(ExtractNumberChars("", 64), "");
    EXPECT_EQ(ExtractNumberChars("123456", 3), "123");

    // Numbers wider than the field are held to the largest that fits, never
    // written past a buffer.
    NumericEditModel m(10, 2);
    // For format 10,2 the largest value is 9999999.99, ten characters with the point, so 1e300 and
    // a 400-digit text both clamp to it.
    m.SetDouble(1e300);
    EXPECT_EQ(m.Text(), " 9999999.99");
    m.SetNumberText(std::string(400, '9'));
    EXPECT_EQ(m.Text(), " 9999999.99");
    m.SetDouble(-1e300);
    EXPECT_EQ(m.Text(), "-9999999.99");
    // Not-a-number shows as zero: sign at 0, one integer digit at 1, point at 2.
    m.SetDouble(0.0 / 0.0);
    EXPECT_EQ(m.Text(), " 0.00");
    EXPECT_EQ(m.IntegerCount(), 1);
    EXPECT_EQ(m.PointIndex(), 2);

    NumericEditModel padded;
    // With '0' as the pad the text stays empty until a number is set, then fills to five places;
    // GetInt still reads 42.
    padded.SetFormat(5, 0, '0');
    EXPECT_EQ(padded.Text(), "");
    padded.SetNumberText("42");
    EXPECT_EQ(padded.Text(), "00042");
    EXPECT_EQ(padded.GetNumberText(), "00042");
    EXPECT_EQ(padded.GetInt(), 42);
}

class EditControlsTest : public ControlsFixture {};

TEST_F(EditControlsTest, NumericEditTakesKeysAndTellsItsParent) {
    QWidget dialog;
    auto* amount = new CNumericEdit(10, 2, &dialog);
    auto* next = new CTextEdit(&dialog);
    amount->setGeometry(10, 10, 120, 24);
    next->setGeometry(10, 40, 120, 24);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    amount->setFocus();
    int changes = 0;
    QObject::connect(amount, &CBaseEdit::changed, [&] { ++changes; });
    // The caret starts after the sign column. Of "12x3.4" the x is ignored and the point only
    // moves the caret, so four changes come from the four digits.
    amount->setCursorPosition(1);
    QTest::keyClicks(amount, "12x3.4");
    EXPECT_EQ(amount->text(), " 123.40");
    EXPECT_DOUBLE_EQ(amount->GetDouble(), 123.4);
    EXPECT_EQ(changes, 4);                   // the letter and the point are no change
    QTest::keyClick(amount, Qt::Key_Minus);  // the caret is not at the front
    EXPECT_EQ(amount->text(), " 123.40");
    amount->setCursorPosition(0);
    QTest::keyClick(amount, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(amount->GetDouble(), -123.4);

    // Pasting keeps only the number characters: currency text and the thousands comma are dropped.
    QApplication::clipboard()->setText("US $1,234.5");
    QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(amount->text(), " 1234.50");
    qv::test::SaveScreenshot(dialog, "NumericEdit");
    // Tab must still pass focus on, even though the numeric edit filters keys.
    QTest::keyClick(amount, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(EditControlsTest, AuctionEditCueTextAndItemNumberPaste) {
    QWidget dialog;
    dialog.resize(300, 80);
    auto* auction = new CAuctionEdit(&dialog);
    auto* other = new CTextEdit(&dialog);
    auction->setGeometry(10, 10, 250, 24);
    other->setGeometry(10, 40, 250, 24);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    other->setFocus();
    EXPECT_EQ(auction->placeholderText(), "Enter Auction # or URL");
    EXPECT_EQ(auction->palette().color(QPalette::PlaceholderText), QColor(0x6C, 0x6C, 0x6C));
    qv::test::SaveScreenshot(dialog, "AuctionEditCue");

    auction->setFocus();
    EXPECT_TRUE(auction->hasFocus);
    EXPECT_TRUE(auction->placeholderText().isEmpty());  // no cue while typing

    struct PasteCase {
        const char* clip;
        const char* shown;
    };
    // Each paste replaces the old text entirely; a clipboard with no digits leaves the field
    // empty.
    const PasteCase cases[] = {
        {"https://www.ebay.com/itm/Some-Thing/123456789012?hash=item1", "123456789012"},
        {"item 12-34 abc 56", "123456"},
        {"no digits", ""},
    };
    for (const auto& c : cases) {
        QApplication::clipboard()->setText(c.clip);
        auction->setText("old");
        QTest::keyClick(auction, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(auction->text(), c.shown) << c.clip;
    }
    // A read-only auction edit ignores the paste.
    auction->setReadOnly(true);
    auction->setText("kept");
    QTest::keyClick(auction, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(auction->text(), "kept");

    // Plain text edits: the clipboard replaces the text; numbers read bounded.
    QApplication::clipboard()->setText("  42 apples");
    other->setFocus();
    QTest::keyClick(other, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(other->text(), "  42 apples");
    EXPECT_EQ(other->GetInt(), 42);
    other->SetDouble(1e300);
    // 1e300 is written in fixed notation with two decimals: 301 digits, a point and two more make
    // 304 characters.
    EXPECT_EQ(other->text().size(), 304);
    other->SetDouble(2.005);
    // 2.005 shows as "2.00", and GetText(3) is expected to return only its first three characters.
    EXPECT_EQ(other->GetText(3), "2.0");
    other->SetTextTrimmed("abc   ");
    EXPECT_EQ(other->text(), "abc");

    // A static label formats doubles with two decimals too.
    CTextStatic label;
    label.SetDouble(3.5);
    EXPECT_EQ(label.text(), "3.50");
}

}  // namespace
