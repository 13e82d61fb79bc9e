#pragma once
// The main window's side of the browser pane: the pane is made while
// "UseIntBrowser" is on and dropped when it goes off ("UpdateBrowserPane"),
// the page opener reaches it while it exists, and kind 33 shows it ("View
// Integrated Browser", F6, is row 1351 of the command table). The pane itself comes from the program's factory
// (BrowserPaneHost.h): without one (tests, no browser engine) there is none.
#include <QObject>
#include <functional>
#include <memory>

#include "controls/BrowserPaneHost.h"

class QWidget;

class BrowserPaneCommands : public QObject {
    Q_OBJECT
public:
    // slot: the bottom pane's page that holds the browser pane.
    BrowserPaneCommands(QWidget* window, QWidget* slot, BrowserPaneOwner owner);
    ~BrowserPaneCommands() override;

    IBrowserPane* Pane() const { return pane_.get(); }
    // Makes or drops the pane when "UseIntBrowser" changed since the last call.
    void UpdateBrowserPane();
    // The next UpdateBrowserPane applies the setting whatever it was.
    void ForgetAppliedSetting() { applied_ = -1; }
    // Kind 33: the pane shown (unless it already is) and focused.
    void ShowBrowser();
    // The main window is about to close: the pane stops loading.
    void OnMainClosing();
    // Drops the pane (the window's end).
    void Destroy();

    // The bottom pane (PANE_* id, 0 hides it) and which one is shown.
    std::function<void(int)> showSecondPane;
    std::function<int()> secondSel;
    // Whether a pane exists (the pane strips' browser buttons follow it).
    std::function<void(bool)> paneAvailable;

private:
    QWidget* window_;
    QWidget* slot_;
    BrowserPaneOwner owner_;
    std::unique_ptr<IBrowserPane> pane_;
    int applied_ = -1;
};
