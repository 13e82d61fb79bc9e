/*
 * Backs the item dialog's fields for the selected auctions: notes, flag, shipping, item cost and
 * currency symbols. The Initial functions give the text a field starts with, and they read the
 * auctions under the LOCK_ITEMS lock. The Apply functions write one value to every selected
 * auction under that lock, and return false when the lock is not obtained. Typed amounts are
 * parsed into whole cents. HeldAuctions counts how many open dialogs hold each auction, and
 * IsHeldByDialog reports whether any does.
 */
#include "dialogs/ItemDialogLogic.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "core/Syncronize.h"
#include "core/Values.h"

namespace itemdlg {

namespace {

// Cuts text to at most maxChars characters and maxBytes bytes, never inside a
// UTF-8 character.
std::string CutUtf8(const std::string& text, size_t maxChars, size_t maxBytes) {
    size_t bytes = 0, chars = 0;
    // Takes each character's length from its lead byte and stops before a character that would
    // pass the text's end or maxBytes. With maxBytes 1, "é" (two bytes) gives "".
    while (bytes < text.size() && chars < maxChars) {
        size_t len = 1;
        const auto c = static_cast<unsigned char>(text[bytes]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        if (bytes + len > text.size() || bytes + len > maxBytes)
            break;
        bytes += len;
        ++chars;
    }
    return text.substr(0, bytes);
}

std::string Format2(double amount) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", amount);
    return buf;
}

struct ShippingEntry {
    const char* text;
    int code;
};
// The drop-down's entries in order, with the value each stores.
constexpr ShippingEntry kShipping[] = {
    {"Default", 0}, {"FREE", SHIPPING_FREE}, {"Pick up", SHIPPING_PICKUP},
    {"Calculate", SHIPPING_CALCULATED}, {"Digital delivery", SHIPPING_DIGITAL},
};

// Window thread only: the auctions of the open item dialogs, with a count each.
std::unordered_map<const CAuctionItem*, int>& Held() {
    // Not synchronized. An entry is erased when its count falls to zero.
    static std::unordered_map<const CAuctionItem*, int> held;
    return held;
}

// The shipping source that marks a value the user set.
constexpr int kShippingSetByUser = 1;

}  // namespace

std::string InitialNotes(const std::vector<CAuctionItem*>& auctions) {
    if (auctions.empty())
        return {};
    ScopedGlobalLock lock(LOCK_ITEMS);
    const std::string first = auctions.front()->Extras().notes.str();
    for (const CAuctionItem* a : auctions)
        if (first != a->Extras().notes.str())
            return {};
    return first;
}

std::string CleanNotes(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '\t')
            c = ' ';
    // TABs become blanks, and the result keeps at most kNotesLimit characters and kNotesSize - 1
    // bytes.
    return CutUtf8(out, kNotesLimit, static_cast<size_t>(kNotesSize - 1));
}

std::string NotesCounter(int length) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d / %d", length, kNotesLimit);
    return buf;
}

bool ApplyNotes(const std::vector<CAuctionItem*>& auctions, const std::string& text) {
    const std::string notes = CleanNotes(text);
    ScopedGlobalLock lock(LOCK_ITEMS);
    if (!lock)
        return false;
    for (CAuctionItem* a : auctions) a->SetNotes(notes.c_str());
    return true;
}

std::string FlagHotKeyText(int row, int id) {
    char buf[32];
    if (row < 10)
        std::snprintf(buf, sizeof buf, "Ctrl  + %d", id);
    else
        std::snprintf(buf, sizeof buf, "Shift + %d", id - 9);
    return buf;
}

std::vector<FlagRow> FlagRows() {
    std::vector<FlagRow> rows;
    // The program's table once its settings are read; the built-in one before.
    static const std::vector<std::unique_ptr<CMark>> builtIn = BuildMarkList();
    const auto& marks = TheGlobals().Marks().empty() ? builtIn : TheGlobals().Marks();
    for (size_t i = 0; i < marks.size(); ++i) {
        const CMark& m = *marks[i];
        rows.push_back({m.id, " " + m.name, FlagHotKeyText(static_cast<int>(i), m.id), m.image});
    }
    return rows;
}

int PreselectedFlag(const std::vector<CAuctionItem*>& auctions) {
    if (auctions.size() != 1)
        return -1;
    ScopedGlobalLock lock(LOCK_ITEMS);
    const int mark = auctions.front()->flagMark;
    // A zero or negative mark means no flag and is reported as -1, the same as for several
    // auctions.
    return mark > 0 ? mark : -1;
}

bool ApplyFlag(const std::vector<CAuctionItem*>& auctions, int flagId) {
    ScopedGlobalLock lock(LOCK_ITEMS);
    if (!lock)
        return false;
    for (CAuctionItem* a : auctions) a->SetFlagMark(flagId, 0);
    return true;
}

bool ParseAmountCents(const std::string& text, int* cents) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos)
        return false;
    size_t e = text.find_last_not_of(" \t");
    // Blanks and TABs at both ends are ignored, and all-blank text is rejected.
    const std::string t = text.substr(b, e - b + 1);
    long long whole = 0;
    long long fraction = 0;  // thousandths
    int fractionDigits = 0;
    bool roundUp = false;
    bool point = false, digits = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (!point) {
                whole = whole * 10 + (c - '0');
                // Checked on every digit, so whole stays near the limit and the product cannot
                // overflow.
                if (whole * 100 >= kAmountLimitCents)
                    return false;
            } else if (fractionDigits < 2) {
                fraction = fraction * 10 + (c - '0');
                ++fractionDigits;
            } else if (fractionDigits == 2) {
                // Only the third fractional digit rounds and later digits are ignored: "12.345"
                // gives 1235 cents, while "12.3449" gives 1234.
                roundUp = c >= '5';
                ++fractionDigits;
            }
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    // Short fractions are padded, so "1,5" gives 150 cents.
    while (fractionDigits < 2) {
        fraction *= 10;
        ++fractionDigits;
    }
    const long long total = whole * 100 + fraction + (roundUp ? 1 : 0);
    // Rounding can carry into a whole unit ("0.995" gives 100 cents) and so reach the limit, which
    // is why the total is checked again.
    if (total >= kAmountLimitCents)
        return false;
    *cents = static_cast<int>(total);
    return true;
}

const std::vector<std::string>& ShippingEntries() {
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> v;
        for (const auto& e : kShipping) v.emplace_back(e.text);
        return v;
    }();
    return entries;
}

std::string ShippingCodeEntry(int code) {
    for (const auto& e : kShipping)
        if (e.code == code && code < 0)
            return e.text;
    return {};
}

std::string InitialShippingText(int shippingCost) {
    const std::string entry = ShippingCodeEntry(shippingCost);
    if (!entry.empty())
        return entry;
    // Negative values that have no entry show as 0.00.
    return Format2(CentsToAmount(shippingCost < 0 ? 0 : shippingCost));
}

bool ShippingValueOf(const std::string& text, int* value) {
    for (const auto& e : kShipping)
        if (text == e.text) {
            *value = e.code;
            return true;
        }
    return ParseAmountCents(text, value);
}

std::string InitialItemCostText(const std::vector<CAuctionItem*>& auctions) {
    // Summed in long long; for example, costs of 1250 and 300 cents show as "15.50".
    long long sum = 0;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        for (const CAuctionItem* a : auctions) sum += a->itemCost;
    }
    return Format2(static_cast<double>(sum) / 100.0);
}

bool ApplyShipping(const std::vector<CAuctionItem*>& auctions, int value) {
    ScopedGlobalLock lock(LOCK_ITEMS);
    if (!lock)
        return false;
    for (CAuctionItem* a : auctions) {
        a->shippingCost = value;
        // Any nonzero value, including the negative codes, marks the cost as set by the user; 0
        // clears that mark.
        a->shippingSource = value != 0 ? kShippingSetByUser : 0;
    }
    return true;
}

bool ApplyItemCost(const std::vector<CAuctionItem*>& auctions, int cents) {
    ScopedGlobalLock lock(LOCK_ITEMS);
    if (!lock)
        return false;
    for (CAuctionItem* a : auctions) a->itemCost = cents;
    return true;
}

std::string CurrencySymbol(const CurrencyEntry& entry) {
    return entry.prefix ? entry.prefix : "";
}

std::string CurrencyDisplaySymbol(const CurrencyEntry& entry) {
    return entry.shortPrefix;
}

std::string CurrencyComboText(const CurrencyEntry& entry) {
    const std::string name = entry.name ? entry.name : "";
    const std::string symbol = CurrencySymbol(entry);
    const std::string display = CurrencyDisplaySymbol(entry);
    if (display != symbol)
        return name + "   (" + symbol + ") -> (" + display + ")";
    return name + "   (" + symbol + ")";
}

void SetCurrencyDisplaySymbol(CurrencyEntry& entry, const std::string& symbol) {
    // At most four characters, and one byte fewer than the field holds, so the zero fill always
    // leaves a terminator and clears any longer old symbol.
    const std::string cut = CutUtf8(symbol, 4, sizeof entry.shortPrefix - 1);
    std::memset(entry.shortPrefix, 0, sizeof entry.shortPrefix);
    std::memcpy(entry.shortPrefix, cut.data(), cut.size());
}

void ResetCurrencySymbols() {
    CurrencyEntry* table = GetCurrencyTable();
    // Sets every display symbol back to its prefix.
    for (int i = 0; i < kCurrencyCount; ++i) SetCurrencyDisplaySymbol(table[i], CurrencySymbol(table[i]));
}

HeldAuctions::HeldAuctions(std::vector<CAuctionItem*> auctions) : auctions_(std::move(auctions)) {
    // An auction listed twice is counted twice, and the destructor releases it twice.
    for (const CAuctionItem* a : auctions_) ++Held()[a];
}

HeldAuctions::~HeldAuctions() {
    for (const CAuctionItem* a : auctions_) {
        auto it = Held().find(a);
        // Erasing the entry at zero is what makes IsHeldByDialog turn false.
        if (it != Held().end() && --it->second <= 0)
            Held().erase(it);
    }
}

bool IsHeldByDialog(const CAuctionItem* auction) {
    return Held().count(auction) != 0;
}

}  // namespace itemdlg
