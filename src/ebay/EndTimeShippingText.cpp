#include "ebay/EndTimeShippingText.h"

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/EbayTime.h"
#include "core/ResultCodes.h"
#include "core/Values.h"
#include "ebay/EbayDates.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/ParserText.h"

namespace {

using ebay::kFound;
using ebay::text::Contains;

constexpr int kResultNoDate = 1;
constexpr int kResultNoShipping = 276;
constexpr int kShippingSourceShippingPage = 2;
constexpr int kShippingSeeDetails = 0;

struct ShippingWord {
    const char* text;
    int value;
};
// The first word found gives the value.
constexpr ShippingWord kShippingWords[] = {
    {"free shipping", SHIPPING_FREE},
    {"free p&amp;p", SHIPPING_FREE},
    {"free local pick up", SHIPPING_PICKUP},
    {"free", SHIPPING_FREE},
    {"shipping cannot be calculated", SHIPPING_CALCULATED},
    {"calculate", SHIPPING_CALCULATED},
    {"see details", kShippingSeeDetails},
    {"see exclusions", kShippingSeeDetails},
};

int AsNoEndTime(int r) {
    return r == RC_MARKER_MISSING ? RC_PARSER_ERROR_204 : r;
}

}  // namespace

int ReadEndTimeText(std::string& element, CAuctionItem& auction, std::string& work, std::string& date,
                    std::string& time) {
    date.clear();
    time.clear();
    int result = 0;
    if (TextBetween(element, work, "<span>(", ")</span>") == kFound) {
        work = "(" + work + ")";
        if (TextBetween(work, date, "(", "</span>") != kFound ||
            TextBetween(work, time, "\">", ")") != kFound)
            return RC_MARKER_MISSING;
    } else {
        if (ExtractHtmlElement(element, work, "class=\"vi-is1-tes\"", "</span>", nullptr, 0, true) !=
                kFound &&
            ExtractHtmlElement(element, work, "id=\"bb_tlft\"", "</span>", nullptr, 0, true) != kFound)
            return kResultNoDate;
        if (HtmlElementText(work, date) == 0)
            return kResultNoDate;
        if (ExtractHtmlElement(element, work, "class=\"vi-is1-t\"", "</span>", nullptr, 0, true) == kFound)
            HtmlElementText(work, time);
        if (time.empty())
            result = ExtractHtmlElement(element, time, "<span>", "</span>", nullptr, 0, false);
    }
    ebay::text::RemoveAll(time, "<span>");
    if (result != 0)
        return AsNoEndTime(result);
    ebay::text::ReplaceAll(date, " ", "-");
    ebay::text::ReplaceAll(date, ",-20", "-");
    work = date + " " + time;
    return AsNoEndTime(ApplyEndTimeText(work, auction));
}

int ApplyEndTimeText(const std::string& text, CAuctionItem& auction) {
    // The zone word in the text fixes the offset, so a summer-time text read
    // in winter (or the other way round) still names its own moment.
    const bool uk = Contains(text, "GMT") || Contains(text, "BST");
    CTime when;
    const int r =
        uk ? ParseUkDateText(when, text.c_str(), &auction) : ParseUsDateText(when, text.c_str(), &auction);
    if (r != 0)
        return r;
    auction.SetEndTime(when);
    return 0;
}

int ApplyShippingText(std::string& text, CAuctionItem& auction) {
    ebay::text::RemoveBytes(text, "\xC2\t");
    double amount = 0;
    ParsePrice(&amount, text.c_str());
    if (RoundAmount(amount) != 0) {
        auction.shippingSource = kShippingSourceShippingPage;
        auction.SetShippingCost(amount);
        return 0;
    }
    const std::string lower = ebay::text::Lower(text);
    for (const ShippingWord& w : kShippingWords) {
        if (!Contains(lower, w.text))
            continue;
        auction.shippingCost = w.value;
        return 0;
    }
    return kResultNoShipping;
}
