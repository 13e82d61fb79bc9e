#pragma once
// "Importing...": runs an import's fetch on a worker thread while showing a
// busy animation, the fetch's progress texts and Cancel. Cancel stops this
// import only: it tells the job's progress sink, which also ends the transfer
// under way, and the dialog closes once the worker has ended. The dialog also
// shows a single result text (message mode).
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "controls/BaseDialog.h"
#include "engine/ImportRun.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class CDlgImportProgress;

// The progress sink the fetch writes to: texts reach the dialog as queued
// events; a cancel is seen by the fetch and ends its transfer.
class ImportProgressSink : public ImportStatusText {
public:
    explicit ImportProgressSink(CDlgImportProgress* dialog) : dialog_(dialog) {}
    void SetText(const std::string& text) override;

private:
    CDlgImportProgress* dialog_;
};

class CDlgImportProgress : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 326;
    // How long a cancelled fetch may take to end before the dialog closes anyway.
    static constexpr int kCancelGraceMs = 10000;

    CDlgImportProgress(QWidget* parent, long limit);
    ~CDlgImportProgress() override;

    // Not threaded: the callback's result at once, nothing shown. Threaded:
    // runs the callback on a worker while the dialog is shown modally; returns
    // 1 once the dialog closed and the worker has ended.
    int RunImport(const std::function<int(void*)>& callback, void* argument, bool threaded);
    // Shows the text with an "OK" button; the modal result.
    int ShowResult(const QString& text);

    ImportProgressSink& Sink() { return sink_; }
    QLabel* Text() const { return text_; }
    QPushButton* CancelButton() const { return cancel_; }
    QProgressBar* Animation() const { return animation_; }
    // The callback's result (-1 until the worker ended).
    int Result() const { return result_; }
    bool WorkerRunning() const { return worker_.joinable(); }
    // Sets the grace time (tests).
    void SetCancelGraceMs(int ms) { graceMs_ = ms; }

    void reject() override;
    // The fetch wrote a progress text (on the dialog's thread).
    void ShowProgressText(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnWorkerEnded(int result);
    void OnCancel();
    void JoinWorker();

    QLabel* text_ = nullptr;
    QProgressBar* animation_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* graceTimer_ = nullptr;
    QString caption_;
    bool messageMode_ = false;
    bool cancelling_ = false;
    int graceMs_ = kCancelGraceMs;
    int result_ = -1;
    std::atomic<bool> workerEnded_{false};
    std::thread worker_;
    ImportProgressSink sink_{this};
};
