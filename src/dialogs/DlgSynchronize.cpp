/*
 * Runs a web synchronisation: a CWebSyncSession fetches the rows, the user picks an action and a
 * group for each row in the grid, and Send applies them. The dialog holds the session and a
 * WorkerLink through shared pointers, so a worker thread can keep both after the dialog is gone.
 * Workers report back only through WorkerLink::Post. Post calls straight through when it runs on
 * the dialog's thread; otherwise it queues the call while holding the link's mutex. In manual mode
 * showEvent starts Receive on a worker and OnReceiveDone enables Synchronize; in automatic mode
 * Run does Receive and then Send on one worker inside a local event loop.
 */
#include "dialogs/DlgSynchronize.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QCheckBox>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "controls/ControlUtils.h"
#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/MainWindowServices.h"
#include "core/SettingsStore.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgGroupBrow.h"
#include "ebay/Http.h"
#include "engine/HostSettings.h"
#include "engine/ManagerAuctions.h"
#include "platform/RetiredThreads.h"

namespace {
// Settings section where the grid's column widths and the dialog's placement are kept.
constexpr const char* kSection = "Views\\View";
constexpr GridColor kWhite = 0xFFFFFF;

QString Q(const char* text) { return QString::fromUtf8(text); }

// Group id 0 means no group and gives an empty name, as does an id the group manager cannot find.
std::string GroupName(int id) {
    if (id == 0)
        return {};
    CGroupItem* group = GetGroupManager().FindById(id);
    return group ? std::string(group->name.c_str()) : std::string();
}
}  // namespace

// A row the user changed takes the choice colour even when it is limited. Otherwise a limited row
// gets its own colour and every other row is white.
GridColor SynchronizeRowColor(const CWEBItem& row) {
    if (row.changed)
        return kSyncChoiceColor;
    if (row.action == WEB_ACTION_LIMITED)
        return kSyncLimitedColor;
    return kWhite;
}

// ---------------------------------------------------------------- grid

CSynchronizeGrid::CSynchronizeGrid(CDlgSynchronize& dialog, QWidget* parent) : CQuickList(parent), dialog_(dialog) {
    setObjectName(QString::number(IDC));
    InsertColumn(SYNC_COL_ITEM, tr("Item"), 110, 0);  // wide enough for a whole item number
    InsertColumn(SYNC_COL_TITLE, tr("Description"), 180, 0);
    InsertColumn(SYNC_COL_ACTION, tr("Action"), 140, 0);
    InsertColumn(SYNC_COL_STATUS, tr("Status"), 120, 0);
    InsertColumn(SYNC_COL_GROUP, tr("Group"), 120, 0);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    SetBkColor(kWhite);
    EnableToolTips(true);
    LoadHeaderWidths(horizontalHeader(), kSection, "SynchronizeGrid");
    // A header click reorders the session's rows themselves, and the grid reads from those rows.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
}

// Widths are saved under the same key the constructor loads them from.
CSynchronizeGrid::~CSynchronizeGrid() { SaveHeaderWidths(horizontalHeader(), kSection, "SynchronizeGrid"); }

// Reads the session row at the same index; an out-of-range row returns info untouched. Every cell
// of a row takes the row's colour.
QuickListItemInfo& CSynchronizeGrid::FillItemInfo(QuickListItemInfo& info, int row, int column,
                                                  const QuickListHit*) {
    auto& rows = dialog_.Session().Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return info;
    const CWEBItem& item = *rows[row];
    info.bkColor = SynchronizeRowColor(item);
    switch (column) {
    case SYNC_COL_ITEM:
        info.text = Q(item.itemNumber.c_str());
        info.toolTip = Q(item.texts[1].c_str());
        break;
    case SYNC_COL_TITLE:
        info.text = Q(item.title.c_str());
        info.toolTip = Q(item.texts[1].c_str());
        break;
    case SYNC_COL_ACTION:
        info.hasCheckBox = true;
        info.checkState = 16;
        info.text = Q(WebSyncActionText(item.action));
        info.toolTip = tr("Change synchronization");
        break;
    case SYNC_COL_STATUS: info.text = Q(item.texts[0].c_str()); break;
    case SYNC_COL_GROUP: info.text = QString::fromStdString(GroupName(item.bidGroup)); break;
    default: break;
    }
    return info;
}

// Only the item, title and action columns sort. The sort is stable, so a row's previous order
// breaks ties. Item numbers compare as strings, so "10" sorts before "9".
void CSynchronizeGrid::SortBy(int column) {
    auto& rows = dialog_.Session().Rows();
    auto key = [column](const std::unique_ptr<CWEBItem>& a, const std::unique_ptr<CWEBItem>& b) {
        switch (column) {
        case SYNC_COL_ITEM: return std::strcmp(a->itemNumber.c_str(), b->itemNumber.c_str()) < 0;
        case SYNC_COL_TITLE: return std::strcmp(a->title.c_str(), b->title.c_str()) < 0;
        default: return a->action < b->action;
        }
    };
    if (column != SYNC_COL_ITEM && column != SYNC_COL_TITLE && column != SYNC_COL_ACTION)
        return;
    std::stable_sort(rows.begin(), rows.end(), key);
    RedrawAll();
}

// Pops the action menu at globalPos. A negative row means all rows: the chosen action goes to each
// of them, and Set Group calls SetGroup(-1), which fills every row that has no group.
void CSynchronizeGrid::ChooseAction(int row, const QPoint& globalPos) {
    QMenu menu(this);
    menu.setObjectName("216");
    QAction* toWeb = menu.addAction(tr("QV -> Web"));
    QAction* toLocal = menu.addAction(tr("Web -> QV"));
    menu.addAction(tr("No change"));
    menu.addSeparator();
    QAction* group = menu.addAction(tr("Set Group"));
    QAction* chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    if (chosen == group) {
        dialog_.SetGroup(row);
        return;
    }
    // Anything other than the two transfer entries, that is No change, maps to
    // WEB_ACTION_NO_CHANGE.
    const int action = chosen == toWeb ? WEB_ACTION_SEND : chosen == toLocal ? WEB_ACTION_TAKE : WEB_ACTION_NO_CHANGE;
    if (row >= 0) {
        dialog_.SetAction(row, action);
        return;
    }
    // Each SetAction redraws, so To All redraws once per row.
    for (size_t i = 0; i < dialog_.Session().Rows().size(); ++i) dialog_.SetAction(static_cast<int>(i), action);
}

void CSynchronizeGrid::OnCellClick(const QuickListHit& hit) {
    auto& rows = dialog_.Session().Rows();
    if (hit.subItem != SYNC_COL_ACTION || hit.item < 0 || hit.item >= static_cast<int>(rows.size()))
        return;
    // Limited rows keep their action: a click on their action cell opens no menu.
    if (rows[hit.item]->action != WEB_ACTION_LIMITED)
        ChooseAction(hit.item, QCursor::pos());
}

void CSynchronizeGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QuickListHit hit;
    // A click that hits no row does nothing. On the group column it picks a group; anywhere else
    // it selects that item in the main grid at the click's screen point.
    if (!HitTest(event->position().toPoint(), hit) || hit.item < 0)
        return;
    if (hit.subItem == SYNC_COL_GROUP) {
        dialog_.SetGroup(hit.item);
        return;
    }
    const auto& rows = dialog_.Session().Rows();
    if (hit.item < static_cast<int>(rows.size())) {
        const QPoint at = event->globalPosition().toPoint();
        GetMainWindowServices().SelectItemInGrid(at.x(), at.y(), rows[hit.item]->itemNumber.str(), 0, false);
    }
}

void CSynchronizeGrid::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setObjectName("343");
    QAction* copy = menu.addAction(tr("&Copy"));
    if (menu.exec(event->globalPos()) == copy)
        CopySelection();
}

void CSynchronizeGrid::CopySelection() {
    QStringList lines;
    // Builds one line per selected row, in selection order, with the cells from item to group
    // joined by tabs, using the same GetItemInfo text the grid draws.
    const auto selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    for (const QModelIndex& index : selected) {
        QStringList cells;
        for (int c = SYNC_COL_ITEM; c <= SYNC_COL_GROUP; ++c) cells << GetItemInfo(index.row(), c, nullptr).text;
        lines << cells.join('\t');
    }
    QApplication::clipboard()->setText(lines.join('\n'));
}

// ---------------------------------------------------------------- dialog

CDlgSynchronize::CDlgSynchronize(int, bool automatic, CManagerAuctions& auctions, QWidget* parent)
    : CResDialog(IDD, parent),
      automatic_(automatic),
      auctions_(auctions),
      session_(std::make_shared<CWebSyncSession>(auctions, automatic)),
      link_(std::make_shared<WorkerLink>()) {
    // The link points at the dialog until LeaveWorker clears it; after that, a worker holding its
    // own copy of the link posts nothing.
    link_->dialog = this;
    setObjectName("CDlgSynchronize");
    setWindowTitle(tr("QV Web - Synchronize web snipes"));
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* link = new QLabel(this);
    link->setObjectName(QString::number(IDC_LINK));
    link->setText("<a href=\"members\" style=\"color:#0000ff\">view web snipes online</a>");
    link->setTextFormat(Qt::RichText);
    // The members page address comes from the host settings, with a built-in default.
    connect(link, &QLabel::linkActivated, this, [] {
        std::string address;
        ReadSettingString(address, kHostSettingsSection, "WebSnipeMembersPage", kDefaultWebSnipeMembersPage);
        QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
    });
    toAll_ = new QToolButton(this);
    toAll_->setObjectName(QString::number(IDC_TO_ALL));
    toAll_->setText(tr("To All"));
    toAll_->setAutoRaise(true);
    // Opens the action menu just below the button with row -1, which means every row.
    connect(toAll_, &QToolButton::clicked, this,
            [this] { grid_->ChooseAction(-1, toAll_->mapToGlobal(QPoint(0, toAll_->height()))); });
    auto* fromWeb = new QCheckBox(tr("Synhronize from web"), this);
    fromWeb->setObjectName(QString::number(IDC_FROM_WEB));
    fromWeb->setEnabled(false);
    fromWeb->hide();
    head->addWidget(link);
    head->addStretch(1);
    head->addWidget(toAll_);
    top->addLayout(head);
    grid_ = new CSynchronizeGrid(*this, this);
    top->addWidget(grid_, 1);
    status_ = new QLabel("...", this);
    status_->setObjectName(QString::number(IDC_STATUS));
    status_->setTextFormat(Qt::PlainText);
    top->addWidget(status_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QString::number(IDC_PROGRESS));
    // A 0..1 range shows an idle bar; StartReceive switches to 0..0 for a busy bar while
    // receiving.
    progress_->setRange(0, 1);
    progress_->setTextVisible(false);
    top->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    synchronize_ = new QPushButton(tr("Synchronize"), this);
    synchronize_->setObjectName("IDOK");
    // Stays off until a receive returns 0 with at least one row.
    synchronize_->setEnabled(false);
    exit_ = new QPushButton(tr("Exit"), this);
    exit_->setObjectName("IDCANCEL");
    buttons->addStretch(1);
    buttons->addWidget(synchronize_);
    buttons->addWidget(exit_);
    top->addLayout(buttons);
    connect(synchronize_, &QPushButton::clicked, this, &CDlgSynchronize::OnSynchronize);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
    // Status text from a worker reaches the label through statusChanged, emitted on the dialog's
    // thread.
    connect(this, &CDlgSynchronize::statusChanged, status_, &QLabel::setText);
    connect(this, &CDlgSynchronize::receiveDone, this, &CDlgSynchronize::OnReceiveDone);
    // The callback may run on the worker. The text is copied into a QString so that the posted
    // call owns its own copy.
    session_->onStatus = [link = link_](const std::string& text) {
        link->Post([copy = QString::fromStdString(text)](CDlgSynchronize& dialog) { emit dialog.statusChanged(copy); });
    };
    resize(680, 360);
}

// Detaches any worker first, so nothing posts to a dialog being destroyed, then undoes a wait
// cursor that is still set.
CDlgSynchronize::~CDlgSynchronize() {
    LeaveWorker();
    if (cursorSet_)
        QApplication::restoreOverrideCursor();
}

// Delivers call to the dialog, or drops it once dialog is null.
void CDlgSynchronize::WorkerLink::Post(std::function<void(CDlgSynchronize&)> call) {
    std::unique_lock lock(mutex);
    if (!dialog)
        return;
    CDlgSynchronize* target = dialog;
    if (QThread::currentThread() == target->thread()) {
        lock.unlock();  // the dialog's own thread: it cannot go meanwhile
        call(*target);
        return;
    }
    // Still under the lock, so the dialog cannot go before the event is posted;
    // an event left when it goes is dropped with it.
    QMetaObject::invokeMethod(
        target, [target, call = std::move(call)] { call(*target); }, Qt::QueuedConnection);
}

// Clearing dialog under the mutex means any later Post drops its call, and a Post already holding
// the lock finishes queuing first. A running worker is then told to stop and handed to
// qv::RetireThread instead of being joined here.
void CDlgSynchronize::LeaveWorker() {
    {
        std::lock_guard lock(link_->mutex);
        link_->dialog = nullptr;
    }
    if (!worker_.joinable())
        return;
    // The worker keeps the session it works on; it only has to stop.
    session_->Stop();
    qv::RetireThread(std::move(worker_));
}

void CDlgSynchronize::OnInitDialog() {
    CResDialog::OnInitDialog();
    EnableSaveRestore(kSection, "CDlgSynchronize");
}

// Manual mode returns 0 after the modal run. In automatic mode the dialog is never shown: a worker
// receives and, only when Receive returns 0, sends. It then posts runDone, which stores the result
// and quits the local loop.
int CDlgSynchronize::Run() {
    if (!automatic_) {
        exec();  // done() notes what remains unsynchronised
        return 0;
    }
    // Both steps on a worker; this thread goes on handling its events meanwhile.
    std::optional<int> result;
    QEventLoop loop;
    connect(this, &CDlgSynchronize::runDone, &loop, [&result, &loop](int r) {
        result = r;
        loop.quit();
    });
    worker_ = std::thread([session = session_, link = link_] {
        int r = session->Receive();
        if (r == 0) {
            int stopped = -1;
            r = session->Send(&stopped);
        }
        link->Post([r](CDlgSynchronize& dialog) { emit dialog.runDone(r); });
    });
    loop.exec();
    if (!result) {
        // The program quits, which ends this loop too: the transfer stops,
        // nothing more is sent, and the worker ends by itself.
        LeaveWorker();
        workerLeft_ = true;
        unsynchronised_ = false;
        return RC_TRANSFER_STOPPED;
    }
    qv::RetireThread(std::move(worker_));  // its last step was the news; it is ending
    // Which rows remain unsynchronised is noted before Finish gets the combined result of the two
    // steps.
    unsynchronised_ = session_->UnsynchronisedRowsRemain();
    return session_->Finish(*result);
}

void CDlgSynchronize::showEvent(QShowEvent* event) {
    CResDialog::showEvent(event);
    // receiveStarted_ keeps a second show from starting another receive.
    if (!automatic_ && !receiveStarted_)
        StartReceive();
}

void CDlgSynchronize::StartReceive() {
    receiveStarted_ = true;
    // receiving_ blocks OnSynchronize and makes done() stop the session. cursorSet_ lets
    // OnReceiveDone or the destructor undo the wait cursor exactly once.
    receiving_ = true;
    synchronize_->setEnabled(false);
    progress_->setRange(0, 0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
    worker_ = std::thread([session = session_, link = link_] {
        const int result = session->Receive();
        link->Post([result](CDlgSynchronize& dialog) { emit dialog.receiveDone(result); });
    });
}

void CDlgSynchronize::OnReceiveDone(int result) {
    qv::RetireThread(std::move(worker_));  // it is ending; the window never waits for it
    receiving_ = false;
    if (cursorSet_)
        QApplication::restoreOverrideCursor();
    cursorSet_ = false;
    progress_->setRange(0, 1);
    if (session_->Stopped())
        return;  // the user left meanwhile
    const int rows = static_cast<int>(session_->Rows().size());
    // A warning for limited rows and the enabled Synchronize button both need result 0 and some
    // rows. The grid takes the row count whatever the result.
    if (result == 0 && rows > 0) {
        if (session_->Limited())
            ShowDialogMessage(this, QString::fromStdString(session_->Message()), DialogMessageKind::Warning);
        synchronize_->setEnabled(true);
    }
    grid_->SetItemCount(rows);
    Redraw();
}

void CDlgSynchronize::Redraw() { grid_->RedrawAll(); }

// row reaches the session as size_t, so callers pass only rows from 0 up.
void CDlgSynchronize::SetAction(int row, int action) {
    session_->SetRowAction(static_cast<size_t>(row), action);
    Redraw();
}

// Opens the group browser on the row's current group, or 0 when row is out of range. Accepting
// sets the group on that row and on its auction through SetBidGroup(group, 1). With row -1 or
// apply-to-all, every row still without a group gets it too. For example, groups 0, 5, 0 with
// apply-to-all on row 1 and group 7 end as 7, 7, 7.
void CDlgSynchronize::SetGroup(int row) {
    auto& rows = session_->Rows();
    const int current = row >= 0 && row < static_cast<int>(rows.size()) ? rows[row]->bidGroup : 0;
    CDlgGroupBrow dialog(this, current);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int group = dialog.GroupId();
    auto apply = [&](CWEBItem& item) {
        item.bidGroup = group;
        if (CAuctionItem* a = auctions_.FindItem(item.itemNumber.c_str()))
            a->SetBidGroup(group, 1);
    };
    if (row >= 0 && row < static_cast<int>(rows.size()))
        apply(*rows[row]);
    if (row < 0 || dialog.ApplyToAll())
        for (auto& item : rows)
            if (item->bidGroup == 0)
                apply(*item);
    Redraw();
}

// Send runs on this thread with both buttons off, so the window stays busy until it returns. A
// stopped index of 0 or more is a row that still needs a choice: the grid scrolls to its action
// cell, a tooltip points at it, and Synchronize is enabled again for another try.
void CDlgSynchronize::OnSynchronize() {
    if (receiving_)
        return;
    synchronize_->setEnabled(false);
    exit_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int stopped = -1;
    const int result = session_->Send(&stopped);
    QApplication::restoreOverrideCursor();
    exit_->setEnabled(true);
    Redraw();
    if (stopped >= 0) {
        const QModelIndex index = grid_->model()->index(stopped, SYNC_COL_ACTION);
        grid_->scrollTo(index);
        const QRect cell = grid_->GetCellRect(stopped, SYNC_COL_ACTION);
        status_->setText(tr("Please choose - click here "));
        QToolTip::showText(grid_->viewport()->mapToGlobal(cell.center()),
                           "<b>" + tr("Synchronization") + "</b><br>" + tr("Please choose - click here "), grid_,
                           cell);
        synchronize_->setEnabled(true);
        return;
    }
    // An error message is shown only when Send did not stop at a row.
    if (result != 0)
        ShowDialogMessage(this, QString::fromStdString(session_->SendError()), DialogMessageKind::Error);
}

void CDlgSynchronize::Close(bool) {
    // Closing only lets the user leave; the dialog ends by Exit.
    exit_->setEnabled(true);
}

// While receiving, the session is stopped and nothing counts as unsynchronised; otherwise the
// session reports whether unsynchronised rows remain.
void CDlgSynchronize::done(int result) {
    if (receiving_) {
        // Exit while receiving: the transfer ends now; no row was shown.
        session_->Stop();
        unsynchronised_ = false;
    } else {
        unsynchronised_ = session_->UnsynchronisedRowsRemain();
    }
    CResDialog::done(result);
}
