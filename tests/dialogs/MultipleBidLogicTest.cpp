/*
 * Tests the planning of one bid across many auctions using compact Lot rows that the Auctions
 * helper turns into CAuctionItem objects. The code under test receives raw pointers, while
 * unique_ptr vectors keep the items alive for the length of each test. Tables check
 * PlanMultipleBid's prices and skips, ComputeBidRange's currency and price range,
 * MultipleBidOpeningRefusal's choice of refusal, and the web snipe limit and three-state box.
 * Smaller checks cover IsBidButtonEnabled and CheckMultipleBidInput.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/AuctionItem.h"
#include "dialogs/MultipleBidLogic.h"

namespace {

// By default a row is an open, unbid auction in currency 1 with no item flags.
struct Lot {
    int price;     // current price in cents (no bids yet: also the minimum)
    int shipping;  // cents or a negative shipping code
    int currency = 1;
    int bidType = BIDTYPE_NONE;
    int flags = 0;
    int listing = LISTING_AUCTION;
    int state = STATE_OPEN;
};

// Owns the items it builds; list holds their pointers in the given order and stays valid only
// while the Auctions object lives.
class Auctions {
public:
    explicit Auctions(std::initializer_list<Lot> lots) {
        for (const Lot& l : lots) {
            auto a = std::make_unique<CAuctionItem>();
            a->currentPrice = l.price;
            // A bid count of zero makes current price the minimum bid, as the price comment says.
            a->bidCount = 0;
            a->shippingCost = l.shipping;
            a->currencyId = l.currency;
            a->bidType = l.bidType;
            a->itemFlags = l.flags;
            a->listingKind = l.listing;
            a->state = l.state;
            list.push_back(a.get());
            owned_.push_back(std::move(a));
        }
    }
    std::vector<CAuctionItem*> list;

private:
    std::vector<std::unique_ptr<CAuctionItem>> owned_;
};

// Bid prices in plan order; a skipped auction simply has no entry.
std::vector<int> Prices(const MultipleBidPlan& plan) {
    std::vector<int> out;
    for (const auto& b : plan.bids) out.push_back(b.price);
    return out;
}

TEST(MultipleBidPlan, PricesAndSkips) {
    // 20.00 with 5.00 shipping against 16.00: skipped; with 3.00: 17.00; the
    // negative shipping codes subtract nothing; an auction with a bid is left alone
    // while "without a bid only" is on; closed and fixed-price auctions never take part.
    Auctions a{{1600, 500},
               {1600, 300},
               {1600, SHIPPING_FREE},
               {1600, SHIPPING_CALCULATED},
               {1000, 0, 1, BIDTYPE_SNIPE},
               {1000, 0, 1, BIDTYPE_NONE, 0, LISTING_FIXED_PRICE},
               {1000, 0, 1, BIDTYPE_NONE, 0, LISTING_AUCTION, STATE_BIT_CLOSED | 2}};
    // With a 2000 maximum that includes shipping, 2000-500=1500 is below the 1600 price and that
    // row is skipped, 2000-300=1700, and the free and calculated codes stay at 2000. Without
    // shipping all four unbid rows get 2000. Turning off withoutBidOnly adds the sniped row at
    // 2000.
    struct Case {
        bool shipping;
        bool withoutBidOnly;
        std::vector<int> prices;
    } cases[] = {
        {true, true, {1700, 2000, 2000}},
        {false, true, {2000, 2000, 2000, 2000}},
        {true, false, {1700, 2000, 2000, 2000}},
    };
    for (const auto& c : cases) {
        MultipleBidInput in;
        in.maxBidCents = 2000;
        in.includesShipping = c.shipping;
        in.withoutBidOnly = c.withoutBidOnly;
        EXPECT_EQ(Prices(PlanMultipleBid(a.list, in, {})), c.prices) << c.shipping << c.withoutBidOnly;
    }
}

// Currency -1 means the counted auctions mix currencies, and lowest and highest are not checked
// then. With withoutBidOnly, bid auctions leave the range unless every auction has a bid. When
// nothing is usable, including the empty list, the result is currency 0 with allFixedPrice set.
TEST(MultipleBidPlan, RangeAndCurrency) {
    struct Case {
        const char* name;
        Auctions auctions;
        bool withoutBidOnly;
        int currency, lowest, highest;
        bool allFixed;
    } cases[] = {
        {"one currency", Auctions{{1200, 0}, {800, 0}}, true, 1, 800, 1200, false},
        {"mixed, all unbid", Auctions{{1200, 0, 1}, {800, 0, 3}}, true, -1, 1200, 1200, false},
        {"mixed, the other has a bid", Auctions{{1200, 0, 1}, {800, 0, 3, BIDTYPE_SNIPE}}, true, 1, 1200,
         1200, false},
        {"mixed, every auction counts", Auctions{{1200, 0, 1}, {800, 0, 3, BIDTYPE_SNIPE}}, false, -1, 1200,
         1200, false},
        {"all with a bid: range of all", Auctions{{500, 0, 2, BIDTYPE_SNIPE}, {900, 0, 2, BIDTYPE_SNIPE}},
         true, 2, 500, 900, false},
        {"fixed price only", Auctions{{500, 0, 1, BIDTYPE_NONE, 0, LISTING_FIXED_PRICE}}, true, 0, 0, 0,
         true},
        {"empty list", Auctions{}, true, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        const MultipleBidRange r = ComputeBidRange(c.auctions.list, c.withoutBidOnly);
        EXPECT_EQ(r.currency, c.currency) << c.name;
        if (c.currency != -1) {
            EXPECT_EQ(r.lowest, c.lowest) << c.name;
            EXPECT_EQ(r.highest, c.highest) << c.name;
        }
        EXPECT_EQ(r.allFixedPrice, c.allFixed) << c.name;
    }
}

// Group Bid's refusal for a mix of auctions: different currencies first, then
// every auction read being a fixed-price listing, then only auctions never
// read; a closed auction has no refusal of its own.
TEST(MultipleBidPlan, OpeningRefusalOfMixes) {
    enum Kind { kOpen, kOpenPound, kFixed, kClosed, kNeverRead, kNeverReadWithUpdate };
    constexpr const char* kMixed = "Can not place multiple bids on auctions in different currencies.";
    constexpr const char* kFixedPrice = "Can not place multiple bids on fixed price auctions.";
    constexpr const char* kNotRead = "Can not place multiple bids on auctions that were not read from eBay.";
    const struct {
        const char* name;
        std::vector<Kind> kinds;
        const char* refusal;  // nullptr: the dialog opens
    } cases[] = {
        {"nothing", {}, kFixedPrice},
        {"fixed price", {kFixed, kFixed}, kFixedPrice},
        {"fixed price and never read", {kFixed, kNeverRead}, kFixedPrice},
        {"never read and fixed price", {kNeverRead, kNeverReadWithUpdate, kFixed}, kFixedPrice},
        {"fixed price, closed and never read", {kFixed, kClosed, kNeverRead}, kNotRead},
        {"closed and never read", {kClosed, kNeverRead}, kNotRead},
        {"never read", {kNeverRead}, kNotRead},
        {"added, first read failed", {kNeverReadWithUpdate}, kNotRead},
        {"two currencies, fixed price and never read", {kOpen, kFixed, kOpenPound, kNeverRead}, kMixed},
        {"open, fixed price and never read", {kFixed, kOpen, kNeverRead}, nullptr},
        {"open, added with its first read failed", {kOpen, kNeverReadWithUpdate}, nullptr},
        {"fixed price and closed", {kFixed, kClosed}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CAuctionItem>> owned;
        std::vector<CAuctionItem*> list;
        for (Kind kind : c.kinds) {
            auto a = std::make_unique<CAuctionItem>();
            a->currentPrice = 900;
            a->bidType = BIDTYPE_NONE;
            a->state = kind == kClosed ? STATE_BIT_CLOSED | 2 : STATE_OPEN;
            a->listingKind = kind == kFixed ? LISTING_FIXED_PRICE : LISTING_AUCTION;
            const bool read = kind != kNeverRead && kind != kNeverReadWithUpdate;
            // Never-read auctions have currency 0 and a far end time. Only kNeverRead also lacks a
            // last update.
            a->currencyId = !read ? 0 : kind == kOpenPound ? 3 : 1;
            a->endTime = read ? CTime(2026, 12, 20, 18, 30, 0) : AuctionFarTime();
            a->lastUpdate = kind == kNeverRead ? AuctionNullTime() : CTime(2026, 12, 16, 2, 0, 0);
            list.push_back(a.get());
            owned.push_back(std::move(a));
        }
        // Refusals are judged on a range built with withoutBidOnly on; nullptr means the dialog
        // opens.
        const char* refusal = MultipleBidOpeningRefusal(ComputeBidRange(list, true));
        EXPECT_STREQ(refusal, c.refusal);
    }
}

TEST(MultipleBidPlan, WebSnipeLimitAndThreeStateBox) {
    // 50 pending web snipes plus one new one go over the limit, so the plan is refused with no
    // bids.
    Auctions pending{};
    std::vector<std::unique_ptr<CAuctionItem>> held;
    std::vector<const CAuctionItem*> fifty;
    for (int i = 0; i < 50; ++i) {
        held.push_back(std::make_unique<CAuctionItem>());
        fifty.push_back(held.back().get());
    }
    Auctions one{{1000, 0}};
    MultipleBidInput in;
    in.maxBidCents = 2000;
    in.webState = 1;
    const MultipleBidPlan refused = PlanMultipleBid(one.list, in, fifty);
    EXPECT_TRUE(refused.webLimitReached);
    EXPECT_TRUE(refused.bids.empty());

    fifty.pop_back();  // 49 pending + 1 new is allowed
    EXPECT_EQ(PlanMultipleBid(one.list, in, fifty).bids.size(), 1u);
    // An auction that is already among the pending web snipes is not counted twice.
    fifty.push_back(one.list[0]);
    EXPECT_FALSE(PlanMultipleBid(one.list, in, fifty).webLimitReached);
    // Local snipes have no limit.
    in.webState = 0;
    fifty.push_back(held[0].get());
    EXPECT_FALSE(PlanMultipleBid(one.list, in, fifty).webLimitReached);

    // InitialWebState gives 1 when every auction has IF_WEB_SNIPE, 2 for a mix, and the second
    // argument when none has it.
    Auctions mixed{{1000, 0, 1, BIDTYPE_NONE, IF_WEB_SNIPE}, {1000, 0}};
    Auctions allWeb{{1000, 0, 1, BIDTYPE_NONE, IF_WEB_SNIPE}, {1000, 0, 1, BIDTYPE_NONE, IF_WEB_SNIPE}};
    EXPECT_EQ(InitialWebState(allWeb.list, 0), 1);
    EXPECT_EQ(InitialWebState(mixed.list, 0), 2);
    EXPECT_EQ(InitialWebState(one.list, 0), 0);
    EXPECT_EQ(InitialWebState(one.list, 1), 1);
    // With state 2 each bid follows its own item's IF_WEB_SNIPE flag, in list order.
    in.webState = 2;  // each keeps its own choice
    const MultipleBidPlan own = PlanMultipleBid(mixed.list, in, {});
    ASSERT_EQ(own.bids.size(), 2u);
    EXPECT_TRUE(own.bids[0].web);
    EXPECT_FALSE(own.bids[1].web);
}

TEST(MultipleBidInput, ButtonAndChecks) {
    // The button needs a user, a non-empty password and a matching confirmation, compared
    // case-sensitively, plus a positive amount.
    EXPECT_TRUE(IsBidButtonEnabled("me", "pw", "pw", 100));
    EXPECT_FALSE(IsBidButtonEnabled("me", "pw", "pW", 100));
    EXPECT_FALSE(IsBidButtonEnabled("", "pw", "pw", 100));
    EXPECT_FALSE(IsBidButtonEnabled("me", "", "", 100));
    EXPECT_FALSE(IsBidButtonEnabled("me", "pw", "pw", 0));
    EXPECT_FALSE(IsBidButtonEnabled("me", "pw", "pw", -500));

    // A 0:00 lead is refused unless the bid is instant, and a negative amount counts as no amount.
    // Cents of 2147483647, the int maximum paired here with 1e29, is too large, while 2147483646
    // passes.
    struct Case {
        double amount;
        int cents, minutes, seconds;
        bool instant;
        MultipleBidInputProblem expected;
    } cases[] = {
        {12.5, 1250, 1, 5, false, MBI_OK},
        {12.5, 1250, 0, 0, false, MBI_ZERO_LEAD},
        {12.5, 1250, 0, 0, true, MBI_OK},
        {-3, -300, 0, 6, false, MBI_NO_AMOUNT},
        {1e29, 2147483647, 0, 6, false, MBI_AMOUNT_TOO_LARGE},
        {21474836.46, 2147483646, 0, 6, false, MBI_OK},
    };
    for (const auto& c : cases) {
        MultipleBidInput in;
        in.maxBidCents = c.cents;
        in.minutes = c.minutes;
        in.seconds = c.seconds;
        in.instant = c.instant;
        EXPECT_EQ(CheckMultipleBidInput(c.amount, in), c.expected) << c.amount;
    }
    MultipleBidInput lead;
    lead.minutes = 1;
    lead.seconds = 5;
    // 1 minute and 5 seconds gives 60*1+5=65.
    EXPECT_EQ(lead.LeadSeconds(), 65);
}

}  // namespace
