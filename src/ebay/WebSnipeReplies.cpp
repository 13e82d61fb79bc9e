/*
 * Reads the web-snipe service's tagged answers into program records. Each reader starts with
 * ReadFrame, which pulls the "<adres>" body and from it the status and message, and most then read
 * the row count through ReadCount. Fetch answers walk the result table with ForEachRow and Cell,
 * either turning each row into a new snipe auction through ReadSnipeRow or taking a result number
 * from it. Send answers look up one "<rowNNN>" element per sent row by its index.
 */
#include "ebay/WebSnipeReplies.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "core/AuctionItem.h"
#include "core/EbayTime.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "core/WebItem.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/TextUtil.h"

namespace {

// Returned for an answer whose frame, status, message, count or table cannot be read.
constexpr int kBroken = 205;

// A whole decimal int (an optional minus sign, digits, nothing else, no
// overflow); surrounding blanks and line breaks are allowed.
bool ReadInt(std::string_view text, int& out) {
    // Blanks, tabs, CR and LF go from both ends, so "  42\r\n" reads as 42; an inner blank as in
    // "4 2" still fails because from_chars must reach the end.
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\r' || text.front() == '\n' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty())
        return false;
    int value = 0;
    // from_chars accepts a leading minus but no plus and fails past the int range, so "+5" and
    // "3000000000" are refused; out is written only on success.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

// The content of <tag>...</tag> inside source; false when missing.
bool Element(std::string_view source, const char* begin, const char* end, std::string& out) {
    return ExtractHtmlElement(source, out, begin, end, nullptr, 0, false) == ebay::kFound;
}

// The frame, status and message every answer starts with.
struct Frame {
    std::string body;
    bool haveFrame = false;
    bool haveStatus = false;
    bool statusNumeric = false;
    int status = 0;
    bool haveMessage = false;
    std::string message;
};

// statusNumeric stays false when "<id>" is missing or not an int, and every reader checks it
// before trusting status.
Frame ReadFrame(std::string_view reply) {
    Frame f;
    f.haveFrame = Element(reply, "<adres>", "</adres>", f.body);
    if (!f.haveFrame)
        return f;
    std::string text;
    f.haveStatus = Element(f.body, "<id>", "</id>", text);
    f.statusNumeric = f.haveStatus && ReadInt(text, f.status);
    f.haveMessage = Element(f.body, "<text>", "</text>", f.message);
    return f;
}

// The row count: 0 when missing; false when present but not a number.
bool ReadCount(const Frame& f, int& count) {
    // Reset first, so a missing "<cnt>" leaves 0, which the readers treat as an answer with no
    // rows.
    count = 0;
    std::string text;
    if (!Element(f.body, "<cnt>", "</cnt>", text))
        return true;
    return ReadInt(text, count);
}

// Calls each(row element) for every "<tr n='row" row of the result table.
template <typename Each>
bool ForEachRow(std::string_view reply, Each each) {
    std::string table;
    // A missing table fails the whole reading even when the count promised rows.
    if (ExtractHtmlElement(reply, table, "<table n='res'", "</table>") != ebay::kFound)
        return false;
    int pos = 0;
    std::string row;
    while (ExtractHtmlElement(table, row, "<tr n='row", "</tr>", &pos, pos) == ebay::kFound) each(row);
    return true;
}

// The first text run of the cell named by marker ("n='i'"); false when the
// row has no such cell.
bool Cell(std::string_view row, const char* marker, std::string& out) {
    out.clear();
    std::string cell;
    if (ExtractHtmlElement(row, cell, marker, "</td>") != ebay::kFound)
        return false;
    HtmlElementText(cell, out);
    return true;
}

// Only the service codes "(98)" and "(99)" become readable texts; any other code stays as the
// service sent it.
void RewriteServiceCodes(std::string& message) {
    ebay::ReplaceAll(message, "(98)", "- invalid QV password, please check login dialog.");
    ebay::ReplaceAll(message, "(99)", "- error, please send in a bug report.");
}

// Reads one fetched row into a new record; 0 when it may become an auction,
// else the reason it is refused.
int ReadSnipeRow(std::string_view row, CAuctionItem& a, std::string& number) {
    // The number is kept in number even when it is refused below, so the caller can name the
    // refused row.
    if (!Cell(row, "n='i'", number))
        return RC_WEB_ROW_BAD_ITEM_NUMBER;
    // The size check leaves room for the terminator in the record's number field.
    if (number.size() >= kItemNumberSize || !IsValidItemNumber(number))
        return RC_WEB_ROW_BAD_ITEM_NUMBER;
    a.SetItemNumber(number.c_str());

    std::string text;
    int value = 0;
    // Each numeric cell is optional: when it is missing, the record's own value must still pass
    // the range check, and a cell that is not an int refuses the row. For example, a quantity of
    // "0" gives RC_WEB_ROW_BAD_QUANTITY, and a lead of "3601" gives RC_WEB_ROW_BAD_LEAD.
    if (Cell(row, "n='q'", text)) {
        if (!ReadInt(text, value))
            return RC_WEB_ROW_BAD_QUANTITY;
        a.bidQuantity = value;
    }
    if (a.bidQuantity < 1)
        return RC_WEB_ROW_BAD_QUANTITY;
    if (Cell(row, "n='p'", text)) {
        if (!ReadInt(text, value))
            return RC_WEB_ROW_BAD_MAX_BID;
        a.maxBid = value;
    }
    if (a.maxBid <= 0)
        return RC_WEB_ROW_BAD_MAX_BID;
    if (Cell(row, "n='t'", text)) {
        if (!ReadInt(text, value))
            return RC_WEB_ROW_BAD_LEAD;
        a.snipeLeadSeconds = value;
    }
    if (a.snipeLeadSeconds < kWebSnipeMinLead || a.snipeLeadSeconds > kWebSnipeMaxLead)
        return RC_WEB_ROW_BAD_LEAD;
    if (Cell(row, "n='u'", text)) {
        DecodeHtmlText(text, kNameSize);
        a.SetSnipeUser(text.c_str(), false);
    }
    if (Cell(row, "n='id'", text))
        a.SetNotes(text.c_str());
    if (Cell(row, "n='ad'", text)) {
        // The compact reader takes only texts longer than the 14 digits the
        // service sends; a blank after them lets the date be read.
        text += ' ';
        CTime added;
        // The added time is kept only when the reader returns 0 and yields a nonzero time;
        // otherwise timeAdded stays as it was.
        if (ParseCompactDateTime(text.c_str(), added) == 0 && added.GetTime() != 0)
            a.timeAdded = added;
    }
    // The snipe bid type is set only after every check has passed.
    a.SetBidType(BIDTYPE_SNIPE, 0);
    return 0;
}

}  // namespace

int ParseWebSnipeItemsReply(std::string_view reply, std::string& message, CQVArray& items,
                            std::vector<WebSnipeRefusedRow>* refused) {
    Frame f = ReadFrame(reply);
    if (!f.haveFrame || !f.statusNumeric || !f.haveMessage) {
        message = kWebParserError;
        return kBroken;
    }
    // The service's message is kept even for a failing status; only a broken count replaces it
    // with the parser error.
    message = f.message;
    RewriteServiceCodes(message);
    int count = 0;
    if (!ReadCount(f, count)) {
        message = kWebParserError;
        return kBroken;
    }
    // A nonzero status or an empty count returns at once without looking for the table.
    if (f.status != 0 || count == 0)
        return f.status;

    int index = 0;
    // index counts every row, accepted or refused, so a refused entry carries its position in the
    // table. An accepted record passes to items through release(); a refused one is freed when a
    // goes out of scope.
    bool table = ForEachRow(reply, [&](const std::string& row) {
        auto a = std::make_unique<CAuctionItem>();
        std::string number;
        int code = ReadSnipeRow(row, *a, number);
        if (code == 0)
            items.Add(a.release());
        else if (refused)
            refused->push_back({index, number, code});
        ++index;
    });
    if (!table) {
        message = kWebParserError;
        return kBroken;
    }
    return 0;
}

int ParseWebSnipeSendReply(std::string_view reply, std::string& message, CQVArray& rows) {
    // Preset so each early return leaves the parser error; unlike the fetch reader, the service's
    // codes are not rewritten here.
    message = kWebParserError;
    Frame f = ReadFrame(reply);
    if (!f.haveFrame || !f.statusNumeric || !f.haveMessage)
        return kBroken;
    message = f.message;

    // Rows are matched by position: row 7 of rows looks for "<row007>". Clearing errorCode first
    // means a row missing its element, "<a>" or "<aerr>" ends with 0.
    for (int i = 0; i < rows.GetSize(); ++i) {
        auto* item = static_cast<CWEBItem*>(rows.GetAt(i));
        if (!item)
            continue;
        item->errorCode = 0;
        char begin[16];
        std::snprintf(begin, sizeof begin, "<row%03d>", i);
        std::string answer, text;
        if (!Element(f.body, begin, "</row>", answer))
            continue;
        // "<a>" is only checked for presence; its text is overwritten by the next read.
        if (!Element(answer, "<a>", "</a>", text))
            continue;
        if (!Element(answer, "<aerr>", "</aerr>", text))
            continue;
        int code = 0;
        // An unreadable "<aerr>" marks only this row as broken; the later rows are still read.
        if (!ReadInt(text, code)) {
            item->errorCode = kBroken;
            item->errorText = kWebParserError;
            continue;
        }
        item->errorCode = code;
        if (Element(answer, "<atxt>", "</atxt>", text))
            item->errorText = text;
    }
    // The service's status comes back whatever errors the single rows carry.
    return f.status;
}

int ParseWebSnipeResultReply(std::string_view reply, CAuctionItem& auction) {
    Frame f = ReadFrame(reply);
    if (!f.haveFrame || !f.statusNumeric)
        return kBroken;
    // The status is stored as the web-snipe id before the message check, so an answer that lacks
    // only its message still records it.
    auction.SetWebSnipeId(f.status, 0);
    if (!f.haveMessage)
        return kBroken;
    int count = 0;
    if (!ReadCount(f, count))
        return kBroken;
    if (f.status != 0 || count == 0)
        return f.status;

    bool numeric = true;
    // Each row with a numeric, non-empty "n='br'" overwrites the id, so the last such row wins. A
    // non-numeric one makes the whole answer 205, even though earlier rows may already have set
    // the id.
    bool table = ForEachRow(reply, [&](const std::string& row) {
        std::string text;
        if (!Cell(row, "n='br'", text) || text.empty())
            return;
        int value = 0;
        if (ReadInt(text, value))
            auction.SetWebSnipeId(value, 0);
        else
            numeric = false;
    });
    if (!table || !numeric)
        return kBroken;
    return 0;
}
