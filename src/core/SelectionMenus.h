#pragma once
// The auction commands enabled by the selected auctions, the "Add to bid
// group" submenu and the favourites menu, as a menu model the windows turn
// into their menus. Commands are numbers; the model holds no display object.
#include <memory>
#include <string>
#include <vector>

class CAuctionArray;
class CAuctionItem;
class CFavourite;
class CGroupManager;
class CQVArray;

// Auction commands the selection enables.
enum ItemMenuCommand : int {
    CMD_COPY_ITEM_NUMBERS = 1331,
    CMD_BID_ON_AUCTIONS = 1522,
    CMD_REFRESH_ITEMS = 1527,
    CMD_CANCEL_PENDING_BIDS = 1528,
    CMD_BID_MINIMUM = 2502,
    CMD_LEAVE_FEEDBACK = 2525,
    CMD_GRID_BID = 2526,
};
constexpr int kBidGroupCommandBase = 0x9000;
constexpr int kFavouriteCommandBase = 0xC000;

struct MenuModel;

struct MenuEntry {
    std::string text;
    int command = 0;
    bool enabled = true;
    bool separator = false;
    std::shared_ptr<MenuModel> popup;  // a submenu, owned by this entry
};

struct MenuModel {
    std::vector<MenuEntry> entries;

    // The entry with that command (searched in this menu only); null when absent.
    MenuEntry* FindCommand(int command);
    const MenuEntry* FindCommand(int command) const;
    MenuEntry& Append(const std::string& text, int command);
    MenuEntry& AppendPopup(const std::string& text, std::shared_ptr<MenuModel> popup);
};

// The auction menu the main window and the grid's context menu start from:
// position 0 the "Add to bid group" popup with its three fixed items, then
// the auction commands.
MenuModel MakeItemMenu();

namespace SelectionSummary {
// Resets the counts and flags of the array and fills them from its auctions.
void Collect(CAuctionArray& summary);
}  // namespace SelectionSummary

// Collects the summary, enables the commands it allows, and rebuilds the bid
// groups of the popup at position 0 when they differ from the groups.
void UpdateItemMenu(MenuModel& menu, CAuctionArray& summary, const CGroupManager& groups);

// Rebuilds the entries from position 3 on: the favourites list is sorted
// (folders first, then by name), then each favourite of the type at the top
// level becomes an item, each such folder a popup of its children. One level
// of folders only, so a parent loop cannot recurse.
void BuildFavouritesMenu(MenuModel& menu, std::vector<std::unique_ptr<CFavourite>>& favourites, int type);

// Empties out and copies the selected rows' auctions into it in row order;
// with oneItemPerSeller an auction whose seller equals (exactly) one already
// copied is skipped. Null rows are skipped. Returns the count.
int CollectSelectedItems(const std::vector<CAuctionItem*>& rows, CQVArray& out, bool oneItemPerSeller);
