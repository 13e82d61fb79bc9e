#pragma once
// Edits of an alert options record as the alert pages make them: the kind's
// flag byte, the effect bits and the condition with its value.
#include <string>

#include "core/AlertOptions.h"

// The kinds that carry a condition and those that take minutes before the end.
bool AlertKindHasCondition(int kind);
bool AlertKindHasMinutes(int kind);

// Checking a kind sets its byte to on-with-sound; unchecking clears it.
void SetAlertKindChecked(CAlertOptions& options, int kind, bool checked);
void SetAlertKindBit(CAlertOptions& options, int kind, uint8_t bit, bool on);
uint8_t AlertKindFlags(const CAlertOptions& options, int kind);

// The condition index of a condition kind (-1 for others) and storing one.
int AlertCondition(const CAlertOptions& options, int kind);
void SetAlertCondition(CAlertOptions& options, int kind, int condition);

// The value as the value edit shows it ("%d", or "%.2f" for the price kind);
// empty for kinds without a value.
std::string AlertValueText(const CAlertOptions& options, int kind);
// Stores a typed value: an integer for the quantity kinds, an amount rounded
// to the nearest cent for the price kind. False (nothing stored) when the
// text is not a number in range.
bool SetAlertValueText(CAlertOptions& options, int kind, const std::string& text);

// Whether the file starts like a WAV sound (RIFF…WAVE).
bool IsWaveFile(const std::string& path);
