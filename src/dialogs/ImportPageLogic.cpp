/*
 * Turns the import sheet's page state into plain values. The My eBay check boxes become an IMPORT_
 * bit mask, which decides whether a password is needed, whether Import is enabled and what limit
 * the job gets. Typed texts are cut and trimmed the way jobs store them. Seller, blocked-seller
 * and favourite texts are normalized. Scheduled-task texts are built from the task's type bits.
 * Length cuts count bytes and never split a UTF-8 character.
 */
#include "dialogs/ImportPageLogic.h"

#include <algorithm>
#include <cctype>

#include "core/ImportRecords.h"
#include "ebay/TextUtil.h"
#include "engine/ImportRun.h"

namespace {

constexpr int kPasswordLists = 0x7a00;
constexpr int kPlainLists = 0x500;
constexpr size_t kJobFieldMax = 256;
constexpr size_t kSellerMax = 255;
constexpr size_t kDefaultNameMax = 127;

// Only spaces and TABs are removed, never line breaks.
std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// Cuts to at most max bytes, never inside a UTF-8 character.
std::string CutUtf8(std::string text, size_t max) {
    if (text.size() <= max)
        return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace

int MyEbayMask(const MyEbayChoice& c) {
    int mask = 0;
    if (c.bids)
        mask |= IMPORT_BIDS;
    if (c.watching)
        mask |= IMPORT_WATCH;
    if (c.activeOnly)
        mask |= IMPORT_FILTERED_WATCH;
    if (c.selling)
        mask |= IMPORT_SELLING;
    if (c.purchases)
        mask |= IMPORT_PURCHASES;
    if (c.sold)
        mask |= IMPORT_SOLD;
    if (c.unsold)
        mask |= IMPORT_UNSOLD;
    if (c.saved)
        mask |= IMPORT_SAVED_SEARCHES;
    return mask;
}

bool MyEbayNeedsPassword(int mask) {
    return (mask & kPasswordLists) != 0;
}

bool MyEbayImportEnabled(int mask, const std::string& user, const std::string& password) {
    // Password lists need both fields. Any other mask needs a plain-list bit and a user, so an
    // empty mask keeps the button disabled.
    if (MyEbayNeedsPassword(mask))
        return !user.empty() && !password.empty();
    return (mask & kPlainLists) != 0 && !user.empty();
}

int MyEbayJobLimit(int mask, int typedLimit) {
    // Only a mask of saved searches alone gets 0; saved searches combined with other lists keep
    // the typed limit.
    return mask == IMPORT_SAVED_SEARCHES ? 0 : typedLimit;
}

std::string JobField(const std::string& text) {
    // Cutting happens before trimming, so blanks that the cut leaves at the end are removed too.
    return TrimRight(CutUtf8(text, kJobFieldMax));
}

std::string SellerField(const std::string& text) {
    return TrimRight(CutUtf8(text, kSellerMax));
}

std::string SellerListingsAddress(const std::string& seller) {
    const std::string id = SellerField(seller);
    if (id.empty())
        return {};
    std::string address;
    BuildImportListUrl(address, IMPORT_SEARCH);
    // The seller goes in encoded and as text, never as a format.
    const size_t at = address.find("%s");
    // Only the first "%s" is replaced, and a template without one gives no address.
    if (at == std::string::npos)
        return {};
    address.replace(at, 2, ebay::UrlEncoded(id));
    return IsWebAddress(address) ? address : std::string();
}

std::string NormalizeBlockedSeller(const std::string& typed) {
    std::string name;
    for (char c : typed)
        if (c != '\t')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string NormalizeFavouriteName(const std::string& typed, bool* changed) {
    std::string name = typed;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    const size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string()
                                      : name.substr(first, name.find_last_not_of(' ') - first + 1);
    name = CutUtf8(name, kFavouriteNameMax);
    if (changed)
        *changed = name != typed;
    return name;
}

bool IsWebAddress(const std::string& address) {
    const std::string lower = ebay::AsciiLower(address.substr(0, 8));
    const size_t schemeEnd = lower.rfind("https://", 0) == 0 ? 8 : (lower.rfind("http://", 0) == 0 ? 7 : 0);
    if (schemeEnd == 0 || address.size() <= schemeEnd)
        return false;
    // No blanks or control characters: they would change what is opened.
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; });
}

std::string ScheduleTypeText(int type) {
    switch (type) {
        case IMPORT_SELLER:
            return "Import seller";
        case IMPORT_SEARCH:
            return "Import search";
        case IMPORT_BIDS:
            return "Import from My eBay - buying";
        case IMPORT_WATCH:
            return "Import from My eBay - watched";
        case IMPORT_SELLING:
            return "Import from My eBay - selling";
        case IMPORT_PURCHASES:
            return "Import from My eBay - won";
        case IMPORT_SOLD:
            return "Import from My eBay - sold";
        case IMPORT_UNSOLD:
            return "Import from My eBay - unsold";
        case IMPORT_SAVED_SEARCHES:
            return "Import from My eBay - Saved search";
        default:
            // Combined bits match no case. They get the generic text when any bit of 0xFF00 is
            // set; any other type gets "".
            return (type & 0xFF00) ? "Import from My eBay" : "";
    }
}

std::string ScheduleTimeText(int hours, int minutes) {
    if (hours == 0 && minutes == 0)
        return {};
    // Minutes over 59 roll into hours: 1 h 90 m is 150 minutes, shown as "2h 30m". The long long
    // keeps the product from overflowing.
    const long long total = static_cast<long long>(hours) * 60 + minutes;
    const long long h = total / 60;
    const long long m = total % 60;
    if (h != 0 && m != 0)
        return std::to_string(h) + "h " + std::to_string(m) + "m";
    if (m == 0)
        return std::to_string(h) + "h";
    return std::to_string(m) + "m";
}

bool ScheduleIntervalAllowed(long long hours, long long minutes) {
    if (hours == 0 && minutes == 0)
        return true;
    // 0 h 0 m means no repeat and is allowed. Otherwise the interval must be at least 3 minutes,
    // so 0 h 2 m fails and 0 h 3 m passes.
    return hours * 60 + minutes >= 3;
}

std::string DefaultScheduleName(int type, const std::string& url, const std::string& favouriteLabel,
                                const std::string& user) {
    if (type == IMPORT_SELLER)
        return CutUtf8("Import from seller - " + url, kDefaultNameMax);
    if (type == IMPORT_SEARCH)
        return CutUtf8(
            favouriteLabel.empty() ? "Import from search" : "Import from search - " + favouriteLabel,
            kDefaultNameMax);
    std::string words;
    // "Watched" comes first, and reads "watched active" when the filtered bit is also set.
    if (type & IMPORT_WATCH)
        words += (type & IMPORT_FILTERED_WATCH) ? "watched active " : "watched ";
    const struct {
        int bit;
        const char* word;
    } table[] = {{IMPORT_BIDS, "buying "},     {IMPORT_PURCHASES, "won "},
                 {IMPORT_SELLING, "selling "}, {IMPORT_SOLD, "Sold "},
                 {IMPORT_UNSOLD, "Unsold "},   {IMPORT_SAVED_SEARCHES, "Saved search "}};
    for (const auto& entry : table)
        if (type & entry.bit)
            words += entry.word;
    // For example, watch, filtered-watch and buying bits with user "u" give "Import from My eBay -
    // u ( watched active buying )", cut to 127 bytes.
    return CutUtf8("Import from My eBay - " + user + " ( " + words + ")", kDefaultNameMax);
}

std::string ScheduleCaption(int type) {
    std::string what;
    switch (type) {
        case IMPORT_SELLER:
            what = "Import from seller";
            break;
        case IMPORT_SEARCH:
            what = "Import from search";
            break;
        case IMPORT_BIDS:
            what = "Import auctions user has bid on";
            break;
        case IMPORT_WATCH:
            what = "Import auctions user is watching";
            break;
        case IMPORT_SELLING:
        case IMPORT_PURCHASES:
        case IMPORT_SOLD:
        case IMPORT_UNSOLD:
            // The four selling-side lists share one caption.
            what = "Import auctions user is selling";
            break;
        case IMPORT_SAVED_SEARCHES:
            what = "Import auctions user is saved search";
            break;
        case IMPORT_FILTERED_WATCH:
            what = "Import auctions user is watching active";
            break;
        default:
            // Any combination of bits falls to this default.
            what = "Import auctions from myebay";
            break;
    }
    return "Schedule - " + what;
}
