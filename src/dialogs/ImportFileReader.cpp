/*
 * Reads auction item numbers, or whole auction records, from an import file into items_, one line
 * at a time through NextLine. Read picks the parser by format. Separated and plain text lines
 * yield only a number, which goes to Offer. The program's own format and the fixed-width .dat
 * format build full records. Every path asks host_ whether the number is new, counts refused
 * numbers in alreadyImported_, drops numbers already in items_ and ticks what it keeps.
 * SortImportItems then orders the result for display.
 */
#include "dialogs/ImportFileReader.h"

#include <algorithm>
#include <cstring>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/DataFileFormat.h"
#include "core/EbayTime.h"
#include "core/TextCoding.h"
#include "core/Values.h"

namespace {

constexpr size_t kMaxNumberDigits = 31;
// Subtracted from the current time to give a closed record that has no end time an end in the
// past.
constexpr int64_t kMissingEndAge = 172800;

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return std::string(text.substr(b, e - b));
}

// The fixed-width field at offset, trimmed; empty where the line is shorter.
std::string Column(const std::string& line, size_t offset, size_t width) {
    if (offset >= line.size())
        return {};
    return Trim(std::string_view(line).substr(offset, width));
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

int Cents(const std::string& text) {
    int cents = 0;
    return ReadDecimalCents(text, &cents) ? cents : 0;
}

// stoi reads leading digits, so "12abc" gives 12. Text with no leading number, or out of int
// range, throws and gives 0.
int Integer(const std::string& text) {
    try {
        return text.empty() ? 0 : std::stoi(text);
    } catch (...) {
        return 0;
    }
}

// The text as the program keeps it: not UTF-8 means the Windows code page.
std::string AsUtf8(std::string text) {
    return IsValidUtf8(text) ? text : Windows1252ToUtf8(text);
}

// A ".dat" field: the columns are bytes of the file, so the field is cut
// first and decoded on its own; a letter of one field never moves another.
std::string DatField(const std::string& line, size_t offset, size_t width) {
    return AsUtf8(Column(line, offset, width));
}

// A time of the form year-month-day hour:minute:second; false when the field
// is empty, starts with one of the "no date" years, or does not read.
bool DatTime(const std::string& text, CTime& out, bool noSnipeYear) {
    // rfind with position 0 is a prefix test. The 1899 prefix is refused only when reading snipe
    // times.
    if (text.empty() || text.rfind("9999", 0) == 0 || (noSnipeYear && text.rfind("1899", 0) == 0))
        return false;
    CTime t;
    if (ParseDashDateTime(t, text.c_str()) != 0 || t.GetTime() <= 0)
        return false;
    out = t;
    return true;
}

}  // namespace

bool ImportFileReader::NextLine(std::istream& in, std::string& line) {
    // Whole lines; a runaway line is skipped without being kept in memory.
    line.clear();
    // Reading the stream buffer directly gives byte-by-byte control and leaves the stream's state
    // flags untouched.
    std::streambuf* buffer = in.rdbuf();
    if (!buffer)
        return false;
    using Traits = std::streambuf::traits_type;
    bool any = false, tooLong = false;
    for (int c = buffer->sbumpc(); c != Traits::eof(); c = buffer->sbumpc()) {
        any = true;
        if (c == '\n')
            break;
        if (tooLong)
            continue;
        line += char(c);
        // Past kImportMaxLineLength the text is dropped and the rest of the line is consumed
        // unkept. The caller gets an empty line, and skippedLines_ counts it.
        if (line.size() > kImportMaxLineLength) {
            tooLong = true;
            line.clear();
        }
    }
    if (tooLong)
        ++skippedLines_;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // True whenever a byte was read, even when the text ends up empty after the carriage returns
    // of a Windows line end are stripped. False only at the end of input with nothing read.
    return any;
}

bool ImportFileReader::InImportList(const std::string& number) const {
    // A linear scan, so reading n new numbers costs on the order of n squared comparisons.
    return std::any_of(items_.begin(), items_.end(),
                       [&](const auto& item) { return number == item->itemNumber.c_str(); });
}

void ImportFileReader::Offer(const std::string& number) {
    // The order of the checks matters. An invalid number is ignored silently, a number the host
    // already has is counted, and a repeat within this file is dropped without being counted.
    if (!IsValidItemNumber(number))
        return;
    if (!host_.IsNewItemNumber(number, true)) {
        ++alreadyImported_;
        return;
    }
    if (InImportList(number))
        return;
    auto item = std::make_unique<CAuctionItem>();
    item->SetItemNumber(number.c_str());
    item->state = STATE_BIT_OPEN;
    item->runtimeFlags |= kImportTicked;
    items_.push_back(std::move(item));
}

std::string ImportFileReader::NumberOfSeparatedLine(const std::string& line, const std::string& separators) {
    size_t start = 0;
    // Using <= lets the empty field after a trailing separator be examined too. For example, for
    // a,"b",1234 with separator "," the fields a, b and 1234 are tried in turn, after quotes and
    // blanks are stripped.
    while (start <= line.size()) {
        size_t end = line.find_first_of(separators, start);
        if (end == std::string::npos)
            end = line.size();
        std::string field = line.substr(start, end - start);
        std::erase_if(field, [](char c) { return c == '"' || c == '\''; });
        field = Trim(field);
        if (IsValidItemNumber(field))
            return field.substr(0, kMaxNumberDigits);
        start = end + 1;
    }
    return {};
}

std::string ImportFileReader::NumberOfTextLine(const std::string& line) {
    std::string run;
    // Going one position past the end closes the last run. A run is capped at 31 digits, so a
    // longer digit string is checked as its first 31 digits.
    for (size_t i = 0; i <= line.size(); ++i) {
        const bool digit = i < line.size() && line[i] >= '0' && line[i] <= '9';
        if (digit) {
            if (run.size() < kMaxNumberDigits)
                run += line[i];
            continue;
        }
        if (IsValidItemNumber(run))
            return run;
        run.clear();
    }
    return {};
}

void ImportFileReader::ReadSeparated(std::istream& in, const std::string& separators) {
    std::string line;
    while (NextLine(in, line)) Offer(NumberOfSeparatedLine(line, separators));
}

void ImportFileReader::ReadText(std::istream& in) {
    std::string line;
    while (NextLine(in, line)) Offer(NumberOfTextLine(line));
}

void ImportFileReader::ReadOwn(std::istream& in) {
    std::string line;
    bool first = true, current = false;
    while (NextLine(in, line)) {
        // The whole line is converted before parsing. This differs from the .dat fields, whose
        // byte columns have to be cut first.
        line = AsUtf8(std::move(line));
        if (first) {
            first = false;
            // Only the first line may be the header. Without it, every line is read by the legacy
            // parser.
            if (line.rfind(kDataFileHeader, 0) == 0) {
                current = true;
                continue;
            }
        }
        if (line.rfind(kDataFileGroupMarker, 0) == 0)
            break;
        if (line.empty())
            continue;
        auto record = std::make_unique<CAuctionItem>(false);
        if (current)
            ParseAuctionLine(line, *record);
        else
            ParseLegacyAuctionLine(line, *record);
        if (record->state & STATE_BIT_DELETED)
            continue;
        record->runtimeFlags |= kImportTicked;
        const std::string number = record->itemNumber.c_str();
        // An invalid number ends the whole read, not just this record.
        if (!IsValidItemNumber(number))
            break;
        // A number the file repeats is offered once.
        if (!host_.IsNewItemNumber(number, false)) {
            ++alreadyImported_;
            continue;
        }
        if (InImportList(number))
            continue;
        if (record->state & STATE_BIT_CLOSED) {
            if (record->ebayFees != 0)
                record->SetOptionFlags(1, 0);
            if (record->endTime == AuctionNullTime())
                record->endTime = CTime::GetCurrentTime() - kMissingEndAge;
        }
        items_.push_back(std::move(record));
    }
}

std::unique_ptr<CAuctionItem> ImportFileReader::ParseDatLine(const std::string& line) {
    auto a = std::make_unique<CAuctionItem>();
    a->SetItemNumber(DatField(line, 2, 20).substr(0, kMaxNumberDigits).c_str());
    a->SetTitle(DatField(line, 22, 100).c_str());
    std::string price = DatField(line, 125, 10);
    if (!price.empty() && (price[0] == 'N' || price[0] == 'Y'))
        price = "0";
    a->SetCurrentPriceCents(Cents(price));
    // A negative or unreadable count becomes 0.
    a->SetBidCount(std::max(0, Integer(DatField(line, 155, 4))), true);
    CTime end;
    const bool hasEnd = DatTime(DatField(line, 224, 20), end, false);
    if (hasEnd)
        a->SetEndTime(end);
    if (Contains(DatField(line, 249, 15), "RESERVE NOT MET"))
        a->itemFlags |= IF_RESERVE_NOT_MET;
    const std::string status = DatField(line, 269, 20);
    const bool won = Contains(status, "WON");
    // Both WON and OUTBID set the high-bid flag. Only WON also names the snipe user as high bidder
    // and forces STATE_WON at the end.
    if (won || Contains(status, "OUTBID"))
        a->SetMyHighBidFlag(true);
    a->maxBid = Cents(DatField(line, 289, 10));
    CTime snipe;
    // A snipe needs both times. A snipe time at or after the end gives a lead of 0 or less and
    // leaves the record without a snipe. A huge lead is clamped to INT32_MAX.
    if (hasEnd && DatTime(DatField(line, 399, 20), snipe, true)) {
        const int64_t lead = end - snipe;
        if (lead > 0) {
            a->snipeLeadSeconds = int(std::min<int64_t>(lead, INT32_MAX));
            a->bidType = BIDTYPE_SNIPE;
            a->state = STATE_PENDING_BID;
        }
    }
    a->bidQuantity = Integer(DatField(line, 578, 3));
    double amount = 0;
    const CurrencyEntry* currency = ParsePrice(&amount, DatField(line, 581, 5).c_str());
    // An unknown currency, or one with id 0, falls back to CURRENCY_USD.
    a->SetCurrencyId(currency && currency->id != 0 ? currency->id : CURRENCY_USD);
    a->SetQuantity(Integer(DatField(line, 596, 7)), 0);
    a->SetNotes(DatField(line, 606, 249).c_str());
    a->SetHighBidder(DatField(line, 867, 64).c_str(), 0);
    a->seller = DatField(line, 931, 24).c_str();
    const std::string snipeUser = DatField(line, 955, 104);
    a->SetSnipeUser(snipeUser.c_str(), false);
    if (!snipeUser.empty()) {
        if (won)
            a->SetHighBidder(snipeUser.c_str(), 0);
        std::string account, password;
        // When the host maps the stored name to an account, that account and its password, cut to
        // 128 bytes, replace the name set just above.
        if (host_.FindAccount(snipeUser, account, password)) {
            a->SetSnipeUser(account.c_str(), false);
            a->SetExtraText(&CAuctionExtras::snipePassword, password.substr(0, 128).c_str());
        }
    }
    a->SetBuyItNowPriceCents(Cents(DatField(line, 1059, 10)));
    std::string shipping = DatField(line, 1094, 15);
    // The listed bytes are removed before matching, so they do not stop Free, Calculate or the
    // amount from being read.
    std::erase_if(shipping, [](char c) { return c == 'B' || c == '\xC2'; });
    if (Contains(shipping, "Free")) {
        a->shippingCost = SHIPPING_FREE;
    } else if (Contains(shipping, "Calculate")) {
        a->shippingCost = SHIPPING_CALCULATED;
    } else if (const int cents = Cents(shipping); cents != 0) {
        a->shippingCost = cents;
        a->shippingSource = 3;
    }
    a->location = DatField(line, 1109, 50).substr(0, 511).c_str();
    host_.UpdateItemStatus(*a);
    // Set after UpdateItemStatus, so the host's status cannot overwrite the won state.
    if (won)
        a->state = STATE_WON;
    return a;
}

void ImportFileReader::ReadDat(std::istream& in) {
    std::string line;
    while (NextLine(in, line)) {
        // Blank lines are skipped. Unlike in ReadOwn, an invalid number skips only its own line.
        if (Trim(line).empty())
            continue;
        auto record = ParseDatLine(line);
        const std::string number = record->itemNumber.c_str();
        if (!IsValidItemNumber(number))
            continue;
        if (!host_.IsNewItemNumber(number, true)) {
            ++alreadyImported_;
            continue;
        }
        if (InImportList(number))
            continue;
        record->runtimeFlags |= kImportTicked;
        items_.push_back(std::move(record));
    }
}

void ImportFileReader::Read(int format, std::istream& in) {
    switch (format) {
        case IMPORT_FILE_CSV:
            // An empty separator_ falls back to a comma. Any format not listed here is read as the
            // program's own file.
            ReadSeparated(in, separator_.empty() ? "," : separator_);
            break;
        case IMPORT_FILE_TDF:
            ReadSeparated(in, "\t");
            break;
        case IMPORT_FILE_TXT:
            ReadText(in);
            break;
        case IMPORT_FILE_DAT:
            ReadDat(in);
            break;
        default:
            ReadOwn(in);
            break;
    }
}

// Column 1 sorts by title, 2 by price as a number, 3 by seller, and any other column by item
// number. Ties go by item number. Unlike the confirmation list's sort, the tie-break is also
// reversed when sorting descending.
void SortImportItems(std::vector<std::unique_ptr<CAuctionItem>>& items, int column, bool ascending) {
    auto key = [column](const CAuctionItem& a) -> std::string {
        switch (column) {
            case 1: return a.title.c_str();
            case 3: return a.seller.c_str();
            default: return a.itemNumber.c_str();
        }
    };
    std::stable_sort(items.begin(), items.end(), [&](const auto& x, const auto& y) {
        int order;
        if (column == 2)
            order = x->currentPrice < y->currentPrice ? -1 : x->currentPrice > y->currentPrice ? 1 : 0;
        else
            order = key(*x).compare(key(*y));
        if (order == 0)
            order = std::strcmp(x->itemNumber.c_str(), y->itemNumber.c_str());
        return ascending ? order < 0 : order > 0;
    });
}
