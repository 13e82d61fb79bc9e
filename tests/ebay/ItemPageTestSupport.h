#pragma once
// What the page-reader tests share: a fixed clock, a fresh auction record for
// a page, the end time a date text stands for, and a field-by-field check that
// a failed parse changed nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/AuctionItem.h"
#include "platform/Clock.h"

class ItemPageTestEnvironment {
public:
    // 2026-12-14 12:00:00 UTC.
    ItemPageTestEnvironment() : clock_(1'797'249'600'000), scope_(clock_) {}

    CAuctionItem Auction(const char* itemNumber, int site) {
        CAuctionItem a(false);
        a.SetItemNumber(itemNumber);
        a.siteCode = site;
        return a;
    }

    CTime Now() const { return CTime::GetCurrentTime(); }
    qv::FakeClock& Clock() { return clock_; }

    // The end time a page without a readable one leaves: the far time of a new record.
    CTime InitialEndTime(int /*kind*/) const { return AuctionFarTime(); }

private:
    qv::FakeClock clock_;
    qv::ScopedClock scope_;
};

// Every value a page can set, compared between two records.
inline void ExpectSameListing(const CAuctionItem& before, const CAuctionItem& after) {
    EXPECT_STREQ(after.title, before.title);
    EXPECT_STREQ(after.subtitle, before.subtitle);
    EXPECT_EQ(after.listingKind, before.listingKind);
    EXPECT_EQ(after.listingType, before.listingType);
    EXPECT_EQ(after.state, before.state);
    EXPECT_EQ(after.listingStatus, before.listingStatus);
    EXPECT_EQ(after.currentPrice, before.currentPrice);
    EXPECT_EQ(after.buyItNowPrice, before.buyItNowPrice);
    EXPECT_EQ(after.currencyId, before.currencyId);
    EXPECT_EQ(after.bidCount, before.bidCount);
    EXPECT_EQ(after.quantity, before.quantity);
    EXPECT_EQ(after.quantitySold, before.quantitySold);
    EXPECT_EQ(after.endTime, before.endTime);
    EXPECT_STREQ(after.seller, before.seller);
    EXPECT_EQ(after.sellerFeedback, before.sellerFeedback);
    EXPECT_STREQ(after.highBidder, before.highBidder);
    EXPECT_STREQ(after.location, before.location);
    EXPECT_STREQ(after.shipsTo, before.shipsTo);
    EXPECT_STREQ(after.pictureUrl, before.pictureUrl);
    EXPECT_EQ(after.itemFlags, before.itemFlags);
    EXPECT_EQ(after.watchers, before.watchers);
    EXPECT_EQ(after.shippingCost, before.shippingCost);
    EXPECT_EQ(after.pendingAlert, before.pendingAlert);
    EXPECT_EQ(after.retryCount, before.retryCount);
}
