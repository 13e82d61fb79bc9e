// The auction grid's commands: the grid command message, the context menu,
// the keyboard table, opening and clicking cells, the header menus, deleting
// and restoring, refreshing, status, page opening, copying and the bug-report
// flow.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "controls/ReportGridCore.h"
#include "core/AuctionItem.h"
#include "controls/GridTooltip.h"
#include "core/EbayPages.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/ItemRecords.h"
#include "core/MainWindowServices.h"
#include "core/QVArray.h"
#include "core/SelectionMenus.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgCustomShipping.h"
#include "dialogs/DlgFlags.h"
#include "dialogs/DlgItemNotes.h"
#include "dialogs/GridColumnsOpener.h"
#include "dialogs/ItemDialogLogic.h"
#include "engine/EngineEnvironment.h"
#include "engine/ImportRun.h"
#include "engine/ManagerAlerts.h"
#include "engine/ManagerAuctions.h"
#include "engine/RequestTypes.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnSet.h"
#include "mainwindow/DlgWarrning.h"
#include "mainwindow/GridColumns.h"
#include "mainwindow/GridCommandLogic.h"
#include "dialogs/GroupDialogsHost.h"

namespace {

// The message code sent to the main window for a new bid group; a nonzero answer is the created
// group's id.
constexpr int UIK_NEW_GROUP = 23;
// The grid's mark on the messages and requests it sends.
constexpr int kGridUser = 0x10000;
// The user mark passed to the manager when deleting and when conditional bids are re-evaluated.
constexpr int kManagerUser = 0x100000;
// The user mark on refresh and watch-list requests the grid queues.
constexpr int kRefreshUser = 128;
constexpr int kWatchListPriority = 80;
// Goes into the runtime flags of each auction in a bug report before its refresh is queued.
constexpr int kRuntimeBugReport = RF_SAVE_PAGES;
// The itemFlags bit cleared when a status is set by hand.
constexpr int kHighBidderUnknown = 2;
constexpr const char* kBugReportNotice = "Auction(s) refreshing please wait ...";

// Menu and command ids of the grid.
enum GridMenuId : int {
    ID_NO_BID_GROUP = 1537,
    ID_NEW_BID_GROUP = 1343,
    ID_OPEN_PAGES = 1524,
    ID_OPEN_BID_HISTORY = 1525,
    ID_SEND_WATCH_LIST = 2524,
    ID_SELLER_ITEMS = 1529,
    ID_ASK_SELLER = 2515,
    ID_BLOCK_SELLER = 1345,
    ID_NOTES = 1526,
    ID_FLAG = 1334,
    ID_CUSTOM_SHIPPING = 1342,
    ID_SELECT_ALL = 1336,
    ID_STATUS_WON = 1391,
    ID_STATUS_LOST = 1392,
    ID_STATUS_CLOSED = 1389,
    ID_STATUS_OPEN = 1393,
    ID_BUG_REPORT = 1388,
    ID_LOG_HISTORY = 1356,
    ID_DELETE_ITEMS = 1125,
    // One id per column, 400 plus the column id, so the 30 ids match kGridColumnCount.
    ID_COLUMN_FIRST = 400,
    ID_COLUMN_LAST = 429,
    ID_SORT_SELLER_NAME = 500,
    ID_SORT_SELLER_LAST = 502,
    ID_SORT_VALUE = 520,
    ID_SORT_CURRENCY_VALUE = 521,
    ID_COLUMN_MORE = 777,
    ID_COLUMN_BOLD = 779,
    // OnMenuCommand reads 32868-33008 as view commands. Ids below 32968 select view n, ids from
    // there on refresh view n, with n counted from each range's first id.
    ID_SELECT_ONLY_FIRST = 32868,
    ID_REFRESH_ONLY_FIRST = 32968,
    ID_REFRESH_ONLY_LAST = 33008,
};

// A context-menu row: id 0 is a separator and -1 the status popup, and name becomes the action's
// object name.
struct MenuRow {
    int id;
    const char* text;
    const char* name;
};

// Menu 132 after its "Add to bid group" popup, in order; 0 is a separator.
const MenuRow kItemMenu[] = {
    {ID_OPEN_PAGES, "&Open auction page(s)\tF4", "actionGridOpenPages"},
    {ID_OPEN_BID_HISTORY, "Open auction's bid &history page(s)", "actionGridBidHistory"},
    {CMD_LEAVE_FEEDBACK, "Leave &feedback(s)", "actionGridFeedback"},
    {ID_SEND_WATCH_LIST, "Send auction(s) to My eBay Watch list", "actionGridWatchList"},
    {ID_SELLER_ITEMS, "&View seller's other items", "actionGridSellerItems"},
    {ID_ASK_SELLER, "Ask seller a &question", "actionGridAskSeller"},
    {ID_BLOCK_SELLER, "Block &seller(s)", "actionGridBlockSeller"},
    {0, nullptr, nullptr},
    {ID_NOTES, "&Note\tF2", "actionGridNotes"},
    {ID_FLAG, "&Flag \tCtrl+K", "actionGridFlag"},
    {ID_CUSTOM_SHIPPING, "Custom shipping", "actionGridCustomShipping"},
    {CMD_COPY_ITEM_NUMBERS, "Copy item number(s)\tCtrl+C", "actionGridCopy"},
    {ID_SELECT_ALL, "Select All\tCtrl+A", "actionGridSelectAll"},
    {-1, "Set Auction Status", nullptr},
    {ID_BUG_REPORT, "Email auction(s) bug report", "actionGridBugReport"},
    {ID_LOG_HISTORY, "View log history", "actionGridLogHistory"},
    {0, nullptr, nullptr},
    {ID_DELETE_ITEMS, "&Delete item(s)\tDel", "actionGridDelete"},
    {CMD_BID_ON_AUCTIONS, "&Bid on auction(s)\tEnter", "actionGridBid"},
    {CMD_BID_MINIMUM, "Bid &minimum\tCtrl+M", "actionGridBidMinimum"},
    {CMD_CANCEL_PENDING_BIDS, "&Cancel pending bid(s)", "actionGridCancelPending"},
    {CMD_REFRESH_ITEMS, "&Refresh item(s) (CTRL+F5)\tF5", "actionGridRefresh"},
};

const MenuRow kStatusMenu[] = {
    {ID_STATUS_WON, "Won", "actionGridStatusWon"},
    {ID_STATUS_LOST, "Lost", "actionGridStatusLost"},
    {ID_STATUS_CLOSED, "Closed", "actionGridStatusClosed"},
    {ID_STATUS_OPEN, "Open", "actionGridStatusOpen"},
};

// Gives each menu action a stable object name. Bid-group commands are numbered by group, so the
// base plus 7 gives "actionGridGroup7". Table rows use their own names, and separator and popup
// rows have none, so anything else falls back to "actionGrid" plus the id.
QString ActionName(int id) {
    if (id == ID_NO_BID_GROUP)
        return QStringLiteral("actionGridNoBidGroup");
    if (id == ID_NEW_BID_GROUP)
        return QStringLiteral("actionGridNewBidGroup");
    if (id > kBidGroupCommandBase && id < kBidGroupCommandBase + 0x1000)
        return QStringLiteral("actionGridGroup%1").arg(id - kBidGroupCommandBase);
    for (const MenuRow& row : kItemMenu)
        if (row.id == id && row.name)
            return QString::fromUtf8(row.name);
    for (const MenuRow& row : kStatusMenu)
        if (row.id == id)
            return QString::fromUtf8(row.name);
    return QStringLiteral("actionGrid%1").arg(id);
}

// Every element is taken to be an auction; nothing is checked.
std::vector<CAuctionItem*> ToVector(const CQVArray& list) {
    std::vector<CAuctionItem*> out;
    out.reserve(list.GetSize());
    for (CObject* o : list) out.push_back(static_cast<CAuctionItem*>(o));
    return out;
}

void FillArray(CQVArray& out, const std::vector<CAuctionItem*>& list) {
    for (CAuctionItem* a : list) out.Add(a);
}

// Reads the keyboard's state at the moment of the call, not the modifiers of any event.
bool ShiftHeld() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

bool CtrlHeld() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

// Seconds until the auction's end: eBay time when known, else the computer's.
long long SecondsLeft(const CAuctionItem& a) {
    // A successful call (0) or any nonzero span gives eBay's figure; only a failed call that left
    // span at 0 falls back to the local clock.
    int64_t span = 0;
    if (TheEbayTime().GetTimeLeft(a.endTime, span) == 0 || span != 0)
        return span;
    return a.endTime - CTime::GetCurrentTime();
}

// Builds the Qt menu from the model, recursing into popups. Each action carries its command id as
// data and sends it to OnMenuCommand when triggered.
void AddQMenuEntries(QMenu* menu, const MenuModel& model, CAuctionListGtrl* grid) {
    for (const MenuEntry& e : model.entries) {
        if (e.separator) {
            menu->addSeparator();
        } else if (e.popup) {
            QMenu* sub = menu->addMenu(QString::fromStdString(e.text));
            AddQMenuEntries(sub, *e.popup, grid);
        } else {
            QAction* action = menu->addAction(QString::fromStdString(e.text));
            action->setObjectName(ActionName(e.command));
            action->setData(e.command);
            action->setEnabled(e.enabled);
            const int id = e.command;
            QObject::connect(action, &QAction::triggered, grid, [grid, id] { grid->OnMenuCommand(id); });
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::vector<CAuctionItem*> CAuctionListGtrl::Selected() {
    // The selection as a vector, in the order GetSelectedAuctions fills it.
    CQVArray selected;
    GetSelectedAuctions(selected);
    return ToVector(selected);
}

// Arrays that carry row keys are redrawn by those rows. Arrays built with plain Add have none and
// are redrawn by auction.
void CAuctionListGtrl::RedrawList(const CQVArray& list) {
    if (!list.Keys().empty()) {
        std::vector<int> rows(list.Keys().begin(), list.Keys().end());
        RedrawItems(rows);
    } else {
        RedrawAuctions(ToVector(list));
    }
}

// ---------------------------------------------------------------- the message

qv::LRESULT CAuctionListGtrl::OnGridCommand(int code, qv::LPARAM lParam) {
    // List codes read lParam as a CQVArray pointer, GC_SELECT_ITEM and GC_REDRAW_ITEM read it as
    // an auction, and the refresh, view and visibility codes read it as a number. Unknown codes
    // return 0.
    const auto* list = reinterpret_cast<const CQVArray*>(lParam);
    switch (code) {
        case GC_REDRAW_ITEMS:
        case GC_REDRAW_QUEUED:
            if (list)
                RedrawList(*list);
            return 1;
        case GC_REMOVE_ITEMS:
            if (!list)
                return 1;
            RemoveAuctions(ToVector(*list));
            // An open dialog still works on some of them: they are freed at a later purge.
            for (CObject* o : *list)
                if (itemdlg::IsHeldByDialog(static_cast<CAuctionItem*>(o)))
                    return 0;
            return 1;
        case GC_SELECT_ITEM:
            SelectRowOfItem(reinterpret_cast<const CAuctionItem*>(lParam));
            return 0;
        case GC_LOG_TO_PANE:
            // Forwards the lParam pointer to the alert window as a log line. Nothing happens
            // without the alerts manager, its window or a non-null lParam.
            if (CManagerAlerts* alerts = GetManagerAlerts(); alerts && alerts->AlertWindow() && lParam) {
                STR_MESSAGE record;
                SendStrMessage(&record, alerts->AlertWindow(), UIK_LOG_LINE, reinterpret_cast<void*>(lParam), 0);
            }
            return 0;
        case GC_REDRAW_ITEM:
            RedrawAuction(reinterpret_cast<const CAuctionItem*>(lParam));
            return 1;
        case GC_DELETE_SELECTED:
            // Deletes the selection, with Shift read from the keyboard at this moment.
            return DeleteItems(-1, false) ? 1 : 0;
        case GC_REFRESH_SELECTED:
            RefreshItems(false, false, static_cast<int>(lParam));
            return 0;
        case GC_COUNTDOWN_TICK:
            CountdownTick();
            return 0;
        // Keeps the first selected row on screen after the picture view is switched.
        case GC_SET_PICTURE_VIEW:
            SetPictureViewMode(lParam != 0);
            if (GetFirstSelectedItem() >= 0)
                EnsureVisible(GetFirstSelectedItem(), false);
            return 0;
        case GC_SET_VIEW:
            ApplyColumnSet(static_cast<int>(lParam), false);
            return 0;
        case GC_GET_SELECTED:
            // Fills the caller's array and returns what GetSelectedAuctions returns; a null lParam
            // gives 0.
            return lParam ? GetSelectedAuctions(*reinterpret_cast<CQVArray*>(lParam)) : 0;
        case GC_CANCEL_PENDING:
            return list ? CancelPending(*list) : 0;
        case GC_SEND_BUG_REPORT:
            SendBugReport();
            return 0;
        case GC_RELOAD_VIEW:
            ApplyViewFilter(filter_);
            return 0;
        case GC_DELETED_ACTION:
            // Nonzero removes everything; zero restores the selected deleted auctions.
            if (lParam)
                RemoveAll();
            else
                RestoreDeleted(-1);
            return 0;
        case GC_ENSURE_VISIBLE: {
            // -1 means the first selected row; posted by OpenPages when the internal browser is
            // used.
            const int row = lParam == -1 ? GetFirstSelectedItem() : static_cast<int>(lParam);
            if (row >= 0)
                EnsureVisible(row, false);
            return 0;
        }
        case GC_FLAGS_DIALOG:
            ShowFlagsDialog(-1);
            return 0;
        case GC_OPEN_BID_PAGE:
            OpenPages(EBAY_PAGE_ITEM_TITLE);
            return 0;
        case GC_CANCEL_PENDING_SELECTED:
            CancelPendingSelected();
            return 0;
        case GC_NOTES_DIALOG:
            ShowNotesDialog();
            return 0;
        case GC_REFRESH_SHOWN:
            RefreshItems(false, true, static_cast<int>(lParam));
            return 0;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- context menu

QMenu* CAuctionListGtrl::CreateItemMenu(QWidget* parent) {
    // Returns null when nothing is selected; otherwise the caller owns the menu. The bid-group
    // popup starts with No and New bid group, and UpdateItemMenu gets the model, the selection and
    // the group manager under the items lock.
    CAuctionArray summary;
    GetSelectedAuctions(summary);
    if (summary.IsEmpty())
        return nullptr;
    MenuModel model;
    auto groups = std::make_shared<MenuModel>();
    groups->Append("No bid group", ID_NO_BID_GROUP);
    groups->Append("New bid group", ID_NEW_BID_GROUP);
    // The same entry the table's separator rows add.
    groups->entries.push_back(MenuEntry{"", 0, true, true, nullptr});
    model.AppendPopup("Add to bid group", groups);
    for (const MenuRow& row : kItemMenu) {
        if (row.id == 0) {
            model.entries.push_back(MenuEntry{"", 0, true, true, nullptr});
        } else if (row.id == -1) {
            auto status = std::make_shared<MenuModel>();
            for (const MenuRow& s : kStatusMenu) status->Append(s.text, s.id);
            model.AppendPopup(row.text, status);
        } else {
            model.Append(row.text, row.id);
        }
    }
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        UpdateItemMenu(model, summary, GetGroupManager());
    }
    auto* menu = new QMenu(parent);
    menu->setObjectName("menuGridItems");
    AddQMenuEntries(menu, model, this);
    return menu;
}

void CAuctionListGtrl::ShowItemMenu(const QPoint& globalPos) {
    // The menu is deleted once exec returns; any triggered command has run by then.
    std::unique_ptr<QMenu> menu(CreateItemMenu(this));
    if (menu)
        menu->exec(globalPos);
}

void CAuctionListGtrl::contextMenuEvent(QContextMenuEvent* event) {
    // The grid's tooltip is hidden before the menu opens.
    CQvToolTip::Hide();
    ShowItemMenu(event->globalPos());
    event->accept();
}

// Gives every selected auction the group, where 0 is no group. If the items lock cannot be taken,
// nothing changes and no save is noted.
void CAuctionListGtrl::SetSelectionGroup(int groupId) {
    const std::vector<CAuctionItem*> list = Selected();
    if (list.empty())
        return;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return;
        for (CAuctionItem* a : list) a->SetBidGroup(groupId, 0);
    }
    NoteUserChange();
    Refresh();
}

void CAuctionListGtrl::OnMenuCommand(int id) {
    // Id ranges are checked before the switch: bid groups, then column toggles, then view select
    // and refresh.
    if (id >= kBidGroupCommandBase && id < kBidGroupCommandBase + 0x1000) {
        SetSelectionGroup(id - kBidGroupCommandBase);
        return;
    }
    if (id >= ID_COLUMN_FIRST && id <= ID_COLUMN_LAST) {
        ToggleColumn(id - ID_COLUMN_FIRST);
        return;
    }
    // 32970 refreshes view 2. Select ids must stay below 32909, so 32910 (view 42) does nothing,
    // and so does any n past the end of viewsList_.
    if (id >= ID_SELECT_ONLY_FIRST && id <= ID_REFRESH_ONLY_LAST) {
        const bool refresh = id >= ID_REFRESH_ONLY_FIRST;
        const int n = id - (refresh ? ID_REFRESH_ONLY_FIRST : ID_SELECT_ONLY_FIRST);
        const std::vector<int>& views = viewsList_;
        if (n >= 0 && n < static_cast<int>(views.size()) && (refresh || id < 32909))
            SelectViewItems(views[n], refresh);
        return;
    }
    switch (id) {
        case ID_NO_BID_GROUP:
            SetSelectionGroup(0);
            return;
        case ID_NEW_BID_GROUP: {
            if (!mainWnd_)
                return;
            STR_MESSAGE record;
            // A synchronous message; 0 means no group was created.
            const int group = SendStrMessage(&record, mainWnd_, UIK_NEW_GROUP, nullptr, 0);
            if (group != 0)
                SetSelectionGroup(group);
            return;
        }
        case ID_OPEN_PAGES:
            OpenPages(EBAY_PAGE_ITEM);
            return;
        case ID_OPEN_BID_HISTORY:
            OpenPages(EBAY_PAGE_BIDS);
            return;
        case CMD_LEAVE_FEEDBACK: {
            const std::vector<CAuctionItem*> list = Selected();
            // Only the first selected auction's feedback page opens; its argument is 1 for a
            // single selection and 0 for several.
            if (!list.empty())
                OpenPageOf(list.front(), EBAY_PAGE_FEEDBACK, list.size() == 1 ? 1 : 0);
            return;
        }
        case ID_SEND_WATCH_LIST:
            // Queues one watch-list request per selected auction, and nothing without a manager or
            // a queue.
            if (manager_ && manager_->GetQueue())
                for (CAuctionItem* a : Selected())
                    manager_->GetQueue()->AddRequest(kRefreshUser, ADD_WATCH_LIST, a, MessageTarget(),
                                                     kWatchListPriority, 0, 0, 0, 0, {});
            return;
        case ID_SELLER_ITEMS:
            OpenPages(EBAY_PAGE_SELLER_ITEMS);
            return;
        case ID_ASK_SELLER:
            OpenPages(EBAY_PAGE_CONTACT_SELLER);
            return;
        case ID_BLOCK_SELLER: {
            std::vector<std::string> sellers;
            {
                // Seller names are copied under the items lock and added after it is released;
                // empty names are skipped.
                ScopedGlobalLock lock(LOCK_ITEMS);
                for (CAuctionItem* a : Selected()) sellers.push_back(a->seller.str());
            }
            for (const std::string& s : sellers)
                if (!s.empty())
                    TheGlobals().AddSeller(s);
            return;
        }
        case ID_NOTES:
            ShowNotesDialog();
            return;
        case ID_FLAG:
            ShowFlagsDialog(-1);
            return;
        case ID_CUSTOM_SHIPPING:
            ShowShippingDialog(CDlgCustomShipping::kShipping);
            return;
        case CMD_COPY_ITEM_NUMBERS:
            CopyItemNumbers();
            return;
        case ID_SELECT_ALL:
            SelectViewItems(VIEW_ALL, false);
            return;
        case ID_STATUS_WON:
            SetStatus(STATE_WON);
            return;
        case ID_STATUS_LOST:
            SetStatus(STATE_LOST);
            return;
        case ID_STATUS_CLOSED:
            SetStatus(STATE_CLOSED);
            return;
        case ID_STATUS_OPEN:
            SetStatus(STATE_OPEN);
            return;
        case ID_BUG_REPORT:
            // Ctrl gives mode 2 and otherwise mode 1, the mode the bug report's refresh is queued
            // with.
            StartBugReport(CtrlHeld() ? 2 : 1);
            return;
        case ID_LOG_HISTORY:
            if (logViewer_) {
                const std::vector<CAuctionItem*> list = Selected();
                if (!list.empty())
                    logViewer_(list);
            }
            return;
        case ID_DELETE_ITEMS:
            DeleteItems(-1, false);
            return;
        // All three bid commands open the item title page.
        case CMD_BID_ON_AUCTIONS:
        case CMD_BID_MINIMUM:
        case CMD_GRID_BID:
            OpenPages(EBAY_PAGE_ITEM_TITLE);
            return;
        case CMD_CANCEL_PENDING_BIDS:
            CancelPendingSelected();
            return;
        case CMD_REFRESH_ITEMS:
            RefreshItems(false, false, CtrlHeld() ? 2 : 1);
            return;
        case ID_COLUMN_BOLD:
            ToggleBoldColumn();
            return;
        case ID_COLUMN_MORE:
            ::OpenGridColumns(this);
            return;
        case ID_SORT_VALUE:
        case ID_SORT_CURRENCY_VALUE:
            // 520 gives mode 0 (value) and 521 mode 1 (currency and value). The marker always goes
            // on High Bid, whichever price column's menu was used.
            SetSortMode(COL_HIGH_BID, false, id - ID_SORT_VALUE);
            return;
        default:
            // 500-502 give seller sort modes 0-2.
            if (id >= ID_SORT_SELLER_NAME && id <= ID_SORT_SELLER_LAST)
                SetSortMode(COL_SELLER, true, id - ID_SORT_SELLER_NAME);
            return;
    }
}

// ---------------------------------------------------------------- keyboard

bool CAuctionListGtrl::HandleGridKey(int key, Qt::KeyboardModifiers modifiers, int digit) {
    // Returns true when the key was used. Ctrl+A and Ctrl+M/W work with no selection; every later
    // key needs one. Ctrl+C is tested before the digits, and the digits before Ctrl+E.
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (ctrl && key == Qt::Key_A) {
        SelectViewItems(VIEW_ALL, false);
        return true;
    }
    if (ctrl && (key == Qt::Key_M || key == Qt::Key_W)) {
        OpenPages(EBAY_PAGE_ITEM_TITLE);
        return true;
    }
    if (GetFirstSelectedItem() < 0)
        return true;  // nothing selected: the grid does not see the key either
    if (ctrl && key == Qt::Key_C) {
        CopyItemNumbers();
        return true;
    }
    // One flags dialog per preset, so Ctrl+Shift+3 opens it twice, first with preset 3, then 12.
    if (digit >= 0 && (ctrl || shift)) {
        for (int preset : gridcmd::FlagPresetsForDigit(digit, ctrl, shift)) ShowFlagsDialog(preset);
        return true;
    }
    if (ctrl && key == Qt::Key_E) {
        RefreshItems(true, false, 1);
        return true;
    }
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenPages(EBAY_PAGE_ITEM_TITLE);
            return true;
        case Qt::Key_Delete:
            // Shift makes the deletion permanent.
            DeleteItems(-1, false, shift);
            return true;
        case Qt::Key_F2:
            ShowNotesDialog();
            return true;
        case Qt::Key_F5:
            RefreshItems(false, false, ctrl ? 2 : 1);
            return true;
        default:
            return false;
    }
}

void CAuctionListGtrl::keyPressEvent(QKeyEvent* event) {
    // On X11 with Shift held, the digit comes from the scan code: 10 gives 1, 18 gives 9, and 19
    // wraps to 0.
    int digit = -1;
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
        digit = event->key() - Qt::Key_0;
    } else if ((event->modifiers() & Qt::ShiftModifier) && event->nativeScanCode() >= 10 &&
               event->nativeScanCode() <= 19 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Shift turns the digit row into symbols; the key's position still names the digit.
        digit = (event->nativeScanCode() - 9) % 10;
    }
    if (HandleGridKey(event->key(), event->modifiers(), digit)) {
        event->accept();
        return;
    }
    // Keys the grid commands do not use go to the base grid.
    CIGridWnd::keyPressEvent(event);
}

// ---------------------------------------------------------------- open and click

intptr_t CAuctionListGtrl::OnOpenItem(const ReportNotify& notify) {
    // State and group are read from the first selected auction under its read lock. The result is
    // 0 with no selection and 1 otherwise.
    const std::vector<CAuctionItem*> list = Selected();
    if (list.empty())
        return 0;
    int state, group;
    {
        AuctionReadLock lock(list.front());
        state = list.front()->state;
        group = list.front()->bidGroup;
    }
    const bool onImage = (notify.hitFlags & GHT_ONIMAGE) != 0;
    RunOpenAction(static_cast<int>(gridcmd::OpenActionFor(notify.subItem, onImage, state, group != 0)));
    return 1;
}

// Takes an int so callers can pass the enum cast to int; each action opens a page or a dialog for
// the selection.
void CAuctionListGtrl::RunOpenAction(int action) {
    using gridcmd::OpenAction;
    switch (static_cast<OpenAction>(action)) {
        case OpenAction::ItemPage:
            OpenPages(EBAY_PAGE_ITEM);
            break;
        case OpenAction::FlagDialog:
            ShowFlagsDialog(-1);
            break;
        case OpenAction::NotesDialog:
            ShowNotesDialog();
            break;
        case OpenAction::ShippingDialog:
            ShowShippingDialog(CDlgCustomShipping::kShipping);
            break;
        case OpenAction::ItemCostDialog:
            ShowShippingDialog(CDlgCustomShipping::kItemCost);
            break;
        case OpenAction::BidHistory:
            OpenPages(EBAY_PAGE_BIDS);
            break;
        case OpenAction::SellerItems:
            OpenPages(EBAY_PAGE_SELLER_ITEMS);
            break;
        case OpenAction::GroupDialog: {
            const std::vector<CAuctionItem*> list = Selected();
            if (!list.empty())
                OpenGroupOf(list.front());
            break;
        }
        case OpenAction::FeesPage:
            OpenPages(EBAY_PAGE_ACCOUNT_PRINT);
            break;
        case OpenAction::Nothing:
            break;
        case OpenAction::TitlePage:
            OpenPages(EBAY_PAGE_ITEM_TITLE);
            break;
    }
}

void CAuctionListGtrl::OpenGroupOf(CAuctionItem* auction) {
    int group;
    {
        AuctionReadLock lock(auction);
        group = auction->bidGroup;
    }
    // Without a group or a group-dialog host nothing opens; after an edit the grid is refreshed.
    if (group == 0 || !groupDialogs_)
        return;
    groupDialogs_->EditGroup(group, this);
    Refresh();
}

// A click on the Item # image opens the item page. A click on Flag swaps marks 0 and 1 for each
// selected auction and leaves other marks; clicks on other columns do nothing.
void CAuctionListGtrl::OnClickItem(const ReportNotify& notify) {
    CQVArray selected;
    if (GetSelectedAuctions(selected) == 0)
        return;
    if (notify.subItem == COL_ITEM_NUMBER && (notify.hitFlags & GHT_ONIMAGE)) {
        OpenPages(EBAY_PAGE_ITEM);
        return;
    }
    if (notify.subItem != COL_FLAG)
        return;
    std::vector<int> changed;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return;
        // Marks {0, 1, 3} become {1, 0, 3}, so two rows are recorded by their selection keys.
        for (int i = 0; i < selected.GetSize(); ++i) {
            auto* a = static_cast<CAuctionItem*>(selected.GetAt(i));
            const int mark = gridcmd::ToggledFlagMark(a->flagMark);
            if (mark != a->flagMark) {
                a->SetFlagMark(mark, 0);
                changed.push_back(selected.GetKeyAt(i));
            }
        }
    }
    // Rows are redrawn after the lock is released. A save is noted and the callback runs only when
    // some mark changed.
    for (int row : changed) RedrawItem(row, -2);
    if (changed.empty())
        return;
    NoteUserChange();
    if (flagsChanged_)
        flagsChanged_();
}

// ---------------------------------------------------------------- header menus

QMenu* CAuctionListGtrl::CreateColumnMenu(int subItem, QWidget* parent) {
    if (!columns_)
        return nullptr;
    // Remembered so that Bold column acts on the column whose header was clicked.
    menuColumn_ = subItem;
    auto* menu = new QMenu(parent);
    menu->setObjectName("menuGridColumns");
    auto add = [this, menu](int id, const QString& text, bool checked) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QStringLiteral("actionGridColumn%1").arg(id));
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    };
    const CHeaderItem* menuEntry = nullptr;
    for (const auto& entry : columns_->CurrentSet()) {
        // Picture has no row of its own here.
        if (entry->Id() == COL_PICTURE)
            continue;
        if (entry->Id() == subItem)
            menuEntry = entry.get();
        // Each action id is 400 plus the column id, which OnMenuCommand maps back to ToggleColumn.
        add(ID_COLUMN_FIRST + entry->Id(), QString::fromUtf8(entry->column->caption), entry->shown);
    }
    menu->addSeparator();
    // Bold column only appears when the clicked column has an entry in the current set other than
    // Picture.
    if (menuEntry)
        add(ID_COLUMN_BOLD, tr("Bold column"), menuEntry->bold);
    QAction* more = menu->addAction(tr("More.."));
    more->setObjectName("actionGridColumnMore");
    connect(more, &QAction::triggered, this, [this] { OnMenuCommand(ID_COLUMN_MORE); });
    return menu;
}

int CAuctionListGtrl::ShowColumnMenu(int subItem, int screenX, int screenY) {
    std::unique_ptr<QMenu> menu(CreateColumnMenu(subItem, this));
    if (menu)
        menu->exec(QPoint(screenX, screenY));
    return 0;
}

// My Bid, High Bid, Shipping and BuyItNow get the two price modes and Seller gets three, each
// ticked by the current mode. Any other column gets null, and ShowSortMenu then returns 0.
QMenu* CAuctionListGtrl::CreateSortMenu(int subItem, QWidget* parent) {
    struct Row {
        int id;
        const char* text;
        bool checked;
    };
    std::vector<Row> rows;
    if (subItem == COL_MY_BID || subItem == COL_HIGH_BID || subItem == COL_SHIPPING || subItem == COL_BUY_IT_NOW) {
        rows = {{ID_SORT_CURRENCY_VALUE, "Sort by Currency + Value", priceSortMode_ == 1},
                {ID_SORT_VALUE, "Sort by Value", priceSortMode_ == 0}};
    } else if (subItem == COL_SELLER) {
        rows = {{500, "Sort Sellers by Name", sellerSortMode_ == 0},
                {501, "Sort Sellers by Feedback Score", sellerSortMode_ == 1},
                {502, "Sort Sellers by Positive Feedback %", sellerSortMode_ == 2}};
    } else {
        return nullptr;
    }
    auto* menu = new QMenu(parent);
    menu->setObjectName("menuGridSort");
    for (const Row& row : rows) {
        QAction* action = menu->addAction(QString::fromUtf8(row.text));
        action->setObjectName(QStringLiteral("actionGridSort%1").arg(row.id));
        action->setCheckable(true);
        action->setChecked(row.checked);
        const int id = row.id;
        connect(action, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    }
    return menu;
}

int CAuctionListGtrl::ShowSortMenu(int subItem, int screenX, int screenY) {
    std::unique_ptr<QMenu> menu(CreateSortMenu(subItem, this));
    if (!menu)
        return 0;
    menu->exec(QPoint(screenX, screenY));
    return 1;
}

void CAuctionListGtrl::SetSortMode(int column, bool seller, int mode) {
    if (seller)
        sellerSortMode_ = mode;
    else
        priceSortMode_ = mode;
    // Puts the marker back on the column with the current sort direction, then stores the sort
    // settings.
    SetSortMarker(column, Core().SortAscending(), true);
    StoreSortSettings();
}

void CAuctionListGtrl::ToggleColumn(int column) {
    if (!columns_)
        return;
    CHeaderItem* entry = columns_->FindEntryInCurrentSet(column);
    // A column with no entry in the current set is always shown, never hidden.
    const bool show = !entry || !entry->shown;
    if (show) {
        // The header position is the count of shown entries ahead of it, with Picture counted only
        // in picture view. Picture shown, Item # shown, Flag hidden and Description shown ahead of
        // My Bid give 2 without picture view and 3 with it.
        int position = 0;
        if (entry) {
            for (const auto& e : columns_->CurrentSet()) {
                if (e.get() == entry)
                    break;
                if (e->shown && (e->Id() != COL_PICTURE || GetPictureView()))
                    ++position;
            }
        } else {
            // With no entry, the column goes after the last shown one, at width 80.
            position = static_cast<int>(Core().ShownSubItems().size());
        }
        ActivateSubItem(column, position, 0, false, entry ? entry->width : 80);
    } else {
        DeactivateSubItem(column, false);
    }
    if (entry)
        entry->shown = show;
    OnColumnsChanged();
    RecalcLayout();
    SetSettingsChanged(1, true);
}

void CAuctionListGtrl::ToggleBoldColumn() {
    if (!columns_)
        return;
    CHeaderItem* entry = columns_->FindEntryInCurrentSet(menuColumn_);
    if (!entry)
        return;
    entry->bold = !entry->bold;
    // The shared column entry is a separate object from the set entry, so it gets the same bold
    // value, as SetViewMode does.
    if (CHeaderItem* column = columns_->GetColumn(menuColumn_); column && column != entry)
        column->bold = entry->bold;
    Refresh();
    SetSettingsChanged(1, true);
}

// ---------------------------------------------------------------- deleting

bool CAuctionListGtrl::DeleteItems(int row, bool allShown) {
    // Shift is read from the keyboard at the time of the call.
    return DeleteItems(row, allShown, ShiftHeld());
}

// Deletes every shown auction, the selection (row -1) or one row, after a Yes to the question.
// Returns false when nothing was asked or the answer was not Yes, and true otherwise.
bool CAuctionListGtrl::DeleteItems(int row, bool allShown, bool shiftHeld) {
    CQVArray list;
    if (allShown) {
        for (CAuctionItem* a : shown_) list.Add(a);
    } else if (row == -1) {
        GetSelectedAuctions(list);
    } else if (CAuctionItem* a = AuctionAt(row)) {
        list.AddWithKey(row, a);
    }
    if (list.IsEmpty() || !manager_)
        return false;
    // Shift, or deleting from the Deleted view, makes it permanent.
    const bool permanent = shiftHeld || filter_.viewId == VIEW_DELETED;

    std::vector<std::pair<std::string, std::string>> lines;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        for (CObject* o : list) {
            auto* a = static_cast<CAuctionItem*>(o);
            lines.emplace_back(a->itemNumber.str(), a->title.str());
        }
    }
    const QString question = QString::fromStdString(gridcmd::DeleteQuestion(lines));
    if (ShowDialogMessage(this, question, DialogMessageKind::Question, QStringLiteral("Warning")) != QMessageBox::Yes)
        return false;

    int conditional = 0;
    if (!manager_->ConfirmDeleteConditional(list, &conditional))
        return true;  // the user kept the auctions other bids depend on
    // Conditional bids are re-evaluated only when the confirmation reported some.
    if (conditional)
        manager_->ReevaluateConditionalBids(kManagerUser);
    const std::vector<CAuctionItem*> gone = ToVector(list);
    // The lowest row among the deleted auctions, taken before they leave the lists.
    int firstRow = -1;
    for (CAuctionItem* a : gone) {
        const int r = RowOf(a);
        if (r >= 0 && (firstRow < 0 || r < firstRow))
            firstRow = r;
    }
    manager_->DeleteItems(kManagerUser, list, 1, 0, permanent, false);
    LockUpdate();
    // Both shown_ and view_ drop the deleted auctions before the row count is reset, so no row
    // keeps a pointer to them.
    const std::unordered_set<const CAuctionItem*> removed(gone.begin(), gone.end());
    std::erase_if(shown_, [&](CAuctionItem* a) { return removed.count(a) != 0; });
    std::erase_if(view_, [&](CAuctionItem* a) { return removed.count(a) != 0; });
    // Deleting rows 3-4 of 10 leaves 8 and selects row 3, the one that followed; deleting rows 8-9
    // selects row 7.
    const int next = gridcmd::RowAfterDelete(firstRow, static_cast<int>(shown_.size()));
    SetItemCount(static_cast<int>(shown_.size()), false);
    if (next >= 0)
        SetCurSel(next, true);
    UnlockUpdate();
    return true;
}

// Restores the selection (row -1) or one row, rebuilds the rows from the current filter, and
// returns how many auctions were asked for.
int CAuctionListGtrl::RestoreDeleted(int row) {
    CQVArray list;
    if (row == -1)
        GetSelectedAuctions(list);
    else if (CAuctionItem* a = AuctionAt(row))
        list.AddWithKey(row, a);
    if (list.IsEmpty() || !manager_)
        return 0;
    manager_->RestoreDeletedItems(list);
    ApplyViewFilter(filter_);
    return list.GetSize();
}

// ---------------------------------------------------------------- refreshing and status

void CAuctionListGtrl::RefreshItems(bool mark, bool allShown, int mode) {
    if (!manager_)
        return;
    // Either every shown auction or the selection; each auction is sorted into a batch under the
    // items lock.
    const std::vector<CAuctionItem*> list = allShown ? shown_ : Selected();
    CQVArray soon, normal;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        for (CAuctionItem* a : list) {
            const gridcmd::RefreshBatch batch =
                gridcmd::ClassifyRefresh(a->IsEndRecent(), a->requestState, a->state, allShown, SecondsLeft(*a));
            if (batch == gridcmd::RefreshBatch::Skip)
                continue;
            (batch == gridcmd::RefreshBatch::Soon ? soon : normal).Add(a);
            // Only auctions that are queued get the grid mark (Ctrl+E).
            if (mark)
                a->SetGridMark(1, 0);
        }
    }
    if (!soon.IsEmpty())
        manager_->QueueRefresh(kRefreshUser, soon, mode, 0, false, 0, gridcmd::kSoonPriority);
    if (!normal.IsEmpty())
        manager_->QueueRefresh(kRefreshUser, normal, mode, 0, false, 0, gridcmd::kNormalPriority);
}

void CAuctionListGtrl::SetStatus(int state) {
    CQVArray list;
    if (GetSelectedAuctions(list) == 0)
        return;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return;
        for (CObject* o : list) {
            auto* a = static_cast<CAuctionItem*>(o);
            // A closed-bit state on an auction with a null or far end time gets the current time
            // as its end.
            if ((state & STATE_BIT_CLOSED) &&
                (a->endTime == AuctionNullTime() || a->endTime == AuctionFarTime()))
                a->endTime = CTime::GetCurrentTime();
            // Open pushes both end times far out.
            if (state == STATE_OPEN) {
                a->endTime = AuctionFarTime();
                a->secondEndTime = AuctionFarTime();
            }
            a->SetState(state, 0, false);
            a->itemFlags &= ~kHighBidderUnknown;
        }
    }
    NoteUserChange();
    RedrawList(list);
}

void CAuctionListGtrl::NoteUserChange() {
    if (manager_)
        manager_->PendingSave().NoteChange();
}

void CAuctionListGtrl::CancelPendingSelected() {
    CQVArray list;
    if (GetSelectedAuctions(list) > 0)
        CancelPending(list);
}

// Returns the manager's result, or 0 without a manager; the rows are redrawn either way.
int CAuctionListGtrl::CancelPending(const CQVArray& list) {
    if (!manager_)
        return 0;
    const int result = manager_->CancelPendingBids(kGridUser, list, true, 0, false, false, nullptr);
    if (!list.IsEmpty())
        RedrawList(list);
    return result;
}

// ---------------------------------------------------------------- pages and clipboard

void CAuctionListGtrl::OpenPageOf(CAuctionItem* auction, int kind, int argument) {
    // The address is built under the auction's read lock. The page hook, when set, takes
    // precedence over OpenUrl.
    std::string address;
    {
        AuctionReadLock lock(auction);
        TheGlobals().BuildEbayUrl(kind, address, auction, argument);
    }
    // Only eBay's own pages leave the program.
    if (address.empty() || !IsEbayPageAddress(address))
        return;
    if (pageOpener_)
        pageOpener_(address);
    else
        OpenUrl(address, 5, false, true);
}

void CAuctionListGtrl::OpenPages(int kind) {
    CQVArray list;
    // Seller pages gather their auctions through CollectSelectedItems under the items lock; every
    // other kind takes the selection.
    if (kind == EBAY_PAGE_SELLER_ITEMS) {
        ScopedGlobalLock lock(LOCK_ITEMS);
        CollectSelectedItems(Selected(), list, true);
    } else {
        GetSelectedAuctions(list);
    }
    if (list.IsEmpty())
        return;
    // Several pages always ask for a new window (1); a single page follows the openInNewPage
    // setting.
    const int newWindow = list.GetSize() > 1 ? 1 : TheGlobals().openInNewPage.load();
    for (CObject* o : list) OpenPageOf(static_cast<CAuctionItem*>(o), kind, newWindow);
    // Posted rather than called, so the first selected row is scrolled into view after the pages
    // are opened.
    if (TheGlobals().useIntBrowser)
        MessageTarget()->PostMessage(MSG_GRID_COMMAND, GC_ENSURE_VISIBLE, GetFirstSelectedItem());
}

// Puts the selected item numbers on the clipboard, one per line; an empty selection leaves the
// clipboard alone.
void CAuctionListGtrl::CopyItemNumbers() {
    std::vector<std::string> numbers;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        for (CAuctionItem* a : Selected()) numbers.push_back(a->itemNumber.str());
    }
    if (numbers.empty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    clipboard->setText(QString::fromStdString(gridcmd::JoinItemNumbers(numbers)));
}

// Matches the view only against the shown auctions. The refresh variant queues the matches at mode
// 1 and Normal priority.
void CAuctionListGtrl::SelectViewItems(int viewId, bool refresh) {
    if (!manager_)
        return;
    // The selection is cleared for both variants, so a refresh leaves nothing selected.
    ClearSelection();
    CQVArray source, matched;
    for (CAuctionItem* a : shown_) source.Add(a);
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        manager_->SelectItems(matched, viewId, 0, 0, &source, false, nullptr, nullptr);
    }
    if (refresh) {
        if (!matched.IsEmpty())
            manager_->QueueRefresh(kRefreshUser, matched, 1, 0, false, 0, gridcmd::kNormalPriority);
        return;
    }
    if (shown_.empty())
        return;
    // VIEW_ALL, or a match of every shown auction, selects one range; otherwise rows are selected
    // one by one, skipping auctions with no row.
    if (viewId == VIEW_ALL || matched.GetSize() == static_cast<int>(shown_.size())) {
        Core().SelectRange(0, static_cast<int>(shown_.size()) - 1, true, false, false, false);
    } else {
        for (CObject* o : matched) {
            const int r = RowOf(static_cast<CAuctionItem*>(o));
            if (r >= 0)
                SelectItem(r, true, false);
        }
    }
    // The change is reported by hand, since selecting from code raises no notification here.
    ReportNotify notify;
    notify.code = RGN_SELECTION_CHANGED;
    OnSelectionChanged(notify);
}

// ---------------------------------------------------------------- dialogs

bool CAuctionListGtrl::ShowFlagsDialog(int preset) {
    // Preset -1 comes from the menu and the dialog command; digit keys pass a preset. A save,
    // redraw and callback follow only an accepted dialog.
    CQVArray list;
    if (GetSelectedAuctions(list) == 0)
        return false;
    CDlgFlags dlg(ToVector(list), preset, this);
    // Flag images are handed over only when the grid has some.
    if (!ImageList().empty())
        dlg.SetFlagImages(&ImageList());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    NoteUserChange();
    RedrawList(list);
    if (flagsChanged_)
        flagsChanged_();
    return true;
}

bool CAuctionListGtrl::ShowNotesDialog() {
    CQVArray list;
    if (GetSelectedAuctions(list) == 0)
        return false;
    CDlgItemNotes dlg(ToVector(list), this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    NoteUserChange();
    RedrawList(list);
    return true;
}

bool CAuctionListGtrl::ShowShippingDialog(int mode) {
    CQVArray list;
    if (GetSelectedAuctions(list) == 0)
        return false;
    CDlgCustomShipping dlg(mode, ToVector(list), this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    NoteUserChange();
    RedrawList(list);
    return true;
}

// ---------------------------------------------------------------- bug report

void CAuctionListGtrl::StartBugReport(int mode) {
    // bugReportList_ holds the auctions still waiting for a result, and bugReportItems_ keeps the
    // full list for the report.
    bugReportList_ = Selected();
    if (bugReportList_.empty() || !manager_)
        return;
    bugReportItems_ = bugReportList_;
    // The notice is created once and reused for later reports.
    if (!notice_)
        notice_ = new CDlgWarrning(this);
    notice_->ShowNotice(this, tr(kBugReportNotice));
    CQVArray list;
    FillArray(list, bugReportList_);
    // kRuntimeBugReport goes into each auction's runtime flags before the single refresh request
    // is queued at Normal priority.
    for (CAuctionItem* a : bugReportList_) a->ModifyRuntimeFlags(kRuntimeBugReport, 0, 1);
    manager_->QueueRefresh(kRefreshUser, list, mode, 0, false, 0, gridcmd::kNormalPriority);
}

// Each result removes one waiting auction. Results for auctions not waiting, including repeats,
// are ignored, and the last one triggers the send.
void CAuctionListGtrl::BugReportResult(CAuctionItem* auction) {
    if (bugReportList_.empty())
        return;
    const auto it = std::find(bugReportList_.begin(), bugReportList_.end(), auction);
    if (it == bugReportList_.end())
        return;
    bugReportList_.erase(it);
    if (bugReportList_.empty())
        OnGridCommand(GC_SEND_BUG_REPORT, 0);
}

void CAuctionListGtrl::SendBugReport() {
    if (notice_)
        notice_->ShowNotice(this, QString());
    // Moving out and then clearing leaves the member empty, so a later send hands over no
    // auctions.
    const std::vector<CAuctionItem*> list = std::move(bugReportItems_);
    bugReportItems_.clear();
    // The help menu's report comes without auctions.
    if (bugReportStarter_)
        bugReportStarter_(list);
}
