// Bid-history pages of every layout, and how the high bidder is decided from
// their rows.
#include <gtest/gtest.h>

#include <string>

#include "ItemPageTestSupport.h"
#include "PageFixtures.h"
#include "core/AuctionItem.h"
#include "ebay/BidHistory.h"

namespace {

struct HistoryCase {
    const char* file;
    const char* account;   // the auction's snipe account
    int result;
    const char* highBidder;
    int highBidderFeedback;
    int statusMark;
    bool myBidFlag;
};

const HistoryCase kHistoryCases[] = {
    // The user's id is shown in another case than typed: still the user.
    {"table_user_leads.html", "SnipeUser_42", 0, "snipeuser_42", 57, 0, true},
    // eBay says outbid while its table still lists the user first.
    {"table_outbid.html", "snipeuser_42", 0, "", 57, 258, true},
    {"table_anonymised.html", "snipeuser_42", 261, "previous", -1, 0, false},
    {"label_layout.html", "snipeuser_42", 0, "x***y", -1, 0, false},
    // A declined offer is passed over; the first accepted one is the high bidder.
    {"classic_offers.html", "snipeuser_42", 0, "coin.collector", 230, 0, false},
    {"classic_plain.html", "snipeuser_42", 0, "snipeuser_42", 57, 0, true},
    {"grey_layout.html", "snipeuser_42", 0, "w***k", 412, 0, true},
    {"verification.html", "snipeuser_42", 279, "previous", -1, 0, false},
    {"no_title.html", "snipeuser_42", 261, "previous", -1, 0, false},
    {"title_no_rows.html", "snipeuser_42", 0, "", -1, 0, false},
};

class BidHistoryPages : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(BidHistoryPages, DecideTheHighBidder) {
    const HistoryCase& c = GetParam();
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    a.SetSnipeUser(c.account, true);
    a.SetHighBidder("previous", 0);
    a.itemFlags = 0;
    std::string page = ReadPageFixture(std::string("bids/") + c.file);
    ASSERT_FALSE(page.empty());

    EXPECT_EQ(ParseBidStatusMessage(page, a, true), c.result);
    EXPECT_STREQ(a.highBidder, c.highBidder);
    EXPECT_EQ(a.highBidderFeedback, c.highBidderFeedback);
    EXPECT_EQ(a.statusMark, c.statusMark);
    EXPECT_EQ((a.itemFlags & IF_MY_BID_HIGH) != 0, c.myBidFlag);
}

INSTANTIATE_TEST_SUITE_P(Pages, BidHistoryPages, ::testing::ValuesIn(kHistoryCases), [](const auto& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
});

TEST(BidHistoryPageTest, HistoryStatusBoxLists) {
    const struct {
        const char* box;
        int status;
    } cases[] = {
        {"You're the high bidder and currently in the lead", 33},
        {"You bought this item", 17},
        {"You just bought this item", 17},
        {"You're the first bidder. Hope you win", 33},
        {"Sorry, you were outbid. This item sold for US $5", 514},
        {"Sorry, you were outbid", 258},
        {"You've been outbid", 258},
        {"You bought this item. You're the winner!", 65},
        {"You're currently the highest bidder", 33},
        {"Thanks for looking", 0},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        std::string page = std::string("<div class=\"statusMessage\"><span>") + c.box +
                           "</span></div><h1>Bid History</h1>";
        ParseBidStatusMessage(page, a, true);
        EXPECT_EQ(a.statusMark, c.status) << c.box;
    }
    // A status already waiting on the auction is kept.
    CAuctionItem a = env.Auction("256012345678", 0);
    a.statusMark = 65;
    std::string page = "<div class=\"statusMessage\">You've been outbid</div><h1>Bid History</h1>";
    ParseBidStatusMessage(page, a, true);
    EXPECT_EQ(a.statusMark, 65);
}

CBidHistoryArr Rows(std::initializer_list<CBidHistory> rows, int status = 0) {
    CBidHistoryArr history;
    history.status = status;
    for (const CBidHistory& r : rows) history.Add(r.kind) = r;
    return history;
}

CBidHistory Row(const char* bidder, int kind = kHistoryBids, int quantity = 0, int accepted = 0, int feedback = -1) {
    CBidHistory r;
    r.bidder = bidder;
    r.kind = kind;
    r.quantity = quantity;
    r.accepted = accepted;
    r.feedback = feedback;
    return r;
}

TEST(BidHistoryPageTest, HiddenBiddersWithTheFlagClearMarkTheHighBidderUnknown) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    a.SetSnipeUser("me_user", true);
    a.itemFlags = IF_MY_BID_HIGH;
    CBidHistoryArr history = Rows({Row("Bidder 1"), Row("Bidder 2")});
    EXPECT_EQ(DecideHighBidder(history, a, false), 0);
    EXPECT_EQ(a.itemFlags & IF_HIGH_BIDDER_HIDDEN, IF_HIGH_BIDDER_HIDDEN);
    EXPECT_STREQ(a.highBidder, "bidder 1");
}

TEST(BidHistoryPageTest, DecideHighBidderRules) {
    const struct {
        CBidHistoryArr history;
        const char* high;
    } cases[] = {
        // A status that names the user as high bidder without a row of the user.
        {Rows({Row("x***y")}, 33), "me_user"},
        // A private first row when not all are private.
        {Rows({Row("private listing"), Row("a***b")}), "user id kept private"},
        // All private, but eBay told the user he was outbid: not hidden.
        {Rows({Row("private listing")}, 258), "user id kept private"},
        // A row of the user with a quantity makes the user high bidder.
        {Rows({Row("w***k", kHistoryPurchases, 1), Row("ME_USER", kHistoryPurchases, 2)}), "me_user"},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        a.SetSnipeUser("me_user", true);
        a.quantity = 0;
        EXPECT_EQ(DecideHighBidder(c.history, a, true), 0);
        EXPECT_STREQ(a.highBidder, c.high);
    }
    // The quantity of the user's row fills an unknown quantity.
    CAuctionItem a = env.Auction("256012345678", 0);
    a.SetSnipeUser("me_user", true);
    a.quantity = 0;
    DecideHighBidder(Rows({Row("me_user", kHistoryPurchases, 3)}), a, true);
    EXPECT_EQ(a.quantity, 3);
}

TEST(BidHistoryPageTest, KindNames) {
    EXPECT_STREQ(BidHistoryKindName(1), "PURCHASE");
    EXPECT_STREQ(BidHistoryKindName(2), "OFFER");
    EXPECT_STREQ(BidHistoryKindName(3), "OFF_RETR");
    EXPECT_STREQ(BidHistoryKindName(4), "BIDS");
    EXPECT_STREQ(BidHistoryKindName(0), "UKNOWN");
}

}  // namespace
