/*
 * Drives the backup and restore dialog, CCindervaultDlg, with its prompts replaced by hooks.
 * Yes/no answers come from a queue, file choices from set strings, and messages and program starts
 * are recorded. RunAndWait starts an operation and waits for operationFinished, since the dialog
 * reports back from a worker. FakeMainProgram holds the instance lock so the dialog finds the main
 * program running and must ask it to close. The last test starts the real main program and checks
 * that it lets go of the lock.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <thread>

#include "CompanionTestSupport.h"
#include "companions/CindervaultDlg.h"
#include "core/SettingsStore.h"
#include "platform/InstanceSocket.h"
#include "platform/Process.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;
using qv::test::ReadText;

namespace {

// The dialog over a private data folder and instance folder. Questions are
// answered from a list and recorded; messages are recorded.
class CindervaultDialogTest : public qv::test::TempFolderTest {
protected:
    // run_ is made owner-only before the instance folder is derived from it. Settings point at the
    // data folder, with LastFileName set to a file inside it.
    void SetUp() override {
        TempFolderTest::SetUp();
        qv::test::EnsureQApplication();
        data_ = base_ / "Quorvane 3";
        run_ = base_ / "run";
        fs::create_directories(run_);
        fs::permissions(run_, fs::perms::owner_all);
        Write("Quorvane 3/Auctions.qv3", "auctions");
        Write("Quorvane 3/Settings/Options.ini", "");
        SetSettingsFolder((data_ / "Settings").string());
        WriteSettingString("Options\\General", "LastFileName", (data_ / "Auctions.qv3").string());
        config_.instanceFolder = qv::test::InstanceFolderIn(run_);
        config_.dataFolder = data_;
        config_.mainProgram = "/opt/quorvane/Quorvane";
        dialog_ = std::make_unique<CCindervaultDlg>(config_);
        CindervaultHooks hooks;
        // Every question is recorded as "title: text". Answers are taken from the front of
        // answers_, and an empty queue answers No.
        hooks.askYesNo = [this](const QString& text, const QString& title) {
            questions_.push_back(title + ": " + text);
            const bool answer = answers_.empty() ? false : answers_.front();
            if (!answers_.empty())
                answers_.erase(answers_.begin());
            return answer;
        };
        hooks.chooseSaveFile = [this] { return saveFile_; };
        hooks.chooseOpenFile = [this] { return openFile_; };
        hooks.showMessage = [this](const QString& text) { messages_.push_back(text); };
        // Records the program in place of launching it and reports success.
        hooks.startMainProgram = [this](const fs::path& program) {
            started_.push_back(program);
            return true;
        };
        dialog_->SetHooks(hooks);
    }
    // The dialog goes first, while its settings and temp folders still exist.
    void TearDown() override {
        dialog_.reset();
        SetSettingsFolder("");
        TempFolderTest::TearDown();
    }
    // Runs one operation and waits until the worker reports back.
    void RunAndWait(void (CCindervaultDlg::*operation)()) {
        QSignalSpy finished(dialog_.get(), &CCindervaultDlg::operationFinished);
        (dialog_.get()->*operation)();
        if (finished.count() == 0)
            ASSERT_TRUE(finished.wait(10000));
    }
    // All three buttons, found by object name, must be enabled.
    bool ControlsEnabled() const {
        return dialog_->findChild<QPushButton*>("backup")->isEnabled() &&
               dialog_->findChild<QPushButton*>("restore")->isEnabled() &&
               dialog_->findChild<QPushButton*>("exit")->isEnabled();
    }

    fs::path data_, run_;
    CindervaultConfig config_;
    std::unique_ptr<CCindervaultDlg> dialog_;
    std::vector<bool> answers_;
    std::vector<QString> questions_, messages_;
    std::vector<fs::path> started_;
    QString saveFile_, openFile_;
};

// A main program stand-in: holds the instance lock and, when it answers,
// closes on the close request.
class FakeMainProgram {
public:
    // The server must win the instance lock. When answering, a 20 ms timer on the event loop,
    // which runs while QSignalSpy::wait spins, reads pending messages. It records each type,
    // replies 1, and closes the server after a message with the checked type, payload size and
    // first byte. When not answering, the lock is held but nothing is read.
    FakeMainProgram(const fs::path& folder, bool answers) : server_(folder) {
        EXPECT_TRUE(server_.TryBecomeMain());
        if (answers) {
            QObject::connect(&timer_, &QTimer::timeout, [this] {
                bool close = false;
                server_.HandlePending([&](const qv::InstanceMessage& message) -> uint32_t {
                    received_.push_back(message.type);
                    close = message.type == qv::INSTANCE_EXTERNAL_MESSAGE && message.payload.size() == 8 &&
                            message.payload[0] == 16;
                    return 1;
                });
                if (close)
                    server_.Close();
            });
            timer_.start(20);
        }
    }
    const std::vector<uint32_t>& Received() const { return received_; }

private:
    qv::InstanceServer server_;
    QTimer timer_;
    std::vector<uint32_t> received_;
};

TEST_F(CindervaultDialogTest, BackupAndRestoreThroughTheDialog) {
    EXPECT_EQ(dialog_->ResultText(),
              "QV Center makes full backup of all data and settings.\nThus you can easily "
              "transfer Quorvane to another computer or restore it.");
    EXPECT_TRUE(dialog_->findChild<QCheckBox*>("runOnExit")->isChecked());
    dialog_->show();
    qv::test::SaveScreenshot(*dialog_, "CindervaultDialog");

    // Cancelling the save dialog: no archive, the buttons come back.
    RunAndWait(&CCindervaultDlg::OnBackup);
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_TRUE(messages_.empty());

    saveFile_ = QString::fromStdString((base_ / "my backup.zip").string());
    RunAndWait(&CCindervaultDlg::OnBackup);
    EXPECT_TRUE(ControlsEnabled());
    ASSERT_TRUE(fs::exists(base_ / "my backup.zip"));
    EXPECT_EQ(messages_, std::vector<QString>{"BackUp complete successfully."});
    EXPECT_EQ(dialog_->ResultText(), "BackUp complete successfully.\nFile: " + saveFile_);
    qv::test::SaveScreenshot(*dialog_, "CindervaultDialogAfterBackup");

    // Restore after the data changed: "No" to the warning changes nothing.
    Write("Quorvane 3/Auctions.qv3", "changed");
    WriteSettingString("Options\\General", "LastFileName", "/somewhere/else.qv3");
    openFile_ = saveFile_;
    messages_.clear();
    // No to the warning must leave the changed data and report failure.
    answers_ = {false};
    RunAndWait(&CCindervaultDlg::OnRestore);
    EXPECT_EQ(
        questions_.back(),
        "Warning !!!: All current data will be replaced from backup.\nAre you sure you want to restore ?");
    EXPECT_EQ(ReadText(data_ / "Auctions.qv3"), "changed");
    EXPECT_EQ(messages_, std::vector<QString>{"Restore fail."});

    messages_.clear();
    answers_ = {true};
    RunAndWait(&CCindervaultDlg::OnRestore);
    EXPECT_EQ(messages_, std::vector<QString>{"Restore complete successfully."});
    EXPECT_EQ(dialog_->ResultText(), "Restore complete successfully.\n" + openFile_);
    EXPECT_EQ(ReadText(data_ / "Auctions.qv3"), "auctions");
    std::string last;
    ReadSettingString(last, "Options\\General", "LastFileName", "");
    // LastFileName is rewritten to the restored file's path in the data folder, replacing the
    // value set just before.
    EXPECT_EQ(last, (data_ / "Auctions.qv3").string());

    // Exit starts the main program by its absolute path, once.
    dialog_->OnExit();
    EXPECT_EQ(started_, std::vector<fs::path>{"/opt/quorvane/Quorvane"});
}

// The first restore asks to close the running program. The program gets the close request and lets
// go, yet the restore doesn't go ahead: the data is unchanged and the user is asked to try again.
// The second run finds no program and asks only the warning.
TEST_F(CindervaultDialogTest, RunningMainProgramIsClosedAndTheUserTriesAgain) {
    const fs::path archive = base_ / "backup.zip";
    {
        BackupPlan plan = CollectBackupEntries(data_, "");
        std::string error;
        ASSERT_TRUE(WriteBackupArchive(plan, archive.string(), nullptr, &error));
    }
    Write("Quorvane 3/Auctions.qv3", "changed");
    openFile_ = QString::fromStdString(archive.string());

    FakeMainProgram running(config_.instanceFolder, true);
    answers_ = {true, true};
    RunAndWait(&CCindervaultDlg::OnRestore);
    EXPECT_EQ(
        questions_.front(),
        "Quorvane BackUp/Restore Center: Quorvane is currently running. It will be closed in order to create "
        "backup or rostore file.");
    EXPECT_EQ(running.Received(), std::vector<uint32_t>{qv::INSTANCE_EXTERNAL_MESSAGE});
    EXPECT_EQ(dialog_->StatusText(), "Please try again");
    EXPECT_EQ(ReadText(data_ / "Auctions.qv3"), "changed");
    EXPECT_FALSE(IsMainProgramRunning(config_.instanceFolder));
    EXPECT_TRUE(ControlsEnabled());

    // Started again: the program is gone, so the restore goes ahead.
    questions_.clear();
    answers_ = {true};
    RunAndWait(&CCindervaultDlg::OnRestore);
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_EQ(ReadText(data_ / "Auctions.qv3"), "auctions");
}

TEST_F(CindervaultDialogTest, MainProgramThatDoesNotAnswerEndsInABoundedWait) {
    // 200 ms for each wait. The dialog is rebuilt so the new config applies, and the hooks it
    // shouldn't reach are left unset.
    config_.closeTimeouts = {200, 200, 200};
    dialog_ = std::make_unique<CCindervaultDlg>(config_);
    CindervaultHooks hooks;
    hooks.askYesNo = [](const QString&, const QString&) { return true; };
    hooks.chooseSaveFile = [this] { return QString::fromStdString((base_ / "never.zip").string()); };
    hooks.showMessage = [](const QString&) {};
    dialog_->SetHooks(hooks);

    FakeMainProgram stuck(config_.instanceFolder, false);
    // A program that never reads its messages makes the backup give up: no archive, status asks to
    // try again.
    RunAndWait(&CCindervaultDlg::OnBackup);
    EXPECT_EQ(dialog_->StatusText(), "Please try again");
    EXPECT_FALSE(fs::exists(base_ / "never.zip"));
    EXPECT_TRUE(ControlsEnabled());
}

}  // namespace

namespace {

// The real main program closes on the centre's request and lets go of its
// instance lock within the centre's wait.
TEST_F(CindervaultDialogTest, RealMainProgramClosesOnRequest) {
    const fs::path home = base_ / "home";
    fs::create_directories(home);
    // XDG_RUNTIME_DIR points the program's instance folder into run_. The offscreen platform lets
    // it run without a display.
    const pid_t pid = qv::test::StartProgram(
        QV_QUORVANE, {}, home, {"XDG_RUNTIME_DIR=" + run_.string(), "QT_QPA_PLATFORM=offscreen"});
    ASSERT_GT(pid, 0);
    bool running = false;
    // Polls up to 500 × 20 ms = 10 s for the instance lock to appear.
    for (int i = 0; i < 500 && !running; ++i) {
        running = IsMainProgramRunning(config_.instanceFolder);
        if (!running)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(running);
    std::string error;
    EXPECT_TRUE(CloseMainProgramAndWait(config_.instanceFolder, CloseTimeouts{}, &error)) << error;
    int status = -1;
    // Waits up to 10 s for the exit. If it didn't end, the process is ended so it doesn't outlive
    // the test.
    const bool ended = qv::WaitChildProcess(pid, 10000, &status);
    if (!ended)
        qv::EndProcess(pid, 100);
    ASSERT_TRUE(ended);
    // A clean close means a normal exit with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(IsMainProgramRunning(config_.instanceFolder));
}

}  // namespace
