/*
 * Computes what the auction panel shows without touching any widget. ComputeTotals sums the shown
 * auctions' money into one currency, and the line builders turn values into the panel's HTML,
 * passing each outside text through Escape. PictureAttempts decides when a picture is requested.
 * Money stays in integer cents until it is formatted.
 */
#include "dialogs/AuctionPropertyLogic.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/Globals.h"
#include "core/Utilities.h"

namespace panel {

namespace {

const char* SymbolOf(const CurrencyEntry* c) {
    // A null currency gives an empty symbol, so amounts print as bare numbers.
    return c ? c->shortPrefix : "";
}

}  // namespace

Totals ComputeTotals(const std::vector<const CAuctionItem*>& auctions, bool displaySwitch) {
    Totals t;
    CGlobals& g = TheGlobals();
    // With nothing shown, the sums stay zero and only the preferred site's currency is set.
    if (auctions.empty()) {
        t.currency = g.GetSiteCurrency(-1);
        return t;
    }
    const CAuctionItem* first = auctions.front();
    // Currency and group are compared against the first auction only, and one differing auction is
    // enough to mark them mixed.
    for (const CAuctionItem* a : auctions) {
        if (a->currencyId != first->currencyId)
            t.mixedCurrencies = true;
        if (a->bidGroup != first->bidGroup)
            t.mixedGroups = true;
    }
    t.group = t.mixedGroups ? 0 : first->bidGroup;
    t.currency = t.mixedCurrencies ? g.GetSiteCurrency(-1) : FindCurrency(first->currencyId);
    for (const CAuctionItem* a : auctions) {
        CurrencyEntry* from = FindCurrency(a->currencyId);
        // Only positive shipping costs are added, so zero or negative values leave the shipping
        // sum unchanged.
        if (a->shippingCost > 0)
            t.shipping += g.ConvertMoney(a->shippingCost, from, t.currency);
        t.price += g.ConvertMoney(a->currentPrice, from, t.currency);
        t.buyItNow += g.ConvertMoney(a->buyItNowPrice, from, t.currency);
        t.maxBid += g.ConvertMoney(a->maxBid, from, t.currency);
    }
    // The quantities describe a single auction only; with several auctions they keep their
    // defaults of 1 and 0.
    if (auctions.size() == 1) {
        t.myQuantity = first->bidQuantity;
        t.purchaseQuantity = first->quantityWon;
    }
    CurrencyEntry* display = g.displayCurrency ? FindCurrency(g.displayCurrency) : nullptr;
    // The rate is checked at cent precision: a rate of 0.004 rounds 0.4 to 0, so no conversion is
    // done and the sums stay in their own currency.
    if (display && display->id != 0 && std::round(display->rate * 100.0) != 0 &&
        (displaySwitch || g.showInCurrency)) {
        auto convert = [&](long long& cents) {
            cents = g.ConvertMoney(static_cast<int>(cents), t.currency, display);
        };
        convert(t.shipping);
        convert(t.price);
        convert(t.buyItNow);
        convert(t.maxBid);
        // After this second conversion, the currency and the "~ " prefix mark the figures as
        // approximate display-currency amounts.
        t.currency = display;
        t.prefix = "~ ";
    }
    return t;
}

std::string Money(const std::string& prefix, const CurrencyEntry* currency, long long cents) {
    // For example, prefix "~ ", symbol "$" and 1999 cents give "~ $19.99".
    return StringPrintf("%s%s%.2f", prefix.c_str(), SymbolOf(currency), static_cast<double>(cents) / 100.0);
}

std::string PriceLine(const Totals& t, long long amount, long long total) {
    return "<b>" + Escape(Money(t.prefix, t.currency, amount)) + " </b> | Total: " +
           Escape(Money(t.prefix, t.currency, total));
}

std::string BuyItNowLine(const Totals& t, long long amount, long long total) {
    return Escape(Money(t.prefix, t.currency, amount)) + " | Total: " + Escape(Money(t.prefix, t.currency, total));
}

std::string MaxBidLine(const Totals& t, long long amount) {
    if (amount == 0)
        return {};
    return "<font color=\"blue\"><b>" + Escape(Money(t.prefix, t.currency, amount)) + " <b></font>";
}

std::string Escape(const std::string& text) {
    return EscapeHtmlText(text);
}

std::string TitleLine(const std::string& address, const std::string& title, const std::string& subtitle) {
    return "<a href='" + Escape(address) + "'><font size=\"+4\" color=\"black\"><b>&nbsp;" + Escape(title) +
           "</b></font><font color=\"black\"><br>&nbsp;" + Escape(subtitle) + "</font></a>";
}

std::string SeveralLine(long count) {
    return StringPrintf("<b>Select %ld auctions</b>", count);
}

std::string BidsLine(const std::string& address, int bids) {
    // Zero or negative counts print as plain "0 bids" without a link.
    if (bids <= 0)
        return StringPrintf("%d bids", 0);
    return "<a href='" + Escape(address) + "'><font color=\"blue\"><u>" + StringPrintf("%d  bids", bids) +
           "</u></font></a>";
}

std::string QuantityLine(int quantity, int sold) {
    // Quantity 10 with 3 sold gives "7 / 3 sold", where the first number is what remains.
    if (sold > 0)
        return StringPrintf("%d / %d sold", quantity - sold, sold);
    return StringPrintf("%d", quantity);
}

std::string SellerLine(const std::string& address, const std::string& seller, int score, int positiveHundredths) {
    std::string out = "<a href='" + Escape(address) + "'><font color=\"blue\"><u>" + Escape(seller) + "</u></font></a>";
    // A score of 120 with positiveHundredths 9950 gives " (120 | 99.50%)". Without a score, only a
    // positive percentage is added.
    if (score >= 0)
        out += StringPrintf(" (%d | %.2f%%)", score, positiveHundredths / 100.0);
    else if (positiveHundredths > 0)
        out += StringPrintf(" (%.2f%%)", positiveHundredths / 100.0);
    return out;
}

std::string HighBidderLine(const std::string& bidder, int feedback) {
    std::string out = Escape(bidder);
    // The feedback number is only shown next to a named bidder.
    if (feedback >= 0 && !bidder.empty())
        out += StringPrintf(" (%d)", feedback);
    return out;
}

std::string WatchersLine(int watchers) {
    // Only -1 hides the line; any other value is printed.
    return watchers == -1 ? std::string() : StringPrintf("Watchers: %d", watchers);
}

std::string MyQuantityLine(int quantity, int purchase) {
    // A quantity of 1 is left out, so a purchase of 2 then gives a line starting with " - ".
    std::string out = quantity != 1 ? StringPrintf("%d", quantity) : std::string();
    if (purchase > 0)
        out += StringPrintf(" - <font color=\"blue\"><b>Purchase %d item(s)</b></font>", purchase);
    return out;
}

std::string ConditionLine(int kind, const std::string& conditionName, const std::string& otherNumber,
                          const std::string& otherTitle, bool otherFound) {
    // The won and lost conditions name another auction, and they give no line when that auction
    // was not found.
    if (kind == COND_IF_WON || kind == COND_IF_LOST) {
        if (!otherFound)
            return {};
        return "<font color=\"blue\">If " + Escape(conditionName) + " " + Escape(otherNumber) + " " +
               Escape(otherTitle) + " </font>";
    }
    if (kind == COND_IF_NO_BIDS)
        return "<font color=\"blue\">If " + Escape(conditionName) + " Cancel snipe bid for this auction </font>";
    return {};
}

std::string PriceHistoryTip(const CurrencyEntry* c, int startPrice, int currentPrice, int firstBuyItNow,
                            int buyItNow) {
    std::string tip = "History:";
    // Only changed values add a line, joined by CRLF; when both are unchanged the tip is just
    // "History:".
    if (startPrice != currentPrice)
        tip += StringPrintf("\r\nStarting bid: %s%.2f -> %s%.2f", SymbolOf(c), startPrice / 100.0, SymbolOf(c),
                      currentPrice / 100.0);
    if (firstBuyItNow != buyItNow) {
        tip += "\r\n" + StringPrintf("Starting BuyItNow: %s%.2f -> %s%.2f", SymbolOf(c), firstBuyItNow / 100.0, SymbolOf(c),
                      buyItNow / 100.0);
    }
    return tip;
}

bool PictureAttempts::Pass(const CAuctionItem* auction, bool fileExists) {
    // Showing another auction restarts the count, so each auction gets its own first request.
    if (auction != shown_) {
        shown_ = auction;
        attempts_ = 0;
    }
    // A present file needs no request and does not count as an attempt.
    if (fileExists)
        return false;
    // Only the first pass without a file asks for the picture. A new auction with no file gives
    // true with 1 attempt, then false with 2 and 3, after which MayLoad turns false.
    const bool first = attempts_ == 0;
    ++attempts_;
    return first;
}

}  // namespace panel
