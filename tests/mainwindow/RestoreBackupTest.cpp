// Restore from a backup: the size and date columns, and the real window over
// the real engine and the fake eBay, restoring while refreshes run: the
// backup's auctions replace the list, the data file on disk keeps its bytes
// until the next save, and a backup that is no data file changes nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QHeaderView>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QThread>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "../core/TempHome.h"
#include "DataFileText.h"
#include "LoopbackSites.h"
#include "SilentAsk.h"
#include "core/AuctionItem.h"
#include "core/BackUpFile.h"
#include "core/DataFileFormat.h"
#include "dialogs/DialogMessages.h"
#include "controls/BaseWnd.h"
#include "core/Syncronize.h"
#include "dialogs/DlgRestoreFiles.h"
#include "engine/EngineEnvironment.h"
#include "engine/ManagerAuctions.h"
#include "engine/ManagerQueue.h"
#include "engine/ManagerThread.h"
#include "engine/ProgramGlobals.h"
#include "engine/QVMain.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(RestoreBackupTexts, SizeAndDateColumns) {
    const struct {
        long long size;
        const char* want;
    } sizes[] = {{0, ""}, {500, "1 KB"}, {1023, "1 KB"}, {1024, "1 KB"}, {2048, "2 KB"}, {5000000, "4882 KB"}};
    for (const auto& c : sizes) EXPECT_EQ(BackupSizeText(c.size), c.want) << c.size;
    PinnedZone zone("Asia/Tokyo");
    EXPECT_EQ(BackupDateText(CTime(1765000000)), "2025.12.06 14:46");
    EXPECT_EQ(BackupDateText(AuctionNullTime()), "");
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> GridNumbers(CAuctionListGtrl& grid) {
    std::set<std::string> out;
    for (int row = 0; row < grid.GetItemCount(); ++row)
        if (const CAuctionItem* a = grid.AuctionAt(row))
            out.insert(a->itemNumber.str());
    return out;
}

// Picks the row of the backup's file name and presses Restore.
void RestoreRow(CDlgRestoreFiles& dialog, const std::string& name) {
    auto* list = dialog.findChild<QTreeWidget*>("1466");
    ASSERT_TRUE(list);
    const auto rows = list->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1) << name;
    list->setCurrentItem(rows.first());
    auto* restore = dialog.findChild<QPushButton*>("IDOK");
    ASSERT_TRUE(restore->isEnabled());
    QTest::mouseClick(restore, Qt::LeftButton);
}

TEST(RestoreBackup, DuringRefreshesTheBackupReplacesTheListAndTheFileWaitsForTheSave) {
    qv::test::EnsureQApplication();
    qv::ResetMessageShutdown();
    TempHome home;
    LoopbackSites sites;
    ASSERT_TRUE(sites.Start());
    sites.StoreSettings();
    const std::vector<std::string> current = {"285566330101", "285566330102", "285566330103"};
    const std::vector<std::string> backup = {"285566330201", "285566330202"};
    const int64_t now = sites.site.NowMs();
    for (const auto& list : {current, backup})
        for (const std::string& number : list) {
            fakes::BidItem item;
            item.number = number;
            item.endMs = now + 3600 * 1000;
            sites.routes.AddItem(item);
        }
    std::vector<std::string> messages;
    SetDialogMessageHook([&](const QString& text, DialogMessageKind kind) {
        messages.push_back(text.toStdString());
        return kind == DialogMessageKind::Question ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
    });

    SilentAsk ask;
    ProgramGlobals globals;
    auto engine = MakeProgramEngine(globals);
    {
        CQuorvaneDlg window(*engine, &ask);
        window.EnsureInitialized();
        window.show();
        ASSERT_TRUE(window.EngineStarted());
        CAuctionListGtrl& grid = *window.Grid();
        for (const std::string& number : current) ASSERT_TRUE(window.AddItemsFromText(number, false));
        QV_WAIT_UNTIL(grid.GetItemCount() == 3, 5000);
        ASSERT_EQ(engine->Save("test"), 0);
        const fs::path dataFile = GetEngineEnvironment().DataFilePath();
        const std::string onDisk = ReadAll(dataFile);
        ASSERT_NE(onDisk.find(current[0]), std::string::npos);
        const QString title = window.windowTitle();

        const fs::path automatic = GetEngineEnvironment().BackupFolder(false);
        const fs::path manual = GetEngineEnvironment().BackupFolder(true);
        fs::create_directories(automatic);
        fs::create_directories(manual);
        const std::string name =
            BackupFileName(dataFile.stem().string(), CTime::GetCurrentTime() - 3600, false);
        std::ofstream(automatic / name, std::ios::binary) << DataFileText(backup);
        const std::string garbageName = BackupFileName(dataFile.stem().string(), CTime::GetCurrentTime(), true);
        {
            std::ofstream garbage(manual / garbageName, std::ios::binary);
            for (int i = 0; i < 4096; ++i) garbage << char((i * 7919) % 251);
        }

        // A backup that is no data file changes nothing.
        engine->RefreshAll();
        {
            CDlgRestoreFiles dialog(&window);
            dialog.show();
            dialog.findChild<QTabBar*>("1190")->setCurrentIndex(CDlgRestoreFiles::TAB_MANUAL);
            EXPECT_TRUE(dialog.findChild<QPushButton*>("1599")->isVisible());
            RestoreRow(dialog, garbageName);
            EXPECT_EQ(dialog.RestoreResult(), -1);
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_NE(messages[1].find("not a Quorvane data file"), std::string::npos);
        }
        EXPECT_EQ(GridNumbers(grid), std::set<std::string>(current.begin(), current.end()));

        // The real backup, while the refreshes run.
        engine->RefreshAll();
        {
            CDlgRestoreFiles dialog(&window);
            dialog.show();
            ASSERT_GE(dialog.RowCount(), 1);
            qv::test::SaveScreenshot(dialog, "DlgRestoreFiles");
            // The captions and the backup's date show whole.
            const QTreeWidget* list = dialog.findChild<QTreeWidget*>("1466");
            for (int column = 0; column < 3; ++column)
                EXPECT_GE(list->header()->sectionSize(column), list->header()->sectionSizeHint(column)) << column;
            EXPECT_GE(list->header()->sectionSize(1),
                      QFontMetrics(list->font()).horizontalAdvance(list->topLevelItem(0)->text(1)) + 6);
            // Every column, the size last, lies within the list: none is cut at the right.
            int columns = 0;
            for (int column = 0; column < 3; ++column) columns += list->header()->sectionSize(column);
            EXPECT_LE(columns, list->viewport()->width());
            RestoreRow(dialog, name);
            EXPECT_GT(dialog.RestoreResult(), 0);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        QV_WAIT_UNTIL(GridNumbers(grid) == std::set<std::string>(backup.begin(), backup.end()), 5000);
        EXPECT_EQ(window.windowTitle(), title);
        EXPECT_EQ(GetEngineEnvironment().DataFilePath(), dataFile.string());
        EXPECT_EQ(ReadAll(dataFile), onDisk) << "the file on disk waits for the next save";
        QTest::qWait(300);  // refresh answers for the retired auctions arrive and are dropped

        ASSERT_EQ(engine->Save("test"), 0);
        const std::string saved = ReadAll(dataFile);
        for (const std::string& number : backup) EXPECT_NE(saved.find(number), std::string::npos) << number;
        for (const std::string& number : current) EXPECT_EQ(saved.find(number), std::string::npos) << number;
        window.OnEndSession();
    }
    SetDialogMessageHook({});
    qv::ResetMessageShutdown();
}

// A headless engine whose pass, in its scan, sends one message to a window
// and notes whether the window answered; the restore notes whether the pass
// was over when the backup replaced the list.
class SendingPassEnvironment : public EngineEnvironment {
public:
    class Executor : public IRequestExecutor {
    public:
        int ExecuteCommand(qv::MessageTarget*, int, void*, int, int, int) override { return 0; }
    };

    explicit SendingPassEnvironment(qv::MessageTarget& window) : window_(window) {}

    std::unique_ptr<IRequestExecutor> MakeExecutor(int) override { return std::make_unique<Executor>(); }
    bool RefreshItemsOnStart() override { return false; }
    bool RandomizeRefreshTime() override { return false; }
    bool IsClockSynchronised() override { return true; }
    bool HasSyncTime() override { return true; }
    std::vector<void*> SignInCheckObjects(bool) override { return {}; }
    void RunScan(EngineCycleState&) override {
        {
            std::lock_guard lock(mutex);
            if (sending || sent)
                return;
            sending = true;
        }
        cv.notify_all();
        qv::LRESULT result = 0;
        const bool ok = window_.SendMessage(qv::WM_APP + 7, 0, 0, 5000, &result);
        std::lock_guard lock(mutex);
        answered = ok && result == 42;
        sent = true;
    }
    int RestoreBackUp(const std::string& backupPath) override {
        std::lock_guard lock(mutex);
        restoredPath = backupPath;
        restoredAfterThePass = sent;
        return 0;
    }

    std::mutex mutex;
    std::condition_variable cv;
    bool sending = false;
    bool sent = false;
    bool answered = false;
    std::string restoredPath;
    bool restoredAfterThePass = false;

private:
    qv::MessageTarget& window_;
};

// A restore asked for while the engine's pass waits for the window: the
// window thread answers the pass's send while it waits for the pass, so the
// send is answered (not timed out) and the backup replaces the list once the
// pass is over.
TEST(RestoreBackup, DuringTheEnginesPassTheWindowAnswersThePassAndRestoresAfterIt) {
    qv::test::EnsureQApplication();
    qv::ResetMessageShutdown();
    TempHome home;
    const fs::path backup = home.Root() / "backup.qvd";
    std::ofstream(backup, std::ios::binary) << DataFileText({"285566330301"});

    QObject owner;
    Qt::HANDLE answeredOn = nullptr;
    qv::WindowMessageTarget window(&owner, [&](const qv::Message& message) -> qv::LRESULT {
        answeredOn = QThread::currentThreadId();
        return message.msg == qv::WM_APP + 7 ? 42 : 0;
    });
    SendingPassEnvironment env(window);
    ResetExitEvent();
    SetEngineEnvironment(&env);
    {
        CManagerQueue queue(true);
        CManagerThread threads(queue);
        CQVMain main(queue, threads);
        ASSERT_EQ(main.Start(), 0);
        {
            // A plain wait, not an event loop: the send stays unanswered until the restore.
            std::unique_lock lock(env.mutex);
            ASSERT_TRUE(env.cv.wait_for(lock, std::chrono::seconds(30), [&] { return env.sending; }));
        }
        EXPECT_EQ(main.RestoreBackUp(backup.string()), 1);
        {
            std::lock_guard lock(env.mutex);
            EXPECT_TRUE(env.answered) << "the pass's send to the window timed out";
            EXPECT_EQ(env.restoredPath, backup.string());
            EXPECT_TRUE(env.restoredAfterThePass);
        }
        EXPECT_EQ(answeredOn, QThread::currentThreadId());
        main.QVStop();
        EXPECT_TRUE(main.WaitStopped(30000));
    }
    SetEngineEnvironment(nullptr);
    ResetExitEvent();
}

}  // namespace
