/*
 * Tests XrNumericModel's formatting, parsing and editing rules, then CXrNumericEdit driven by real
 * key events and the clipboard. The model tests feed in values, texts, key strings and pasted
 * texts. They compare numberText, the plain digits with a point, and DisplayText, the formatted
 * form with blank thousands separators, prefix, suffix and sign, against tables of expected
 * results. Refused input is checked to leave the earlier value as it was. The widget test shows
 * the same rules arriving through typing, selection and paste.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include "controls/XrNumericEdit.h"
#include "controls/XrNumericModel.h"
#include "support/QtTestSupport.h"

namespace {

// Types each character of keys ('<' is backspace, '>' delete, '^' home).
void Type(XrNumericModel& m, const std::string& keys) {
    // Each character becomes one model call; every character besides the three markers goes to
    // TypeChar, which decides whether to keep it.
    for (char c : keys) {
        if (c == '<')
            m.OnBackspace();
        else if (c == '>')
            m.OnDelete();
        else if (c == '^')
            m.Home(false);
        else
            m.TypeChar(c);
    }
}

// A new model holds zero and shows two decimals.
TEST(XrNumericModel, NewFieldShowsZero) {
    XrNumericModel m;
    EXPECT_EQ(m.DisplayText(), "0.00");
    EXPECT_EQ(m.numberText(), "0.00");
    EXPECT_EQ(m.value(), 0.0);
}

// -0.0 and -0.001 both show 0.00 and are not red, so a value that truncates to zero loses its
// sign; only -3.5 sets ShowsNegative.
TEST(XrNumericModel, ValuesShownAndReadBack) {
    struct Case {
        double value;
        const char* display;
        const char* number;
        bool red;
    } cases[] = {
        {1234.56, "1 234.56", "1234.56", false}, {1234567.5, "1 234 567.50", "1234567.50", false},
        {999, "999.00", "999.00", false},        {0.05, "0.05", "0.05", false},
        {-3.5, "-3.50", "-3.50", true},          {-0.0, "0.00", "0.00", false},
        {-0.001, "0.00", "0.00", false},
    };
    for (const auto& c : cases) {
        XrNumericModel m;
        m.SetValue(c.value);
        EXPECT_EQ(m.DisplayText(), c.display) << c.value;
        EXPECT_EQ(m.numberText(), c.number) << c.value;
        EXPECT_EQ(m.ShowsNegative(), c.red) << c.value;
    }
    // SetCents takes a whole count of hundredths, so 123456 is 1234.56.
    XrNumericModel m;
    m.SetCents(123456);
    EXPECT_EQ(m.DisplayText(), "1 234.56");
    EXPECT_EQ(m.numberText(), "1234.56");
    EXPECT_DOUBLE_EQ(m.value(), 1234.56);
}

// Every case starts from 7, so a refused text reads back as 7.00. A leading blank, a second sign,
// two points, letters, commas, an exponent past the double range and "inf" are refused.
TEST(XrNumericModel, TextsParsedOrRefused) {
    struct Case {
        const char* text;
        bool accepted;
        const char* number;  // after the call (the old 7.00 when refused)
    } cases[] = {
        {"00012.5", true, "12.50"}, {"12.345", true, "12.34"},  // extra decimals dropped, not rounded
        {".5", true, "0.50"},       {"", true, "0.00"},        {"-4", true, "-4.00"},
        {"1.2.3", false, "7.00"},   {"12a", false, "7.00"},    {"1e309", false, "7.00"},
        {"12,34,5", false, "7.00"}, {" 12", false, "7.00"},    {"--5", false, "7.00"},
        {"inf", false, "7.00"},
    };
    for (const auto& c : cases) {
        XrNumericModel m;
        m.SetValue(7);
        EXPECT_EQ(m.SetText(c.text), c.accepted) << c.text;
        EXPECT_EQ(m.numberText(), c.number) << c.text;
    }
}

// Thirty nines read back as 1e30 as a double while the text keeps every digit; four hundred ones
// are cut to kXrValueBufferSize - 1 characters.
TEST(XrNumericModel, LongNumbersStayWithinTheTextBuffer) {
    XrNumericModel m;
    ASSERT_TRUE(m.SetText(std::string(30, '9')));
    EXPECT_EQ(m.numberText(), std::string(30, '9') + ".00");
    EXPECT_DOUBLE_EQ(m.value(), 1e30);
    ASSERT_TRUE(m.SetText(std::string(400, '1')));
    EXPECT_EQ(m.numberText().size(), kXrValueBufferSize - 1);
    EXPECT_FALSE(m.SetValue(1e309));  // infinity: refused, value kept
    EXPECT_EQ(m.numberText().size(), kXrValueBufferSize - 1);
    EXPECT_FALSE(m.SetValue(-1e300));  // more than the text buffer holds: refused, value kept
    EXPECT_EQ(m.numberText().size(), kXrValueBufferSize - 1);
    // After the refused negative value, the model is still not negative.
    EXPECT_FALSE(m.IsNegative());
}

// Digits past two decimals are dropped ("5.256" gives 5.25) and a comma acts as the point. After
// '^' moves to the start, '>' deletes the first digit: "12.3" becomes 2.30, and a second '>' gives
// 0.30.
TEST(XrNumericModel, KeySequences) {
    struct Case {
        double start;  // < 0: a new field
        const char* keys;
        const char* number;
    } cases[] = {
        {-1, "5", "5.00"},      {-1, "5.256", "5.25"},
        {-1, "5,25", "5.25"},   {-1, "12x3", "123.00"},  // a letter is dropped
        {-1, "0", "0.00"},      {-1, "1234567", "1234567.00"},
        {-1, "5.<<", "0.00"},  // backspace after the point keeps the point
        {-1, "12.3^>", "2.30"}, {-1, "12.3^>>", "0.30"},
    };
    for (const auto& c : cases) {
        XrNumericModel m;
        if (c.start >= 0)
            m.SetValue(c.start);
        Type(m, c.keys);
        EXPECT_EQ(m.numberText(), c.number) << c.keys;
    }
}

// In "5.25" the caret at 2 sits just after the point; backspace returns false, deletes nothing and
// moves the caret to 1, before the point.
TEST(XrNumericModel, BackspaceRightAfterThePointMovesOnlyTheCaret) {
    XrNumericModel m;
    m.SetValue(5.25);
    m.SetCaret(2);  // after the point
    EXPECT_FALSE(m.OnBackspace());
    EXPECT_EQ(m.numberText(), "5.25");
    EXPECT_EQ(m.Caret(), 1);
}

// Cells are the caret stops in "1 234.56" with the blank skipped. Positions 1 and 2 both map to
// cell 1, cell 1 maps back to position 2, the last cell maps to 8 (the text length), and a
// position past the end gives -1.
TEST(XrNumericModel, CaretNeverRestsOnSeparators) {
    XrNumericModel m;
    m.SetCents(123456);              // "1 234.56"
    EXPECT_EQ(m.CellFromPos(2), 1);  // after the blank: cell of "2"
    EXPECT_EQ(m.CellFromPos(1), 1);
    EXPECT_EQ(m.PosFromCell(1), 2);
    EXPECT_EQ(m.PosFromCell(m.CellCount()), 8);
    EXPECT_EQ(m.CellFromPos(99), -1);
}

TEST(XrNumericModel, SelectionEditsAndPaste) {
    XrNumericModel m;
    m.SetValue(1234.56);
    m.SetSelection(0, 4);  // "1234"
    EXPECT_EQ(m.Copy(), "1234");
    // Typing 9 replaces the selected "1234" and leaves the decimals, which gives 9.56.
    ASSERT_TRUE(m.OnDigit('9'));
    EXPECT_EQ(m.numberText(), "9.56");

    struct Case {
        const char* clip;
        bool accepted;
        const char* number;
    } pastes[] = {
        {"12.50", true, "12.50"}, {"-8", true, "-8.00"},       {"hello", false, "3.00"},
        {"1e309", false, "3.00"}, {"1,234.56", false, "3.00"},
    };
    // Every paste starts from 3, so a refused text reads back as 3.00; a number grouped with a
    // comma is refused.
    for (const auto& p : pastes) {
        XrNumericModel f;
        f.SetValue(3);
        EXPECT_EQ(f.Paste(p.clip), p.accepted) << p.clip;  // no selection: the whole number
        EXPECT_EQ(f.numberText(), p.number) << p.clip;
    }
    XrNumericModel neg;
    neg.SetValue(-12.5);
    neg.SetSelection(0, 1);
    ASSERT_TRUE(neg.Paste("7"));
    EXPECT_EQ(neg.numberText(), "-72.50");  // the sign stays with the rest of the number
}

// Format numbers 0 to 7 each place the minus or the parentheses differently around prefix, number
// and suffix, as the table shows; numberText is -3.50 in every case.
TEST(XrNumericModel, NegativeFormats) {
    struct Case {
        int format;
        const char* display;
    } cases[] = {
        {0, "$ (3.50) USD"}, {1, "($ 3.50) USD"}, {2, "($ 3.50 USD)"}, {3, "$ (3.50 USD)"},
        {4, "$ -3.50 USD"},  {5, "-$ 3.50 USD"},  {6, "$ 3.50- USD"},  {7, "$ 3.50 USD-"},
    };
    for (const auto& c : cases) {
        XrNumericModel m;
        m.SetPrefix("$");
        m.SetSuffix("USD");
        m.SetNegativeFormat(c.format);
        m.SetValue(-3.5);
        EXPECT_EQ(m.DisplayText(), c.display) << c.format;
        EXPECT_EQ(m.numberText(), "-3.50");
    }
}

// Keys go through QTest to the real widget; the caret starts at 0, so typing begins at the first
// cell.
TEST(CXrNumericEdit, TypingAndReadingTheWidget) {
    qv::test::EnsureQApplication();
    CXrNumericEdit edit;
    edit.show();
    QSignalSpy spy(&edit, &CBaseEdit::changed);
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, "5.256");
    EXPECT_EQ(edit.numberText(), "5.25");
    EXPECT_DOUBLE_EQ(edit.GetValue(), 5.25);
    QTest::keyClicks(&edit, "k");  // refused, but still a change notice
    EXPECT_EQ(edit.numberText(), "5.25");
    // Six change notices: one for each of the five characters of "5.256", including the dropped
    // third decimal, and one for the refused "k".
    EXPECT_EQ(spy.count(), 6);

    // SetCents updates the visible text with its separator while numberText stays plain.
    edit.SetCents(123456);
    EXPECT_EQ(edit.text(), "1 234.56");
    EXPECT_EQ(edit.numberText(), "1234.56");
    edit.selectAll();
    QApplication::clipboard()->setText("not a number");
    // Ctrl+V with everything selected and a non-number on the clipboard keeps the value; with
    // "42.1" on the clipboard the value is replaced and shown with two decimals.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.numberText(), "1234.56");
    QApplication::clipboard()->setText("42.1");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "42.10");
}

}  // namespace
