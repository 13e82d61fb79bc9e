/*
 * Export and import of the user's lists and settings through the working INI file. Export removes
 * the old file, then writes each ticked entry in one batch under its "export\" section. Import
 * parses the file once, so loops visit only the indexed keys that are really there. It merges each
 * ticked entry into the globals, skipping duplicates, and saves what it changed; favourites get
 * fresh IDs with their parent links remapped. Account names and passwords are enciphered on export
 * and deciphered and checked on import. A separate reader turns the semicolon-separated custom
 * auction list into items.
 */
#include "dialogs/SettingsTransfer.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "core/Cipher.h"
#include "core/Globals.h"
#include "core/ImportRecords.h"
#include "core/IniDocument.h"
#include "core/ItemRecords.h"
#include "core/ItemStatusColors.h"
#include "core/Currency.h"
#include "core/SettingsStore.h"
#include "core/Sites.h"
#include "core/Syncronize.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "engine/ManagerAlerts.h"
#include "platform/AtomicFile.h"

// Indexed by SettingsEntry, so a new enum value needs its name at the same position here.
const char* const kSettingsEntryNames[SE_COUNT] = {"Favorites search", "Favorites seller", "Scheduled import",
                                                   "Blocked sellers",  "Users",            "Auto delete",
                                                   "Colors",           "Alerts"};

namespace {

// kOwnAutoDelete is the program's own section, so an imported auto-delete setting is stored for
// the program as well as set in the globals.
constexpr const char* kFavorites = "export\\Favorites";
constexpr const char* kScheduled = "export\\Scheduled";
constexpr const char* kBlocked = "export\\BlockedSellers";
constexpr const char* kUsers = "export\\Options\\Users";
constexpr const char* kAutoDelete = "export\\Options\\AutoDelete";
constexpr const char* kGrid = "export\\Views\\Grid";
constexpr const char* kAlerts = "export\\Options\\Alerts";
constexpr const char* kOwnAutoDelete = "Options\\AutoDelete";
// Longest deciphered account name AddImportedAccount accepts, in bytes.
constexpr size_t kMaxAccountName = 64;

// Escapes, then encrypts: the reverse of DecipherStoredText, which decrypts and then unescapes, so
// both must keep this order for a value to round-trip.
std::string Enciphered(const std::string& text) {
    return EncryptStoredValue(EscapeFieldText(text));
}

// Keeps the import loops from counting up to a "Size" taken from the file: only indexes whose
// "<key><n>" key exists are returned.
std::vector<int> PresentIndexes(const qv::IniDocument& doc, const char* section, const char* key, int size) {
    return IndexesOfKeys(doc.Keys(section), key, size);
}

qv::IniDocument WorkingDocument() {
    std::string text;
    // 64u << 20 caps the read at 64 MiB.
    qv::ReadWholeFile(SettingsWorkingFile(), text, 64u << 20);
    return qv::IniDocument(text);
}

// Size is the whole list length, but each favourite of a ticked type is saved at its own index i,
// so the indexes can have gaps. For example, search, seller, search with only search ticked gives
// Size=3, entries 0 and 2, SizeSearch=2 and SizeSeller=0. The two counts are what
// EntriesInSettingsExport checks.
void ExportFavourites(CGlobals& g, const SettingsChoice& ticked) {
    int search = 0, seller = 0;
    const auto& list = g.Favourites();
    WriteSettingInt(kFavorites, "Size", static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const CFavourite& f = *list[i];
        const bool take = (f.type == IMPORT_SEARCH && ticked[SE_FAVORITES_SEARCH]) ||
                          (f.type == IMPORT_SELLER && ticked[SE_FAVORITES_SELLER]);
        if (!take)
            continue;
        f.Save(kFavorites, static_cast<int>(i), true);
        ++(f.type == IMPORT_SEARCH ? search : seller);
    }
    WriteSettingInt(kFavorites, "SizeSearch", search);
    WriteSettingInt(kFavorites, "SizeSeller", seller);
}

void ExportUsers(CGlobals& g) {
    const auto& users = g.Users();
    // -1 is written first and then overwritten by each default user, so the last default in the
    // list wins, and -1 remains when there is none.
    WriteSettingInt(kUsers, "DefaultUser", -1);
    for (size_t i = 0; i < users.size(); ++i) {
        WriteSettingStringN(kUsers, "UserName", int(i), Enciphered(users[i]->userName));
        WriteSettingStringN(kUsers, "UserPass", int(i), Enciphered(users[i]->password));
        if (users[i]->isDefault)
            WriteSettingInt(kUsers, "DefaultUser", int(i));
    }
    WriteSettingInt(kUsers, "UsersCount", static_cast<int>(users.size()));
}

void ExportMail(CGlobals& g) {
    WriteSettingString(kAlerts, "eMailSendTo", g.GetText(&CGlobals::eMailSendTo_));
    WriteSettingString(kAlerts, "eMailSendFrom", g.GetText(&CGlobals::eMailSendFrom_));
    WriteSettingString(kAlerts, "eMailServer", g.GetText(&CGlobals::eMailServer_));
    WriteSettingInt(kAlerts, "eMailServerPort", g.eMailServerPort);
    WriteSettingString(kAlerts, "eMailUser", g.GetText(&CGlobals::eMailUser_));
    const std::string password = g.GetText(&CGlobals::eMailPass_);
    // An empty password stays empty rather than enciphered, so ImportMail's empty check leaves the
    // password unset.
    WriteSettingString(kAlerts, "eMailPass", password.empty() ? std::string() : Enciphered(password));
    // The connection kind beside the older yes/no for SSL, which older versions read.
    WriteSettingInt(kAlerts, "eMailConnType", g.eMailConnType);
    WriteSettingInt(kAlerts, "eMailUseSSL", g.eMailConnType != 0 ? 1 : 0);
    WriteSettingInt(kAlerts, "eMailUseAuth", g.eMailUseAuth);
    WriteSettingInt(kAlerts, "eMailPlainText", g.eMailPlainText);
}

// next starts from the stored Favorites Count and is raised to the highest existing ID, so each
// taken favourite gets an ID above all present ones. With Count 10, highest ID 12 and two taken,
// the new IDs are 13 and 14, and Count becomes 14. The lists lock is taken only after parsing and
// only if something was taken. When it fails, *locked turns false, nothing is added and Count is
// left alone.
int ImportFavourites(CGlobals& g, const SettingsChoice& ticked, const qv::IniDocument& doc, bool* locked) {
    std::vector<std::unique_ptr<CFavourite>> taken;
    std::map<int, int> newIdOfOld;
    int next = ReadSettingInt("Favorites", "Count", 0);
    for (const auto& f : g.Favourites()) next = std::max(next, f->ID());
    const int size = ReadSettingInt(kFavorites, "Size", 0);
    for (int i : PresentIndexes(doc, kFavorites, "ID", size)) {
        if (ReadSettingIntN(kFavorites, "ID", i, 0) == 0)
            continue;
        auto f = std::make_unique<CFavourite>();
        f->Load(kFavorites, i);
        if (f->name.empty() || (f->type != IMPORT_SEARCH && f->type != IMPORT_SELLER) ||
            (f->type == IMPORT_SELLER && !ticked[SE_FAVORITES_SELLER]) ||
            (f->type == IMPORT_SEARCH && !ticked[SE_FAVORITES_SEARCH]))
            continue;
        // A duplicate means the same type and folder and the same name ignoring case, checked
        // against the existing list and against those taken earlier in this file.
        const auto same = [&](const std::unique_ptr<CFavourite>& e) {
            return e->type == f->type && e->folder == f->folder && SameNoCase(e->name, f->name);
        };
        if (std::any_of(g.Favourites().begin(), g.Favourites().end(), same) ||
            std::any_of(taken.begin(), taken.end(), same))
            continue;
        // Maps the file's ID to the new one, so MapParents can rewire the parent links among the
        // taken favourites.
        newIdOfOld[f->ID()] = ++next;
        f->SetID(next);
        taken.push_back(std::move(f));
    }
    if (taken.empty())
        return 0;
    ScopedGlobalLock lock(LOCK_LISTS);
    if (!lock) {
        *locked = false;
        return 0;
    }
    MapParents(taken, newIdOfOld);
    const int count = static_cast<int>(taken.size());
    for (auto& f : taken) g.Favourites().push_back(std::move(f));
    WriteSettingInt("Favorites", "Count", next);
    return count;
}

int ImportSchedules(CGlobals& g, const qv::IniDocument& doc) {
    int added = 0;
    const int size = ReadSettingInt(kScheduled, "Size", 0);
    for (int i : PresentIndexes(doc, kScheduled, "Name", size)) {
        auto job = std::make_unique<CImportItems>();
        job->Load(kScheduled, i);
        // Every loaded job is marked as scheduled before the name checks.
        job->sheduled = 1;
        if (job->name.empty() || ScheduleNameTaken(g, job->name))
            continue;
        // AppendSchedule takes the lock once per job; the first failure ends the loop, and the
        // count covers only the jobs added before it.
        if (!AppendSchedule(g, std::move(job)))
            break;
        ++added;
    }
    return added;
}

int ImportBlockedSellers(CGlobals& g, const qv::IniDocument& doc) {
    int added = 0;
    const int size = ReadSettingInt(kBlocked, "Size", 0);
    for (int i : PresentIndexes(doc, kBlocked, "Name", size)) {
        std::string name;
        ReadSettingStringN(name, kBlocked, "Name", i, "");
        if (name.empty() || g.FindSeller(name))
            continue;
        g.AddSeller(name);
        ++added;
    }
    // Saved even when nothing was added.
    g.SaveBlockedSellers();
    return added;
}

int ImportUsers(CGlobals& g, const qv::IniDocument& doc) {
    int added = 0;
    const int count = ReadSettingInt(kUsers, "UsersCount", 0);
    for (int i : PresentIndexes(doc, kUsers, "UserName", count)) {
        std::string name, password;
        ReadSettingStringN(name, kUsers, "UserName", i, "");
        ReadSettingStringN(password, kUsers, "UserPass", i, "");
        // The name and password are passed still enciphered; AddImportedAccount deciphers and
        // checks them, and returns null for a skipped account.
        added += AddImportedAccount(g, name, password) ? 1 : 0;
    }
    g.SaveUsers(true);
    return added;
}

void ImportAutoDelete(CGlobals& g) {
    // Each read falls back to the current value, so a key missing from the file keeps the setting
    // as it is.
    g.autoDelete = ReadSettingInt(kAutoDelete, "AutoDelete", g.autoDelete);
    g.autoDeleteDays = ReadSettingInt(kAutoDelete, "AutoDeleteDays", g.autoDeleteDays);
    g.autoDeleteType = ReadSettingInt(kAutoDelete, "AutoDeleteType", g.autoDeleteType);
    g.deletedItemsDays = ReadSettingInt(kAutoDelete, "DeletedItemsDays", g.deletedItemsDays);
    WriteSettingInt(kOwnAutoDelete, "AutoDelete", g.autoDelete);
    WriteSettingInt(kOwnAutoDelete, "AutoDeleteDays", g.autoDeleteDays);
    WriteSettingInt(kOwnAutoDelete, "AutoDeleteType", g.autoDeleteType);
    WriteSettingInt(kOwnAutoDelete, "DeletedItemsDays", g.deletedItemsDays);
}

void ImportMail(CGlobals& g) {
    std::string text;
    for (auto [key, field] : {std::pair{"eMailSendTo", &CGlobals::eMailSendTo_},
                              std::pair{"eMailSendFrom", &CGlobals::eMailSendFrom_},
                              std::pair{"eMailServer", &CGlobals::eMailServer_},
                              std::pair{"eMailUser", &CGlobals::eMailUser_}}) {
        // A missing key keeps the field's current text.
        ReadSettingString(text, kAlerts, key, g.GetText(field));
        g.SetText(field, text);
    }
    // Unlike the other fields, a missing port becomes 25, not the current port.
    g.eMailServerPort = ReadSettingInt(kAlerts, "eMailServerPort", 25);
    ReadSettingString(text, kAlerts, "eMailPass", "");
    std::string password;
    if (!text.empty())
        g.SetText(&CGlobals::eMailPass_, DecipherStoredText(text, password) ? password : text);
    const int connType = ReadSettingInt(kAlerts, "eMailConnType", -1);
    // eMailConnType wins when present (0 or more). Otherwise the older eMailUseSSL gives 1 or 0,
    // and when that key is absent too, the default is whether the current kind is nonzero. A file
    // with only eMailUseSSL=1 gives kind 1.
    g.eMailConnType = connType >= 0 ? connType : (ReadSettingInt(kAlerts, "eMailUseSSL", g.eMailConnType != 0) ? 1 : 0);
    g.eMailUseAuth = ReadSettingInt(kAlerts, "eMailUseAuth", g.eMailUseAuth);
    g.eMailPlainText = ReadSettingInt(kAlerts, "eMailPlainText", g.eMailPlainText);
    g.SaveMail();
}

}  // namespace

bool SameNoCase(const std::string& a, const std::string& b) {
    // Compares through c_str, so an embedded NUL ends the comparison.
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool DecipherStoredText(const std::string& stored, std::string& out) {
    // Empty text, or text that does not look enciphered, fails before any decryption.
    if (stored.empty() || !CGlobals::LooksEnciphered(stored))
        return false;
    // out is assigned before the checks, so it may hold text even when false is returned; callers
    // must not use it then.
    out = UnescapeFieldText(DecryptStoredValue(stored));
    return IsValidUtf8(out) &&
           std::none_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

std::vector<int> IndexesOfKeys(const std::vector<std::string>& names, std::string_view key, int size) {
    std::set<int> found;
    for (const std::string& name : names) {
        // The key is matched as a prefix ignoring case; a name no longer than the key, such as
        // "Name" itself, has no index and is skipped.
        if (name.size() <= key.size() || strncasecmp(name.c_str(), key.data(), key.size()) != 0)
            continue;
        const std::string digits = name.substr(key.size());
        // At most 9 digits keeps stoi inside int range (999999999). Leading zeros are allowed, so
        // "Name01" and "Name1" both give 1, and the set keeps it once. With key "Name", size 3 and
        // the names Name0, name2, Name5 and NameX, the result is {0, 2}.
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            continue;
        const int index = std::stoi(digits);
        if (index < size)
            found.insert(index);
    }
    return {found.begin(), found.end()};
}

void MapParents(std::vector<std::unique_ptr<CFavourite>>& taken, const std::map<int, int>& newIdOfOld) {
    // First pass: each parent's old ID becomes its new ID, or 0 when the parent was not taken in
    // this import.
    for (auto& f : taken) {
        const auto it = newIdOfOld.find(f->parent);
        f->parent = it == newIdOfOld.end() ? 0 : it->second;
    }
    std::map<int, CFavourite*> byId;
    for (auto& f : taken) byId[f->ID()] = f.get();
    // Second pass: walks each chain by new IDs, and a repeated ID moves that favourite to the top
    // level. A with parent B and B with parent A become 13→14 and 14→13. A's walk meets 13 again,
    // so A gets 0, and B's walk then stops at A and B keeps parent 13.
    for (auto& f : taken) {
        std::set<int> seen{f->ID()};
        for (int p = f->parent; p != 0;) {
            if (!seen.insert(p).second) {
                f->parent = 0;
                break;
            }
            const auto it = byId.find(p);
            p = it == byId.end() ? 0 : it->second->parent;
        }
    }
}

CUsers* AddImportedAccount(CGlobals& g, const std::string& storedName, const std::string& storedPassword) {
    std::string name, password;
    // The name must decipher, be non-empty and be at most 64 bytes.
    if (!DecipherStoredText(storedName, name) || name.empty() || name.size() > kMaxAccountName)
        return nullptr;
    // Lowercased byte by byte before the exact comparison with existing names below.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (!DecipherStoredText(storedPassword, password))
        password.clear();
    const bool known =
        std::any_of(g.Users().begin(), g.Users().end(), [&](const auto& u) { return u->userName == name; });
    if (known)
        return nullptr;
    auto user = std::make_unique<CUsers>();
    user->userName = name;
    user->password = password;
    g.Users().push_back(std::move(user));
    // The returned pointer is owned by g.Users().
    return g.Users().back().get();
}

bool ScheduleNameTaken(CGlobals& g, const std::string& name) {
    return std::any_of(g.Schedules().begin(), g.Schedules().end(),
                       [&](const auto& e) { return SameNoCase(e->name, name); });
}

bool AppendSchedule(CGlobals& g, std::unique_ptr<CImportItems> job) {
    // The lock is held until the function returns, which covers the push_back.
    ScopedGlobalLock lock(LOCK_LISTS);
    if (!lock)
        return false;
    g.Schedules().push_back(std::move(job));
    return true;
}

std::string SettingsWorkingFile() {
    return GetSettingsFolder() + "/export.ini";
}

void WriteSettingsExport(CGlobals& g, const SettingsChoice& ticked, CManagerAlerts* alerts) {
    std::error_code ec;
    // Removing first keeps entries that were not ticked this time from lingering. The error_code
    // overload makes a missing file harmless.
    std::filesystem::remove(SettingsWorkingFile(), ec);
    SettingsWriteBatch batch;  // the file is written once
    if (ticked[SE_FAVORITES_SEARCH] || ticked[SE_FAVORITES_SELLER])
        ExportFavourites(g, ticked);
    if (ticked[SE_SCHEDULED]) {
        const auto& list = g.Schedules();
        WriteSettingInt(kScheduled, "Size", static_cast<int>(list.size()));
        for (size_t i = 0; i < list.size(); ++i) list[i]->Save(kScheduled, static_cast<int>(i), true);
    }
    if (ticked[SE_BLOCKED_SELLERS]) {
        const std::vector<std::string> names = g.SellerNames();
        WriteSettingInt(kBlocked, "Size", static_cast<int>(names.size()));
        for (size_t i = 0; i < names.size(); ++i) WriteSettingStringN(kBlocked, "Name", int(i), names[i]);
    }
    if (ticked[SE_USERS])
        ExportUsers(g);
    if (ticked[SE_AUTO_DELETE]) {
        WriteSettingInt(kAutoDelete, "AutoDelete", g.autoDelete);
        WriteSettingInt(kAutoDelete, "AutoDeleteDays", g.autoDeleteDays);
        WriteSettingInt(kAutoDelete, "AutoDeleteType", g.autoDeleteType);
        WriteSettingInt(kAutoDelete, "DeletedItemsDays", g.deletedItemsDays);
    }
    if (ticked[SE_COLORS])
        SaveGridSettings(kGrid);
    if (ticked[SE_ALERTS]) {
        if (alerts)
            alerts->SaveAlertSettings(kAlerts);
        // Written even without an alerts manager, so the entry still counts as present;
        // EntriesInSettingsExport looks for this key.
        WriteSettingInt(kAlerts, "ExportAlert", 1);
        ExportMail(g);
    }
}

// Each entry counts as present when its marker key is nonzero. An export with AutoDelete 0, or
// with GridBgColor 0, is therefore reported as lacking that entry. A favourites export of sellers
// only has SizeSearch 0, so the search entry is not offered.
SettingsChoice EntriesInSettingsExport() {
    SettingsChoice in{};
    in[SE_FAVORITES_SEARCH] = ReadSettingInt(kFavorites, "SizeSearch", 0) != 0;
    in[SE_FAVORITES_SELLER] = ReadSettingInt(kFavorites, "SizeSeller", 0) != 0;
    in[SE_SCHEDULED] = ReadSettingInt(kScheduled, "Size", 0) != 0;
    in[SE_BLOCKED_SELLERS] = ReadSettingInt(kBlocked, "Size", 0) != 0;
    in[SE_USERS] = ReadSettingInt(kUsers, "UsersCount", 0) != 0;
    in[SE_AUTO_DELETE] = ReadSettingInt(kAutoDelete, "AutoDelete", 0) != 0;
    in[SE_COLORS] = ReadSettingInt(kGrid, "GridBgColor", 0) != 0;
    in[SE_ALERTS] = ReadSettingInt(kAlerts, "ExportAlert", 0) != 0;
    return in;
}

SettingsImportResult ImportSettingsExport(CGlobals& g, const SettingsChoice& ticked, CManagerAlerts* alerts) {
    SettingsImportResult result;
    // Parsed once and passed down, so every import loop checks key presence in the same snapshot.
    const qv::IniDocument doc = WorkingDocument();
    if (ticked[SE_FAVORITES_SEARCH] || ticked[SE_FAVORITES_SELLER])
        result.favourites = ImportFavourites(g, ticked, doc, &result.listsLocked);
    if (ticked[SE_SCHEDULED])
        result.schedules = ImportSchedules(g, doc);
    if (ticked[SE_FAVORITES_SEARCH] || ticked[SE_FAVORITES_SELLER] || ticked[SE_SCHEDULED])
        g.SaveImportLists(true, 3, true);
    if (ticked[SE_BLOCKED_SELLERS])
        result.sellers = ImportBlockedSellers(g, doc);
    if (ticked[SE_USERS])
        result.users = ImportUsers(g, doc);
    if (ticked[SE_AUTO_DELETE])
        ImportAutoDelete(g);
    if (ticked[SE_COLORS]) {
        // The grid settings are loaded from the export section, then saved into the program's own.
        LoadGridSettings(kGrid);
        SaveGridSettings();
    }
    if (ticked[SE_ALERTS]) {
        // Set even without an alerts manager, since the mail settings below are imported
        // regardless.
        result.alertsImported = true;
        if (alerts) {
            alerts->LoadAlertSettings(kAlerts);
            alerts->SaveSettings();
        }
        ImportMail(g);
    }
    return result;
}

bool CopySettingsFile(const std::string& from, const std::string& target, std::string* error) {
    std::string text;
    if (!qv::ReadWholeFile(from, text, 64u << 20, error))
        return false;
    return qv::WriteFileAtomic(target, text, 0600, error);
}

std::vector<std::unique_ptr<CAddItem>> ReadCustomAuctionList(std::istream& in, int bidGroup) {
    std::vector<std::unique_ptr<CAddItem>> items;
    std::string line;
    while (std::getline(in, line)) {
        // Longer lines are cut to 255 characters before trimming and splitting.
        if (line.size() > 255)
            line.resize(255);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        // Lines of 4 characters or fewer, after trimming, are skipped.
        if (line.size() <= 4)
            continue;
        std::vector<std::string> fields;
        size_t start = 0;
        // Splits at each ';'. A trailing ';' adds no empty last field, because the loop stops once
        // start reaches the end of the line.
        while (start < line.size()) {
            const size_t end = line.find(';', start);
            fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        for (auto& f : fields) {
            while (!f.empty() && f.front() == ' ') f.erase(f.begin());
            while (!f.empty() && f.back() == ' ') f.pop_back();
        }
        if (fields.empty() || !IsValidItemNumber(fields[0]))
            continue;
        auto item = std::make_unique<CAddItem>();
        item->SetItemNumber(fields[0]);
        item->SetBidGroup(bidGroup);
        int cents = 0;
        // The price is used only when ReadDecimalCents accepts it and it is above zero.
        if (fields.size() > 1 && ReadDecimalCents(fields[1], &cents) && cents > 0)
            item->maxBid = cents;
        if (fields.size() > 2)
            item->SetUserName(fields[2]);
        if (fields.size() > 3) {
            // A lead field containing "bidnow" gives -1; otherwise atoi is clamped at 0, so "-5"
            // or text gives 0.
            if (fields[3].find("bidnow") != std::string::npos)
                item->lead = -1;
            else
                item->lead = std::max(0, std::atoi(fields[3].c_str()));
        }
        items.push_back(std::move(item));
    }
    return items;
}
