/*
 * Member-service commands of the main window, bound to the window widget (also the QObject
 * parent), the engine and an optional link label. The update path runs OfferAtStart or
 * CheckForUpdates into DownloadNewVer. DownloadNewVer backs up the data, downloads through
 * runDownload and, on success, hands the installer to installerReady and calls endWindow. The
 * constructor fills confirmUpdate, runDownload and showMessage with dialog-based defaults that
 * callers may replace; installerReady and endWindow stay empty, and are skipped, unless set.
 */
#include "mainwindow/MemberCommands.h"

#include <QApplication>
#include <QLabel>

#include "core/Logs.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgLogin.h"
#include "dialogs/DlgUpdate.h"
#include "engine/Exec.h"
#include "mainwindow/MainEngine.h"
#include "platform/Paths.h"

namespace {

constexpr char kInstallerName[] = "Qv3Update.exe";
constexpr char kUpdateTip[] = "Click on \"Check for program updates\" button to download new version.";

}  // namespace

MemberCommands::MemberCommands(QWidget* window, IMainEngine& engine, QLabel* infoLink)
    : QObject(window), window_(window), engine_(engine), infoLink_(infoLink) {
    confirmUpdate = [](QWidget* parent, const QString& version) {
        CDlgUpdate notice(version, parent);
        return notice.exec() == QDialog::Accepted;
    };
    // The dialog's result becomes DownloadNewVer's: 0 is success, any other value is reported to
    // the user.
    runDownload = [this](CDownloadRequest* job) {
        CDlgDownLoad dialog(window_);
        dialog.SetJob(job);
        return dialog.DoModal();
    };
    showMessage = [this](const QString& text) { ShowDialogMessage(window_, text, DialogMessageKind::Information); };
}

void MemberCommands::OpenLoginDialog() {
    CDlgLogin dialog(1, window_);
    dialog.exec();
    ShowInfoLink();
}

void MemberCommands::ShowUpdateLink(const UpdateOffer& offer) {
    if (!infoLink_)
        return;
    infoLink_->setText(UpdateLinkText(QString::fromStdString(offer.version)));
    infoLink_->setToolTip(kUpdateTip);
    infoLink_->show();
}

// Nothing changes when the label is absent or the link lacks its text or its address; both parts
// are HTML-escaped before they go into the anchor.
void MemberCommands::ShowInfoLink() {
    const MemberInfoLink link = GetMemberInfoLink();
    if (!infoLink_ || link.toolTip.empty() || link.url.empty())
        return;
    infoLink_->setText(QString("<a href='%1'>%2</a>")
                           .arg(QString::fromStdString(link.url).toHtmlEscaped(),
                                QString::fromStdString(link.toolTip).toHtmlEscaped()));
    infoLink_->setToolTip(QString::fromStdString(link.url));
    infoLink_->show();
}

bool MemberCommands::OfferAtStart(const UpdateOffer& offer, bool startMinimized) {
    if (!offer.Offered() || startMinimized)
        return false;
    ShowUpdateLink(offer);
    if (!confirmUpdate(window_, QString::fromStdString(offer.version)))
        return false;
    return DownloadNewVer(offer);
}

// busy_ refuses a new check while LoginToMemberService is still running; it is cleared before the
// notice so the dialog itself does not block later checks.
bool MemberCommands::CheckForUpdates(bool interactive) {
    if (busy_)
        return false;
    busy_ = true;
    UpdateOffer offer;
    {
        if (interactive)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        LoginToMemberService(nullptr, 3, interactive, true, &offer, window_);
        if (interactive)
            QApplication::restoreOverrideCursor();
    }
    busy_ = false;
    if (!offer.Offered()) {
        if (interactive)
            showMessage("No updates were found");
        return false;
    }
    ShowUpdateLink(offer);
    // A non-interactive check only shows the link; it never downloads.
    if (!interactive || !confirmUpdate(window_, QString::fromStdString(offer.version)))
        return false;
    return DownloadNewVer(offer);
}

bool MemberCommands::DownloadNewVer(const UpdateOffer& offer) {
    // The data file is saved aside before anything of the update arrives.
    if (!engine_.MakeBackUp(true, true))
        WriteLog(LOG_ERRORS, 0, nullptr, -1, 0, 0, "%s", "The backup before the update could not be made");
    CDownloadRequest job;
    job.targetPath = (qv::DataFolder() / kInstallerName).string();
    job.address = offer.address;
    job.expectedSize = offer.size;
    job.sha256 = offer.sha256;
    const int result = runDownload(&job);
    if (result != 0) {
        // The job's result is shown in brackets, e.g. "(5)" for result 5.
        showMessage(QString::asprintf("Download failed. Please try again (%ld)", static_cast<long>(result)));
        return false;
    }
    if (installerReady)
        installerReady(job.targetPath, offer.sha256);
    if (endWindow)
        endWindow();
    return true;
}
