#pragma once
// The main window's list of auctions: the report grid in owner-data mode with
// one row per auction of the current view. It keeps no cells: every cell is
// computed from the row's auction when the grid asks (read under the items
// lock). It keeps the view and find lists, sorts, applies column sets and
// reacts to the engine's messages. Everything here runs on the GUI thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/BaseWnd.h"
#include "controls/ControlUtils.h"
#include "controls/ReportGrid.h"
#include "mainwindow/AuctionGridCells.h"
#include "mainwindow/GridExport.h"

class CAuctionItem;
class CDlgAlertMessage;
class CDlgWarrning;
class CGridHeaderManager;
class IGroupDialogs;
class QMenu;
class CHeaderItem;
class CManagerAuctions;
class CQVArray;

// The view a list shows (the record of UIK_VIEW_CHANGED).
struct ViewFilter {
    int32_t mask = 0;  // 1 view id valid, 2 group id valid, 4 listing filter valid
    int32_t viewId = 0;
    int32_t groupId = -1;
    int32_t listingFilter = 0;
    int32_t resetGroup = 0;
};

class CAuctionListGtrl : public CIGridWnd, public CBaseWnd {
public:
    static constexpr const char* kSection = "Views\\Grid";

    explicit CAuctionListGtrl(QWidget* parent = nullptr);
    ~CAuctionListGtrl() override;

    // The alert message window the grid owns (made with the grid, registered
    // with the alert manager by Initialise).
    CDlgAlertMessage* AlertMessages() const { return alertMessages_.get(); }

    // Once, after the window exists: the window that gets the grid's messages,
    // the auction manager (its list is the all-auctions list) and the column manager.
    void Initialise(qv::MessageTarget* mainWnd, CManagerAuctions* manager, CGridHeaderManager* columns);
    void DefineColumns(bool pictureView);
    void ApplyColumnSet(int viewMode, bool keepHeader);
    void ApplyViewFilter(const ViewFilter& filter);
    // The auctions a view holds now, in list order (nothing without an auction manager).
    std::vector<CAuctionItem*> SelectView(int viewId, int groupId, int listingFilter) const;
    // The number of rows, or -1 when the text is the current find text and
    // again is false. Clearing the find or showing another view forgets the text.
    int ApplyFind(const std::string& text, bool again = false);
    void ClearFind();
    int GetSelectedAuctions(CQVArray& out);
    int SortItems(int column, bool ascending, std::vector<CAuctionItem*>& list);
    void StoreSortSettings();
    // The sort keys, and the header's columns into the column manager, which
    // writes every column set; at exit.
    void StoreLayout();
    void SetPictureViewMode(bool on);
    int SelectRowOfItem(const CAuctionItem* auction);
    int SelectRowByNumber(const std::string& itemNumber);
    void RedrawAuctions(const std::vector<CAuctionItem*>& list);
    void RedrawAuction(const CAuctionItem* auction);
    // The per-second countdown: only the two countdown columns are computed again.
    void CountdownTick();
    // The engine takes these auctions away (removed, deleted for good): their rows
    // go now, before the records are freed.
    void RemoveAuctions(const std::vector<CAuctionItem*>& list);
    // "Delete All" (the auto-delete page, the Deleted view's strip): asks, then
    // empties the deleted list, and the rows while the Deleted view is shown.
    // 1 when the user said Yes, 0 for No.
    int RemoveAll();
    // New auctions at the end of the list; one already shown keeps its one row.
    void AddAuctions(const std::vector<CAuctionItem*>& list);
    // The grid background and status colours from the settings again.
    void ApplyGridColours();
    // The shared 16x16 icon list (state icons and the grid's images by number).
    void SetIconList(const std::vector<QPixmap>& icons);

    const std::vector<CAuctionItem*>& ShownList() const { return shown_; }
    const std::vector<CAuctionItem*>& ViewList() const { return view_; }
    CAuctionItem* AuctionAt(int row) const;
    const ViewFilter& CurrentViewFilter() const { return filter_; }
    int SellerSortMode() const { return sellerSortMode_; }
    int PriceSortMode() const { return priceSortMode_; }
    void SetSortModes(int sellerSortMode, int priceSortMode);
    AuctionCellOptions& CellOptions() { return options_; }
    bool FindCurrentView() const;

    // ---- commands (GridCommands.cpp) ----
    // MSG_GRID_COMMAND: the code in wParam, its list, auction or value in lParam.
    qv::LRESULT OnGridCommand(int code, qv::LPARAM lParam);
    // A command of the context menu, the header menus or the main window's
    // "Select Only" and "Refresh Only" submenus.
    void OnMenuCommand(int id);
    // The context menu for the current selection (null without one); the caller owns it.
    QMenu* CreateItemMenu(QWidget* parent);
    // Shows the context menu at a screen point and runs the chosen command.
    void ShowItemMenu(const QPoint& globalPos);
    // The keyboard table; true when the key was used (or swallowed without a selection).
    bool HandleGridKey(int key, Qt::KeyboardModifiers modifiers, int digit);
    // Shift (or the "Deleted" view) deletes for good.
    bool DeleteItems(int row, bool allShown, bool shiftHeld);
    bool DeleteItems(int row, bool allShown);
    int RestoreDeleted(int row);
    void RefreshItems(bool mark, bool allShown, int mode);
    void SetStatus(int state);
    void OpenPages(int kind);
    void CopyItemNumbers();
    void SelectViewItems(int viewId, bool refresh);
    virtual bool ShowFlagsDialog(int preset);
    bool ShowNotesDialog();
    bool ShowShippingDialog(int mode);
    void StartBugReport(int mode = 1);
    void CancelPendingSelected();
    int CancelPending(const CQVArray& list);
    void SetSelectionGroup(int groupId);
    // Asks for a file and writes the shown rows (or, for the auction-file
    // formats, the given auctions) into it (GridExportCommand.cpp).
    void ExportGrid(const QString& proposedName, int filterIndex, const std::vector<CAuctionItem*>* auctions);
    // The shown cells' texts in header order, for the table formats.
    ExportTable CollectExportTable();

    // The group dialogs the Bid Group cell opens.
    void SetGroupDialogs(IGroupDialogs* dialogs) { groupDialogs_ = dialogs; }
    // Opens one eBay address (the program's page opener unless a test sets another).
    void SetPageOpener(std::function<void(const std::string& address)> opener) { pageOpener_ = std::move(opener); }
    // Starts the bug report for the listed auctions once they are refreshed.
    void SetBugReportStarter(std::function<void(const std::vector<CAuctionItem*>&)> starter) {
        bugReportStarter_ = std::move(starter);
    }
    // Told after the flags of the selection changed (the property panel's flag button).
    void SetFlagsChangedHook(std::function<void()> hook) { flagsChanged_ = std::move(hook); }
    // Told of item results (5), updates (6) and changes (54) after the grid handled them.
    void SetItemNotify(std::function<void(int kind, CAuctionItem* auction)> notify) { itemNotify_ = std::move(notify); }
    // Told when an added auction is taken out again because eBay does not know its number: the number and why.
    void SetUnknownNumberHook(std::function<void(const std::string& number, const std::string& why)> hook) {
        unknownNumber_ = std::move(hook);
    }
    // Runs the view log for the auctions (modal).
    void SetLogViewer(std::function<void(const std::vector<CAuctionItem*>&)> viewer) { logViewer_ = std::move(viewer); }
    const std::vector<CAuctionItem*>& BugReportList() const { return bugReportList_; }
    // The views of the "Select Only" and "Refresh Only" submenus, in order.
    void SetViewsList(std::vector<int> viewIds) { viewsList_ = std::move(viewIds); }
    CDlgWarrning* Notice() const { return notice_; }

    // ---- report grid hooks ----
    void OnGetItemInfo(CGridItem& cell) override;
    bool GetCellToolTip(const ReportHitTest& hit, CGridItem& cell) override;
    int GetNotesText(int row, std::string& out);
    int OnSortChanged(int subItem, bool ascending, bool refresh, bool store) override;
    void OnColumnsChanged() override;
    void OnSelectionChanged(const ReportNotify& notify) override;
    intptr_t OnOpenItem(const ReportNotify& notify) override;
    void OnClickItem(const ReportNotify& notify) override;
    int ShowColumnMenu(int subItem, int screenX, int screenY) override;
    int ShowSortMenu(int subItem, int screenX, int screenY) override;
    // The header menus as built for a column (the caller owns them; null: no menu).
    QMenu* CreateColumnMenu(int subItem, QWidget* parent);
    QMenu* CreateSortMenu(int subItem, QWidget* parent);

protected:
    qv::LRESULT OnWindowMessage(const qv::Message& message) override;
    int DrawPicture(QPainter& painter, const GridRect& rect, const CGridItem& cell) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int ResolveRow(int row) const;
    int RowOf(const CAuctionItem* auction) const;
    void ReplaceShown(std::vector<CAuctionItem*> list);
    void ShowSetColumns(bool pictureView);
    int ShownWidth(const CHeaderItem& entry) const;
    int SortShown(int column, bool ascending, bool refresh, bool store);
    qv::LRESULT OnUiMessage(int kind, void* data);
    void OnItemLoaded(CAuctionItem* auction, bool reloaded);
    // An auction's notice after a result: to the event log, then cleared.
    void ReportNotice(CAuctionItem* auction);
    std::vector<CAuctionItem*> Selected();
    void RedrawList(const CQVArray& list);
    // The user changed auctions from the grid: the data file is saved soon.
    void NoteUserChange();
    void RunOpenAction(int action);
    void ToggleColumn(int column);
    void ToggleBoldColumn();
    void SetSortMode(int column, bool seller, int mode);
    void BugReportResult(CAuctionItem* auction);
    void SendBugReport();
    void OpenGroupOf(CAuctionItem* auction);
    void OpenPageOf(CAuctionItem* auction, int kind, int argument);

    std::vector<CAuctionItem*> shown_;
    std::vector<CAuctionItem*> view_;
    CManagerAuctions* manager_ = nullptr;
    CGridHeaderManager* columns_ = nullptr;
    qv::MessageTarget* mainWnd_ = nullptr;
    ViewFilter filter_;
    std::string findText_;
    int viewMode_ = 1;
    int sellerSortMode_ = 0;
    int priceSortMode_ = 0;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
    int countdown_[2] = {0, 0};
    bool initialised_ = false;
    AuctionStatusColors colors_;
    AuctionCellOptions options_;
    IGroupDialogs* groupDialogs_ = nullptr;
    std::function<void(const std::string&)> pageOpener_;
    std::function<void(const std::vector<CAuctionItem*>&)> bugReportStarter_;
    std::function<void()> flagsChanged_;
    std::function<void(int, CAuctionItem*)> itemNotify_;
    std::function<void(const std::string&, const std::string&)> unknownNumber_;
    std::function<void(const std::vector<CAuctionItem*>&)> logViewer_;
    std::vector<CAuctionItem*> bugReportList_;   // still being refreshed
    std::vector<CAuctionItem*> bugReportItems_;  // the whole report
    std::vector<int> viewsList_;
    CDlgWarrning* notice_ = nullptr;
    int menuColumn_ = -1;
    std::unique_ptr<CDlgAlertMessage> alertMessages_;
};

// A stand-in icon list until the main window supplies its own: n small
// distinct pictures.
