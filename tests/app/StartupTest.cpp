#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../core/TempHome.h"
#include "app/CommandLine.h"
#include "app/ExitCommand.h"
#include "app/InstanceChannel.h"
#include "app/ProgramSound.h"
#include "app/QuorvaneApp.h"
#include "app/StartupRegistrations.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/SettingsStore.h"
#include "engine/ManagerAlerts.h"
#include "platform/RegistryStore.h"
#include "platform/Sound.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Setting(const char* section, const char* key) {
    std::string value;
    ReadSettingString(value, section, key, "");
    return value;
}

fs::path TempFolder() {
    char templ[] = "/tmp/qvapp-XXXXXX";
    return mkdtemp(templ);
}

TEST(ExitCommand, StartsOnceWithAnArgumentVector) {
    std::vector<ExitCommand> started;
    auto spawner = [&](const ExitCommand& c) {
        started.push_back(c);
        return true;
    };
    EXPECT_FALSE(RunOnExit(spawner));  // nothing stored
    SetExitCommand(BackupCentreCommand("/opt/quorvane"));
    SetExitCommand(RestartCommand("/opt/quorvane", "/opt/quorvane/Quorvane"));  // the last one wins
    // The normal exit and the shut-down watchdog both reach it: one start.
    std::thread watchdog([&] { RunOnExit(spawner); });
    watchdog.join();
    RunOnExit(spawner);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, fs::path("/opt/quorvane/Brindlemoor"));
    EXPECT_EQ(started[0].args, std::vector<std::string>{"/opt/quorvane/Quorvane&Restart"});
    EXPECT_FALSE(HasExitCommand());
}

// The shutdown watchdog ends a program whose end takes too long: on that road
// too the browser pane's profile is left the user's alone, as a normal end
// leaves it, and the process ends with code 0.
TEST(ExitCommand, TheWatchdogsEndLeavesTheBrowserProfileTheUsersAlone) {
    TempHome home;
    const fs::path profile = fs::path(getenv("XDG_DATA_HOME")) / "Quorvane 3" / "Comm" / "default";
    fs::create_directories(profile / "Local Storage");
    std::ofstream(profile / "Visited Links") << "links";
    std::ofstream(profile / "Local Storage" / "LOG") << "log";
    // As the engine writes them under umask 000.
    for (const fs::path& p : {profile, profile / "Local Storage"}) fs::permissions(p, fs::perms::all);
    for (const fs::path& p : {profile / "Visited Links", profile / "Local Storage" / "LOG"})
        fs::permissions(p, fs::perms(0666));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        EndAtShutdownWatchdog();
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(profile)) {
        EXPECT_EQ(entry.status().permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 3);
    EXPECT_EQ(fs::status(profile).permissions() & fs::perms::others_all, fs::perms::none);
}

// A downloaded installer starts at exit only while it is the file that was checked.
TEST(ExitCommand, InstallerStartsOnlyWhileItsDigestMatches) {
    const fs::path folder = TempFolder();
    const fs::path installer = folder / "Qv3Update.exe";
    std::ofstream(installer) << "installer";
    // sha256 of "installer", from sha256sum.
    const std::string sha = "9c0d294c05fc1d88d698034609bb81c0c69196327594e4c69d2915c80fd9850c";
    std::vector<ExitCommand> started;
    auto spawner = [&](const ExitCommand& c) {
        started.push_back(c);
        return true;
    };
    SetExitCommand(InstallerCommand(installer, sha));
    EXPECT_TRUE(RunOnExit(spawner));
    EXPECT_FALSE(RunOnExit(spawner));
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(installer, started[0].program);
    EXPECT_TRUE(started[0].args.empty());

    std::ofstream(installer, std::ios::app) << "!";
    SetExitCommand(InstallerCommand(installer, sha));
    EXPECT_FALSE(RunOnExit(spawner));
    fs::remove(installer);
    SetExitCommand(InstallerCommand(installer, sha));
    EXPECT_FALSE(RunOnExit(spawner));
    EXPECT_EQ(1u, started.size());
    fs::remove_all(folder);
}

TEST(StartupRegistrations, InstallPathTable) {
    const fs::path folder = TempFolder();
    const std::string root = folder.string();
    // Recorded folders that still hold the program, one that no longer does,
    // and the running program in /opt/q.
    for (const char* held : {"/srv/quorvane", "/srv/q", "/srv/q/QUORVANE"}) {
        fs::create_directories(root + held);
        std::ofstream(root + held + "/Quorvane") << "program";
    }
    fs::create_directories(root + "/srv/emptied");
    struct Case {
        const char* name;
        std::string stored;  // "-": no key at all
        std::string expected;
        std::string writtenBack;
    };
    const Case cases[] = {
        {"no key: the program's folder, recorded", "-", "/opt/q", "/opt/q"},
        {"folder kept", root + "/srv/quorvane", root + "/srv/quorvane", root + "/srv/quorvane"},
        {"program file cut", root + "/srv/q/Quorvane  ", root + "/srv/q", root + "/srv/q"},
        {"old program file name cut, any case", root + "/srv/q/QUORVANE.Exe", root + "/srv/q",
         root + "/srv/q"},
        {"a folder of another case is a folder", root + "/srv/q/QUORVANE", root + "/srv/q/QUORVANE",
         root + "/srv/q/QUORVANE"},
        {"empty value: the program's folder", "   ", "/opt/q", "/opt/q"},
        {"folder removed: the program's folder, recorded", root + "/srv/gone", "/opt/q", "/opt/q"},
        {"folder without the program: the program's folder", root + "/srv/emptied", "/opt/q", "/opt/q"},
        {"program file of a removed folder", root + "/srv/gone/Quorvane", "/opt/q", "/opt/q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::RegistryStore store(folder / (std::string(c.name) + ".reg"));
        if (c.stored != "-")
            store.SetString("HKEY_CURRENT_USER\\Software\\Quorvane", "InstallPath", c.stored);
        EXPECT_EQ(FixInstallPath(store, "/opt/q/Quorvane"), c.expected);
        EXPECT_EQ(store.GetString("HKEY_CURRENT_USER\\Software\\Quorvane", "InstallPath").value_or("?"),
                  c.writtenBack);
    }
    fs::remove_all(folder);
}

// The program saved its settings from one folder and now runs from another,
// the first one removed: the alert sounds and the browsers' host links name
// the new folder, and the settings keep their form.
TEST(StartupRegistrations, AMovedProgramTakesItsSoundsAndHostLinksFromItsNewFolder) {
    TempHome temp;
    const fs::path folder = temp.Root() / "programs", home = temp.Root();
    fs::create_directories(home / ".config/chromium");
    const fs::path first = folder / "first", second = folder / "second";
    for (const fs::path& install : {first, second}) {
        fs::create_directories(install / "chrome");
        std::ofstream(install / "Quorvane") << "program";
        std::ofstream(install / "chrome/manifest.json") << "{}";
        for (const char* sound : {"Won.wav", "Lost.wav", "OutBid.wav", "ChangedWatch.wav", "ChangedBid.wav",
                                  "EndSoonWatch.wav", "EndSoon.wav", "EndSoonNoBid.wav"})
            std::ofstream(install / sound) << "RIFF";
    }
    qv::RegistryStore store(folder / "registry");
    const fs::path link = home / ".config/chromium/NativeMessagingHosts/com.quorvane.application.json";
    const char* section = CManagerAlerts::kSection;

    EXPECT_EQ(RegisterProgramFolder(store, (first / "Quorvane").string(), home), first.string());
    {
        CManagerAlerts alerts;
        alerts.LoadAlertSettings(section);
        alerts.FindAlertRow(3)->soundFile = (first / "Won.wav").string();  // the won tune for outbid
        alerts.SaveAlertSettings(section);
    }
    EXPECT_EQ(Setting(section, "AlertFile0"), (first / "Won.wav").string());
    EXPECT_EQ(fs::read_symlink(link), first / "chrome/manifest.json");

    fs::remove_all(first);
    WriteSettingString(section, "AlertFile1", "C:\\Program Files\\Quorvane\\Lost.wav");  // an older version's
    WriteSettingString(section, "AlertFile3", "/home/me/bell.wav");  // the user's own, gone: kept
    CManagerLog log;
    log.Open(temp.Root().string());
    EXPECT_EQ(RegisterProgramFolder(store, (second / "Quorvane").string(), home), second.string());
    EXPECT_EQ(store.GetString("HKEY_CURRENT_USER\\Software\\Quorvane", "InstallPath").value_or(""),
              second.string());
    EXPECT_EQ(fs::read_symlink(link), second / "chrome/manifest.json");
    EXPECT_EQ(store
                  .GetString("HKEY_CURRENT_USER\\Software\\Google\\Chrome\\NativeMessagingHosts\\"
                             "com.quorvane.application",
                             "")
                  .value_or(""),
              (second / "chrome/manifest.json").string());

    CManagerAlerts alerts;
    alerts.LoadAlertSettings(section);
    EXPECT_EQ(alerts.FindAlertRow(1)->soundFile, (second / "Won.wav").string());
    EXPECT_EQ(alerts.FindAlertRow(2)->soundFile, (second / "Lost.wav").string());
    EXPECT_EQ(alerts.FindAlertRow(3)->soundFile, (second / "Won.wav").string());
    EXPECT_EQ(alerts.FindAlertRow(11)->soundFile, (second / "EndSoon.wav").string());
    EXPECT_EQ(alerts.FindAlertRow(5)->soundFile, "/home/me/bell.wav");
    ASSERT_EQ(log.EntryCount(), 1u);
    EXPECT_EQ(std::string(log.Entries()[0]->text),
              "Alert sound files no longer found where they were stored are taken from the program folder: " +
                  second.string());
    alerts.SaveAlertSettings(section);
    EXPECT_EQ(Setting(section, "AlertFile0"), (second / "Won.wav").string());
    ProgramValues::Reset();
}

TEST(StartupRegistrations, NativeMessagingHostsAndPreviousVersion) {
    const fs::path folder = TempFolder();
    const fs::path home = folder / "home", install = folder / "install";
    fs::create_directories(home / ".config/chromium");
    fs::create_directories(install / "chrome");
    fs::create_directories(install / "firefox");
    std::ofstream(install / "chrome/manifest.json") << "{}";
    std::ofstream(install / "firefox/manifest.json") << "{}";
    qv::RegistryStore store(folder / "registry");
    const mode_t mask = ::umask(0);  // the browser reads the folder; nobody else writes it
    RegisterNativeMessagingHosts(store, install.string(), home);
    ::umask(mask);
    struct stat made {};
    ASSERT_EQ(::stat((home / ".config/chromium/NativeMessagingHosts").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0755u);
    RegisterNativeMessagingHosts(store, install.string(), home);  // every start: same result
    EXPECT_EQ(
        store
            .GetString("HKEY_CURRENT_USER\\Software\\Mozilla\\NativeMessagingHosts\\com.quorvane.application",
                       "")
            .value_or(""),
        (install / "firefox/manifest.json").string());
    const fs::path link = home / ".config/chromium/NativeMessagingHosts/com.quorvane.application.json";
    EXPECT_EQ(fs::read_symlink(link), install / "chrome/manifest.json");
    EXPECT_FALSE(fs::exists(home / ".mozilla"));  // no Firefox here: nothing made for it

    // A file of the user's own in our place is left alone.
    fs::remove(link);
    std::ofstream(link) << "mine";
    RegisterNativeMessagingHosts(store, install.string(), home);
    EXPECT_FALSE(fs::is_symlink(link));

    store.SetDword("HKEY_CURRENT_USER\\software\\Quorvane\\Quorvane\\Options\\General", "FirstRun", 7);
    EXPECT_EQ(GetPreviousProfileInt(store, "Options\\General", "FirstRun", 1), 7);
    EXPECT_EQ(GetPreviousProfileInt(store, "Options\\General", "Missing", 1), 1);
    EXPECT_EQ(GetPreviousProfileString(store, "Options\\General", "Missing", "d"), "d");
    fs::remove_all(folder);
}

// The running program's rules for what arrives on the socket.
TEST(InstanceChannel, MessageRules) {
    qv::test::EnsureQApplication();
    const fs::path folder = TempFolder();
    fs::permissions(folder, fs::perms::owner_all);
    auto server = std::make_unique<qv::InstanceServer>(folder);
    ASSERT_TRUE(server->TryBecomeMain());
    InstanceChannel channel(std::move(server));
    std::vector<ExternalCommandRecord> records;
    int activations = 0, closes = 0;
    QObject::connect(&channel, &InstanceChannel::handoverReceived,
                     [&](const ExternalCommandRecord& r) { records.push_back(r); });
    QObject::connect(&channel, &InstanceChannel::activateRequested, [&] { ++activations; });
    QObject::connect(&channel, &InstanceChannel::closeRequested, [&] { ++closes; });

    auto handover = [](int kind, size_t size, char fill) {
        ExternalCommandRecord r{};
        std::memset(r.url, fill, sizeof r.url);
        r.kind = kind;
        r.bidGroup = 99;
        auto bytes = SerializeExternalRecord(r);
        bytes.resize(size);
        return qv::InstanceMessage{qv::INSTANCE_HANDOVER, bytes};
    };
    struct Case {
        const char* name;
        qv::InstanceMessage message;
        uint32_t reply;
    };
    const Case cases[] = {
        {"item", handover(2, 2088, 'a'), 1},
        {"single item", handover(1, 2088, 'b'), 1},
        {"clock kind ignored", handover(3, 2088, 'c'), 0},
        {"no kind", handover(0, 2088, 'd'), 0},
        {"unknown kind", handover(77, 2088, 'e'), 0},
        {"short record", handover(2, 2087, 'f'), 0},
        {"long record", handover(2, 2089, 'g'), 0},
        {"activate", {qv::INSTANCE_ACTIVATE, {}}, 1},
        {"activate with a payload", {qv::INSTANCE_ACTIVATE, {1}}, 0},
        {"close", {qv::INSTANCE_EXTERNAL_MESSAGE, {16, 0, 0, 0, 0, 0, 0, 0}}, 1},
        {"other external message", {qv::INSTANCE_EXTERNAL_MESSAGE, {17, 0, 0, 0, 0, 0, 0, 0}}, 0},
        {"short external message", {qv::INSTANCE_EXTERNAL_MESSAGE, {16, 0, 0, 0}}, 0},
        {"unknown type", {9, {}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(channel.HandleMessage(c.message), c.reply) << c.name;
    EXPECT_TRUE(records.empty());  // handled later, from the event loop
    QCoreApplication::processEvents();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, 2);
    EXPECT_EQ(std::strlen(records[0].url), 2047u);
    EXPECT_EQ(records[0].bidGroup, 0);
    EXPECT_EQ(records[0].fromOtherInstance, 1);
    EXPECT_EQ(records[1].url[0], 'b');
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(closes, 1);
    channel.Close();
    fs::remove_all(folder);
}

// The program's player serves the core only while it exists; a sound still
// on its way to the GUI thread when it goes does not reach back into it.
TEST(ProgramSound, IsTheCoresPlayerForItsLifeOnly) {
    qv::test::EnsureQApplication();
    qv::RecordingSoundPlayer earlier;
    qv::ScopedSoundPlayer scoped(earlier);
    {
        ProgramSound sound;
        EXPECT_EQ(&qv::GetSoundPlayer(), &sound.Player());
        EXPECT_TRUE(qv::GetSoundPlayer().PlayAsync("/nonexistent/Won.wav"));
    }
    EXPECT_EQ(&qv::GetSoundPlayer(), &earlier);
    QCoreApplication::processEvents();
}

}  // namespace
