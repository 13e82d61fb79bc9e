/*
 * Tests the parsers for three web-snipe service replies: the item list, the answer to a send, and
 * a single result. The helpers build reply text as a frame, holding a numeric status, a message
 * and optional extra elements, followed by a table of rows with named cells. The item-list tests
 * show four rules: the count only switches table reading on or off; a broken frame or status gives
 * 205 with "Parser Error" and no records; each bad row is refused with its index and reason while
 * its neighbours still load; and entries already in the list stay. The send tests check the error
 * code set on each sent row, and the result tests check what reaches webSnipeId.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AuctionItem.h"
#include "core/QVArray.h"
#include "core/WebItem.h"
#include "ebay/WebSnipeReplies.h"

namespace {

// Every row built here carries the same name attribute, yet three such rows give three records, so
// the items parser is shown reading rows in order rather than telling them apart by name.
std::string Row(const std::string& cells) {
    return "<tr n='row0'>" + cells + "</tr>";
}

std::string Table(const std::vector<std::string>& rows) {
    std::string t = "<table n='res'>";
    for (const std::string& r : rows) t += r;
    return t + "</table>";
}

// The id element is the status the parsers read as a whole number and text is the message; more is
// placed inside the frame before its closing tag, which is where cnt and the send answers must
// sit.
std::string Frame(const std::string& id, const std::string& text, const std::string& more = "") {
    return "<adres><id>" + id + "</id><text>" + text + "</text>" + more + "</adres>";
}

// A row with every cell in range, used alone and as the neighbour of each bad row; the u cell
// holds a character reference that the parser must decode to give the expected account, and ad is
// a packed year-month-day-hour-minute-second stamp, as the timeAdded check shows.
const std::string kGoodRow =
    Row("<td n='i'>123456789012</td><td n='q'>2</td><td n='p'>1550</td><td n='t'>8</td>"
        "<td n='u'>b&#111;b</td><td n='id'>W-77</td><td n='ad'>20240102030405</td>");

// The cast assumes every entry in the list was created as a CAuctionItem, which holds for lists
// the items parser filled.
CAuctionItem* At(const CQVArray& list, int i) {
    return static_cast<CAuctionItem*>(list.GetAt(i));
}

}  // namespace

TEST(WebSnipeItemsReply, ReadsEveryCellOfEachRowPresent) {
    // The count is a switch only: three rows behind a count of 2 give three records.
    std::string second = Row("<td n='i'>223456789012</td><td n='p'>100</td><td n='t'>1</td>");
    std::string third = Row("<td n='i'>323456789012</td><td n='p'>5</td><td n='t'>3600</td>");
    std::string reply = Frame("0", "Done", "<cnt>2</cnt>") + Table({kGoodRow, second, third});
    std::string message;
    // The refused rows are collected through the optional last argument; an empty vector
    // afterwards shows that the second row, which has no q cell, is still accepted.
    CQVArray list(true);
    std::vector<WebSnipeRefusedRow> refused;
    ASSERT_EQ(ParseWebSnipeItemsReply(reply, message, list, &refused), 0);
    EXPECT_EQ(message, "Done");
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_TRUE(refused.empty());
    CAuctionItem* a = At(list, 0);
    EXPECT_STREQ(a->itemNumber.c_str(), "123456789012");
    EXPECT_EQ(a->bidQuantity, 2);
    EXPECT_EQ(a->maxBid, 1550);
    EXPECT_EQ(a->snipeLeadSeconds, 8);
    EXPECT_STREQ(a->snipeAccount.c_str(), "bob");
    // An account read from the web reply fills snipeAccount without raising RF_SNIPE_ACCOUNT_SET.
    EXPECT_EQ(a->runtimeFlags & RF_SNIPE_ACCOUNT_SET, 0);
    EXPECT_STREQ(a->Extras().notes.c_str(), "W-77");
    EXPECT_EQ(a->timeAdded, CTime(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(a->bidType, BIDTYPE_SNIPE);
    // A lead of 3600 is accepted, and the row test below refuses 3601, so 3600 is the upper bound.
    EXPECT_EQ(At(list, 2)->snipeLeadSeconds, 3600);
}

TEST(WebSnipeItemsReply, FrameAndStatusCases) {
    struct Case {
        const char* name;
        std::string reply;
        int result;
        const char* message;
        int records;
    };
    const std::string table = Table({kGoodRow});
    // A count larger than the rows present still yields only the rows present. A count of 0, or no
    // count at all, skips a table even when one follows. A count beyond int fails the whole reply.
    // Statuses 3 and 4 replace the service text with fixed messages.
    const Case cases[] = {
        {"no frame", "<html>down</html>" + table, 205, "Parser Error", 0},
        {"no status", "<adres><text>x</text><cnt>1</cnt></adres>" + table, 205, "Parser Error", 0},
        {"no message", "<adres><id>0</id><cnt>1</cnt></adres>" + table, 205, "Parser Error", 0},
        {"cut in the middle", "<adres><id>0</id><text>Do", 205, "Parser Error", 0},
        {"non-numeric status", Frame("OK", "Done", "<cnt>1</cnt>") + table, 205, "Parser Error", 0},
        {"status with trailing junk", Frame("0x", "Done", "<cnt>1</cnt>") + table, 205, "Parser Error", 0},
        {"non-numeric count", Frame("0", "Done", "<cnt>lots</cnt>") + table, 205, "Parser Error", 0},
        {"count 0 with a table", Frame("0", "Done", "<cnt>0</cnt>") + table, 0, "Done", 0},
        {"count missing", Frame("0", "Done") + table, 0, "Done", 0},
        {"huge count", Frame("0", "Done", "<cnt>2147483647</cnt>") + table, 0, "Done", 1},
        {"count beyond int", Frame("0", "Done", "<cnt>99999999999</cnt>") + table, 205, "Parser Error", 0},
        {"table missing", Frame("0", "Done", "<cnt>1</cnt>"), 205, "Parser Error", 0},
        {"password code", Frame("3", "Login failed (98)", "<cnt>1</cnt>") + table, 3,
         "Login failed - invalid QV password, please check login dialog.", 0},
        {"error code", Frame("4", "(99)"), 4, "- error, please send in a bug report.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Presetting the message shows the parser overwrites it in every case, failures included.
        std::string message = "before";
        CQVArray list(true);
        EXPECT_EQ(ParseWebSnipeItemsReply(c.reply, message, list), c.result);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(list.GetSize(), c.records);
    }
}

TEST(WebSnipeItemsReply, InvalidRowsAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::string cells;
        int code;
    };
    // The cases show an item number must be digits only and between nine and 31 long. A missing
    // quantity is allowed but 0 or words are refused. The bid must be a positive int, and the lead
    // must be present and between 1 and 3600. A p cell without an end counts as a bad bid.
    const Case cases[] = {
        {"item missing", "<td n='p'>100</td><td n='t'>5</td>", RC_WEB_ROW_BAD_ITEM_NUMBER},
        {"item not digits", "<td n='i'>12345x789</td><td n='p'>100</td>", RC_WEB_ROW_BAD_ITEM_NUMBER},
        {"item too short", "<td n='i'>12345</td><td n='p'>100</td>", RC_WEB_ROW_BAD_ITEM_NUMBER},
        {"item longer than 31", "<td n='i'>12345678901234567890123456789012</td><td n='p'>100</td>",
         RC_WEB_ROW_BAD_ITEM_NUMBER},
        {"quantity 0", "<td n='i'>123456789</td><td n='q'>0</td><td n='p'>100</td>", RC_WEB_ROW_BAD_QUANTITY},
        {"quantity words", "<td n='i'>123456789</td><td n='q'>two</td><td n='p'>100</td>",
         RC_WEB_ROW_BAD_QUANTITY},
        {"bid missing", "<td n='i'>123456789</td><td n='t'>5</td>", RC_WEB_ROW_BAD_MAX_BID},
        {"lead missing", "<td n='i'>123456789</td><td n='p'>100</td>", RC_WEB_ROW_BAD_LEAD},
        {"bid zero", "<td n='i'>123456789</td><td n='p'>0</td>", RC_WEB_ROW_BAD_MAX_BID},
        {"bid negative", "<td n='i'>123456789</td><td n='p'>-100</td>", RC_WEB_ROW_BAD_MAX_BID},
        {"bid amount text", "<td n='i'>123456789</td><td n='p'>$10.00</td>", RC_WEB_ROW_BAD_MAX_BID},
        {"bid beyond int", "<td n='i'>123456789</td><td n='p'>9999999999</td>", RC_WEB_ROW_BAD_MAX_BID},
        {"lead 0", "<td n='i'>123456789</td><td n='p'>100</td><td n='t'>0</td>", RC_WEB_ROW_BAD_LEAD},
        {"lead too long", "<td n='i'>123456789</td><td n='p'>100</td><td n='t'>3601</td>",
         RC_WEB_ROW_BAD_LEAD},
        {"cell without end", "<td n='i'>123456789</td><td n='p'>100", RC_WEB_ROW_BAD_MAX_BID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad row sits between two good ones; only the good ones arrive.
        std::string reply = Frame("0", "Done", "<cnt>3</cnt>") + Table({kGoodRow, Row(c.cells), kGoodRow});
        std::string message;
        CQVArray list(true);
        std::vector<WebSnipeRefusedRow> refused;
        EXPECT_EQ(ParseWebSnipeItemsReply(reply, message, list, &refused), 0);
        EXPECT_EQ(list.GetSize(), 2);
        ASSERT_EQ(refused.size(), 1u);
        // Row indexes count table rows from zero, so the bad row placed second is reported as 1.
        EXPECT_EQ(refused[0].row, 1);
        EXPECT_EQ(refused[0].code, c.code);
    }
}

TEST(WebSnipeItemsReply, RecordsAlreadyInTheListStay) {
    CQVArray list(true);
    auto* kept = new CAuctionItem();
    kept->SetItemNumber("999999999");
    list.Add(kept);
    std::string message;
    // The reply is cut off before its message, so parsing fails, yet the existing entry is still
    // the same pointer: the parser adds to the list rather than clearing it.
    EXPECT_EQ(ParseWebSnipeItemsReply("<adres><id>0</id>", message, list), 205);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list.GetAt(0), kept);
}

TEST(WebSnipeSendReply, SetsEachSentRowFromItsAnswer) {
    CQVArray rows(true);
    for (const char* number : {"111111111", "222222222", "333333333"}) {
        auto* item = new CWEBItem();
        item->itemNumber = number;
        // Each row starts with a stale code, so the first row reading 0 afterwards proves the send
        // parser resets rows that got no answer.
        item->errorCode = 77;  // left from an earlier send
        rows.Add(item);
    }
    // The answer for the third item has a non-numeric aerr, which leaves that row with 205 instead
    // of failing the whole reply.
    std::string reply = Frame("0", "Saved",
                              "<row001><a>222222222</a><aerr>12</aerr><atxt>Auction ended</atxt></row>"
                              "<row002><a>333333333</a><aerr>bad</aerr></row>");
    std::string message;
    EXPECT_EQ(ParseWebSnipeSendReply(reply, message, rows), 0);
    EXPECT_EQ(message, "Saved");
    auto row = [&](int i) { return static_cast<CWEBItem*>(rows.GetAt(i)); };
    EXPECT_EQ(row(0)->errorCode, 0);
    EXPECT_EQ(row(1)->errorCode, 12);
    EXPECT_STREQ(row(1)->errorText.c_str(), "Auction ended");
    EXPECT_EQ(row(2)->errorCode, 205);
}

TEST(WebSnipeSendReply, BrokenFrames) {
    // The five replies are empty, missing the id, missing the text, with a non-numeric id, and cut
    // off before the frame closes.
    const std::string replies[] = {"", "<adres><text>x</text></adres>", "<adres><id>0</id></adres>",
                                   "<adres><id>zero</id><text>x</text></adres>", "<adres><id>0</id><text>x"};
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        CQVArray rows(true);
        rows.Add(new CWEBItem());
        std::string message = "before";
        EXPECT_EQ(ParseWebSnipeSendReply(reply, message, rows), 205);
        EXPECT_EQ(message, "Parser Error");
    }
}

TEST(WebSnipeResultReply, StatusAndRowsBecomeTheWebSnipeResult) {
    struct Case {
        const char* name;
        std::string reply;
        int result;
        int stored;
    };
    const std::string twoRows =
        Table({"<tr n='row0'><td n='br'>7</td></tr>", "<tr n='row1'><td n='br'>9</td></tr>"});
    // When several rows carry br, the last one wins (9 over 7). A count of 0, a missing table or a
    // row without br still writes 0. A nonzero status is both returned and stored. A status is
    // stored before the message is checked, so "no message" keeps 5 while returning 205.
    const Case cases[] = {
        {"second row wins", Frame("0", "ok", "<cnt>1</cnt>") + twoRows, 0, 9},
        {"count 0", Frame("0", "ok", "<cnt>0</cnt>") + twoRows, 0, 0},
        {"service status", Frame("12", "no such item", "<cnt>1</cnt>") + twoRows, 12, 12},
        {"no message", "<adres><id>5</id></adres>", 205, 5},
        {"no status", "<adres><text>x</text></adres>", 205, -1},
        {"non-numeric status", Frame("x", "ok"), 205, -1},
        {"table missing", Frame("0", "ok", "<cnt>1</cnt>"), 205, 0},
        {"row without result",
         Frame("0", "ok", "<cnt>1</cnt>") + Table({"<tr n='row0'><td n='x'>1</td></tr>"}), 0, 0},
        {"non-numeric result",
         Frame("0", "ok", "<cnt>1</cnt>") + Table({"<tr n='row0'><td n='br'>won</td></tr>"}), 205, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAuctionItem a;
        // Starting from -1 shows which cases write webSnipeId at all: only those where no status
        // could be read leave it untouched.
        a.webSnipeId = -1;
        EXPECT_EQ(ParseWebSnipeResultReply(c.reply, a), c.result);
        EXPECT_EQ(a.webSnipeId, c.stored);
    }
}
