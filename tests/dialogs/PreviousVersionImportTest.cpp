// Taking the lists and options of the previous major version from the
// registry store: what comes over and how it is linked, a second run, the
// entries left unticked, hostile values, and the dialog itself.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "../core/TempHome.h"
#include "core/Cipher.h"
#include "core/Globals.h"
#include "core/ImportRecords.h"
#include "core/SettingsStore.h"
#include "core/Sites.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgImportFromQV.h"
#include "dialogs/PreviousVersionImport.h"
#include "platform/PreviousProfile.h"
#include "platform/RegistryStore.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The previous version's settings, written as it left them.
class PreviousStore {
public:
    // Wraps a RegistryStore backed by the given file. Every write goes under
    // PreviousProfileKey(section), which is where the import looks.
    explicit PreviousStore(const fs::path& file) : store(file) {}
    // Each setter returns *this, so one chained statement can fill a whole section.
    PreviousStore& Text(const char* section, const std::string& name, const std::string& value) {
        store.SetString(PreviousProfileKey(section), name, value);
        return *this;
    }
    PreviousStore& Number(const char* section, const std::string& name, uint32_t value) {
        store.SetDword(PreviousProfileKey(section), name, value);
        return *this;
    }
    // An account or password field as the previous version enciphered it.
    PreviousStore& Secret(const char* section, const std::string& name, const std::string& value) {
        // The value is escaped with EscapeFieldText and then enciphered with EncryptStoredValue.
        // The import has to decipher and unescape it, as the checks on schedule and account fields
        // show.
        return Text(section, name, EncryptStoredValue(EscapeFieldText(value)));
    }
    qv::RegistryStore store;
};

// Section paths below the previous profile key. Each doubled backslash in the literal is one
// backslash separating subkeys.
constexpr const char* kSearches = "Imports\\Favorites";
constexpr const char* kSellerFavs = "Imports\\FavoriteSellers";
constexpr const char* kScheduled = "Imports\\Scheduled";
constexpr const char* kBlocked = "Imports\\BlockedSellers";
constexpr const char* kUsers = "Options\\Users";
constexpr const char* kAutoDelete = "Options\\AutoDelete";

// Every entry is ticked, which is the widest import run.
PreviousChoice All() {
    PreviousChoice c;
    c.fill(true);
    return c;
}

// Linear search by exact name that returns null when nothing matches. Callers assert on the result
// before they dereference it.
const CFavourite* FindFavourite(CGlobals& g, const std::string& name) {
    for (const auto& f : g.Favourites())
        if (f->name == name)
            return f.get();
    return nullptr;
}

// Concatenates the bytes of every regular file under the folder, so a test can search the whole
// settings tree for text written in the clear.
std::string ReadFolder(const fs::path& folder) {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

// A previous installation with one of everything the import takes.
void FillPreviousInstallation(PreviousStore& p) {
    p.Number("Options", "UID", 4711);
    // Four search entries: "Tools" is a folder (Type 1) with ID 7, "lamps" names ID 7 as its
    // parent, "orphan" names a parent 99 that is not present, and the fourth has an empty name.
    p.Number(kSearches, "Size", 4)
        .Text(kSearches, "Name0", "Tools")
        .Number(kSearches, "ID0", 7)
        .Number(kSearches, "Type0", 1)
        .Text(kSearches, "Name1", "lamps")
        .Number(kSearches, "ID1", 8)
        .Number(kSearches, "Parent1", 7)
        .Text(kSearches, "URL1", "https://www.ebay.com/sch/i.html?_nkw=lamp")
        .Number(kSearches, "Limit1", 50)
        .Number(kSearches, "Group1", 2)
        .Text(kSearches, "Name2", "orphan")
        .Number(kSearches, "ID2", 9)
        .Number(kSearches, "Parent2", 99)
        .Text(kSearches, "Name3", "");  // skipped
    // This section counts with "Count" rather than "Size". The first seller sets only its page
    // flag, and the second sets only a limit of 30.
    p.Number(kSellerFavs, "Count", 2)
        .Text(kSellerFavs, "Name0", "sellerone")
        .Number(kSellerFavs, "CurrentPageOnly0", 1)
        .Text(kSellerFavs, "Name1", "sellertwo")
        .Number(kSellerFavs, "Limit1", 30);
    // Scheduled keys mix the "Name#0" form with the "TimeHour0" form, and each is written exactly
    // as the import reads it.
    p.Number(kScheduled, "Size", 1)
        .Text(kScheduled, "Name#0", "nightly")
        .Number(kScheduled, "Type#0", IMPORT_SEARCH)
        .Number(kScheduled, "TimeHour0", 2)
        .Number(kScheduled, "TimeMinute0", 30)
        .Text(kScheduled, "URL#0", "https://www.ebay.com/sch/i.html?_nkw=clock")
        .Number(kScheduled, "Login0", 1)
        .Secret(kScheduled, "User#0", "BuyerA")
        .Secret(kScheduled, "Pass#0", "task-Secret-3")
        .Number(kScheduled, "ImportOnStart0", 1);
    // The two blocked sellers differ only in case.
    p.Number(kBlocked, "Size", 2).Text(kBlocked, "Seller0", "badguy").Text(kBlocked, "Seller1", "BadGuy");
    // DefaultUser 1 points at the second account. Names and passwords are both enciphered.
    p.Number(kUsers, "UsersCount", 2)
        .Number(kUsers, "DefaultUser", 1)
        .Secret(kUsers, "UserName#0", "BuyerA")
        .Secret(kUsers, "UserPass#0", "acc-Secret-1")
        .Secret(kUsers, "UserName#1", "buyerb")
        .Secret(kUsers, "UserPass#1", "acc-Secret-2");
    p.Number(kAutoDelete, "AutoDelete", 1).Number(kAutoDelete, "AutoDeleteDays", 14);
}

TEST(PreviousVersionImport, EveryListComesOverOnceWithItsLinks) {
    TempHome home;
    PreviousStore p(home.Root() / "registry");
    FillPreviousInstallation(p);
    EXPECT_TRUE(HasPreviousVersion(p.store));
    CGlobals g;
    // A stored favourite count of 20 makes the imported ids start at 21.
    WriteSettingInt("Favorites", "Count", 20);

    PreviousImportResult r = ImportFromPreviousVersion(g, p.store, All());
    // Three searches come over because the entry with an empty name is skipped.
    EXPECT_EQ(r.searches, 3);
    EXPECT_EQ(r.sellerFavourites, 2);
    EXPECT_EQ(r.schedules, 1);
    EXPECT_EQ(r.sellers, 2);  // blocked sellers compare exactly
    EXPECT_EQ(r.users, 2);
    EXPECT_TRUE(r.autoDelete);

    // Ids count on from the stored count; the child follows its folder, a
    // parent that was not imported puts the favourite at the top level.
    const CFavourite* folder = FindFavourite(g, "Tools");
    const CFavourite* lamps = FindFavourite(g, "lamps");
    const CFavourite* orphan = FindFavourite(g, "orphan");
    ASSERT_TRUE(folder && lamps && orphan);
    // "Tools" gets ID 21, the count of 20 plus one. Its child's stored Parent 7 is remapped to
    // that new id and not kept as 7.
    EXPECT_EQ(folder->ID(), 21);
    EXPECT_EQ(folder->folder, 1);
    EXPECT_EQ(folder->type, IMPORT_SEARCH);
    EXPECT_EQ(lamps->parent, 21);
    EXPECT_EQ(lamps->url, "https://www.ebay.com/sch/i.html?_nkw=lamp");
    EXPECT_EQ(lamps->limit, 50);
    EXPECT_EQ(lamps->groupId, 2);
    // Parent 99 matched no imported entry, so "orphan" lands at the top level. With no stored
    // limit it gets 100, as does the first seller favourite.
    EXPECT_EQ(orphan->parent, 0);
    EXPECT_EQ(orphan->limit, 100);
    const CFavourite* sellerOne = FindFavourite(g, "sellerone");
    const CFavourite* sellerTwo = FindFavourite(g, "sellertwo");
    ASSERT_TRUE(sellerOne && sellerTwo);
    EXPECT_EQ(sellerOne->type, IMPORT_SELLER);
    EXPECT_EQ(sellerOne->currentPageOnly, 1);
    EXPECT_EQ(sellerOne->limit, 100);
    EXPECT_EQ(sellerTwo->limit, 30);
    // Five favourites were added, so the stored count moves from 20 to 25.
    EXPECT_EQ(ReadSettingInt("Favorites", "Count", 0), 25);

    ASSERT_EQ(g.Schedules().size(), 1u);
    const CImportItems& job = *g.Schedules()[0];
    EXPECT_EQ(job.name, "nightly");
    EXPECT_EQ(job.type, IMPORT_SEARCH);
    EXPECT_EQ(job.timeHour, 2);
    EXPECT_EQ(job.timeMinute, 30);
    EXPECT_EQ(job.login, 1);
    EXPECT_EQ(job.user, "BuyerA");
    EXPECT_EQ(job.pass, "task-Secret-3");
    // blockSeller and sheduled come out as 1 although the previous store held no value for them.
    EXPECT_EQ(job.blockSeller, 1);
    EXPECT_EQ(job.importOnStart, 1);
    EXPECT_EQ(job.sheduled, 1);

    ASSERT_EQ(g.Users().size(), 2u);
    // Account names are lowercased, so "BuyerA" becomes "buyera", while passwords keep their case.
    // The schedule's user above kept "BuyerA".
    EXPECT_EQ(g.Users()[0]->userName, "buyera");
    EXPECT_EQ(g.Users()[0]->password, "acc-Secret-1");
    EXPECT_EQ(g.Users()[0]->isDefault, 0);
    EXPECT_EQ(g.Users()[1]->isDefault, 1);  // "DefaultUser" while the program had no account
    EXPECT_EQ(g.autoDelete, 1);
    EXPECT_EQ(g.autoDeleteDays, 14);
    EXPECT_EQ(g.deletedItemsDays, 10);
    // The imported day count is also written back to the settings store under the same section
    // path.
    EXPECT_EQ(ReadSettingInt("Options\\AutoDelete", "AutoDeleteDays", 0), 14);

    // Saved at once, and no secret in the clear on disk.
    CGlobals reloaded;
    // A fresh CGlobals loading from the settings folder shows that the import saved each list
    // without any separate save call.
    reloaded.LoadUsers();
    reloaded.LoadImportLists();
    reloaded.LoadBlockedSellers();
    EXPECT_EQ(reloaded.Users().size(), 2u);
    EXPECT_EQ(reloaded.Favourites().size(), 5u);
    EXPECT_EQ(reloaded.Schedules().size(), 1u);
    EXPECT_EQ(reloaded.Sellers().size(), 2u);
    // Every file in the settings folder is searched for the three plaintext passwords.
    const std::string onDisk = ReadFolder(home.Settings());
    for (const char* secret : {"acc-Secret-1", "acc-Secret-2", "task-Secret-3"})
        EXPECT_EQ(onDisk.find(secret), std::string::npos) << secret << " in the clear";

    // A second run adds nothing.
    r = ImportFromPreviousVersion(g, p.store, All());
    EXPECT_EQ(r.searches + r.sellerFavourites + r.schedules + r.sellers + r.users, 0);
    EXPECT_EQ(g.Favourites().size(), 5u);
    EXPECT_EQ(g.Users().size(), 2u);
    EXPECT_EQ(g.Schedules().size(), 1u);
}

TEST(PreviousVersionImport, OnlyTheTickedEntriesAndTheProgramsOwnDefaultAccountStays) {
    TempHome home;
    PreviousStore p(home.Root() / "registry");
    FillPreviousInstallation(p);
    CGlobals g;
    // The program already has its own default account before the import runs.
    auto own = std::make_unique<CUsers>();
    own->userName = "mine";
    own->isDefault = 1;
    g.Users().push_back(std::move(own));
    g.autoDeleteDays = 33;

    // Value-initialised, so every entry starts unticked. Only seller favourites and users are then
    // ticked.
    PreviousChoice ticked{};
    ticked[PE_FAVORITES_SELLER] = true;
    ticked[PE_USERS] = true;
    const PreviousImportResult r = ImportFromPreviousVersion(g, p.store, ticked);
    EXPECT_EQ(r.searches, 0);
    EXPECT_EQ(r.sellerFavourites, 2);
    EXPECT_EQ(r.users, 2);
    EXPECT_EQ(g.Favourites().size(), 2u);
    EXPECT_TRUE(g.Schedules().empty());
    EXPECT_TRUE(g.Sellers().empty());
    // Auto delete was not ticked, so the day count keeps its earlier value of 33.
    EXPECT_EQ(g.autoDeleteDays, 33);
    ASSERT_EQ(g.Users().size(), 3u);
    // The program's own default keeps its flag. The second imported account, which was default in
    // the previous version, comes over as not default.
    EXPECT_EQ(g.Users()[0]->isDefault, 1);
    EXPECT_EQ(g.Users()[2]->isDefault, 0);
}

TEST(PreviousVersionImport, NothingAtAllIsNoPreviousVersion) {
    TempHome home;
    PreviousStore p(home.Root() / "registry");
    // With an empty store HasPreviousVersion is false, yet the import still runs and adds nothing.
    EXPECT_FALSE(HasPreviousVersion(p.store));
    CGlobals g;
    const PreviousImportResult r = ImportFromPreviousVersion(g, p.store, All());
    EXPECT_EQ(r.searches + r.sellerFavourites + r.schedules + r.sellers + r.users, 0);
    EXPECT_TRUE(g.Favourites().empty());
    EXPECT_EQ(g.autoDeleteDays, 60);  // the previous version's defaults
}

// Values the previous version could not have written, or that someone else did.
TEST(PreviousVersionImport, HostileValuesAreSkippedAndNothingLoops) {
    TempHome home;
    PreviousStore p(home.Root() / "registry");
    const std::string huge(10000, 'n');
    // A Size of INT_MAX must neither hang the run nor stop the import from finding the entry
    // stored at index 999999999.
    p.Number(kSearches, "Size", 2147483647)
        // Two folders whose parents name each other, and a child of the pair.
        .Text(kSearches, "Name0", "folder a")
        .Number(kSearches, "ID0", 10)
        .Number(kSearches, "Type0", 1)
        .Number(kSearches, "Parent0", 11)
        .Text(kSearches, "Name1", "folder b")
        .Number(kSearches, "ID1", 11)
        .Number(kSearches, "Type1", 1)
        .Number(kSearches, "Parent1", 10)
        .Text(kSearches, "Name2", "child")
        .Number(kSearches, "ID2", 12)
        .Number(kSearches, "Parent2", 10)
        .Text(kSearches, "Name3", huge)
        .Text(kSearches, "Name4", "two\r\n[Options]\r\nline=1")
        .Text(kSearches, "Name5", "Gr\xf6\xdf" "e")  // Windows-1252
        .Number(kSearches, "Limit5", static_cast<uint32_t>(-5))
        .Text(kSearches, "Name6", "long address")
        .Text(kSearches, "URL6", "https://www.ebay.com/" + huge)
        .Text(kSearches, "Name999999999", "last one");
    // A Count that is negative as a signed value takes in no seller favourites, not even Name0.
    p.Number(kSellerFavs, "Count", static_cast<uint32_t>(-5)).Text(kSellerFavs, "Name0", "not counted");
    // The first schedule has type 7, which is no list. The second has a User that is not cipher
    // text and an hour of -3. The third, "Nightly", clashes with the existing "nightly".
    p.Number(kScheduled, "Size", 3)
        .Text(kScheduled, "Name#0", "odd type")
        .Number(kScheduled, "Type#0", 7)
        .Text(kScheduled, "Name#1", "bad account")
        .Number(kScheduled, "Type#1", IMPORT_SELLER)
        .Text(kScheduled, "User#1", "zz-not-hex")
        .Number(kScheduled, "TimeHour1", static_cast<uint32_t>(-3))
        .Text(kScheduled, "Name#2", "Nightly");
    // The first name is raw hex that does not decipher to a name. The second deciphers to 10000
    // characters, and the third is an ordinary account.
    p.Number(kUsers, "UsersCount", 3)
        .Text(kUsers, "UserName#0", "0123456789abcdef")  // does not decipher to a name
        .Secret(kUsers, "UserName#1", huge)
        .Secret(kUsers, "UserName#2", "good");
    // A negative day count is refused, so the default of 60 remains.
    p.Number(kAutoDelete, "AutoDeleteDays", static_cast<uint32_t>(-5));

    CGlobals g;
    // An existing "nightly" schedule sits at index 0, so the imported one is checked at index 1.
    auto existing = std::make_unique<CImportItems>();
    existing->name = "nightly";
    g.Schedules().push_back(std::move(existing));
    const PreviousImportResult r = ImportFromPreviousVersion(g, p.store, All());

    // The 10000-character name, the name with a CRLF and a section header, and the entry with an
    // oversized address are all refused. The Windows-1252 name arrives as UTF-8 "Größe", and its
    // limit of -5 becomes 100.
    EXPECT_EQ(r.searches, 5);  // a, b, child, Größe, last one
    EXPECT_EQ(r.sellerFavourites, 0);
    ASSERT_NE(FindFavourite(g, "Größe"), nullptr);
    EXPECT_EQ(FindFavourite(g, "Größe")->limit, 100);
    EXPECT_NE(FindFavourite(g, "last one"), nullptr);
    EXPECT_EQ(FindFavourite(g, "long address"), nullptr);
    // No favourite is its own ancestor.
    for (const auto& f : g.Favourites()) {
        // Each parent chain is followed for at most 10 steps. A chain still running after 10 steps
        // can only be a circle, given how few entries exist. Folders a and b named each other as
        // parent, so the import has to break that loop.
        int steps = 0;
        for (int parent = f->parent; parent != 0 && steps < 10; ++steps) {
            const auto it = std::find_if(g.Favourites().begin(), g.Favourites().end(),
                                         [&](const auto& e) { return e->ID() == parent; });
            parent = it == g.Favourites().end() ? 0 : (*it)->parent;
        }
        EXPECT_LT(steps, 10) << f->name << " sits in a circle";
    }
    ASSERT_EQ(r.schedules, 1);  // "Nightly" is taken (names compare without case), type 7 is no list
    EXPECT_EQ(g.Schedules()[1]->name, "bad account");
    // The undecipherable user becomes empty and the hour of -3 becomes 0, but the schedule itself
    // is kept.
    EXPECT_EQ(g.Schedules()[1]->user, "");
    EXPECT_EQ(g.Schedules()[1]->timeHour, 0);
    ASSERT_EQ(r.users, 1);
    EXPECT_EQ(g.Users()[0]->userName, "good");
    EXPECT_EQ(g.autoDeleteDays, 60);
}

TEST(PreviousVersionImportWindow, AllTickedAtStartAndTheUntickedEntryStaysBehind) {
    qv::test::EnsureQApplication();
    TempHome home;
    PreviousStore p(home.Root() / "registry");
    FillPreviousInstallation(p);
    CGlobals g;
    std::vector<std::string> messages;
    SetDialogMessageHook([&](const QString& text, DialogMessageKind) {
        messages.push_back(text.toStdString());
        return 0;
    });
    {
        // The dialog reads from the test's store file.
        CDlgImportFromQV dialog(nullptr, &p.store);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Import from Quorvane");
        // The list is looked up by the object name "1569". It shows six entries, with "Users" at
        // index 4.
        auto* list = dialog.findChild<QListWidget*>("1569");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 6);
        EXPECT_EQ(list->item(4)->text(), "Users");
        // Every row starts ticked, which matches All().
        EXPECT_EQ(dialog.Ticked(), All());
        qv::test::SaveScreenshot(dialog, "DlgImportFromQV");
        // The space bar on the focused row unticks it.
        list->setFocus();
        list->setCurrentRow(4);
        // A space key press on the focused row toggles its check state.
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_EQ(list->item(4)->checkState(), Qt::Unchecked);
        // Clicking the button named IDOK runs the import with the current ticks and accepts the
        // dialog.
        QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Result().searches, 3);
    }
    // The completion notice is the only message. The hook answers 0, so nothing is shown on
    // screen.
    EXPECT_EQ(messages, std::vector<std::string>{"Import completed."});
    // The Users row was unticked, so no account comes over while all five favourites do.
    EXPECT_TRUE(g.Users().empty());
    EXPECT_EQ(g.Favourites().size(), 5u);
    // The hook captures messages by reference, so it is cleared before that vector goes out of
    // scope.
    SetDialogMessageHook({});
}

}  // namespace
