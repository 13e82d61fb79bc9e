// Settings export and import between two installations, the custom auction
// list, hostile export files, and the dialog in its three modes.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "../core/TempHome.h"
#include "controls/FileChooser.h"
#include "core/Globals.h"
#include "core/ImportRecords.h"
#include "core/ItemRecords.h"
#include "core/SettingsStore.h"
#include "core/Sites.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgImportExportQV3.h"
#include "dialogs/SettingsTransfer.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Returns the file's bytes unchanged. A missing file yields an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every favourite gets a URL built from its name and the same user and password. This lets the
// tests check that the credentials leave the program enciphered.
void AddFavourite(CGlobals& g, int id, int type, const std::string& name, int folder = 0, int parent = 0) {
    auto f = std::make_unique<CFavourite>();
    f->SetID(id);
    f->type = type;
    f->name = name;
    f->folder = folder;
    f->parent = parent;
    f->url = "https://www.ebay.com/sch/i.html?_ssn=" + name;
    f->user = "buyera";
    f->pass = "fav-Secret-1";
    g.Favourites().push_back(std::move(f));
}

int CountOfType(CGlobals& g, int type) {
    return int(std::count_if(g.Favourites().begin(), g.Favourites().end(),
                             [type](const auto& f) { return f->type == type; }));
}

// Value-initialised to all false, then only the listed entries are ticked.
SettingsChoice Only(std::initializer_list<SettingsEntry> entries) {
    SettingsChoice c{};
    for (auto e : entries) c[e] = true;
    return c;
}

TEST(SettingsTransfer, SellerFavouritesAndAccountsMoveToAnEmptyInstallation) {
    qv::test::EnsureQApplication();
    fs::path exported;
    std::string file;
    {
        TempHome home;
        CGlobals g;
        AddFavourite(g, 1, IMPORT_SEARCH, "lamps");
        AddFavourite(g, 2, IMPORT_SEARCH, "clocks");
        AddFavourite(g, 3, IMPORT_SELLER, "sellerone");
        AddFavourite(g, 4, IMPORT_SELLER, "sellertwo");
        AddFavourite(g, 5, IMPORT_SELLER, "sellerthree");
        auto user = std::make_unique<CUsers>();
        user->userName = "BuyerA";
        user->password = "acc-Secret-2";
        g.Users().push_back(std::move(user));
        // Only seller favourites and accounts are exported, into sections prefixed "export\\" in
        // the working settings file.
        WriteSettingsExport(g, Only({SE_FAVORITES_SELLER, SE_USERS}), nullptr);
        // SizeSearch is 0 because searches were not exported, and SizeSeller counts the three
        // sellers. Size still reports all five favourites.
        EXPECT_EQ(ReadSettingInt("export\\Favorites", "SizeSearch", -1), 0);
        EXPECT_EQ(ReadSettingInt("export\\Favorites", "SizeSeller", -1), 3);
        EXPECT_EQ(ReadSettingInt("export\\Favorites", "Size", -1), 5);
        file = ReadAll(SettingsWorkingFile());
        struct stat st {};
        ASSERT_EQ(::stat(SettingsWorkingFile().c_str(), &st), 0);
        // The working file is created readable and writable by its owner only, mode 0600.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The text copied out of the first home must not hold the favourite password, the account
    // password or the account name in the clear.
    for (const char* secret : {"fav-Secret-1", "acc-Secret-2", "BuyerA"})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret << " in the clear";

    TempHome home;
    exported = home.Root() / "settings.txt";
    std::ofstream(exported, std::ios::binary) << file;
    CGlobals g;
    // The copied file becomes the working file, and EntriesInSettingsExport reports which entries
    // it holds: exactly the two that were exported.
    ASSERT_TRUE(CopySettingsFile(exported.string(), SettingsWorkingFile(), nullptr));
    const SettingsChoice in = EntriesInSettingsExport();
    EXPECT_EQ(in, Only({SE_FAVORITES_SELLER, SE_USERS}));
    SettingsImportResult r = ImportSettingsExport(g, in, nullptr);
    EXPECT_EQ(r.favourites, 3);
    EXPECT_EQ(CountOfType(g, IMPORT_SELLER), 3);
    EXPECT_EQ(CountOfType(g, IMPORT_SEARCH), 0);
    ASSERT_EQ(g.Users().size(), 1u);
    // As with the previous-version import, the account name arrives lowercased and the password
    // keeps its case.
    EXPECT_EQ(g.Users()[0]->userName, "buyera");
    EXPECT_EQ(g.Users()[0]->password, "acc-Secret-2");
    const CFavourite* seller = g.Favourites()[0].get();
    EXPECT_EQ(seller->pass, "fav-Secret-1");

    // A second import adds nothing.
    r = ImportSettingsExport(g, in, nullptr);
    EXPECT_EQ(r.favourites, 0);
    EXPECT_EQ(r.users, 0);
    EXPECT_EQ(g.Favourites().size(), 3u);
    EXPECT_EQ(g.Users().size(), 1u);
}

TEST(SettingsTransfer, HostileExportFiles) {
    TempHome home;
    CGlobals g;
    const std::string longName(10000, 'n');
    std::ostringstream text;
    // Size is INT_MAX, and SizeSeller claims 4 although no seller entries exist.
    text << "[export\\Favorites]\r\nSize=2147483647\r\nSizeSeller=4\r\n"
         // A folder pair whose parents name each other, and a child of the pair.
         << "ID0=10\r\nName0=folder a\r\nType0=3\r\nFolder0=1\r\nParent0=11\r\n"
         << "ID1=11\r\nName1=folder b\r\nType1=3\r\nFolder1=1\r\nParent1=10\r\n"
         << "ID2=12\r\nName2=child\r\nType2=3\r\nParent2=10\r\n"
         << "ID7=17\r\nName7=\r\nType7=3\r\n"        // no name
         << "ID8=18\r\nName8=odd\r\nType8=77\r\n"    // no such type
         << "[export\\BlockedSellers]\r\nSize=-5\r\nName0=never\r\n"
         << "[export\\Options\\Users]\r\nUsersCount=2147483647\r\nUserName0=ZZZZ-not-a-cipher\r\n"
         << "UserName1=0123456789ABCDEF\r\n"
         << "[export\\Scheduled]\r\nSize=3\r\nName0=" << longName << "\r\n";
    fs::create_directories(GetSettingsFolder());
    std::ofstream(SettingsWorkingFile(), std::ios::binary) << text.str();
    SettingsChoice all{};
    all.fill(true);
    // Colors, alerts and auto delete are left unticked for this run.
    all[SE_COLORS] = all[SE_ALERTS] = all[SE_AUTO_DELETE] = false;
    const SettingsImportResult r = ImportSettingsExport(g, all, nullptr);
    // Folder a, folder b and their child come over. The entry with no name and the entry of type
    // 77 are refused.
    EXPECT_EQ(r.favourites, 3);
    // A negative blocked-seller Size takes in no sellers, not even Name0.
    EXPECT_EQ(r.sellers, 0);
    EXPECT_EQ(r.users, 0) << "undecipherable names are skipped";
    EXPECT_TRUE(g.Users().empty());
    // No parent chain runs in a circle.
    for (const auto& f : g.Favourites()) {
        int steps = 0;
        // The same bounded walk as in the previous-version test: 10 steps without reaching 0 would
        // mean a cycle.
        for (int p = f->parent; p != 0 && steps < 10; ++steps) {
            const CFavourite* parent = nullptr;
            for (const auto& e : g.Favourites())
                if (e->ID() == p)
                    parent = e.get();
            p = parent ? parent->parent : 0;
        }
        EXPECT_LT(steps, 10) << f->name;
    }
    // The check runs only for schedules that came over, and no schedule name may exceed 10000
    // bytes.
    for (const auto& s : g.Schedules()) EXPECT_LE(s->name.size(), 10000u);
}

TEST(SettingsTransfer, CustomAuctionList) {
    // Fields are separated by semicolons and given in this order: item number, maximum bid, user,
    // and lead in seconds or "bidnow". Lines may end in LF or CRLF.
    std::istringstream in(
        "012648972354;19.99;buyera;15\n"
        "012656972555;40.00;buyerb;bidnow\r\n"
        "018590131785;0.57\n"
        "034566925124   \n"
        "1234\n"       // four characters: ignored even though digits
        "12345;1\n"    // no valid number
        "\n" +
        std::string(4000, '9') + "\n");
    // The bid group, 7 here, is given to every item read.
    const auto items = ReadCustomAuctionList(in, 7);
    // Five items come through. The four-character line, "12345;1" and the blank line are dropped.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_STREQ(items[0]->itemNumber, "012648972354");
    // The bid "19.99" is stored as 1999 in hundredths, and "0.57" is stored as 57.
    EXPECT_EQ(items[0]->maxBid, 1999);
    EXPECT_STREQ(items[0]->userName, "buyera");
    EXPECT_EQ(items[0]->lead, 15);
    EXPECT_EQ(items[0]->bidGroup, 7);
    EXPECT_EQ(items[1]->lead, -1) << "bidnow: a bid at once";
    EXPECT_EQ(items[2]->maxBid, 57);
    EXPECT_EQ(items[2]->lead, 0) << "no lead: the default snipe time";
    EXPECT_EQ(items[3]->maxBid, 0) << "number only: no bid";
    // The 4000-digit number is kept but cut down to 31 characters.
    EXPECT_EQ(std::string(items[4]->itemNumber).size(), 31u);
}

TEST(SettingsTransferWindow, ExportImportAndCustomModes) {
    qv::test::EnsureQApplication();
    TempHome home;
    CGlobals g;
    AddFavourite(g, 1, IMPORT_SELLER, "sellerone");
    const fs::path target = home.Root() / "exported";
    std::vector<std::string> messages;
    SetDialogMessageHook([&](const QString& text, DialogMessageKind) {
        messages.push_back(text.toStdString());
        return 0;
    });
    // The chooser returns a path with no extension. Because of that the export has to add one
    // itself.
    SetFileChooserHook([&](const FileChooserRequest&) { return QString::fromStdString(target.string()); });
    {
        CDlgImportExportQV3 dialog(CDlgImportExportQV3::MODE_EXPORT, 0);
        dialog.show();
        qv::test::SaveScreenshot(dialog, "DlgImportExportQV3");
        EXPECT_EQ(dialog.windowTitle(), "Quorvane 3 - Export");
        QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    }
    const fs::path written = home.Root() / "exported.txt";  // the filter's extension
    ASSERT_TRUE(fs::exists(written));
    struct stat st {};
    ::stat(written.c_str(), &st);
    // An export written through the dialog also gets owner-only permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    SetFileChooserHook([&](const FileChooserRequest&) { return QString::fromStdString(written.string()); });
    {
        CDlgImportExportQV3 dialog(CDlgImportExportQV3::MODE_IMPORT, 0);
        // The file written by the untouched export dialog holds seller favourites, colors and
        // alerts, and the import dialog ticks exactly those.
        ASSERT_TRUE(dialog.ChooseImportFile());
        EXPECT_EQ(dialog.Ticked(), Only({SE_FAVORITES_SELLER, SE_COLORS, SE_ALERTS}));
    }
    {
        CDlgImportExportQV3 dialog(CDlgImportExportQV3::MODE_CUSTOM, 0);
        dialog.show();
        // In custom mode the entry list is hidden and the OK button reads "Import".
        EXPECT_FALSE(dialog.findChild<QListWidget*>("1569")->isVisible());
        EXPECT_EQ(dialog.findChild<QPushButton*>("IDOK")->text(), "Import");
        qv::test::SaveScreenshot(dialog, "DlgImportExportQV3Custom");
    }
    // Exporting again to the name without extension asks first: No keeps the file.
    std::ofstream(written, std::ios::app) << "mine\n";
    const auto before = fs::file_size(written);
    int asked = 0;
    // The replace prompt answers No and counts how often it is asked. It must be asked about the
    // path with ".txt", not about the chosen name.
    SetFileReplaceHook([&](const QString& path) {
        EXPECT_EQ(path.toStdString(), written.string());
        ++asked;
        return false;
    });
    SetFileChooserHook([&](const FileChooserRequest&) { return QString::fromStdString(target.string()); });
    {
        CDlgImportExportQV3 dialog(CDlgImportExportQV3::MODE_EXPORT, 0);
        QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(fs::file_size(written), before);
    SetFileReplaceHook({});
    // An unwritable target says so.
    const fs::path notFolder = home.Root() / "file";
    std::ofstream(notFolder) << "x";
    SetFileChooserHook([&](const FileChooserRequest&) { return QString::fromStdString((notFolder / "s.txt").string()); });
    {
        CDlgImportExportQV3 dialog(CDlgImportExportQV3::MODE_EXPORT, 0);
        QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    }
    // Only one message appears over the whole test, which shows that the successful export and the
    // declined replacement show none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Unable to create file", 0), 0u);
    // Both hooks capture locals by reference, so they are cleared before the test returns.
    SetFileChooserHook({});
    SetDialogMessageHook({});
}

}  // namespace
