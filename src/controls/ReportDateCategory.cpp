/*
 * Sorts a date into a named range around a reference time. GetDateCategory puts the date on the
 * reference's clock and takes its calendar day. It hands that day to the future or the past
 * ladder, depending on whether the instant is more than half a second after the reference. Each
 * ladder tests its boundaries from nearest to farthest, with weeks starting on Sunday, and returns
 * the first caption that matches. SameDateCategory compares two captions, and CompareGridTimes
 * supplies the half-second tolerance both use.
 */
#include "controls/ReportDateCategory.h"

#include <QTimeZone>

namespace {

// `date` seen on the same clock as `reference` (local, UTC, offset or zone).
QDateTime OnClockOf(const QDateTime& date, const QDateTime& reference) {
    // Without this step, a UTC date checked against a local reference could land on the
    // neighbouring day near midnight.
    switch (reference.timeSpec()) {
    case Qt::UTC:
        return date.toUTC();
    case Qt::OffsetFromUTC:
        return date.toOffsetFromUtc(reference.offsetFromUtc());
    case Qt::TimeZone:
        return date.toTimeZone(reference.timeZone());
    case Qt::LocalTime:
        break;
    }
    return date.toLocalTime();
}

// Day of the week with Sunday 1 ... Saturday 7.
int SundayBasedDayOfWeek(const QDate& day) {
    // Qt counts Monday 1 to Sunday 7. The modulo turns Sunday's 7 into 0, giving Sunday 1, Monday
    // 2 and so on up to Saturday 7.
    return day.dayOfWeek() % 7 + 1;
}

QString FutureCategory(const QDate& d, const QDate& today, bool later) {
    // This is the Sunday that starts next week. For a Wednesday (4) it is today + 1 + 7 - 4 =
    // today + 4; for a Sunday (1) it is today + 7.
    const QDate nextSunday = today.addDays(1 + 7 - SundayBasedDayOfWeek(today));
    const QDate firstOfMonth(today.year(), today.month(), 1);
    const QDate firstOfNextYear(today.year() + 1, 1, 1);
    if (d < today.addDays(1))
        return QStringLiteral("Today");
    if (d < today.addDays(2))
        return QStringLiteral("Tomorrow");
    if (d < nextSunday)
        return later ? QStringLiteral("Later this week") : QStringLiteral("This Week");
    // The week tests come before the month tests, so a date in next week that also falls in next
    // month is still "Next week".
    if (d < nextSunday.addDays(7))
        return QStringLiteral("Next week");
    if (d < firstOfMonth.addMonths(1))
        return later ? QStringLiteral("Later this Month") : QStringLiteral("This Month");
    if (d < firstOfMonth.addMonths(2))
        return QStringLiteral("Next Month");
    if (d < firstOfNextYear)
        return later ? QStringLiteral("Later this year") : QStringLiteral("This year");
    if (d < firstOfNextYear.addYears(1))
        return QStringLiteral("Next year");
    return QStringLiteral("Later");
}

// Earlier months of this year are "This year"; "Last Year" is exactly the
// previous calendar year.
QString PastCategory(const QDate& d, const QDate& today, bool later) {
    // This is the Sunday of the current week; for a Wednesday (4) it is today - 3.
    const QDate weekStart = today.addDays(1 - SundayBasedDayOfWeek(today));
    const QDate firstOfMonth(today.year(), today.month(), 1);
    const QDate firstOfYear(today.year(), 1, 1);
    // Times within half a second of the reference also come here, and any instant on the
    // reference's own day is "Today".
    if (d >= today)
        return QStringLiteral("Today");
    if (d >= today.addDays(-1))
        return QStringLiteral("Yesterday");
    if (d >= weekStart)
        return later ? QStringLiteral("Earlier this week") : QStringLiteral("This Week");
    if (d >= weekStart.addDays(-7))
        return QStringLiteral("Last Week");
    if (d >= firstOfMonth)
        return later ? QStringLiteral("Earlier this Month") : QStringLiteral("This Month");
    if (d >= firstOfMonth.addMonths(-1))
        return QStringLiteral("Last month");
    if (d >= firstOfYear)
        return later ? QStringLiteral("Earlier this year") : QStringLiteral("This year");
    if (d >= firstOfYear.addYears(-1))
        return QStringLiteral("Last Year");
    return QStringLiteral("Earlier");
}

}  // namespace

int CompareGridTimes(const QDateTime& a, const QDateTime& b) {
    // The difference is in milliseconds. Anything from -499 to 499 gives 0, so two instants 400 ms
    // apart are equal, while 500 ms apart they are not.
    const qint64 diff = a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch();
    if (diff <= -500)
        return -1;
    return diff >= 500 ? 1 : 0;
}

QString GetDateCategory(const QDateTime& date, const QDateTime& reference, bool laterWording) {
    if (!date.isValid() || !reference.isValid())
        return {};
    const QDate day = OnClockOf(date, reference).date();
    const QDate today = reference.date();
    // The choice of side uses the exact instant, but the day comes from the reference's clock. So
    // a time one hour after the reference goes to FutureCategory and still lands on "Today".
    if (CompareGridTimes(date, reference) > 0)
        return FutureCategory(day, today, laterWording);
    return PastCategory(day, today, laterWording);
}

bool SameDateCategory(const QDateTime& a, const QDateTime& b, const QDateTime& reference,
                      bool laterWording) {
    const QString first = GetDateCategory(a, reference, laterWording);
    // An empty first caption (from an invalid date or reference) never matches, so two invalid
    // dates are never in one category.
    return !first.isEmpty() && first == GetDateCategory(b, reference, laterWording);
}
