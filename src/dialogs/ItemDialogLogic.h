#pragma once
// What the item dialogs decide, without a display: the notes an auction list
// opens with, the flag rows and their hot keys, the shipping and item-cost
// texts and codes, the currency combo texts. Every write to auctions happens
// under the global items lock and reports whether it could be taken.
#include <string>
#include <vector>

class CAuctionItem;
struct CurrencyEntry;

namespace itemdlg {

constexpr int kNotesLimit = 256;

// The notes the dialog opens with: the one auction's, or with several the
// first auction's when all are byte-equal, else empty.
std::string InitialNotes(const std::vector<CAuctionItem*>& auctions);
// The text as stored: tabs become blanks, at most kNotesLimit characters
// (never cut inside a UTF-8 character).
std::string CleanNotes(const std::string& text);
// The counter under the edit: "%d / %d".
std::string NotesCounter(int length);
// Writes the notes to every auction; false when the items lock could not be taken.
bool ApplyNotes(const std::vector<CAuctionItem*>& auctions, const std::string& text);

struct FlagRow {
    int id;
    std::string text;    // " %s" with the flag's name
    std::string hotKey;  // "Ctrl  + %d" or "Shift + %d"
    int image;           // index in the flag image list, -1 none
};
// One row per flag of the program's flag table, in table order.
std::vector<FlagRow> FlagRows();
// The hot key text of the flag in table position row.
std::string FlagHotKeyText(int row, int id);
// The row to preselect for these auctions: the one auction's flag, never flag 0; -1 none.
int PreselectedFlag(const std::vector<CAuctionItem*>& auctions);
bool ApplyFlag(const std::vector<CAuctionItem*>& auctions, int flagId);

// The largest amount the dialogs accept, in cents (exclusive): 21,474,836.47.
constexpr long long kAmountLimitCents = 2147483647LL;
// A typed amount: digits with at most one decimal point or comma, rounded to
// the nearest cent. Empty, signs, exponents, letters and amounts at or above
// the limit are refused.
bool ParseAmountCents(const std::string& text, int* cents);

// The drop-down entries of custom shipping, in order.
const std::vector<std::string>& ShippingEntries();
// The entry naming a shipping code ("FREE" for -1 ...), empty for an amount.
std::string ShippingCodeEntry(int code);
// The text the shipping edit opens with for a shipping field: the code's
// entry, or the amount "%.2f" (another negative value counts as 0).
std::string InitialShippingText(int shippingCost);
// The shipping value of the chosen entry or typed text; false when the text
// is neither an entry nor a valid amount.
bool ShippingValueOf(const std::string& text, int* value);
// The sum of the auctions' item costs as "%.2f".
std::string InitialItemCostText(const std::vector<CAuctionItem*>& auctions);
// Shipping value and its custom flag (set when the value is not 0).
bool ApplyShipping(const std::vector<CAuctionItem*>& auctions, int value);
bool ApplyItemCost(const std::vector<CAuctionItem*>& auctions, int cents);

// "%s   (%s) -> (%s)" or "%s   (%s)": name, symbol, display symbol.
std::string CurrencyComboText(const CurrencyEntry& entry);
// The symbol a currency is written with and its display symbol.
std::string CurrencySymbol(const CurrencyEntry& entry);
std::string CurrencyDisplaySymbol(const CurrencyEntry& entry);
// Sets the display symbol (at most 4 characters).
void SetCurrencyDisplaySymbol(CurrencyEntry& entry, const std::string& symbol);
// Every currency's display symbol back to its symbol.
void ResetCurrencySymbols();

// The auctions an open item dialog works on. While held, the engine may not
// free them: the grid refuses their purge, which the engine tries again later.
class HeldAuctions {
public:
    explicit HeldAuctions(std::vector<CAuctionItem*> auctions);
    ~HeldAuctions();
    HeldAuctions(const HeldAuctions&) = delete;
    HeldAuctions& operator=(const HeldAuctions&) = delete;

private:
    std::vector<CAuctionItem*> auctions_;
};
bool IsHeldByDialog(const CAuctionItem* auction);

}  // namespace itemdlg
