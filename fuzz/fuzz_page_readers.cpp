// Runs the exchange-rate, account, shipping and end-time readers over
// arbitrary pages; the first byte chooses the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ParserFuzzSetup.h"
#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "ebay/AccountPage.h"
#include "ebay/EndTimeShippingText.h"
#include "ebay/ExchangeRatePage.h"
#include "ebay/ItemEndTime.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpParserFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string page(reinterpret_cast<const char*>(data) + 1, size - 1);
    CAuctionItem a(false);
    a.SetItemNumber("256012345678");
    std::string work, date, time;
    switch (data[0] % 7) {
        case 0: {
            double rates[kCurrencyCount];
            for (int id = 0; id < kCurrencyCount; ++id) rates[id] = FindCurrency(id)->rate;
            ParseCurrencyRatesPage(page);
            for (int id = 0; id < kCurrencyCount; ++id) FindCurrency(id)->rate = rates[id];
            break;
        }
        case 1:
            ParseSellerAccountPage(page, a);
            break;
        case 2:
            ParseShippingRates(page, a);
            break;
        case 3:
            ApplyShippingText(page, a);
            break;
        case 4:
            ApplyEndTimeText(page, a);
            break;
        case 5:
            ReadEndTimeText(page, a, work, date, time);
            break;
        default:
            a.siteCode = 1;
            ParseUkEndTime(page, a);
            ParseUsEndTime(page, a);
            break;
    }
    return 0;
}
