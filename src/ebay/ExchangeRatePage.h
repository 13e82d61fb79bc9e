#pragma once
// The exchange-rate page: rates of the known currencies against the US dollar.
#include <string>

// Writes the rates the page lists into the currency table; currencies the
// page does not list keep their rate. The page is prepared in place. Returns 0.
int ParseCurrencyRatesPage(std::string& page);
