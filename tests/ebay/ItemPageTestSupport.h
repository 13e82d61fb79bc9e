#pragma once
// What the page-reader tests share: a fixed clock, a fresh auction record for
// a page, the end time a date text stands for, and a field-by-field check that
// a failed parse changed nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "ebay/EbayDates.h"
#include "platform/Clock.h"
#include "support/TimeZoneTestSupport.h"

// A data folder of its own for the test's program objects, removed afterwards.
class TempDataHome {
public:
    TempDataHome() {
        char folder[] = "/tmp/qv-parsers-XXXXXX";
        if (mkdtemp(folder))
            path_ = folder;
        const char* old = getenv("XDG_DATA_HOME");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        setenv("XDG_DATA_HOME", path_.c_str(), 1);
    }
    ~TempDataHome() {
        if (hadOld_)
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }

private:
    std::string path_, old_;
    bool hadOld_ = false;
};

class ItemPageTestEnvironment {
public:
    // 2026-12-14 12:00:00 UTC.
    // The environment's own options and eBay clock (never synchronised) are the
    // program's while it lives.
    ItemPageTestEnvironment() : clock_(1'797'249'600'000), scope_(clock_) { SetCloseOutOfStock(false); }
    ~ItemPageTestEnvironment() { SetCloseOutOfStock(false); }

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

    // "US:Mmm-dd-yy hh:mm:ss" (Pacific time as eBay prints it) or
    // "UK:dd-Mmm-yy hh:mm:ss" (British time): the instant, worked out here
    // from the zones' rules, not by the program's date readers.
    CTime ExpectedEndTime(const std::string& text) const {
        const bool uk = text.rfind("UK:", 0) == 0;
        int f[6] = {};
        EXPECT_TRUE(qvtest::ReadDateFields(text.c_str() + 3, uk, f)) << text;
        return CTime(uk ? qvtest::LondonWall(f[0], f[1], f[2], f[3], f[4], f[5])
                        : qvtest::PacificWall(f[0], f[1], f[2], f[3], f[4], f[5]));
    }

    // Synchronises eBay's clock with the computer's; returns eBay's now.
    CTime SetEbayNow() {
        TheEbayTime().SetMeasured(Now(), 1, 0, 0, 0);
        CTime now;
        return TheEbayTime().GetEbayNow(now);
    }
    void SetEbayDaylight(bool on) {
        CEbayTime::Fields f = TheEbayTime().Get();
        f.dayLight = on ? 1 : 0;
        TheEbayTime().Set(f);
    }
    static void SetCloseOutOfStock(bool on) { TheGlobals().closeOutOfStock = on ? 1 : 0; }

private:
    TempDataHome dataHome_;
    CGlobals globals_;
    CEbayTime ebayTime_;
    qv::FakeClock clock_;
    qv::ScopedClock scope_;
};

// Puts every exchange rate back as it was when the test ends.
class CurrencyRatesGuard {
public:
    CurrencyRatesGuard() {
        for (int id = 0; id < kCurrencyCount; ++id) rates_[id] = FindCurrency(id)->rate;
    }
    ~CurrencyRatesGuard() {
        for (int id = 0; id < kCurrencyCount; ++id) FindCurrency(id)->rate = rates_[id];
    }

private:
    double rates_[kCurrencyCount];
};

// Every value a page can set, compared between two records.
inline void ExpectSameListing(const CAuctionItem& before, const CAuctionItem& after) {
    EXPECT_STREQ(after.title, before.title);
    EXPECT_STREQ(after.Extras().subtitle, before.Extras().subtitle);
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
