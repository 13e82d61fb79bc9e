/*
 * Writes and reads the data file's lines: one line per auction in a fixed order of TAB-terminated
 * fields, lines of an older positional form, and one line per bid group. FormatAuctionLine appends
 * each field through PutInt, PutTime and PutText, and ParseAuctionLine splits a line with
 * SplitDataFileFields and gives field i to ApplyField case i, so the two orders must stay the
 * same. Because the splitter merges runs of separators, no field may be written empty: empty texts
 * become "*" and an empty group name a blank. StoredValueMemo spares repeated ciphering of one
 * password within a save or load.
 */
#include "core/DataFileFormat.h"

#include <algorithm>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/AlertOptions.h"
#include "core/AuctionItem.h"
#include "core/Cipher.h"
#include "core/GroupItem.h"
#include "core/Values.h"

namespace {

constexpr int kCurrencyRows = 22;

// from_chars accepts no leading '+', so it is skipped here; a field that does not start with a
// number reads as 0, and text after the digits is ignored.
int ToInt(std::string_view s) {
    int v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    std::from_chars(b, e, v);
    return v;
}

// PutTime writes times as unsigned numbers and they are read back the same way, so the bits of any
// int64 time survive the round trip; a field with a minus sign reads as 0.
int64_t ToTime(std::string_view s) {
    uint64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return static_cast<int64_t>(v);
}

// Amounts of the older form are decimals with a point; from_chars reads them that way whatever the
// locale.
double ToAmount(std::string_view s) {
    double v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    std::from_chars(b, e, v);
    return v;
}

std::string Text(std::string_view field) { return UnescapeFieldText(field); }

// A text field into a record field: straight from the line unless it has
// escapes (or a NUL, where the text ends).
template <size_t N>
void PutField(FixedText<N>& field, std::string_view f) {
    // PutText writes the empty text as "*", so "*" reads back as empty. A field without '!' holds
    // no escape and is copied as it stands, without unescaping.
    if (f == "*")
        field.clear();
    else if (f.find('!') == std::string_view::npos && f.find('\0') == std::string_view::npos)
        field.assign(f);
    else
        field.assign(Text(f).c_str());
}

// The same for a text of the side record, which is made only for a text that is not empty.
template <size_t N>
void PutField(CAuctionItem& a, FixedText<N> CAuctionExtras::*field, std::string_view f) {
    if (f == "*")
        a.SetExtraText(field, "");
    else if (f.find('!') == std::string_view::npos && f.find('\0') == std::string_view::npos)
        a.SetExtraText(field, f);
    else
        a.SetExtraText(field, Text(f).c_str());
}

// Passwords are stored escaped and then enciphered; reading undoes the cipher and then the escape,
// through the memo when there is one.
std::string StoredPassword(std::string_view f, StoredValueMemo* memo) {
    if (f == "*") return {};
    if (memo) return memo->Decipher(f);
    return Text(DecryptStoredValue(f));
}

// The field form of a text, appended in place: "*" for the empty text, TAB,
// CR and LF as "!@&", "!^&" and "!~&" (the same form as EscapeFieldText).
void PutText(std::string& out, std::string_view text) {
    if (text.empty()) {
        out.append("*\t", 2);
        return;
    }
    const char* start = text.data();
    const char* const end = start + text.size();
    for (const char* p = start; p != end; ++p) {
        // Every byte above CR, UTF-8 included, stands for itself.
        if (static_cast<unsigned char>(*p) > '\r') continue;
        // Example: "a", TAB, "b" is appended as "a!@&b" and then the TAB separator; the text
        // between escapes goes in with one append each.
        const char* code = *p == '\t' ? "!@&" : *p == '\r' ? "!^&" : *p == '\n' ? "!~&" : nullptr;
        if (!code) continue;
        out.append(start, static_cast<size_t>(p - start));
        out.append(code, 3);
        start = p + 1;
    }
    out.append(start, static_cast<size_t>(end - start));
    out += '\t';
}

void PutInt(std::string& out, long long v) {
    // The buffer keeps one byte free for the TAB; a long long takes at most 20 characters with its
    // sign.
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf - 1, v).ptr;
    *end++ = '\t';
    out.append(buf, static_cast<size_t>(end - buf));
}

void PutTime(std::string& out, CTime t) {
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf - 1, static_cast<uint64_t>(t.GetTime())).ptr;
    *end++ = '\t';
    out.append(buf, static_cast<size_t>(end - buf));
}

// The text form of an alert block. Most auctions share one block, so the
// text of the last block seen on this thread is kept.
void PutAlertText(std::string& out, const AlertBlock& block) {
    static_assert(sizeof(CAlertOptions) == kAlertBlockSize);
    thread_local AlertBlock lastBlock{};
    thread_local char lastText[kAlertTextLength + 1];
    thread_local size_t lastLength = 0;
    thread_local bool known = false;
    // The block is compared whole with the last one converted, so ToText runs only when it
    // differs; the cache is per thread, so saves on different threads do not share it.
    if (!known || block != lastBlock) {
        CAlertOptions options;
        std::memcpy(&options, block.data(), kAlertBlockSize);
        options.ToText(lastText, sizeof lastText);
        lastLength = std::strlen(lastText);
        lastBlock = block;
        known = true;
    }
    out.append(lastText, lastLength);
    out += '\t';
}

void SetAlertText(CAuctionItem& a, std::string_view text) {
    // An empty field leaves the record's block as it was; otherwise the text is applied over the
    // current block and copied back.
    if (text.empty()) return;
    CAlertOptions options;
    std::memcpy(&options, a.alertSettings.data(), kAlertBlockSize);
    options.FromText(std::string(text).c_str());
    std::memcpy(a.alertSettings.data(), &options, kAlertBlockSize);
}

// Ids outside the table's 22 rows fall back to row 0: 25 becomes 0, 7 stays 7.
int CurrencyRow(int id) { return (id >= 0 && id < kCurrencyRows) ? id : 0; }

// Field readers of the current form, by position.
void ApplyField(CAuctionItem& a, int index, std::string_view f, StoredValueMemo* memo) {
    // Index i is the field's position in FormatAuctionLine's order; a new field must take the same
    // position in both. The item number (case 0) is copied without unescaping, as it is written
    // without escaping.
    switch (index) {
        case 0: CopyFieldText(a.itemNumber, kItemNumberSize, std::string(f).c_str()); break;
        case 1: a.listingKind = ToInt(f); break;
        case 2: a.listingType = ToInt(f); break;
        case 3: a.SetState(ToInt(f), 0, false); break;
        case 4: a.itemFlags = ToInt(f); break;
        case 5: PutField(a.title, f); break;
        case 6: PutField(a, &CAuctionExtras::subtitle, f); break;
        case 7: a.currentPrice = ToInt(f); break;
        case 8: a.buyItNowPrice = ToInt(f); break;
        case 9: a.SetCurrencyId(CurrencyRow(ToInt(f))); break;
        case 10: a.SetBidCount(ToInt(f), false); break;
        case 11: a.SetQuantity(ToInt(f), -1); break;
        case 12: a.quantityWon = ToInt(f); break;
        case 13: a.SetEndTime(CTime(ToTime(f))); break;
        case 14: a.deletionTime = CTime(ToTime(f)); break;
        case 15: PutField(a.seller, f); break;
        case 16: a.sellerFeedback = ToInt(f); break;
        case 17: a.sellerPositiveFeedback = ToInt(f); break;
        case 18: a.SetHighBidder(Text(f).c_str(), 0); break;
        case 19: PutField(a.location, f); break;
        case 20: PutField(a.shipsTo, f); break;
        case 21: a.shippingCost = ToInt(f); break;
        case 22: a.shippingSource = ToInt(f); break;
        case 23: a.SetBidGroup(ToInt(f), 0); break;
        case 24: PutField(a, &CAuctionExtras::notes, f); break;
        case 25: PutField(a.pictureUrl, f); break;
        case 26: a.SetFlagMark(ToInt(f), 0); break;
        case 27: a.itemCost = ToInt(f); break;
        case 28: a.ebayFees = ToInt(f); break;
        case 29: a.SetBidType(ToInt(f), 0); break;
        case 30: a.maxBid = ToInt(f); break;
        case 31: a.bidQuantity = ToInt(f); break;
        case 32: a.snipeLeadSeconds = ToInt(f); break;
        case 33: a.SetSnipeUser(Text(f).c_str(), false); break;
        case 34: a.SetExtraText(&CAuctionExtras::snipePassword, StoredPassword(f, memo).c_str()); break;
        case 35: a.conditionalKind = ToInt(f); break;
        case 36: a.reserved = ToInt(f); break;
        case 37: PutField(a, &CAuctionExtras::conditionItem, f); break;
        case 38: a.SetOptionFlags(ToInt(f), 0); break;
        case 39: a.missingPageCount = ToInt(f); break;
        case 40: SetAlertText(a, f); break;
        case 41: a.timeAdded = CTime(ToTime(f)); break;
        case 42: a.topRatedSeller = ToInt(f); break;
        case 43: a.SetSite(ToInt(f), 0); break;
        case 44: a.moreAvailable = ToInt(f); break;
        case 45: a.bidSetTime = CTime(ToTime(f)); break;
        case 46: a.SetQuantitySold(ToInt(f)); break;
        case 47: a.highBidderFeedback = ToInt(f); break;
        case 48: a.startPrice = ToInt(f); break;
        case 49: a.firstBuyItNow = ToInt(f); break;
        case 50: PutField(a, &CAuctionExtras::transactionId, f); break;
        case 51: a.SetWatchers(ToInt(f)); break;
        default: break;
    }
}

// Field readers of the older positional form.
void ApplyLegacyField(CAuctionItem& a, int index, std::string_view f) {
    // In the older form amounts are decimals converted by AmountToCents, and several yes/no fields
    // each set one bit of itemFlags; a zero value leaves that bit as it was.
    switch (index) {
        case 0: CopyFieldText(a.itemNumber, kItemNumberSize, std::string(f).c_str()); break;
        case 1: a.SetTitle(Text(f).c_str()); break;
        case 2: a.currentPrice = AmountToCents(ToAmount(f)); break;
        case 3: a.SetBidCount(ToInt(f), true); break;
        case 4: a.SetQuantity(ToInt(f), -1); break;
        case 5: a.SetState(ToInt(f), 0, false); break;
        case 6: a.SetCurrencyId(CurrencyRow(ToInt(f))); break;
        case 7: a.SetEndTime(CTime(ToTime(f))); break;
        case 8: a.deletionTime = CTime(ToTime(f)); break;
        case 9: a.maxBid = AmountToCents(ToAmount(f)); break;
        case 10: a.bidQuantity = ToInt(f); break;
        case 11: a.SetSnipeUser(Text(f).c_str(), false); break;
        case 12: {
            std::string password = f == "*" ? std::string() : Text(DecryptStoredValue(f));
            a.SetExtraText(&CAuctionExtras::snipePassword, password.c_str());
            break;
        }
        case 15: a.SetBidType(ToInt(f), 0); break;
        case 16: a.snipeLeadSeconds = ToInt(f); break;
        case 17: a.SetBidGroup(ToInt(f), 0); break;
        case 18: CopyFieldText(a.seller, kLongTextSize, Text(f).c_str()); break;
        case 19: CopyFieldText(a.pictureUrl, kLongTextSize, Text(f).c_str()); break;
        case 20: if (ToInt(f)) a.itemFlags |= 0x40; break;
        case 21: a.SetHighBidder(Text(f).c_str(), 0); break;
        case 23: if (ToInt(f)) a.itemFlags |= 0x80; break;
        case 24: a.buyItNowPrice = AmountToCents(ToAmount(f)); break;
        case 28: a.sellerPositiveFeedback = AmountToCents(ToAmount(f)); break;
        case 29: a.sellerFeedback = ToInt(f); break;
        case 30: a.highBidderFeedback = ToInt(f); break;
        case 31: a.SetNotes(Text(f).c_str()); break;
        case 32: a.shippingCost = AmountToCents(ToAmount(f)); break;
        case 34: a.listingKind = ToInt(f) ? 2 : 1; break;
        case 35: a.missingPageCount = ToInt(f); break;
        case 36: a.SetExtraText(&CAuctionExtras::subtitle, Text(f).c_str()); break;
        case 37: if (ToInt(f)) a.itemFlags |= 0x200; break;
        case 38: a.conditionalKind = ToInt(f); break;
        case 39: a.SetExtraText(&CAuctionExtras::conditionItem, Text(f).c_str()); break;
        case 40: if (ToInt(f)) a.itemFlags |= 4; break;
        case 41: a.quantityWon = ToInt(f); break;
        case 42: a.SetFlagMark(ToInt(f), 0); break;
        case 43: a.shippingSource = ToInt(f); break;
        case 44: {
            int bits = ToInt(f);
            if (bits & 1) a.itemFlags |= 1;
            if (bits & 2) a.itemFlags |= 2;
            break;
        }
        case 45: a.spare2 = ToInt(f); break;
        case 47: CopyFieldText(a.location, kLongTextSize, Text(f).c_str()); break;
        case 48: CopyFieldText(a.shipsTo, kLongTextSize, Text(f).c_str()); break;
        case 49: a.itemCost = AmountToCents(ToAmount(f)); break;
        case 50: a.ebayFees = AmountToCents(ToAmount(f)); break;
        case 53: a.SetSite(ToInt(f), 0); break;
        case 55: a.topRatedSeller = ToInt(f); break;
        case 56: a.timeAdded = CTime(ToTime(f)); break;
        default: break;  // 27, 33, 46 and the rest are not used
    }
}

// Group names and alert texts are written as they are; a TAB, CR or LF in
// them would split the line, so those become blanks.
std::string BlankSeparators(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

// Example: "A", TAB, TAB, "B", TAB, CR, CR, LF gives "A" and "B": the doubled TAB counts once and
// the CR ends the line. CRs left at a token's end, as in "B" CR CR LF with no TAB before them, are
// trimmed off.
std::vector<std::string_view> SplitDataFileFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == '\t' || line[i] == '\n')) ++i;
        if (i >= line.size() || line[i] == '\r') break;
        size_t start = i;
        while (i < line.size() && line[i] != '\t' && line[i] != '\n') ++i;
        std::string_view token = line.substr(start, i - start);
        while (!token.empty() && token.back() == '\r') token.remove_suffix(1);
        fields.push_back(token);
    }
    return fields;
}

const std::string& StoredValueMemo::Encipher(std::string_view password) {
    // Keyed by the plain password, the value being the escaped then enciphered form; the returned
    // reference stays valid for the memo's life because rehashing an unordered_map does not move
    // its elements.
    auto found = enciphered_.find(std::string(password));
    if (found == enciphered_.end())
        found = enciphered_.emplace(std::string(password), EncryptStoredValue(EscapeFieldText(password))).first;
    return found->second;
}

const std::string& StoredValueMemo::Decipher(std::string_view stored) {
    // Keyed by the stored form; the deciphered text is unescaped before it is kept.
    auto found = deciphered_.find(std::string(stored));
    if (found == deciphered_.end())
        found = deciphered_.emplace(std::string(stored), Text(DecryptStoredValue(stored))).first;
    return found->second;
}

// The order here defines the indices ApplyField reads. The item number is written raw, and the
// password skips PutText because its stored form was escaped before enciphering.
void FormatAuctionLine(std::string& out, const CAuctionItem& a, bool withSecrets, StoredValueMemo* memo) {
    const CAuctionExtras& x = a.Extras();
    out.append(a.itemNumber.c_str());
    out += '\t';
    PutInt(out, a.listingKind);
    PutInt(out, a.listingType);
    PutInt(out, a.state);
    PutInt(out, a.itemFlags);
    PutText(out, a.title.view());
    PutText(out, x.subtitle.view());
    PutInt(out, a.currentPrice);
    PutInt(out, a.buyItNowPrice);
    PutInt(out, a.currencyId);
    PutInt(out, a.bidCount);
    PutInt(out, a.quantity);
    PutInt(out, a.quantityWon);
    PutTime(out, a.endTime);
    PutTime(out, a.deletionTime);
    PutText(out, a.seller.view());
    PutInt(out, a.sellerFeedback);
    PutInt(out, a.sellerPositiveFeedback);
    PutText(out, a.highBidder.view());
    PutText(out, a.location.view());
    PutText(out, a.shipsTo.view());
    PutInt(out, a.shippingCost);
    PutInt(out, a.shippingSource);
    PutInt(out, a.bidGroup);
    PutText(out, x.notes.view());
    PutText(out, a.pictureUrl.view());
    PutInt(out, a.flagMark);
    PutInt(out, a.itemCost);
    PutInt(out, a.ebayFees);
    PutInt(out, a.bidType);
    PutInt(out, a.maxBid);
    PutInt(out, a.bidQuantity);
    PutInt(out, a.snipeLeadSeconds);
    PutText(out, a.snipeAccount.view());
    // Without secrets the field is "*", which reads back as an empty password.
    if (!withSecrets)
        out += '*';
    else if (memo)
        out += memo->Encipher(x.snipePassword.view());
    else
        out += EncryptStoredValue(EscapeFieldText(x.snipePassword.view()));
    out += '\t';
    PutInt(out, a.conditionalKind);
    PutInt(out, a.reserved);
    PutText(out, x.conditionItem.view());
    PutInt(out, a.optionFlags);
    PutInt(out, a.missingPageCount);
    PutAlertText(out, a.alertSettings);
    PutTime(out, a.timeAdded);
    PutInt(out, a.topRatedSeller);
    PutInt(out, a.siteCode);
    PutInt(out, a.moreAvailable);
    PutTime(out, a.bidSetTime);
    PutInt(out, a.quantitySold);
    PutInt(out, a.highBidderFeedback);
    PutInt(out, a.startPrice);
    PutInt(out, a.firstBuyItNow);
    PutText(out, x.transactionId.view());
    PutInt(out, a.watchers);
    out.append(std::string_view(kDataFileLineEnd));
}

int ParseAuctionLine(std::string_view line, CAuctionItem& auction, StoredValueMemo* memo) {
    auto fields = SplitDataFileFields(line);
    // Fields past kAuctionFieldCount are ignored; a short line fills only the fields it has, and
    // the count returned tells the caller.
    const size_t count = std::min<size_t>(fields.size(), kAuctionFieldCount);
    for (size_t i = 0; i < count; ++i) ApplyField(auction, static_cast<int>(i), fields[i], memo);
    // Cleared after every field is applied, so a loaded auction starts with no pending alert.
    auction.pendingAlert = 0;
    return static_cast<int>(count);
}

void ParseLegacyAuctionLine(std::string_view line, CAuctionItem& auction) {
    auto fields = SplitDataFileFields(line);
    // Every field is passed on; positions without a case are ignored, so no count limit is needed.
    for (size_t i = 0; i < fields.size(); ++i) ApplyLegacyField(auction, static_cast<int>(i), fields[i]);
    auction.pendingAlert = 0;
}

void FormatGroupLine(std::string& out, const CGroupItem& g) {
    char alerts[kAlertTextLength + 1];
    g.alertOptions.ToText(alerts, sizeof alerts);
    char head[64];
    // The fields around the name are formatted first: id and winning limit before it, refresh
    // interval and colour after, each followed by a TAB.
    std::snprintf(head, sizeof head, "%d\t%d\t", g.id, g.winningLimit);
    char tail[64];
    std::snprintf(tail, sizeof tail, "\t%d\t%d\t", g.refreshInterval, g.colour);
    out += head;
    // An empty name would merge with the next separator and shift the fields.
    out += g.name.empty() ? std::string(" ") : BlankSeparators(g.name);
    out += tail;
    out += BlankSeparators(alerts);
    out += '\t';
    out += kDataFileLineEnd;
}

bool ReadGroupLine(std::string_view line, CQVArray& groups) {
    auto fields = SplitDataFileFields(line);
    if (fields.empty()) return false;
    // A field past the end of the line reads as empty, so a missing id or limit gives 0.
    auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
    // The name is cut to 255 characters and the alert text to 128; a name of one blank is the
    // empty name FormatGroupLine writes.
    std::string name(field(2).substr(0, 255));
    if (name == " ") name.clear();
    auto* group = new CGroupItem(ToInt(field(0)), name, -1);
    group->winningLimit = ToInt(field(1));
    int interval = fields.size() > 3 ? ToInt(field(3)) : group->refreshInterval;
    // Intervals from 1 to 59 become 60: 30 gives 60, 120 stays 120, and 0 or a negative value is
    // kept; a line without the field keeps the interval the constructor set.
    group->refreshInterval = (interval >= 1 && interval <= 59) ? 60 : interval;
    if (fields.size() > 4) group->colour = ToInt(field(4));
    std::string alerts(field(5).substr(0, 128));
    if (!alerts.empty()) group->alertOptions.FromText(alerts.c_str());
    groups.Add(group);
    return true;
}
