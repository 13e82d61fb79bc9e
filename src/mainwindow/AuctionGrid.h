#pragma once
// The main window's list of auctions: the report grid in owner-data mode with
// one row per auction of the current view. It keeps no cells: every cell is
// computed from the row's auction when the grid asks (read under the items
// lock). It keeps the view and find lists, sorts, applies column sets and
// reacts to the engine's messages. Everything here runs on the GUI thread.
#include <string>
#include <vector>

#include "controls/BaseWnd.h"
#include "controls/ReportGrid.h"
#include "mainwindow/AuctionGridCells.h"

class CAuctionItem;
class CGridHeaderManager;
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

    // Once, after the window exists: the window that gets the grid's messages,
    // the auction manager (its list is the all-auctions list) and the column manager.
    void Initialise(qv::MessageTarget* mainWnd, CManagerAuctions* manager, CGridHeaderManager* columns);
    void DefineColumns(bool pictureView);
    void ApplyColumnSet(int viewMode, bool keepHeader);
    void ApplyViewFilter(const ViewFilter& filter);
    // The auctions a view holds now, in list order (nothing without an auction manager).
    std::vector<CAuctionItem*> SelectView(int viewId, int groupId, int listingFilter) const;
    // The number of rows, or -1 when the text is the current find text.
    int ApplyFind(const std::string& text);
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

    // ---- report grid hooks ----
    void OnGetItemInfo(CGridItem& cell) override;
    bool GetCellToolTip(const ReportHitTest& hit, CGridItem& cell) override;
    int GetNotesText(int row, std::string& out);
    int OnSortChanged(int subItem, bool ascending, bool refresh, bool store) override;
    void OnColumnsChanged() override;
    void OnSelectionChanged(const ReportNotify& notify) override;

protected:
    qv::LRESULT OnWindowMessage(const qv::Message& message) override;
    int DrawPicture(QPainter& painter, const GridRect& rect, const CGridItem& cell) override;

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
};

// A stand-in icon list until the main window supplies its own: n small
// distinct pictures.
std::vector<QPixmap> MakeFallbackGridIcons(int count = 90);
