#include "dialogs/DlgImportProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

void ImportProgressSink::SetText(const std::string& text) {
    ImportStatusText::SetText(text);
    // The dialog outlives the worker that calls this: it joins it before it goes.
    const QString copy = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        dialog_, [dialog = dialog_, copy] { dialog->ShowProgressText(copy); }, Qt::QueuedConnection);
}

CDlgImportProgress::CDlgImportProgress(QWidget* parent, long limit) : CBaseDialog(IDD, parent) {
    setWindowTitle(tr("Importing..."));
    caption_ = limit != 0 ? QString("Importing ( import limit %1 )").arg(limit)
                          : QString("Importing current page only");
    auto* top = new QVBoxLayout(this);
    animation_ = new QProgressBar(this);
    animation_->setObjectName("1448");
    animation_->setRange(0, 0);  // busy
    animation_->setTextVisible(false);
    top->addWidget(animation_);
    text_ = new QLabel("...", this);
    text_->setObjectName("1186");
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setMinimumWidth(320);
    top->addWidget(text_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName("IDCANCEL");
    row->addWidget(cancel_);
    top->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, &CDlgImportProgress::reject);
    graceTimer_ = new QTimer(this);
    graceTimer_->setSingleShot(true);
    connect(graceTimer_, &QTimer::timeout, this, [this] {
        if (cancelling_)
            done(QDialog::Rejected);  // the worker is still ending; RunImport waits for it
    });
}

CDlgImportProgress::~CDlgImportProgress() {
    JoinWorker();
}

void CDlgImportProgress::JoinWorker() {
    if (!worker_.joinable())
        return;
    // The worker ends cooperatively; keep the window thread painting meanwhile.
    while (!workerEnded_.load()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (worker_.joinable())  // the ended-event may have joined it meanwhile
        worker_.join();
}

int CDlgImportProgress::RunImport(const std::function<int(void*)>& callback, void* argument, bool threaded) {
    if (!threaded)
        return callback ? callback(argument) : -1;
    if (!callback)
        return 1;
    setWindowTitle(caption_);
    workerEnded_ = false;
    try {
        worker_ = std::thread([this, callback, argument] {
            const int result = callback(argument);
            workerEnded_ = true;
            QMetaObject::invokeMethod(
                this, [this, result] { OnWorkerEnded(result); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return 1;  // nothing runs, nothing is shown
    }
    exec();
    JoinWorker();
    // Events the worker posted last are dropped with the dialog.
    return 1;
}

void CDlgImportProgress::OnWorkerEnded(int result) {
    result_ = result;
    if (worker_.joinable())
        worker_.join();
    if (!isVisible())
        return;  // closed already after a cancel that took too long
    animation_->hide();
    if (result == -1 || cancelling_) {
        graceTimer_->stop();
        done(QDialog::Rejected);
        return;
    }
    if (result != 0) {
        done(QDialog::Accepted);
        return;
    }
    // Failed or nothing found: the text the fetch left stays for the user to read.
    cancel_->setText(tr("OK"));
}

int CDlgImportProgress::ShowResult(const QString& text) {
    messageMode_ = true;
    animation_->hide();
    text_->setText(text);
    cancel_->setText(tr("OK"));
    return exec();
}

void CDlgImportProgress::ShowProgressText(const QString& text) {
    text_->setText(text);
}

void CDlgImportProgress::reject() {
    if (messageMode_ || !worker_.joinable()) {
        CBaseDialog::reject();
        return;
    }
    OnCancel();
}

void CDlgImportProgress::OnCancel() {
    if (cancelling_)
        return;
    cancelling_ = true;
    setWindowTitle(tr("Canceling..."));
    cancel_->setEnabled(false);
    sink_.Cancel();
    graceTimer_->start(graceMs_);
}

void CDlgImportProgress::closeEvent(QCloseEvent* event) {
    if (worker_.joinable()) {
        event->ignore();
        OnCancel();
        return;
    }
    CBaseDialog::closeEvent(event);
}
