// The Colors page and the stored font record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>

#include "core/ItemStatusColors.h"
#include "dialogs/ColorThemes.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/DlgSettingColorPage.h"
#include "dialogs/OptionsFixture.h"

namespace {

TEST(ColorThemes, ThemeFillsEveryStatus) {
    // Each pair starts with a status number; 1, 5 and 4128 have colours in the Black theme and 77
    // has none.
    std::vector<StatusColorPair> working = {{1, 1, 1}, {5, 1, 1}, {4128, 1, 1}, {77, 1, 1}};
    // Index 2 of ColorThemes is the theme named Black.
    const ColorTheme& black = ColorThemes()[2];
    EXPECT_STREQ(black.name, "Black");
    // ApplyColorTheme returns the theme's grid background and fills the pairs' text and background
    // in place.
    EXPECT_EQ(ApplyColorTheme(black, working), MakeColor(0, 0, 0));
    EXPECT_EQ(working[0].text, MakeColor(242, 242, 252));
    EXPECT_EQ(working[1].text, MakeColor(255, 0, 0));
    EXPECT_EQ(working[2].text, MakeColor(224, 0, 0));
    EXPECT_EQ(working[2].background, MakeColor(0, 0, 0));
    // Status 77 keeps the text colour 1 it had, as the theme has no colour for it.
    EXPECT_EQ(working[3].text, 1u) << "a status without a theme colour keeps its own";
    EXPECT_EQ(ColorThemes()[0].gridBackground, MakeColor(69, 69, 69));
}

TEST(ColorThemes, FontRecordRoundTrip) {
    LogFontRecord record;
    record.height = -13;
    record.weight = 700;
    record.italic = 1;
    std::strcpy(record.faceName, "DejaVu Sans");
    // A record turned into a font and back must keep height, weight and italic, with underline 0
    // when it was never set.
    const LogFontRecord back = RecordFromFont(FontFromRecord(record));
    EXPECT_EQ(back.height, -13);
    EXPECT_EQ(back.weight, 700);
    EXPECT_EQ(back.italic, 1);
    EXPECT_EQ(back.underline, 0);
    EXPECT_STREQ(back.faceName, "DejaVu Sans");

    // A long face name is cut to whole characters within 31 bytes.
    QFont font(QString::fromUtf8("Caf\xC3\xA9 Grotesque Extended Display Wide"));
    // The face name has a multi-byte UTF-8 character near the start, so a cut by bytes could split
    // a character; the cut must stay within 31 bytes, read back as valid text and keep its opening
    // words.
    font.setPixelSize(11);
    const LogFontRecord cut = RecordFromFont(font);
    EXPECT_LE(std::strlen(cut.faceName), 31u);
    EXPECT_TRUE(QString::fromUtf8(cut.faceName).isValidUtf16());
    EXPECT_EQ(std::string(cut.faceName).rfind("Caf\xC3\xA9 Grotesque", 0), 0u);
}

class ColorPageTest : public OptionsFixture {
protected:
    void SetUp() override {
        OptionsFixture::SetUp();
        // Status colours are global, so resetting them before and after each test keeps one test's
        // colours out of the next.
        ResetItemStatusColors();
    }
    void TearDown() override {
        ResetItemStatusColors();
        OptionsFixture::TearDown();
    }
};

TEST_F(ColorPageTest, PicksThemesAndFontAreStoredOnOkOnly) {
    const uint32_t before = FindItemStatus(5)->bgColor;
    {
        CDlgOptions dialog(nullptr, OPTIONS_COLORS, globals.get());
        auto* page = static_cast<CDlgSettingColorPage*>(dialog.Page(OPTIONS_COLORS));
        ASSERT_NE(page, nullptr);
        // The colour buttons stay disabled until a status row is selected.
        EXPECT_FALSE(page->textColor->isEnabled()) << "no row selected";
        page->sample->selectRow(1);  // "Open Item Outbid"
        EXPECT_TRUE(page->textColor->isEnabled());
        // The pick changes only the page's working copy.
        page->PickBackground(MakeColor(1, 2, 3));
        EXPECT_EQ(page->Working()[1].background, MakeColor(1, 2, 3));
        qv::test::SaveScreenshot(dialog, "DlgOptions_Colors");
        // Rejecting must leave the global status colours as they were before the dialog opened.
        dialog.reject();
    }
    EXPECT_EQ(FindItemStatus(5)->bgColor, before) << "Cancel keeps the grid's colours";

    {
        CDlgOptions dialog(nullptr, OPTIONS_COLORS, globals.get());
        auto* page = static_cast<CDlgSettingColorPage*>(dialog.Page(OPTIONS_COLORS));
        // Choosing theme 3 sets the grid background the page shows.
        page->ChooseTheme(3);  // "Light"
        EXPECT_EQ(page->GridBackground(), MakeColor(102, 102, 102));
        page->sample->selectRow(0);
        page->PickTextColor(MakeColor(10, 20, 30));
        // With allBackgrounds checked, a new grid background is also written to every status's
        // background.
        page->allBackgrounds->setChecked(true);
        page->PickGridBackground(MakeColor(9, 9, 9));
        for (const StatusColorPair& pair : page->Working()) EXPECT_EQ(pair.background, MakeColor(9, 9, 9));
        page->gridLines->setChecked(true);
        LogFontRecord font;
        font.height = -12;
        std::strcpy(font.faceName, "DejaVu Serif");
        page->SetWorkingFont(font);
        // StoreAndSave stores the page's values and writes them to the settings file.
        ASSERT_TRUE(dialog.StoreAndSave());
    }
    // The in-memory colours, font and grid lines are reset before Reloaded, so the checks below
    // can only pass on what was written to the settings file.
    ResetItemStatusColors();
    SetUserListFont(LogFontRecord{});
    SetGridLines(0);
    Reloaded();
    EXPECT_EQ(FindItemStatus(1)->textColor, MakeColor(10, 20, 30));
    EXPECT_EQ(FindItemStatus(4128)->bgColor, MakeColor(9, 9, 9));
    EXPECT_EQ(GetGridBgColor(), MakeColor(9, 9, 9));
    EXPECT_EQ(GetGridLines(), 1);
    EXPECT_STREQ(GetUserListFont().faceName, "DejaVu Serif");
    EXPECT_EQ(GetUserListFont().height, -12);
}

}  // namespace
