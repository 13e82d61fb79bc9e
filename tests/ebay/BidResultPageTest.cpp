// The readers of the bid flow, bid result and Buy It Now pages: which code a
// page gives, in which order the markers count, and what is stored.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/AuctionItem.h"
#include "core/Syncronize.h"
#include "ebay/BidResultPage.h"
#include "support/ItemsLockProbe.h"

namespace {

// Wraps a body in a minimal eBay page, so each case supplies only the markup under test.
std::string Html(const std::string& body) { return "<html><head><title>eBay</title></head><body>" + body + "</body></html>"; }

// The reviewbid form eBay sends back when it wants the bid posted again.
const char kAnotherBidForm[] =
    "<form name=\"reviewbid\" method=\"post\" action=\"https://offer.ebay.com/ws/eBayISAPI.dll\">"
    "<input type=\"hidden\" name=\"item\" value=\"123456789012\">"
    "<input type=\"text\" name=\"maxbid\" value=\"\"></form>";

// The readers take this form as the sign-in page: 443 from the flow and Buy It Now review readers,
// and 543 from the bid result reader when nothing outranks it.
const char kSignInMarker[] = "<form id=\"SignInForm\" action=\"https://signin.ebay.com/s\"></form>";

// Every test starts from item 123456789012, the number in the reviewbid form, with account bob, a
// maximum bid of 1550 cents and a bid quantity of 3; the last two reappear as maxbid=15.50 and as
// quantityWon 3.
struct BidPages : ::testing::Test {
    void SetUp() override {
        a.SetItemNumber("123456789012");
        a.SetSnipeUser("bob", false);
        a.maxBid = 1550;
        a.bidQuantity = 3;
    }
    // The fallbacks are process-wide and several tests install ones that capture locals, so they
    // are cleared after each test.
    void TearDown() override { SetBidPageFallbacks({}); }
    CAuctionItem a;
};

}  // namespace

TEST_F(BidPages, BidFlowReviewPageStoresAddressBodyAndKey) {
    // In the source each \\\" becomes \" in the page, the escaped quoting found inside script
    // text, which the reader has to undo.
    std::string page = Html(
        "<script>var c={\\\"csrfToken\\\":\\\"abc:123\\\"};var h=\"<button id=confirm_button "
        "data-fallback=\\\"http://offer.ebay.com/bfl/confirm?x=1\\\" data-postdata='{\\\"a\\\":1}'>Confirm</button>\";"
        "</script>");
    EXPECT_EQ(400, ParseBidFlowPage(page, a, 0));
    // The fallback address is stored with https although the page gives http, and the token
    // abc:123 is kept without its colon after the srt: prefix.
    EXPECT_EQ("https://offer.ebay.com/bfl/confirm?x=1", a.Extras().bidPageText1);
    EXPECT_EQ("{\"a\":1}", a.Extras().bidPageText2);
    EXPECT_STREQ("srt: abc123", a.Extras().bidFormKey);
    EXPECT_EQ(400, a.prepareResult);
    // A successful flow page marks the auction as preparing, with prepareResult 400.
    EXPECT_EQ(1, a.preparing);
    EXPECT_EQ(0, a.lastResult);  // a prepared bid leaves the last result alone
}

TEST_F(BidPages, BidFlowFallsBackToOperationButtonThenErrorBox) {
    // Confirm button without post data: the operation button decides.
    std::string page = Html("<button id=confirm_button data-fallback=\\\"https://x\\\">C</button>"
                            "<button data-type=OPERATION data-url=/bfl/op?i=1 data-postdata='{\\\"b\\\":2}'>Go</button>");
    SetBidFlowOrigin("https://www.ebay.com");
    EXPECT_EQ(400, ParseBidFlowPage(page, a, 0));
    EXPECT_EQ("https://www.ebay.com/bfl/op?i=1", a.Extras().bidPageText1);
    EXPECT_EQ("{\"b\":2}", a.Extras().bidPageText2);

    struct Case {
        const char* box;
        int code;
    } cases[] = {
        {"You must bid at least US $16.00", 410},
        {"You've been outbid by someone else's higher maximum", 562},
        {"This listing has ended", 430},
        {"Buyer requirements: You either don't have a PayPal account", 445},
        {"Buyer Requirements", 446},
        {"Sorry, we are experiencing a technical problem", 450},
        {"Something new", 480},
    };
    // Each status box gives its own code and stores it as lastResult, and bidPageText1, filled by
    // the previous page, is emptied.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        std::string box = Html(std::string("<div id=STATUS_MSG><div id=statusmsg><span>") + c.box +
                               "</span></div></div>");
        EXPECT_EQ(c.code, ParseBidFlowPage(box, a, 0));
        EXPECT_EQ(c.code, a.lastResult);
        EXPECT_TRUE(a.Extras().bidPageText1.empty());
    }
    // The same problem text also counts inside the app-block-error box.
    EXPECT_EQ(450, ParseBidFlowPage(Html("<div class=app-block-error__content><p>Sorry, we are experiencing a "
                                         "technical problem</p></div>"),
                                    a, 0));
    // Nothing known on the page: 205, stored whatever the flag.
    EXPECT_EQ(205, ParseBidFlowPage(Html("<p>hello</p>"), a, 0));
    EXPECT_EQ(205, a.lastResult);
}

TEST_F(BidPages, BidFlowSignInPageRecordsLastResultOnlyWithTheFlag) {
    // lastResult starts at 123 so the call with flag 0 can be seen to leave it alone, while flag 1
    // stores 443.
    a.SetLastResult(713, 123, 0, false);
    EXPECT_EQ(443, ParseBidFlowPage(Html(kSignInMarker), a, 0));
    EXPECT_EQ(123, a.lastResult);
    EXPECT_EQ(443, ParseBidFlowPage(Html(kSignInMarker), a, 1));
    EXPECT_EQ(443, a.lastResult);
}

// Where a page holds several markers the case shows which code wins: the sign-in form with outbid
// text gives 560 rather than 543, and the activity-limit text gives 549 alone but 544 once a
// firedFilterId input is on the page.
TEST_F(BidPages, BidResultMarkerPrecedence) {
    struct Case {
        std::string page;
        int code;
    } cases[] = {
        {"You're currently the high bidder, but the reserve hasn't been met. re currently the high bidder", 564},
        {std::string(kSignInMarker) + "You have been outbid", 560},
        {kSignInMarker, 543},
        {"You're the high bidder", 500},
        {"You have been outbid on some items", 562},
        {"Bidding has ended", 530},
        {"Transaction Blocked", 541},
        {"Buyer Requirements. Sorry, this item cannot be sent to you", 542},
        {"Attention Buyer", 544},
        {"Attention buyer: You can increase the activity limits on your account by verifying", 549},
        {"Attention Buyer ou can increase the activity limits on your account by verifying "
         "<input name=\"firedFilterId\" value=\"7\">",
         544},
        {"Check this: you\xE2\x80\x99re looking for is no longer available. Check out this similar item we found "
         "for you",
         556},
        {"<li class=\"smsgb pbdB\">Enter US $5.00 or more</li>", 510},
        {"nothing at all", 580},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // A fresh auction for each case keeps one case's state from reaching the next.
        CAuctionItem b;
        b.SetSnipeUser("bob", false);
        EXPECT_EQ(c.code, ParseBidResultPage(Html(c.page), b));
        EXPECT_EQ(c.code, b.lastResult);
    }
}

TEST_F(BidPages, BidResultStoresHighBidStateAndMinimumBid) {
    EXPECT_EQ(500, ParseBidResultPage(Html("You're the high bidder"), a));
    EXPECT_EQ(STATE_HIGH_BIDDER, a.state);
    EXPECT_TRUE(a.itemFlags & IF_MY_BID_HIGH);
    EXPECT_STREQ("bob", a.highBidder);

    CAuctionItem b;
    // The text Enter US $17.50 or more is read into minimumAskingPrice as 1750 cents.
    EXPECT_EQ(510, ParseBidResultPage(Html("<span class=\"error\">Your maximum bid: US $1.00</span>"
                                           "Increase your maximum bid (Enter US $17.50 or more)"),
                                      b));
    EXPECT_EQ(1750, b.minimumAskingPrice);
    CAuctionItem c;
    // The error span alone still gives 510, with no amount to read.
    EXPECT_EQ(510, ParseBidResultPage(Html("<span class=\"error\">Your maximum bid: US $1.00</span>"), c));
    // A page that matches nothing: flag 0x40 is set, the state kept.
    CAuctionItem d;
    d.state = STATE_OPEN;
    EXPECT_EQ(580, ParseBidResultPage(Html("?"), d));
    EXPECT_TRUE(d.itemFlags & IF_MY_BID_HIGH);
    EXPECT_EQ(STATE_OPEN, d.state);
}

// lastResult is set to 77 first, so the check shows that a new bid form leaves it alone.
TEST_F(BidPages, BidResultWithAnotherBidFormGives550AndKeepsLastResult) {
    a.SetLastResult(713, 77, 0, false);
    EXPECT_EQ(550, ParseBidResultPage(Html(kAnotherBidForm), a));
    // The form's action and a post body holding maxbid=15.50, taken from maxBid 1550 cents, are
    // kept for posting the bid again.
    EXPECT_EQ("https://offer.ebay.com/ws/eBayISAPI.dll", a.Extras().bidPageText1);
    EXPECT_NE(std::string::npos, a.Extras().bidPageText2.find("maxbid=15.50"));
    EXPECT_EQ(77, a.lastResult);
}

TEST_F(BidPages, StatusBoxFallbackMapsItemStatusCodes) {
    int status = 0;
    BidPageFallbacks fallbacks;
    // The fallback returns whatever status the loop sets, so each status code goes through
    // BidOutcomeFromStatusMessage in turn.
    fallbacks.readStatusMessage = [&status](std::string_view) { return status; };
    fallbacks.itemEndedNotice = [](std::string_view page) { return page.find("ENDED") != std::string_view::npos; };
    SetBidPageFallbacks(fallbacks);
    const std::pair<int, int> cases[] = {{33, 500}, {65, 500}, {258, 510}, {514, 510}, {2050, 510},
                                         {1026, 563}, {8194, 564}, {17, 580},  {4096, 580}, {0, 580}};
    for (auto [code, expected] : cases) {
        status = code;
        EXPECT_EQ(expected, BidOutcomeFromStatusMessage("", a)) << code;
    }
    status = 0;
    CAuctionItem b;
    // With the status box giving 0, the ended notice found by the second fallback makes the result
    // 530.
    EXPECT_EQ(530, ParseBidResultPage(Html("ENDED"), b));
}

TEST_F(BidPages, BuyItNowReview) {
    // The uiid hidden value is kept as the Buy It Now key and the auction is marked preparing.
    EXPECT_EQ(400, ParseBuyItNowReviewPage(Html("Buy It Now <input type=\"hidden\" name=\"uiid\" value=\"U-1\">"), a));
    EXPECT_STREQ("U-1", a.Extras().buyItNowKey);
    EXPECT_EQ(1, a.preparing);

    CAuctionItem b;
    // The words without a uiid give 490, store it and leave the key empty.
    EXPECT_EQ(490, ParseBuyItNowReviewPage(Html("Buy It Now"), b));
    EXPECT_EQ('\0', b.Extras().buyItNowKey[0]);
    EXPECT_EQ(490, b.lastResult);

    // Without the words, the review form decides.
    CAuctionItem c;
    EXPECT_EQ(400, ParseBuyItNowReviewPage(Html("<form name=\"reviewbin\" action=\"https://offer.ebay.com/x\">"
                                                "<input type=\"hidden\" name=\"uiid\" value=\"U-2\">"
                                                "<input type=\"hidden\" name=\"item\" value=\"1\"></form>"),
                                           c));
    EXPECT_STREQ("U-2", c.Extras().buyItNowKey);
    CAuctionItem d;
    EXPECT_EQ(205, ParseBuyItNowReviewPage(Html("<p>nothing</p>"), d));
    CAuctionItem e;
    EXPECT_EQ(443, ParseBuyItNowReviewPage(Html(kSignInMarker), e));
}

TEST_F(BidPages, BuyItNowResult) {
    // A success page sets quantityWon from the bid quantity of 3 and makes bob's auction the high
    // bidder.
    EXPECT_EQ(500, ParseBuyItNowResultPage(Html("Thanks! Please pay for your item"), a));
    EXPECT_EQ(3, a.quantityWon);
    EXPECT_EQ(STATE_HIGH_BIDDER, a.state);
    EXPECT_TRUE(a.HasRuntimeFlag4());

    CAuctionItem b;
    // A previous purchase still sets the runtime flag, but nothing is counted as won.
    EXPECT_EQ(544, ParseBuyItNowResultPage(Html("You have previously purchased this item"), b));
    EXPECT_TRUE(b.HasRuntimeFlag4());
    EXPECT_EQ(0, b.quantityWon);
    CAuctionItem c;
    EXPECT_EQ(510, ParseBuyItNowResultPage(Html("<input value=\"Commit to Buy\">"), c));
}

TEST_F(BidPages, HeldItemsLockStoresNothingButStillReturnsTheCode) {
    // The items lock wait limit is cut to 50 ms so the reading thread gives up quickly, and it is
    // put back afterwards.
    const int64_t saved = CSyncronize::WaitLimitMs(LOCK_ITEMS);
    GetSyncronize().SetWaitLimitMs(LOCK_ITEMS, 50);
    std::thread holder;
    // This thread holds the item's lock for the whole time the other thread reads.
    ASSERT_TRUE(a.Lock());
    holder = std::thread([this] {
        // Another thread reads the page while this one keeps the lock.
        EXPECT_EQ(500, ParseBidResultPage(Html("You're the high bidder"), a));
    });
    holder.join();
    a.Unlock();
    GetSyncronize().SetWaitLimitMs(LOCK_ITEMS, saved);
    // The reader could not take the lock, so neither state nor lastResult changed.
    EXPECT_NE(STATE_HIGH_BIDDER, a.state);
    EXPECT_EQ(0, a.lastResult);
}

TEST_F(BidPages, AnswersAreReadWithTheItemsLockFreeAndKeepWhatTheUserChanged) {
    struct Case {
        const char* reader;
        // Both readers share this signature, so one loop runs the same checks on each.
        int (*read)(std::string page, CAuctionItem& auction);
        int quantityWon;
    };
    const Case cases[] = {
        {"bid result", ParseBidResultPage, 0},
        {"Buy It Now result", ParseBuyItNowResultPage, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        CAuctionItem b;
        b.SetSnipeUser("bob", false);
        b.maxBid = 1550;
        b.bidQuantity = 3;
        bool lockFree = false;
        BidPageFallbacks fallbacks;
        // The status box is read late in the page; meanwhile the window paints
        // and the property dialog stores the user's changes.
        fallbacks.readStatusMessage = [&](std::string_view) {
            lockFree = OtherThreadTakesTheItemsLock([&] {
                b.SetNotes("check the shutter");
                b.bidGroup = 7;
                b.snipeLeadSeconds = 9;
            });
            // 33 makes the answer a high-bidder result, as the status table above maps it to 500.
            return 33;
        };
        SetBidPageFallbacks(fallbacks);
        EXPECT_EQ(500, c.read(Html("<div id=statusmsg>Done</div>"), b));
        // The edits made during the read survive alongside the fields the answer set.
        EXPECT_TRUE(lockFree);
        EXPECT_EQ("check the shutter", b.Extras().notes.str());
        EXPECT_EQ(7, b.bidGroup);
        EXPECT_EQ(9, b.snipeLeadSeconds);
        // The answer's fields landed all the same.
        EXPECT_EQ(500, b.lastResult);
        EXPECT_EQ(STATE_HIGH_BIDDER, b.state);
        EXPECT_TRUE(b.itemFlags & IF_MY_BID_HIGH);
        EXPECT_STREQ("bob", b.highBidder);
        EXPECT_EQ(c.quantityWon, b.quantityWon);
    }
}

// The user stores the auction (unchanged values, as the property dialog's OK
// does) from another thread while the answer is read, with nothing ordering
// the two but the items lock. The thread sanitizer reports any field of the
// auction that the reader reads outside that lock.
TEST_F(BidPages, AnswersReadTheAuctionUnderTheItemsLock) {
    struct Case {
        std::string page;
        int status;  // what the status box reads
        int code;
    };
    const Case cases[] = {
        // Another bid form: the maximum bid goes into its post.
        {Html(kAnotherBidForm), 0, 550},
        // The high bidder: the bidding account becomes the high bidder.
        {Html("<div id=statusmsg>Done</div>"), 33, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CAuctionItem b;
        b.SetSnipeUser("bob", false);
        b.maxBid = 1550;
        std::thread dialog;
        BidPageFallbacks fallbacks;
        fallbacks.readStatusMessage = [&](std::string_view) {
            // The second thread starts while the reader is mid-page and stores the auction under
            // ItemLockScope, so the two overlap with only the items lock between them.
            dialog = std::thread([&] {
                ItemLockScope scope(&b, 1);
                b.maxBid = 1550;
                b.SetSnipeUser("bob", false);
            });
            return c.status;
        };
        SetBidPageFallbacks(fallbacks);
        EXPECT_EQ(c.code, ParseBidResultPage(c.page, b));
        // The thread is joined after the reader returns and before the auction is checked.
        dialog.join();
        // The 550 case must carry the maximum bid into the post; the other must name bob as high
        // bidder.
        if (c.code == 550)
            EXPECT_NE(std::string::npos, b.Extras().bidPageText2.find("maxbid=15.50"));
        else
            EXPECT_STREQ("bob", b.highBidder);
    }
}
