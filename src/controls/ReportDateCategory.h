#pragma once
// Date categories of a grouped date column: the caption of the range a date
// falls into relative to a reference time ("Today", "Last Week", "Next Month" ...).
#include <QDateTime>
#include <QString>

// The caption of `date` relative to `reference`; empty for an invalid date.
// laterWording picks "Later this week"/"Earlier this week" (and the month and
// year forms) over the plain "This Week"; a sort uses it once it has seen dates
// on both sides of the reference. Day boundaries are midnights on the
// reference's own clock, so a day with a daylight-saving change is still one day.
QString GetDateCategory(const QDateTime& date, const QDateTime& reference, bool laterWording);

// True when both dates are valid and fall into the same category.
bool SameDateCategory(const QDateTime& a, const QDateTime& b, const QDateTime& reference,
                      bool laterWording);

// Orders two instants the way the grid does: within half a second they are equal.
int CompareGridTimes(const QDateTime& a, const QDateTime& b);
