/*
 * Shows the auctions of the chosen view in a virtual grid whose row numbers index shown_. view_
 * holds what the view, group and listing filter select, and shown_ is view_ or a find result,
 * sorted by the current column. Changes to the rows go through these lists under the report update
 * lock and end with a new item count. Cells, tooltips and pictures are filled on demand from the
 * auction at a row, under its read lock, and engine and main-window notices arrive as UI messages
 * that become redraws, selections, additions and removals. Initialise must run before selection
 * changes are reported or the column layout is stored.
 */
#include "mainwindow/AuctionGrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <algorithm>
#include <unordered_set>

#include "core/AuctionItem.h"
#include "core/AuctionReadState.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/QVArray.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgAlertMessage.h"
#include "engine/EngineEnvironment.h"
#include "engine/ManagerAlerts.h"
#include "engine/ManagerAuctions.h"
#include "engine/RequestTypes.h"
#include "mainwindow/ColumnSet.h"
#include "mainwindow/GridColumns.h"

namespace {

constexpr int UIK_SELECTION_CHANGED = 2;
constexpr int UIK_REFRESH_CURRENT_VIEW = 44;
constexpr int UIK_SELECT_NEXT_ITEM = 7;
constexpr int UIK_SELECT_ITEM = 18;
constexpr int UIK_REMOVE_ALL = 51;
// Compared with an auction's last result to tell that the auction was removed.
constexpr int RESULT_ITEM_REMOVED = 220;
constexpr const char* kRemoveAllQuestion = "Would you like to remove all items?";

// The wait cursor for a long piece of work.
class WaitCursor {
public:
    // Restored in the destructor, so every way out of a scope holding one ends the wait cursor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Copies the pointers only; the grid never owns the auctions it lists.
std::vector<CAuctionItem*> ToVector(const CQVArray& list) {
    std::vector<CAuctionItem*> out;
    out.reserve(list.GetSize());
    for (CObject* o : list) out.push_back(static_cast<CAuctionItem*>(o));
    return out;
}

}  // namespace

CAuctionListGtrl::CAuctionListGtrl(QWidget* parent) : CIGridWnd(parent) {
    // The options point at the member colours, so reloading colours_ changes what cell filling
    // sees without touching options_.
    options_.colors = &colors_;
    AttachWindow(this);
    alertMessages_ = std::make_unique<CDlgAlertMessage>();
    // Picture files are read off the window's thread; a picture that came in is drawn then.
    Pictures().LoadInBackground([this](const QString&) { viewport()->update(); });
}

CAuctionListGtrl::~CAuctionListGtrl() {
    // The alert windows are cleared only while they still name this grid's alert dialog, which
    // leaves any other registration in place.
    if (CManagerAlerts* alerts = GetManagerAlerts(); alerts && alertMessages_ &&
                                                     alerts->AlertWindow() == alertMessages_->MessageTarget())
        alerts->SetAlertWindows(nullptr, nullptr);
}

// ---------------------------------------------------------------- set-up

void CAuctionListGtrl::Initialise(qv::MessageTarget* mainWnd, CManagerAuctions* manager,
                                  CGridHeaderManager* columns) {
    mainWnd_ = mainWnd;
    manager_ = manager;
    columns_ = columns;
    // Kept false during the set-up, so selection notices it raises are not forwarded, and
    // StoreLayout leaves the header alone.
    initialised_ = false;
    if (manager_)
        manager_->SetGridWnd(MessageTarget());
    if (CManagerAlerts* alerts = GetManagerAlerts())
        alerts->SetAlertWindows(alertMessages_->MessageTarget(), MessageTarget());
    alertMessages_->SetOwner(this);
    // Without a configured image size the grid falls back to built-in icons, and the alert dialog
    // then receives the same icon list.
    if (Core().ImageWidth() == 0)
        SetImageLists(MakeFallbackGridIcons());
    alertMessages_->SetIcons(QList<QPixmap>(ImageList().begin(), ImageList().end()));
    ApplyGridColours();
    ModifyReportStyle(0, GRS_SELALWAYS | GRS_HGRID | GRS_CELLTIPS);
    const int lastSortColumn = ReadSettingInt(kSection, "LastSortCol", COL_SHIPPING);
    const bool lastSortAscending = ReadSettingInt(kSection, "LastSortAscending", 1) != 0;
    const bool pictureView = ReadSettingInt(kSection, "PictureView", 0) != 0;
    sellerSortMode_ = ReadSettingInt(kSection, "MerchSort", 0);
    priceSortMode_ = ReadSettingInt(kSection, "SortPrice", 0);
    options_.showIconWithNotes = TheGlobals().showIconWithNotes != 0;
    options_.warmSellerFeedback = TheGlobals().warmSellerFeedback;
    DefineColumns(pictureView);
    // A stored sort column that the table no longer knows gives no sort marker (-1).
    SetSortMarker(FindGridColumn(lastSortColumn) ? lastSortColumn : -1, lastSortAscending, false);
    const QFont listFont = QApplication::font();
    SetFont(&listFont, ReadSettingInt(kSection, "GridLines", 0) != 0, false);
    initialised_ = true;
}

void CAuctionListGtrl::SetIconList(const std::vector<QPixmap>& icons) {
    SetImageLists(icons);
    alertMessages_->SetIcons(QList<QPixmap>(icons.begin(), icons.end()));
}

void CAuctionListGtrl::ApplyGridColours() {
    colors_.Load();
    SetBackgroundColor(colors_.GridBackground());
    Refresh();
}

void CAuctionListGtrl::DefineColumns(bool pictureView) {
    if (!columns_)
        return;
    // Every table column is inserted, with the current set's width when the set has an entry and
    // the table width otherwise. Which columns show is decided afterwards by ShowSetColumns.
    viewMode_ = columns_->GetViewMode();
    for (const GridColumn& column : GridColumnTable()) {
        GridSubItem def;
        def.caption = QString::fromUtf8(column.caption);
        const CHeaderItem* entry = columns_->FindEntryInCurrentSet(column.id);
        def.width = entry ? entry->width : column.width;
        def.minWidth = 20;
        // Widths are bounded from 20 to 1200 for the description and from 20 to 300 for any other
        // column.
        def.maxWidth = column.id == COL_DESCRIPTION ? 1200 : 300;
        def.format = static_cast<uint32_t>(column.align) | HDF_STRING | HDF_SORT_HINT;
        if (column.image >= 0) {
            def.format |= HDF_IMAGE;
            def.image = column.image;
        }
        InsertSubItem(column.id, def);
    }
    // In picture view the picture column takes position 0 and is marked as shown in the set.
    if (pictureView) {
        CHeaderItem* picture = columns_->FindEntryInCurrentSet(COL_PICTURE);
        if (picture)
            picture->shown = true;
        ActivateSubItem(COL_PICTURE, 0, 0, false, picture ? picture->width : 0);
        SetPictureView(1, false);
    }
    ShowSetColumns(pictureView);
}

// The table's default widths suit a smaller font than the desktop's: a column the
// user never sized is made as wide as its title (and item numbers as wide as
// twelve digits), so neither is cut.
int CAuctionListGtrl::ShownWidth(const CHeaderItem& entry) const {
    // A width that differs from the table default was chosen by the user and is kept as it is.
    if (entry.width != entry.column->width)
        return entry.width;
    constexpr int kTitleMargin = 24;  // padding, header image and sort marker
    int wanted = fontMetrics().horizontalAdvance(QString::fromUtf8(entry.column->caption)) + kTitleMargin;
    // Item numbers have 12 digits and a state image before them.
    if (entry.Id() == COL_ITEM_NUMBER)
        wanted = std::max(wanted,
                          fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + 2 * kTitleMargin);
    // Example: a caption 60 pixels wide asks for 84. With a table width of 70 the column shows at
    // 84, while a width of 90 stays at 90.
    return std::max(entry.width, wanted);
}

void CAuctionListGtrl::ShowSetColumns(bool pictureView) {
    // Position 0 is left to the picture column in picture view, so set columns start at 1; the
    // picture entry itself is skipped here.
    int position = pictureView ? 1 : 0;
    for (const auto& entry : columns_->CurrentSet())
        if (entry->Id() != COL_PICTURE && entry->shown)
            ActivateSubItem(entry->Id(), position++, 0, false, ShownWidth(*entry));
}

void CAuctionListGtrl::ApplyColumnSet(int viewMode, bool keepHeader) {
    if (!columns_)
        return;
    // Unless keepHeader is set, the current header widths are stored into the old set before
    // switching.
    if (!keepHeader)
        OnColumnsChanged();
    const int sort = Core().SortSubItem();
    const bool ascending = Core().SortAscending();
    // The sort marker is cleared while the columns are rebuilt and put back on the same column
    // afterwards.
    SetSortMarker(-1, ascending, false);
    viewMode_ = viewMode;
    columns_->SetViewMode(viewMode);
    DeactivateAllSubItems();
    const bool pictureView = GetPictureView() != 0;
    if (pictureView) {
        const CHeaderItem* picture = columns_->FindEntryInCurrentSet(COL_PICTURE);
        ActivateSubItem(COL_PICTURE, 0, 0, false, picture ? picture->width : 0);
    }
    ShowSetColumns(pictureView);
    SetSortMarker(sort, ascending, false);
    RecalcLayout();
    Refresh();
}

void CAuctionListGtrl::OnColumnsChanged() {
    if (!columns_)
        return;
    std::vector<std::pair<int, int>> header;
    // Only shown sub items are stored, in header order, with their current widths.
    for (int sub : Core().ShownSubItems()) header.emplace_back(sub, Core().SubItem(sub).width);
    columns_->StoreHeaderLayout(header);
    columns_->SetViewMode(columns_->GetViewMode());
    SetSettingsChanged(1, true);
}

void CAuctionListGtrl::SetSortModes(int sellerSortMode, int priceSortMode) {
    sellerSortMode_ = sellerSortMode;
    priceSortMode_ = priceSortMode;
}

bool CAuctionListGtrl::FindCurrentView() const {
    return TheGlobals().findCurrentView != 0;
}

// ---------------------------------------------------------------- lists

CAuctionItem* CAuctionListGtrl::AuctionAt(int row) const {
    // Returns null for any row outside shown_, including -1.
    return row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[row] : nullptr;
}

int CAuctionListGtrl::ResolveRow(int row) const {
    // -1 means the first selected row, or row 0 when nothing is selected.
    if (row != -1)
        return row;
    const int first = GetFirstSelectedItem();
    return first >= 0 ? first : 0;
}

int CAuctionListGtrl::RowOf(const CAuctionItem* auction) const {
    for (size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i] == auction)
            return static_cast<int>(i);
    return -1;
}

void CAuctionListGtrl::ReplaceShown(std::vector<CAuctionItem*> list) {
    // view_ is left unchanged, so clearing a find returns to the full view.
    ReportUpdateLock lock(Core());
    shown_ = std::move(list);
    SetItemCount(static_cast<int>(shown_.size()), true);
}

void CAuctionListGtrl::ApplyViewFilter(const ViewFilter& filter) {
    const int sort = Core().SortSubItem();
    const bool ascending = Core().SortAscending();
    // Bit 1 sets the view and, when asked, clears the group; bit 2 sets the group, and bit 4 sets
    // the listing filter. Fields whose bit is clear keep their values, so mask 2 with group 5
    // keeps the view and shows its group 5.
    if (filter.mask & 1) {
        filter_.viewId = filter.viewId;
        if (filter.resetGroup)
            filter_.groupId = 0;
    }
    if (filter.mask & 2)
        filter_.groupId = filter.groupId;
    if (filter.mask & 4)
        filter_.listingFilter = filter.listingFilter;
    std::vector<CAuctionItem*> list = SelectView(filter_.viewId, filter_.groupId, filter_.listingFilter);
    // The new rows are sorted by the previously sorted column, as long as the table still knows
    // it.
    if (FindGridColumn(sort)) {
        WaitCursor wait;
        sortColumn_ = sort;
        sortAscending_ = ascending;
        SortItems(sort, ascending, list);
    }
    {
        ReportUpdateLock lock(Core());
        // view_ gets a copy before shown_ takes the list itself.
        view_ = list;
        shown_ = std::move(list);
        SetItemCount(static_cast<int>(shown_.size()), true);
    }
    // The rows are the view's now: the same search must apply again.
    findText_.clear();
    // The main window is told of the new filter only when the group part changed.
    if ((filter.mask & 2) && mainWnd_) {
        STR_MESSAGE record;
        SendStrMessage(&record, mainWnd_, UIK_REFRESH_CURRENT_VIEW, &filter_, 0);
    }
}

std::vector<CAuctionItem*> CAuctionListGtrl::SelectView(int viewId, int groupId, int listingFilter) const {
    if (!manager_)
        return {};
    CQVArray selected(false);
    // The manager's selection is taken under the items lock.
    ScopedGlobalLock lock(LOCK_ITEMS);
    manager_->Select(selected, viewId, groupId, listingFilter);
    return ToVector(selected);
}

int CAuctionListGtrl::ApplyFind(const std::string& text, bool again) {
    // -1 means nothing was done: the same text as the last find is searched again only when again
    // is set.
    if (text == findText_ && !again)
        return -1;
    WaitCursor wait;
    const std::vector<std::string> words = SplitFindWords(text);
    // SplitFindWords gives one empty word when there is nothing to search, and then the view's
    // rows are shown again.
    const bool empty = words.size() == 1 && words[0].empty();
    // Without a manager the search falls back to the current view's rows.
    const bool allAuctions = !FindCurrentView() && manager_;
    std::vector<CAuctionItem*> result;
    if (empty) {
        result = view_;
    } else {
        std::vector<CAuctionItem*> source;
        if (allAuctions) {
            ScopedGlobalLock lock(LOCK_ITEMS);
            source = ToVector(manager_->MainList());
        } else {
            source = view_;
        }
        for (CAuctionItem* a : source) {
            AuctionReadLock lock(a);
            if (AuctionMatchesFind(*a, words))
                result.push_back(a);
        }
        // A search over all auctions comes in list order, so it is sorted by the current column;
        // view_ is already sorted.
        if (allAuctions && FindGridColumn(Core().SortSubItem()))
            SortItems(Core().SortSubItem(), Core().SortAscending(), result);
    }
    findText_ = text;
    const int count = static_cast<int>(result.size());
    ReplaceShown(std::move(result));
    return count;
}

void CAuctionListGtrl::ClearFind() {
    findText_.clear();
    ReplaceShown(view_);
}

int CAuctionListGtrl::GetSelectedAuctions(CQVArray& out) {
    std::vector<int> rows;
    GetSelectedItems(rows);
    for (int row : rows) {
        // The keys are row numbers, and a -1 row stands for row 0.
        const int r = row == -1 ? 0 : row;
        if (CAuctionItem* a = AuctionAt(r))
            out.AddWithKey(r, a);
    }
    return out.GetSize();
}

int CAuctionListGtrl::SortItems(int column, bool ascending, std::vector<CAuctionItem*>& list) {
    // Sorts in place, with the seller and price modes setting how those columns compare; the
    // return is always 0.
    SortAuctions(list, column, ascending, sellerSortMode_, priceSortMode_);
    return 0;
}

// Sorts shown_ only, and view_ keeps its order until a view is applied again. The return is always
// 1.
int CAuctionListGtrl::SortShown(int column, bool ascending, bool refresh, bool store) {
    WaitCursor wait;
    sortColumn_ = column;
    sortAscending_ = ascending;
    {
        ReportUpdateLock lock(Core());
        SortItems(column, ascending, shown_);
    }
    if (refresh)
        Refresh();
    if (store)
        StoreSortSettings();
    return 1;
}

int CAuctionListGtrl::OnSortChanged(int subItem, bool ascending, bool refresh, bool store) {
    // Returns 0 for a sub item the column table does not know, leaving the order unchanged.
    if (!FindGridColumn(subItem))
        return 0;
    return SortShown(subItem, ascending, refresh, store);
}

void CAuctionListGtrl::StoreSortSettings() {
    SettingsWriteBatch batch;
    // All five settings are written in one batch; the sort column stored is the one the grid core
    // marks.
    sortColumn_ = Core().SortSubItem();
    WriteSettingInt(kSection, "LastSortCol", sortColumn_);
    WriteSettingInt(kSection, "LastSortAscending", Core().SortAscending() ? 1 : 0);
    WriteSettingInt(kSection, "PictureView", GetPictureView());
    WriteSettingInt(kSection, "MerchSort", sellerSortMode_);
    WriteSettingInt(kSection, "SortPrice", priceSortMode_);
}

void CAuctionListGtrl::StoreLayout() {
    StoreSortSettings();
    // Before the set-up the header is empty: storing it would hide every column.
    if (!columns_ || !initialised_)
        return;
    // Widths change in the header without telling the set: take them now.
    OnColumnsChanged();
    columns_->SaveSettings();
}

void CAuctionListGtrl::SetPictureViewMode(bool on) {
    // Columns change only when the mode really changes, but SetPictureView runs either way.
    if (on != (GetPictureView() != 0)) {
        const int sort = Core().SortSubItem();
        const bool ascending = Core().SortAscending();
        SetSortMarker(-1, ascending, false);
        CHeaderItem* picture = columns_ ? columns_->FindEntryInCurrentSet(COL_PICTURE) : nullptr;
        if (picture)
            picture->shown = on;
        if (on)
            ActivateSubItem(COL_PICTURE, 0, 0, false, picture ? picture->width : 0);
        else
            DeactivateSubItem(COL_PICTURE, false);
        SetSortMarker(sort, ascending, false);
    }
    SetPictureView(on ? 1 : 0, true);
}

int CAuctionListGtrl::SelectRowOfItem(const CAuctionItem* auction) {
    const int row = RowOf(auction);
    if (row >= 0)
        Core().SelectRange(row, row, true, false, false, true);
    return row;
}

int CAuctionListGtrl::SelectRowByNumber(const std::string& itemNumber) {
    // An empty number matches no row.
    if (itemNumber.empty())
        return -1;
    for (size_t i = 0; i < shown_.size(); ++i) {
        bool same;
        {
            // Each number is read under the auction's read lock, and the lock is released before
            // the row is selected.
            AuctionReadLock lock(shown_[i]);
            same = itemNumber == shown_[i]->itemNumber.c_str();
        }
        if (same)
            return SelectRowOfItem(shown_[i]);
    }
    return -1;
}

void CAuctionListGtrl::RedrawAuctions(const std::vector<CAuctionItem*>& list) {
    // With zero or one item, RowOf is used directly.
    if (list.size() <= 1) {
        for (CAuctionItem* a : list) RedrawAuction(a);
        return;
    }
    // One walk over the rows, whatever the length of the list.
    const std::unordered_set<const CAuctionItem*> wanted(list.begin(), list.end());
    for (size_t row = 0; row < shown_.size(); ++row)
        if (wanted.count(shown_[row]))
            RedrawItem(static_cast<int>(row), -2);
}

void CAuctionListGtrl::RedrawAuction(const CAuctionItem* auction) {
    const int row = RowOf(auction);
    if (row >= 0)
        RedrawItem(row, -2);
}

void CAuctionListGtrl::CountdownTick() {
    // The slots are filled by OnGetItemInfo when a countdown column is drawn; an empty slot (0) is
    // skipped.
    for (int column : countdown_)
        if (column > 0)
            RedrawSubItem(column);
}

void CAuctionListGtrl::RemoveAuctions(const std::vector<CAuctionItem*>& list) {
    if (list.empty())
        return;
    // Removal matches by pointer in both lists; pointers that are not listed stay.
    const std::unordered_set<const CAuctionItem*> gone(list.begin(), list.end());
    auto kept = [&](std::vector<CAuctionItem*>& v) {
        std::erase_if(v, [&](CAuctionItem* a) { return gone.count(a); });
    };
    ReportUpdateLock lock(Core());
    const size_t before = shown_.size();
    kept(shown_);
    kept(view_);
    // Only a change to the shown rows sets a new count and sends a selection notice.
    if (shown_.size() != before) {
        SetItemCount(static_cast<int>(shown_.size()), false);
        // Whoever shows the selection lets go of the removed auctions now.
        OnSelectionChanged(ReportNotify{});
    }
}

void CAuctionListGtrl::AddAuctions(const std::vector<CAuctionItem*>& list) {
    {
        ReportUpdateLock lock(Core());
        // The sets keep each auction at most once per list, even when the incoming list repeats
        // one. New rows go to the end, unsorted.
        std::unordered_set<const CAuctionItem*> shown(shown_.begin(), shown_.end());
        std::unordered_set<const CAuctionItem*> inView(view_.begin(), view_.end());
        for (CAuctionItem* a : list) {
            if (shown.insert(a).second)
                shown_.push_back(a);
            if (inView.insert(a).second)
                view_.push_back(a);
        }
        SetItemCount(static_cast<int>(shown_.size()), false);
    }
    Refresh();
}

int CAuctionListGtrl::RemoveAll() {
    // Returns 0 when the user declines and 1 otherwise. The deleted items are emptied in the
    // manager whatever view is shown.
    if (ShowDialogMessage(this, QString::fromUtf8(kRemoveAllQuestion), DialogMessageKind::Question,
                          QStringLiteral("Warning")) != QMessageBox::Yes)
        return 0;
    // Only the Deleted view shows the auctions that go; every other view keeps its rows.
    if (filter_.viewId == VIEW_DELETED) {
        // The selection is cleared first, so no selected row points past the emptied list.
        ClearSelection();
        ReportUpdateLock lock(Core());
        shown_.clear();
        view_.clear();
        SetItemCount(0, true);
    }
    if (manager_)
        manager_->EmptyDeletedItems();
    return 1;
}

// ---------------------------------------------------------------- grid hooks

void CAuctionListGtrl::OnGetItemInfo(CGridItem& cell) {
    // Rows past the end and unknown sub items leave the cell as it came.
    CAuctionItem* a = AuctionAt(ResolveRow(cell.item));
    if (!a || !FindGridColumn(cell.subItem))
        return;
    {
        AuctionReadLock lock(a);
        FillAuctionCell(*a, cell.subItem, cell, options_);
    }
    // Remembers which countdown columns are in use, so CountdownTick redraws only those.
    if (cell.subItem == COL_TIME_REMAINING)
        countdown_[0] = COL_TIME_REMAINING;
    else if (cell.subItem == COL_TIME_TO_BID)
        countdown_[1] = COL_TIME_TO_BID;
    // A column marked bold in the header set makes its cells bold.
    if (columns_)
        if (const CHeaderItem* column = columns_->GetColumn(cell.subItem))
            cell.bold = column->bold;
}

bool CAuctionListGtrl::GetCellToolTip(const ReportHitTest& hit, CGridItem& cell) {
    CAuctionItem* a = AuctionAt(ResolveRow(hit.item));
    if (!a || !FindGridColumn(hit.subItem))
        return false;
    std::string tip;
    {
        AuctionReadLock lock(a);
        // The tip depends on whether the pointer is on the cell's image and on whether the column
        // is first in the header.
        tip = AuctionCellToolTip(*a, hit.subItem, (hit.hitFlags & GHT_ONIMAGE) != 0, hit.columnPosition == 0);
    }
    // The tip is capped at 1024 characters.
    cell.text = QString::fromStdString(tip).left(1024);
    return true;
}

int CAuctionListGtrl::GetNotesText(int row, std::string& out) {
    // Even with no auction at the row, the notes text for null is asked for; the text's length is
    // returned.
    CAuctionItem* a = AuctionAt(ResolveRow(row));
    if (a) {
        AuctionReadLock lock(a);
        out = AuctionNotesText(a);
    } else {
        out = AuctionNotesText(nullptr);
    }
    return static_cast<int>(out.size());
}

void CAuctionListGtrl::OnSelectionChanged(const ReportNotify&) {
    // Nothing is sent before Initialise ends or when there is no main window.
    if (!initialised_ || !mainWnd_)
        return;
    CQVArray selected;
    GetSelectedAuctions(selected);
    STR_MESSAGE record;
    SendStrMessage(&record, mainWnd_, UIK_SELECTION_CHANGED, &selected, 0);
}

int CAuctionListGtrl::DrawPicture(QPainter& painter, const GridRect& rect, const CGridItem& cell) {
    // Nothing is drawn without the picture flag, a positive width or a picture name; the return is
    // 0 in every case.
    if (!(cell.mask & GIF_PICTURE) || rect.Width() <= 0 || cell.text.isEmpty())
        return 0;
    bool failed = false;
    // The picture is asked for at the cell size, 2 pixels shorter (at least 1), and drawn 1 pixel
    // inside the top and bottom.
    const CPicture* picture =
        Pictures().GetPicture(cell.text, QSize(rect.Width(), std::max(1, rect.Height() - 2)), &failed);
    if (picture) {
        picture->DrawFit(&painter, rect.left, rect.top + 1, rect.right, rect.bottom - 1);
    } else if (failed && manager_) {
        // A broken picture file is checked (and fetched again) by the auction manager.
        if (CAuctionItem* a = AuctionAt(cell.item))
            manager_->CheckItemPicture(a, cell.text.toStdString().c_str());
    }
    return 0;
}

// ---------------------------------------------------------------- messages

qv::LRESULT CAuctionListGtrl::OnWindowMessage(const qv::Message& message) {
    if (message.msg == MSG_UI_MESSAGE) {
        // lParam carries a message record. Its data goes to OnUiMessage, and the record is
        // released once handling ends.
        auto* record = reinterpret_cast<STR_MESSAGE*>(message.lParam);
        const qv::LRESULT result =
            OnUiMessage(static_cast<int>(message.wParam), record ? record->data : nullptr);
        ReleaseStrMessage(record);
        return result;
    }
    if (message.msg == MSG_GRID_COMMAND)
        return OnGridCommand(static_cast<int>(message.wParam), message.lParam);
    return CBaseWnd::OnWindowMessage(message);
}

qv::LRESULT CAuctionListGtrl::OnUiMessage(int kind, void* data) {
    // For item messages the data is a result record whose object is the auction; null data gives
    // null.
    auto auctionOf = [data]() -> CAuctionItem* {
        return data ? static_cast<CAuctionItem*>(static_cast<ItemResultRecord*>(data)->object) : nullptr;
    };
    switch (kind) {
        case UIK_VIEW_CHANGED:
            // The main window hears of the change before the grid applies it, and both get the
            // same copied filter.
            if (data) {
                const ViewFilter filter = *static_cast<const ViewFilter*>(data);
                if (mainWnd_) {
                    STR_MESSAGE record;
                    SendStrMessage(&record, mainWnd_, UIK_VIEW_CHANGED, const_cast<ViewFilter*>(&filter), 0);
                }
                ApplyViewFilter(filter);
            }
            return 0;
        // A result first logs its notice and its report, then falls through to raise the alert and
        // redraw, as a check does.
        case UIK_ITEM_RESULT:
            if (CAuctionItem* a = auctionOf()) {
                ReportNotice(a);
                BugReportResult(a);
            }
            [[fallthrough]];
        case UIK_ITEM_CHECKED:
        case UIK_ITEM_CHECKED_PREBID:
            if (CAuctionItem* a = auctionOf())
                if (CManagerAlerts* alerts = GetManagerAlerts())
                    alerts->RaiseItemAlert(a);
            RedrawAuction(auctionOf());
            // From this group of messages, only results reach itemNotify_.
            if (kind == UIK_ITEM_RESULT && itemNotify_)
                itemNotify_(kind, auctionOf());
            return 0;
        case UIK_ITEM_UPDATED:
        case UIK_ITEM_CHANGED:
            RedrawAuction(auctionOf());
            if (itemNotify_)
                itemNotify_(kind, auctionOf());
            return 0;
        case UIK_SELECT_NEXT_ITEM: {
            if (shown_.empty())
                return 0;
            const int first = GetFirstSelectedItem();
            // Nonzero data means the next row and zero the previous one; without a selection, row
            // 0 is taken. Example: with 5 rows and row 4 selected, next gives 5, which is clamped
            // to 4.
            int row = first < 0 ? 0 : first + (reinterpret_cast<intptr_t>(data) ? 1 : -1);
            row = std::clamp(row, 0, static_cast<int>(shown_.size()) - 1);
            Core().SelectRange(row, row, true, false, false, true);
            // The newly selected auction's pointer is returned as the message result.
            return reinterpret_cast<qv::LRESULT>(shown_[row]);
        }
        case UIK_ITEMS_ADDED:
            if (data)
                AddAuctions(ToVector(*static_cast<const CQVArray*>(data)));
            return 0;
        case UIK_SELECT_ITEM:
            SelectRowOfItem(static_cast<const CAuctionItem*>(data));
            return 0;
        case UIK_ITEM_LOADED:
        case UIK_ITEM_RELOADED:
            if (CAuctionItem* a = auctionOf())
                OnItemLoaded(a, kind == UIK_ITEM_RELOADED);
            return 0;
        case UIK_REMOVE_ALL:
            RemoveAll();
            return 0;
        case UIK_FIND_ITEM:
            // Returns the row selected, or -1.
            return data ? SelectRowByNumber(static_cast<const char*>(data)) : -1;
        case UIK_RESORT:
            // Resorts only when resort-after-add is on and the sort column is known; the sort
            // settings are not stored.
            if (TheGlobals().resortAfterAdd && FindGridColumn(Core().SortSubItem()))
                SortShown(Core().SortSubItem(), Core().SortAscending(), true, false);
            return 0;
        default:
            return 0;
    }
}

void CAuctionListGtrl::ReportNotice(CAuctionItem* auction) {
    int code, kind;
    std::string text;
    {
        AuctionReadLock lock(auction);
        // Code, kind and text are read together under the read lock, and a zero code ends the call
        // there.
        code = auction->noticeCode;
        kind = auction->noticeKind;
        if (code != 0)
            text = auction->FormatResultMessage(nullptr, code);
    }
    if (code == 0)
        return;
    // Kind bit 1: the event log ("Errors"). Bit 2 names the alert messages window.
    if (kind & 1)
        WriteLog(LOG_ERRORS, code, auction, 0, 27, 0, "%s", text.c_str());
    // The notice is reset to code 0 and kind 0 whether or not it was logged.
    auction->SetNotice(0, 0, 1);
}

void CAuctionListGtrl::OnItemLoaded(CAuctionItem* auction, bool reloaded) {
    bool blocked, gone;
    std::string number;
    {
        AuctionReadLock lock(auction);
        number = auction->itemNumber.str();
        blocked = (auction->runtimeFlags & RF_BLOCKED_SELLER) != 0;
        // A record that came with the user's snipe or note stays, marked as eBay left it.
        gone = auction->lastResult == RESULT_ITEM_REMOVED && !HoldsUsersSnipeOrNote(*auction);
    }
    if (!blocked && !gone) {
        // A reloaded auction that stays is only redrawn.
        if (reloaded) {
            RedrawAuction(auction);
            return;
        }
        // The row to select is chosen before resorting, because sorting moves rows. It is either
        // the new auction or the auction at the first selected row.
        CAuctionItem* select =
            TheGlobals().selectAuctionAfterAdd ? auction : AuctionAt(GetFirstSelectedItem());
        if (TheGlobals().resortAfterAdd && FindGridColumn(Core().SortSubItem()))
            SortShown(Core().SortSubItem(), Core().SortAscending(), true, false);
        if (select)
            SelectRowOfItem(select);
        return;
    }
    std::string why;
    // Only a removed auction from a seller that is not blocked gets a reason text; a blocked
    // seller's auction is removed without one.
    if (gone && !blocked) {
        ItemLockScope lock(auction, 1);
        why = auction->FormatResultMessage(nullptr, RESULT_ITEM_REMOVED);
    }
    // The auction is removed from the manager and from both grid lists, and the reason goes to
    // unknownNumber_ when that callback is set.
    if (manager_)
        manager_->RemoveItem(auction);
    RemoveAuctions({auction});
    if (!why.empty() && unknownNumber_)
        unknownNumber_(number, why);
    // A blocked seller's auction is also queued for deletion, with this grid as the reply target.
    if (blocked && manager_)
        if (IAuctionRequestQueue* queue = manager_->GetQueue())
            queue->AddRequest(0, DELETE_BLOCKED_SELLER_ITEM, auction, MessageTarget(), 20, 0, 0, 0, 0, {});
}
