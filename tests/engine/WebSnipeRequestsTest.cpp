/*
 * Runs the web-snipe commands through CExec against a local HTTPS web-snipe service, and checks
 * both what the caller's record or auction gets back and what the service recorded for each call.
 * SetUp points the global HTTP and web-snipe settings at the service and installs member
 * credentials before it creates the executor. TearDown destroys the executor first, then resets
 * those globals, so no test inherits another's address or login. Run is the single entry point: it
 * passes a command type and a record or auction by pointer. Row builds send rows whose fields
 * reappear, tag by tag, in the enciphered rows the service decodes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../core/TempHome.h"
#include "RecordingExecDump.h"
#include "core/AuctionItem.h"
#include "core/Cipher.h"
#include "core/DialogServices.h"
#include "core/Globals.h"
#include "core/WebItem.h"
#include "ebay/Http.h"
#include "ebay/WebSnipeReplies.h"
#include "engine/Exec.h"
#include "engine/RequestTypes.h"
#include "engine/WebSnipeService.h"
#include "fakes/FakeWebSnipe.h"

namespace {

// Builds a heap row ready to send; the tests hand it to a record's list. S, Q, P and T appear in
// the sent row as <s>0</s>, <q>1</q>, <p>maxBid</p> and <t>6</t>. The password goes out unchanged,
// already percent-encoded.
CWEBItem* Row(const char* number, int maxBid, CTime set) {
    auto* item = new CWEBItem();
    item->action = WEB_ACTION_SEND;
    item->itemNumber = number;
    item->bidValues[WEB_VALUE_S] = 0;
    item->bidValues[WEB_VALUE_Q] = 1;
    item->bidValues[WEB_VALUE_P] = maxBid;
    item->bidValues[WEB_VALUE_T] = 6;
    item->account = "bob";
    item->password = "s%26cret";
    // The set time becomes <adt> as year-month-day-hour-minute-second, for example 2024-03-10
    // 01:59:30 as 20240310015930.
    item->time = set;
    return item;
}

}  // namespace

class WebSnipeRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.Start());
        HttpSettings http = DefaultHttpSettings();
        http.caBundle = service_.CaFile();
        // The connect-to entries send the service's host name to the local listener, and the CA
        // bundle lets its certificate verify.
        http.connectTo = service_.ConnectToEntries();
        SetHttpSettings(http);
        WebSnipeSettings web;
        web.baseAddress = service_.BaseAddress();
        SetWebSnipeSettings(web);
        SetMemberCredentials({"member", "member-pass"});
        globals_ = std::make_unique<CGlobals>();
        // Created last, and destroyed first in TearDown before the settings it was made under are
        // reset.
        exec_ = std::make_unique<CExec>(0, &dump_);
    }
    void TearDown() override {
        exec_.reset();
        SetMemberCredentials({});
        SetWebSnipeSettings({});
        SetHttpSettings(DefaultHttpSettings());
        service_.Stop();
    }

    int Run(int type, void* object) { return exec_->ExecuteCommand(nullptr, type, object, 0, 0, 0); }

    // The answered calls (the first, unauthenticated attempt of each is challenged).
    std::vector<fakes::WebSnipeCall> Calls() const { return service_.Calls(); }

    PinnedZone zone_{"America/New_York"};
    TempHome home_;
    fakes::FakeWebSnipe service_;
    std::unique_ptr<CGlobals> globals_;
    RecordingExecDump dump_;
    std::unique_ptr<CExec> exec_;
};

// The refused rows keep the service's order: the bad item number comes first, and the zero
// maximum, though listed after the good row, comes second.
TEST_F(WebSnipeRequests, FetchTurnsValidRowsIntoAuctionsAndReportsTheOthers) {
    fakes::WebSnipeRow bad;
    bad.item = "12x4";
    fakes::WebSnipeRow zero;
    zero.item = "223456789";
    zero.maxBidCents = "0";
    fakes::WebSnipeRow good;
    good.item = "123456789";
    good.maxBidCents = "2500";
    good.leadSeconds = "7";
    service_.SetSnipes({bad, good, zero});

    CWebSyncRecord record;
    EXPECT_EQ(Run(WEB_GET_ITEMS, &record), 0);
    EXPECT_EQ(record.result, 0);
    EXPECT_EQ(record.message, "Done");
    ASSERT_EQ(record.list.GetSize(), 1);
    auto* a = static_cast<CAuctionItem*>(record.list.GetAt(0));
    EXPECT_STREQ(a->itemNumber.c_str(), "123456789");
    EXPECT_EQ(a->maxBid, 2500);
    EXPECT_EQ(a->snipeLeadSeconds, 7);
    ASSERT_EQ(record.refused.size(), 2u);
    EXPECT_EQ(record.refused[0].code, RC_WEB_ROW_BAD_ITEM_NUMBER);
    EXPECT_EQ(record.refused[1].code, RC_WEB_ROW_BAD_MAX_BID);

    auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].authorised);
    EXPECT_EQ(calls[0].problem, "");
    // One call is answered; it carries the member credentials in its decoded text.
    EXPECT_EQ(calls[0].text, "qv:quorvane;user:member;pass:member-pass;empty:1;empty2:2");
}

TEST_F(WebSnipeRequests, ServiceFaultsReachTheCaller) {
    struct Case {
        fakes::WebSnipeFailure failure;
        int result;
        const char* message;
    };
    // A refused password gives 3 and a service error 4. Each parse fault (missing frame, cut
    // reply, non-numeric status, missing table) gives 205, and no case yields an auction.
    const Case cases[] = {
        {fakes::WebSnipeFailure::BadPassword, 3,
         "Login failed - invalid QV password, please check login dialog."},
        {fakes::WebSnipeFailure::ServiceError, 4, "Failure - error, please send in a bug report."},
        {fakes::WebSnipeFailure::MissingFrame, 205, "Parser Error"},
        {fakes::WebSnipeFailure::CutReply, 205, "Parser Error"},
        {fakes::WebSnipeFailure::NonNumericStatus, 205, "Parser Error"},
        {fakes::WebSnipeFailure::MissingTable, 205, "Parser Error"},
    };
    fakes::WebSnipeRow good;
    good.item = "123456789";
    service_.SetSnipes({good});
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        service_.SetFailure(c.failure);
        CWebSyncRecord record;
        EXPECT_EQ(Run(WEB_GET_ITEMS, &record), c.result);
        EXPECT_EQ(record.message, c.message);
        EXPECT_EQ(record.list.GetSize(), 0);
    }
}

TEST_F(WebSnipeRequests, WrongMemberPasswordIsTheServicesRefusal) {
    SetMemberCredentials({"member", "wrong"});
    CWebSyncRecord record;
    EXPECT_EQ(Run(WEB_GET_ITEMS, &record), 3);
    EXPECT_EQ(record.message, "Login failed - invalid QV password, please check login dialog.");
}

TEST_F(WebSnipeRequests, WrongServiceLoginGetsNoAnswer) {
    // With a different HTTP login every call is refused before an answer, so nothing is recorded,
    // and the executor reports 205 as for a reply it cannot parse.
    service_.SetHttpLogin("zu:other");
    CWebSyncRecord record;
    EXPECT_EQ(Run(WEB_GET_ITEMS, &record), 205);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(WebSnipeRequests, EmptySendIsAGetWithNoRows) {
    CWebSyncRecord record;
    EXPECT_EQ(Run(WEB_SEND_ITEMS, &record), 0);
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "GET");
    EXPECT_EQ(calls[0].problem, "");
    // An empty send still makes one GET with rows:0 and no body.
    EXPECT_EQ(calls[0].text, "qv:quorvane;req:3;user:member;pass:member-pass;rows:0");
    EXPECT_TRUE(calls[0].rawBody.empty());
}

TEST_F(WebSnipeRequests, TwoRowsGoAsNumberedBodyValues) {
    // The second row fails on the service; the run still returns 0 and "Saved", and the error
    // lands on that row only.
    service_.SetRowError("222222222", 17, "Auction ended");
    CWebSyncRecord record;
    const CTime set(2024, 3, 10, 1, 59, 30);
    record.list.Add(Row("111111111", 1234, set));
    record.list.Add(Row("222222222", 99, set));
    EXPECT_EQ(Run(WEB_SEND_ITEMS, &record), 0);
    EXPECT_EQ(record.message, "Saved");

    auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    const fakes::WebSnipeCall& call = calls[0];
    EXPECT_EQ(call.method, "POST");
    EXPECT_EQ(call.problem, "");
    EXPECT_EQ(call.text, "qv:quorvane;req:3;user:member;pass:member-pass;rows:2");
    // "row000=<hex>\n&row001=<hex>\n", upper-case hexadecimal under the web-sync key.
    const std::string key = kDefaultWebSyncKey;
    std::string row0 =
        "qv:quorvane;data:<row000><r>1</r><a>111111111</a><s>0</s><q>1</q><p>1234</p><t>6</t>"
        "<eu>bob</eu><ep>s%26cret</ep><adt>20240310015930</adt></row>";
    std::string row1 =
        "qv:quorvane;data:<row001><r>1</r><a>222222222</a><s>0</s><q>1</q><p>99</p><t>6</t>"
        "<eu>bob</eu><ep>s%26cret</ep><adt>20240310015930</adt></row>";
    // Each row is enciphered on its own and written in hex under its zero-based three-digit name;
    // each pair ends in a newline, and pairs are joined by &.
    EXPECT_EQ(call.rawBody,
              "row000=" + EncryptToHex(row0, key) + "\n&row001=" + EncryptToHex(row1, key) + "\n");
    ASSERT_EQ(call.rows.size(), 2u);
    EXPECT_EQ(call.rows[0], row0);
    EXPECT_EQ(static_cast<CWEBItem*>(record.list.GetAt(0))->errorCode, 0);
    EXPECT_EQ(static_cast<CWEBItem*>(record.list.GetAt(1))->errorCode, 17);
    EXPECT_STREQ(static_cast<CWEBItem*>(record.list.GetAt(1))->errorText.c_str(), "Auction ended");

    // The dump shows none of the enciphered texts.
    EXPECT_EQ(dump_.text.find(call.rawQuery), std::string::npos);
    EXPECT_EQ(dump_.text.find(EncryptToHex(row0, key)), std::string::npos);
    EXPECT_NE(dump_.text.find("req=(enciphered)"), std::string::npos);
}

TEST_F(WebSnipeRequests, RowTooLongForTheCipherIsRefusedNotCut) {
    CWebSyncRecord record;
    CWEBItem* longRow = Row("111111111", 100, CTime(2024, 1, 1, 0, 0, 0));
    longRow->password = std::string(500, 'p');
    longRow->account = std::string(500, 'u');
    record.list.Add(longRow);
    record.list.Add(Row("222222222", 200, CTime(2024, 1, 1, 0, 0, 0)));
    EXPECT_EQ(Run(WEB_SEND_ITEMS, &record), 0);
    // The 1000 extra characters make the row too long; it is marked and skipped while the other
    // row still goes.
    EXPECT_EQ(longRow->errorCode, RC_WEB_ROW_TOO_LONG);

    auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].problem, "");
    EXPECT_EQ(calls[0].text, "qv:quorvane;req:3;user:member;pass:member-pass;rows:1");
    ASSERT_EQ(calls[0].rows.size(), 1u);
    // Numbering counts only sent rows, so the remaining row is row000.
    EXPECT_NE(calls[0].rows[0].find("<row000><r>1</r><a>222222222</a>"), std::string::npos);

    // Nothing left to send: no transfer at all.
    CWebSyncRecord onlyLong;
    CWEBItem* again = Row("111111111", 100, CTime(2024, 1, 1, 0, 0, 0));
    again->password = std::string(511, 'p');
    again->account = std::string(511, 'u');
    onlyLong.list.Add(again);
    // With every row refused, the command returns the refusal and makes no call; the count stays
    // at 1 from the first part.
    EXPECT_EQ(Run(WEB_SEND_ITEMS, &onlyLong), RC_WEB_ROW_TOO_LONG);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(WebSnipeRequests, BidResultStoresTheServicesValueOr480) {
    service_.SetBidResults("123456789", {"3", "560"});
    CAuctionItem withResult;
    withResult.SetItemNumber("123456789");
    EXPECT_EQ(Run(GET_WEB_BID_RESULT, &withResult), 0);
    // The service's values for this item are "3" and "560"; webSnipeId takes 560 and lastResult
    // stays 0.
    EXPECT_EQ(withResult.webSnipeId, 560);
    EXPECT_EQ(withResult.lastResult, 0);

    CAuctionItem none;
    none.SetItemNumber("987654321");
    EXPECT_EQ(Run(GET_WEB_BID_RESULT, &none), 0);
    // An item the service holds no result for gets 480.
    EXPECT_EQ(none.webSnipeId, 480);
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, "qv:quorvane;user:member;pass:member-pass;item:987654321;empty:1;empty2:2");

    service_.SetFailure(fakes::WebSnipeFailure::NonNumericStatus);
    CAuctionItem broken;
    broken.SetItemNumber("123456789");
    // A reply that cannot be parsed also leaves 480, and stores 205 in lastResult.
    EXPECT_EQ(Run(GET_WEB_BID_RESULT, &broken), 205);
    EXPECT_EQ(broken.webSnipeId, 480);
    EXPECT_EQ(broken.lastResult, 205);
}

TEST_F(WebSnipeRequests, PlainHttpServiceAddressIsRefused) {
    WebSnipeSettings web;
    web.baseAddress = "http://sync.quorvane.com/qv";
    SetWebSnipeSettings(web);
    CWebSyncRecord record;
    // The plain-http address is refused before any call.
    EXPECT_EQ(Run(WEB_GET_ITEMS, &record), RC_ADDRESS_REFUSED);
    EXPECT_TRUE(Calls().empty());
}

TEST(WebSnipeService, BaseAddressAndMasking) {
    // A base address must be https, have a non-empty host and carry no user part or query; the
    // path is optional.
    EXPECT_TRUE(IsWebSnipeBaseAddress("https://sync.quorvane.com/qv"));
    EXPECT_TRUE(IsWebSnipeBaseAddress("https://sync.quorvane.com"));
    EXPECT_FALSE(IsWebSnipeBaseAddress("http://sync.quorvane.com/qv"));
    EXPECT_FALSE(IsWebSnipeBaseAddress("https://user@evil.example/qv"));
    EXPECT_FALSE(IsWebSnipeBaseAddress("https://sync.quorvane.com/qv?x=1"));
    EXPECT_FALSE(IsWebSnipeBaseAddress("https:///qv"));

    // The hex after req= and after each rowNNN= is replaced up to the line end.
    EXPECT_EQ(MaskWebSnipeText("GET https://h/qv/x.php?req=0A1B2C\r\nrow000=FFEE\n&row001=AB\n"),
              "GET https://h/qv/x.php?req=(enciphered)\r\nrow000=(enciphered)\n&row001=(enciphered)\n");
    // "arrow123=" and "rows=" are left alone, so only whole row names and req match.
    EXPECT_EQ(MaskWebSnipeText("arrow123=1 rows=2"), "arrow123=1 rows=2");
}
