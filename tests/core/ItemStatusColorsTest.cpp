/*
 * Tests the global table of item-status rows, each with a name, text colour and background colour,
 * and the grid settings kept with it. Rows are found by state value. Colours, grid lines and fonts
 * load from and save to the settings store, and the colours are restored when the colour page is
 * cancelled. The table is shared global state, so the fixture resets it around every test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TempHome.h"
#include "core/ItemStatusColors.h"
#include "core/SettingsStore.h"

class ItemStatusColors : public ::testing::Test {
protected:
    // Resetting in both SetUp and TearDown keeps edited colours and loaded settings from carrying
    // over into another test.
    void SetUp() override { ResetItemStatusColors(); }
    void TearDown() override { ResetItemStatusColors(); }
    TempHome home_;
};

TEST_F(ItemStatusColors, FindsRowsWithoutTheDeletedMarks) {
    struct Case {
        int state;
        const char* name;  // null: no row
    };
    // Both extra bits on top of 0x1010 still find the won row. States 3 and 0 have no row and give
    // null.
    const Case cases[] = {
        {0x1010 | 0x800, "Won auctions"},
        {0x1010 | 0x200, "Won auctions"},
        {1, "Open Item"},
        {0x21, "Open Item Pending bid"},
        {0x400, "Added item"},
        {3, nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ItemStatusColor* row = FindItemStatus(c.state);
        if (!c.name) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, c.name);
    }
    EXPECT_EQ(GetItemStatusCount(), 11);
    EXPECT_EQ(FindItemStatus(5)->bgColor, MakeColor(251, 60, 4));
    EXPECT_EQ(GetGridBgColor(), MakeColor(69, 69, 69));
}

TEST_F(ItemStatusColors, StoredValuesAreReadAndWrittenBack) {
    // Keys are the name followed by '#' and the state in decimal, so 4096 is the row found by
    // 0x1000. The value 255 reads as MakeColor(255, 0, 0), so red is the lowest byte of the stored
    // number.
    WriteSettingString(kGridSettingsSection, "TextColor#4096", "255");
    WriteSettingString(kGridSettingsSection, "BgColor#1", "4294967295");  // all bits set, unsigned text
    WriteSettingInt(kGridSettingsSection, "GridLines", 1);
    LogFontRecord empty;
    empty.height = -20;  // no face name: not taken
    WriteSettingStruct(kGridSettingsSection, "Fonts", &empty, sizeof empty);
    LoadGridSettings();
    EXPECT_EQ(FindItemStatus(0x1000)->textColor, MakeColor(255, 0, 0));  // closed items in red
    EXPECT_EQ(FindItemStatus(1)->bgColor, 0xFFFFFFFFu);
    EXPECT_EQ(GetGridLines(), 1);
    EXPECT_EQ(GetUserListFont().height, 0);

    LogFontRecord window;
    window.height = -13;
    std::strcpy(window.faceName, "DejaVu Sans");
    // With no user font stored, CreateListFont copies the window font it is given. With null it
    // falls back to "Ms Sans Serif" at height -11.
    EXPECT_STREQ(CreateListFont(&window).faceName, "DejaVu Sans");
    EXPECT_STREQ(CreateListFont(nullptr).faceName, "Ms Sans Serif");
    EXPECT_EQ(CreateListFont(nullptr).height, -11);

    LogFontRecord chosen;
    chosen.height = -15;
    chosen.weight = 700;
    std::strcpy(chosen.faceName, "Noto Sans");
    SetUserListFont(chosen);
    SetGridBgColor(MakeColor(1, 2, 3));
    SaveGridSettings();
    std::string text;
    ReadSettingString(text, kGridSettingsSection, "BgColor#1", "");
    EXPECT_EQ(text, "4294967295");
    ReadSettingString(text, kGridSettingsSection, "GridBgColor", "");
    // The colour is saved as a decimal number: 1 + 2*256 + 3*65536 = 197121.
    EXPECT_EQ(text, "197121");

    // After the reset, only the settings store can supply these values, so the checks that follow
    // prove the save and the load. The stored user font now wins over the window font passed in.
    ResetItemStatusColors();
    LoadGridSettings();
    EXPECT_EQ(FindItemStatus(0x1000)->textColor, MakeColor(255, 0, 0));
    EXPECT_EQ(GetGridBgColor(), MakeColor(1, 2, 3));
    EXPECT_STREQ(CreateListFont(&window).faceName, "Noto Sans");
    EXPECT_EQ(GetListFont().weight, 700);
}

TEST_F(ItemStatusColors, CancellingTheColourPageRestoresTheColours) {
    // This colour is set before the page opens, so the restore target differs from the default.
    FindItemStatus(9)->bgColor = MakeColor(1, 1, 1);
    SetColorTable(2);  // the page opens
    FindItemStatus(9)->bgColor = MakeColor(2, 2, 2);
    FindItemStatus(5)->textColor = MakeColor(3, 3, 3);
    SetColorTable(7);  // not an operation
    EXPECT_EQ(FindItemStatus(9)->bgColor, MakeColor(2, 2, 2));
    SetColorTable(3);  // cancelled
    EXPECT_EQ(FindItemStatus(9)->bgColor, MakeColor(1, 1, 1));
    // Row 5's text colour returns to black, the value it had when the page opened, although it was
    // never set before.
    EXPECT_EQ(FindItemStatus(5)->textColor, MakeColor(0, 0, 0));
}
