#pragma once
// What the auction property panel shows, without a display: the totals of
// the shown auctions in one currency, the texts of its lines (eBay's texts
// escaped inside the panel's own markup) and when a picture is asked for.
#include <string>
#include <vector>

class CAuctionItem;
struct CurrencyEntry;

namespace panel {

struct Totals {
    CurrencyEntry* currency = nullptr;  // the target currency
    std::string prefix;                 // "~ " when converted to the display currency
    long long shipping = 0, price = 0, buyItNow = 0, maxBid = 0;  // cents
    bool mixedCurrencies = false;
    bool mixedGroups = false;
    int group = 0;  // the common bid group
    int myQuantity = 1;
    int purchaseQuantity = 0;
};
// The sums of the auctions, in their common currency or the preferred site's
// when they are mixed; converted once more to the display currency when it is
// configured (non-zero rate) and the switch or "ShowInCurrency" is on.
// The caller holds the items lock.
Totals ComputeTotals(const std::vector<const CAuctionItem*>& auctions, bool displaySwitch);

// "%s%s%.2f": prefix, symbol, amount.
std::string Money(const std::string& prefix, const CurrencyEntry* currency, long long cents);
// Format A: "<b>%s%s%.2f </b> | Total: %s%s%.2f".
std::string PriceLine(const Totals& t, long long amount, long long total);
// Format B: "%s%s%.2f | Total: %s%s%.2f".
std::string BuyItNowLine(const Totals& t, long long amount, long long total);
// "<font color=\"blue\"><b>%s%s%.2f <b></font>", empty for 0.
std::string MaxBidLine(const Totals& t, long long amount);

std::string Escape(const std::string& text);
// The title line, or with several auctions "<b>Select %ld auctions</b>".
std::string TitleLine(const std::string& address, const std::string& title, const std::string& subtitle);
std::string SeveralLine(long count);
std::string BidsLine(const std::string& address, int bids);
std::string QuantityLine(int quantity, int sold);
std::string SellerLine(const std::string& address, const std::string& seller, int score, int positiveHundredths);
std::string HighBidderLine(const std::string& bidder, int feedback);
std::string WatchersLine(int watchers);
std::string MyQuantityLine(int quantity, int purchase);
// The conditional-bid line; empty without a condition or (kinds 1 and 2) without the other auction.
std::string ConditionLine(int kind, const std::string& conditionName, const std::string& otherNumber,
                          const std::string& otherTitle, bool otherFound);
std::string PriceHistoryTip(const CurrencyEntry* currency, int startPrice, int currentPrice, int firstBuyItNow,
                            int buyItNow);

// At most one picture request per shown auction: the attempts count display
// passes without a picture file and restart when another auction is shown.
class PictureAttempts {
public:
    // A display pass of the auction; true when its picture is to be requested now.
    bool Pass(const CAuctionItem* auction, bool fileExists);
    // True while the picture file may still be loaded (at most two passes).
    bool MayLoad() const { return attempts_ <= 2; }
    void Reset() { attempts_ = 0; }
    int Attempts() const { return attempts_; }

private:
    const CAuctionItem* shown_ = nullptr;
    int attempts_ = 0;
};

}  // namespace panel
