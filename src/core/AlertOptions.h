#pragma once
// The alert switches held by every auction, every bid group and the defaults,
// and their 107-character text form used in the data file and the settings.
#include <cstdint>

// Effects a kind's flag byte can ask for.
constexpr uint8_t ALERT_ON = 0x01;
constexpr uint8_t ALERT_SOUND = 0x02;
constexpr uint8_t ALERT_EMAIL = 0x04;
constexpr uint8_t ALERT_WINDOW = 0x10;
constexpr uint8_t ALERT_TRAY = 0x20;

// Codes of the quantity, price and available-quantity conditions.
constexpr uint8_t ALERT_COND_LESS_THAN = 0;
constexpr uint8_t ALERT_COND_MORE_THAN = 1;
constexpr uint8_t ALERT_COND_DECREASED = 2;

constexpr int kAlertFlagCount = 20;  // element k holds the flags of kind k (1-17 used)
constexpr int kAlertFillerSize = 57;
constexpr int kAlertTextLength = 107;  // characters of the text form, without the NUL

#pragma pack(push, 1)
class CAlertOptions {
public:
    CAlertOptions();

    // Writes the text form into buffer (at most size-1 characters and a NUL) and returns buffer.
    const char* ToText(char* buffer, unsigned size) const;
    // Reads the text form; an empty or null text keeps the constructor's values.
    void FromText(const char* text);

    uint8_t enabled;
    uint8_t inherit;
    uint8_t flags[kAlertFlagCount];
    uint8_t quantityCondition;
    int32_t quantityValue;
    uint8_t priceCondition;
    int32_t priceValue;  // cents
    char version;
    uint8_t availableCondition;
    int32_t availableValue;
    char filler[kAlertFillerSize];
    char terminator;
};
#pragma pack(pop)
