#pragma once
// The main window's member-service commands: the login dialog from the menu
// ("View login dialog"), the update check ("Check for program updates", the
// engine's automatic check and the notice after the login at start) and the
// verified download of the installer, which then runs as the program ends.
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "dialogs/MemberLogin.h"

class IMainEngine;
class QAction;
class QLabel;
class QWidget;
struct CDownloadRequest;

enum MemberCommandId : int {
    ID_CHECK_UPDATES = 1018,
    ID_VIEW_LOGIN_DIALOG = 2508,
};

class MemberCommands : public QObject {
    Q_OBJECT
public:
    MemberCommands(QWidget* window, IMainEngine& engine, QLabel* infoLink);

    QAction* LoginAction() const { return login_; }
    QAction* CheckUpdatesAction() const { return check_; }

    // After the login at start: shows the update link and, unless the program
    // starts minimised, the notice. True when a download succeeded and the
    // window is ending.
    bool OfferAtStart(const UpdateOffer& offer, bool startMinimized);
    // Asks the service for update information (mode 3). Interactive: the
    // notice, then the download; "No updates were found" when there is none.
    // True when a download started the program's end.
    bool CheckForUpdates(bool interactive);
    // Backs up the data file, downloads and checks the installer; on success
    // stores it to run at exit and ends the window. True on success.
    bool DownloadNewVer(const UpdateOffer& offer);
    // The service's information link in the window's link (when it has one).
    void ShowInfoLink();
    // The login dialog from the menu (mode 1).
    void OpenLoginDialog();

    // ---- what the window and the tests plug in ----
    // The update notice: true for OK (default: CDlgUpdate).
    std::function<bool(QWidget*, const QString& version)> confirmUpdate;
    // Runs a download job; its result (default: CDlgDownLoad).
    std::function<int(CDownloadRequest*)> runDownload;
    std::function<void(const QString&)> showMessage;
    // The verified installer (absolute path, its SHA-256) to run at exit.
    std::function<void(const std::string& path, const std::string& sha256)> installerReady;
    // Ends the main window without the exit questions.
    std::function<void()> endWindow;

private:
    void ShowUpdateLink(const UpdateOffer& offer);

    QWidget* window_;
    IMainEngine& engine_;
    QLabel* infoLink_;
    QAction* login_ = nullptr;
    QAction* check_ = nullptr;
    bool busy_ = false;
};
