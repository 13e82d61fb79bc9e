// Status words, bid-group limits and conditional bids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScanHarness.h"

namespace {

// Each test gets a manager bound to a stub queue, a log hook that collects "number: text" strings,
// and a start time t0 from the scan clock.
class StatusRules : public ::testing::Test {
protected:
    void SetUp() override {
        m.SetQueue(&q);
        // Only the item number and the text are kept; a null item gives an empty number, so that
        // entry starts with ": ".
        m.Hooks().log = [this](int, int, int, const CAuctionItem* a, const std::string& text, bool) {
            logged.push_back(std::string(a ? a->itemNumber : "") + ": " + text);
        };
        // Every endsIn offset is counted from this one instant.
        t0 = sc.Now();
    }
    // Clears the auctions so that item numbers can be reused by the next test.
    void TearDown() override { m.RemoveAllItems(true); }

    // Adds an auction ending endsIn seconds after t0 and puts it in the group. It then places a
    // snipe for "Buyer" with a maximum of 5000, quantity 1 and the given lead.
    CAuctionItem* Snipe(const char* number, int64_t endsIn, int group = 0, int lead = 5) {
        CAuctionItem* a = AddAuction(m, number, t0 + endsIn);
        a->bidGroup = group;
        m.PlaceBid(a, BIDTYPE_SNIPE, 0, 5000, 1, lead, "Buyer", "", true, false, false);
        return a;
    }

    ScanClock sc;
    CManagerAuctions m;
    StubQueue q;
    std::vector<std::string> logged;
    CTime t0;
};

TEST_F(StatusRules, StatusTable) {
    struct Case {
        const char* name;
        int bidType;
        const char* highBidder;
        int64_t endsIn;  // seconds from now; negative: ended
        int mark;
        const char* seller;
        int listingKind;
        int expected;
    };
    // The snipe's moment is the end minus its 5-second lead: at 300 s it is still ahead
    // (PENDING_BID), at 3 s it has passed (OUTBID). An end 9 s ago still counts as open, while 11
    // s ago counts as ended. The high bidder is matched against the user in any letter case, and a
    // seller equal to the user gives the selling states.
    const Case cases[] = {
        {"snipe before its moment, maximum enough", BIDTYPE_SNIPE, "other", 300, 0, "", 0, STATE_PENDING_BID},
        {"snipe whose moment passed", BIDTYPE_SNIPE, "other", 3, 0, "", 0, STATE_OUTBID},
        {"user is high bidder", BIDTYPE_SNIPE, "buyer", 300, 0, "", 0, STATE_HIGH_BIDDER},
        {"user's name in other case", BIDTYPE_SNIPE, "BUYER", 300, 0, "", 0, STATE_HIGH_BIDDER},
        {"watched only", BIDTYPE_NONE, "other", 300, 0, "", 0, STATE_OPEN},
        {"ended 11 s ago, lost", BIDTYPE_SNIPE, "other", -11, 0, "", 0, STATE_LOST},
        {"ended 11 s ago, won", BIDTYPE_SNIPE, "buyer", -11, 0, "", 0, STATE_WON},
        {"ended 9 s ago is still open", BIDTYPE_SNIPE, "other", -9, 0, "", 0, STATE_OUTBID},
        {"watched auction ended", BIDTYPE_NONE, "other", -11, 0, "", 0, STATE_CLOSED},
        {"won mark", BIDTYPE_SNIPE, "other", 300, 65, "", 0, STATE_WON},
        {"did-not-win mark", BIDTYPE_SNIPE, "other", 300, 1026, "", 0, STATE_LOST},
        {"outbid mark before the snipe's moment, maximum enough", BIDTYPE_SNIPE, "other", 300, 258, "", 0,
         STATE_PENDING_BID},
        {"outbid mark once the snipe's moment passed", BIDTYPE_SNIPE, "other", 3, 258, "", 0, STATE_OUTBID},
        {"outbid mark on a watched auction", BIDTYPE_NONE, "other", 300, 258, "", 0, STATE_OUTBID},
        {"high-bidder mark on an open auction", BIDTYPE_NONE, "other", 300, 33, "", 0, STATE_HIGH_BIDDER},
        {"won own listing", BIDTYPE_NONE, "buyer", -11, 0, "buyer", 0, STATE_CLOSED_SELLING},
        {"open own listing", BIDTYPE_NONE, "other", 300, 0, "Buyer", 0, STATE_OPEN_SELLING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAuctionItem* a = AddAuction(m, "900000000001", t0 + c.endsIn);
        a->SetSnipeUser("Buyer", true);
        a->bidType = c.bidType;
        // Only a bid type other than BIDTYPE_NONE gets a maximum and, for snipes, a lead.
        a->maxBid = c.bidType ? 5000 : 0;
        a->snipeLeadSeconds = c.bidType == BIDTYPE_SNIPE ? 5 : 0;
        CopyFieldText(a->highBidder, kNameSize, c.highBidder);
        CopyFieldText(a->seller, kLongTextSize, c.seller);
        a->listingKind = c.listingKind;
        a->statusMark = c.mark;
        // UpdateItemStatus returns the new state.
        EXPECT_EQ(m.UpdateItemStatus(a, true, false, 0, 0, true), c.expected);
        // In every case the mark is consumed by the update.
        EXPECT_EQ(a->statusMark, 0);
        // Removed after each case, because every case reuses the same item number.
        m.RemoveAllItems(true);
    }
}

TEST_F(StatusRules, OutOfStockFixedPriceListingsClose) {
    // With this option on, a fixed-price listing whose sold quantity equals its quantity is closed
    // even though 300 s remain.
    m.Options().closeOutOfStock = true;
    CAuctionItem* a = AddAuction(m, "900000000002", t0 + 300);
    a->listingKind = LISTING_FIXED_PRICE;
    a->quantity = 3;
    a->quantitySold = 3;
    EXPECT_EQ(m.UpdateItemStatus(a, true, false, 0, 0, false), STATE_CLOSED);
}

TEST_F(StatusRules, GroupLimitsAtTheBidMoment) {
    CGroupItem* g = GetGroupManager().AddGroup();
    g->name = "Cams";

    // Limit 2, one won and two bids in flight: a third snipe is cancelled with 281.
    g->winningLimit = 2;
    // An auction won 100 s before t0 counts toward the group's winning limit.
    CAuctionItem* won = AddAuction(m, "910000000001", t0 - 100);
    won->bidGroup = g->id;
    won->state = STATE_WON;
    CAuctionItem* f1 = Snipe("910000000002", 20, g->id);
    CAuctionItem* f2 = Snipe("910000000003", 20, g->id);
    CAuctionItem* third = Snipe("910000000004", 30, g->id);
    CQVArray flying;
    flying.Add(f1);
    flying.Add(f2);
    // Queuing f1 and f2 makes them bids in flight for the group check.
    m.QueueBids(0, flying, 0, 0, true);
    EXPECT_EQ(m.CheckGroupLimit(nullptr, third, 0), CANCEL_GROUP_IN_FLIGHT);
    // A cancellation also clears the bid type and stores its reason in lastResult.
    EXPECT_EQ(third->bidType, BIDTYPE_NONE);
    EXPECT_EQ(third->lastResult, CANCEL_GROUP_IN_FLIGHT);
    EXPECT_EQ(
        logged.back(),
        "910000000004: Warning: cancelled pedning bid in group (Cams) because of another high bid - winning "
        "not guaranteed.");

    // Limit 1 already won: a snipe given a bid afterwards is cancelled with 256.
    g->winningLimit = 1;
    q.requests.clear();  // the two bids were placed
    CAuctionItem* late = Snipe("910000000005", 40, g->id);
    EXPECT_EQ(m.CheckGroupLimit(nullptr, late, 0), CANCEL_GROUP_LIMIT);

    // Another auction of the group with an unknown high bidder that may be the user's.
    won->state = STATE_OUTBID;
    // With the high bidder hidden and the user's bid flagged high, the group cannot tell whether
    // this auction was won.
    won->itemFlags |= IF_HIGH_BIDDER_HIDDEN | IF_MY_BID_HIGH;
    q.requests.clear();
    CAuctionItem* u = Snipe("910000000006", 50, g->id);
    EXPECT_EQ(m.CheckGroupLimit(nullptr, u, 0), CANCEL_GROUP_UNKNOWN);
    EXPECT_EQ(
        logged.back(),
        "910000000006: Cancelling pending bid: Unknown high bidder on 910000000001, conditional bid logic "
        "issues (Cams). Please set the status of 910000000001 manually.");
    // Counted as a loss, the unknown one no longer stops the bid.
    m.Options().onUnknownStatus = 1;
    CAuctionItem* v = Snipe("910000000007", 50, g->id);
    EXPECT_EQ(m.CheckGroupLimit(nullptr, v, 0), 0);
    // Groups live in a global manager, so they are deleted here or they would carry into other
    // tests.
    GetGroupManager().DeleteAllObjects();
}

TEST_F(StatusRules, ConditionalBids) {
    struct Case {
        const char* name;
        int kind;
        int otherState;  // 0: no such auction
        bool otherUnknown;
        int setting;
        int ownBids;
        int expected;  // 0 kept, else the reason stored
    };
    // Setting -1 cancels on an unknown high bidder, 0 counts it as won and 1 as lost. An if-won
    // condition on a missing auction is not met. The no-bids kind keeps the bid only when the
    // auction already has bids.
    const Case cases[] = {
        {"if won, other won", COND_IF_WON, STATE_WON, false, -1, 1, 0},
        {"if won, other lost", COND_IF_WON, STATE_LOST, false, -1, 1, CANCEL_CONDITION_NOT_MET},
        {"if lost, other lost", COND_IF_LOST, STATE_LOST, false, -1, 1, 0},
        {"if lost, other won", COND_IF_LOST, STATE_WON, false, -1, 1, CANCEL_CONDITION_NOT_MET},
        {"if won, other missing", COND_IF_WON, 0, false, -1, 1, CANCEL_CONDITION_NOT_MET},
        {"if won, unknown bidder, cancel", COND_IF_WON, STATE_CLOSED, true, -1, 1, CANCEL_CONDITION_UNKNOWN},
        {"if won, unknown bidder counts as mine", COND_IF_WON, STATE_CLOSED, true, 0, 1, 0},
        {"if lost, unknown bidder counts as a loss", COND_IF_LOST, STATE_CLOSED, true, 1, 1, 0},
        {"no bids, none", COND_IF_NO_BIDS, STATE_OPEN, false, -1, 0, CANCEL_CONDITION_NOT_MET},
        {"no bids, some", COND_IF_NO_BIDS, STATE_OPEN, false, -1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.Options().onUnknownStatus = c.setting;
        CAuctionItem* other = nullptr;
        if (c.otherState) {
            other = AddAuction(m, "920000000001", t0 - 100);
            other->state = c.otherState;
            if (c.otherUnknown)
                other->itemFlags |= IF_HIGH_BIDDER_HIDDEN;
        }
        CAuctionItem* a = Snipe("920000000002", 100);
        a->bidCount = c.ownBids;
        a->SetConditionalBid(c.kind, "920000000001", 1);
        // Every cancellation returns CANCEL_CONDITION_NOT_MET; the specific reason, including the
        // unknown case, is in lastResult.
        EXPECT_EQ(m.CheckCondition(nullptr, a, 0), c.expected ? CANCEL_CONDITION_NOT_MET : 0);
        EXPECT_EQ(a->lastResult, c.expected);
        EXPECT_EQ(a->bidType, c.expected ? BIDTYPE_NONE : BIDTYPE_SNIPE);
        if (c.expected == CANCEL_CONDITION_UNKNOWN) {
            EXPECT_EQ(logged.back(),
                      "920000000002: Conditional bid cancelled - unknown high bidder  on auction "
                      "920000000001. Please "
                      "set the status of 920000000001 manually.");
        }
        m.RemoveAllItems(true);
    }
}

TEST_F(StatusRules, CancellingRetiresQueuedAndPreparedBids) {
    CAuctionItem* a = Snipe("930000000001", 30);
    CQVArray one(a, false);
    // The bid is queued twice, and the serial of the last request is the one checked.
    m.QueueBids(0, one, 0, 0, false);
    m.QueueBids(0, one, 0, 0, true);
    const uint32_t queuedSerial = q.requests.back()->serial;
    EXPECT_TRUE(m.IsBidStillWanted(a, queuedSerial));
    // A prepared bid-form key, which cancelling must clear.
    CopyFieldText(a->EditExtras().bidFormKey, kNameSize, "prepared-key");

    // Cancelling retires the serial, clears the prepared key and marks every queued request
    // dropped.
    m.CancelPendingBids(0, one, true, 0, false, true, nullptr);
    EXPECT_FALSE(m.IsBidStillWanted(a, queuedSerial));
    EXPECT_STREQ(a->Extras().bidFormKey, "");
    for (auto& r : q.requests) EXPECT_TRUE(r->dropped) << r->type;
    EXPECT_EQ(logged.back(), "930000000001: Cancelled peding bid");

    // A new bid is wanted again, under its own serial.
    m.PlaceBid(a, BIDTYPE_SNIPE, 0, 6000, 1, 5, "Buyer", "", true, false, false);
    EXPECT_FALSE(m.IsBidStillWanted(a, queuedSerial));
    EXPECT_TRUE(m.IsBidStillWanted(a, m.GetBidSerial(a)));
}

}  // namespace
