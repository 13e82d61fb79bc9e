#pragma once
// The decisions of the grid's commands, without a display: the delete
// question, which refresh batch an auction goes into, the flag a click or a
// hot key gives, what opening a cell does by its column, and the row selected
// after a deletion.
#include <string>
#include <utility>
#include <vector>

namespace gridcmd {

constexpr int kDeleteListed = 20;

// "Would you like to remove item(s)?" with one "\r\n%s - %s" line (number,
// title) for the first 20 auctions; with more, ".\r\n.\r\n.\r\n." and the last one.
std::string DeleteQuestion(const std::vector<std::pair<std::string, std::string>>& items);

enum class RefreshBatch { Skip, Soon, Normal };
// secondsLeft: until the end (negative once ended).
RefreshBatch ClassifyRefresh(bool endRecent, int requestState, int state, bool allShown, long long secondsLeft);
constexpr int kSoonPriority = 46;
constexpr int kNormalPriority = 60;

// A click on the Flag cell: mark 0 becomes 1 and 1 becomes 0; other marks stay.
int ToggledFlagMark(int mark);
// The flag presets of a digit key: Ctrl gives the digit, Shift digit + 9 (both when both are held).
std::vector<int> FlagPresetsForDigit(int digit, bool ctrl, bool shift);

// The row selected after deleting: the first deleted row, at least 0 and at
// most the last row; -1 when no row is left.
int RowAfterDelete(int firstDeletedRow, int remaining);

// What opening a cell (double click) does, by column.
enum class OpenAction {
    ItemPage,        // page kind 0
    FlagDialog,
    NotesDialog,
    ShippingDialog,  // custom shipping, mode 1
    ItemCostDialog,  // mode 2
    BidHistory,      // page kind 1
    SellerItems,     // page kind 2, one page per seller
    GroupDialog,
    FeesPage,        // page kind 5 for selling auctions
    Nothing,
    TitlePage,       // page kind 7 (the default)
};
OpenAction OpenActionFor(int column, bool onImage, int firstState, bool firstHasGroup);

// Item numbers joined by "\r\n".
std::string JoinItemNumbers(const std::vector<std::string>& numbers);

}  // namespace gridcmd
