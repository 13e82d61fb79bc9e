/*
 * Compares grid cells for sorting and grouping. CompareItems sends cells without text to their
 * check or image values, cells in a date column to CompareDates, and all other cells to
 * CompareGridTexts, which splits each text at its first digit run. Date comparisons read both
 * texts with ReadGridDate in the context's locale. While the context holds a reference time, they
 * also record in it whether dates fell before or after that time, and that later picks the date
 * category wording. Begin resets the reference and those flags for one sort; ShellSort reorders a
 * view order by any such comparison.
 */
#include "controls/ReportCompare.h"

#include <algorithm>

#include "controls/ReportDateCategory.h"

namespace {

// QString::compare may return any negative or positive number, so its results pass through here to
// become -1, 0 or 1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A date pattern with a two-digit year widened to four digits, so that "25"
// is never read as 1925.
QString WithFullYear(QString pattern) {
    // Widens only when no four-digit year is present, so "dd.MM.yy" becomes "dd.MM.yyyy". A
    // pattern that already has "yyyy" is left alone, because replacing "yy" inside it would give
    // "yyyyyyyy".
    if (!pattern.contains(QStringLiteral("yyyy")))
        pattern.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return pattern;
}

// The text before the first digit and the digit run that starts there.
struct NumberedText {
    QStringView prefix;
    QStringView digits;
    bool hasDigit = false;
};

// For example, "Item 007b" gives prefix "Item ", digits "7" and hasDigit true, while "abc" gives
// prefix "abc", empty digits and hasDigit false.
NumberedText SplitAtNumber(const QString& text) {
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && !IsAsciiDigit(text[first]))
        ++first;
    NumberedText parts;
    parts.prefix = QStringView(text).left(first);
    parts.hasDigit = first < size;
    qsizetype end = first;
    while (end < size && IsAsciiDigit(text[end]))
        ++end;
    // Leading zeros are dropped so that "007" and "7" compare equal by length. A run of only zeros
    // becomes empty and so is the smallest run.
    while (first < end && text[first] == u'0')
        ++first;
    parts.digits = QStringView(text).mid(first, end - first);
    return parts;
}

// Two digit runs without leading zeros: the longer is larger, else digit by digit.
int CompareDigitRuns(QStringView a, QStringView b) {
    // Runs of equal length can be ordered by a plain code-unit compare ("123" < "129"). Different
    // lengths decide by length alone, so "99" < "100".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return Sign(a.compare(b, Qt::CaseSensitive));
}

int CompareValues(int a, int b) {
    return (a > b) - (a < b);
}

// The grouping check comes before the validity check, but SameDateCategory needs both dates valid,
// so an unreadable text still reaches the text compare below.
int CompareDates(const QString& text1, const QString& text2, bool grouping, ReportSortContext& context) {
    const QDateTime date1 = ReadGridDate(text1, context.locale);
    const QDateTime date2 = ReadGridDate(text2, context.locale);
    if (grouping && SameDateCategory(date1, date2, context.reference, context.LaterWording()))
        return 0;
    // A text that is not a date is compared case-sensitively as text against anything, including a
    // valid date.
    if (!date1.isValid() || !date2.isValid())
        return Sign(text1.compare(text2, Qt::CaseSensitive));
    // Each date is placed against the reference so that LaterWording turns on once both past and
    // future dates have been met. Without a reference this step is skipped.
    for (const QDateTime& date : {date1, date2}) {
        if (!context.reference.isValid())
            break;
        const int side = CompareGridTimes(date, context.reference);
        context.pastSeen = context.pastSeen || side < 0;
        context.futureSeen = context.futureSeen || side > 0;
    }
    return CompareGridTimes(date1, date2);
}

}  // namespace

void ReportSortContext::Begin(const QDateTime& now) {
    reference = now;
    pastSeen = false;
    futureSeen = false;
}

QDateTime ReadGridDate(const QString& text, const QLocale& locale) {
    if (text.trimmed().isEmpty())
        return {};
    // The short form is tried before the long one, and in each, date-and-time before date alone. A
    // date alone becomes the start of that day in local time.
    for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QDateTime read = locale.toDateTime(text, WithFullYear(locale.dateTimeFormat(type)));
        if (read.isValid())
            return read;
        const QDate day = locale.toDate(text, WithFullYear(locale.dateFormat(type)));
        if (day.isValid())
            return day.startOfDay();
    }
    return {};
}

int CompareGridTexts(const QString& a, const QString& b) {
    const NumberedText first = SplitAtNumber(a);
    const NumberedText second = SplitAtNumber(b);
    // The digit rule applies only when at least one side has a digit and the prefixes match
    // exactly, case included. "File2" against "File10" gives 2 < 10. "file2" against "File10"
    // falls to the case-insensitive compare, where '2' > '1' makes it larger.
    if ((first.hasDigit || second.hasDigit) && first.prefix == second.prefix) {
        const int byNumber = CompareDigitRuns(first.digits, second.digits);
        if (byNumber != 0)
            return byNumber;
    }
    return Sign(a.compare(b, Qt::CaseInsensitive));
}

int CompareItems(const CGridItem& cell1, const CGridItem& cell2, uint32_t format1, bool grouping,
                 ReportSortContext& context) {
    const bool text1 = (cell1.mask & GIF_TEXT) != 0;
    const bool text2 = (cell2.mask & GIF_TEXT) != 0;
    // When neither cell has text, a check on either side makes the check values decide; otherwise
    // the image indices decide.
    if (!text1 && !text2) {
        if ((cell1.mask | cell2.mask) & GIF_CHECK)
            return CompareValues(cell1.check, cell2.check);
        return CompareValues(cell1.image, cell2.image);
    }
    // A cell without GIF_TEXT counts as an empty text, so it sorts against texts as "".
    const QString first = text1 ? cell1.text : QString();
    const QString second = text2 ? cell2.text : QString();
    // Only the first cell's column format is consulted.
    if (format1 & HDF_DATE)
        return CompareDates(first, second, grouping, context);
    return CompareGridTexts(first, second);
}

void ShellSort(std::vector<int>& order, int first, int last, bool ascending,
               const std::function<int(int, int)>& compare) {
    // An empty or reversed range, or one reaching past the end, returns at once.
    if (first < 0 || last < first || static_cast<size_t>(last) >= order.size())
        return;
    const int count = last - first + 1;
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = first + gap; i <= last; ++i) {
            for (int j = i - gap; j >= first; j -= gap) {
                const int answer = compare(order[j], order[j + gap]);
                // Ascending swaps when the earlier entry compares greater, descending when it
                // compares smaller; entries that compare equal are never swapped.
                if (ascending ? answer > 0 : answer < 0)
                    std::swap(order[j], order[j + gap]);
            }
        }
    }
}

QString GetSortCaption(const GridSubItem* groupColumn, bool ascending) {
    if (groupColumn && (groupColumn->format & HDF_DATE))
        return ascending ? QStringLiteral("Earliest on Top") : QStringLiteral("Latest on Top");
    return ascending ? QStringLiteral("Lowest on Top") : QStringLiteral("Highest on Top");
}
