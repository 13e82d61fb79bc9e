/*
 * Reads an eBay bid-history page into a CBidHistoryArr and decides from it the auction's high
 * bidder. ParseBidStatusMessage first reads the lowercased status box into history.status. It then
 * tries the label, classic, grey and table layout readers in turn, all sharing one history, and
 * returns the first result other than RC_BID_HISTORY_PARSER. Each reader collects rows of bidder,
 * feedback, price and quantities and hands them to DecideHighBidder. DecideHighBidder writes the
 * high bidder, his feedback, the quantity and the flags into the CAuctionItem.
 */
#include "ebay/BidHistory.h"

#include <vector>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/Globals.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "ebay/Forms.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/ItemPageSeller.h"
#include "ebay/ItemStatus.h"
#include "ebay/ParserText.h"

namespace {

using ebay::kFound;
using ebay::text::Contains;
using ebay::text::ContainsAny;

// Headings past the tenth recognised one get no slot, so their cells are not read.
constexpr int kMaxClassicColumns = 10;
constexpr const char* kPrivateListing = "private listing";

struct StatusText {
    const char* text;
    int code;
};
// A match in this list is kept only when the second list matches nothing, and only the first
// phrase found counts.
constexpr StatusText kFirstStatusList[] = {
    {"you're the high bidder and currently in the lead", kStatusHighBidder},
    {"you bought this item", kStatusBought},
    {"you just bought this item", kStatusBought},
    {"you're the first bidder. hope you win", kStatusHighBidder},
};
// The first phrase contained in the box wins, so each longer phrase comes before the shorter one
// it contains. Without that order, "sorry, you were outbid. this item sold for" would read as
// plain outbid.
constexpr StatusText kSecondStatusList[] = {
    {"you're currently the highest bidder", kStatusHighBidder},
    {"you've been outbid. bid again before it's too late", kStatusOutbid},
    {"sorry, you were outbid. this item sold for", kStatusOutbidSold},
    {"sorry, you were outbid", kStatusOutbid},
    {"you've been outbid", kStatusOutbid},
    {"you're the winner!", kStatusWon},
};

int ReadHistoryStatus(const std::string& box) {
    int status = 0;
    for (const StatusText& s : kFirstStatusList) {
        if (Contains(box, s.text)) {
            status = s.code;
            break;
        }
    }
    // A match here overrides the first list: a box holding both "you bought this item" and "you're
    // the winner!" gives kStatusWon. A box that matches neither list gives 0.
    for (const StatusText& s : kSecondStatusList)
        if (Contains(box, s.text)) return s.code;
    return status;
}

// Kind of the page's table from its title; -1 when it names none.
int PageKind(std::string_view page, bool lowerCaseBidHistory) {
    // "Buyers History" is tested before "Bid History", so a page with both titles is read as
    // purchases. The lowercase "Bid history" counts only when lowerCaseBidHistory is set.
    if (Contains(page, "Buyers History")) return kHistoryPurchases;
    if (Contains(page, "Bid History") || (lowerCaseBidHistory && Contains(page, "Bid history"))) return kHistoryBids;
    if (Contains(page, "Purchase History")) return kHistoryPurchases;
    return kHistoryUnknown;
}

std::string FirstTextRun(std::string_view element) {
    std::string text;
    HtmlElementText(element, text);
    return text;
}

// A bidder name as shown: anonymised names collapse to "private listing".
std::string BidderName(std::string text) {
    // This is checked before URL decoding, and any name containing the phrase becomes exactly
    // "private listing", the value DecideHighBidder compares against.
    if (Contains(text, kPrivateListing)) return kPrivateListing;
    UrlDecodeInPlace(text);
    return text;
}

// The bidder of a cell: the member-id form, else the cell's first text run.
std::string BidderOfCell(std::string_view cell, bool trimRight) {
    std::string text;
    // Dropping the marker's first letter lets it match both "Member Id" and "member Id"; when
    // neither is present, the cell's first text run is the name.
    if (TextBetween(cell, text, "ember Id: </b>", "</a>") != kFound) text = FirstTextRun(cell);
    ebay::text::TrimLeft(text);
    if (trimRight) ebay::text::TrimRight(text);
    // An empty name is returned as is; callers skip such rows.
    if (text.empty()) return text;
    return BidderName(text);
}

int FeedbackOfCell(std::string_view cell) {
    std::string element;
    // -1 means no feedback: either no score element exists or its text is not only digits.
    if (ExtractHtmlElement(cell, element, "id=\"feedBackScoreDiv3", "</a>", nullptr, 0, true) != kFound) return -1;
    std::string text = FirstTextRun(element);
    ebay::text::Trim(text);
    return ebay::text::IsDigitsOnly(text) ? ebay::text::DigitsValue(text) : -1;
}

double PriceOfText(std::string text) {
    CleanPageText(text);
    double amount = 0;
    ParsePrice(&amount, text.c_str());
    return amount;
}

int NumberOrZero(std::string text) {
    ebay::text::Trim(text);
    // Blank or non-numeric text, such as "--", gives 0.
    return ebay::text::IsDigitsOnly(text) ? ebay::text::DigitsValue(text) : 0;
}

// All elements between begin and end, each searched step bytes after the
// previous one's end (FindMatchingElement).
std::vector<std::string> MatchingElements(std::string_view source, const char* begin, const char* end, int step) {
    std::vector<std::string> out;
    std::string element;
    int start = 0;
    for (int stop = 0; FindMatchingElement(source, element, begin, end, &stop, start, true) == kFound;) {
        out.push_back(element);
        // Stops when the next start would not move past the current one, so a match that ends
        // before its start cannot loop forever. With step 10, a match ending at 500 resumes the
        // search at 510.
        if (stop + step <= start) break;
        start = stop + step;
    }
    return out;
}

std::vector<std::string> Cells(std::string_view row, const char* begin, const char* end) {
    std::vector<std::string> cells;
    std::string cell;
    int start = 0;
    // stop > start ends the scan when an element ends where the search began; the same cell would
    // otherwise repeat forever.
    for (int stop = 0; ExtractHtmlElement(row, cell, begin, end, &stop, start, true) == kFound && stop > start;
         start = stop)
        cells.push_back(cell);
    return cells;
}

// The "<tr bgcolor" rows of a table, in order.
std::vector<std::string> BgcolorRows(std::string_view table) {
    return Cells(table, "<tr bgcolor", "</tr>");
}

// The user whose bids the history is read for.
std::string MyUserId(const CAuctionItem& auction) {
    std::string me = auction.snipeAccount.str();
    // An item with no snipe account is read for the default user.
    if (me.empty()) TheGlobals().GetDefaultUserName(me);
    return me;
}

// eBay user ids are not case-sensitive: the page may show the user's id in
// another case than the one the user typed.
bool IsMe(const std::string& bidder, const std::string& me) {
    // An empty id never matches, so no row counts as mine when no user is known.
    return !me.empty() && ebay::text::EqualsNoCase(bidder, me);
}

// Reads one titled data table of the classic layout into rows of kind.
void ReadClassicDataTable(std::string_view table, int kind, CBidHistoryArr& history) {
    std::string heading;
    int headingEnd = 0;
    // The first row with a bgcolor attribute is taken as the heading, and data rows are read only
    // after its end.
    if (FindMatchingElement(table, heading, "bgcolor=", "</tr>", &headingEnd, 0, true) != kFound) return;
    enum Column { kNone, kBidder, kPrice, kStatus, kDate, kQuantity, kExplanation };
    std::vector<Column> columns;
    std::vector<std::string> headCells = Cells(heading, "<th", "</th>");
    // Heading cells written as td are read when the heading has no th cell.
    if (headCells.empty()) headCells = Cells(heading, "<td", "</td>");
    for (const std::string& cell : headCells) {
        const std::string text = ebay::text::Lower(FirstTextRun(cell));
        Column c = kNone;
        if (Contains(text, "user id"))
            c = kBidder;
        else if (Contains(text, "price"))
            c = kPrice;
        else if (Contains(text, "status"))
            c = kStatus;
        else if (Contains(text, "date"))
            c = kDate;
        else if (Contains(text, "quantity"))
            c = kQuantity;
        else if (Contains(text, "explanation"))
            c = kExplanation;
        // Unrecognised headings get no slot, so the n-th data cell after the first is read by the
        // n-th recognised heading. Date and explanation take a slot but are not read below.
        if (c != kNone && columns.size() < kMaxClassicColumns) columns.push_back(c);
    }
    for (const std::string& row : BgcolorRows(table.substr(static_cast<size_t>(headingEnd)))) {
        std::vector<std::string> cells = Cells(row, "<td", "</td>");
        CBidHistory r;
        r.kind = kind;
        // cells[0] is skipped; cell i is read by columns[i-1], and extra cells beyond the slots
        // are ignored.
        for (size_t i = 1; i < cells.size() && i - 1 < columns.size(); ++i) {
            const std::string& cell = cells[i];
            switch (columns[i - 1]) {
                case kBidder:
                    r.bidder = BidderOfCell(cell, true);
                    r.feedback = FeedbackOfCell(cell);
                    break;
                case kPrice:
                    r.price = PriceOfText(FirstTextRun(cell));
                    break;
                case kStatus:
                    // Any status text containing "accepted" marks the row accepted.
                    r.accepted = Contains(ebay::text::Lower(FirstTextRun(cell)), "accepted") ? 1 : 0;
                    break;
                case kQuantity:
                    r.quantity = NumberOrZero(FirstTextRun(cell));
                    break;
                default:
                    break;
            }
        }
        // Rows that yielded no bidder name are not added.
        if (r.bidder.empty()) continue;
        history.Add(kind) = r;
    }
}

// The classic plain table: the first table whose first bgcolor row is a heading of dates and amounts.
int ReadClassicPlainTable(std::string_view page, CBidHistoryArr& history) {
    std::string table;
    bool found = false;
    // Every table start is tried, nested ones included, because each search restarts six bytes
    // after the last "<table". The first table whose first bgcolor row mentions "Date of" together
    // with an amount or offer heading is used.
    for (size_t at = page.find("<table"); at != std::string_view::npos; at = page.find("<table", at + 6)) {
        if (ExtractHtmlElement(page, table, "<table", "</table>", nullptr, static_cast<int>(at), true) != kFound)
            continue;
        std::string first;
        if (ExtractHtmlElement(table, first, "<tr bgcolor", "</tr>", nullptr, 0, true) != kFound) continue;
        if (Contains(first, "Date of") &&
            ContainsAny(first, {"Bid amount", "Bid Amount", "Price", "Offer Price", "Offer Status"})) {
            found = true;
            break;
        }
    }
    // With no such table the result is a parser error, which lets ParseBidStatusMessage try the
    // next layout.
    if (!found) return RC_BID_HISTORY_PARSER;
    std::vector<std::string> rows = BgcolorRows(table);
    if (rows.empty()) return 0;
    // The heading row decides where quantities sit. With "Quantity wanted", cell 3 goes to
    // secondQuantity and cell 4 to quantity. With only "Qty" or "Quantity", cell 3 goes to
    // quantity.
    const bool quantityWanted = Contains(rows[0], "Quantity wanted");
    const bool quantity = Contains(rows[0], "Qty") || Contains(rows[0], "Quantity");
    for (size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> cells = Cells(rows[i], "<td", "</td>");
        if (cells.size() < 2) continue;
        CBidHistory r;
        r.kind = kHistoryOldBids;
        r.bidder = BidderOfCell(cells[1], false);
        // A row whose bidder text contains "User ID" is skipped, like a row with an empty bidder.
        if (r.bidder.empty() || Contains(r.bidder, "User ID")) continue;
        r.feedback = FeedbackOfCell(cells[1]);
        if (cells.size() > 2) {
            const std::string text = FirstTextRun(cells[2]);
            if (!text.empty()) {
                // The same cell is read both for the word "Accepted", in any case, and for a
                // price.
                r.accepted = ebay::text::EqualsNoCase(text, "Accepted") ? 1 : 0;
                r.price = PriceOfText(text);
            }
        }
        if (quantityWanted) {
            if (cells.size() > 3) r.secondQuantity = NumberOrZero(FirstTextRun(cells[3]));
            if (cells.size() > 4) r.quantity = NumberOrZero(FirstTextRun(cells[4]));
        } else if (quantity && cells.size() > 3) {
            r.quantity = NumberOrZero(FirstTextRun(cells[3]));
        }
        history.Add(r.kind) = r;
    }
    return 0;
}

}  // namespace

const char* BidHistoryKindName(int kind) {
    switch (kind) {
        case kHistoryPurchases:
            return "PURCHASE";
        case kHistoryOffers:
            return "OFFER";
        case kHistoryOfferRetractions:
            return "OFF_RETR";
        case kHistoryBids:
            return "BIDS";
        default:
            return "UKNOWN";
    }
}

CBidHistory& CBidHistoryArr::Add(int kind) {
    // Rows are owned through unique_ptr, so the returned reference stays valid when later Adds
    // grow the vector.
    rows.push_back(std::make_unique<CBidHistory>());
    rows.back()->kind = kind;
    return *rows.back();
}

int ParseBidHistoryLabelLayout(std::string& page, CAuctionItem& auction, bool hiddenIsError,
                               CBidHistoryArr& history) {
    PreparePageText(page);
    const int kind = PageKind(page, true);
    // This stays a parser error unless a Highest Bidder value or a bidder row is found, which lets
    // the next layout try.
    int result = RC_BID_HISTORY_PARSER;
    std::string value;
    for (const std::string& pair : MatchingElements(page, "ui-label-value-list__label-value-wrapper", "</div>", 10)) {
        if (!Contains(pair, "Highest Bidder")) continue;
        if (FindMatchingElement(pair, value, "ui-label-value-list__value", "</div>", nullptr, 0, true) != kFound)
            continue;
        // The high bidder is set straight from the label; DecideHighBidder overrides it when
        // bidder rows follow.
        auction.SetHighBidder(FirstTextRun(value).c_str(), 0);
        result = 0;
    }
    std::string left;
    for (const std::string& row : MatchingElements(page, "cc-stdmargin__container-row", "</div>", 10)) {
        if (FindMatchingElement(row, left, "cc-stdmargin__container-lef", "</div>", nullptr, 0, true) != kFound)
            continue;
        // Each row's left column holds the bidder; no price, feedback or quantity is read in this
        // layout.
        history.Add(kind).bidder = BidderName(FirstTextRun(left));
        result = 0;
    }
    if (!history.rows.empty()) return DecideHighBidder(history, auction, hiddenIsError);
    return result;
}

int ParseBidHistoryClassicLayout(std::string& page, CAuctionItem& auction, bool hiddenIsError,
                                 CBidHistoryArr& history) {
    // A sign-in page, or a page with none of the history titles, returns a login error, and that
    // result ends ParseBidStatusMessage's chain of readers.
    if (IsSignInPage(page) || !ContainsAny(page, {"Buyers History", "Bid History", "Bid history", "Purchase History",
                                                  "Offer history", "Offer Retraction history"}))
        return RC_BID_HISTORY_LOGIN;

    std::string table, title, data;
    int start = 0;
    for (int end = 0; ExtractHtmlElement(page, table, "<table", "</table>", &end, start, true) == kFound && end > start;
         start = end) {
        int kind = kHistoryUnknown;
        int titleStart = 0;
        // titleEnd > titleStart stops the title search when it makes no progress.
        for (int titleEnd = 0;
             FindMatchingElement(table, title, "class=\"titleHeadFont", "</td>", &titleEnd, titleStart, true) == kFound &&
             titleEnd > titleStart;
             titleStart = titleEnd) {
            const std::string text = FirstTextRun(title);
            if (ebay::text::EqualsNoCase(text, "Purchase history"))
                kind = kHistoryPurchases;
            else if (ebay::text::EqualsNoCase(text, "Offer history"))
                kind = kHistoryOffers;
            else if (ebay::text::EqualsNoCase(text, "Offer Retraction history"))
                kind = kHistoryOfferRetractions;
            // kind is set per table and is not reset between titles, so an unrecognised title
            // after a recognised one in the same table still goes on with the earlier kind.
            if (kind == kHistoryUnknown) continue;
            const size_t first = table.find("<table", static_cast<size_t>(titleEnd));
            if (first == std::string::npos) continue;
            const size_t second = table.find("<table", first + 6);
            if (second == std::string::npos) continue;
            // The data table is the second table after the title; the first one after it is passed
            // over.
            if (ExtractHtmlElement(table, data, "<table", "</table>", nullptr, static_cast<int>(second), true) == kFound)
                ReadClassicDataTable(data, kind, history);
        }
    }
    // Titled tables come first; the plain table is read only when they produced no rows.
    if (!history.rows.empty()) return DecideHighBidder(history, auction, hiddenIsError);

    if (int r = ReadClassicPlainTable(page, history); r != 0) return r;
    return DecideHighBidder(history, auction, hiddenIsError);
}

int ParseBidHistoryGreyLayout(std::string& page, CAuctionItem& auction, bool hiddenIsError,
                              CBidHistoryArr& history) {
    PreparePageText(page);
    if (IsSignInPage(page)) return RC_BID_HISTORY_LOGIN;
    const int kind = PageKind(page, false);
    // A page whose title names no history kind gets the same login error as a sign-in page.
    if (kind == kHistoryUnknown) return RC_BID_HISTORY_LOGIN;

    std::string table;
    bool found = false;
    // Each new search starts 10 bytes past where the last table began, so nested tables are tried
    // too. The first table containing an onheadNav cell holds the bidders.
    for (int start = 0, begin = 0;
         ExtractHtmlElement(page, table, "<table", "/table>", nullptr, start, true, &begin) == kFound;
         start = begin + 10) {
        if (Contains(table, "class=\"onheadNav")) {
            found = true;
            break;
        }
    }
    if (!found) return RC_BID_HISTORY_PARSER;

    // The "Qty Wanted" heading is looked for across the whole page, not only in the chosen table.
    for (const std::string& heading : Cells(page, "class=\"tabHeadDesignFont", "/td>"))
        if (Contains(heading, "Qty Wanted")) history.quantityWantedColumn = 1;

    // Feedback links are recognised by this address, which is built from the configured feedback
    // host.
    const std::string feedbackLink = GetPageHosts().feedbackPageAddress + "/ws/eBayISAPI.dll?ViewFeedback";
    std::string cell, text;
    int start = 0;
    for (int end = 0; ExtractHtmlElement(table, cell, "class=\"onheadNav", "</td>", &end, start, true) == kFound &&
                      end > start;
         start = end) {
        std::string bidder;
        if (TextBetween(cell, bidder, "ember Id: </b>", "</a>") != kFound) bidder = FirstTextRun(cell);
        ebay::text::TrimLeft(bidder);
        if (bidder.empty()) continue;
        CBidHistory& row = history.Add(kind);
        row.bidder = BidderName(bidder);

        std::string link;
        // Feedback comes from the score element, or else from the feedback link's text; text that
        // stays empty or non-numeric leaves feedback at -1.
        if (TextBetween(cell, text, "id=\"feedBackScoreDiv3\">", "</a>") != kFound) {
            text.clear();
            if (ExtractHtmlElement(cell, link, feedbackLink.c_str(), "</a>", nullptr, 0, true) == kFound)
                text = FirstTextRun(link);
        }
        ebay::text::Trim(text);
        if (ebay::text::IsDigitsOnly(text)) row.feedback = ebay::text::DigitsValue(text);

        std::string priceCell;
        int priceEnd = 0;
        // The price cell is the first value cell after this bidder's cell. If none is left, the
        // whole scan ends, although the row just added stays.
        if (ExtractHtmlElement(table, priceCell, "class=\"contentValueFont", "</td>", &priceEnd, end, true) != kFound)
            break;
        std::string span;
        if (ExtractHtmlElement(priceCell, span, "<span>", "</span>", nullptr, 0, true) == kFound) priceCell = span;
        const std::string priceText = FirstTextRun(priceCell);
        // A row whose price text is empty keeps only its bidder and feedback.
        if (priceText.empty()) continue;
        row.accepted = priceText == "Accepted" ? 1 : 0;
        row.price = PriceOfText(priceText);

        std::string next;
        int nextEnd = 0;
        // Up to two numeric value cells follow the price. The first goes to secondQuantity, and
        // the second goes to quantity only if the first was numeric.
        if (ExtractHtmlElement(table, next, "class=\"contentValueFont", "</td>", &nextEnd, priceEnd, true) == kFound) {
            std::string n = FirstTextRun(next);
            ebay::text::Trim(n);
            if (ebay::text::IsDigitsOnly(n)) {
                row.secondQuantity = ebay::text::DigitsValue(n);
                if (ExtractHtmlElement(table, next, "class=\"contentValueFont", "</td>", nullptr, nextEnd, true) ==
                    kFound) {
                    n = FirstTextRun(next);
                    ebay::text::Trim(n);
                    if (ebay::text::IsDigitsOnly(n)) row.quantity = ebay::text::DigitsValue(n);
                }
            }
        }
        // An unaccepted row priced 0 keeps its count in secondQuantity and gets quantity 0.
        // Otherwise, when there is no Qty Wanted heading, a lone count moves to quantity: price
        // 5.00 with one cell "2" gives quantity 2 and secondQuantity 0.
        if (!row.accepted && RoundAmount(row.price) == 0) {
            row.secondQuantity = row.quantity;
            row.quantity = 0;
        } else if (!history.quantityWantedColumn && row.quantity == 0) {
            row.quantity = row.secondQuantity;
            row.secondQuantity = 0;
        }
    }
    return DecideHighBidder(history, auction, hiddenIsError);
}

int ParseBidHistoryTableLayout(std::string& page, CAuctionItem& auction, bool hiddenIsError,
                               CBidHistoryArr& history) {
    PreparePageText(page);
    if (IsSignInPage(page)) return RC_BID_HISTORY_LOGIN;
    const int kind = PageKind(page, true);
    if (kind == kHistoryUnknown) return RC_BID_HISTORY_LOGIN;

    std::string container;
    // Three containers are tried in turn; if none exists, the whole page is searched.
    if (ExtractHtmlElement(page, container, "app-bid-history-container-wrapper", "</div>", nullptr, 0, true) != kFound &&
        ExtractHtmlElement(page, container, "id=\"app-container-w2-w3-w0-w0\"", "</table>", nullptr, 0, true) !=
            kFound &&
        ExtractHtmlElement(page, container, "id=\"app-container-w2-w2-w0-w0\"", "</table>", nullptr, 0, true) !=
            kFound)
        container = page;

    for (const std::string& heading : Cells(container, "ui-component-table_tr_heading", "</th>"))
        if (Contains(heading, "Qty Wanted")) history.quantityWantedColumn = 1;

    std::string row, link, star;
    int start = 0;
    for (int end = 0; ExtractHtmlElement(container, row, "class=\"ui-component-table_tr_detailinfo", "</tr>", &end,
                                         start, true) == kFound;
         start = end + 10) {
        // A row adds nothing unless it has a bidder-profile link with a non-empty name; only
        // bidder and feedback are read in this layout.
        if (ExtractHtmlElement(row, link, "eBayISAPI.dll?ViewBidderProfile", "</a>", nullptr, 0, true) == kFound) {
            std::string bidder = FirstTextRun(link);
            ebay::text::TrimLeft(bidder);
            if (!bidder.empty()) {
                CBidHistory& r = history.Add(kind);
                r.bidder = BidderName(bidder);
                if (ExtractHtmlElement(row, star, "app-feedback-star_count", "</span>", nullptr, 0, true) == kFound) {
                    std::string text = FirstTextRun(star);
                    ebay::text::Trim(text);
                    if (ebay::text::IsDigitsOnly(text)) r.feedback = ebay::text::DigitsValue(text);
                }
            }
        }
        // Each search resumes 10 bytes past the last row's end; the loop stops once that would not
        // move past the current start.
        if (end + 10 <= start) break;
    }
    return DecideHighBidder(history, auction, hiddenIsError);
}

int DecideHighBidder(const CBidHistoryArr& history, CAuctionItem& auction, bool hiddenIsError) {
    int privateRows = 0, anonymisedRows = 0;
    for (const auto& row : history.rows) {
        // Names are compared as BidderName left them: exactly "private listing", or containing
        // "Bidder ".
        if (row->bidder == kPrivateListing) ++privateRows;
        if (Contains(row->bidder, "Bidder ")) ++anonymisedRows;
    }
    const int count = static_cast<int>(history.rows.size());
    // This applies when every row is hidden and the status box set no bad bit. Then hiddenIsError
    // turns the page into a login error; otherwise an item whose own bid is marked high gets
    // IF_HIGH_BIDDER_HIDDEN.
    if (!(history.status & kStatusBadBit) && count > 0 && (privateRows == count || anonymisedRows == count)) {
        if (hiddenIsError) return RC_BID_HISTORY_LOGIN;
        if (auction.GetItemFlags(0) & IF_MY_BID_HIGH) auction.AddItemFlags(IF_HIGH_BIDDER_HIDDEN);
    }

    const std::string me = MyUserId(auction);
    std::string high;
    int feedback = -1;
    int mine = 0;
    for (const auto& row : history.rows) {
        const bool offer = row->kind == kHistoryOffers || row->kind == kHistoryOfferRetractions;
        // The high bidder is the first row, in page order, that is not an unaccepted offer or
        // offer retraction. For example, an unaccepted offer followed by a bid gives the bidder of
        // the bid.
        if (high.empty() && !(offer && !row->accepted)) {
            high = row->bidder;
            feedback = row->feedback;
        }
        // A row of mine with a non-zero quantity overrides that choice, and it also sets the
        // item's quantity when the item had none.
        if (row->quantity != 0 && IsMe(row->bidder, me)) {
            high = me;
            feedback = row->feedback;
            if (auction.quantity == 0) auction.SetQuantity(row->quantity, -1);
        }
        // mine counts my rows, with offers and retractions counted only when accepted.
        if (IsMe(row->bidder, me) && (!offer || row->accepted)) ++mine;
    }
    // With no row of mine, a good status bit alone makes me the high bidder unless the bad bit is
    // also set; feedback keeps the value of the row chosen earlier.
    if (mine == 0 && (history.status & kStatusGoodBit) && !(history.status & kStatusBadBit)) high = me;
    // Any name starting with "private listing" is stored as "user id kept private".
    if (high.rfind(kPrivateListing, 0) == 0) high = "user id kept private";
    if ((history.status & kStatusBadBit) && IsMe(high, me)) high.clear();
    auction.SetHighBidder(high.c_str(), 0);
    auction.highBidderFeedback = feedback;
    // Any non-zero status marks my bid, even when no row is mine.
    if (mine != 0 || history.status != 0) auction.SetMyHighBidFlag(true);
    return 0;
}

int ParseBidStatusMessage(std::string& page, CAuctionItem& auction, bool hiddenIsError) {
    // A verification page is reported before any parsing.
    if (Contains(page, "nter a verification code to continue")) return RC_BID_HISTORY_CAPTCHA;
    CBidHistoryArr history;
    std::string box;
    if (TextBetweenWithMarkers(page, box, "class=\"statusMessage", "</div>", nullptr, 0, true) == kFound) {
        // The status lists are lowercase, so the box is lowered before matching.
        ebay::text::LowerInPlace(box);
        history.status = ReadHistoryStatus(box);
    }
    // A statusMark that is already set is never overwritten.
    if (history.status != 0 && auction.statusMark == 0) auction.statusMark = history.status;

    using Reader = int (*)(std::string&, CAuctionItem&, bool, CBidHistoryArr&);
    for (Reader reader : {ParseBidHistoryLabelLayout, ParseBidHistoryClassicLayout, ParseBidHistoryGreyLayout,
                          ParseBidHistoryTableLayout}) {
        // Every reader gets the same page and history by reference, and some run PreparePageText
        // on the page first. The first result other than RC_BID_HISTORY_PARSER, login errors
        // included, is returned.
        const int r = reader(page, auction, hiddenIsError, history);
        if (r != RC_BID_HISTORY_PARSER) return r;
    }
    return RC_BID_HISTORY_PARSER;
}
