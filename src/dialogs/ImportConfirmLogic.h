#pragma once
// What the import confirmation shows and does, without a display: the cell
// texts, the status line, the cleaning of the texts read from eBay, the bulk
// check boxes, the column sort and the item page address.
#include <string>

#include "core/ImportRecords.h"

// Columns of the confirmation list.
enum ImportColumn : int {
    IMPCOL_ITEM = 0,
    IMPCOL_DESCRIPTION,
    IMPCOL_BIDS,
    IMPCOL_PRICE,
    IMPCOL_BUY_IT_NOW,
    IMPCOL_PAYPAL,
    IMPCOL_FLAG,
    IMPCOL_COUNT
};

// "%d found, for import %d of %d", then the already imported (and deleted)
// and duplicate counts when they are not 0.
std::string FormatImportStatus(const CImportItems& job);

// The prices with "GBP " for the pound sign (at most 31 bytes), the title
// with its entities decoded (at most 512 bytes).
void CleanImportItemTexts(CImportItem& item);

// The text of a cell (PayPal and Flag are images: empty).
std::string ImportCellText(const CImportItem& item, int column);

// "Check All": every import flag takes the box's state.
void SetAllImportFlags(ImportItemList& items, bool on);
// "No Fixed Price Items": ticked keeps only the auctions, cleared ticks all.
void ApplyNoFixedPrice(ImportItemList& items, bool ticked);
// "Flag All": every flag mark 1 when ticked, else 0.
void SetAllFlagMarks(ImportItemList& items, bool ticked);
// A click on the Flag cell: 0 becomes 1, anything else 0.
void ToggleFlagMark(CImportItem& item);

// The sort of the list: the column sorted last (-1 none) and its direction.
struct ImportSortState {
    int column = -1;
    bool ascending = false;
    // A click on a column header: the same column reverses, another starts descending.
    void Click(int clicked);
};
// Sorts in place by the state's column and direction; equal keys by item number.
void SortImportItems(ImportItemList& items, const ImportSortState& state);

// "<base>?ViewItem&item=<number>" for a valid item number, else empty.
std::string ImportItemPageAddress(const std::string& base, const std::string& number);
