/*
 * Runs the backup and restore dialog. A button first closes a running main program through
 * CloseRunningMainProgram, then hands the archive work to the single worker thread started by
 * RunWorker. The worker reports each entry through ReportProgress and its result through
 * FinishBackup or FinishRestore, all posted to the GUI thread as queued calls. Finish then joins
 * the worker and enables the controls again. busy_ is set while the controls are disabled, and
 * every button handler returns at once while it is set, so only one operation runs at a time.
 * Questions, file choosers, messages and the program start go through hooks_, which default to Qt
 * dialogs and can be replaced one by one with SetHooks.
 */
#include "companions/CindervaultDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "companions/WaitWindow.h"
#include "core/SettingsStore.h"
#include "platform/Process.h"

namespace {

const char kCaption[] = "Quorvane BackUp/Restore Center";
const char kLastFileSection[] = "Options\\General";
const char kLastFileKey[] = "LastFileName";

// Replaces CRLF line breaks with LF before the text goes into a Qt widget; the intro text, for
// example, is written with "\r\n".
QString Shown(const std::string& text) {
    return QString::fromStdString(text).replace("\r\n", "\n");
}

void LogLine(const std::string& text) {
    std::fprintf(stderr, "Cindervault: %s\n", text.c_str());
}

// Builds the hooks used when none are supplied; each lambda captures parent, so the message boxes
// and file dialogs open over the dialog.
CindervaultHooks DefaultHooks(QWidget* parent) {
    CindervaultHooks hooks;
    hooks.askYesNo = [parent](const QString& text, const QString& title) {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    hooks.chooseSaveFile = [parent] {
        // A chosen name without a ".zip" suffix (checked case-insensitively) gets one, so "data"
        // becomes "data.zip". Cancelling returns an empty string, which the callers treat as
        // cancelled.
        QString path = QFileDialog::getSaveFileName(parent, kCaption, QString(), "Zip Files (*.zip)");
        if (!path.isEmpty() && !path.endsWith(".zip", Qt::CaseInsensitive))
            path += ".zip";
        return path;
    };
    hooks.chooseOpenFile = [parent] {
        return QFileDialog::getOpenFileName(parent, kCaption, QString(), "Zip Files (*.zip)");
    };
    hooks.showMessage = [parent](const QString& text) { QMessageBox::information(parent, kCaption, text); };
    hooks.startMainProgram = [](const std::filesystem::path& program) {
        std::string error;
        // A positive process id counts as started; otherwise the spawn error goes to stderr and
        // the hook returns false.
        if (qv::SpawnProcess(program, {program.string()}, &error) > 0)
            return true;
        LogLine(error);
        return false;
    };
    return hooks;
}

}  // namespace

CCindervaultDlg::CCindervaultDlg(CindervaultConfig config, QWidget* parent)
    : QDialog(parent), config_(std::move(config)), hooks_(DefaultHooks(this)) {
    setWindowTitle(kCaption);
    backup_ = new QPushButton("&BackUp", this);
    restore_ = new QPushButton("&Restore", this);
    exit_ = new QPushButton("E&xit", this);
    runOnExit_ = new QCheckBox("R&un Quorvane on exit", this);
    runOnExit_->setChecked(true);
    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    status_->setTextFormat(Qt::PlainText);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    // A range of 0..1 at value 0 shows an empty bar until a backup sets the real range.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    result_ = new QPlainTextEdit(this);
    result_->setReadOnly(true);
    result_->setPlainText(Shown(kCindervaultIntro));
    // The object names let each widget be found by name with findChild.
    backup_->setObjectName("backup");
    restore_->setObjectName("restore");
    exit_->setObjectName("exit");
    runOnExit_->setObjectName("runOnExit");
    status_->setObjectName("status");
    progress_->setObjectName("progress");
    result_->setObjectName("result");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(backup_);
    buttons->addWidget(restore_);
    buttons->addStretch();
    buttons->addWidget(exit_);
    auto* main = new QVBoxLayout;
    main->addWidget(result_);
    main->addWidget(status_);
    main->addWidget(progress_);
    main->addWidget(runOnExit_);
    auto* layout = new QHBoxLayout(this);
    // A stretch factor of 1 gives the spare width to the text column, while the button column
    // keeps its natural size.
    layout->addLayout(main, 1);
    layout->addLayout(buttons);
    resize(540, 230);

    connect(backup_, &QPushButton::clicked, this, &CCindervaultDlg::OnBackup);
    connect(restore_, &QPushButton::clicked, this, &CCindervaultDlg::OnRestore);
    connect(exit_, &QPushButton::clicked, this, &CCindervaultDlg::OnExit);
}

// The worker uses this dialog's members, so it is joined before the dialog goes away. Destroying a
// std::thread that is still joinable would call std::terminate.
CCindervaultDlg::~CCindervaultDlg() {
    if (worker_.joinable())
        worker_.join();
}

// A hook left empty falls back to its default, so a partial set replaces only the hooks it
// supplies. Each call replaces all five, undoing any earlier SetHooks.
void CCindervaultDlg::SetHooks(const CindervaultHooks& hooks) {
    const CindervaultHooks defaults = DefaultHooks(this);
    hooks_.askYesNo = hooks.askYesNo ? hooks.askYesNo : defaults.askYesNo;
    hooks_.chooseSaveFile = hooks.chooseSaveFile ? hooks.chooseSaveFile : defaults.chooseSaveFile;
    hooks_.chooseOpenFile = hooks.chooseOpenFile ? hooks.chooseOpenFile : defaults.chooseOpenFile;
    hooks_.showMessage = hooks.showMessage ? hooks.showMessage : defaults.showMessage;
    hooks_.startMainProgram = hooks.startMainProgram ? hooks.startMainProgram : defaults.startMainProgram;
}

QString CCindervaultDlg::StatusText() const {
    return status_->text();
}
QString CCindervaultDlg::ResultText() const {
    return result_->toPlainText();
}

// busy_ is always the opposite of the enabled state, and it changes together with the controls.
void CCindervaultDlg::EnableControls(bool on) {
    busy_ = !on;
    for (QWidget* control : {static_cast<QWidget*>(backup_), static_cast<QWidget*>(restore_),
                             static_cast<QWidget*>(exit_), static_cast<QWidget*>(runOnExit_)})
        control->setEnabled(on);
}

// Returns 0 only when nothing is running. Otherwise it returns 1 both when the user declines and
// after the program has been closed, so the caller stops and the user starts the operation again.
int CCindervaultDlg::CloseRunningMainProgram() {
    if (!IsMainProgramRunning(config_.instanceFolder))
        return 0;
    if (!hooks_.askYesNo(
            "Quorvane is currently running. It will be closed in order to create backup or rostore "
            "file.",
            kCaption))
        return 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    status_->setText("Please wait. Closing Quorvane...");
    WaitWindow wait(QString::fromLatin1(kClosingText));
    wait.ShowCentred();
    // The request and the wait run beside the event loop, so both windows stay drawn.
    QEventLoop loop;
    std::string error;
    bool closed = false;
    // The close request blocks on the socket and on polling, so it runs on a thread of its own. It
    // posts quit to the local loop as a queued call, which runs on the GUI thread. closed and
    // error are read only after the join.
    std::thread closer([&] {
        closed = CloseMainProgramAndWait(config_.instanceFolder, config_.closeTimeouts, &error);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    closer.join();
    if (!closed)
        LogLine("closing Quorvane: " + error);
    // The status asks for a retry even when the close succeeded, because the operation itself was
    // not carried out.
    status_->setText("Please try again");
    QApplication::restoreOverrideCursor();
    return 1;
}

// An earlier worker is joined first: assigning a new thread to a std::thread that is still
// joinable would call std::terminate.
void CCindervaultDlg::RunWorker(std::function<void()> work) {
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread(std::move(work));
}

// Runs on the worker thread. The name and the numbers are copied into a queued lambda, so the
// widgets are touched only on the GUI thread. index is zero-based: entry 0 of 5 shows the bar at 1
// of 5.
void CCindervaultDlg::ReportProgress(const std::string& entry, int index, int total) {
    const QString name = QString::fromStdString(entry);
    QMetaObject::invokeMethod(
        this,
        [this, name, index, total] {
            progress_->setRange(0, total);
            progress_->setValue(index + 1);
            status_->setText(name);
        },
        Qt::QueuedConnection);
}

// When called from FinishBackup or FinishRestore, the worker has already posted its last call, so
// the join waits only for that thread to end. On the cancel paths, the only thread left to join is
// an earlier one that has finished.
void CCindervaultDlg::Finish() {
    if (worker_.joinable())
        worker_.join();
    EnableControls(true);
    emit operationFinished();
}

void CCindervaultDlg::OnBackup() {
    if (busy_)
        return;
    EnableControls(false);
    std::string lastFileName;
    // The stored last file name is read here and later handed to CollectBackupEntries together
    // with the data folder.
    ReadSettingString(lastFileName, kLastFileSection, kLastFileKey, "");
    // A result of 1 means the main program was running, so this backup is abandoned and the
    // controls are enabled again.
    if (CloseRunningMainProgram() == 1) {
        Finish();
        return;
    }
    // The wait cursor is set before the chooser opens; it is restored on cancel here, or later in
    // FinishBackup.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString archive = hooks_.chooseSaveFile();
    if (archive.isEmpty()) {
        QApplication::restoreOverrideCursor();
        Finish();
        return;
    }
    const BackupPlan plan = CollectBackupEntries(config_.dataFolder, lastFileName);
    // Kept at least 1, so an empty plan gives a range of 0..1 rather than 0..0, which Qt draws as
    // a busy indicator.
    progress_->setRange(0, std::max<int>(1, static_cast<int>(plan.files.size())));
    progress_->setValue(0);
    // plan and archive are captured by value, so the worker holds its own copies. ok and the error
    // text go back to the GUI thread in the queued FinishBackup call.
    RunWorker([this, plan, archive] {
        std::string error;
        const bool ok = WriteBackupArchive(
            plan, archive.toStdString(),
            [this](const std::string& entry, int index, int total) { ReportProgress(entry, index, total); },
            &error);
        const QString errorText = QString::fromStdString(error);
        QMetaObject::invokeMethod(
            this, [this, ok, archive, errorText] { FinishBackup(ok, archive, errorText); },
            Qt::QueuedConnection);
    });
}

// Runs on the GUI thread. It clears the cursor and status set when the backup started, then
// reports the result.
void CCindervaultDlg::FinishBackup(bool ok, const QString& archive, const QString& error) {
    QApplication::restoreOverrideCursor();
    status_->clear();
    if (ok) {
        hooks_.showMessage("BackUp complete successfully.");
        result_->setPlainText("BackUp complete successfully.\nFile: " + archive);
    } else {
        LogLine(error.toStdString());
        hooks_.showMessage(error);
    }
    Finish();
}

// Restore asks in this order: the archive, then closing the main program, then a confirmation.
// Each refusal ends in RestoreFailed with an empty error.
void CCindervaultDlg::OnRestore() {
    if (busy_)
        return;
    EnableControls(false);
    const QString archive = hooks_.chooseOpenFile();
    if (archive.isEmpty()) {
        Finish();
        return;
    }
    if (CloseRunningMainProgram() == 1) {
        RestoreFailed(archive, QString());
        return;
    }
    if (!hooks_.askYesNo("All current data will be replaced from backup.\nAre you sure you want to restore ?",
                         "Warning !!!")) {
        RestoreFailed(archive, QString());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The worker copies RestoreResult into the queued lambda, so FinishRestore gets its own copy
    // of the refused entries.
    RunWorker([this, archive] {
        RestoreResult result;
        std::string error;
        const bool ok = RestoreBackupArchive(
            archive.toStdString(), config_.dataFolder,
            [this](const std::string& entry, int index, int total) { ReportProgress(entry, index, total); },
            &result, &error);
        const QString errorText = QString::fromStdString(error);
        QMetaObject::invokeMethod(
            this, [this, ok, archive, errorText, result] { FinishRestore(ok, archive, errorText, result); },
            Qt::QueuedConnection);
    });
}

// The result box shows "Restore fail.", then the error (an empty line when the user cancelled),
// then the archive path; Finish follows.
void CCindervaultDlg::RestoreFailed(const QString& archive, const QString& error) {
    hooks_.showMessage("Restore fail.");
    result_->setPlainText("Restore fail.\n" + error + "\n" + archive);
    Finish();
}

void CCindervaultDlg::FinishRestore(bool ok, const QString& archive, const QString& error,
                                    const RestoreResult& result) {
    QApplication::restoreOverrideCursor();
    status_->clear();
    // Refused entries are logged whether or not the restore as a whole succeeded.
    for (const std::string& name : result.refused)
        LogLine("skipped an entry outside the data folder: " + name);
    if (!ok) {
        LogLine("restore of " + archive.toStdString() + " failed: " + error.toStdString());
        RestoreFailed(archive, error);
        return;
    }
    // The last-file setting is read again after the restore. It is written back only when
    // FixedLastFileName returns a value.
    std::string restoredLast;
    ReadSettingString(restoredLast, kLastFileSection, kLastFileKey, "");
    if (auto fixed = FixedLastFileName(config_.dataFolder, result, restoredLast))
        WriteSettingString(kLastFileSection, kLastFileKey, *fixed);
    hooks_.showMessage("Restore complete successfully.");
    QString text = "Restore complete successfully.\n" + archive;
    if (!result.refused.empty()) {
        text += "\nSkipped entries that would be written outside the data folder:";
        for (const std::string& name : result.refused) text += "\n" + QString::fromStdString(name);
    }
    result_->setPlainText(text);
    Finish();
}

// While busy_ is set, leaving is refused, and reject routes here too, so the dialog cannot close
// while the worker runs. A failed start of the main program is only logged; the dialog closes
// either way.
void CCindervaultDlg::OnExit() {
    if (busy_)
        return;
    if (runOnExit_->isChecked() && !hooks_.startMainProgram(config_.mainProgram))
        LogLine("cannot start " + config_.mainProgram.string());
    QDialog::reject();
}

// Escape and the window's close button call reject, so they obey busy_ and the run-on-exit option
// the same way the Exit button does.
void CCindervaultDlg::reject() {
    OnExit();
}
