// The executor with the program's own page readers plugged in, against the
// fake eBay: eBay's clock, the item page, the bid and the status box after it
// are read by the readers the program runs with, not by test stand-ins.
#include <gtest/gtest.h>

#include "ExecFixture.h"
#include "core/EbayTime.h"
#include "ebay/ItemStatus.h"
#include "engine/ExecWiring.h"
#include "engine/RequestTypes.h"

namespace {

class ExecWiringTest : public ExecFixture {
protected:
    void SetUp() override {
        ExecFixture::SetUp();
        InstallExecServices();
        // The sign-in stays the fixture's: the account is signed in through its cookie file.
        ExecServices services = GetExecServices();
        services.signInWithBrowserProgram = [this](CSignInRecord&, const std::string& name,
                                                   const std::string&) {
            ++signIns_;
            SeedCookies(name);
            return 0;
        };
        SetExecServices(services);
    }

    CEbayTime clock_;
};

TEST_F(ExecWiringTest, EveryReaderIsPluggedIn) {
    ExecServices s = GetExecServices();
    EXPECT_TRUE(s.parseItemPage && s.parsePlaceBidUrl && s.parseBidStatusMessage &&
                s.parseSellerAccountPage && s.parseShippingRates && s.parseCurrencyRatesPage &&
                s.parseOfficialTimePage && s.markSignInActivity);
    RemoveExecServices();
    s = GetExecServices();
    EXPECT_FALSE(s.parseItemPage || s.parseOfficialTimePage);
    EXPECT_EQ(201, Run(GET_DATETIME, &clock_));
}

TEST_F(ExecWiringTest, ClockRefreshBidAndEndAreReadFromRealPages) {
    ASSERT_EQ(0, Run(GET_DATETIME, &clock_));
    ASSERT_TRUE(clock_.IsSynchronized());

    const int64_t endMs = site_.NowMs() + 3600 * 1000;
    auto a = AddAuction("130000000001", 1500, fakes::BidOutcome::HighBidder, endMs);
    ASSERT_EQ(0, Run(GET_REFRESH_ITEM, a.get()));
    EXPECT_EQ(1000, a->currentPrice);
    // The title without the item number in it.
    EXPECT_STREQ("Fake item", a->title);
    // The end time from the page's Pacific time text agrees with eBay's clock.
    int secondsLeft = 0;
    ASSERT_TRUE(clock_.GetSecondsLeft(a->endTime, secondsLeft));
    EXPECT_NEAR(3600, secondsLeft, 2);

    ASSERT_EQ(500, Run(BID_ITEM, a.get()));
    ASSERT_EQ(1u, routes_.BidPosts().size());
    EXPECT_TRUE(routes_.BidPosts()[0].tokenValid);

    ASSERT_EQ(0, Run(REFRESH_AFTER_BID, a.get()));
    EXPECT_EQ(kStatusHighBidder, a->statusMark);
    EXPECT_FALSE(a->listingStatus & STATE_BIT_CLOSED);

    site_.SetClockOffsetMs(3601 * 1000);
    ASSERT_EQ(0, Run(REFRESH_ENDED_ITEM, a.get()));
    EXPECT_EQ(kStatusWon, a->statusMark);
    // The page's state; the auction manager turns it into the auction's state.
    EXPECT_TRUE(a->listingStatus & STATE_BIT_CLOSED);
    EXPECT_EQ(1u, routes_.BidPosts().size());
}

}  // namespace
