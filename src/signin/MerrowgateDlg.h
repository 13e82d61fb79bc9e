#pragma once
// The sign-in browser's dialog: a browser view that serves the main program's
// commands over the shared-memory channel while the window stays hidden, and
// that is shown only when the user must finish a step by hand.
#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "channel/SharedTextChannel.h"
#include "platform/Sync.h"

class QLineEdit;
class QPushButton;
class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;
class QWebEngineLoadingInfo;

// Window-state bits of a loading-state change.
constexpr int kLoadingBit = 1;
constexpr int kCanGoBackBit = 2;
constexpr int kCanGoForwardBit = 4;

class CMerrowgateDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids, kept so the layout can be followed.
    static constexpr int IDC_RELOAD = 1001;
    static constexpr int IDC_CANCEL = 1002;
    static constexpr int IDC_ADDRESS = 1000;

    static constexpr int kFirstCommandWaitMs = 60000;
    static constexpr int kPageReadyWaitMs = 20000;
    static constexpr int kSourceWaitMs = 20000;
    static constexpr int kCommandWaitMs = 60000;
    static constexpr int kUserIdSettleMs = 2000;
    static constexpr int kEnterPauseMs = 50;
    static constexpr int kExitWatchdogMs = 3000;
    // How much longer the exit watchdog waits for the browser engine's end,
    // which still writes the profile's files: only a hang is cut.
    static constexpr int kEngineEndWaitMs = 30000;
    // How long the closing dialog waits for the engine to write out and close
    // the profile's cookie store.
    static constexpr int kCookieStoreCloseWaitMs = 10000;

    CMerrowgateDlg(const std::string& cacheWord, const std::string& channelWord);
    ~CMerrowgateDlg() override;

    // Opens the channel, waits for the first command and starts the browser at
    // its address. False when the dialog must end at once (no reply is sent).
    bool OnInitDialog();

    // The browser's events.
    void OnNewBrowser();
    void OnLoadStart();
    void OnLoadEnd(int httpStatus, const QString& address);
    void OnAddressChange(const QString& address);
    void OnStateChange(int bits);

    // Buttons.
    void OnOK();
    void OnCancel();
    void OnBnClickedCancel();
    void OnBnClickedReload();

    bool IsShownForUser() const { return shown_; }
    // A dialog hosted by another program (a test) must not end that program
    // when it closes; the sign-in browser keeps the watchdog on.
    void DisableExitWatchdog() { exitWatchdog_ = false; }
    // The browser engine has ended with the application object: the exit
    // watchdog need no longer wait for it.
    static void BrowserEngineEnded();

signals:
    void finished_();

protected:
    void accept() override;
    void reject() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildLayout();
    void CreateBrowser(const QString& startAddress);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    int HistoryBits() const;

    // Worker side (runs on its own thread; page calls go to the dialog's thread).
    void StartWorker();
    void StopWorker();
    void SignInWorkerThread();
    bool WaitPageReady(int ms);
    bool ReceiveCommand(std::string& out, int ms);
    void PauseMs(int ms);
    int GetMainFrameSource(std::string& out);
    int FillInput(const std::string& elementId, const std::string& text);
    void TypeTextByKeystrokes(const std::string& text);
    void SendKey(int key, Qt::KeyboardModifiers mods, const QString& text, bool press);
    template <class F>
    bool RunOnGui(F f, int ms = 5000);

    // Dialog-thread actions of the commands.
    void ShowForUser(bool reload);
    void CloseDialog();
    void ShutdownBrowser();

    std::string cacheWord_;
    std::string channelWord_;
    SharedTextChannel channel_;
    qv::Event pageReady_{false, false};

    QWebEngineProfile* profile_ = nullptr;
    std::filesystem::path profileFolder_;
    QWebEnginePage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* okButton_ = nullptr;

    bool workerStarted_ = false;
    std::thread worker_;
    std::atomic<bool> stopWorker_{false};
    std::atomic<bool> shown_{false};
    std::atomic<int> cycle_{0};
    int loadingState_ = 0;
    QString currentAddress_;
    QUrl startAddress_;  // the first address: typing is allowed on its host only
    bool closing_ = false;
    bool exitWatchdog_ = true;
};
