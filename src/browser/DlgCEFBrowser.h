#pragma once
// The browser pane under the auction grid: navigation buttons, the address box
// with its history, and the embedded browser. "Add Item(s)" hands the shown
// page to the main window; the main window drives the pane with
// MSG_UI_MESSAGE kinds 32 (navigate), 37 (back), 38 (forward) and 82 (closing).
#include <QString>
#include <memory>
#include <string>

#include "controls/BaseDialog.h"
#include "browser/BrowserLogic.h"
#include "controls/BrowserPaneHost.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QToolButton;
class QWebEngineView;
class SimpleApp;

class CDlgCEFBrowser : public CResDialog, public IBrowserPane {
    Q_OBJECT
public:
    enum {
        IDD = 244,
        IDC_BACK = 1409,
        IDC_NEXT = 1049,
        IDC_STOP = 1116,
        IDC_REFRESH = 1114,
        IDC_HOME = 1123,
        IDC_SEARCH = 1129,
        IDC_ADD_FAVORITE = 1304,
        IDC_ADD_ITEMS = 1003,
        IDC_ADDRESS = 1438,
        IDC_GO = 1410,
        IDC_ANIMATION = 139,
    };
    CDlgCEFBrowser(const BrowserPaneOwner& owner, QWidget* parent);
    ~CDlgCEFBrowser() override;

    // IBrowserPane
    QWidget* Widget() override { return this; }
    qv::MessageTarget* Target() override { return MessageTarget(); }
    // The shown page's web address; empty while the pane shows a page of its
    // own (the error page of a failed load), which is not handed on.
    std::string GetCurrentAddress() const override { return BrowserPageAddress(currentAddress_).toStdString(); }
    // The address of whatever the pane shows, the error page's included.
    QString ShownAddress() const { return currentAddress_; }

    // Stops first, adds the address to the history and loads it. Only http(s)
    // addresses are opened.
    void Navigate(const QString& address, bool addToHistory = true, bool stopFirst = true);
    void AddToHistory(const QString& address);

    QWebEngineView* Browser() const { return browser_; }
    QComboBox* AddressBox() const { return address_; }
    QToolButton* Button(int id) const;
    int LoadingState() const { return loadingState_; }
    // Handles a message of the browser client (created, load, address, state).
    void OnBrowserMessage(unsigned msg, long long wParam, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    qv::LRESULT OnWindowMessage(const qv::Message& message) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}

private:
    void InitRuntime();
    QToolButton* AddButton(int id, const QString& tip, const QIcon& icon);
    void OnStop();
    void OnAddItems();
    void OnAddFavourite();
    // Says at the button that the shown page cannot be added; true when there is nothing to add.
    bool RefuseNonWebPage(int buttonId);
    void OnGo();
    QString HomePage() const;

    BrowserPaneOwner owner_;
    std::unique_ptr<SimpleApp> app_;
    QWebEngineView* browser_ = nullptr;
    QWidget* host_ = nullptr;
    QComboBox* address_ = nullptr;
    QProgressBar* animation_ = nullptr;
    std::map<int, QToolButton*> buttons_;
    int loadingState_ = 0;
    QString currentAddress_;
    QString pendingAddress_;
    bool runtimeScheduled_ = false;
};
