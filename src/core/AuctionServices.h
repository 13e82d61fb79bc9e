#pragma once
// What the auction record and its texts need from the rest of the program
// (options, eBay time, alerts, bid groups, display formats, page opener).
// Each entry has a plain default so the record works on its own; the program
// points them at the real services when it starts, tests at their fakes.
// Set them before other threads run; they are read without a lock.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Time.h"

class CAuctionItem;

struct AuctionServices {
    // True while the data file is being read (no price or quantity alerts then).
    std::function<bool()> isLoading;
    // Non-zero when alert kind is switched on for the auction.
    std::function<int(int kind, const CAuctionItem* auction)> getAlertSetting;
    // eBay's time now; false when eBay's clock offset is not known yet.
    std::function<bool(CTime* now)> getEbayNow;
    // The program clock's tick (TickMs) at which eBay's clock reaches the
    // moment, to the millisecond; false when eBay's clock is not known yet.
    std::function<bool(CTime moment, uint64_t* tick)> bidReleaseTick;
    // Name of a bid group; empty when there is none.
    std::function<std::string(int groupId)> groupName;
    // Text of a transfer failure (codes 7001-7999).
    std::function<std::string(int code)> commErrorText;
    // Seconds between automatic refreshes of the auction.
    std::function<int(const CAuctionItem* auction)> itemRefreshInterval;
    // The "RefreshItemsOnStart" option.
    std::function<bool()> refreshItemsOnStart;
    // Domain flag of the preferred eBay site.
    std::function<int()> preferredSiteDomain;
    // The folder that holds the downloaded item pictures.
    std::function<std::string()> pictureFolder;
    // Opens one of eBay's pages for the auction.
    std::function<void(CAuctionItem* auction, int kind, int pageArgument)> openEbayPage;
    // Currency prefix of a currency row ("US $" ...).
    std::function<std::string(int currencyId)> currencyPrefix;
    // Countdown text to the end time (closed auctions are handled by the caller).
    std::function<std::string(CTime endTime)> timeLeftText;
    // End time as shown to the user.
    std::function<std::string(CTime endTime)> endDateText;
    // Money text of the auction's shipping cost (flags non-zero: convert to the display currency).
    std::function<std::string(const CAuctionItem* auction, int flags)> shippingMoneyText;
    // "Country ZIP" of the auction's snipe account, or of the program's settings.
    std::function<std::string(const CAuctionItem* auction)> userText;
};

// The program's one set; ResetAuctionServices restores the defaults.
AuctionServices& GetAuctionServices();
void ResetAuctionServices();
