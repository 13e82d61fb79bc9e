// The first run: the quick start guide opens beside the main window (the
// window stays usable), and once the user has closed it the import from the
// previous version, or the eBay accounts page when there is none.
#include <QPointer>

#include "controls/AppProfile.h"
#include "dialogs/DlgImportFromQV.h"
#include "dialogs/PreviousVersionImport.h"
#include "dialogs/WizardSheet.h"
#include "mainwindow/QuorvaneDlg.h"
#include "platform/RegistryStore.h"

void MainWindowAsk::ShowFirstRunGuide(QWidget* parent, std::function<void()> closed) {
    auto* guide = new CWizardSheet(parent);
    guide->setObjectName("firstRunGuide");
    guide->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(guide, &QDialog::finished, guide, [closed = std::move(closed)](int) {
        if (closed)
            closed();
    });
    guide->show();
}

void CQuorvaneDlg::RunFirstStart() {
    if (qv::AppProfile::GetInt("Options\\General", "FirstRun", 0) != 0)
        return;
    QPointer<CQuorvaneDlg> self(this);
    ask_->ShowFirstRunGuide(this, [self] {
        if (self && !self->destroyed_ && !self->closing_)
            self->AfterFirstRunGuide();
    });
}

void CQuorvaneDlg::AfterFirstRunGuide() {
    const qv::RegistryStore store;
    if (!HasPreviousVersion(store)) {
        OpenOptions(2);
        return;
    }
    CDlgImportFromQV dialog(this, &store);
    ask_->RunDialog(dialog);
}
