// Filtering read items into an import job, and the texts of a run.
#include "ebay/ImportFilter.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <unordered_set>

#include "core/Globals.h"
#include "core/Values.h"
#include "ebay/Http.h"
#include "ebay/TextUtil.h"

namespace {

// The key an item repeats another by.
std::string EntryKey(const CImportItem& item, int type) {
    // Saved searches are keyed by their label in ASCII lower case, so "Cameras" and "cameras"
    // count as one entry; every other type is keyed by its item number as written.
    return type == IMPORT_SAVED_SEARCHES ? ebay::AsciiLower(item.label) : std::string(item.itemNumber);
}

}  // namespace

std::string FormatImportText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This first pass only measures the length. It uses a copy because a va_list can be read only
    // once, and the second vsnprintf still needs the original.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The string keeps a slot for the terminating null past size(), so writing size()+1 bytes puts
    // vsnprintf's terminator there. A negative count from a format error leaves the result empty.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

bool IsImportItemNumber(std::string_view text) {
    // Texts longer than 31 characters are turned away here, before IsValidItemNumber sees them.
    return text.size() <= 31 && IsValidItemNumber(text);
}

bool IsNewImportEntry(const CImportItem& item, const ImportItemList& taken, int type) {
    // This is a linear scan over the taken items, unlike FilterImportedItems, which uses a hash
    // set.
    const std::string key = EntryKey(item, type);
    for (const auto& other : taken)
        if (EntryKey(*other, type) == key)
            return false;
    return true;
}

bool FilterImportedItems(int type, ImportItemList& fetched, CImportItems& job,
                         const IsNewItemNumberFn& isNew) {
    // The taken items by key, so a long run does not compare every item with every other.
    std::unordered_set<std::string> taken;
    taken.reserve(job.items.size() + fetched.size());
    // The job's existing items seed the set, so an item repeated from an earlier page counts as a
    // duplicate too.
    for (const auto& item : job.items) taken.insert(EntryKey(*item, type));
    bool more = true;
    for (auto& item : fetched) {
        item->newMark = 0;
        // The key is inserted before the later checks. An item dropped as old or fixed-price still
        // blocks a later copy of itself, and that copy is counted as a duplicate. The old-item
        // check is skipped for unsold lists, for saved-search items and when no isNew function is
        // given.
        if (!taken.insert(EntryKey(*item, type)).second)
            ++job.dublicateAuctions;
        else if (type != IMPORT_UNSOLD && item->kind != IMPORT_KIND_SAVED_SEARCH && isNew &&
                 !isNew(item->itemNumber, &job.deletedCount))
            ++job.oldLoadedAuctions;
        else if (job.importNoFixed && item->bidCount == -1)
            ++job.fixedAuctions;
        else
            job.items.push_back(std::move(item));
        // The limit is tested after every fetched item, dropped or not, and 0 means no limit. With
        // a limit of 3, two items already in the job and one new item taken, the loop stops at
        // once and the rest of the page is never looked at.
        if (job.limit != 0 && static_cast<int>(job.items.size()) >= job.limit) {
            more = false;
            break;
        }
    }
    // Items moved into the job have left null pointers here, and the dropped ones are discarded
    // with them.
    fetched.clear();
    return more;
}

std::string FormatImportFailure(int code, bool signIn, std::string_view user, std::string_view detail) {
    std::string reason;
    // Any other code, 201 for example, leaves the reason empty, which gives "Import failed ()".
    if (code >= 7001 && code <= 7999) {
        char text[256];
        FormatCommErrorText(code, text, sizeof text);
        reason = text;
    } else if (code == 260) {
        reason = "eBay CAPTCHA security measure";
    } else if (code == 294) {
        reason = "signin canceled";
    }
    std::string out;
    if (!signIn)
        out = "Import failed (" + reason + ")\r\n" + std::string(detail) + "\r\n";
    else if (!user.empty())
        out = "Sign in for user " + std::string(user) + " failed\r\n" + reason + "\r\n";
    else
        out = "Sign in failed\r\n" + reason + "\r\n";
    // The doubling runs after the address or user is joined in, so a URL-encoded "%20" in the
    // detail becomes "%%20".
    ebay::ReplaceAll(out, "%", "%%");
    return out;
}

std::string FormatImportReport(CImportItems& job) {
    // Pass= reports only the password's length, and ToImport is the number of items the job now
    // holds.
    std::string out = FormatImportText(
        "QV import:\r\nName=%s\r\nFavorite=%s\r\nType=%d\r\nTimeHour=%d\r\nTimeMin=%d\r\nImportOnStart=%d\r\n"
        "NoFixedPrice=%d\r\nAlertOnNewItems=%d\r\nBlockSeller=%d\r\nUrl=%s\r\nGroupID=%d\r\nGroupName=%s\r\n"
        "Login=%d\r\nUser=%s\r\nPass=%d\r\nLimit=%d\r\nFound=%d\r\nToImport=%d\r\nFixedAuctions=%d\r\n"
        "OldLoadedAuctions=%d\r\nDublicateAuctions=%d\r\nAddedAuctions=%d\r\nMessage=%d\r\nSheduled=%d\r\n"
        "CurrentPageOnly=%d\r\nAllPage=%d\r\nLastPage=%d\r\n",
        job.name.c_str(), job.favouriteText.c_str(), job.type, job.timeHour, job.timeMinute,
        job.importOnStart, job.importNoFixed, job.alertOnNewItems, job.blockSeller, job.url.c_str(),
        job.groupId, job.groupName.c_str(), job.login, job.user.c_str(), static_cast<int>(job.pass.size()),
        job.limit, job.found, static_cast<int>(job.items.size()), job.fixedAuctions, job.oldLoadedAuctions,
        job.dublicateAuctions, job.addedAuctions, job.message, job.sheduled, job.currentPageOnly, job.allPage,
        job.lastPage);
    if (job.log)
        out += *job.log;
    // For signed-in jobs the report notes when the job's password differs from the stored
    // account's.
    if (job.login) {
        if (CGlobals* globals = GetGlobalsPtr())
            if (CUsers* account = globals->FindUser(job.user, false, "");
                account && account->password != job.pass)
                out += " - password mismatch\r\n";
    }
    return out;
}
