/*
 * Reads and edits one CAlertOptions record per alert kind: a flag byte for each kind, indexed by
 * the kind and bounded by kAlertFlagCount, and, for the quantity, price and available kinds only,
 * a condition byte and a value. Prices are held in cents and shown with two decimals; the other
 * values are plain integers of up to five digits. Typed values are checked in full before anything
 * is stored. It also tells whether a file begins with a RIFF…WAVE header.
 */
#include "dialogs/AlertRules.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

constexpr int kQuantityKind = 9;
constexpr int kPriceKind = 10;
constexpr int kAvailableKind = 16;
constexpr int kValueDigits = 99999;          // five digits
constexpr double kPriceLimit = 99999999.99;  // ten characters with two decimals

// Kinds outside the flag array are ignored by the setters and read as 0.
bool ValidKind(int kind) {
    return kind >= 0 && kind < kAlertFlagCount;
}

// " 12 " becomes "12"; a text of blanks only becomes empty.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool AlertKindHasCondition(int kind) {
    return kind == kQuantityKind || kind == kPriceKind || kind == kAvailableKind;
}

bool AlertKindHasMinutes(int kind) {
    return kind == 6 || kind == 7 || kind == 8 || kind == 12;
}

void SetAlertKindChecked(CAlertOptions& options, int kind, bool checked) {
    if (ValidKind(kind))
        options.flags[kind] = checked ? (ALERT_ON | ALERT_SOUND) : 0;
}

void SetAlertKindBit(CAlertOptions& options, int kind, uint8_t bit, bool on) {
    if (!ValidKind(kind))
        return;
    if (on)
        options.flags[kind] |= bit;
    else
        options.flags[kind] &= static_cast<uint8_t>(~bit);
}

uint8_t AlertKindFlags(const CAlertOptions& options, int kind) {
    return ValidKind(kind) ? options.flags[kind] : 0;
}

int AlertCondition(const CAlertOptions& options, int kind) {
    switch (kind) {
        case kQuantityKind:
            return options.quantityCondition;
        case kPriceKind:
            return options.priceCondition;
        case kAvailableKind:
            return options.availableCondition;
        default:
            return -1;
    }
}

void SetAlertCondition(CAlertOptions& options, int kind, int condition) {
    // Only the three condition kinds store anything; other kinds leave the record unchanged.
    const auto value = static_cast<uint8_t>(condition);
    if (kind == kQuantityKind)
        options.quantityCondition = value;
    else if (kind == kPriceKind)
        options.priceCondition = value;
    else if (kind == kAvailableKind)
        options.availableCondition = value;
}

std::string AlertValueText(const CAlertOptions& options, int kind) {
    // Zero-filled, so kinds without a value return an empty string.
    char text[32] = {};
    if (kind == kQuantityKind)
        std::snprintf(text, sizeof text, "%d", options.quantityValue);
    else if (kind == kPriceKind)
        std::snprintf(text, sizeof text, "%.2f", options.priceValue / 100.0);
    else if (kind == kAvailableKind)
        std::snprintf(text, sizeof text, "%d", options.availableValue);
    return text;
}

bool SetAlertValueText(CAlertOptions& options, int kind, const std::string& typed) {
    const std::string text = Trimmed(typed);
    if (text.empty() || !AlertKindHasCondition(kind))
        return false;
    char* end = nullptr;
    // errno is cleared so that an ERANGE below comes from this strtol.
    errno = 0;
    if (kind == kPriceKind) {
        // Read without the locale: the decimal mark is a point.
        double amount = 0;
        const char* last = text.data() + text.size();
        // Fixed format refuses exponents, and stop != last refuses trailing text such as "12.5x";
        // "-1" is read and then refused as negative.
        const auto [stop, ec] = std::from_chars(text.data(), last, amount, std::chars_format::fixed);
        if (ec != std::errc() || stop != last || !std::isfinite(amount) || amount < 0 || amount > kPriceLimit)
            return false;
        // Rounded to the nearest cent: "12.5" becomes 1250.
        options.priceValue = static_cast<int32_t>(std::llround(amount * 100.0));
        return true;
    }
    const long n = std::strtol(text.c_str(), &end, 10);
    // A trailing character such as in "12a" is refused; after trimming, "12 " passes as 12, and
    // negatives or values above 99999 are refused.
    if (*end != '\0' || errno == ERANGE || n < 0 || n > kValueDigits)
        return false;
    if (kind == kQuantityKind)
        options.quantityValue = static_cast<int32_t>(n);
    else
        options.availableValue = static_cast<int32_t>(n);
    return true;
}

bool IsWaveFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    // A file that cannot be opened or is shorter than 12 bytes fails this read and is not a WAV.
    if (!in.read(head, sizeof head))
        return false;
    // Only the two tags are compared; the four length bytes between them are not checked.
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}
