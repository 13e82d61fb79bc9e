/*
 * Builds the two update dialogs: the notice asking whether to update, with a link to the revisions
 * page, and the window that runs the installer's download on a worker thread. DoModal points the
 * shared HTTP settings and the job at this window, starts the worker and runs the event loop. The
 * worker posts progress messages and then one done message, which OnWindowMessage turns into bar
 * updates and the dialog's end. Keys, the close box and reject are refused until the done message
 * sets finished_, and the worker is joined after exec and again in the destructor.
 */
#include "dialogs/DlgUpdate.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/ControlServices.h"
#include "dialogs/MemberLogin.h"
#include "engine/Exec.h"
#include "engine/RequestDump.h"
#include "engine/RequestTypes.h"

namespace {

// HTML-escaped because both links put the address inside a single-quoted href attribute.
QString RevisionsAddress() {
    return QString::fromStdString(MemberServicePage("revisions.php")).toHtmlEscaped();
}

}  // namespace

// The version is escaped too, so a '<' or '&' in it shows as text in the rich-text label rather
// than as markup.
QString UpdateLinkText(const QString& version) {
    return QString("<a href='%1'><font color=\"red\">New version %2 is available</font></a>")
        .arg(RevisionsAddress(), version.toHtmlEscaped());
}

// ---------------------------------------------------------------- the notice

CDlgUpdate::CDlgUpdate(const QString& version, QWidget* parent) : QDialog(parent) {
    setObjectName("CDlgUpdate");
    setWindowTitle("Quorvane");
    question_ = new QLabel(QString("New version %1 is available\nWould you like to update?").arg(version), this);
    // Plain text, because the version is inserted here without escaping.
    question_->setTextFormat(Qt::PlainText);
    link_ = new QLabel(this);
    link_->setTextFormat(Qt::RichText);
    link_->setText(QString("<a href='%1'><font color=\"blue\">See what's new</font></a>").arg(RevisionsAddress()));
    connect(link_, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question_);
    layout->addWidget(link_);
    layout->addWidget(buttons);
}

// ---------------------------------------------------------------- the download

CDlgDownLoad::CDlgDownLoad(QWidget* parent) : CBaseDialog(IDD, parent) {
    setObjectName("CDlgDownLoad");
    setWindowTitle("New version of Quorvane available - Downloading... ");
    what_ = new QLabel("...", this);
    progressText_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what_);
    layout->addWidget(progress_);
    layout->addWidget(progressText_);
    resize(420, 110);
}

CDlgDownLoad::~CDlgDownLoad() {
    if (thread_.joinable())
        thread_.join();
}

// Returns -1 without showing anything when SetJob was not called; otherwise it blocks until the
// dialog ends and returns the transfer's result.
int CDlgDownLoad::DoModal() {
    if (!job_)
        return -1;
    // The transfer reports its progress to this window as MSG_UI_MESSAGE.
    HttpSettings http = GetHttpSettings();
    // The settings are written back only when the message kind differs, so a repeat download
    // leaves them untouched.
    if (http.uiMessage != MSG_UI_MESSAGE) {
        http.uiMessage = MSG_UI_MESSAGE;
        SetHttpSettings(http);
    }
    job_->progressWindow = MessageTarget();
    expected_ = job_->expectedSize;
    received_ = 0;
    what_->setText("Downloading Qv3Update.exe");
    // The bar's range is an int, so a size over INT32_MAX is capped; OnProgress caps the value to
    // the same maximum.
    progress_->setRange(0, static_cast<int>(std::min<int64_t>(expected_, INT32_MAX)));
    progress_->setValue(0);
    // Called with 0 so the "0 of N (KB)" text shows before the first progress message arrives.
    OnProgress(0);
    StartDownload();
    const int result = exec();
    if (thread_.joinable())
        thread_.join();
    return result;
}

void CDlgDownLoad::StartDownload() {
    // The lambda captures plain pointers: the window and the caller's job must outlive the thread,
    // which the joins in DoModal and the destructor secure.
    qv::MessageTarget* self = MessageTarget();
    CDownloadRequest* job = job_;
    thread_ = std::thread([self, job] {
        RequestDump dump;
        dump.Dump().Reset(DOWNLOAD_FILE);
        int result = 0;
        {
            // The block ends the CExec's lifetime before the done message is posted.
            CExec exec(-1, &dump);
            result = exec.ExecuteCommand(self, DOWNLOAD_FILE, job, 0, 0, 0);
        }
        // The result travels in lParam; OnWindowMessage passes it to done, which makes it
        // DoModal's return value.
        self->PostMessage(MSG_UI_MESSAGE, UIK_DOWNLOAD_DONE, result);
    });
}

// bytes is an increment, not a total. For example, with expected 2,048,000 and two messages of
// 512,000, the text reads "1000 of 2000 (KB)".
void CDlgDownLoad::OnProgress(int64_t bytes) {
    received_ += bytes;
    progress_->setValue(static_cast<int>(std::min<int64_t>(received_, progress_->maximum())));
    progressText_->setText(QString::asprintf("%ld of %ld (KB)", static_cast<long>(received_ / 1024),
                                             static_cast<long>(expected_ / 1024)));
}

qv::LRESULT CDlgDownLoad::OnWindowMessage(const qv::Message& message) {
    if (message.msg == MSG_UI_MESSAGE && message.wParam == UIK_DOWNLOAD_PROGRESS) {
        OnProgress(static_cast<int64_t>(message.lParam));
        return 0;
    }
    if (message.msg == MSG_UI_MESSAGE && message.wParam == UIK_DOWNLOAD_DONE) {
        // From here on, closeEvent lets the window close.
        finished_ = true;
        done(static_cast<int>(message.lParam));
        return 0;
    }
    return CBaseDialog::OnWindowMessage(message);
}

void CDlgDownLoad::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc do nothing: the dialog ends when the download ends.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
        return;
    CBaseDialog::keyPressEvent(event);
}

// The close box is ignored while the transfer runs, and reject() does nothing, so the window stays
// until the worker posts its end.
void CDlgDownLoad::closeEvent(QCloseEvent* event) {
    if (!finished_)
        event->ignore();
    else
        CBaseDialog::closeEvent(event);
}
