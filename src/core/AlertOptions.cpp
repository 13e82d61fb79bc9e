/*
 * Converts CAlertOptions to and from fixed-position digit text. ToText writes enabled, inherit and
 * one character per flag, then a quantity and a price condition (each a code digit plus an
 * eight-digit value). After those come the current version character, an available condition and
 * the '0' filler. FromText first resets to the constructor's values, then reads each piece only if
 * the text is long enough to hold it. The available condition is read only when the version
 * character is '2' or higher.
 */
#include "core/AlertOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kCurrentVersion = '2';

// Text positions of the pieces (counted from 0).
constexpr size_t kQuantityPos = 22;
constexpr size_t kPricePos = 31;
constexpr size_t kVersionPos = 40;
constexpr size_t kAvailablePos = 41;
constexpr size_t kConditionLength = 9;

void AppendCondition(std::string& out, uint8_t code, int32_t value) {
    char piece[32];
    // E.g. code 3 with value 1500 gives "300001500"; -42 gives "3-0000042", which strtol reads
    // back.
    std::snprintf(piece, sizeof piece, "%c%08d", static_cast<char>('0' + code), static_cast<int>(value));
    out += piece;
}

struct Condition {
    uint8_t code;
    int32_t value;
};

// Reads "%c%08d" at pos; false when the text is too short to hold it. (The
// record is packed: its fields are assigned, never bound to references.)
bool ReadCondition(const char* text, size_t length, size_t pos, Condition& out) {
    // A piece must fit entirely inside the text; otherwise the caller keeps the values it had.
    if (length < pos + kConditionLength)
        return false;
    out.code = static_cast<uint8_t>(text[pos] - '0');
    char digits[9];
    std::memcpy(digits, text + pos + 1, 8);
    digits[8] = '\0';
    out.value = static_cast<int32_t>(std::strtol(digits, nullptr, 10));
    return true;
}

}  // namespace

CAlertOptions::CAlertOptions()
    : enabled(0),
      inherit(1),
      flags{},
      quantityCondition(0),
      quantityValue(0),
      priceCondition(0),
      priceValue(0),
      version(kCurrentVersion),
      availableCondition(0),
      availableValue(0),
      terminator(0) {
    // The filler holds '0' characters, so the written text stays digits.
    std::memset(filler, '0', sizeof filler);
}

const char* CAlertOptions::ToText(char* buffer, unsigned size) const {
    if (!buffer || size == 0)
        return buffer;
    // A buffer this small gets a cut "000", e.g. a size of 2 gives "0".
    if (size <= 4) {
        std::snprintf(buffer, size, "000");
        return buffer;
    }
    std::string out;
    out.reserve(kAlertTextLength);
    out += static_cast<char>('0' + enabled);
    out += static_cast<char>('0' + inherit);
    for (uint8_t f : flags) out += static_cast<char>('0' + f);
    AppendCondition(out, quantityCondition, quantityValue);
    AppendCondition(out, priceCondition, priceValue);
    // The current version is always written, whatever version was read.
    out += kCurrentVersion;
    AppendCondition(out, availableCondition, availableValue);
    out.append(filler, sizeof filler);
    // The text is cut to size - 1 characters so the terminator always fits.
    size_t n = out.size() < size - 1 ? out.size() : size - 1;
    std::memcpy(buffer, out.data(), n);
    buffer[n] = '\0';
    return buffer;
}

void CAlertOptions::FromText(const char* text) {
    *this = CAlertOptions();
    if (!text || !*text)
        return;
    const size_t length = std::strlen(text);
    // A text cut short keeps the constructor's values for what it lacks.
    const size_t head = length < 22 ? length : 22;
    for (size_t i = 0; i < head; ++i) {
        uint8_t v = static_cast<uint8_t>(text[i] - '0');
        if (i == 0)
            enabled = v;
        else if (i == 1)
            inherit = v;
        else
            flags[i - 2] = v;
    }
    Condition c;
    if (ReadCondition(text, length, kQuantityPos, c)) {
        quantityCondition = c.code;
        quantityValue = c.value;
    }
    if (ReadCondition(text, length, kPricePos, c)) {
        priceCondition = c.code;
        priceValue = c.value;
    }
    // Text that ends at or before the version position keeps the constructor's version and the
    // available condition stays 0.
    if (length <= kVersionPos)
        return;
    version = text[kVersionPos];
    if (version >= '2' && ReadCondition(text, length, kAvailablePos, c)) {
        availableCondition = c.code;
        availableValue = c.value;
    }
}
