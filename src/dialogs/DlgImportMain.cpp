/*
 * Hosts the five import pages in one tab sheet and routes the Import, Exit and scheduled-task
 * buttons to the active page. Each page is attached to the dialog and its bid group. Both buttons
 * start disabled, and EnableImportButtons switches them together. RunJob forwards a job to
 * runImport, which is preset to RunImport and can be replaced. Import asks the active page to run
 * DoImport and then closes the dialog. Add scheduled tasks asks the page to fill a new job, lets
 * the user set its schedule, then moves the job into the global schedule list under the lists lock
 * and shows it on the scheduled page.
 */
#include "dialogs/DlgImportMain.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/DropDown.h"
#include "core/Globals.h"
#include "core/Syncronize.h"
#include "dialogs/DlgImportPageScheduled.h"
#include "dialogs/DlgImportPages.h"
#include "dialogs/DlgScheduleProperty.h"
#include "dialogs/ImportHost.h"
#include "engine/ImportRun.h"

CDlgImportMain::CDlgImportMain(int startCode, int groupId, QWidget* parent, const QString& presetAddress,
                               ImportHost* host)
    : CResDialog(IDD, parent),
      host_(host ? host : &ImportHost::Default()),
      preset_(presetAddress),
      groupId_(groupId),
      startCode_(startCode) {
    setObjectName("DlgImportMain");
    setWindowTitle(tr("Import auctions from eBay"));
    // Default action for RunJob; runImport is a public member, so it can be swapped, and RunJob
    // skips the call when it is empty.
    runImport = [](CImportItems& job) { RunImport(job); };
    auto* top = new QVBoxLayout(this);
    sheet_ = new CBasePropertySheet(this);
    sheet_->setObjectName("1317");
    myEbay_ = new CDlgImportPageMyEbay(sheet_);
    seller_ = new CDlgImportPageSeller(sheet_);
    search_ = new CDlgImportPageSearch(sheet_);
    scheduled_ = new CDlgImportPageScheduled(sheet_);
    blocked_ = new CDlgImportPageBlockSeller(sheet_);
    // The tab order follows this list: My eBay, seller, search, scheduled, blocked sellers.
    for (CBaseImportPage* page :
         {static_cast<CBaseImportPage*>(myEbay_), static_cast<CBaseImportPage*>(seller_),
          static_cast<CBaseImportPage*>(search_), static_cast<CBaseImportPage*>(scheduled_),
          static_cast<CBaseImportPage*>(blocked_)}) {
        sheet_->addTab(page, page->windowTitle());
        page->AttachSheet(this, groupId_);
    }
    top->addWidget(sheet_, 1);
    auto* buttons = new QHBoxLayout;
    schedule_ = new QPushButton(tr("Add scheduled tasks"), this);
    schedule_->setObjectName("1387");
    schedule_->setAutoDefault(false);
    import_ = new QPushButton(tr("Import"), this);
    import_->setObjectName("IDOK");
    import_->setDefault(true);
    exit_ = new QPushButton(tr("Exit"), this);
    exit_->setObjectName("IDCANCEL");
    exit_->setAutoDefault(false);
    buttons->addWidget(schedule_);
    buttons->addStretch(1);
    buttons->addWidget(import_);
    buttons->addWidget(exit_);
    top->addLayout(buttons);
    // Both buttons stay disabled until EnableImportButtons(true) is called.
    EnableImportButtons(false);
    connect(import_, &QPushButton::clicked, this, &CDlgImportMain::accept);
    connect(exit_, &QPushButton::clicked, this, &CDlgImportMain::reject);
    connect(schedule_, &QPushButton::clicked, this, &CDlgImportMain::OnAddScheduledTask);
    // Each tab switch lets the newly shown page refresh itself.
    connect(sheet_, &QTabWidget::currentChanged, this, [this] {
        if (CBaseImportPage* page = ActivePage())
            page->OnSetActive();
    });
    resize(660, 470);
}

CDlgImportMain::~CDlgImportMain() = default;

void CDlgImportMain::OnInitDialog() {
    CResDialog::OnInitDialog();
    EnableSaveRestore("Views\\Import", "Size");
    ShowStartPage(startCode_);
    // Called directly because starting on the first tab changes no index and so emits no
    // currentChanged.
    if (CBaseImportPage* page = ActivePage())
        page->OnSetActive();
    // The preset address is used only when the search page is the start page. Adding the favourite
    // is queued, so it runs once control is back in the event loop, after the dialog setup.
    if (!preset_.isEmpty() && sheet_->currentWidget() == search_) {
        search_->UrlEdit()->setText(preset_);
        QMetaObject::invokeMethod(
            search_, [this] { search_->OnAddFavourite(); }, Qt::QueuedConnection);
    }
}

void CDlgImportMain::ShowStartPage(int code) {
    QWidget* page = myEbay_;
    // Unknown codes, like the My eBay code, keep the first page.
    switch (code) {
        case IMPORT_START_SELLER:
            page = seller_;
            break;
        case IMPORT_START_SEARCH:
            page = search_;
            break;
        case IMPORT_START_SCHEDULED:
            page = scheduled_;
            break;
        case IMPORT_START_BLOCKED:
            page = blocked_;
            break;
        default:
            break;
    }
    sheet_->setCurrentWidget(page);
}

CBaseImportPage* CDlgImportMain::ActivePage() const {
    return qobject_cast<CBaseImportPage*>(sheet_->currentWidget());
}

void CDlgImportMain::EnableImportButtons(bool on) {
    import_->setEnabled(on);
    schedule_->setEnabled(on);
}

void CDlgImportMain::SetChanged() {
    sheet_->SetChanged(1);
}

bool CDlgImportMain::Changed() const {
    return sheet_->changed != 0;
}

void CDlgImportMain::RunJob(CImportItems& job) {
    if (runImport)
        runImport(job);
}

void CDlgImportMain::accept() {
    // accept can also arrive by paths other than the button, so a disabled Import does nothing and
    // the dialog stays open.
    if (!import_->isEnabled())
        return;
    if (CBaseImportPage* page = ActivePage())
        page->DoImport();
    CResDialog::accept();
}

void CDlgImportMain::OnAddScheduledTask() {
    CBaseImportPage* page = ActivePage();
    if (!page || !schedule_->isEnabled())
        return;
    auto job = std::make_unique<CImportItems>();
    // A page that cannot build a job leaves nothing scheduled; the unique_ptr frees the job on
    // each early return.
    if (!page->FillJob(*job))
        return;
    CDlgScheduleProperty dialog(job.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Taken before the move; the pointer stays valid because the schedule list then owns the same
    // object.
    CImportItems* added = job.get();
    {
        ScopedGlobalLock lock(LOCK_LISTS);
        // If the lock is not obtained, the job is dropped and the view is left unchanged.
        if (!lock)
            return;
        TheGlobals().Schedules().push_back(std::move(job));
    }
    sheet_->setCurrentWidget(scheduled_);
    // Refreshed first, so the list holds the new task before SelectTask is given its pointer.
    scheduled_->Refresh(true);
    scheduled_->SelectTask(added);
    SetChanged();
}
