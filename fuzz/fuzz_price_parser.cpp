// Arbitrary price texts: the parser always returns a table row and never
// reads or writes outside the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Currency.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int cents = 0;
    CurrencyEntry* e = ParsePriceText(&cents, text.c_str());
    if (!e || e->id < 0 || e->id >= kCurrencyCount)
        __builtin_trap();
    double amount = 0;
    ParsePrice(&amount, text.c_str());
    ReadDecimalCents(text, &cents);
    return 0;
}
