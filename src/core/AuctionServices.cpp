/*
 * Builds the one process-wide AuctionServices set and hands it out by reference. Every callback
 * starts with a plain default: no loading, no alerts, eBay time unknown, "$" prefix, a 1800-second
 * refresh interval and simple local formats. GetAuctionServices and ResetAuctionServices both
 * reach the same instance through Storage, so entries the program or a test installs stay until a
 * reset rebuilds the whole set.
 */
#include "core/AuctionServices.h"

#include <cstdio>

#include "core/AuctionItem.h"
#include "platform/Paths.h"

namespace {

std::string DefaultTimeLeft(CTime endTime) {
    // The difference is treated as seconds. For example, 90061 gives 1 day, 1 hour, 1 minute and 1
    // second, printed as "1d 1h 1m". 3725 gives "1h 2m 5s". Seconds are shown only when less than
    // a day is left.
    int64_t left = endTime - CTime::GetCurrentTime();
    if (left <= 0)
        return "Ended";
    char buf[64];
    int64_t days = left / 86400, hours = left % 86400 / 3600, minutes = left % 3600 / 60, seconds = left % 60;
    if (days > 0)
        std::snprintf(buf, sizeof buf, "%lldd %lldh %lldm", static_cast<long long>(days),
                      static_cast<long long>(hours), static_cast<long long>(minutes));
    else
        std::snprintf(buf, sizeof buf, "%lldh %lldm %llds", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(seconds));
    return buf;
}

std::string DefaultEndDate(CTime endTime) {
    SystemTime t;
    // If the end time cannot be turned into local time, the text is empty. Otherwise the year is
    // printed with two digits (year % 100).
    if (!endTime.GetLocal(t))
        return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d %02d,%02d %02d:%02d:%02d", t.month, t.day, t.year % 100, t.hour,
                  t.minute, t.second);
    return buf;
}

std::string DefaultMoney(const CAuctionItem* auction, int) {
    char buf[32];
    // shippingCost is in hundredths, so 1250 prints "12.50". A null auction prints "0.00", and the
    // flags argument is ignored.
    std::snprintf(buf, sizeof buf, "%.2f", auction ? auction->shippingCost / 100.0 : 0.0);
    return buf;
}

AuctionServices MakeDefaults() {
    AuctionServices s;
    s.isLoading = [] { return false; };
    s.getAlertSetting = [](int, const CAuctionItem*) { return 0; };
    s.getEbayNow = [](CTime*) { return false; };
    s.bidReleaseTick = [](CTime, uint64_t*) { return false; };
    s.groupName = [](int) { return std::string(); };
    s.commErrorText = [](int) { return std::string(); };
    s.itemRefreshInterval = [](const CAuctionItem*) { return 1800; };
    s.refreshItemsOnStart = [] { return true; };
    s.preferredSiteDomain = [] { return 0; };
    s.pictureFolder = [] { return (qv::DataFolder(false) / "Data").string(); };
    s.openEbayPage = [](CAuctionItem*, int, int) {};
    s.currencyPrefix = [](int) { return std::string("$"); };
    s.timeLeftText = DefaultTimeLeft;
    s.endDateText = DefaultEndDate;
    s.shippingMoneyText = DefaultMoney;
    s.userText = [](const CAuctionItem*) { return std::string(); };
    return s;
}

AuctionServices& Storage() {
    // A function-local static is built on first use, so callers never see the set before its
    // defaults are in place.
    static AuctionServices services = MakeDefaults();
    return services;
}

}  // namespace

AuctionServices& GetAuctionServices() {
    return Storage();
}

void ResetAuctionServices() {
    // Replaces every entry at once, dropping any callbacks that were installed earlier.
    Storage() = MakeDefaults();
}
