/*
 * Shows the global list of scheduled tasks as a five-column tree, one row per task. Each row
 * stores a raw pointer to its CImportItems, so Properties, Run and Delete act on the stored task
 * directly. Refresh rebuilds the rows under LOCK_LISTS and WriteRow fills one row from a task.
 * Each handler rewrites or removes its row and calls MarkChanged, so the caller learns that the
 * schedules need saving. While this page is active the sheet's Import buttons stay off, and
 * running a task hands a separate copy to the sheet's RunJob.
 */
#include "dialogs/DlgImportPageScheduled.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/BaseTreeCtrl.h"
#include "controls/ControlUtils.h"
#include "core/AuctionItem.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/Syncronize.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgImportMain.h"
#include "dialogs/DlgScheduleProperty.h"
#include "dialogs/ImportPageLogic.h"

namespace {

// The constructor loads and the destructor saves the column widths under this section and name, so
// renaming either drops the widths already stored.
constexpr const char* kViewSection = "Views\\Import";
constexpr const char* kWidthsName = "SheduleGrid";

// The numeric id becomes the object name so the control can be looked up by id. With autoDefault
// off, the button does not become the default button when it gets focus.
QPushButton* Button(int id, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

// A null time or a zero time counts as never run and gives an empty cell rather than a formatted
// epoch.
QString LastImportText(const CImportItems& task) {
    if (task.lastRun == AuctionNullTime() || task.lastRun.GetTime() == 0)
        return {};
    char text[64];
    return QString::fromUtf8(FormatDateTimeText(&task.lastRun, true, text, sizeof text, nullptr));
}

// The longest text of the Type column.
QString WidestTypeText() {
    // Compares the nine type texts by byte length and keeps the first longest one; it is only used
    // to size the Type column.
    std::string widest;
    for (int type : {IMPORT_SELLER, IMPORT_SEARCH, IMPORT_BIDS, IMPORT_WATCH, IMPORT_SELLING, IMPORT_PURCHASES,
                     IMPORT_SOLD, IMPORT_UNSOLD, IMPORT_SAVED_SEARCHES})
        if (const std::string text = ScheduleTypeText(type); text.size() > widest.size())
            widest = text;
    return QString::fromStdString(widest);
}

// A last import time as wide as the user's date and time format makes one.
QString LastImportSample() {
    CImportItems task;
    // Each field has two digits (28, 12, 23, 58, 58), so no part of the sample is shorter than the
    // format allows.
    task.lastRun = CTime(2026, 12, 28, 23, 58, 58);
    return LastImportText(task);
}

}  // namespace

CDlgImportPageScheduled::CDlgImportPageScheduled(QWidget* parent)
    : CBaseImportPage(IDD, tr("Scheduled Import"), nullptr, parent) {
    auto* top = new QHBoxLayout(this);
    list_ = new CBaseListCtrl(this);
    list_->setObjectName("1390");
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({tr("Name"), tr("Type"), tr("Time"), tr("On Start"), tr("Last import")});
    // The default widths are set first, then widened for the sample texts, and the saved widths
    // are loaded last, so stored widths win over both.
    const int widths[] = {160, 170, 55, 45, 115};
    for (int i = 0; i < 5; ++i) list_->header()->resizeSection(i, widths[i]);
    FitHeaderToTexts(list_->header(), {QString(), WidestTypeText(), "00:00", "Yes", LastImportSample()});
    // The header is right-aligned to match the Time cells, which WriteRow also right-aligns.
    list_->headerItem()->setTextAlignment(2, Qt::AlignRight);
    LoadListColumnWidths(list_, kViewSection, kWidthsName);
    top->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    properties_ = Button(1394, tr("&Properties"), this);
    run_ = Button(1397, tr("&Run task"), this);
    delete_ = Button(1130, tr("&Delete"), this);
    auto* stop = new QCheckBox(tr("&Stop scheduled tasks"), this);
    stop->setObjectName("1237");
    stop->hide();
    stop->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(properties_), static_cast<QWidget*>(run_),
                       static_cast<QWidget*>(delete_), static_cast<QWidget*>(stop)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    top->addLayout(buttons);
    // A selection change enables or disables the three task buttons, and a double-click runs the
    // selected task.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CDlgImportPageScheduled::UpdateOwnButtons);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnRunTask(); });
    connect(properties_, &QPushButton::clicked, this, &CDlgImportPageScheduled::OnProperties);
    connect(run_, &QPushButton::clicked, this, &CDlgImportPageScheduled::OnRunTask);
    connect(delete_, &QPushButton::clicked, this, &CDlgImportPageScheduled::OnDelete);
    // Forced, so the rows are built even when the row count already matches.
    Refresh(true);
}

CDlgImportPageScheduled::~CDlgImportPageScheduled() {
    SaveListColumnWidths(list_, kViewSection, kWidthsName);
}

// This page never imports, so it turns the sheet's buttons off. It then rebuilds only when the
// task count changed, for example 3 rows and 4 tasks, so edits that keep the count are not reread.
void CDlgImportPageScheduled::UpdateButtons() {
    if (sheet_)
        sheet_->EnableImportButtons(false);
    Refresh(false);
}

void CDlgImportPageScheduled::WriteRow(int row, const CImportItems& task) {
    // An out-of-range row gives a null item, and nothing is written.
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item)
        return;
    item->setText(0, QString::fromStdString(task.name));
    item->setText(1, QString::fromStdString(ScheduleTypeText(task.type)));
    item->setText(2, QString::fromStdString(ScheduleTimeText(task.timeHour, task.timeMinute)));
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(3, task.importOnStart ? "Yes" : "");
    item->setText(4, LastImportText(task));
}

void CDlgImportPageScheduled::Refresh(bool force) {
    ScopedGlobalLock lock(LOCK_LISTS);
    auto& tasks = TheGlobals().Schedules();
    if (!force && list_->topLevelItemCount() == static_cast<int>(tasks.size()))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    list_->clear();
    for (const auto& task : tasks) {
        auto* item = new QTreeWidgetItem(list_);
        // The task pointer is stored on the row; SelectedTask and the handlers read it back. The
        // row is only valid while the task stays in the global list.
        CBaseTreeCtrl::SetItemObject(item, task.get());
        WriteRow(list_->indexOfTopLevelItem(item), *task);
    }
    QApplication::restoreOverrideCursor();
    // Clearing removes any selection, so the task buttons end up disabled until a row is picked.
    UpdateOwnButtons();
}

void CDlgImportPageScheduled::SelectTask(CImportItems* task) {
    SelectListItemByData(list_, reinterpret_cast<quintptr>(task));
}

CImportItems* CDlgImportPageScheduled::SelectedTask() const {
    return reinterpret_cast<CImportItems*>(GetListCtrlSelectedData(list_));
}

void CDlgImportPageScheduled::UpdateOwnButtons() {
    const bool on = SelectedTask() != nullptr;
    properties_->setEnabled(on);
    run_->setEnabled(on);
    delete_->setEnabled(on);
}

void CDlgImportPageScheduled::OnProperties() {
    int row = -1;
    auto* task = reinterpret_cast<CImportItems*>(GetListCtrlSelectedData(list_, &row));
    if (!task)
        return;
    // The dialog edits the stored task in place. The row index taken at selection time is used to
    // redraw that row.
    CDlgScheduleProperty dialog(task, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WriteRow(row, *task);
    MarkChanged();
}

void CDlgImportPageScheduled::OnRunTask() {
    int row = -1;
    auto* task = reinterpret_cast<CImportItems*>(GetListCtrlSelectedData(list_, &row));
    if (!task)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The job is a copy owned here and freed when the method returns; RunJob only gets a
    // reference.
    auto job = std::make_unique<CImportItems>();
    {
        ScopedGlobalLock lock(LOCK_LISTS);
        // If the list cannot be locked, nothing runs and the task's last run time stays unchanged.
        if (!lock) {
            QApplication::restoreOverrideCursor();
            return;
        }
        job->CopyFrom(*task);
        // The last run time is stamped on the stored task, not on the copy, so the redrawn row
        // shows it.
        task->lastRun = CTime::GetCurrentTime();
    }
    // These flags are set on the copy only, so the stored task keeps its own values.
    job->sheduled = 0;
    job->message = 1;
    QApplication::restoreOverrideCursor();
    if (sheet_)
        sheet_->RunJob(*job);
    WriteRow(row, *task);
    MarkChanged();
}

void CDlgImportPageScheduled::OnDelete() {
    int row = -1;
    auto* task = reinterpret_cast<CImportItems*>(GetListCtrlSelectedData(list_, &row));
    if (!task)
        return;
    const QString text = QString("Are you sure you want to delete scheduled task(s) - %1 ?")
                             .arg(QString::fromStdString(task->name));
    if (ShowDialogMessage(this, text, DialogMessageKind::Question) != QMessageBox::Yes)
        return;
    // The row is removed before the task is deleted from the globals, so no row is left holding a
    // pointer to a freed task.
    delete list_->takeTopLevelItem(row);
    TheGlobals().DeleteScheduledImport(task);
    MarkChanged();
    UpdateOwnButtons();
}
