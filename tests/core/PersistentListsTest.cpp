// The lists kept between runs: accounts, favourites, scheduled imports,
// blocked sellers and blocked auctions in their files.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Cipher.h"
#include "core/Globals.h"
#include "core/PersistentLists.h"
#include "core/SettingsStore.h"
#include "core/TempHome.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::string text;
    qv::ReadWholeFile(path, text);
    return text;
}

// Fills the schedule with fixed values that differ from the defaults. Only the id, name and
// credentials vary per call.
std::unique_ptr<CImportItems> Schedule(int id, std::string name, std::string user, std::string pass) {
    auto s = std::make_unique<CImportItems>();
    s->SetID(id);
    s->name = std::move(name);
    s->type = 3;
    s->url = "seller_one";
    s->limit = 25;
    s->user = std::move(user);
    s->pass = std::move(pass);
    s->groupId = 4;
    s->groupName = "Cameras";
    s->source = 1;
    s->timeHour = 2;
    s->timeMinute = 30;
    s->importOnStart = 1;
    s->importNoFixed = 1;
    s->alertOnNewItems = 1;
    s->blockSeller = 0;
    return s;
}

// A folder of 1 marks a folder, and parent holds the id of the containing folder, with 0 at the
// top level.
std::unique_ptr<CFavourite> Favourite(int id, std::string name, int folder, int parent,
                                      std::string url = "") {
    auto f = std::make_unique<CFavourite>();
    f->SetID(id);
    f->name = std::move(name);
    f->folder = folder;
    f->parent = parent;
    f->type = 4;
    f->url = std::move(url);
    return f;
}

class PersistentListsTest : public ::testing::Test {
protected:
    TempHome home_;
};

}  // namespace

TEST_F(PersistentListsTest, SchedulesAndFavouritesRoundTripByteExactWithEscapedCredentials) {
    {
        CGlobals g;
        g.Init(nullptr, nullptr);
        g.Schedules().push_back(Schedule(1, "Tab\tseller", "bob\tsmith", "line\r\nbreak"));
        g.Schedules().push_back(Schedule(2, "Nobody", "", ""));
        g.Favourites().push_back(Favourite(5, "Folder", 1, 0));
        auto link = Favourite(6, "Search", 0, 5, std::string(300, 'q'));
        link->user = "alice";
        link->pass = "p%s\tw";
        g.Favourites().push_back(std::move(link));
        ASSERT_TRUE(g.SaveImportLists(true, 3, true));
    }
    const std::string scheduled = ReadFile(home_.Settings() / "Scheduled.ini");
    const std::string favourites = ReadFile(home_.Settings() / "Favorites.ini");
    // Credentials never stand in the file in clear, and the empty text is stored as "*".
    EXPECT_EQ(std::string::npos, scheduled.find("bob"));
    std::string user;
    ReadSettingStringN(user, "Scheduled", "User", 0, "");
    // The tab in the user name is stored as "!@&" inside the encrypted value and turned back into
    // a tab on load.
    EXPECT_EQ("bob!@&smith", DecryptStoredValue(user));
    ReadSettingStringN(user, "Scheduled", "Pass", 1, "");
    EXPECT_EQ("*", DecryptStoredValue(user));

    CGlobals g;
    g.Init(nullptr, nullptr);
    ASSERT_EQ(2u, g.Schedules().size());
    const CImportItems& s = *g.Schedules()[0];
    EXPECT_EQ("bob\tsmith", s.user);
    EXPECT_EQ("line\r\nbreak", s.pass);
    EXPECT_EQ("Tab\tseller", s.name);
    // The loaded schedule reads sheduled as 1, although the helper never set it.
    EXPECT_EQ(1, s.sheduled);
    EXPECT_EQ(2, s.timeHour);
    EXPECT_EQ(30, s.timeMinute);
    EXPECT_EQ(0, s.blockSeller);
    EXPECT_EQ("", g.Schedules()[1]->user);
    ASSERT_EQ(2u, g.Favourites().size());
    // A 300-character URL and a password containing "%s" and a tab come back unchanged.
    EXPECT_EQ(std::string(300, 'q'), g.Favourites()[1]->url);
    EXPECT_EQ("p%s\tw", g.Favourites()[1]->pass);

    fs::remove(home_.Settings() / "Scheduled.ini");
    fs::remove(home_.Settings() / "Favorites.ini");
    ASSERT_TRUE(g.SaveImportLists(true, 3, true));
    EXPECT_EQ(scheduled, ReadFile(home_.Settings() / "Scheduled.ini"));
    // Saving what was loaded gives byte-identical files, encrypted credentials included.
    EXPECT_EQ(favourites, ReadFile(home_.Settings() / "Favorites.ini"));
}

TEST_F(PersistentListsTest, LoadingSkipsFavouritesWithoutIdAndKeepsOldPasswords) {
    // Size is 3 but index 1 has no ID, so it is skipped and "entry2" becomes the second favourite.
    WriteSettingInt("Favorites", "Size", 3);
    for (int i : {0, 2}) {
        WriteSettingIntN("Favorites", "ID", i, i + 10);
        WriteSettingStringN("Favorites", "Name", i, "entry" + std::to_string(i));
    }
    WriteSettingStringN("Favorites", "Pass", 0, StoreImportCredential("old secret"));
    CGlobals g;
    g.Init(nullptr, nullptr);
    ASSERT_EQ(2u, g.Favourites().size());
    EXPECT_EQ("entry2", g.Favourites()[1]->name);
    // The first favourite was written without a GroupId key, so it loads with -1.
    EXPECT_EQ(-1, g.Favourites()[0]->groupId);  // missing key: no group

    // Saving without passwords leaves the stored one; it loads again.
    g.Favourites()[0]->pass = "new secret";
    g.SaveImportLists(true, 1, false);
    CGlobals again;
    again.Init(nullptr, nullptr);
    EXPECT_EQ("old secret", again.Favourites()[0]->pass);
}

TEST_F(PersistentListsTest, AccountsLoadLowerCasedWithTheDefaultSignedIn) {
    CGlobals g;
    for (const char* name : {"Bob", "Carol"}) {
        auto u = std::make_unique<CUsers>();
        u->userName = name;
        u->password = "Secret\t1";
        u->siteIndex = 3;
        u->zip = "SW1A1AA";
        g.Users().push_back(std::move(u));
    }
    g.Users()[1]->isDefault = 1;
    // Passwords are included here, so both users' passwords are stored.
    g.SaveUsers(true);
    CGlobals loaded;
    loaded.Init(nullptr, nullptr);
    ASSERT_EQ(2u, loaded.Users().size());
    // Names load lower-cased ("Bob" becomes "bob"). Only the default user is signed in.
    EXPECT_EQ("bob", loaded.Users()[0]->userName);
    EXPECT_EQ("Secret\t1", loaded.Users()[0]->password);
    EXPECT_EQ(0, loaded.Users()[0]->signIn);
    EXPECT_EQ(1, loaded.Users()[1]->isDefault);
    EXPECT_EQ(1, loaded.Users()[1]->signIn);
    EXPECT_EQ(3, loaded.Users()[1]->siteIndex);
    EXPECT_EQ("SW1A1AA", loaded.Users()[1]->zip);

    // Without passwords the stored ones stay, also beyond the new count.
    g.Users().pop_back();
    g.Users()[0]->password = "changed";
    g.SaveUsers(false);
    std::string stored;
    ReadSettingStringN(stored, "Options\\Users", "UserPass", 1, "");
    // The tab is stored as "!@&", and this slot lies beyond the single user just saved.
    EXPECT_EQ("Secret!@&1", DecryptStoredValue(stored));
    ReadSettingStringN(stored, "Options\\Users", "UserPass", 0, "");
    EXPECT_EQ("Secret!@&1", DecryptStoredValue(stored));
}

TEST_F(PersistentListsTest, MergeFromEbayNumbersAfterTheStoredCountAndSkipsKnownEntries) {
    CGlobals g;
    g.Init(nullptr, nullptr);
    // New ids follow the stored Count of 7: the "From eBay" folder gets 8, its entries 9 and 10,
    // and Count becomes 10.
    WriteSettingInt("Favorites", "Count", 7);
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"Lenses", "https://www.ebay.com/sch/i.html?_nkw=canon lens&amp;_sop=1"},
        {"Tripods", "https://www.ebay.com/sch/i.html?_nkw=tripod"}};
    // The return counts the two links, not the folder. The first URL has "&amp;" turned into '&'
    // and the space into "%20".
    EXPECT_EQ(2, g.MergeFavouritesFromEbay(entries));
    ASSERT_EQ(3u, g.Favourites().size());
    EXPECT_EQ("From eBay", g.Favourites()[0]->name);
    EXPECT_EQ(8, g.Favourites()[0]->ID());
    EXPECT_EQ(1, g.Favourites()[0]->folder);
    EXPECT_EQ(9, g.Favourites()[1]->ID());
    EXPECT_EQ(8, g.Favourites()[1]->parent);
    EXPECT_EQ("https://www.ebay.com/sch/i.html?_nkw=canon%20lens&_sop=1", g.Favourites()[1]->url);
    EXPECT_EQ(10, g.Favourites()[2]->ID());
    EXPECT_EQ(10, ReadSettingInt("Favorites", "Count", 0));

    EXPECT_EQ(0, g.MergeFavouritesFromEbay(entries));
    // A repeat is found whether it is given raw or already normalised, with the name in another
    // case, so nothing new is added.
    EXPECT_EQ(0, g.MergeFavouritesFromEbay(
                     {{"LENSES", "https://www.ebay.com/sch/i.html?_nkw=canon%20lens&_sop=1"}}));
    EXPECT_EQ(3u, g.Favourites().size());
}

TEST_F(PersistentListsTest, SortPutsFoldersFirstInNameOrder) {
    std::vector<std::unique_ptr<CFavourite>> list;
    list.push_back(Favourite(1, "a", 0, 0));
    list.push_back(Favourite(2, "c", 1, 0));
    list.push_back(Favourite(3, "B", 1, 0));
    // Folders come before links, and names ascend within each kind.
    SortFavourites(list);
    EXPECT_EQ("B", list[0]->name);
    EXPECT_EQ("c", list[1]->name);
    EXPECT_EQ("a", list[2]->name);
}

TEST_F(PersistentListsTest, TreeOrderSurvivesParentCyclesAndMissingParents) {
    std::vector<std::unique_ptr<CFavourite>> list;
    list.push_back(Favourite(1, "Top", 1, 0));
    list.push_back(Favourite(2, "Child", 0, 1));
    list.push_back(Favourite(3, "LoopA", 1, 4));
    list.push_back(Favourite(4, "LoopB", 1, 3));
    list.push_back(Favourite(5, "Self", 1, 5));
    list.push_back(Favourite(6, "InLoop", 0, 3));
    list.push_back(Favourite(7, "Orphan", 0, 99));
    std::vector<std::pair<std::string, int>> rows;
    // Only Top and Child form a real chain, giving Child depth 1. The two-folder cycle, the
    // self-parented folder, the link inside the cycle and the link with the missing parent 99 each
    // appear once at depth 0, in list order.
    for (const FavouriteTreeRow& row : FavouriteTreeOrder(list))
        rows.emplace_back(row.entry->name, row.depth);
    const std::vector<std::pair<std::string, int>> expected = {
        {"Top", 0}, {"Child", 1}, {"LoopA", 0}, {"LoopB", 0}, {"Self", 0}, {"InLoop", 0}, {"Orphan", 0}};
    EXPECT_EQ(expected, rows);
}

TEST_F(PersistentListsTest, DeletingAScheduleTakesItsChildrenAndClearsTheirIds) {
    CGlobals g;
    g.Init(nullptr, nullptr);
    g.Schedules().push_back(Schedule(1, "one", "", ""));
    g.Schedules().push_back(Schedule(2, "two", "", ""));
    g.Schedules().back()->parent = 1;
    g.Schedules().push_back(Schedule(3, "three", "", ""));
    // Saving first puts the three ids into the settings, so the later read shows what the delete
    // wrote.
    g.SaveImportLists(true, 2, true);
    CImportItems stranger;
    // A schedule not in the list changes nothing.
    g.DeleteScheduledImport(&stranger);
    EXPECT_EQ(3u, g.Schedules().size());
    // Deleting schedule 1 also deletes schedule 2, whose parent is 1, and the stored ID at index 0
    // then reads 0.
    g.DeleteScheduledImport(g.Schedules()[0].get());
    ASSERT_EQ(1u, g.Schedules().size());
    EXPECT_EQ("three", g.Schedules()[0]->name);
    EXPECT_EQ(0, ReadSettingIntN("Scheduled", "ID", 0, -1));
}

TEST_F(PersistentListsTest, BlockedAuctionsRoundTripAndLongLinesSplit) {
    CGlobals g;
    g.Init(nullptr, nullptr);
    EXPECT_TRUE(g.BlockedAuctions().empty());
    // CRLF and LF endings both separate entries, and the 70-character line splits into 63 + 7.
    ASSERT_TRUE(qv::WriteFileAtomic(g.BlockedAuctionsPath(), "123\r\n456\n" + std::string(70, '7') + "\n"));
    g.LoadBlockedAuctions();
    const std::vector<std::string> expected = {"123", "456", std::string(63, '7'), std::string(7, '7')};
    EXPECT_EQ(expected, g.BlockedAuctions());
    g.BlockedAuctions().resize(2);
    g.SaveBlockedAuctions();
    // Each saved entry ends in "\r\n", whatever ending it was loaded with.
    EXPECT_EQ("123\r\n456\r\n", ReadFile(g.BlockedAuctionsPath()));
}

TEST(ImportRecordsTest, CopyFromKeepsRunOptionsAndKeptPagesStopAtFive) {
    CImportItems schedule;
    schedule.user = "bob";
    schedule.pass = "pw";
    schedule.groupId = 9;
    schedule.limit = 5;
    schedule.importNoFixed = 1;
    schedule.currentPageOnly = 1;
    schedule.lastRun = CTime(1000);
    CImportItems job;
    job.CopyFrom(schedule);
    EXPECT_EQ("bob", job.user);
    EXPECT_EQ(9, job.groupId);
    EXPECT_EQ(1, job.importNoFixed);
    EXPECT_EQ(CTime(1000), job.lastRun);
    // CopyFrom carries over the credentials, group, options and lastRun, but currentPageOnly comes
    // back 0.
    EXPECT_EQ(0, job.currentPageOnly);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(job.KeepPage("page"));
    // KeepPage accepts five pages, refuses the sixth and leaves keptPages at 5.
    EXPECT_FALSE(job.KeepPage("page"));
    EXPECT_EQ(5u, job.keptPages.size());
}

// Deleting a folder takes everything inside it along, nested folders too;
// deleting a link removes that link alone.
TEST_F(PersistentListsTest, DeleteFavouriteRemovesTheFolderAndAllInside) {
    CGlobals g;
    g.Init(nullptr, nullptr);
    auto& list = g.Favourites();
    list.push_back(Favourite(1, "Cameras", 1, 0));
    list.push_back(Favourite(2, "Lenses", 1, 1));
    list.push_back(Favourite(3, "Nikon", 0, 2, "u1"));
    list.push_back(Favourite(4, "Canon", 0, 1, "u2"));
    list.push_back(Favourite(5, "Books", 1, 0));
    list.push_back(Favourite(6, "Novels", 0, 5, "u3"));
    CFavourite* cameras = list[0].get();
    CFavourite* novels = list[5].get();

    // Deleting a link removes only that link: 6 becomes 5.
    EXPECT_TRUE(g.DeleteFavourite(novels));
    EXPECT_EQ(5u, list.size());
    // Cameras takes Lenses, the Nikon link inside Lenses and the Canon link along with it, leaving
    // only Books.
    EXPECT_TRUE(g.DeleteFavourite(cameras));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("Books", list[0]->name);

    CFavourite stranger;
    EXPECT_FALSE(g.DeleteFavourite(&stranger));
    // A favourite not in the list and null both return false and leave the list unchanged.
    EXPECT_FALSE(g.DeleteFavourite(nullptr));
    EXPECT_EQ(1u, list.size());
}
