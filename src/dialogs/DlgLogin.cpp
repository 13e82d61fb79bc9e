/*
 * Logs in to a member service and shows the login form. LoginToMemberService sends one query
 * through replaceable hooks (by default a worker request, the clock and a quiet-start check). It
 * keeps the user id in a setting and in an atomic, and reads the update information the answer
 * left in a temporary file. The dialog shows either the name and password form or, for a
 * remembered login, a waiting text; in the second case it starts the login by itself once shown.
 * Exit, Esc and the close box end it with kLoginExit.
 */
#include "dialogs/DlgLogin.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/DialogServices.h"
#include "core/Dump.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/SettingsStore.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/WorkerWait.h"
#include "engine/Exec.h"
#include "engine/RequestDump.h"
#include "engine/RequestTypes.h"

namespace {

constexpr char kUnableText[] = "Unable to login please try again\n%1";
constexpr char kRejectedText[] = "Invalid username or password.\nPress click here if you've forgotten your password.";
constexpr char kUpdateLogLine[] = "Checking for program updates: your version - %s, latest version - %s";
constexpr int kUpdateLogIcon = 27;
constexpr int kWaitPaintBackground = 0xF8F3ED;  // red 248, green 243, blue 237

// Guards g_hooks, g_hooksSet and g_rememberedMode; the user id is atomic and is read without it.
std::mutex g_mutex;
MemberLoginHooks g_hooks;
bool g_hooksSet = false;
// The mode that a call with mode 3 falls back to; each call with any other mode replaces it.
int g_rememberedMode = 1;
std::atomic<int> g_memberUid{0};

// The default query: runs the request off the window thread with a request dump reset for this
// request type and given the member password as a secret, then returns the command's result.
int QueryOnWorker(CUrlToFileRequest* query) {
    int result = 0;
    RunOffWindowThread([&] {
        RequestDump dump;
        dump.Dump().Reset(GET_URL_TO_FILE);
        dump.SetSecrets({GetMemberCredentials().password});
        CExec exec(-1, &dump);
        result = exec.ExecuteCommand(nullptr, GET_URL_TO_FILE, query, 0, 0, 0);
    });
    return result;
}

// With yesNo set, true only when the user answers Yes; otherwise a warning is shown and the answer
// is always true.
bool BoxAnswer(QWidget* parent, const QString& text, bool yesNo) {
    if (yesNo)
        return ShowDialogMessage(parent, text, DialogMessageKind::Question) == QMessageBox::Yes;
    ShowDialogMessage(parent, text, DialogMessageKind::Warning);
    return true;
}

// True only when autorun is set and the system has been up for less than 90 seconds, taken as a
// start with the session.
bool StartedWithTheSession() {
    if (!GetGlobalsPtr() || GetGlobalsPtr()->autorun.load() == 0)
        return false;
    timespec up{};
    return clock_gettime(CLOCK_BOOTTIME, &up) == 0 && up.tv_sec < 90;
}

// The hooks set by SetMemberLoginHooks, each empty one filled from the defaults, so a caller may
// replace only the query.
MemberLoginHooks Hooks() {
    std::lock_guard lock(g_mutex);
    MemberLoginHooks hooks = g_hooksSet ? g_hooks : MemberLoginHooks{};
    const MemberLoginHooks def = DefaultMemberLoginHooks();
    if (!hooks.query)
        hooks.query = def.query;
    if (!hooks.now)
        hooks.now = def.now;
    if (!hooks.quietStart)
        hooks.quietStart = def.quietStart;
    return hooks;
}

void LogLine(int kind, int icon, const std::string& text) {
    WriteLog(kind, 0, nullptr, -1, icon, 0, "%s", text.c_str());
}

// Reads at most one byte more than kMaxUpdateInfoBytes, so an oversized file comes back longer
// than the limit and can be refused; a missing file gives an empty string.
std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(kMaxUpdateInfoBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// Deletes the temporary file of the update information on every path.
struct TempFileGuard {
    std::string path;
    ~TempFileGuard() {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    }
};

// Shows the wait cursor for its lifetime when on; turned on only when a dialog is given.
struct WaitCursor {
    explicit WaitCursor(bool on) : on_(on) {
        if (on_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (on_)
            QApplication::restoreOverrideCursor();
    }
    bool on_;
};

// The update information: the information link, the log line and the offer.
void ReadUpdateInformation(const std::string& path, UpdateOffer* offer) {
    // Unreadable or oversized information returns before anything is set, so the link is not
    // changed and the offer stays as the caller left it.
    UpdateIniValues values;
    const std::string text = ReadSmallFile(path);
    if (text.size() > kMaxUpdateInfoBytes || !ReadUpdateIni(text, &values)) {
        LogLine(LOG_COMM_ERRORS, 0, "Update information not used: it is not readable");
        return;
    }
    const std::string own = GetFileVersionText();
    MemberInfoLink link{values.infoUrl, values.infoToolTip};
    // Only the link is dropped, not the whole answer, when it is not a web address or when this
    // version lies outside its from/to range.
    if (!link.url.empty() && !IsWebAddress(link.url)) {
        LogLine(LOG_COMM_ERRORS, 0, "Update information: the information link is not an http(s) address");
        link = {};
    }
    if (!InfoLinkShown(own, values.infoFromVersion, values.infoToVersion))
        link = {};
    SetMemberInfoLink(link);
    WriteLog(LOG_SYSTEM, 0, nullptr, -1, kUpdateLogIcon, 0, kUpdateLogLine, own.c_str(),
             values.currentVersion.c_str());
    // The offer is written only when ChooseUpdate reports no problem; otherwise the problem is
    // logged.
    std::string problem;
    const UpdateOffer chosen = ChooseUpdate(values, own, &problem);
    if (!problem.empty())
        LogLine(LOG_COMM_ERRORS, 0, "Update not offered: " + problem);
    else if (offer)
        *offer = chosen;
}

}  // namespace

// Defaults: the worker query, the wall clock in seconds and the session-start check.
MemberLoginHooks DefaultMemberLoginHooks() {
    MemberLoginHooks hooks;
    hooks.query = QueryOnWorker;
    hooks.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    hooks.quietStart = StartedWithTheSession;
    return hooks;
}

// Once set, these hooks are used until replaced; members left empty still fall back to the
// defaults in Hooks.
void SetMemberLoginHooks(const MemberLoginHooks& hooks) {
    std::lock_guard lock(g_mutex);
    g_hooks = hooks;
    g_hooksSet = true;
}

void ResetMemberLoginMode() {
    std::lock_guard lock(g_mutex);
    g_rememberedMode = 1;
    g_memberUid = 0;
}

int GetMemberUserId() {
    return g_memberUid.load();
}

int LoginToMemberService(CDlgLogin* dialog, int mode, bool showMessages, bool wantUpdate, UpdateOffer* offer,
                         QWidget* messageParent) {
    // The wait cursor is shown only for calls made from the dialog.
    const WaitCursor cursor(dialog != nullptr);
    if (offer)
        *offer = {};
    {
        std::lock_guard lock(g_mutex);
        // Mode 3 reuses the last mode: after a call with mode 1, a call with mode 3 runs as mode
        // 1. Any other mode is remembered.
        if (mode == 3)
            mode = g_rememberedMode;
        else
            g_rememberedMode = mode;
    }
    QWidget* parent = dialog ? static_cast<QWidget*>(dialog) : messageParent;
    const MemberLoginHooks hooks = Hooks();
    // A stored id fills the atomic only while it is still zero.
    const int storedUid = ReadSettingInt("Options", "UID", 0);
    if (g_memberUid == 0 && storedUid != 0)
        g_memberUid = storedUid;
    const MemberCredentials member = GetMemberCredentials();
    // Mode 1 without a name or a password returns success without asking the service.
    if (mode == 1 && (member.user.empty() || member.password.empty()))
        return 0;

    CUrlToFileRequest query;
    query.address = MemberLoginAddress(member.user, GetFileVersionText());
    query.skipUpdateInfo = !wantUpdate;
    const int result = hooks.query(&query);
    // Made right after the query so the temporary file is deleted on every return below.
    TempFileGuard temp{query.tempFilePath};
    if (result != 0) {
        // A remembered login at a quiet start returns success without a message box.
        if (showMessages && mode == 1 && ReadSettingInt("Options", "RememberMe", 0) != 0 && hooks.quietStart())
            return 0;
        if (!showMessages)
            return result;
        char comm[512] = {};
        // Only results of 7001 and above get a communication text; below that the message's detail
        // line stays empty.
        if (result >= 7001)
            FormatCommErrorText(result, comm, sizeof comm);
        if (dialog)
            dialog->raise();
        QString text = QString(kUnableText).arg(QString::fromUtf8(comm));
        // In mode 1, a Yes to Continue Offline turns the failure into 0; No keeps the error.
        if (mode == 1)
            return BoxAnswer(parent, text + "\n\nContinue Offline?", true) ? 0 : result;
        BoxAnswer(parent, text, false);
        return result;
    }
    // An answer the query marked with a problem, or one whose clock is too far off, is logged and
    // counted as success without using its id, rejection check or update information.
    if (!query.problem.empty()) {
        LogLine(LOG_COMM_ERRORS, 0, "Member service answer not used: " + query.problem);
        return 0;
    }
    const int64_t local = hooks.now();
    if (!SkewAcceptable(query.serviceTime, local)) {
        LogLine(LOG_COMM_ERRORS, 0,
                "Member service answer not used: its clock is " +
                    std::to_string(ClockSkewDays(query.serviceTime, local)) + " days away from this computer's");
        return 0;
    }
    // The setting is written only when the service gives a nonzero id that differs from the stored
    // one.
    if (query.userId != storedUid && query.userId != 0)
        WriteSettingInt("Options", "UID", query.userId);
    if (query.userId != 0)
        g_memberUid = query.userId;
    // Only mode 1 checks for a rejected name or password; the balloon points at the
    // forgotten-password link.
    if (mode == 1 && LoginRejected(query.resultCode, query.passwordDigest, member.password)) {
        if (dialog)
            dialog->ShowBalloon(CDlgLogin::IDC_FORGOT, kRejectedText);
        return kLoginRejected;
    }
    // Update information is read only when asked for and when the query left a temporary file.
    if (wantUpdate && !query.tempFilePath.empty())
        ReadUpdateInformation(query.tempFilePath, offer);
    return 0;
}

// ---------------------------------------------------------------- the dialog

CDlgLogin::CDlgLogin(int startMode, QWidget* parent) : QDialog(parent), startMode_(startMode) {
    setObjectName("CDlgLogin");
    setWindowTitle("Quorvane");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(kWaitPaintBackground));
    setPalette(pal);

    picture_ = new QLabel(this);
    picture_->setObjectName("picture");
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setMinimumHeight(70);
    picture_->setStyleSheet("background:#ffffff; color:#3a4a6b; font-size:20pt; font-weight:bold;");
    waitText_ = new QLabel("Logging in to the member service...", this);
    waitText_->setAlignment(Qt::AlignCenter);

    nameLabel_ = new QLabel("&Member name:", this);
    name_ = new QLineEdit(this);
    name_->setObjectName("memberName");
    name_->setMaxLength(255);
    nameLabel_->setBuddy(name_);
    passwordLabel_ = new QLabel("&Password:", this);
    password_ = new QLineEdit(this);
    password_->setObjectName("memberPassword");
    password_->setEchoMode(QLineEdit::Password);
    passwordLabel_->setBuddy(password_);
    remember_ = new QCheckBox("&Remember me", this);
    remember_->setObjectName("rememberMe");
    login_ = new QPushButton("Login", this);
    login_->setObjectName("login");
    login_->setDefault(true);
    forgot_ = new QLabel(this);
    forgot_->setObjectName("forgotten");
    forgot_->setTextFormat(Qt::RichText);
    forgot_->setText("<a href='forgot'>Forgotten your password?</a>");
    connect(forgot_, &QLabel::linkActivated, this, [] {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(MemberServicePage("members.php?forgot_name"))));
    });
    help_ = new QToolButton(this);
    help_->setIcon(QIcon::fromTheme("help-browser", style()->standardIcon(QStyle::SP_MessageBoxQuestion)));
    help_->setToolTip("Help");
    help_->setAutoRaise(true);
    connect(help_, &QToolButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromStdString(MemberServicePage("help.php")))); });
    exit_ = new QToolButton(this);
    exit_->setObjectName("exit");
    exit_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    exit_->setToolTip("Exit");
    exit_->setAutoRaise(true);
    connect(exit_, &QToolButton::clicked, this, [this] { done(kLoginExit); });
    connect(login_, &QPushButton::clicked, this, &CDlgLogin::OnLogin);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(help_);
    top->addWidget(exit_);
    auto* form = new QGridLayout;
    form->addWidget(nameLabel_, 0, 0);
    form->addWidget(name_, 0, 1);
    form->addWidget(passwordLabel_, 1, 0);
    form->addWidget(password_, 1, 1);
    form->addWidget(remember_, 2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(forgot_);
    bottom->addStretch(1);
    bottom->addWidget(login_);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(picture_);
    outer->addWidget(waitText_);
    outer->addLayout(form);
    outer->addLayout(bottom);
    resize(600, 320);

    // Saved settings fill the form; with Remember me set and a start mode other than 1 the form
    // stays hidden and showEvent starts the login.
    const MemberSettings settings = LoadMemberSettings();
    name_->setText(QString::fromStdString(settings.name));
    password_->setText(QString::fromStdString(settings.password));
    remember_->setChecked(settings.rememberMe);
    ShowControls(!settings.rememberMe || startMode_ == 1);
}

void CDlgLogin::ShowControls(bool show) {
    // controlsShown_ also decides whether Return and showEvent start a login.
    controlsShown_ = show;
    for (QWidget* w : std::initializer_list<QWidget*>{nameLabel_, name_, passwordLabel_, password_, remember_,
                                                        login_, forgot_})
        w->setVisible(show);
    waitText_->setVisible(!show);
    picture_->setText(show ? "Quorvane member login" : "Quorvane");
}

void CDlgLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A remembered login at start goes ahead by itself.
    if (!controlsShown_ && !autoLoginPosted_) {
        // Posted with zero delay so the login runs after the window has been shown;
        // autoLoginPosted_ keeps it to a single time even if the dialog is shown again.
        autoLoginPosted_ = true;
        QTimer::singleShot(0, this, &CDlgLogin::OnLogin);
    }
}

void CDlgLogin::ShowBalloon(int control, const QString& text) {
    balloonControl_ = control;
    balloonText_ = text;
    // Any control other than the name or the password anchors the balloon at the
    // forgotten-password link.
    QWidget* anchor = control == IDC_NAME ? static_cast<QWidget*>(name_)
                      : control == IDC_PASSWORD ? static_cast<QWidget*>(password_)
                                                : static_cast<QWidget*>(forgot_);
    QToolTip::showText(anchor->mapToGlobal(QPoint(0, anchor->height())), text, anchor);
}

void CDlgLogin::OnLogin() {
    // busy_ drops a second login, and makes reject ignore Esc and the close box, while the service
    // is being asked.
    if (busy_)
        return;
    const std::string name = name_->text().trimmed().toStdString();
    const std::string password = password_->text().toStdString();
    if (name.empty()) {
        ShowControls(true);
        ShowBalloon(IDC_NAME, "Please enter username");
        return;
    }
    if (password.empty()) {
        ShowControls(true);
        ShowBalloon(IDC_PASSWORD, "Enter password");
        return;
    }
    // The length is counted in characters of the field's text, not in bytes of the converted
    // string.
    if (password_->text().size() > static_cast<int>(kMaxMemberPassword)) {
        ShowControls(true);
        ShowBalloon(IDC_PASSWORD, "Password is to long!");
        return;
    }
    ShowControls(false);
    MemberSettings settings;
    settings.name = name;
    settings.password = password;
    settings.rememberMe = remember_->isChecked();
    // The settings are saved before the query, so they are kept whether the login succeeds or
    // fails.
    SaveMemberSettings(settings);
    busy_ = true;
    const int result = LoginToMemberService(this, 1, true, true, &offer_);
    busy_ = false;
    if (result == 0) {
        accept();
        return;
    }
    // On any nonzero result the form comes back for another try.
    ShowControls(true);
}

void CDlgLogin::keyPressEvent(QKeyEvent* event) {
    // Return is always taken here and never reaches QDialog's default-button handling; it logs in
    // only while the form is shown.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (controlsShown_)
            OnLogin();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgLogin::reject() {
    // Esc and the close box leave like Exit, but not while the service is asked.
    if (!busy_)
        done(kLoginExit);
}
