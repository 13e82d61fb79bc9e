// The first run: the quick start guide opens beside the main window (the
// window stays usable), and once the user has closed it the import from the
// previous version, or the eBay accounts page when there is none; then, with
// no auction in the list, the data file the previous version had open last.
#include <QPointer>

#include "controls/AppProfile.h"
#include "core/Syncronize.h"
#include "dialogs/DlgImportFromQV.h"
#include "dialogs/PreviousVersionImport.h"
#include "dialogs/WizardSheet.h"
#include "engine/ManagerAuctions.h"
#include "mainwindow/MainEngine.h"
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
    } else {
        CDlgImportFromQV dialog(this, &store);
        ask_->RunDialog(dialog);
    }
    if (!destroyed_ && !closing_)
        LoadPreviousDataFile(store);
}

void CQuorvaneDlg::LoadPreviousDataFile(const qv::RegistryStore& store) {
    CManagerAuctions* auctions = engine_.Auctions();
    if (!auctions)
        return;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (auctions->GetCount() > 0)
            return;
    }
    const PreviousDataFile previous = FindPreviousDataFile(store);
    if (!previous.skipped.empty())
        Log(previous.skipped);
    if (previous.path.empty())
        return;
    const int count = engine_.LoadDataFileKeepingName(previous.path);
    if (count < 0)
        Log("The previous version's last data file \"" + previous.path + "\" could not be loaded");
    else
        Log("Loaded " + std::to_string(count) + " auctions from the previous version's last data file \"" +
            previous.path + "\"");
}
