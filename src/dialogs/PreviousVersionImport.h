#pragma once
// Taking the lists and options that the previous major version left in the
// registry store: search and seller favourites, scheduled imports, blocked
// sellers, eBay accounts and the auto-delete options. Display-free.
#include <array>
#include <string>

class CGlobals;
namespace qv {
class RegistryStore;
}

// The entries of the check list, in order.
enum PreviousEntry : int {
    PE_FAVORITES_SEARCH = 0,
    PE_FAVORITES_SELLER,
    PE_SCHEDULED,
    PE_BLOCKED_SELLERS,
    PE_USERS,
    PE_AUTO_DELETE,
    PE_COUNT
};
using PreviousChoice = std::array<bool, PE_COUNT>;
extern const char* const kPreviousEntryNames[PE_COUNT];

struct PreviousImportResult {
    int searches = 0, sellerFavourites = 0, schedules = 0, sellers = 0, users = 0;
    bool autoDelete = false;
    bool listsLocked = true;  // false when the favourites could not be added for want of the lists lock
};

// Adds the ticked entries of the previous version's settings to the
// program's lists and settings, and saves what changed. What is already
// there (same name) is skipped; entries with unusable names or addresses are
// skipped.
PreviousImportResult ImportFromPreviousVersion(CGlobals& globals, const qv::RegistryStore& store,
                                               const PreviousChoice& ticked);

// True when the previous version left settings behind ("Options"/"UID" not 0).
bool HasPreviousVersion(const qv::RegistryStore& store);

// The data file the previous version had open last ("Options\General"
// "LastFileName"), for the first run to load: its path, or why it is not
// loaded (both empty when the previous version named none).
struct PreviousDataFile {
    std::string path;
    std::string skipped;
};
PreviousDataFile FindPreviousDataFile(const qv::RegistryStore& store);
