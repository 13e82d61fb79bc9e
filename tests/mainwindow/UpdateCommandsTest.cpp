// The update check and the installer's download against the fake member
// service: the notice, the progress dialog, the checks of size and SHA-256,
// and what is left in the data folder on every outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/DialogServices.h"
#include "core/Dump.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "core/TempHome.h"
#include "dialogs/DlgLogin.h"
#include "dialogs/DlgUpdate.h"
#include "engine/Exec.h"
#include "engine/HostSettings.h"
#include "fakes/FakeMemberService.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/MemberCommands.h"
#include "platform/Paths.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A missing file gives an empty string, so comparing it with the installer fails the test instead
// of throwing.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only the backup is asked of the engine here.
class BackupEngine : public IMainEngine {
public:
    int Init(qv::MessageTarget*, qv::MessageTarget*, qv::MessageTarget*) override { return 0; }
    std::string Problem() const override { return {}; }
    std::string StartReport() const override { return {}; }
    int Start() override { return 0; }
    void Exit() override {}
    int Save(const char*) override { return 0; }
    OpenBidCounts CountOpenBids() override { return {}; }
    std::string ClockText() override { return {}; }
    std::string CountdownText() override { return {}; }
    bool AddAuctionFromText(const std::string&, bool, qv::MessageTarget*, int) override { return false; }
    int ImportListPage(qv::MessageTarget*, const ExternalCommandRecord&) override { return 0; }
    int64_t NextSnipe(const std::vector<std::string>&, int64_t*, std::string*) override { return 0; }
    void RefreshItem(const std::string&) override {}
    void RefreshAll() override {}
    void OnSystemTimeChange() override {}
    CManagerAuctions* Auctions() override { return nullptr; }
    // Records each call as two digits, force then manual, so true and true give "11". " after" is
    // added when the installer already exists, which shows whether the backup ran before the
    // download wrote its file.
    bool MakeBackUp(bool force, bool manual) override {
        backups.push_back(std::to_string(force) + std::to_string(manual) + (installerExists() ? " after" : ""));
        return true;
    }
    // Defaults to no installer; the fixture swaps in a real check of Target().
    std::function<bool()> installerExists = [] { return false; };
    std::vector<std::string> backups;
};

// Every byte value, so a text-mode or cut transfer shows.
std::string InstallerBytes(size_t size) {
    std::string bytes(size, '\0');
    // Each byte is (i*7 + i/251) & 0xff. For example, i=1 gives 7, and i=251 gives 1758 & 255 =
    // 222. Adding i/251 shifts the pattern every 251 bytes, so a dropped or repeated stretch
    // changes the digest.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

class UpdateCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        // An earlier test of this process may have ended a program window,
        // which leaves the engine's exit event set; a running program never
        // checks for updates after that, and every transfer would stop at once.
        ResetExitEvent();
        ASSERT_TRUE(service.Start());
        // Points the host settings at the fake service's certificate bundle and connect-to entry.
        // LoadHostSettings must run after these writes to pick them up.
        WriteSettingString(kHostSettingsSection, "CaBundle", service.CaFile());
        WriteSettingString(kHostSettingsSection, "ConnectTo", service.ConnectToEntry());
        LoadHostSettings();
        ResetMemberLoginMode();
        SetMemberCredentials({"member", "secret"});
        service.SetInstaller(installer);
        fakes::UpdateInfo info;
        info.currentVersion = "99.0.0.0";
        service.SetUpdate(info);
        // Set before MemberCommands is built. It reports on the same path that the download
        // writes.
        engine.installerExists = [this] { return fs::exists(Target()); };
        commands = new MemberCommands(&window, engine, &link);
        commands->showMessage = [this](const QString& text) { messages.push_back(text.toStdString()); };
        commands->installerReady = [this](const std::string& path, const std::string& sha) {
            ready.push_back(path + " " + sha);
        };
        commands->endWindow = [this] { ++windowEnds; };
        // Runs the real download dialog modally. The received count and progress text are copied
        // out before the dialog is destroyed at the end of the lambda. A screenshot is saved only
        // when DoModal returns 0.
        commands->runDownload = [this](CDownloadRequest* job) {
            CDlgDownLoad dialog(&window);
            dialog.SetJob(job);
            const int result = dialog.DoModal();
            received = dialog.Received();
            progressText = dialog.ProgressText()->text().toStdString();
            if (result == 0)
                qv::test::SaveScreenshot(dialog, "UpdateDownload");
            return result;
        };
    }
    // Credentials and login mode are process-wide, so they are cleared to keep later tests from
    // inheriting them.
    void TearDown() override {
        SetMemberCredentials({});
        ResetMemberLoginMode();
    }
    fs::path Target() const { return qv::DataFolder() / "Qv3Update.exe"; }
    // What is in the data folder besides its sub-folders.
    std::vector<std::string> DataFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(qv::DataFolder()))
            if (e.is_regular_file())
                out.push_back(e.path().filename().string());
        return out;
    }
    // The address is the fake service's base plus the path. The version matches the one SetUp
    // offers.
    UpdateOffer Offer(const std::string& path, int64_t size, const std::string& sha) const {
        return UpdateOffer{service.BaseAddress() + path, size, sha, "99.0.0.0"};
    }

    // Members are built in declaration order, so this runs EnsureQApplication before window and
    // link are constructed, earlier than SetUp.
    const bool application = (qv::test::EnsureQApplication(), true);
    TempHome home;
    fakes::FakeMemberService service;
    // There are 300000 bytes, and 300000 / 1024 is about 292.97. That shows as "292" in the
    // progress text the dialog displays.
    const std::string installer = InstallerBytes(300000);
    QWidget window;
    QLabel link;
    BackupEngine engine;
    MemberCommands* commands = nullptr;
    std::vector<std::string> messages;
    std::vector<std::string> ready;
    int windowEnds = 0;
    int64_t received = 0;
    std::string progressText;
};

TEST_F(UpdateCommandsTest, OnlyTheVouchedForInstallerIsKept) {
    const std::string sha = fakes::FakeMemberService::Sha256Lower(installer);
    const int64_t size = static_cast<int64_t>(installer.size());
    struct Case {
        const char* name;
        UpdateOffer offer;
        bool stop;  // the service refuses connections
        const char* message;
    };
    // Each failure is told apart only by the code in its message. The data folder must stay empty
    // and no installer must be reported ready.
    const Case cases[] = {
        {"1000 bytes short", Offer("/files/Qv3Update.exe", size + 1000, sha), false,
         "Download failed. Please try again (221)"},
        {"wrong digest", Offer("/files/Qv3Update.exe", size, std::string(64, '0')), false,
         "Download failed. Please try again (222)"},
        {"size 0 still checks the digest", Offer("/files/Qv3Update.exe", 0, std::string(64, '0')), false,
         "Download failed. Please try again (222)"},
        {"not found", Offer("/files/Missing.exe", size, sha), false, "Download failed. Please try again (7022)"},
        {"refused connection", Offer("/files/Qv3Update.exe", size, sha), true,
         "Download failed. Please try again (7007)"},
    };
    for (const Case& c : cases) {
        messages.clear();
        // Once stopped, the service stays down for the rest of the loop, so the refused connection
        // is the last case.
        if (c.stop)
            service.Stop();
        EXPECT_FALSE(commands->DownloadNewVer(c.offer)) << c.name;
        ASSERT_EQ(1u, messages.size()) << c.name;
        EXPECT_EQ(c.message, messages[0]) << c.name;
        // A failed transfer leaves no partial installer behind.
        EXPECT_TRUE(DataFiles().empty()) << c.name;
        EXPECT_TRUE(ready.empty()) << c.name;
        EXPECT_EQ(0, windowEnds) << c.name;
    }
    // The data file is saved aside before each attempt, before anything arrives.
    EXPECT_EQ(std::vector<std::string>(5, "11"), engine.backups);
}

TEST_F(UpdateCommandsTest, AFullDownloadIsStoredToRunAtExit) {
    const std::string sha = fakes::FakeMemberService::Sha256Lower(installer);
    // Runs once with the true size and once with size 0. With 0 only the digest decides, and the
    // file is still kept.
    for (int64_t size : {static_cast<int64_t>(installer.size()), int64_t{0}}) {
        ready.clear();
        // Removes the previous pass's installer so this pass's file and folder listing show only
        // this download.
        fs::remove(Target());
        ASSERT_TRUE(commands->DownloadNewVer(Offer("/files/Qv3Update.exe", size, sha))) << size;
        EXPECT_EQ(installer, ReadAll(Target()));
        struct stat st {};
        ASSERT_EQ(0, stat(Target().c_str(), &st));
        // The stored installer is readable, writable and runnable by its owner only.
        EXPECT_EQ(0700u, st.st_mode & 0777);
        EXPECT_EQ(static_cast<int64_t>(installer.size()), received);
        // The second number shows the offered size, so a size of 0 reads "292 of 0".
        EXPECT_EQ(size ? "292 of 292 (KB)" : "292 of 0 (KB)", progressText);
        ASSERT_EQ(1u, ready.size());
        EXPECT_EQ(Target().string() + " " + sha, ready[0]);
        EXPECT_EQ(std::vector<std::string>{"Qv3Update.exe"}, DataFiles());
    }
    // The window ended once for each successful download.
    EXPECT_EQ(2, windowEnds);
    EXPECT_TRUE(messages.empty());
}

TEST_F(UpdateCommandsTest, CheckForUpdatesAsksThenDownloads) {
    std::vector<std::string> asked;
    bool answer = false;
    // Stands in for the notice: it records the version it was shown and answers with the current
    // value of answer.
    commands->confirmUpdate = [&](QWidget*, const QString& version) {
        asked.push_back(version.toStdString());
        return answer;
    };
    // Cancel on the notice: the link stays, nothing is fetched.
    EXPECT_FALSE(commands->CheckForUpdates(true));
    EXPECT_EQ(std::vector<std::string>{"99.0.0.0"}, asked);
    EXPECT_NE(std::string::npos, link.text().toStdString().find("New version 99.0.0.0 is available"));
    EXPECT_TRUE(service.Site().RequestsTo("/files/Qv3Update.exe").empty());
    // The engine's check asks nobody.
    EXPECT_FALSE(commands->CheckForUpdates(false));
    EXPECT_EQ(1u, asked.size());
    // OK: the download runs and the window ends.
    answer = true;
    EXPECT_TRUE(commands->CheckForUpdates(true));
    EXPECT_EQ(1, windowEnds);
    EXPECT_EQ(installer, ReadAll(Target()));
    // No newer version: said so when asked, silent otherwise.
    fakes::UpdateInfo same;
    // The offered version equals the running program's own, so no update is found.
    same.currentVersion = GetFileVersionText();
    service.SetUpdate(same);
    EXPECT_FALSE(commands->CheckForUpdates(true));
    // Only the asked check speaks. The earlier silent check and the successful download added no
    // message.
    EXPECT_EQ(std::vector<std::string>{"No updates were found"}, messages);
    // Minimised at start: no notice.
    EXPECT_FALSE(commands->OfferAtStart(Offer("/files/Qv3Update.exe", 1, std::string(64, 'a')), true));
    EXPECT_EQ(2u, asked.size());
}

TEST_F(UpdateCommandsTest, NoticeAndDownloadDialogs) {
    CDlgUpdate notice("3.5.13.0", nullptr);
    notice.show();
    EXPECT_EQ("New version 3.5.13.0 is available\nWould you like to update?", notice.Question()->text().toStdString());
    EXPECT_NE(std::string::npos, notice.Link()->text().toStdString().find(service.BaseAddress() + "/revisions.php"));
    qv::test::SaveScreenshot(notice, "UpdateNotice");

    // Esc and Enter do not end the download: it ends when the transfer ends.
    service.SetResponseDelayMs(200);
    CDownloadRequest job;
    job.address = service.BaseAddress() + "/files/Qv3Update.exe";
    job.targetPath = Target().string();
    job.expectedSize = static_cast<int64_t>(installer.size());
    job.sha256 = fakes::FakeMemberService::Sha256Lower(installer);
    CDlgDownLoad dialog(nullptr);
    dialog.SetJob(&job);
    bool stillOpen = false;
    // A zero-delay timer fires inside DoModal's event loop, after the dialog is shown.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        dialog.close();
        stillOpen = dialog.isVisible();
    });
    // DoModal returns 0 only when the transfer ends. The keys and close did not end it early.
    EXPECT_EQ(0, dialog.DoModal());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(installer, ReadAll(Target()));
}

}  // namespace
