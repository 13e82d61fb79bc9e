#pragma once
// The line forms of the data file: one line of 52 TAB-terminated fields per
// auction (current form), the older positional form (read only), and the bid
// group lines. Every line on disk ends in CR CR LF.
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "core/QVArray.h"

class CAuctionItem;
class CGroupItem;

constexpr const char* kDataFileHeader = "<!QuorvaneHeader!>";
constexpr const char* kDataFileGroupMarker = "<!BeginQuorvaneGroup!>";
constexpr const char* kDataFileLineEnd = "\r\r\n";
constexpr int kAuctionFieldCount = 52;
constexpr int kDataFileFormatCurrent = 2000;

// The stored-value cipher's results over one save or load of the file: each
// distinct password is enciphered (or deciphered) once, however many auctions
// carry it. Same results as the cipher's own functions.
class StoredValueMemo {
public:
    // The stored form of a password (escaped, then enciphered).
    const std::string& Encipher(std::string_view password);
    // The password of a stored form.
    const std::string& Decipher(std::string_view stored);

private:
    std::unordered_map<std::string, std::string> enciphered_, deciphered_;
};

// Appends the auction's 52 fields, each followed by a TAB, and the line end.
// Without secrets the password field is "*" (for request dumps).
void FormatAuctionLine(std::string& out, const CAuctionItem& auction, bool withSecrets,
                       StoredValueMemo* memo = nullptr);
// Fills a freshly constructed auction from a current-form line, as far as the
// line goes (missing fields keep the record's defaults). Returns the number of
// fields read: below kAuctionFieldCount the line was short.
int ParseAuctionLine(std::string_view line, CAuctionItem& auction, StoredValueMemo* memo = nullptr);
// The same for a line of the older form.
void ParseLegacyAuctionLine(std::string_view line, CAuctionItem& auction);

// Appends one group line ("id TAB limit TAB name TAB interval TAB colour TAB alerts TAB" + line end).
void FormatGroupLine(std::string& out, const CGroupItem& group);
// Makes a group from its line and appends it to groups; false when the line has no id.
bool ReadGroupLine(std::string_view line, CQVArray& groups);

// Splits at TAB and LF; runs of separators count as one, and the fields stop at
// a token that begins with CR (the line end).
std::vector<std::string_view> SplitDataFileFields(std::string_view line);
