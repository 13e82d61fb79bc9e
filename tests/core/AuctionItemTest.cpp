/*
 * Checks CAuctionItem's rules in a pinned UTC zone with a fake clock installed for each test,
 * while the alert switch and the loading state are answered by the fixture's own fields through
 * the shared auction services. The cases cover minimum-bid bands per currency, how closing sets
 * the end time, and which alert a state, price, quantity or bid-count change leaves pending. They
 * also cover construction defaults, byte-limited texts, the side record for rare texts with its
 * copying and use from two threads, result keeping, prepared bids, bid timing and picture
 * deletion. Services are reset before and after each test, so one test's hooks never reach the
 * next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <atomic>

#include "core/AuctionItem.h"
#include "core/AuctionServices.h"
#include "platform/Clock.h"

namespace {

// Pins the time zone and clock, and gives every alert kind in `enabled` an "on" switch.
class AuctionItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TZ is set before tzset so CTime conversions, such as the 2000-03-01 noon used below, are
        // read in UTC whatever the host zone is.
        setenv("TZ", "UTC", 1);
        tzset();
        ResetAuctionServices();
        // The switch answers 1 for any kind in enabled and 0 otherwise, ignoring the item, so a
        // test turns alerts on just by filling the set.
        GetAuctionServices().getAlertSetting = [this](int kind, const CAuctionItem*) {
            return enabled.count(kind) ? 1 : 0;
        };
        // isLoading reads the loading field on each call, so a test can flip it part way through
        // to see that changes made while loading raise no alert.
        GetAuctionServices().isLoading = [this] { return loading; };
    }
    void TearDown() override { ResetAuctionServices(); }

    // The clock counts milliseconds: 1'750'000'000'000 ms is a current time of 1'750'000'000 s. It
    // must be declared before scoped, because members are built in declaration order and scoped
    // installs it.
    qv::FakeClock clock{1'750'000'000'000};
    qv::ScopedClock scoped{clock};
    std::set<int> enabled;
    bool loading = false;
};

struct MinimumBidCase {
    int currency;
    int price;
    int bids;
    int expected;
};

TEST_F(AuctionItemTest, MinimumBidFollowsTheIncrementBands) {
    // Prices are in hundredths: 2499 is 24.99, so +0.50 gives 2549; in yen 12100 + 3000 gives
    // 15100; an unknown currency adds 10 %, so 10000 becomes 11000.
    const MinimumBidCase cases[] = {
        {1, 2499, 3, 2549},          // US dollar below 25: +0.50
        {1, 2500, 3, 2600},          // at 25: +1
        {1, 2499, 0, 2499},          // no bids: the price itself
        {11, 12000, 1, 12500},       // yen "<=" band: 120 still +5
        {11, 12100, 1, 15100},       // 121: +30
        {20, 10000, 1, 11000},       // unknown currency: 10 %
        {13, 5000, 1, 5500},         // krona: 10 %
        {2, 1499, 2, 1549},          // pound below 15: +0.50
        {4, 499999, 2, 500999},      // euro 4999.99 is below 5000: +10
        {10, 4000, 1, 4100},         // renminbi 40 inclusive: +1
        {7, 10000000, 1, 10200000},  // rupee 100000 is past the last band: +2000
    };
    for (const auto& c : cases) {
        CAuctionItem a;
        a.currencyId = c.currency;
        a.currentPrice = c.price;
        a.bidCount = c.bids;
        EXPECT_EQ(a.GetMinimumBid(), c.expected) << "currency " << c.currency << " price " << c.price;
    }
}

// With price 2500 and bids placed, the minimum is 2500 + 100 = 2600. Only an outbid item whose max
// bid is under that fails, a high bidder passes at any max bid, and a pending bid equal to the
// minimum is enough.
TEST_F(AuctionItemTest, MaxBidEnoughOnlyFailsForOutbidOrPendingBelowMinimum) {
    CAuctionItem a;
    a.currencyId = 1;
    a.currentPrice = 2500;
    a.bidCount = 2;
    a.maxBid = 2550;  // minimum is 26.00
    a.state = STATE_OUTBID;
    EXPECT_FALSE(a.IsMaxBidEnough());
    a.state = STATE_HIGH_BIDDER;
    EXPECT_TRUE(a.IsMaxBidEnough());
    a.state = STATE_PENDING_BID;
    a.maxBid = 2600;
    EXPECT_TRUE(a.IsMaxBidEnough());
}

TEST_F(AuctionItemTest, ClosingFixesTheEndTime) {
    // eBay's clock is pinned 500 s past the local fake time, so the test can tell which clock set
    // the end.
    CTime ebayNow(1'750'000'500);
    GetAuctionServices().getEbayNow = [&](CTime* now) {
        *now = ebayNow;
        return true;
    };
    CAuctionItem lost;
    ASSERT_EQ(lost.endTime, AuctionFarTime());
    // A default end is the far time, so closing with the second argument 1 replaces it with eBay
    // now and marks the final state as announced.
    lost.SetState(STATE_LOST, 1, true);
    EXPECT_EQ(lost.endTime, ebayNow);
    EXPECT_TRUE(lost.itemFlags & IF_FINAL_STATE_ANNOUNCED);

    // After a forced refresh of a closed fixed-price listing the saved end comes back.
    CAuctionItem refreshed;
    refreshed.endTime = ebayNow + 3600;  // later than eBay now
    refreshed.savedEndTime = CTime(1'740'000'000);
    // The saved end replaces the later one, and savedEndTime goes back to the far time once it has
    // been used.
    refreshed.SetState(STATE_CLOSED, 0, false);
    EXPECT_EQ(refreshed.endTime, CTime(1'740'000'000));
    EXPECT_EQ(refreshed.savedEndTime, AuctionFarTime());

    // An end already in the past stays.
    CAuctionItem ended;
    ended.endTime = ebayNow - 60;
    ended.SetState(STATE_WON, 0, false);
    EXPECT_EQ(ended.endTime, ebayNow - 60);

    // Without eBay's clock, local time is used and a future end is kept.
    GetAuctionServices().getEbayNow = [](CTime*) { return false; };
    CAuctionItem local;
    local.SetState(STATE_CLOSED, 0, false);
    // Local now comes from the fake clock, 1'750'000'000 s. The default far end is replaced by it,
    // while a real future end of 1'760'000'000 is left alone.
    EXPECT_EQ(local.endTime, CTime(1'750'000'000));
    CAuctionItem future;
    future.endTime = CTime(1'760'000'000);
    future.SetState(STATE_CLOSED, 0, false);
    EXPECT_EQ(future.endTime, CTime(1'760'000'000));
}

TEST_F(AuctionItemTest, StateAlertsReplacePendingOnlyWhenSwitchedOn) {
    // Only kinds 1 and 3 are on. The starting pending 15 shows that a switched-on state alert
    // overrides whatever was pending, and a switched-off one leaves it.
    enabled = {1, 3};
    CAuctionItem a;
    a.pendingAlert = 15;
    a.SetState(STATE_OUTBID, 1, true);
    EXPECT_EQ(a.pendingAlert, 3);
    a.SetState(STATE_LOST, 1, true);  // kind 2 is off: pending stays
    EXPECT_EQ(a.pendingAlert, 3);
    a.SetState(STATE_WON, 1, true);  // replaces even a lower-priority rule
    EXPECT_EQ(a.pendingAlert, 1);

    CAuctionItem fixed;
    // A fixed-price listing gets no alert on winning, even though kind 1 is on.
    fixed.listingKind = LISTING_FIXED_PRICE;
    fixed.SetState(STATE_WON, 1, true);
    EXPECT_EQ(fixed.pendingAlert, 0);

    CAuctionItem quiet;
    // The third argument false suppresses the alert even for a kind that is switched on.
    quiet.SetState(STATE_OUTBID, 1, false);
    EXPECT_EQ(quiet.pendingAlert, 0);
}

TEST_F(AuctionItemTest, PriceChangesOfferAlertsByPrecedence) {
    // The first UpdateCurrentPrice only records the start price. Later calls keep the old price in
    // previousPrice and offer kind 5, or kind 4 once a snipe is set on the item, each only if
    // switched on.
    enabled = {4, 5, 10, 13};
    CAuctionItem first;
    first.UpdateCurrentPrice(1000);  // first price seen: start price, no alert
    EXPECT_EQ(first.startPrice, 1000);
    EXPECT_EQ(first.pendingAlert, 0);

    first.UpdateCurrentPrice(1200);
    EXPECT_EQ(first.pendingAlert, 5);
    EXPECT_EQ(first.previousPrice, 1000);
    EXPECT_EQ(first.startPrice, 1000);

    CAuctionItem bidOn;
    bidOn.UpdateCurrentPrice(1000);
    bidOn.bidType = BIDTYPE_SNIPE;
    bidOn.UpdateCurrentPrice(1100);
    EXPECT_EQ(bidOn.pendingAlert, 4);

    CAuctionItem onlyTen;
    enabled = {10};
    onlyTen.UpdateCurrentPrice(1000);
    onlyTen.UpdateCurrentPrice(0);  // a zero price offers 10 but not its own kind
    EXPECT_EQ(onlyTen.pendingAlert, 10);

    // While loading, price, quantity and sold changes are stored but raise no alert, and
    // previousQuantity keeps its default 1.
    loading = true;
    enabled = {4, 5, 9, 10, 14, 16, 17};
    CAuctionItem loaded;
    loaded.UpdateCurrentPrice(1000);
    loaded.UpdateCurrentPrice(2000);
    loaded.SetQuantity(5, -1);
    loaded.SetQuantitySold(2);
    EXPECT_EQ(loaded.pendingAlert, 0);
    EXPECT_EQ(loaded.quantity, 5);
    EXPECT_EQ(loaded.previousQuantity, 1);
    EXPECT_EQ(loaded.quantitySold, 2);

    loading = false;
    // Once loading ends, dropping the quantity from 5 to 4 offers kind 9, and the test expects
    // moreAvailable to be 1 afterwards.
    loaded.SetQuantity(4, 1);
    EXPECT_EQ(loaded.pendingAlert, 9);
    EXPECT_EQ(loaded.moreAvailable, 1);
}

TEST_F(AuctionItemTest, HighBidderMatchesTheSnipeAccountWithoutRegardToCase) {
    enabled = {15};
    CAuctionItem a;
    // Setting the snipe user marks the account as set. The high bidder name is trimmed and
    // lowercased before the comparison, so "  MYEBAYNAME " matches and flags the user's bid as
    // high.
    a.SetSnipeUser("MyEbayName", true);
    EXPECT_TRUE(a.runtimeFlags & RF_SNIPE_ACCOUNT_SET);
    a.SetHighBidder("  MYEBAYNAME ", 0);
    EXPECT_STREQ(a.highBidder, "myebayname");
    EXPECT_TRUE(a.itemFlags & IF_MY_BID_HIGH);
    // A bidder without a counted bid: the count becomes 1; first sighting gives no alert.
    EXPECT_EQ(a.bidCount, 1);
    EXPECT_EQ(a.previousBidCount, 0);
    EXPECT_EQ(a.pendingAlert, 0);

    CAuctionItem other;
    other.SetSnipeUser("me", false);
    // previousBidCount is forced to 0 so this change counts as seen before and offers kind 15,
    // unlike the first item, which started at -1.
    other.previousBidCount = 0;
    other.SetHighBidder("Someone", 0);
    EXPECT_FALSE(other.itemFlags & IF_MY_BID_HIGH);
    EXPECT_EQ(other.pendingAlert, 15);

    CAuctionItem hidden;
    // A private-bidder placeholder passed with the second argument 1 leaves the bid count at 0.
    hidden.SetHighBidder("User ID kept private", 1);
    EXPECT_EQ(hidden.bidCount, 0);
}

TEST_F(AuctionItemTest, BidCountAlertNeedsAPreviousSighting) {
    enabled = {15};
    CAuctionItem a;
    a.SetBidCount(3, true);  // previous was -1: no alert
    EXPECT_EQ(a.pendingAlert, 0);
    EXPECT_EQ(a.previousBidCount, 0);
    a.SetBidCount(4, true);
    EXPECT_EQ(a.pendingAlert, 15);
    CAuctionItem loaded;
    // With the second argument false, the count is stored as the previous count as well.
    loaded.SetBidCount(7, false);
    EXPECT_EQ(loaded.previousBidCount, 7);
}

TEST_F(AuctionItemTest, EndIsRecentFor219DaysNot220) {
    // An end up to 219 whole days back counts as recent, but not 220. The far time, a future end
    // and an end on 2000-03-01 also count as recent, while a deleted closed item never does.
    CAuctionItem a;
    CTime now = CTime::GetCurrentTime();
    EXPECT_TRUE(a.IsEndRecent());  // far time
    a.endTime = now - 219 * 86400;
    EXPECT_TRUE(a.IsEndRecent());
    a.endTime = now - 220 * 86400;
    EXPECT_FALSE(a.IsEndRecent());
    a.endTime = CTime(2000, 3, 1, 12, 0, 0);
    EXPECT_TRUE(a.IsEndRecent());
    a.endTime = now + 86400;
    EXPECT_TRUE(a.IsEndRecent());
    a.state = STATE_CLOSED | STATE_BIT_DELETED;
    EXPECT_FALSE(a.IsEndRecent());
}

TEST_F(AuctionItemTest, ConstructionAndReset) {
    GetAuctionServices().refreshItemsOnStart = [] { return false; };
    GetAuctionServices().itemRefreshInterval = [](const CAuctionItem*) { return 900; };
    GetAuctionServices().preferredSiteDomain = [] { return 1; };
    CTime now = CTime::GetCurrentTime();
    // An added item is stamped now, set 80 s stale and made due again after the 900 s interval
    // from the services; it is flagged new and update-requested, and its unknown counts start at
    // -1.
    CAuctionItem added(true);
    EXPECT_EQ(added.timeAdded, now);
    EXPECT_EQ(added.lastUpdate, now - 80);
    EXPECT_EQ(added.nextUpdate, now + 900);
    EXPECT_EQ(added.runtimeFlags, RF_NEW | RF_UPDATE_REQUESTED);
    EXPECT_EQ(added.siteCode, 1);
    EXPECT_EQ(added.state, STATE_OPEN);
    EXPECT_EQ(added.quantity, 1);
    EXPECT_EQ(added.bidQuantity, 1);
    EXPECT_EQ(added.previousBidCount, -1);
    EXPECT_EQ(added.watchers, -1);
    EXPECT_EQ(added.checkBlockedSeller, 1);

    GetAuctionServices().refreshItemsOnStart = [] { return true; };
    // A loaded item gets null times and no runtime flags, even when refresh on start is on.
    CAuctionItem loaded(false);
    EXPECT_EQ(loaded.timeAdded, AuctionNullTime());
    EXPECT_EQ(loaded.lastUpdate, AuctionNullTime());
    EXPECT_EQ(loaded.nextUpdate, AuctionNullTime());
    EXPECT_EQ(loaded.runtimeFlags, 0);
}

TEST_F(AuctionItemTest, FixedTextsAreCutWithoutSplittingCharacters) {
    CAuctionItem a;
    std::string longTitle(600, 'x');
    // 600 bytes are cut to 511.
    a.SetTitle(longTitle.c_str());
    EXPECT_EQ(std::strlen(a.title), 511u);
    // 19 bytes of room for the transaction id: "é" (2 bytes) at bytes 18-19 must go whole.
    std::string id = std::string(18, '1') + "\xC3\xA9";
    a.SetTransactionId(id.c_str());
    EXPECT_EQ(std::string(a.Extras().transactionId), std::string(18, '1'));
}

// The rarely used texts live in a side record that exists only once one of
// them holds something; a copy of the record owns its own side record.
TEST_F(AuctionItemTest, RareTextsGetASideRecordOnlyWhenFilledAndCopiesOwnTheirs) {
    CAuctionItem a;
    // Empty or null values, a none condition and a clear never create the side record, and
    // Extras() then reads as empty texts.
    a.SetNotes("");
    a.SetTransactionId(nullptr);
    a.SetConditionalBid(COND_NONE, "", 0);
    a.SetStatusMessage(0, "", 0);
    a.ClearPreparedBid(0, true);
    EXPECT_FALSE(a.HasExtras());
    EXPECT_STREQ(a.Extras().notes, "");
    EXPECT_EQ(a.GetPreparedBidState(true), 0);

    a.SetNotes("pay by friday");
    a.SetConditionalBid(COND_IF_LOST, "300000000001", 0);
    ASSERT_TRUE(a.HasExtras());

    // The copy constructor gives the copy its own side record, so changing the copy's notes leaves
    // a's notes intact.
    CAuctionItem copy(a);
    copy.SetNotes("changed");
    EXPECT_STREQ(a.Extras().notes, "pay by friday");
    EXPECT_STREQ(copy.Extras().conditionItem, "300000000001");

    CAuctionItem plain;
    a = plain;  // a record without a side record empties the other's texts
    EXPECT_STREQ(a.Extras().notes, "");
    EXPECT_STREQ(a.Extras().conditionItem, "");
    a = copy;
    EXPECT_STREQ(a.Extras().notes, "changed");
    // Reset drops copy's side record, but a, assigned from copy earlier, still has its own.
    copy.Reset();
    EXPECT_FALSE(copy.HasExtras());
    EXPECT_STREQ(a.Extras().notes, "changed");

    // CopyFrom takes the subtitle, password and condition, and empties the notes.
    CAuctionItem from;
    from.SetItemNumber("110000000001");
    from.SetExtraText(&CAuctionExtras::subtitle, "with box");
    from.SetExtraText(&CAuctionExtras::snipePassword, "pw");
    CAuctionItem to;
    to.SetNotes("mine");
    to.CopyFrom(from);
    EXPECT_STREQ(to.Extras().subtitle, "with box");
    EXPECT_STREQ(to.Extras().snipePassword, "pw");
    EXPECT_STREQ(to.Extras().conditionItem, "");
    EXPECT_STREQ(to.Extras().notes, "");
}

// Two threads that fill different rare texts of a fresh record at once both
// keep their text: one side record is made, never two.
TEST_F(AuctionItemTest, RareTextsFilledFromTwoThreadsAtOnceAreBothKept) {
    // 200 rounds raise the chance that both threads create the side record at the same moment; the
    // spin on ready releases them together.
    for (int round = 0; round < 200; ++round) {
        CAuctionItem a;
        std::atomic<int> ready{0};
        auto fill = [&](auto field, const char* text) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            a.SetExtraText(field, text);
        };
        std::thread one(fill, &CAuctionExtras::notes, "note");
        std::thread two(fill, &CAuctionExtras::bidFormKey, "key");
        one.join();
        two.join();
        ASSERT_STREQ(a.Extras().notes, "note") << round;
        ASSERT_STREQ(a.Extras().bidFormKey, "key") << round;
    }
}

TEST_F(AuctionItemTest, ResultsPreparedBidsAndAttempts) {
    CAuctionItem a;
    // A nonzero result is kept in keptResult when a zero result follows it. Passing true as the
    // last argument clears it, so after 500 keptResult is 0.
    a.SetLastResult(0, 218, 1, false);
    a.SetLastResult(0, 0, 1, false);
    EXPECT_EQ(a.lastResult, 0);
    EXPECT_EQ(a.keptResult, 218);
    a.SetLastResult(0, 500, 1, true);
    EXPECT_EQ(a.keptResult, 0);

    // With the bid form key and filter set, the prepared state asked with true reads 2, and asked
    // with false it returns prepareResult. ClearPreparedBid resets the state but leaves
    // minimumAskingPrice.
    a.EditExtras().bidFormKey = "k1";
    a.EditExtras().filterId = "k3";
    a.prepareResult = 410;
    a.minimumAskingPrice = 100;
    EXPECT_EQ(a.GetPreparedBidState(true), 2);
    EXPECT_EQ(a.GetPreparedBidState(false), 410);
    a.ClearPreparedBid(1, false);
    EXPECT_EQ(a.GetPreparedBidState(true), 0);
    EXPECT_EQ(a.minimumAskingPrice, 100);

    // Before any stamp, the seconds since the attempt are 0. After StampAttempt(1) and 7000 ms on
    // the fake clock they are 7, and the count written back is 1.
    int count = -1;
    EXPECT_EQ(a.SecondsSinceAttempt(&count), 0);
    a.StampAttempt(1);
    clock.Advance(7000);
    EXPECT_EQ(a.SecondsSinceAttempt(&count), 7);
    EXPECT_EQ(count, 1);
}

TEST_F(AuctionItemTest, BidTimeAndActiveBid) {
    CAuctionItem a;
    // A snipe bids snipeLeadSeconds before the end: 1'750'001'000 - 8 = 1'750'000'992. A closed
    // item has no bid time.
    a.endTime = CTime(1'750'001'000);
    a.bidType = BIDTYPE_SNIPE;
    a.snipeLeadSeconds = 8;
    EXPECT_EQ(a.GetBidTime(), CTime(1'750'000'992));
    a.state = STATE_CLOSED;
    EXPECT_EQ(a.GetBidTime(), AuctionNullTime());

    // A high bidder with a max bid has an active bid unless the listing is fixed price.
    a.state = STATE_HIGH_BIDDER;
    a.maxBid = 1000;
    EXPECT_TRUE(a.HasActiveBid());
    a.listingKind = LISTING_FIXED_PRICE;
    EXPECT_FALSE(a.HasActiveBid());
}

TEST_F(AuctionItemTest, DeleteFilesRemovesOnlyThePictureNamedByANumber) {
    // The folder name carries the process id, so test runs in parallel do not share pictures.
    auto dir = std::filesystem::temp_directory_path() / ("qv_pictures_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    GetAuctionServices().pictureFolder = [&] { return dir.string(); };
    std::ofstream(dir / "123456789") << "jpeg";
    std::ofstream(dir / "keep") << "x";
    CAuctionItem a;
    a.SetItemNumber("123456789");
    EXPECT_TRUE(a.DeleteFiles());
    EXPECT_FALSE(std::filesystem::exists(dir / "123456789"));
    // An item number that climbs out of the picture folder deletes nothing and returns false.
    a.SetItemNumber("../keep");
    EXPECT_FALSE(a.DeleteFiles());
    EXPECT_TRUE(std::filesystem::exists(dir / "keep"));
    std::filesystem::remove_all(dir);
}

}  // namespace
