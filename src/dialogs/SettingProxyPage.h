#pragma once
// The Internet options page: the internal browser's home page and the proxy,
// with the system's proxy and a connection test.
#include "dialogs/SettingPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CDlgSettingProxyPage : public CSettingPage {
    Q_OBJECT
public:
    explicit CDlgSettingProxyPage(CGlobals* globals, QWidget* parent = nullptr);

    bool StoreSettings() override;
    // Reads the system proxy into the fields.
    void OnGetSystemProxy();
    // Runs one request to the eBay home page with the page's proxy values and
    // reports the outcome in a message box.
    void OnTestConnection();

    QLineEdit *homePage = nullptr, *proxyName = nullptr, *proxyPort = nullptr;
    QCheckBox *useIntBrowser = nullptr, *useProxy = nullptr;
    QComboBox* proxyType = nullptr;
    QPushButton *useDefault = nullptr, *useBlank = nullptr, *systemProxy = nullptr, *testConnection = nullptr;

private:
    void EnableProxyFields();
    std::string SiteHome() const;
};
