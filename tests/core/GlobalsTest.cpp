/*
 * Exercises CGlobals against a temporary home. Constructing one creates the data folder tree and
 * makes it the object TheGlobals() returns; Init loads the settings, filling defaults, bounding
 * values, enciphering a clear mail password and taking a proxy from the environment on a first
 * start, and SaveSettingsAll writes them back. Tests build fresh objects so each Init reads what
 * earlier steps stored, and the fixture first clears the proxy variables. Further tests cover
 * account lookup and replacement, the autostart entry, sellers, marks, and reading an item's
 * account under the items lock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "core/AuctionItem.h"
#include "core/Cipher.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "core/SettingsStore.h"
#include "core/TempHome.h"
#include "core/TimingStatistics.h"
#include "platform/AtomicFile.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

class GlobalsTest : public ::testing::Test {
protected:
    // Clears both spellings of each proxy variable so Init sees no system proxy unless a test sets
    // one.
    void SetUp() override {
        for (const char* v :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(v);
    }
    TempHome home_;
};

}  // namespace

// A fresh CGlobals creates the data folder and its subfolders under the temporary home at
// construction, before Init runs.
TEST_F(GlobalsTest, EmptyHomeGetsTheFolderTreeAndEveryDefault) {
    CGlobals g;
    const fs::path data = home_.Root() / "data" / "Quorvane 3";
    EXPECT_EQ(g.GetDataFolder(), data.string());
    for (const char* sub : {"BackUp", "Backup_manual", "Comm", "Temp", "Data", "Settings"}) {
        EXPECT_TRUE(fs::is_directory(data / sub)) << sub;
    }
    // Only the owner may read, write or enter the data folder.
    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(GetSettingsFolder(), (data / "Settings").string());
    // Constructing a CGlobals makes it the object TheGlobals() returns.
    EXPECT_EQ(&TheGlobals(), &g);

    g.Init(nullptr, nullptr);
    EXPECT_EQ(g.spineTime, 15);
    EXPECT_EQ(g.AutoRefreshSeconds(), 1800);
    EXPECT_EQ(g.synhronizeeBayClockHours, 12);
    EXPECT_EQ(g.gmtOffset, -8);
    EXPECT_EQ(g.workingThreads, 4);
    EXPECT_EQ(g.onUnknownStatus, -1);
    EXPECT_EQ(g.warmSellerFeedback, 9800);
    EXPECT_EQ(g.logMaxFileSize, 700);
    EXPECT_EQ(g.eMailServerPort, 25);
    EXPECT_EQ(g.eventLogUse[5], 0);
    EXPECT_EQ(g.eventLogUse[0], 1);
    EXPECT_EQ(g.useProxy, 0);  // no system proxy: settled to 0 and stored
    EXPECT_EQ(g.proxyType, -1);
    EXPECT_EQ(ReadSettingInt("Options\\Internet", "UseProxy", 9), 0);
    EXPECT_EQ(ReadSettingInt("Options\\Internet", "ProxyType", 9), -1);
    EXPECT_EQ(g.GetText(&CGlobals::homePage_), "https://www.ebay.com/");
    // The site table holds 19 entries and the mark table 17.
    EXPECT_EQ(g.Sites().size(), 19u);
    EXPECT_EQ(g.Marks().size(), 17u);
}

// Values set in one CGlobals and stored by SaveSettingsAll are read back by a second one's Init
// after the first is gone; the 320-character home page shows long texts survive the round trip.
TEST_F(GlobalsTest, SaveAndReloadGiveTheSameValues) {
    {
        CGlobals g;
        g.Init(nullptr, nullptr);
        g.spineTime = 7;
        g.autoRefreshMinutes = 30;
        g.autoRefreshSeconds = 30;
        g.preferredSite = 4;
        g.workingThreads = 5;
        g.eventLogUse[5] = 1;
        g.logMaxFileSize = 64;
        g.deletedItemsDays = 3;
        g.alertOnExit = 0;
        g.SetText(&CGlobals::homePage_, "https://www.ebay.de/" + std::string(300, 'x'));
        g.SetText(&CGlobals::dateFormat_, "DD.MM.YYYY");
        // The timing statistics are process-wide, so they are emptied before one 1200 ms timing is
        // recorded and again before the reload, leaving only stored data to fill them.
        GetTimingStatistics() = TimingStatistics{};
        RecordTiming(GetTimingStatistics(), 712, 1200, true, 0);
        ASSERT_TRUE(g.SaveSettingsAll(true, true));
    }
    GetTimingStatistics() = TimingStatistics{};
    CGlobals g;
    g.Init(nullptr, nullptr);
    EXPECT_EQ(g.spineTime, 7);
    EXPECT_EQ(g.autoRefreshMinutes, 30);
    EXPECT_EQ(g.autoRefreshSeconds, 30);
    // Minutes and seconds are stored together as one count: 30·60 + 30 = 1830.
    EXPECT_EQ(ReadSettingInt("Options\\General", "AutoRefresh", 0), 1830);
    EXPECT_EQ(g.preferredSite, 4);
    // gmtOffset is not set above; Init takes it from site 4.
    EXPECT_EQ(g.gmtOffset, 1);  // taken from the preferred site
    EXPECT_EQ(g.workingThreads, 5);
    EXPECT_EQ(g.eventLogUse[5], 1);
    EXPECT_EQ(g.logMaxFileSize, 64);
    EXPECT_EQ(g.deletedItemsDays, 3);
    EXPECT_EQ(g.alertOnExit, 0);
    EXPECT_EQ(g.GetText(&CGlobals::homePage_), "https://www.ebay.de/" + std::string(300, 'x'));
    EXPECT_EQ(g.GetText(&CGlobals::dateFormat_), "DD.MM.YYYY");
    // The reloaded statistics show the single 1200 ms timing as 1.20 seconds over one time.
    EXPECT_EQ(FormatStatisticsText(GetTimingStatistics(), 712), "1.20 sec. per last 1 time(s)");
}

// WorkingThreads is cut to at most 6, so 9 becomes 6; RefreshBeforeBid keeps 15 and 60, while 10
// and 61 both become 60.
TEST_F(GlobalsTest, BoundsVersionAndMailConnection) {
    struct Case {
        int threads, refresh, wantThreads, wantRefresh;
    } cases[] = {{9, 10, 6, 60}, {6, 61, 6, 60}, {2, 15, 2, 15}, {4, 60, 4, 60}};
    for (const Case& c : cases) {
        WriteSettingInt("Options\\Advanced", "WorkingThreads", c.threads);
        WriteSettingInt("Options\\Advanced", "RefreshBeforeBid", c.refresh);
        CGlobals g;
        g.Init(nullptr, nullptr);
        EXPECT_EQ(g.workingThreads, c.wantThreads);
        EXPECT_EQ(g.refreshBeforeBid, c.wantRefresh);
    }
    WriteSettingString("Options", "Version", "3.1.0.45");
    WriteSettingInt("Options\\Alerts", "eMailUseSSL", 1);
    {
        CGlobals g;
        g.Init(nullptr, nullptr);
        EXPECT_EQ(g.previousVersionNumber, 31045);
        EXPECT_EQ(g.currentVersionNumber, std::atoi("3000"));
        // With SSL set and no connection type stored, Init picks type 2.
        EXPECT_EQ(g.eMailConnType, 2);
    }
    std::string version;
    ReadSettingString(version, "Options", "Version", "");
    // Init then overwrites the stored version with the running program's version text.
    EXPECT_EQ(version, GetProgramVersionText());
    WriteSettingInt("Options\\Alerts", "eMailConnType", 1);
    CGlobals g;
    g.Init(nullptr, nullptr);
    // A stored eMailConnType wins over the SSL flag.
    EXPECT_EQ(g.eMailConnType, 1);
}

// A password stored in clear is returned as is by GetText and, during Init, rewritten in
// enciphered form; a later Init reads that form back to the same text.
TEST_F(GlobalsTest, ClearTextMailPasswordIsEncipheredAtOnce) {
    WriteSettingString("Options\\Alerts", "eMailPass", "secret");
    {
        CGlobals g;
        g.Init(nullptr, nullptr);
        EXPECT_EQ(g.GetText(&CGlobals::eMailPass_), "secret");
    }
    std::string stored;
    ReadSettingString(stored, "Options\\Alerts", "eMailPass", "");
    EXPECT_TRUE(CGlobals::LooksEnciphered(stored)) << stored;
    // The stored value equals EncryptStoredValue of the clear text, so enciphering the same text
    // with the same key gives the same result.
    EXPECT_EQ(stored, EncryptStoredValue("secret"));
    CGlobals g;
    g.Init(nullptr, nullptr);
    EXPECT_EQ(g.GetText(&CGlobals::eMailPass_), "secret");
}

// Init installs the stored-value key from the settings as the process-wide key.
TEST_F(GlobalsTest, CipherKeysComeFromTheSettings) {
    WriteSettingString("Options\\Advanced", "StoredValueKey", "Zq8wLm3P");
    WriteSettingString("Options\\Advanced", "WebSyncKey", "short");
    CGlobals g;
    g.Init(nullptr, nullptr);
    EXPECT_EQ(GetStoredValueKey(), "Zq8wLm3P");
    EXPECT_EQ(GetWebSyncKey(), kDefaultWebSyncKey);  // a key of the wrong length is refused
    // Restores the default key so later tests in the process encipher with it.
    SetStoredValueKey(kDefaultStoredValueKey);
}

// Schemes socks and socks4 give type 4, socks5h gives 5 and http gives 0; the port is split from
// the name, and user, password and trailing slash are dropped.
TEST_F(GlobalsTest, ProxyFromTheEnvironmentOnFirstStart) {
    struct Case {
        const char* var;
        const char* value;
        const char* name;
        int port, type;
    } cases[] = {
        {"all_proxy", "socks4://gate:1080", "socks4://gate", 1080, 4},
        {"all_proxy", "socks://gate:1080", "socks://gate", 1080, 4},
        {"ALL_PROXY", "socks5h://user:pw@gate:1081/", "socks5h://gate", 1081, 5},
        {"https_proxy", "http://proxy.lan:3128", "http://proxy.lan", 3128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A new temporary home for each case makes each Init a first start.
        TempHome fresh;
        ::setenv(c.var, c.value, 1);
        CGlobals g;
        g.Init(nullptr, nullptr);
        ::unsetenv(c.var);
        EXPECT_EQ(g.useProxy, 1);
        EXPECT_EQ(g.GetText(&CGlobals::proxyName_), c.name);
        EXPECT_EQ(g.proxyPort, c.port);
        EXPECT_EQ(g.proxyType, c.type);
        EXPECT_EQ(ReadSettingInt("Options\\Internet", "UseProxy", -5), 1);
        std::string stored;
        ReadSettingString(stored, "Options\\Internet", "ProxyName", "");
        EXPECT_EQ(stored, c.name);  // never the credentials
    }
}

// Each request id keeps its own counter: 713 runs 1 to 5 and wraps to 0, 701 returned the 42
// passed in, and 731 and 745 start at 1.
TEST_F(GlobalsTest, RequestCountersCycleIndependently) {
    CGlobals g;
    g.Init(nullptr, nullptr);
    std::vector<int> seq;
    for (int i = 0; i < 7; ++i) seq.push_back(g.NextRequestCounter(713, 99, true));
    EXPECT_EQ(seq, (std::vector<int>{1, 2, 3, 4, 5, 0, 1}));
    EXPECT_EQ(g.NextRequestCounter(701, 42, true), 42);
    EXPECT_EQ(g.NextRequestCounter(731, 0, true), 1);
    EXPECT_EQ(g.NextRequestCounter(745, 0, false), 1);
}

// With a false first argument AutorunSetting reports whether an entry exists; with true it writes
// the entry when the second argument is true, returning true, and removes it when false, returning
// false.
TEST_F(GlobalsTest, AutorunWritesAQuotedAutostartEntry) {
    CGlobals g;
    ProgramValues::SetProgramPath("/opt/Quor vane/bin/Quorvane \"x\"");
    EXPECT_FALSE(g.AutorunSetting(false, false));
    EXPECT_TRUE(g.AutorunSetting(true, true));
    EXPECT_TRUE(g.AutorunSetting(false, false));
    std::string text;
    ASSERT_TRUE(qv::ReadWholeFile(home_.Root() / "config" / "autostart" / "Quorvane.desktop", text));
    // The program path is put in double quotes with its inner quotes escaped twice over, followed
    // by /MINIMIZE.
    EXPECT_THAT(text, ::testing::HasSubstr("Exec=\"/opt/Quor vane/bin/Quorvane \\\\\"x\\\\\"\" /MINIMIZE\n"));
    // The same command goes to the registry store's Run key, quoted once with its inner quotes
    // left as they are.
    EXPECT_EQ(qv::RegistryStore().GetString(
                  "HKEY_CURRENT_USER\\software\\Microsoft\\Windows\\CurrentVersion\\Run", "Quorvane"),
              "\"/opt/Quor vane/bin/Quorvane \"x\"\" /MINIMIZE");
    EXPECT_FALSE(g.AutorunSetting(true, false));
    EXPECT_FALSE(g.AutorunSetting(false, false));
    EXPECT_FALSE(std::filesystem::exists(home_.Root() / "config" / "autostart" / "Quorvane.desktop"));
    // Resets the program path for later tests.
    ProgramValues::Reset();
}

// The written entry is started the way the desktop starts it (GLib reads and
// launches it), from program folders that hold the characters the Exec line
// must escape.
TEST_F(GlobalsTest, AutostartEntryStartsTheProgramFromAnyFolder) {
    // A Python script asks GLib to load the entry and launch it as a desktop session does, waits
    // for each child, and exits 0 only if the launch succeeded and at least one process started.
    const char* launcher = R"(
import os, sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
if info is None:
    sys.exit(3)
pids = []
ok = info.launch_uris_as_manager([], None, GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                                 None, None, lambda appinfo, pid, *rest: pids.append(pid), None)
for pid in pids:
    os.waitpid(pid, 0)
sys.exit(0 if ok and pids else 4)
)";
    const fs::path entry = home_.Root() / "config" / "autostart" / "Quorvane.desktop";
    const fs::path record = home_.Root() / "started.txt";
    // Folder names with spaces, percent codes, a doubled percent, quotes, a dollar sign, backticks
    // and a backslash, each of which the Exec line must escape to reach the program unchanged.
    const char* folders[] = {"inst dir", "inst 100%u", "inst %%f 50%", "w\"e $HOME `id` \\q 'x'"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        const fs::path program = home_.Root() / "progs" / folder / "Quorvane";
        fs::create_directories(program.parent_path());
        // The fake program records its own path and each argument, one per line, in the record
        // file.
        ASSERT_TRUE(qv::WriteFileAtomic(program,
                                        "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record.string() + "'\n",
                                        0755));
        fs::remove(record);
        ProgramValues::SetProgramPath(program.string());
        CGlobals g;
        ASSERT_TRUE(g.AutorunSetting(true, true));
        const pid_t pid = qv::SpawnProcess("/usr/bin/python3", {"python3", "-c", launcher, entry.string()});
        ASSERT_GT(pid, 0);
        int status = -1;
        // Waits up to 30000 ms for the launcher to finish.
        ASSERT_TRUE(qv::WaitChildProcess(pid, 30000, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::string started;
        ASSERT_TRUE(qv::ReadWholeFile(record, started));
        // The program must start from its real path with /MINIMIZE as its only argument.
        EXPECT_EQ(started, program.string() + "\n/MINIMIZE\n");
    }
    ProgramValues::Reset();
}

TEST_F(GlobalsTest, SitesAccountsSellersAndMarks) {
    CGlobals g;
    g.Init(nullptr, nullptr);
    // Out-of-range indexes such as 25 and -5 fall back to the US site, while -1 means the
    // preferred site.
    EXPECT_EQ(g.GetSite(25)->name, "eBay US");
    EXPECT_EQ(g.GetSite(-5)->name, "eBay US");
    g.preferredSite = 4;
    EXPECT_EQ(g.GetSite(-1)->name, "eBay Germany");
    EXPECT_EQ(g.GetSiteCurrency(-1)->id, 4);
    EXPECT_EQ(g.GetSiteDomainFlag(1), 1);
    EXPECT_EQ(g.GetSite(0)->requestAddress, "https://offer.ebay.com/ws/eBayISAPI.dll");

    EXPECT_EQ(g.FindUser("bob", true, ""), nullptr);  // no accounts
    for (auto [name, isDefault] : {std::pair{"amy", 1}, std::pair{"carl", 0}}) {
        auto u = std::make_unique<CUsers>();
        u->userName = name;
        u->password = std::string(name) + "-pw";
        u->isDefault = isDefault;
        g.Users().push_back(std::move(u));
    }
    // An unknown name with the second argument true falls back to the default account; false gives
    // null, and a non-empty third argument names the account to use instead.
    EXPECT_EQ(g.FindUser("bob", true, "")->userName, "amy");
    EXPECT_EQ(g.FindUser("bob", false, ""), nullptr);
    EXPECT_EQ(g.FindUser("bob", true, "carl")->userName, "carl");
    EXPECT_EQ(g.FindUser("carl", false, "")->userName, "carl");
    std::string name, pw;
    g.GetDefaultUserName(name);
    EXPECT_EQ(name, "amy");
    EXPECT_EQ(g.FindUserBySite(4)->userName, "amy");
    EXPECT_EQ(g.FindUserBySite(0), nullptr);

    CAuctionItem item;
    item.snipeAccount = "carl";
    item.EditExtras().snipePassword = "own";
    // An item's own account is used with the item's own password.
    EXPECT_EQ(g.GetItemUser(&item, name, pw, false)->userName, "carl");
    EXPECT_EQ(pw, "own");
    // With no item and the flag true, the default account and its stored password are returned.
    EXPECT_EQ(g.GetItemUser(nullptr, name, pw, true)->userName, "amy");
    EXPECT_EQ(pw, "amy-pw");

    // A request that found an account keeps reading it whole while the user
    // changes, re-defaults or deletes accounts: listed records are replaced.
    CUsers* amy = g.FindUser("amy", false, "");
    CUsers values;
    values.CopyFrom(*g.FindUser("carl", false, ""));
    values.password = "new-pw";
    values.isDefault = 1;
    // ReplaceUser puts a new record in the list and returns it, so pointers to the old record keep
    // reading the old values.
    CUsers* carl = g.ReplaceUser(g.FindUser("carl", false, ""), values);
    ASSERT_NE(carl, nullptr);
    g.ClearOtherDefaults(carl);
    EXPECT_EQ(g.GetDefaultUser(false), carl);
    EXPECT_EQ(g.FindUser("amy", false, "")->isDefault, 0);
    EXPECT_EQ(amy->isDefault, 1) << "the record found before is unchanged";
    EXPECT_EQ(amy->password, "amy-pw");
    // RemoveUser returns true only for a listed record; once removed, the record still reads its
    // old name, and ReplaceUser on it returns null.
    EXPECT_TRUE(g.RemoveUser(g.FindUser("amy", false, "")));
    EXPECT_FALSE(g.RemoveUser(amy)) << "no longer listed";
    EXPECT_EQ(amy->userName, "amy") << "still readable";
    EXPECT_EQ(g.ReplaceUser(amy, values), nullptr);
    ASSERT_EQ(g.Users().size(), 1u);
    EXPECT_EQ(g.FindUser("carl", false, "")->password, "new-pw");

    // A repeated seller name is not added again; lookup matches case exactly, and an empty name
    // gives null.
    g.AddSeller("Seller1");
    g.AddSeller("Seller1");
    EXPECT_EQ(g.Sellers().size(), 1u);
    EXPECT_EQ(g.FindSeller("seller1"), nullptr);
    EXPECT_EQ(g.AddSeller(""), nullptr);
    // Mark 0 has no entry, and mark 16 is Question.
    EXPECT_EQ(g.FindMark(0), nullptr);
    EXPECT_EQ(g.FindMark(16)->name, "Question");
    // Country 36 has an empty name, and the country table holds 218 entries.
    EXPECT_EQ(GetCountryName(36), "");
    EXPECT_EQ(GetCountryName(3), "United Kingdom");
    EXPECT_EQ(GetCountryTable().size(), 218u);
}

// A worker asks for an auction's account while the user stores the auction
// (unchanged texts, as the property dialog's OK does) under the items lock;
// texts this long live apart from the record and are replaced on every store.
// Nothing orders the two but that lock: the thread sanitizer reports a read of
// the auction outside it.
TEST_F(GlobalsTest, ItemUserReadsTheAuctionUnderTheItemsLock) {
    CGlobals g;
    auto account = std::make_unique<CUsers>();
    account->userName = "collector-of-cameras";
    account->password = "account-password";
    g.Users().push_back(std::move(account));
    CAuctionItem item;
    item.snipeAccount = "collector-of-cameras";
    item.EditExtras().snipePassword = "password-for-this-item";
    // The thread rewrites the item's account and password under the items lock while the main
    // thread asks for the item's user; the values written equal the old ones, so the result is the
    // same whichever runs first.
    std::thread dialog([&] {
        ItemLockScope scope(&item, 1);
        item.snipeAccount = "collector-of-cameras";
        item.EditExtras().snipePassword = "password-for-this-item";
    });
    std::string name, pw;
    CUsers* found = g.GetItemUser(&item, name, pw, false);
    dialog.join();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(name, "collector-of-cameras");
    EXPECT_EQ(pw, "password-for-this-item");
}

TEST_F(GlobalsTest, StandInWhenNoneIsBuiltMakesNoFolders) {
    {
        CGlobals g;
        EXPECT_EQ(&TheGlobals(), &g);
        char buf[8];
        // CopyDataFolder fills the 8-byte buffer with the first 7 characters of the data folder
        // and a NUL.
        EXPECT_STREQ(g.CopyDataFolder(buf, sizeof buf), g.GetDataFolder().substr(0, 7).c_str());
    }
    fs::remove_all(home_.Root() / "data");
    // With no CGlobals alive, TheGlobals() still returns an object with default values but creates
    // no data folder.
    CGlobals& standIn = TheGlobals();
    EXPECT_EQ(standIn.spineTime, 15);
    EXPECT_FALSE(fs::exists(home_.Root() / "data"));
    CGlobals real;
    // Building a new CGlobals makes it the one TheGlobals() returns again.
    EXPECT_EQ(&TheGlobals(), &real);
}
