/*
 * Implements the Internet options page: the home page of the internal browser and the proxy
 * settings. The constructor builds, loads and connects the controls. The proxy fields are enabled
 * only while the proxy box is ticked. Two buttons fill the fields from the system's proxy settings
 * or run a test request through the current entries under a wait dialog. StoreSettings refuses bad
 * proxy entries only while the proxy is in use and keeps the stored values otherwise.
 */
#include "dialogs/SettingProxyPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "controls/WindowUtils.h"
#include "core/Globals.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/OptionsPages.h"
#include "dialogs/OptionsRules.h"
#include "dialogs/PageControls.h"
#include "dialogs/WorkerWait.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "engine/RequestTypes.h"

namespace {

constexpr int kInternetPageId = 138;
constexpr size_t kHomePageLimit = 2048;

}  // namespace

CSettingPage* CreateInternetPage(CGlobals* globals) {
    return new CDlgSettingProxyPage(globals);
}

CDlgSettingProxyPage::CDlgSettingProxyPage(CGlobals* globals, QWidget* parent)
    : CSettingPage(kInternetPageId, globals, parent) {
    homePage = new QLineEdit(this);
    SetControlId(homePage, 1425);
    useDefault = PageButton(1427, "Use &Default", this);
    useBlank = PageButton(1428, "Use &Blank", this);
    useIntBrowser = new QCheckBox(QStringLiteral("Use internal browser"), this);
    SetControlId(useIntBrowser, 1414);
    useProxy = new QCheckBox(QStringLiteral("Use proxy server"), this);
    SetControlId(useProxy, 1143);
    proxyName = new QLineEdit(this);
    SetControlId(proxyName, 1147);
    proxyPort = new QLineEdit(this);
    proxyPort->setMaxLength(10);
    SetControlId(proxyPort, 1151);
    proxyType = new QComboBox(this);
    SetControlId(proxyType, 1292);
    // Item data is the stored proxy type: 0 for HTTP, 5 and 4 for the SOCKS versions.
    proxyType->addItem(QStringLiteral("HTTP"), 0);
    proxyType->addItem(QStringLiteral("SOCKS 5"), 5);
    proxyType->addItem(QStringLiteral("SOCKS 4"), 4);
    systemProxy = PageButton(1290, "Get system proxy settings", this);
    testConnection = PageButton(1271, "Test connection", this);

    auto* homeRow = new QWidget(this);
    auto* homeLayout = new QHBoxLayout(homeRow);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    homeLayout->addWidget(homePage, 1);
    homeLayout->addWidget(useDefault);
    homeLayout->addWidget(useBlank);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Internal Browser Home Page"), homeRow);
    form->addRow(useIntBrowser);
    form->addRow(useProxy);
    form->addRow(QStringLiteral("Address:"), proxyName);
    form->addRow(QStringLiteral("Port:"), proxyPort);
    form->addRow(QStringLiteral("ProxyType:"), proxyType);
    form->addRow(systemProxy);
    form->addRow(testConnection);

    CGlobals& g = *globals_;
    homePage->setText(QString::fromStdString(g.GetText(&CGlobals::homePage_)));
    useIntBrowser->setChecked(g.useIntBrowser != 0);
    // Only the value 1 ticks the proxy box.
    useProxy->setChecked(g.useProxy == 1);
    proxyName->setText(QString::fromStdString(g.GetText(&CGlobals::proxyName_)));
    proxyPort->setText(QString::number(g.proxyPort));
    // A stored type not among the items leaves the combo without a selection.
    proxyType->setCurrentIndex(proxyType->findData(g.proxyType.load()));
    EnableProxyFields();

    auto modified = [this] { SetModified(); };
    connect(homePage, &QLineEdit::textEdited, this, modified);
    connect(proxyName, &QLineEdit::textEdited, this, modified);
    connect(proxyPort, &QLineEdit::textEdited, this, modified);
    connect(useIntBrowser, &QCheckBox::toggled, this, modified);
    connect(proxyType, &QComboBox::activated, this, modified);
    connect(useProxy, &QCheckBox::toggled, this, [this] {
        EnableProxyFields();
        SetModified();
    });
    connect(useDefault, &QPushButton::clicked, this, [this] {
        homePage->setText(QString::fromStdString(SiteHome()));
        SetModified();
    });
    connect(useBlank, &QPushButton::clicked, this, [this] {
        homePage->setText(QStringLiteral("about:blank"));
        SetModified();
    });
    connect(systemProxy, &QPushButton::clicked, this, &CDlgSettingProxyPage::OnGetSystemProxy);
    connect(testConnection, &QPushButton::clicked, this, &CDlgSettingProxyPage::OnTestConnection);
    // Leaves a freshly loaded page unmodified.
    SetModified(false);
}

std::string CDlgSettingProxyPage::SiteHome() const {
    std::string home;
    globals_->GetSiteHost(home);
    return home;
}

void CDlgSettingProxyPage::EnableProxyFields() {
    const bool on = useProxy->isChecked();
    proxyName->setEnabled(on);
    proxyPort->setEnabled(on);
    proxyType->setEnabled(on);
}

void CDlgSettingProxyPage::OnGetSystemProxy() {
    std::string server;
    int port = 0, kind = -1;
    // The fields are overwritten even when nothing is found; kind stays -1 then, which selects no
    // type.
    const bool found = globals_->GetProxyFromIE(server, port, kind);
    proxyName->setText(QString::fromStdString(server));
    proxyPort->setText(QString::number(port));
    proxyType->setCurrentIndex(proxyType->findData(kind));
    // The proxy box follows whether a system proxy was found.
    useProxy->setChecked(found);
    // Called explicitly because toggled, and with it the enabling lambda, fires only when
    // setChecked changes the state.
    EnableProxyFields();
    SetModified();
}

void CDlgSettingProxyPage::OnTestConnection() {
    std::string error;
    int port = 0;
    const std::string name = proxyName->text().toStdString();
    if (useProxy->isChecked()) {
        // The entries are checked only while the proxy is used; a port error is also reported on
        // the address field.
        if (!CheckProxyAddress(name, &error) ||
            !ParseFieldInt(proxyPort->text().toStdString(), "Proxy port", 0, 65535, &port, &error)) {
            Refuse(proxyName, error);
            return;
        }
    }
    CProxyTestRequest test;
    test.address = SiteHome();
    test.useProxy = useProxy->isChecked() ? 1 : 0;
    test.proxyHost = name;
    test.proxyPort = port;
    // Built the same way StoreSettings derives the stored type, so the test uses what would be
    // saved.
    test.proxyType = StoredProxyType(test.useProxy, proxyType->currentData().toInt());
    int duration = 0, result = 0;
    // The request runs inside RunWhileWaiting under a wait message; the lambda captures test,
    // result and duration by reference, so result is read only after the call returns.
    RunWhileWaiting(this, QStringLiteral("Testing the connection..."),
                    [&] { result = RunExecCommand(0, GET_URL_WITH_PROXY, &test, 0, 0, &duration); });
    if (result != 0) {
        char text[1024] = {};
        FormatCommErrorText(result, text, sizeof text);
        QString message = QString::fromUtf8(text);
        if (message.isEmpty())
            message = QStringLiteral("Test connection failed (error %1)").arg(result);
        ShowDialogMessage(this, message, DialogMessageKind::Error);
        return;
    }
    ShowDialogMessage(this, QStringLiteral("Test connection finished successfully"),
                      DialogMessageKind::Information);
}

bool CDlgSettingProxyPage::StoreSettings() {
    std::string error;
    const std::string home = homePage->text().trimmed().toStdString();
    if (!CheckFieldLength(home, "Internal Browser Home Page", kHomePageLimit, &error))
        return Refuse(homePage, error);
    // The proxy fields are checked while they are in use (and can be edited);
    // a value they cannot take keeps the stored one while the proxy is off.
    const bool on = useProxy->isChecked();
    const std::string name = proxyName->text().trimmed().toStdString();
    const bool nameOk = CheckProxyAddress(name, &error);
    if (on && !nameOk)
        return Refuse(proxyName, error);
    int port = 0;
    // Both proxy entries are parsed even while the proxy is off, so valid values are still stored
    // then.
    const bool portOk = ParseFieldInt(proxyPort->text().toStdString(), "Proxy port", 0, 65535, &port, &error);
    if (on && !portOk)
        return Refuse(proxyPort, error);

    CGlobals& g = *globals_;
    // An empty home page stores the site's host from GetSiteHost instead.
    g.SetText(&CGlobals::homePage_, home.empty() ? SiteHome() : home);
    g.useIntBrowser = useIntBrowser->isChecked() ? 1 : 0;
    g.useProxy = on ? 1 : 0;
    if (nameOk)
        g.SetText(&CGlobals::proxyName_, name);
    if (portOk)
        g.proxyPort = port;
    // With no type selected, -1 is passed to StoredProxyType.
    const int type = proxyType->currentIndex() >= 0 ? proxyType->currentData().toInt() : -1;
    g.proxyType = StoredProxyType(g.useProxy, type);
    return true;
}
