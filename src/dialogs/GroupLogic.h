#pragma once
// The rules of the bid group dialogs, free of widgets: what the group main
// page shows and stores, the group name as stored, and deleting a group
// with or without its auctions.
#include <functional>
#include <string>

class CGroupItem;
class CGroupManager;
class CManagerAuctions;

// ---- the group main page ----
constexpr int kWinLimitEntries = 11;  // "All", "1" ... "10"
// The minutes edit takes at most this many digits, so minutes x 60 fits.
constexpr int kRefreshMinuteDigits = 5;

struct GroupPageValues {
    int winLimitIndex = 0;  // combo entry; 0 = "All"
    bool customTiming = false;
    std::string minutes;  // the edit's text; empty for custom timing without minutes
    bool customColour = false;
    int colour = -1;  // the picker's colour
};

// What the page shows for a group's win limit, refresh interval (seconds; 0
// none, -1 custom timing without minutes) and colour (-1 none).
GroupPageValues GroupPageFromGroup(int winLimit, int refreshInterval, int colour);

struct GroupPageResult {
    int winLimit = 0;
    int refreshInterval = 0;
    int colour = -1;
};
GroupPageResult GroupPageToGroup(const GroupPageValues& page);

// The longest group name stored.
constexpr size_t kGroupNameMax = 255;
// Control characters (tabs, line ends) become blanks, the ends are trimmed and
// the name cut to kGroupNameMax bytes on a character boundary; changed tells
// whether the text differs from what was typed.
std::string NormalizeGroupName(const std::string& name, bool* changed);

// ---- deleting a group ----
enum DeleteGroupChoice { DELETE_GROUP_ONLY, DELETE_AUCTIONS_ONLY, DELETE_GROUP_AND_AUCTIONS };

struct DeleteGroupOutcome {
    bool groupDeleted = false;
    int auctionsDeleted = 0;
    bool conditionalAsked = false;
};

// Deletes as chosen. The conditional-bid question goes through the auction
// manager's ask hook; declining keeps every auction. Auctions that stay while
// their group goes leave it. beforeFree runs with the group's id before the
// record is freed, so windows drop what they hold of it.
DeleteGroupOutcome DeleteGroup(CGroupManager& groups, CManagerAuctions& auctions, int groupId,
                               DeleteGroupChoice choice, const std::function<void(int groupId)>& beforeFree);
