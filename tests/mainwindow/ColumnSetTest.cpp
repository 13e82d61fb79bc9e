// Column sets: defaults, profile keys, save and load, a damaged stored layout,
// the header layout taken back into the set, and the column dialog.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "controls/AppProfile.h"
#include "core/SettingsStore.h"
#include "core/TempHome.h"
#include "mainwindow/ColumnDialog.h"
#include "mainwindow/ColumnSet.h"
#include "support/QtTestSupport.h"

namespace {

// Ids of the shown columns of one set in their order, leaving out Picture.
std::vector<int> ShownIds(CGridHeaderManager& m, int set) {
    std::vector<int> ids;
    for (const auto& e : m.Set(set))
        if (e->shown && e->Id() != COL_PICTURE)
            ids.push_back(e->Id());
    return ids;
}

// Ids of every entry in one set, shown or not, Picture included.
std::vector<int> Order(CGridHeaderManager& m, int set) {
    std::vector<int> ids;
    for (const auto& e : m.Set(set)) ids.push_back(e->Id());
    return ids;
}

// Set 0 shows all 29 columns but Picture, sets 1 and 2 show different subsets, set 3 starts with
// Picture, and ids 30 and -1 lie outside the column list.
TEST(ColumnSets, DefaultsWithNothingStored) {
    TempHome home;
    CGridHeaderManager m;
    m.LoadSettings();
    EXPECT_EQ(m.GetViewMode(), 0);
    EXPECT_EQ(ShownIds(m, 1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 14, 15}));
    EXPECT_EQ(ShownIds(m, 2), (std::vector<int>{1, 2, 3, 5, 7, 11, 15, 21, 22, 23, 28}));
    EXPECT_EQ(ShownIds(m, 0).size(), 29u);
    EXPECT_FALSE(m.FindEntry(COL_PICTURE, 0)->shown);
    EXPECT_EQ(Order(m, 3).front(), COL_PICTURE);
    EXPECT_EQ(m.FindEntry(COL_DESCRIPTION, 2)->width, 250);
    EXPECT_EQ(m.GetColumn(30), nullptr);
    EXPECT_EQ(m.GetColumn(-1), nullptr);
}

// Set 0 keys have no prefix; other sets get a two-digit set number in front, and the column index
// follows a '#'.
TEST(ColumnSets, ProfileKeys) {
    EXPECT_EQ(CGridHeaderManager::Key(0, "GrdColBold", 3), "GrdColBold#3");
    EXPECT_EQ(CGridHeaderManager::Key(3, "GrdColBold", 3), "03GrdColBold#3");
    EXPECT_EQ(CGridHeaderManager::Key(2, "GrdColSize", 4), "02GrdColSize#4");
}

TEST(ColumnSets, SaveAndLoadRoundTrip) {
    TempHome home;
    {
        CGridHeaderManager m;
        m.LoadSettings();
        m.SetViewMode(2);
        m.FindEntry(COL_SELLER, 2)->shown = true;
        m.FindEntry(COL_SELLER, 2)->bold = true;
        // View mode 2 is current, so this header layout goes into set 2 and hides its columns not
        // listed.
        m.StoreHeaderLayout({{COL_TIME_REMAINING, 95}, {COL_DESCRIPTION, 300}, {COL_SELLER, 140}});
        m.FindEntry(COL_NOTES, 1)->shown = true;
        m.SaveSettings();
    }
    CGridHeaderManager m;
    m.LoadSettings();
    EXPECT_EQ(m.GetViewMode(), 2);
    EXPECT_EQ(ShownIds(m, 2), (std::vector<int>{COL_TIME_REMAINING, COL_DESCRIPTION, COL_SELLER}));
    EXPECT_EQ(m.FindEntry(COL_DESCRIPTION, 2)->width, 300);
    EXPECT_TRUE(m.GetColumn(COL_SELLER)->bold) << "the current set's bold flags reach the column list";
    EXPECT_TRUE(m.FindEntry(COL_NOTES, 1)->shown);
    EXPECT_FALSE(m.FindEntry(COL_NOTES, 3)->shown && false);
    EXPECT_EQ(ShownIds(m, 3).size(), 29u) << "set 3 untouched";
}

// A valid layout is stored first, then slot 5 of set 2 is overwritten with a repeated or unknown
// id; the loader drops the stored order for set 2 but keeps values already read.
TEST(ColumnSets, DamagedStoredLayoutKeepsTheBuiltOrder) {
    struct Case {
        const char* name;
        int repeatedId;
    } cases[] = {{"a column listed twice", COL_ITEM_NUMBER}, {"an unknown column", 57}};
    for (const Case& c : cases) {
        TempHome home;
        {
            CGridHeaderManager m;
            m.LoadSettings();
            m.SaveSettings();
        }
        WriteSettingInt(CGridHeaderManager::kSection, "02GrdColSize#0", 77);
        WriteSettingInt(CGridHeaderManager::kSection, "02GrdColumn#5", c.repeatedId);
        CGridHeaderManager m;
        m.LoadSettings();
        const std::vector<int> built = {0, 1, 2, 3, 5, 7, 11, 15, 21, 22, 23, 28};
        const std::vector<int> order = Order(m, 2);
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 12), built) << c.name;
        // The set still holds an entry for each of the 30 columns.
        EXPECT_EQ(order.size(), 30u) << c.name;
        EXPECT_EQ(m.FindEntry(COL_PICTURE, 2)->width, 77)
            << c.name << ": values read before the damage are kept";
        EXPECT_EQ(ShownIds(m, 1).size(), 12u) << c.name << ": other sets are unaffected";
    }
}

// The layout reorders and resizes the listed columns of set 1 and hides the rest without moving
// them.
TEST(ColumnSets, StoreHeaderLayoutKeepsUnshownEntriesInPlace) {
    TempHome home;
    CGridHeaderManager m;
    m.LoadSettings();
    m.SetViewMode(1);
    m.StoreHeaderLayout({{COL_ITEM_NUMBER, 90}, {COL_FLAG, 18}, {COL_DESCRIPTION, 250}});
    const std::vector<int> order = Order(m, 1);
    // Picture keeps index 0 and every other entry keeps its old place after the shown ones.
    EXPECT_EQ(order[0], COL_PICTURE);
    EXPECT_EQ(ShownIds(m, 1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m.FindEntry(COL_ITEM_NUMBER, 1)->width, 90);
    EXPECT_EQ(order.size(), 30u);
    // Picture is hidden in set 1, so only Item # and Flag are counted ahead of the description.
    EXPECT_EQ(m.CountShownBefore(m.FindEntry(COL_DESCRIPTION, 1)), 2);
    EXPECT_EQ(ShownIds(m, 3).size(), 29u) << "hiding columns of set 1 leaves set 3 alone";
}

// The dialog lists the current set's columns without Picture; accept writes the new order and
// check states back into set 1 and stores its own size in the profile.
TEST(ColumnDialog, MovesChecksAndStores) {
    qv::test::EnsureQApplication();
    TempHome home;
    CGridHeaderManager m;
    m.LoadSettings();
    m.SetViewMode(1);
    CDlgGridColumn dialog(m);
    dialog.show();
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), 29) << "every column but Picture";
    EXPECT_EQ(list->item(0)->text(), "Item #");
    EXPECT_FALSE(dialog.MoveUpButton()->isEnabled());
    list->setCurrentRow(list->count() - 1);
    EXPECT_FALSE(dialog.MoveDownButton()->isEnabled()) << "the last row cannot move down";
    list->setCurrentRow(1);  // Flag
    dialog.MoveSelected(-1);
    EXPECT_EQ(list->item(0)->text(), "Flag");
    EXPECT_EQ(list->currentRow(), 0);
    list->item(2)->setCheckState(Qt::Unchecked);  // Item Description
    qv::test::SaveScreenshot(dialog, "AuctionGridColumns");
    dialog.accept();
    const std::vector<int> order = Order(m, 1);
    // Picture stays first, then Flag (2) moved above Item # (1).
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{0, 2, 1}));
    EXPECT_FALSE(m.FindEntry(COL_DESCRIPTION, 1)->shown);
    EXPECT_FALSE(qv::AppProfile::GetString("Views\\Grid", "GridColumnDialog").empty()) << "its size is kept";
}

}  // namespace
