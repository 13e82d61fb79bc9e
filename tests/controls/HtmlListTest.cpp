// The inline-tag renderer drawn into an offscreen image, and the HTML list's
// selection, keys and measuring.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "controls/HTMLListCtrl.h"
#include "controls/HtmlText.h"
#include "support/QtTestSupport.h"

namespace {

QFont TestFont() {
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    return font;
}

struct Drawn {
    QImage image;
    int y = 0;
    int lineHeight = 0;
};

Drawn Draw(const QString& text, QColor pen = Qt::black, int width = 400) {
    Drawn d;
    d.image = QImage(width, 200, QImage::Format_RGB32);
    d.image.fill(Qt::white);
    QPainter painter(&d.image);
    painter.setFont(TestFont());
    painter.setPen(pen);
    QRect rect(0, 0, width, 200);
    d.y = RenderHtmlText(&painter, text, -1, &rect, HTF_WORDBREAK);
    QRect measure(0, 0, width, 0);
    RenderHtmlText(&painter, QStringLiteral("x"), -1, &measure, HTF_CALCRECT);
    d.lineHeight = measure.height();
    return d;
}

QRect Measure(const QString& text, int width = 400, unsigned format = HTF_WORDBREAK) {
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(TestFont());
    QRect rect(0, 0, width, 0);
    RenderHtmlText(&painter, text, -1, &rect, format | HTF_CALCRECT);
    return rect;
}

int Advance(const QString& text) {
    QImage image(1, 1, QImage::Format_RGB32);
    return QFontMetrics(TestFont(), &image).horizontalAdvance(text);
}

// The bounding box of the pixels that match.
QRect Ink(const QImage& image, const std::function<bool(QColor)>& match) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool Reddish(QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }
bool Greenish(QColor c) { return c.green() > 150 && c.red() < 100 && c.blue() < 100; }
bool Bluish(QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; }
bool Dark(QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; }

class HtmlTextTest : public ::testing::Test {
protected:
    void SetUp() override { qv::test::EnsureQApplication(); }
};

TEST_F(HtmlTextTest, MessageLineGivesABoldLineThenARedLineAtTheLeft) {
    const Drawn d = Draw("<b>Auction won</b><br><font color=#ff0000>12 15,26 10:00</font>  (1234 Lamp)");
    ASSERT_GT(d.lineHeight, 0);
    EXPECT_EQ(d.y, d.lineHeight);
    const QRect dark = Ink(d.image, Dark);
    const QRect red = Ink(d.image, Reddish);
    ASSERT_FALSE(dark.isNull());
    ASSERT_FALSE(red.isNull());
    EXPECT_LT(dark.top(), d.lineHeight);
    EXPECT_GE(red.top(), d.lineHeight);
    EXPECT_LE(red.left(), 2);
    // the bracket part after </font> is back in the starting colour, on the red line
    EXPECT_GT(dark.bottom(), d.lineHeight);
    // bold is wider than the same words plain
    EXPECT_GT(Measure("<b>Auction won</b>").width(), Measure("Auction won").width());
}

TEST_F(HtmlTextTest, BreaksAndParagraphs) {
    const int line = Draw("x").lineHeight;
    struct Case {
        const char* text;
        int y;  // offset of the last line
    } cases[] = {
        {"<p>word", 0},                 // p as the very first character adds nothing
        {"a<p>b", line * 3 / 2},         // after a word one and a half lines
        {"a <P> b", line * 3 / 2},
        {"a<br/>b", line},
        {"a<BR>b", line},
        {"a <br /> b", 0},               // blank before the slash: drawn as text
        {"a</p>b", 0},                   // closing break tags do nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw(c.text).y, c.y) << c.text;
    EXPECT_EQ(Measure("a<br/>b", 400, HTF_WORDBREAK | HTF_SINGLELINE).height(), line);
    EXPECT_NEAR(Measure("a <br /> b").width(), Advance("a <br /> b"), 2);
}

TEST_F(HtmlTextTest, UnknownTagsAndForeignMarkupStayText) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"a<xyz>b", "a<xyz>b"},
        {"a</xyz>b", "ab"},
        {"<img src=file:///etc/passwd>", "<img src=file:///etc/passwd>"},
        {"<a href=\"https://evil.example/\">x</a>", "<a href=\"https://evil.example/\">x"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Measure(c.text).width(), Advance(c.shown), 2) << c.text;
}

TEST_F(HtmlTextTest, FontColourStackPerCall) {
    // a colour tag changes the colour; its closing tag goes back
    Drawn d = Draw("<font color=#00ff00>green</font> black");
    EXPECT_FALSE(Ink(d.image, Greenish).isNull());
    EXPECT_GT(Ink(d.image, Dark).right(), Ink(d.image, Greenish).right());

    // first attribute not the colour: unchanged, and its close still pops to the start colour
    d = Draw("<font size=2 color=#00ff00>kept</font> again", Qt::blue);
    EXPECT_TRUE(Ink(d.image, Greenish).isNull());
    EXPECT_FALSE(Ink(d.image, Bluish).isNull());

    // quotes, no '#', upper case, non-hex digits as 0
    EXPECT_FALSE(Ink(Draw("<font COLOR='00FF00'>x").image, Greenish).isNull());
    EXPECT_FALSE(Ink(Draw("<font color=\"#zzff00\">x").image, Greenish).isNull());

    // a call that leaves a colour pushed does not colour the next call's pops
    Draw("<font color=#00ff00>open");
    d = Draw("</font>after", Qt::blue);
    EXPECT_TRUE(Ink(d.image, Greenish).isNull());
    EXPECT_FALSE(Ink(d.image, Bluish).isNull());

    // nine closing tags on an empty stack: start colour, nothing else happens
    d = Draw("<font color=#ff0000>r</font></font></font></font></font></font></font></font></font>b", Qt::blue);
    EXPECT_FALSE(Ink(d.image, Reddish).isNull());
    EXPECT_GT(Ink(d.image, Bluish).left(), Ink(d.image, Reddish).left());

    // more than eight pushes: colours set, not saved; no crash
    QString deep;
    for (int i = 0; i < 12; ++i)
        deep += "<font color=#00ff00>g";
    for (int i = 0; i < 12; ++i)
        deep += "</font>";
    deep += "end";
    EXPECT_GE(Draw(deep).y, 0);
}

TEST_F(HtmlTextTest, ColourAtTheEndOfTheTextIsReadOnlyInsideIt) {
    const QString text = QStringLiteral("x<font color=#f");
    // the view ends at the cut tag; the characters after it must not be read
    const QString padded = text + QStringLiteral("fffff> green?");
    QImage image(300, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(TestFont());
    painter.setPen(Qt::black);
    QRect rect(0, 0, 300, 60);
    EXPECT_EQ(RenderHtmlText(&painter, padded, text.size(), &rect, HTF_WORDBREAK), 0);
    painter.end();
    EXPECT_FALSE(Ink(image, Dark).isNull());
    EXPECT_TRUE(Ink(image, Greenish).isNull());
    EXPECT_EQ(Draw(text).y, 0);
}

TEST_F(HtmlTextTest, WrappingAndLongWords) {
    const int line = Draw("x").lineHeight;
    const int wordWidth = Advance("word");
    // three words in a rectangle that holds two
    const int width = wordWidth * 2 + Advance(" ") + 2;
    EXPECT_EQ(Draw("word word word", Qt::black, width).y, line);
    // without word breaks the line grows instead
    EXPECT_EQ(Measure("word word word", width, 0).height(), line);
    EXPECT_GE(Measure("word word word", width, 0).width(), Advance("word word word") - 2);
    // a single word wider than the rectangle widens it and stays on one line
    const QRect wide = Measure("Supercalifragilistic", 20);
    EXPECT_EQ(wide.height(), line);
    EXPECT_NEAR(wide.width(), Advance("Supercalifragilistic"), 1);
    // null painter or text
    QRect rect(0, 0, 10, 10);
    EXPECT_EQ(RenderHtmlText(nullptr, u"x", -1, &rect, 0), 0);
}

class RecordingList : public CHTMLListCtrl {
public:
    std::vector<int> calls;

protected:
    void OnSelChanged(int id, const QVariant&, int) override { calls.push_back(id); }
};

class HtmlListTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        owned = std::make_unique<RecordingList>();
        owned->resize(300, 200);
        owned->SetFont(TestFont());
    }
    std::unique_ptr<RecordingList> owned;
    RecordingList& list() { return *owned; }
    void Fill(int n) {
        for (int i = 0; i < n; ++i)
            list().InsertItem(QString("<b>row %1</b><br>second line").arg(i), -1, HTMLLIST_HTML);
    }
};

TEST_F(HtmlListTest, KeysSelect) {
    QTest::keyClick(&list(), Qt::Key_Down);  // empty list: nothing
    EXPECT_EQ(list().GetCurSel(), -1);
    EXPECT_TRUE(list().calls.empty());

    Fill(5);
    QTest::keyClick(&list(), Qt::Key_Up);
    EXPECT_EQ(list().GetCurSel(), 0);
    QTest::keyClick(&list(), Qt::Key_Up);  // the first row stays
    EXPECT_EQ(list().GetCurSel(), 0);
    list().SetCurSel(-1);
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(list().GetCurSel(), 4);
    QTest::keyClick(&list(), Qt::Key_Down);  // the last row stays
    EXPECT_EQ(list().GetCurSel(), 4);
    EXPECT_EQ(list().calls, (std::vector<int>{0, 0, 4, 4}));
}

TEST_F(HtmlListTest, SetCurSelAndDeleteAll) {
    Fill(3);
    list().SetCurSel(3);  // == count: refused
    EXPECT_EQ(list().GetCurSel(), -1);
    list().SetCurSel(2);
    EXPECT_EQ(list().GetCurSel(), 2);
    list().SetCurSel(2);  // already selected
    list().SetCurSel(-1);
    EXPECT_EQ(list().GetCurSel(), -1);
    EXPECT_EQ(list().calls, (std::vector<int>{2}));
    list().SetCurSel(1);
    list().DeleteAllItems();
    EXPECT_EQ(list().GetCurSel(), -1);
    EXPECT_EQ(list().GetItemCount(), 0);
    EXPECT_EQ(list().TotalHeight(), 0);
    EXPECT_EQ(list().calls, (std::vector<int>{2, 1}));
    EXPECT_EQ(list().GetItem(0), nullptr);
    EXPECT_FALSE(list().GetItemData(0).isValid());
}

TEST_F(HtmlListTest, RowsMeasureAndFixedHeightsSurviveAResize) {
    list().show();
    const int html = list().InsertItem("one two three four five six seven eight nine ten", -1, HTMLLIST_HTML);
    const int fixed = list().InsertItem("fixed", -1, HTMLLIST_TEXT, 33);
    const int wideHeight = list().GetItem(html)->height;
    EXPECT_EQ(list().GetItem(fixed)->height, 33);
    list().resize(90, 200);
    QV_WAIT_UNTIL(list().GetItem(html)->height > wideHeight, 2000);
    EXPECT_GT(list().GetItem(html)->height, wideHeight);
    EXPECT_EQ(list().GetItem(fixed)->height, 33);
    EXPECT_EQ(list().TotalHeight(), list().GetItem(html)->height + 33);
}

TEST_F(HtmlListTest, ClickSelectsAfterTheHookAndScrollsIntoView) {
    Fill(30);
    list().show();
    QV_WAIT_UNTIL(list().GetItem(0)->rect.height() > 0, 2000);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().GetItem(1)->rect.center());
    EXPECT_EQ(list().GetCurSel(), 1);
    EXPECT_EQ(list().calls.back(), 1);
    list().SetCurSel(29);
    EXPECT_GT(list().verticalScrollBar()->value(), 0);
    qv::test::SaveScreenshot(list(), "HTMLListCtrl");
}

TEST(HtmlListColours, SelectionColourPerChannelFloored) {
    struct Case {
        QColor window, want;
    } cases[] = {
        {QColor(255, 255, 255), QColor(233, 233, 233)},
        {QColor(0, 0, 0), QColor(0, 0, 0)},
        {QColor(0x10, 0x20, 0x30), QColor(0, 0x0A, 0x1A)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CHTMLListCtrl::SelectionColorFor(c.window), c.want) << c.window.name().toStdString();
}

}  // namespace
