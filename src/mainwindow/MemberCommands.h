#pragma once
// The main window's member-service commands (rows 2508 "View login dialog" and
// 1018 "Check for program updates" of the command table): the login dialog,
// the update check (also the engine's automatic check and the notice after
// the login at start) and the verified download of the installer, which then
// runs as the program ends.
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "dialogs/MemberLogin.h"

class IMainEngine;
class QLabel;
class QWidget;
struct CDownloadRequest;

class MemberCommands : public QObject {
    Q_OBJECT
public:
    MemberCommands(QWidget* window, IMainEngine& engine, QLabel* infoLink);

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
    bool busy_ = false;
};
