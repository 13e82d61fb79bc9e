#pragma once
// Moving the user's lists and settings between installations: the settings
// export file (an INI text whose sections are "export\" and the program's own
// section), reading it back, and the custom auction list. Display-free.
#include <array>
#include <istream>
#include <memory>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CAddItem;
class CFavourite;
class CImportItems;
class CGlobals;
class CManagerAlerts;
class CUsers;

// The entries of the check list, in order.
enum SettingsEntry : int {
    SE_FAVORITES_SEARCH = 0,
    SE_FAVORITES_SELLER,
    SE_SCHEDULED,
    SE_BLOCKED_SELLERS,
    SE_USERS,
    SE_AUTO_DELETE,
    SE_COLORS,
    SE_ALERTS,
    SE_COUNT
};
using SettingsChoice = std::array<bool, SE_COUNT>;
extern const char* const kSettingsEntryNames[SE_COUNT];

// "<settings folder>/export.ini": the file the export writes and the import reads.
std::string SettingsWorkingFile();

// Writes the ticked entries into the working file (emptied first).
void WriteSettingsExport(CGlobals& globals, const SettingsChoice& ticked, CManagerAlerts* alerts);
// The entries whose data the working file holds.
SettingsChoice EntriesInSettingsExport();

struct SettingsImportResult {
    int favourites = 0, schedules = 0, sellers = 0, users = 0;
    bool alertsImported = false;
    bool listsLocked = true;  // false when the favourites could not be added for want of the lists lock
};
// Adds the ticked entries of the working file to the program's lists and settings.
SettingsImportResult ImportSettingsExport(CGlobals& globals, const SettingsChoice& ticked, CManagerAlerts* alerts);

// Copies a file whole into target (replaced atomically, 0600); false with *error.
bool CopySettingsFile(const std::string& from, const std::string& target, std::string* error);

// The custom auction list: "number;price;user;lead or bidnow" lines.
std::vector<std::unique_ptr<CAddItem>> ReadCustomAuctionList(std::istream& in, int bidGroup);

// Helpers shared with the import from the previous version.
bool SameNoCase(const std::string& a, const std::string& b);
// The text of an enciphered, escaped value; false when it does not decipher
// to valid UTF-8 without control characters.
bool DecipherStoredText(const std::string& stored, std::string& out);
// The indexes below size that a key "<key><index>" among names holds: a
// "Size" of 2147483647 costs no more than the keys that are there.
std::vector<int> IndexesOfKeys(const std::vector<std::string>& names, std::string_view key, int size);
// Gives every taken favourite its new parent; a parent not taken (or a chain
// that runs in a circle) puts it at the top level.
void MapParents(std::vector<std::unique_ptr<CFavourite>>& taken, const std::map<int, int>& newIdOfOld);
// Appends the account whose name and password are enciphered as an export
// stores them (name in lower case); null when the name is unusable or known.
CUsers* AddImportedAccount(CGlobals& g, const std::string& storedName, const std::string& storedPassword);
// True when a scheduled import of that name (compared without regard to case) exists.
bool ScheduleNameTaken(CGlobals& g, const std::string& name);
// Appends the task under the lists lock; false when the lock could not be taken.
bool AppendSchedule(CGlobals& g, std::unique_ptr<CImportItems> job);
