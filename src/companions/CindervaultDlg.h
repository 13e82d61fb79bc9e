#pragma once
// The backup and restore centre's dialog. Backups and restores run on a
// worker thread that reports each entry back to the dialog; questions, file
// choosers and messages go through hooks a test can answer.
#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <thread>

#include "companions/BackupArchive.h"
#include "companions/MainProgramControl.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Control ids of the dialog.
enum CindervaultControl {
    IDC_BACKUP = 1000,
    IDC_RESTORE = 1001,
    IDC_STATUS = 1002,
    IDC_PROGRESS = 1003,
    IDC_RESULT = 1004,
    IDC_RUN_ON_EXIT = 1005,
};

struct CindervaultHooks {
    std::function<bool(const QString& text, const QString& title)> askYesNo;
    std::function<QString()> chooseSaveFile;  // empty: cancelled
    std::function<QString()> chooseOpenFile;  // empty: cancelled
    std::function<void(const QString& text)> showMessage;
    std::function<bool(const std::filesystem::path& program)> startMainProgram;
};

struct CindervaultConfig {
    std::filesystem::path dataFolder;
    std::filesystem::path instanceFolder;
    std::filesystem::path mainProgram;  // absolute
    CloseTimeouts closeTimeouts;
};

class CCindervaultDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCindervaultDlg(CindervaultConfig config, QWidget* parent = nullptr);
    ~CCindervaultDlg() override;

    // Replaces the default message boxes, file choosers and program start.
    void SetHooks(const CindervaultHooks& hooks);

    void OnBackup();
    void OnRestore();
    void OnExit();
    void EnableControls(bool on);
    // 0: no main program runs, go on. 1: it ran (and was asked to close);
    // the operation is not done and the user starts it again.
    int CloseRunningMainProgram();

    QString StatusText() const;
    QString ResultText() const;
    bool Busy() const { return busy_; }

signals:
    void operationFinished();

protected:
    void reject() override;

private:
    void Finish();
    void FinishBackup(bool ok, const QString& archive, const QString& error);
    void FinishRestore(bool ok, const QString& archive, const QString& error, const RestoreResult& result);
    void RestoreFailed(const QString& archive, const QString& error);
    void ReportProgress(const std::string& entry, int index, int total);
    void RunWorker(std::function<void()> work);

    CindervaultConfig config_;
    CindervaultHooks hooks_;
    QPushButton* backup_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* exit_ = nullptr;
    QCheckBox* runOnExit_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPlainTextEdit* result_ = nullptr;
    std::thread worker_;
    bool busy_ = false;
};

// Shown in the result box at start.
inline const char kCindervaultIntro[] =
    "QV Center makes full backup of all data and settings.\r\nThus you can easily transfer Quorvane to "
    "another "
    "computer or restore it.";
