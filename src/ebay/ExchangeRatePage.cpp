#include "ebay/ExchangeRatePage.h"

#include <cstdio>

#include "core/Currency.h"
#include "ebay/Forms.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/ParserText.h"

int ParseCurrencyRatesPage(std::string& page) {
    PreparePageText(page);
    std::string element, text;
    // Row 0 is the unrecognised currency; the table ends with a row without a display code.
    for (CurrencyEntry* row = GetCurrencyTable() + 1; row->displayCode && *row->displayCode; ++row) {
        if (row->id == CURRENCY_USD) continue;
        char marker[64];
        std::snprintf(marker, sizeof marker, "from=USD&amp;to=%s'", row->isoCode);
        if (ExtractHtmlElement(page, element, marker, "</a>", nullptr, 0, true) != ebay::kFound) continue;
        HtmlElementText(element, text);
        row->rate = ebay::text::LeadingNumber(text);
    }
    return 0;
}
