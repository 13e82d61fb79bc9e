#pragma once
// Money amounts as an eBay site prints them: "US $1,234.50" on ebay.com,
// "EUR 1.234,50" on ebay.de. A separator followed by three digits is a
// thousands separator or a decimal one depending on the site; the site's
// rule decides. Texts that fit no reading are refused rather than guessed.
#include <string_view>

// True for the sites whose amounts use a decimal comma (ebay.de, .fr, .it, ...).
bool SiteUsesDecimalComma(int siteCode);

// Reads a price text of the site: its currency (a mark of the currency table)
// and amount in cents. False when the text has no known currency, no amount,
// more than two decimals, groups of thousands that are not three digits, or
// an amount beyond the range of an int.
bool ReadSiteAmount(std::string_view text, int siteCode, int& cents, int& currencyId);

// The amount part alone ("1.234,50"); false as above.
bool ReadSiteNumber(std::string_view run, int siteCode, int& cents);
