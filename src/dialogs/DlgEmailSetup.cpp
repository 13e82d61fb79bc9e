/*
 * Edits the alert mail settings held in CGlobals and can send a test message. The constructor
 * loads the fields from the globals. StoreSettings checks the port, writes every field back and
 * calls SaveMail. OK and Test both run StoreSettings first, so a test always uses what was just
 * saved. OnTestSetting builds a CSmtpMail from the stored values and sends it while a wait
 * indicator shows. A transport set with SetMailTransportForTests replaces the program's TLS
 * settings for that send.
 */
#include "dialogs/DlgEmailSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/WindowUtils.h"
#include "core/Globals.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/OptionsRules.h"
#include "dialogs/PageControls.h"
#include "dialogs/WorkerWait.h"
#include "ebay/Http.h"
#include "engine/SmtpMail.h"

namespace {

constexpr int kTextLimit = 255;
// Allows 30 seconds to connect and two minutes for the whole send.
constexpr int64_t kConnectTimeoutMs = 30000;
constexpr int64_t kTotalTimeoutMs = 120000;
// Not owned, so the transport it points to must outlive every test send; null means the program's
// HTTP settings are used.
const MailTransport* g_transport = nullptr;

constexpr const char* kProductName = "Quorvane";
constexpr const char* kTestSubject = "The Quorvane test alert message";
constexpr const char* kTestBody = "This is test message form Quorvane.\r\nQuorvane alert testing.";

}  // namespace

void SetMailTransportForTests(const MailTransport* transport) {
    g_transport = transport;
}

CDlgEmailSetup::CDlgEmailSetup(CGlobals* globals, QWidget* parent) : QDialog(parent), globals_(globals) {
    setWindowTitle(QStringLiteral("Email setup"));
    sendTo = PageEdit(1035, kTextLimit, this);
    sendFrom = PageEdit(1039, kTextLimit, this);
    server = PageEdit(1041, kTextLimit, this);
    port = PageEdit(1151, 10, this);
    user = PageEdit(1056, kTextLimit, this);
    password = PageEdit(1064, kTextLimit, this);
    password->setEchoMode(QLineEdit::Password);
    useAuth = PageCheck(1160, "Use SMTP Authentication", this);
    plainText = PageCheck(1546, "Plain text only", this);
    connection = new QComboBox(this);
    SetControlId(connection, 1616);
    // The index is the stored connection type: None is 0, TLS 1, SSL 2 and No Set 3.
    connection->addItems(
        {QStringLiteral("None"), QStringLiteral("TLS"), QStringLiteral("SSL"), QStringLiteral("No Set")});
    test = PageButton(1155, "Test setting", this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Send To:"), sendTo);
    form->addRow(QStringLiteral("Send From:"), sendFrom);
    form->addRow(QStringLiteral("Outgoing mail server (SMTP):"), server);
    form->addRow(QStringLiteral("Port:"), port);
    form->addRow(QStringLiteral("Encrypted connection:"), connection);
    form->addRow(useAuth);
    form->addRow(QStringLiteral("User Name:"), user);
    form->addRow(QStringLiteral("Password:"), password);
    form->addRow(plainText);
    form->addRow(test);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    CGlobals& g = *globals_;
    sendTo->setText(QString::fromStdString(g.GetText(&CGlobals::eMailSendTo_)));
    sendFrom->setText(QString::fromStdString(g.GetText(&CGlobals::eMailSendFrom_)));
    server->setText(QString::fromStdString(g.GetText(&CGlobals::eMailServer_)));
    port->setText(QString::number(g.eMailServerPort));
    user->setText(QString::fromStdString(g.GetText(&CGlobals::eMailUser_)));
    password->setText(QString::fromStdString(g.GetText(&CGlobals::eMailPass_)));
    plainText->setChecked(g.eMailPlainText != 0);
    // Stored values out of range are clamped, so 7 shows as No Set and -1 as None.
    connection->setCurrentIndex(std::clamp(g.eMailConnType.load(), 0, 3));
    // Authentication is shown as on whenever a user name is stored, whatever eMailUseAuth holds.
    useAuth->setChecked(!user->text().isEmpty());
    // Run once directly, because setChecked emits no clicked signal.
    ApplyAuthenticationRule();

    // Uses clicked, not toggled, so only the user's clicks run the rule.
    connect(useAuth, &QCheckBox::clicked, this, &CDlgEmailSetup::ApplyAuthenticationRule);
    connect(test, &QPushButton::clicked, this, &CDlgEmailSetup::OnTestSetting);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The dialog stays open when a field is refused.
        if (StoreSettings())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDlgEmailSetup::ApplyAuthenticationRule() {
    const bool on = useAuth->isChecked();
    user->setEnabled(on);
    password->setEnabled(on);
    if (on)
        return;
    // Off: the stored account of the mail server is forgotten at once.
    user->clear();
    password->clear();
    // Nothing is written when no account is stored.
    if (globals_->GetText(&CGlobals::eMailUser_).empty() && globals_->GetText(&CGlobals::eMailPass_).empty())
        return;
    globals_->SetText(&CGlobals::eMailUser_, std::string());
    globals_->SetText(&CGlobals::eMailPass_, std::string());
    globals_->eMailUseAuth = 0;
    // Saved at once, so unticking the box keeps its effect even if the dialog is then cancelled.
    globals_->SaveMail();
}

bool CDlgEmailSetup::StoreSettings() {
    std::string error;
    int portNumber = 0;
    // Accepts 1 to 65535 only. "0" or "70000" is refused with a message naming Port, and focus
    // returns to the field.
    if (!ParseFieldInt(port->text().toStdString(), "Port", 1, 65535, &portNumber, &error)) {
        ShowDialogMessage(this, QString::fromStdString(error), DialogMessageKind::Warning);
        port->setFocus();
        return false;
    }
    CGlobals& g = *globals_;
    // Addresses and server are trimmed; user name and password are stored as typed.
    g.SetText(&CGlobals::eMailSendTo_, sendTo->text().trimmed().toStdString());
    g.SetText(&CGlobals::eMailSendFrom_, sendFrom->text().trimmed().toStdString());
    g.SetText(&CGlobals::eMailServer_, server->text().trimmed().toStdString());
    g.eMailServerPort = portNumber;
    g.eMailUseAuth = useAuth->isChecked() ? 1 : 0;
    // With authentication off, the stored account is emptied.
    g.SetText(&CGlobals::eMailUser_, useAuth->isChecked() ? user->text().toStdString() : std::string());
    g.SetText(&CGlobals::eMailPass_, useAuth->isChecked() ? password->text().toStdString() : std::string());
    g.eMailPlainText = plainText->isChecked() ? 1 : 0;
    // The combo index itself is stored as the connection type.
    g.eMailConnType = connection->currentIndex();
    g.SaveMail();
    return true;
}

void CDlgEmailSetup::OnTestSetting() {
    // Testing saves the controls as well; a refused port stops the test before any connection is
    // made.
    if (!StoreSettings())
        return;
    const CGlobals& g = *globals_;
    CSmtpMail mail;
    const std::string host = g.GetText(&CGlobals::eMailServer_);
    mail.SetServer(host.c_str(), g.eMailServerPort, g.eMailUseAuth != 0);
    if (g.eMailUseAuth) {
        mail.SetUserName(g.GetText(&CGlobals::eMailUser_).c_str());
        mail.SetPassword(g.GetText(&CGlobals::eMailPass_).c_str());
    }
    mail.SetDisplayName(kProductName);
    mail.SetFrom(g.GetText(&CGlobals::eMailSendFrom_).c_str());
    mail.SetTo(g.GetText(&CGlobals::eMailSendTo_).c_str());
    mail.SetSubject(kTestSubject);
    mail.SetMailer(kProductName);
    mail.SetBody(kTestBody, true);
    // A test transport, when set, decides which certificates are trusted and where the connection
    // goes.
    if (g_transport) {
        mail.SetTls(g_transport->caBundle, g_transport->connectTo);
    } else {
        const HttpSettings http = GetHttpSettings();
        mail.SetTls(http.caBundle, http.connectTo);
    }
    mail.SetTimeouts(kConnectTimeoutMs, kTotalTimeoutMs);
    int result = 0;
    // Send runs while the wait indicator shows and writes result through the reference capture; a
    // nonzero result means failure, which GetErrorText describes.
    RunWhileWaiting(this, QStringLiteral("Sending the test message..."), [&] { result = mail.Send(); });
    if (result != 0) {
        ShowDialogMessage(this,
                          QStringLiteral("Email sent failed\n%1").arg(QString::fromUtf8(mail.GetErrorText())),
                          DialogMessageKind::Error);
        return;
    }
    ShowDialogMessage(this, QStringLiteral("Email was sent successfully"), DialogMessageKind::Information);
}
