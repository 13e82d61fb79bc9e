// The lists the global options object keeps between runs: the eBay accounts,
// the blocked sellers, the scheduled imports, the favourites (all in the
// settings store) and the blocked auctions (a text file).
#include "core/PersistentLists.h"

#include <strings.h>

#include <algorithm>
#include <unordered_map>

#include "core/Cipher.h"
#include "core/Globals.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "platform/AtomicFile.h"

namespace {

constexpr const char* kUsers = "Options\\Users";
constexpr const char* kBlockedSellers = "BlockedSellers";
constexpr const char* kScheduled = "Scheduled";
constexpr const char* kFavorites = "Favorites";
constexpr const char* kFromEbay = "From eBay";
// Account names and passwords are bounded by a 512-byte buffer: 511 characters and a terminator.
constexpr size_t kAccountTextMax = 511;
// Width of one blocked-auction entry; longer lines in the file are split into several entries of
// this width.
constexpr size_t kBlockedAuctionPiece = 63;

// Reads the indexed entry, decrypts it into the fixed buffer, undoes the field escaping, and cuts
// the result to 511 characters.
std::string LoadAccountText(int index, const char* key) {
    std::string stored;
    ReadSettingStringN(stored, kUsers, key, index, "");
    char plain[kAccountTextMax + 1];
    DecryptStoredValue(stored.c_str(), plain, sizeof plain);
    std::string text = UnescapeFieldText(plain);
    if (text.size() > kAccountTextMax)
        text.resize(kAccountTextMax);
    return text;
}

// The reverse of LoadAccountText: escapes the text first, then encrypts it into the same size of
// buffer.
std::string StoreAccountText(const std::string& text) {
    char out[kAccountTextMax + 1];
    const std::string escaped = EscapeFieldText(text);
    EncryptStoredValue(escaped.c_str(), out, sizeof out);
    return out;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

void CGlobals::LoadUsers() {
    // Records are appended to users_ as read. Only the first UsersCount indexed entries are read,
    // so entries left beyond that count are ignored.
    auto lock = LockUsers();
    const int count = ReadSettingInt(kUsers, "UsersCount", 0);
    const int defaultIndex = ReadSettingInt(kUsers, "DefaultUser", -1);
    for (int i = 0; i < count; ++i) {
        auto user = std::make_unique<CUsers>();
        user->userName = LoadAccountText(i, "UserName");
        // Names are stored lower-case in memory, whatever case the settings hold.
        std::transform(user->userName.begin(), user->userName.end(), user->userName.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        user->password = LoadAccountText(i, "UserPass");
        user->signIn = ReadSettingIntN(kUsers, "SignIn", i, 0);
        // The default account is always signed in, whatever its own SignIn value says. A
        // DefaultUser of -1 matches no index.
        if (i == defaultIndex) {
            user->isDefault = 1;
            user->signIn = 1;
        }
        user->ownShipping = ReadSettingIntN(kUsers, "UsersShipping", i, 0);
        user->country = ReadSettingIntN(kUsers, "UsersCountry", i, -1);
        user->siteIndex = ReadSettingIntN(kUsers, "PreferredSite", i, -1);
        ReadSettingStringN(user->zip, kUsers, "UsersZip", i, "");
        // Keeps the zip within CUsers::kZipSize including its terminator.
        if (user->zip.size() > CUsers::kZipSize - 1)
            user->zip.resize(CUsers::kZipSize - 1);
        users_.push_back(std::move(user));
    }
}

void CGlobals::SaveUsers(bool withPasswords) {
    auto lock = LockUsers();
    // Reset first, so that with no default account the stored value stays -1. With several default
    // accounts, the last one written wins.
    WriteSettingInt(kUsers, "DefaultUser", -1);
    WriteSettingInt(kUsers, "UsersCount", static_cast<int>(users_.size()));
    for (size_t n = 0; n < users_.size(); ++n) {
        const int i = static_cast<int>(n);
        const CUsers& user = *users_[n];
        WriteSettingStringN(kUsers, "UserName", i, StoreAccountText(user.userName));
        // Without withPasswords the stored password entries are left as they were.
        if (withPasswords)
            WriteSettingStringN(kUsers, "UserPass", i, StoreAccountText(user.password));
        if (user.isDefault)
            WriteSettingInt(kUsers, "DefaultUser", i);
        WriteSettingIntN(kUsers, "UsersShipping", i, user.ownShipping);
        WriteSettingIntN(kUsers, "UsersCountry", i, user.country);
        WriteSettingIntN(kUsers, "PreferredSite", i, user.siteIndex);
        WriteSettingStringN(kUsers, "UsersZip", i, user.zip);
        WriteSettingIntN(kUsers, "SignIn", i, user.signIn);
    }
}

void CGlobals::LoadBlockedSellers() {
    // Read before the sellers lock is taken; only the list itself is filled under it.
    const int size = ReadSettingInt(kBlockedSellers, "Size", 0);
    auto lock = LockSellers();
    for (int i = 0; i < size; ++i) {
        auto seller = std::make_unique<CSellers>();
        ReadSettingStringN(seller->name, kBlockedSellers, "Name", i, "");
        sellers_.push_back(std::move(seller));
    }
}

void CGlobals::SaveBlockedSellers() {
    // Works from the names returned by SellerNames, not from sellers_ directly.
    const std::vector<std::string> names = SellerNames();
    WriteSettingInt(kBlockedSellers, "Size", static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        WriteSettingStringN(kBlockedSellers, "Name", static_cast<int>(i), names[i]);
}

void CGlobals::LoadImportLists() {
    const int size = ReadSettingInt(kScheduled, "Size", 0);
    for (int i = 0; i < size; ++i) {
        auto job = std::make_unique<CImportItems>();
        job->Load(kScheduled, i);
        // Everything loaded from this key is marked as scheduled.
        job->sheduled = 1;
        schedules_.push_back(std::move(job));
    }
    const int n = ReadSettingInt(kFavorites, "Size", 0);
    for (int i = 0; i < n; ++i) {
        // A favourite whose stored ID is 0 is skipped.
        if (ReadSettingIntN(kFavorites, "ID", i, 0) == 0)
            continue;
        auto favourite = std::make_unique<CFavourite>();
        favourite->Load(kFavorites, i);
        favourites_.push_back(std::move(favourite));
    }
}

void CGlobals::SaveImportListsUnlocked(int what, bool withPasswords) {
    // Held for the whole call, so every write of this save goes through one batch.
    SettingsWriteBatch batch;
    // what is a bit set: 2 saves the scheduled imports, 1 the favourites, 3 both. Scheduled
    // imports always pass true, while favourites follow withPasswords.
    if (what & 2) {
        WriteSettingInt(kScheduled, "Size", static_cast<int>(schedules_.size()));
        for (size_t i = 0; i < schedules_.size(); ++i)
            schedules_[i]->Save(kScheduled, static_cast<int>(i), true);
    }
    if (what & 1) {
        WriteSettingInt(kFavorites, "Size", static_cast<int>(favourites_.size()));
        for (size_t i = 0; i < favourites_.size(); ++i)
            favourites_[i]->Save(kFavorites, static_cast<int>(i), withPasswords);
    }
}

bool CGlobals::SaveImportLists(bool lock, int what, bool withPasswords) {
    // Returns false only when locking was asked for and not obtained. With lock false the caller
    // must already hold LOCK_LISTS.
    if (lock && !GlobalLock(LOCK_LISTS))
        return false;
    SaveImportListsUnlocked(what, withPasswords);
    if (lock)
        GlobalUnlock(LOCK_LISTS);
    return true;
}

void CGlobals::LoadBlockedAuctions() {
    blockedAuctions_.clear();
    std::string text;
    if (!qv::ReadWholeFile(BlockedAuctionsPath(), text))
        return;
    // Lines are taken in pieces of at most 63 characters, each piece an entry.
    size_t at = 0;
    // Example: "abc\r\n\r\nxyz" gives "abc", "" and "xyz". A final newline adds no empty entry,
    // because at reaches the end of the text. A 130-character line gives pieces of 63, 63 and 4.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        const bool last = end == std::string::npos;
        std::string line = text.substr(at, last ? std::string::npos : end - at);
        at = last ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A do-while, so an empty line still yields one empty entry.
        do {
            blockedAuctions_.push_back(line.substr(0, kBlockedAuctionPiece));
            line.erase(0, std::min(line.size(), kBlockedAuctionPiece));
        } while (!line.empty());
    }
}

void CGlobals::SaveBlockedAuctions() {
    std::string text;
    // Each entry ends in CRLF, the line ending the loader strips.
    for (const std::string& entry : blockedAuctions_) text += entry + "\r\n";
    // Written in one step with mode 0600, read and write for the owner only.
    qv::WriteFileAtomic(BlockedAuctionsPath(), text, 0600);
}

void CGlobals::DeleteScheduledImport(CImportItems* entry) {
    auto found =
        std::find_if(schedules_.begin(), schedules_.end(), [&](auto& e) { return e.get() == entry; });
    if (found == schedules_.end())
        return;
    ScopedGlobalLock lock(LOCK_LISTS);
    // The stored slot at the entry's current position has its ID set to 0.
    WriteSettingIntN(kScheduled, "ID", static_cast<int>(found - schedules_.begin()), 0);
    std::unique_ptr<CImportItems> owned = std::move(*found);
    schedules_.erase(found);
    // Entries of type 0 take no children with them.
    if (owned->type == 0)
        return;
    // Only direct children are removed: those whose parent is the deleted entry's ID. i advances
    // only when nothing was erased at it.
    for (size_t i = 0; i < schedules_.size();) {
        if (schedules_[i]->parent == owned->ID()) {
            WriteSettingIntN(kScheduled, "ID", static_cast<int>(i), 0);
            schedules_.erase(schedules_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

bool CGlobals::DeleteFavourite(CFavourite* favourite) {
    ScopedGlobalLock lock(LOCK_LISTS);
    if (!lock || !favourite)
        return false;
    auto isIt = [&](const std::unique_ptr<CFavourite>& e) { return e.get() == favourite; };
    if (std::find_if(favourites_.begin(), favourites_.end(), isIt) == favourites_.end())
        return false;
    // The ids of the entry and of every folder inside it, nested folders included.
    std::vector<int> removed{favourite->ID()};
    // Breadth first over removed, which grows while it is walked. The duplicate check keeps
    // parents that run in a circle from looping forever. Example: folder A (id 1), folder B (id 2,
    // parent 1) and link C (parent 2) give removed = {1, 2}, so B and C go with A.
    for (size_t next = 0; next < removed.size(); ++next)
        for (const auto& e : favourites_)
            if (e.get() != favourite && e->parent == removed[next] && e->folder != 0 &&
                std::find(removed.begin(), removed.end(), e->ID()) == removed.end())
                removed.push_back(e->ID());
    // The entry itself may go first: nothing below reads it any more.
    const bool isFolder = favourite->folder != 0;
    std::erase_if(favourites_, [&](const std::unique_ptr<CFavourite>& e) {
        return e.get() == favourite ||
               (isFolder && std::find(removed.begin(), removed.end(), e->parent) != removed.end());
    });
    return true;
}

CFavourite* CGlobals::FindFavourite(int type, int id) {
    // Returns the first entry matching both type and id, or null.
    for (auto& favourite : favourites_)
        if (favourite->type == type && favourite->ID() == id)
            return favourite.get();
    return nullptr;
}

int CGlobals::MergeFavouritesFromEbay(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::pair<std::string, std::string>> fresh;
    CFavourite* folder = nullptr;
    // The first pass runs without the lists lock. It looks for an existing folder named kFromEbay
    // and drops every entry whose name and URL, after entity fixing, already match a favourite,
    // ignoring case.
    for (const auto& [name, address] : entries) {
        std::string url = address;
        FixUrlEntities(url);
        bool known = false;
        for (auto& favourite : favourites_) {
            if (!folder && favourite->folder != 0 && favourite->name == kFromEbay)
                folder = favourite.get();
            if (SameNoCase(favourite->name, name) && SameNoCase(favourite->url, url))
                known = true;
        }
        if (!known)
            fresh.emplace_back(name, url);
    }
    if (fresh.empty())
        return 0;
    ScopedGlobalLock lock(LOCK_LISTS);
    // Returns the number of new entries, also when the lock is not obtained.
    if (!lock)
        return static_cast<int>(fresh.size());
    // "Count" holds the last id given out. Example: Count 12, no folder and two new entries give
    // the folder 13, the entries 14 and 15, and Count 15.
    int lastId = ReadSettingInt(kFavorites, "Count", 0);
    if (!folder) {
        auto made = std::make_unique<CFavourite>();
        made->name = kFromEbay;
        made->type = 4;
        made->SetID(++lastId);
        made->folder = 1;
        folder = made.get();
        favourites_.push_back(std::move(made));
    }
    for (auto& [name, url] : fresh) {
        auto made = std::make_unique<CFavourite>();
        made->name = name;
        made->url = url;
        made->type = 4;
        made->SetID(++lastId);
        made->parent = folder->ID();
        favourites_.push_back(std::move(made));
    }
    WriteSettingInt(kFavorites, "Count", lastId);
    return static_cast<int>(fresh.size());
}

void SortFavourites(std::vector<std::unique_ptr<CFavourite>>& list) {
    ScopedGlobalLock lock(LOCK_LISTS);
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j) {
            const CFavourite& a = *list[i];
            const CFavourite& b = *list[j];
            // Exchange sort: a higher folder value goes first, then names in order ignoring case.
            // Example: a link "b", a folder "z" and a folder "A" end as "A", "z", "b".
            if (b.folder > a.folder ||
                (b.folder == a.folder && strcasecmp(b.name.c_str(), a.name.c_str()) < 0))
                std::swap(list[i], list[j]);
        }
}

std::vector<FavouriteTreeRow> FavouriteTreeOrder(const std::vector<std::unique_ptr<CFavourite>>& list) {
    // Children by their parent's id; an entry whose parent is missing, or
    // whose chain of parents runs in a circle, is shown at the top.
    std::unordered_map<int, const CFavourite*> folders;
    for (auto& f : list)
        if (f->folder && f->ID() != 0)
            folders.emplace(f->ID(), f.get());
    auto reachesTop = [&](const CFavourite* f) {
        size_t steps = 0;
        for (int parent = f->parent; parent != 0; ++steps) {
            auto it = folders.find(parent);
            // More steps than there are folders can only mean a circle. Example: A (id 1, parent
            // 2) and B (id 2, parent 1) walk 2, 1, 2, ... until the count is passed, so both are
            // shown at the top.
            if (it == folders.end() || steps > folders.size())
                return false;
            parent = it->second->parent;
        }
        return true;
    };
    std::unordered_map<int, std::vector<const CFavourite*>> children;
    std::vector<const CFavourite*> top;
    // Entries keep their order from list, both at the top and under each parent.
    for (auto& f : list) {
        if (f->parent != 0 && folders.count(f->parent) && reachesTop(f.get()))
            children[f->parent].push_back(f.get());
        else
            top.push_back(f.get());
    }
    std::vector<FavouriteTreeRow> rows;
    std::unordered_map<const CFavourite*, bool> placed;
    auto place = [&](auto&& self, const CFavourite* f, int depth) -> void {
        // placed keeps any entry from being emitted twice.
        if (placed[f])
            return;
        placed[f] = true;
        rows.push_back({f, depth});
        // Only folders have their children placed.
        if (!f->folder)
            return;
        auto it = children.find(f->ID());
        if (it != children.end())
            for (const CFavourite* child : it->second) self(self, child, depth + 1);
    };
    for (const CFavourite* f : top) place(place, f, 0);
    return rows;
}
