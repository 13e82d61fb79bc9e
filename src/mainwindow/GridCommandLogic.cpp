/*
 * Holds the logic behind the grid's commands. Each function takes plain values read from auctions
 * and returns text, a refresh batch, a flag mark, presets, a row or an open action, so none of it
 * needs a grid to run.
 */
#include "mainwindow/GridCommandLogic.h"

#include <algorithm>

#include "core/AuctionItem.h"
#include "mainwindow/GridColumns.h"

namespace gridcmd {

std::string DeleteQuestion(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string text = "Would you like to remove item(s)?";
    auto line = [&text](const std::pair<std::string, std::string>& item) {
        text += "\r\n" + item.first + " - " + item.second;
    };
    const size_t listed = std::min(items.size(), static_cast<size_t>(kDeleteListed));
    for (size_t i = 0; i < listed; ++i) line(items[i]);
    // With 21 or more items, the twenty lines are followed by four single-dot lines and the last
    // item; 25 items list 1-20, the dots, then item 25.
    if (items.size() > static_cast<size_t>(kDeleteListed)) {
        text += "\r\n.\r\n.\r\n.\r\n.";
        line(items.back());
    }
    return text;
}

RefreshBatch ClassifyRefresh(bool endRecent, int requestState, int state, bool allShown, long long secondsLeft) {
    // Skipped: auctions whose end is not recent, ones with a request state other than 0, and
    // closed ones when the whole shown list is refreshed.
    if (!endRecent || requestState != 0 || (allShown && (state & STATE_BIT_CLOSED)))
        return RefreshBatch::Skip;
    const long long minutes = secondsLeft / 60;
    // Soon covers 60 to 3599 seconds left. 90 seconds is 1 minute, so Soon; 30 seconds is 0
    // minutes, so Normal, as is any ended auction.
    return secondsLeft > 0 && minutes >= 1 && minutes <= 59 ? RefreshBatch::Soon : RefreshBatch::Normal;
}

int ToggledFlagMark(int mark) {
    return mark == 0 ? 1 : mark == 1 ? 0 : mark;
}

std::vector<int> FlagPresetsForDigit(int digit, bool ctrl, bool shift) {
    std::vector<int> presets;
    if (ctrl)
        presets.push_back(digit);
    // Ctrl+Shift+3 gives {3, 12}, Ctrl's preset first.
    if (shift)
        presets.push_back(digit + 9);
    return presets;
}

int RowAfterDelete(int firstDeletedRow, int remaining) {
    if (remaining <= 0)
        return -1;
    // Deleting rows 8-9 of 10 leaves 8 rows, so row 7 is selected; a first row of -1 becomes 0.
    return std::clamp(firstDeletedRow, 0, remaining - 1);
}

OpenAction OpenActionFor(int column, bool onImage, int firstState, bool firstHasGroup) {
    switch (column) {
        case COL_ITEM_NUMBER:
            return OpenAction::ItemPage;
        case COL_FLAG:
            return OpenAction::FlagDialog;
        case COL_DESCRIPTION:
            // On the Description column, a hit on the cell's image opens the notes instead of the
            // page.
            return onImage ? OpenAction::NotesDialog : OpenAction::TitlePage;
        case COL_SHIPPING:
            return OpenAction::ShippingDialog;
        case COL_BIDS:
        case COL_AVAILABLE:
        case COL_HIGH_BIDDER:
        case COL_SOLD:
            return OpenAction::BidHistory;
        case COL_SELLER:
            return OpenAction::SellerItems;
        case COL_BID_GROUP:
            return firstHasGroup ? OpenAction::GroupDialog : OpenAction::Nothing;
        case COL_NOTES:
            return OpenAction::NotesDialog;
        case COL_ITEM_COST:
            return OpenAction::ItemCostDialog;
        case COL_EBAY_FEES:
            // The fees page only opens when the first selected auction is in a selling state.
            return firstState == STATE_OPEN_SELLING || firstState == STATE_CLOSED_SELLING ? OpenAction::FeesPage
                                                                                          : OpenAction::Nothing;
        default:
            // Any unlisted column, Picture and My Bid among them, opens the title page.
            return OpenAction::TitlePage;
    }
}

std::string JoinItemNumbers(const std::vector<std::string>& numbers) {
    std::string out;
    for (const std::string& n : numbers) {
        if (!out.empty())
            out += "\r\n";
        out += n;
    }
    return out;
}

}  // namespace gridcmd
