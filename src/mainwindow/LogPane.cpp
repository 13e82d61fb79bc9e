/*
 * Builds the event log pane's list and the helpers it shares with the log viewer's list: images,
 * cell colours, column setup and copying the selection. CDlgLog receives MSG_PANE_NOTIFY messages
 * and passes each CLogItem to the list: PN_ITEM appends a row and PN_STATUS redraws one. The list
 * is virtual: entries_ holds the rows, and FillItemInfo produces each cell's text when it is
 * drawn. Column widths grow to fit each new line unless the user has sized the column. That choice
 * is a bitmask that is read from the profile in the constructor and written back in the
 * destructor. The context menu is built from a table, and each action carries its command id in
 * its data so Action(id) can find it.
 */
#include "mainwindow/LogPane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/AppProfile.h"
#include "controls/ControlUtils.h"
#include "core/ControlServices.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/LogLines.h"
#include "mainwindow/LogView.h"
#include "mainwindow/QuorvaneDlg.h"
#include "mainwindow/SelectItem.h"

namespace {

// OpenLogSettings passes this value as the pointer-sized argument of the message that asks the
// main window to open the options.
constexpr int kOptionsEventLogPage = 5;
constexpr const char* kColumnsName = "LogViewGrid";
// The profile key under kSection that holds userSized_, the bitmask of columns the user has sized.
constexpr const char* kUserSizedKey = "LogViewGrid_UserSized";
// The entry's icon before the first column's text.
constexpr int kImageWidth = 18;

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

// ---------------------------------------------------------------- shared by both lists

const std::vector<QPixmap>& LogImages() {
    // The list is built once, on the first call, and both log lists share it, so the pointer that
    // FillItemInfo stores in info.imageList stays valid.
    static const std::vector<QPixmap> images = MakeFallbackGridIcons();
    return images;
}

void SetLogCellColours(QuickListItemInfo& info, GridColor background) {
    info.bkColor = background;
    info.selTextColor = kLogSelectedText;
    info.selBkColor = kLogSelectedBack;
    info.selBkColorNoFocus = kLogSelectedBackNoFocus;
}

// Columns are inserted in the given order. FitHeaderToTexts sizes them to their widest sample plus
// the image width, and LoadHeaderWidths then applies the widths kept under section/LogViewGrid.
void SetUpLogList(CQuickList& list, GridColor background, const std::vector<LogColumn>& columns, const char* section) {
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.SetBkColor(background);
    std::vector<QString> widest;
    for (size_t i = 0; i < columns.size(); ++i) {
        list.InsertColumn(static_cast<int>(i), columns[i].caption, columns[i].width, 0);
        widest.push_back(QString::fromUtf8(columns[i].widest));
    }
    // Header clicks do nothing, so rows keep the order of the list's own storage and are never
    // sorted.
    list.horizontalHeader()->setSectionsClickable(false);
    FitHeaderToTexts(list.horizontalHeader(), widest, kImageWidth);
    LoadHeaderWidths(list.horizontalHeader(), section, kColumnsName);
}

// ---------------------------------------------------------------- copy

std::string ListSelectionText(CQuickList& list) {
    // The rows are sorted so the copied text follows display order, not the order of selection.
    // Selecting row 5 and then row 2 copies row 2 first.
    std::vector<int> rows;
    if (QItemSelectionModel* selection = list.selectionModel())
        for (const QModelIndex& index : selection->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    const int columns = list.model() ? list.model()->columnCount() : 0;
    std::string text;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r != 0)
            text += "\r\n";
        // Every cell gets a trailing blank, the last one too, so a row with cells "a" and "b"
        // becomes "a b ". CRLF goes only between rows.
        for (int c = 0; c < columns; ++c) text += list.GetItemInfo(rows[r], c, nullptr).text.toStdString() + " ";
    }
    return text;
}

void CopyListSelectionToClipboard(CQuickList& list) {
    const std::string text = ListSelectionText(list);
    // With no rows selected the text is empty, and the clipboard is left untouched.
    if (!text.empty())
        QApplication::clipboard()->setText(QString::fromStdString(text));
}

// ---------------------------------------------------------------- the list

CLogViewListGtrl::CLogViewListGtrl(QWidget* parent) : CQuickList(parent) {
    setObjectName("1249");
    SetUpLogList(*this, kLogBackground,
                 {{"Message", 300, ""},
                  {"Auction #", 85, kLogItemSample},
                  {"Local Time", 130, kLogTimeSample},
                  {"eBay Time", 120, kLogTimeSample},
                  {"", 120, "res=000 (00.00 sec.) TID00"}},
                 kSection);

    userSized_ = qv::AppProfile::GetInt(kSection, kUserSizedKey, 0);
    // sectionResized also fires for programmatic resizes. fitting_ is set around OnItem's fitting,
    // so only other resizes count as the user's. This connection is made after SetUpLogList, so
    // the setup's own resizes are not recorded. The column < 30 check keeps the shift inside an
    // int, and a drag of column 1 sets bit 2.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (!fitting_ && column < 30)
            userSized_ |= 1 << column;
    });

    menu_ = new QMenu(this);
    menu_->setObjectName("menuLog");
    // Rows with id 0 become separators. A null run appears only on Copy, which calls the shared
    // clipboard helper instead of a member.
    const struct {
        int id;
        const char* name;
        const char* text;
        void (CLogViewListGtrl::*run)();
    } rows[] = {
        {ID_LOG_CLEAR_LIST, "actionLogClearList", "Clear &list", &CLogViewListGtrl::ClearList},
        {ID_LOG_COPY, "actionLogCopy", "&Copy", nullptr},
        {ID_LOG_VIEW_AUCTION_LOG, "actionLogViewAuctionLog", "View auction log", &CLogViewListGtrl::ViewAuctionLog},
        {ID_LOG_VIEW_FULL_LOG, "actionLogViewFullLog", "View full log", &CLogViewListGtrl::ViewFullLog},
        {0, nullptr, nullptr, nullptr},
        {ID_LOG_SETTINGS, "actionLogSettings", "Log &settings", &CLogViewListGtrl::OpenLogSettings},
        {0, nullptr, nullptr, nullptr},
        {ID_LOG_AUTO_SCROLL, "actionLogAutoScroll", "&Auto scroll", &CLogViewListGtrl::AutoScroll},
    };
    for (const auto& row : rows) {
        if (row.id == 0) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(Text(row.text));
        action->setObjectName(row.name);
        // Action(id) finds the action through this data value.
        action->setData(row.id);
        if (row.run)
            connect(action, &QAction::triggered, this, [this, run = row.run] { (this->*run)(); });
        else
            connect(action, &QAction::triggered, this, [this] { CopyListSelectionToClipboard(*this); });
    }
    // The enabled state is worked out again each time the menu opens, because the selection can
    // change between openings.
    connect(menu_, &QMenu::aboutToShow, this,
            [this] { Action(ID_LOG_VIEW_AUCTION_LOG)->setEnabled(CanViewAuctionLog()); });
}

CLogViewListGtrl::~CLogViewListGtrl() {
    SaveHeaderWidths(horizontalHeader(), kSection, kColumnsName);
    qv::AppProfile::WriteInt(kSection, kUserSizedKey, userSized_);
}

// This is a linear search by the id stored in the data. Separators carry no data, so toInt() gives
// 0 for them, and no command id is 0. Returns nullptr when no action matches.
QAction* CLogViewListGtrl::Action(int id) const {
    for (QAction* action : menu_->actions())
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}

void CLogViewListGtrl::OnItem(CLogItem* entry) {
    if (!entry)
        return;
    CManagerLog* log = GetManagerLog();
    // Without a log manager, the entry goes straight to the wrapper below, whose deleter does
    // nothing, so entries_ never deletes it.
    std::shared_ptr<CLogItem> shared = log ? log->TakeAnnounced(entry) : nullptr;
    // An entry the log did not announce belongs to whoever handed it over.
    if (!shared)
        shared = std::shared_ptr<CLogItem>(entry, [](CLogItem*) {});
    // The message and the item number show whole: their columns grow to each
    // new line. A column the user has sized keeps its width, even below its caption's.
    fitting_ = true;
    FitHeaderToTexts(horizontalHeader(),
                     {QString::fromUtf8(shared->text), QString::fromUtf8(shared->itemNumber)}, kImageWidth,
                     static_cast<unsigned>(userSized_));
    // The flag is cleared right after fitting, so any later resize is recorded as the user's.
    fitting_ = false;
    entries_.push_back(std::move(shared));
    // Rows are dropped in batches, not one per new line. With K kept entries, the trim starts at
    // size K+501 and drops 501 rows back to K. DropOldestRows sets the item count and the scroll
    // position itself, so the code returns early.
    if (entries_.size() > CManagerLog::kKeptEntries + kDropStep) {
        DropOldestRows(entries_.size() - CManagerLog::kKeptEntries);
        return;
    }
    GrowItemCount(static_cast<int>(entries_.size()));
    // Without focus the list follows the newest line. With focus the user's scroll position stays
    // put.
    if (!hasFocus())
        scrollToBottom();
}

void CLogViewListGtrl::DropOldestRows(size_t count) {
    // The selection and scroll value are read before the erase, because the erase shifts every row
    // up by count.
    const int first = GetFirstSelectedItem();
    const int top = verticalScrollBar()->value();
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count));
    SetItemCount(static_cast<int>(entries_.size()));
    // The first selected row is selected again at its new index, so row 700 with count 501 becomes
    // row 199. A row that was dropped leaves nothing to select again.
    if (first >= static_cast<int>(count))
        SelectOnlyItem(first - static_cast<int>(count));
    if (hasFocus())
        verticalScrollBar()->setValue(std::max(0, top - static_cast<int>(count)));
    else
        scrollToBottom();
}

// These are raw pointers in display order. Each stays valid only while entries_ still holds its
// entry.
std::vector<CLogItem*> CLogViewListGtrl::Entries() const {
    std::vector<CLogItem*> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.get());
    return out;
}

void CLogViewListGtrl::OnStatus(CLogItem* entry) {
    // The search starts at the newest end. An entry that is no longer listed, because it was
    // cleared or dropped, is ignored. All five columns of the match are redrawn.
    for (size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].get() == entry) {
            for (int c = 0; c < 5; ++c) RedrawCell(static_cast<int>(i), c);
            return;
        }
    }
}

QuickListItemInfo& CLogViewListGtrl::FillItemInfo(QuickListItemInfo& info, int row, int column,
                                                  const QuickListHit*) {
    // Rows outside entries_ return info unchanged, without the log colours.
    if (row < 0 || row >= static_cast<int>(entries_.size()))
        return info;
    const CLogItem& e = *entries_[row];
    switch (column) {
        case 0:
            info.text = QString::fromUtf8(e.text);
            info.image = e.icon;
            // Only the first column shows the entry's icon, taken from the shared image list.
            info.imageList = &LogImages();
            break;
        case 1:
            info.text = QString::fromUtf8(e.itemNumber);
            break;
        case 2:
            info.text = QString::fromStdString(FormatLogTime(e.localTime));
            break;
        case 3:
            info.text = QString::fromStdString(FormatLogTime(e.ebayTime));
            break;
        case 4:
            info.text = QString::fromUtf8(e.status);
            break;
        default:
            break;
    }
    // The colours are set for every valid row, whatever the column.
    SetLogCellColours(info, kLogBackground);
    return info;
}

std::vector<int> CLogViewListGtrl::SelectedRows() const {
    std::vector<int> rows;
    // Unlike ListSelectionText, this assumes selectionModel() is not null.
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool CLogViewListGtrl::CanViewAuctionLog() {
    const std::vector<int> rows = SelectedRows();
    // True only for exactly one selected row that lies inside entries_ and whose item number
    // starts with a nonzero character.
    return rows.size() == 1 && rows[0] < static_cast<int>(entries_.size()) && entries_[rows[0]]->itemNumber[0];
}

void CLogViewListGtrl::ClearList() {
    // Only the pane's shares of the entries are released here.
    entries_.clear();
    SetItemCount(0);
}

void CLogViewListGtrl::AutoScroll() {
    scrollToBottom();
}

void CLogViewListGtrl::ViewAuctionLog() {
    // The check is repeated because this public command can run without the menu's aboutToShow
    // check.
    if (!CanViewAuctionLog())
        return;
    // The number is copied before either the hook or the dialog runs.
    const std::string number = entries_[SelectedRows().front()]->itemNumber;
    if (openAuctionLog) {
        openAuctionLog(number);
        return;
    }
    // The modal dialog blocks until it is closed and shows only this number's lines.
    CDlgLogView view(number, window());
    view.exec();
}

void CLogViewListGtrl::ViewFullLog() {
    CManagerLog* log = GetManagerLog();
    if (!log)
        return;
    std::string path, message;
    // Messages go to the showMessage hook when one is set, and otherwise to a warning box.
    auto tell = [this](const QString& text) {
        if (showMessage)
            showMessage(text);
        else
            QMessageBox::warning(window(), "Quorvane", text);
    };
    // PrepareFullLogView rewrites the view file from the old and current log files. When it fails,
    // its message is shown and nothing is opened.
    if (!PrepareFullLogView(log->LogPath(), &path, &message)) {
        tell(QString::fromStdString(message));
        return;
    }
    // The file opens through the openFile hook when one is set, and otherwise in the desktop's
    // default application. Either way, a failure shows a message naming the path.
    const bool opened =
        openFile ? openFile(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    if (!opened)
        tell(QString("Unable to open file : %1 .").arg(QString::fromStdString(path)));
}

void CLogViewListGtrl::OpenLogSettings() {
    // Nothing is posted until SetWindows has supplied a main target.
    if (main_)
        ::PostStrMessage(main_, UIK_OPEN_OPTIONS, reinterpret_cast<void*>(intptr_t{kOptionsEventLogPage}), 0);
}

void CLogViewListGtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    // Rows outside entries_ and rows whose item number starts with a zero character are ignored.
    if (row < 0 || row >= static_cast<int>(entries_.size()) || !entries_[row]->itemNumber[0])
        return;
    // The grid selection is asked for at a point 10 pixels right of and below the cursor, in
    // global coordinates.
    const QPoint at = event->globalPosition().toPoint() + QPoint(10, 10);
    SelectItemInGrid(at.x(), at.y(), entries_[row]->itemNumber, 0, true);
}

void CLogViewListGtrl::contextMenuEvent(QContextMenuEvent* event) {
    menu_->popup(event->globalPos());
}

// ---------------------------------------------------------------- the pane

CDlgLog::CDlgLog(QWidget* parent) : CResDialog(IDD, parent) {
    setObjectName("logPane");
    // Qt::Widget makes the pane a child widget rather than a window of its own. The zero margins
    // let the list fill it.
    setWindowFlags(Qt::Widget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new CLogViewListGtrl(this);
    layout->addWidget(list_);
}

// Both are only stored by the list. main_ is where OpenLogSettings posts its message.
void CDlgLog::SetOwners(QWidget* second, qv::MessageTarget* main) {
    list_->SetWindows(second, main);
}

// Only MSG_PANE_NOTIFY is handled here. lParam carries the CLogItem pointer and wParam the kind.
// Returns 1 when handled and 0 for an unknown kind.
qv::LRESULT CDlgLog::OnWindowMessage(const qv::Message& message) {
    if (message.msg != MSG_PANE_NOTIFY)
        return CResDialog::OnWindowMessage(message);
    auto* entry = reinterpret_cast<CLogItem*>(message.lParam);
    switch (static_cast<int>(message.wParam)) {
        case PN_ITEM:
            list_->OnItem(entry);
            return 1;
        case PN_STATUS:
            list_->OnStatus(entry);
            return 1;
        default:
            return 0;
    }
}
