#pragma once
// What the auction grid shows of one auction, without a window: the status
// colour table, the cell filler for the 30 columns, the cell tooltips, the
// sort keys and the find match. Every function that takes an auction reads it
// as it stands: the caller holds the auction's items lock (AuctionReadLock).
#include <cstdint>
#include <string>
#include <vector>

#include "controls/ReportGridTypes.h"
#include "core/BaseItem.h"

class CAuctionItem;

// Holds the items lock while the grid reads one auction.
class AuctionReadLock {
public:
    explicit AuctionReadLock(const CAuctionItem* auction);
    ~AuctionReadLock();
    AuctionReadLock(const AuctionReadLock&) = delete;
    AuctionReadLock& operator=(const AuctionReadLock&) = delete;

private:
    ItemLockScope scope_;
};

// One row of the item-status colour table.
struct ItemStatusColors {
    int state;
    const char* name;
    GridColor text;
    GridColor background;
};

// The colours by item status ("TextColor#<state>", "BgColor#<state>" and
// "GridBgColor" of section "Views\Grid"), read once and kept.
class AuctionStatusColors {
public:
    AuctionStatusColors();  // the defaults
    void Load();
    // The row whose state equals the status without its deleted and removed bits; null when none.
    const ItemStatusColors* FindItemStatus(int status) const;
    GridColor GridBackground() const { return gridBackground_; }
    const std::vector<ItemStatusColors>& Rows() const { return rows_; }

private:
    std::vector<ItemStatusColors> rows_;
    GridColor gridBackground_;
};

// The settings the filler and the tooltips read.
struct AuctionCellOptions {
    bool showIconWithNotes = true;
    int warmSellerFeedback = 9800;
    const AuctionStatusColors* colors = nullptr;
};

// Image numbers of the shared icon list.
enum AuctionGridImage : int {
    IMG_UNKNOWN_BIDDER = 25,
    IMG_NOTES = 33,
    IMG_LOW_FEEDBACK = 43,
    IMG_PAYPAL = 50,
    IMG_RESERVE_NOT_MET = 70,
    IMG_WEB_SNIPE_OVERLAY = 81,
    IMG_UNSYNCED = 83,
    IMG_SORT_MENU = 84,
    IMG_WEB_BID = 85,
};

// Fills the cell for a column id (texts, colours, images, picture, tooltip
// flag, alignment, frame); false for an id that is not a column.
bool FillAuctionCell(const CAuctionItem& auction, int column, CGridItem& cell,
                     const AuctionCellOptions& options);
// The cell's tooltip text; onImage when the pointer is on the cell's image,
// leftmost when the cell is in the first shown column.
std::string AuctionCellToolTip(const CAuctionItem& auction, int column, bool onImage, bool leftmost);
// The notes text of a row: the notes, else the subtitle, else the placeholder.
std::string AuctionNotesText(const CAuctionItem* auction);
// The column a status-message code frames (3, 5 or 8), -1 for none.
int StatusMessageColumn(int code);
// The auction's picture file, only for an item number of digits.
std::string AuctionPictureFile(const CAuctionItem& auction);

// A sort key: texts compare by unsigned bytes (a prefix first), numbers by
// group (the currency with price sort mode 1) and then value.
struct AuctionSortKey {
    int64_t group = 0;
    int64_t number = 0;
    std::string text;
};
AuctionSortKey MakeSortKey(const CAuctionItem& auction, int column, int sellerSortMode, int priceSortMode);
bool IsTextSortColumn(int column, int sellerSortMode);
// -1, 0 or 1.
int CompareSortKeys(const AuctionSortKey& a, const AuctionSortKey& b, bool text);
// Sorts the list by the column, stable: auctions with equal keys keep their order.
void SortAuctions(std::vector<CAuctionItem*>& list, int column, bool ascending, int sellerSortMode,
                  int priceSortMode);

// The words of a find text: trailing blanks dropped, upper-cased, split at every
// blank (an empty word, from two blanks in a row, matches everything).
std::vector<std::string> SplitFindWords(const std::string& text);
// At least one of title, item number, seller, notes, high bidder, location and
// ships-to contains every word (compared upper-cased).
bool AuctionMatchesFind(const CAuctionItem& auction, const std::vector<std::string>& words);

// -1, 0 or 1.
int CompareIntValues(int a, int b);
int CompareTextValues(const char* a, const char* b);
