/*
 * Builds an error report archive and hands it to the mail program. The constructor records the
 * data, settings and data-file locations and lists the temporary files to include; OK and Open
 * directory start disabled. StartPacking saves settings and timing statistics, builds the header,
 * then runs PackBugReport on worker_. The result returns to the window's thread through a queued
 * call to OnPacked, which enables OK on success. Send runs SendMailWithMapi on sendWorker_, and
 * OnSent joins that thread and closes the dialog. reject, the destructor and the two atomics
 * coordinate cancelling both workers.
 */
#include "dialogs/DlgEmailBugReport.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/SettingsStore.h"
#include "core/SystemInfo.h"
#include "core/TimingStatistics.h"
#include "dialogs/DialogMessages.h"
#include "engine/EngineEnvironment.h"
#include "engine/ManagerAuctions.h"
#include "platform/Process.h"

namespace {
constexpr const char* kDefaultSupport = "support@quorvane.invalid";

// Formats one number into a 128-byte buffer; snprintf cuts off longer output instead of
// overflowing.
std::string Line(const char* format, long value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
}  // namespace

QString BugReportSupportAddress() {
    std::string address;
    // The built-in address is used when the setting is missing.
    ReadSettingString(address, "Options\\General", "SupportEmail", kDefaultSupport);
    return QString::fromStdString(address);
}

QString BugReportExplanation(const QString& support, bool withFiles) {
    QString text = QStringLiteral("This emails recent errors and the program activity log to %1 to help us "
                                  "troubleshoot your particular installation.")
                       .arg(support);
    if (!withFiles)
        text += QStringLiteral(" It appears there are no logged errors, so only the activity log will be sent.");
    return text + QStringLiteral(" Would you like to continue ?");
}

QString BugReportSendFailedText(const QString& support, const QString& archive) {
    return QStringLiteral("Error sending email or opening your default email client.\n Please send your error "
                          "report manually by emailing %1, and attaching the \"%2\" file to your email.\n")
        .arg(support, archive);
}

bool SendMailWithMapi(const std::string& file, const std::string& attachmentName, const std::string& sender,
                      const std::string& recipient, const std::string& subject, int timeoutMs,
                      const std::atomic<bool>* stop) {
    // findExecutable searches PATH; without a mail program the send counts as failed, and the user
    // gets the manual-sending text.
    const QString program = QStandardPaths::findExecutable("xdg-email");
    if (program.isEmpty())
        return false;
    const pid_t pid = qv::SpawnProcess(program.toStdString(), MailCommandArguments(file, recipient, subject));
    if (pid < 0)
        return false;
    // Waits in 100 ms slices so a set stop flag is noticed within about that time. With timeoutMs
    // 250 the waits are 100, 100, then 50 ms, after which waited + 100 = 300 >= 250 ends the loop.
    constexpr int kStopCheckMs = 100;
    int status = 0;
    for (int waited = 0;; waited += kStopCheckMs) {
        if (qv::WaitChildProcess(pid, std::min(kStopCheckMs, timeoutMs - waited), &status))
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (waited + kStopCheckMs >= timeoutMs || (stop && stop->load()))
            return true;  // the mail program keeps running on its own; the archive stays for the user
    }
}

CDlgEmailBugReport::CDlgEmailBugReport(QWidget* parent) : CBaseDialog(IDD, parent) {
    setWindowTitle(tr("Email Bug Report"));
    CGlobals* globals = GetGlobalsPtr();
    sources_.dataFolder = globals ? globals->GetDataFolder() : std::string();
    sources_.settingsFolder = GetSettingsFolder();
    sources_.dataFile = GetEngineEnvironment().DataFilePath();
    // The archive always goes into the data folder under a fixed name, which the read-only path
    // box shows.
    sources_.archive = sources_.dataFolder + "/errors.zip";
    // Collected once here, so the explanation's no-errors sentence and the ArrFileSize header line
    // both reflect the same list.
    sources_.tempFiles = CollectBugReportFiles(sources_.dataFolder);

    auto* top = new QVBoxLayout(this);
    explanation_ = new QLabel(Explanation(), this);
    explanation_->setObjectName("1186");
    explanation_->setWordWrap(true);
    explanation_->setTextFormat(Qt::PlainText);
    top->addWidget(explanation_);
    auto* pathRow = new QHBoxLayout;
    path_ = new QLineEdit(ArchivePath(), this);
    path_->setObjectName("1469");
    path_->setReadOnly(true);
    pathRow->addWidget(path_, 1);
    auto* copy = new QPushButton(tr("&Copy file to clipboard"), this);
    copy->setObjectName("1470");
    pathRow->addWidget(copy);
    top->addLayout(pathRow);
    status_ = new QLabel(this);
    status_->setObjectName("1417");
    status_->setTextFormat(Qt::PlainText);
    top->addWidget(status_);
    auto* buttons = new QDialogButtonBox(this);
    openFolder_ = buttons->addButton(tr("Open directory"), QDialogButtonBox::ActionRole);
    openFolder_->setObjectName("1599");
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    ok_->setObjectName("IDOK");
    cancelButton_ = buttons->addButton(QDialogButtonBox::Cancel);
    cancelButton_->setObjectName("IDCANCEL");
    top->addWidget(buttons);
    // Both stay off until OnPacked: OK needs a finished archive, and Open directory needs a
    // finished attempt.
    ok_->setEnabled(false);
    openFolder_->setEnabled(false);
    connect(ok_, &QPushButton::clicked, this, &CDlgEmailBugReport::Send);
    connect(cancelButton_, &QPushButton::clicked, this, &CDlgEmailBugReport::reject);
    // Copies the archive's path as text, not the file itself.
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(path_->text()); });
    connect(openFolder_, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(sources_.dataFolder)));
    });
    resize(520, 200);
}

CDlgEmailBugReport::~CDlgEmailBugReport() {
    // Both flags are set before joining so each worker stops early. A joinable std::thread must be
    // joined before it is destroyed, and both workers' lambdas use this.
    cancel_ = true;
    stopSending_ = true;
    if (worker_.joinable())
        worker_.join();
    if (sendWorker_.joinable())
        sendWorker_.join();  // it stops waiting for the mail program within a moment
}

QString CDlgEmailBugReport::Explanation() const {
    return BugReportExplanation(BugReportSupportAddress(), !sources_.tempFiles.empty());
}

QString CDlgEmailBugReport::Status() const {
    return status_->text();
}

std::string CDlgEmailBugReport::HeaderText() const {
    CGlobals* g = GetGlobalsPtr();
    // Lines are key=value pairs separated by CRLF; some keys share a line, separated by tabs.
    std::string header = "version=" + GetProgramVersionText() + "\r\n";
    // The member-service login, an e-mail address.
    std::string email;
    ReadSettingString(email, "Options", "MemberName", "");
    header += "Email=" + email + "\r\n";
    char windows[256] = {};
    GetWindowsVersionName(windows, sizeof windows);
    header += std::string("Win=") + windows + "\r\n";
    header += Line("UID=%ld\r\n", ReadSettingInt("Options", "UID", 0));
    long all = 0, open = 0, deleted = 0;
    if (CManagerAuctions* manager = GetManagerAuctions()) {
        // Counts the auctions whose state has STATE_BIT_OPEN among those the manager iterates.
        for (CObject* o : *manager)
            if (static_cast<CAuctionItem*>(o)->state & STATE_BIT_OPEN)
                ++open;
        all = manager->GetSize();
        deleted = manager->DeletedList().GetSize();
    }
    // For example, 12 auctions with 5 open give Counts=12, a tab, Open=5 and a CRLF.
    header += Line("Counts=%ld\t", all) + Line("Open=%ld\r\n", open);
    header += Line("Deleted=%ld\r\n", deleted);
    header += Line("ArrFileSize=%ld\r\n", long(sources_.tempFiles.size()));
    // Uses the stored thread count, defaulting to the live workingThreads value, or to 4 when
    // there are no globals.
    header += Line("Threads=%ld\r\n", ReadSettingInt("Options\\Advanced", "WorkingThreads", g ? g->workingThreads.load() : 4));
    header += Line("Pref=%ld\t", ReadSettingInt("Options\\General", "PreferredSite", 0));
    header += Line("GMT=%ld\t", ReadSettingInt("Options\\General", "GMTOffset", 0));
    header += Line("GMTOffset=%ld\t", ReadSettingInt("Options\\General", "CustomGMTOffset", 0));
    header += Line("DayLight=%ld\t", ReadSettingInt("Options\\General", "DayLight", 0));
    header += Line("EndInLocalTime=%ld\t", ReadSettingInt("Options\\General", "DisplayEndDateInLocalTime", 0));
    const TimingStatistics& stats = GetTimingStatistics();
    const struct {
        const char* name;
        int type;
    } timings[] = {{"RefreshTime", 702},     {"SigninTime", 712},  {"BidTime", 713},
                   {"SynhronizeClock", 701}, {"EVENT_CYCLE", 740}, {"EVENT_CYCLE_AUCTIONS", 741}};
    // Each timing gets its own line: its name, a tab, then the statistics text for its type.
    for (const auto& t : timings) header += std::string("\r\n") + t.name + "\t" + FormatStatisticsText(stats, t.type);
    char counters[160];
    std::snprintf(counters, sizeof counters, "\r\nRefresh\t%d\tSignIn\t%d\tBid\t%d\tSynhronizeClock\t%d\t",
                  stats.totals[0], stats.totals[1], stats.totals[2], stats.totals[3]);
    return header + counters;
}

void CDlgEmailBugReport::StartPacking(bool show) {
    // A second call while packing is ignored.
    if (packing_)
        return;
    openFolder_->setEnabled(false);
    ok_->setEnabled(false);
    cancelButton_->setEnabled(true);
    cancel_ = false;
    packing_ = true;
    status_->setText(tr("Please Wait Preparing ...."));
    // Settings and timing statistics are written out first so the packed files hold the current
    // values.
    GetEngineEnvironment().SaveSettingsAll();
    SaveStatistics(GetTimingStatistics());
    sources_.header = HeaderText();
    // The previous worker has already posted its result. It must still be joined before worker_ is
    // reassigned, because assigning to a joinable std::thread ends the program.
    if (worker_.joinable())
        worker_.join();
    // The worker gets its own copy of sources_, so the window may touch the member meanwhile; only
    // cancel_ is shared.
    worker_ = std::thread([this, sources = sources_] {
        const BugReportResult result = PackBugReport(sources, cancel_);
        // Only the window's thread touches the window.
        QMetaObject::invokeMethod(this, [this, result] { OnPacked(result); }, Qt::QueuedConnection);
    });
    // With show false, packing runs without the dialog appearing.
    if (show)
        this->show();
}

void CDlgEmailBugReport::OnPacked(BugReportResult result) {
    packing_ = false;
    // A cancelled pack, which reject requested, emits the signal and then closes the dialog as
    // rejected.
    if (result == BugReportResult::Cancelled) {
        emit packingFinished(int(result));
        CBaseDialog::reject();
        return;
    }
    cancelButton_->setEnabled(true);
    openFolder_->setEnabled(true);
    // On failure OK stays disabled so nothing can be sent, while Open directory lets the user
    // inspect the folder.
    if (result == BugReportResult::Failed) {
        const QString text = tr("Unable to create archive file: %1.\nif a file is open by another application "
                                "please close it and try again.")
                                 .arg(ArchivePath());
        status_->setText(text);
        ShowDialogMessage(this, text, DialogMessageKind::Error);
    } else {
        status_->setText(tr("Ready"));
        ok_->setEnabled(true);
    }
    emit packingFinished(int(result));
}

void CDlgEmailBugReport::Send() {
    // sendWorker_ stays joinable until OnSent joins it, so a second click during sending does
    // nothing.
    if (sending_ || sendWorker_.joinable())
        return;
    ok_->setEnabled(false);
    cancelButton_->setEnabled(false);
    status_->setText(tr("This dialog will automatically close when the email is sent, or cancelled."));
    std::string from;
    // The sender comes from the Email setting, not from the MemberName login used in the header.
    ReadSettingString(from, "Options", "Email", "");
    const std::string support = BugReportSupportAddress().toStdString();
    sending_ = true;
    // Mail programs often stay until their composer closes: the window keeps
    // handling its events meanwhile.
    sendWorker_ = std::thread([this, archive = sources_.archive, from, support] {
        const bool sent =
            SendMailWithMapi(archive, "errors.zip", from, support, "QV Bug Report", 60000, &stopSending_);
        QMetaObject::invokeMethod(this, [this, sent] { OnSent(sent); }, Qt::QueuedConnection);
    });
}

void CDlgEmailBugReport::OnSent(bool sent) {
    // Does not block for long, since posting this call was the worker's last step.
    sendWorker_.join();  // it posted this as its last step
    sending_ = false;
    // On failure the user is told to mail the archive by hand; the dialog closes in both cases.
    if (!sent)
        ShowDialogMessage(this, BugReportSendFailedText(BugReportSupportAddress(), ArchivePath()),
                          DialogMessageKind::Error);
    ok_->setEnabled(true);
    cancelButton_->setEnabled(true);
    emit sendFinished(sent);
    CBaseDialog::accept();
}

void CDlgEmailBugReport::reject() {
    if (sending_)
        return;  // the dialog closes when the mail program has answered
    if (packing_) {
        // The worker notices between entries; the dialog closes when it has.
        cancel_ = true;
        // Cancel is disabled so the request is made only once; OnPacked either closes the dialog
        // or enables the button again.
        cancelButton_->setEnabled(false);
        return;
    }
    CBaseDialog::reject();
}
