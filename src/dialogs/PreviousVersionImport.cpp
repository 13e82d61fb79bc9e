/*
 * Copies what the previous version left in its registry store into the program's lists and
 * settings, one ticked entry at a time. Search and seller favourites are first gathered into a
 * TakenFavourites with fresh ids, then appended together under the lists lock, where their parent
 * ids are mapped from the old ids to the new ones. Schedules, blocked sellers, users and the
 * auto-delete options are added directly. Each part saves what it changed, and the counts of what
 * was added are returned. Every name or address read goes through Usable, and entries whose names
 * already exist are skipped.
 */
#include "dialogs/PreviousVersionImport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/ImportRecords.h"
#include "core/SettingsStore.h"
#include "core/Sites.h"
#include "core/Syncronize.h"
#include "core/TextCoding.h"
#include "core/UserFile.h"
#include "dialogs/SettingsTransfer.h"
#include "platform/PreviousProfile.h"

// Indexed by PreviousEntry, so the order here must follow that enum's order.
const char* const kPreviousEntryNames[PE_COUNT] = {"Favorites search", "Favorites seller", "Scheduled import",
                                                   "Blocked sellers",  "Users",            "Auto delete"};

namespace {

constexpr size_t kMaxName = kImportFieldMax;
constexpr size_t kMaxAddress = 4096;
constexpr int kDefaultLimit = 100;

// Builds indexed key names by plain concatenation, e.g. Key("Name", 3) gives "Name3" and
// Key("URL#", 2) gives "URL#2".
std::string Key(const char* name, int index) {
    return name + std::to_string(index);
}

// A text as the previous version stored it (Windows-1252 when it is not
// UTF-8); nothing when it is longer than max or holds control characters,
// which the settings files could not keep on one line.
std::optional<std::string> Usable(std::string text, size_t max) {
    // Text that is not valid UTF-8 is read as Windows-1252 and converted before the length check,
    // so max counts UTF-8 bytes.
    if (!IsValidUtf8(text))
        text = Windows1252ToUtf8(text);
    // Only bytes below 32 are refused; bytes of 128 and above stay, because of the unsigned cast.
    // For example, "a\tb" is refused (tab is 9), and a 300-byte name with max 256 is refused.
    if (text.size() > max ||
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
        return std::nullopt;
    return text;
}

// An unusable text becomes empty, so the caller stores an empty field instead of dropping the
// whole entry.
std::string UsableOrEmpty(const PreviousSection& s, const std::string& key, size_t max) {
    return Usable(s.GetString(key), max).value_or(std::string());
}

// An enciphered account or password field; empty when it does not decipher.
std::string Credential(const PreviousSection& s, const std::string& key) {
    std::string text;
    // A text that deciphers but is longer than kMaxName is cleared too, so the result is either a
    // usable credential or empty.
    if (!DecipherStoredText(s.GetString(key), text) || text.size() > kMaxName)
        text.clear();
    return text;
}

int NonNegative(int value, int def) {
    return value < 0 ? def : value;
}

// Besides the two named types, any nonzero value whose set bits all lie inside 0xFF00 passes. For
// example, 0x0300 passes, while 0x0301 and 0 fail.
bool IsKnownImportType(int type) {
    return type == IMPORT_SELLER || type == IMPORT_SEARCH || (type != 0 && (type & ~0xFF00) == 0);
}

// Collects new favourites before they are added. newIdOfOld maps each old ID to the new one, so
// that parents can be remapped later. next is the last id handed out.
struct TakenFavourites {
    std::vector<std::unique_ptr<CFavourite>> list;
    std::map<int, int> newIdOfOld;
    int next = 0;

    // A name counts as taken when an existing favourite or one already taken has the same type,
    // the same folder and a SameNoCase-equal name. Checking the taken list as well drops repeats
    // within the previous store, and the first one wins.
    bool Has(CGlobals& g, int type, int folder, const std::string& name) const {
        const auto same = [&](const std::unique_ptr<CFavourite>& e) {
            return e->type == type && e->folder == folder && SameNoCase(e->name, name);
        };
        return std::any_of(g.Favourites().begin(), g.Favourites().end(), same) ||
               std::any_of(list.begin(), list.end(), same);
    }
};

int TakeSearchFavourites(CGlobals& g, const qv::RegistryStore& store, TakenFavourites& taken) {
    const PreviousSection s(store, "Imports\\Favorites");
    int count = 0;
    for (int i : IndexesOfKeys(s.Names(), "Name", s.GetInt("Size", 0))) {
        const auto name = Usable(s.GetString(Key("Name", i)), kMaxName);
        // Any nonzero stored Type makes the entry a folder (1); otherwise it is 0.
        const int folder = s.GetInt(Key("Type", i), 0) != 0 ? 1 : 0;
        if (!name || name->empty() || taken.Has(g, IMPORT_SEARCH, folder, *name))
            continue;
        const auto url = Usable(s.GetString(Key("URL", i)), kMaxAddress);
        if (!url)
            continue;
        auto f = std::make_unique<CFavourite>();
        f->type = IMPORT_SEARCH;
        f->name = *name;
        f->folder = folder;
        // The parent is still the previous version's ID here; AddFavourites rewrites it through
        // newIdOfOld.
        f->parent = s.GetInt(Key("Parent", i), 0);
        f->url = *url;
        f->limit = NonNegative(s.GetInt(Key("Limit", i), kDefaultLimit), kDefaultLimit);
        f->groupId = NonNegative(s.GetInt(Key("Group", i), 0), 0);
        // Pre-increment, so the first new favourite gets one more than the largest id known when
        // the import began.
        f->SetID(++taken.next);
        const int oldId = s.GetInt(Key("ID", i), 0);
        // An old ID of 0 is not mapped, so nothing can name it as its parent.
        if (oldId != 0)
            taken.newIdOfOld[oldId] = f->ID();
        taken.list.push_back(std::move(f));
        ++count;
    }
    return count;
}

int TakeSellerFavourites(CGlobals& g, const qv::RegistryStore& store, TakenFavourites& taken) {
    const PreviousSection s(store, "Imports\\FavoriteSellers");
    int count = 0;
    // Seller favourites keep their count under "Count", whereas the other sections use "Size".
    // They have no folder, URL or old ID, so nothing of theirs is remapped.
    for (int i : IndexesOfKeys(s.Names(), "Name", s.GetInt("Count", 0))) {
        const auto name = Usable(s.GetString(Key("Name", i)), kMaxName);
        if (!name || name->empty() || taken.Has(g, IMPORT_SELLER, 0, *name))
            continue;
        auto f = std::make_unique<CFavourite>();
        f->type = IMPORT_SELLER;
        f->name = *name;
        f->limit = NonNegative(s.GetInt(Key("Limit", i), kDefaultLimit), kDefaultLimit);
        f->currentPageOnly = s.GetInt(Key("CurrentPageOnly", i), 0) != 0 ? 1 : 0;
        f->SetID(++taken.next);
        taken.list.push_back(std::move(f));
        ++count;
    }
    return count;
}

// Appends the taken favourites with their parents mapped to the new ids.
bool AddFavourites(CGlobals& g, TakenFavourites& taken) {
    // Nothing to add needs no lock and counts as success.
    if (taken.list.empty())
        return true;
    ScopedGlobalLock lock(LOCK_LISTS);
    // When the lock is not held the taken favourites stay in the list and are not added; the
    // caller then reports zero favourites.
    if (!lock)
        return false;
    // Parents must be mapped while the favourites are still in the taken list, before ownership
    // moves into the globals.
    MapParents(taken.list, taken.newIdOfOld);
    for (auto& f : taken.list) g.Favourites().push_back(std::move(f));
    taken.list.clear();
    // Stores the highest id handed out, which the next import reads back as its starting point.
    WriteSettingInt("Favorites", "Count", taken.next);
    return true;
}

std::unique_ptr<CImportItems> ReadSchedule(const PreviousSection& s, int i, const std::string& name) {
    auto job = std::make_unique<CImportItems>();
    job->name = name;
    job->sheduled = 1;
    job->type = s.GetInt(Key("Type#", i), 0);
    job->timeHour = NonNegative(s.GetInt(Key("TimeHour", i), 0), 0);
    job->timeMinute = NonNegative(s.GetInt(Key("TimeMinute", i), 0), 0);
    const auto url = Usable(s.GetString(Key("URL#", i)), kMaxAddress);
    // Type and URL decide whether the job is kept at all. A rejected job returns before the
    // remaining fields, such as the credentials, are read.
    if (!IsKnownImportType(job->type) || !url)
        return nullptr;
    job->url = *url;
    job->groupId = NonNegative(s.GetInt(Key("GroupID", i), 0), 0);
    job->groupName = UsableOrEmpty(s, Key("GroupName#", i), kMaxName);
    job->login = s.GetInt(Key("Login", i), 0) != 0 ? 1 : 0;
    job->user = Credential(s, Key("User#", i));
    job->pass = Credential(s, Key("Pass#", i));
    job->limit = NonNegative(s.GetInt(Key("Limit", i), 0), 0);
    job->importOnStart = s.GetInt(Key("ImportOnStart", i), 0);
    job->importNoFixed = s.GetInt(Key("ImportNoFixed", i), 0);
    job->alertOnNewItems = s.GetInt(Key("AlertOnNewItems", i), 0);
    // Unlike the other flags, BlockSeller defaults to 1 when the key is missing.
    job->blockSeller = s.GetInt(Key("BlockSeller", i), 1);
    job->currentPageOnly = s.GetInt(Key("CurrentPageOnly", i), 0) != 0 ? 1 : 0;
    return job;
}

int ImportSchedules(CGlobals& g, const qv::RegistryStore& store) {
    const PreviousSection s(store, "Imports\\Scheduled");
    int added = 0;
    for (int i : IndexesOfKeys(s.Names(), "Name#", s.GetInt("Size", 0))) {
        const auto name = Usable(s.GetString(Key("Name#", i)), kMaxName);
        if (!name || name->empty())
            continue;
        // A name already scheduled is skipped without reading the rest of its entry.
        auto job = ScheduleNameTaken(g, *name) ? nullptr : ReadSchedule(s, i, *name);
        if (!job)
            continue;
        // A failed append ends the loop, so later schedules are not tried; added counts only those
        // appended before it.
        if (!AppendSchedule(g, std::move(job)))
            break;
        ++added;
    }
    return added;
}

int ImportBlockedSellers(CGlobals& g, const qv::RegistryStore& store) {
    const PreviousSection s(store, "Imports\\BlockedSellers");
    int added = 0;
    for (int i : IndexesOfKeys(s.Names(), "Seller", s.GetInt("Size", 0))) {
        const auto name = Usable(s.GetString(Key("Seller", i)), kMaxName);
        if (!name || name->empty() || g.FindSeller(*name))
            continue;
        g.AddSeller(*name);
        ++added;
    }
    // The list is saved only when at least one seller was added.
    if (added > 0)
        g.SaveBlockedSellers();
    return added;
}

int ImportUsers(CGlobals& g, const qv::RegistryStore& store) {
    const PreviousSection s(store, "Options\\Users");
    // Taken before any account is added: the previous default user is honoured only when the
    // program had no users yet.
    const bool hadNone = g.Users().empty();
    const int defaultUser = s.GetInt("DefaultUser", -1);
    int added = 0;
    for (int i : IndexesOfKeys(s.Names(), "UserName#", s.GetInt("UsersCount", 0))) {
        CUsers* user = AddImportedAccount(g, s.GetString(Key("UserName#", i)), s.GetString(Key("UserPass#", i)));
        if (!user)
            continue;
        // Matches on the key index. For example, with DefaultUser 2 the account read from
        // "UserName#2" becomes the only default, and every other account's isDefault is cleared
        // first.
        if (hadNone && i == defaultUser) {
            for (auto& other : g.Users()) other->isDefault = 0;
            user->isDefault = 1;
        }
        ++added;
    }
    if (added > 0)
        g.SaveUsers(true);
    return added;
}

void ImportAutoDelete(CGlobals& g, const qv::RegistryStore& store) {
    const PreviousSection s(store, "Options\\AutoDelete");
    g.autoDelete = s.GetInt("AutoDelete", 0) != 0 ? 1 : 0;
    g.autoDeleteDays = NonNegative(s.GetInt("AutoDeleteDays", 60), 60);
    g.autoDeleteType = NonNegative(s.GetInt("AutoDeleteType", 0), 0);
    g.deletedItemsDays = NonNegative(s.GetInt("DeletedItemsDays", 10), 10);
    // All four values are written to the program's own settings even when the previous store
    // lacked them; the defaults (60, 0 and 10 days) are then written.
    constexpr const char* kOwn = "Options\\AutoDelete";
    WriteSettingInt(kOwn, "AutoDelete", g.autoDelete);
    WriteSettingInt(kOwn, "AutoDeleteDays", g.autoDeleteDays);
    WriteSettingInt(kOwn, "AutoDeleteType", g.autoDeleteType);
    WriteSettingInt(kOwn, "DeletedItemsDays", g.deletedItemsDays);
}

}  // namespace

PreviousImportResult ImportFromPreviousVersion(CGlobals& g, const qv::RegistryStore& store,
                                               const PreviousChoice& ticked) {
    PreviousImportResult result;
    TakenFavourites taken;
    // Seeds the id counter with the larger of the saved count and the highest existing favourite
    // ID, so new ids never collide with existing ones.
    taken.next = ReadSettingInt("Favorites", "Count", 0);
    for (const auto& f : g.Favourites()) taken.next = std::max(taken.next, f->ID());
    if (ticked[PE_FAVORITES_SEARCH])
        result.searches = TakeSearchFavourites(g, store, taken);
    if (ticked[PE_FAVORITES_SELLER])
        result.sellerFavourites = TakeSellerFavourites(g, store, taken);
    // On a lock failure the favourite counts are zeroed, so the result and the save below do not
    // treat them as added.
    if (!AddFavourites(g, taken)) {
        result.listsLocked = false;
        result.searches = result.sellerFavourites = 0;
    }
    if (ticked[PE_SCHEDULED])
        result.schedules = ImportSchedules(g, store);
    // The import lists are saved once, after favourites and schedules, and only when one of them
    // added something.
    if (result.searches + result.sellerFavourites + result.schedules > 0)
        g.SaveImportLists(true, 3, true);
    if (ticked[PE_BLOCKED_SELLERS])
        result.sellers = ImportBlockedSellers(g, store);
    if (ticked[PE_USERS])
        result.users = ImportUsers(g, store);
    if (ticked[PE_AUTO_DELETE]) {
        ImportAutoDelete(g, store);
        result.autoDelete = true;
    }
    return result;
}

bool HasPreviousVersion(const qv::RegistryStore& store) {
    // A nonzero "UID" under "Options" is taken as the sign that the previous version ran.
    return GetPreviousProfileInt(store, "Options", "UID", 0) != 0;
}

namespace {

// "C:\..." or "C:/...", or any backslash: a path of the Windows program.
bool IsWindowsPath(const std::string& path) {
    // "C:/data" and "x\\y" count as Windows paths, while "/home/user/data" does not.
    const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return drive || path.find('\\') != std::string::npos;
}

}  // namespace

PreviousDataFile FindPreviousDataFile(const qv::RegistryStore& store) {
    PreviousDataFile found;
    const std::string path = GetPreviousProfileString(store, "Options\\General", "LastFileName", "");
    if (path.empty())
        return found;
    std::error_code ec;
    // A Windows-looking path that does exist here goes on to the data-file check; a filesystem
    // error makes exists report false through ec instead of throwing.
    if (IsWindowsPath(path) && !std::filesystem::exists(path, ec)) {
        found.skipped = "The previous version's last data file \"" + path +
                        "\" is a Windows path that does not exist here: it is not loaded";
        return found;
    }
    // The path is returned only after this check passes; otherwise only skipped is set, with the
    // reason.
    if (!CUserFile::LooksLikeDataFile(path)) {
        found.skipped = "The previous version's last data file \"" + path +
                        "\" cannot be read as a data file: it is not loaded";
        return found;
    }
    found.path = path;
    return found;
}
