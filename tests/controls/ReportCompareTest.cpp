// Cell comparison, the Shell sort over it, the order caption and the date
// categories of a grouped grid, without a display.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <random>
#include <string>
#include <vector>

#include "controls/ReportCompare.h"
#include "controls/ReportDateCategory.h"

namespace {

// Grid dates are read as month/day/year in this locale.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// A real zone makes the March and November clock changes apply to these times.
QDateTime NewYork(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone("America/New_York"));
}

CGridItem TextCell(const QString& text) {
    CGridItem cell;
    cell.mask = GIF_TEXT;
    cell.text = text;
    return cell;
}

CGridItem CheckCell(uint32_t mask, int check, int image = -1) {
    CGridItem cell;
    cell.mask = mask;
    cell.check = check;
    cell.image = image;
    return cell;
}

// Begin sets the reference and clears pastSeen and futureSeen, as the later re-Begin check shows.
ReportSortContext UsContext(const QDateTime& reference) {
    ReportSortContext context;
    context.locale = kUs;
    context.Begin(reference);
    return context;
}

// Numbers are compared by value only when the texts before them match exactly, case included.
// Otherwise the whole texts compare ignoring case. So "x10" against "X5" compares '1' with '5',
// and leading zeros do not change a value. Values past 64 bits and 500 digits still compare
// correctly.
TEST(ReportCompare, TextsCompareNumbersByValueOnlyBehindEqualPrefixes) {
    const QString nines = "n" + QString(500, u'9');
    const QString tenPower = "n1" + QString(500, u'0');
    struct Case {
        QString a, b;
        int expected;
    } cases[] = {
        {"Lot 2", "Lot 10", -1},
        {"Lot 10", "Lot 10b", -1},
        {"Lot 2", "Lot 10b", -1},
        {"Item 9", "Item 10", -1},
        {"abc", "ABC", 0},
        {"x5", "X5", 0},
        {"item 10", "Item 10", 0},
        {"A9", "B10", -1},
        {"x10", "X5", -1},  // prefixes differ: whole texts, '1' before '5'
        {"Lot 0009", "Lot 10", -1},  // leading zeros do not make a number longer
        {"Lot ", "Lot 5", -1},  // no digits counts as 0
        {"Item 99999999999999999999", "Item 100000000000000000000", -1},
        {"Item 18446744073709551617", "Item 18446744073709551616", 1},
        {nines, tenPower, -1},
        {nines, nines, 0},
        {nines + "x", nines, 1},
        {QString::fromUtf8("פריט 2"), QString::fromUtf8("פריט 10"), -1},
        {QString(10000, u'a') + "2", QString(10000, u'a') + "10", -1},
        {QString(10000, u'a') + "2", QString(10000, u'A') + "10", 1},  // prefixes differ in case
        {"", "", 0},
        {"", "a", -1},
    };
    // Each pair is checked both ways, so the order must be antisymmetric.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.left(40).toStdString() + " | " + c.b.left(40).toStdString());
        EXPECT_EQ(CompareGridTexts(c.a, c.b), c.expected);
        EXPECT_EQ(CompareGridTexts(c.b, c.a), -c.expected);
    }
}

// Without text, check state decides first: no check box sorts before a ticked one, and equal
// checks are equal whatever the images. Image-only cells compare by image index.
TEST(ReportCompare, CellsWithoutTextCompareChecksThenImages) {
    ReportSortContext context = UsContext(NewYork(2025, 6, 15, 12));
    struct Case {
        CGridItem a, b;
        int expected;
    } cases[] = {
        {CheckCell(0, -1), CheckCell(GIF_CHECK, 1), -1},  // no check box before a ticked one
        {CheckCell(GIF_CHECK, 0), CheckCell(GIF_CHECK, 1), -1},
        {CheckCell(GIF_CHECK, 2, 9), CheckCell(GIF_CHECK, 2, 1), 0},  // checks decide, not images
        {CheckCell(GIF_IMAGE, -1, 3), CheckCell(GIF_IMAGE, -1, 2), 1},
        {CheckCell(GIF_CHECK, 1), TextCell("a"), -1},  // one text: "" against "a"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareItems(c.a, c.b, 0, false, context), c.expected);
        EXPECT_EQ(CompareItems(c.b, c.a, 0, false, context), -c.expected);
    }
}

// With HDF_DATE, two readable texts compare as times, and a date alone means midnight. If either
// side is unreadable the pair compares case-sensitively by bytes. So "abc" sorts after "ABC", and
// "2/31/2025" sorts before "3/1/2025" because '2' < '3'.
TEST(ReportCompare, DateColumnsCompareAsDatesOrBytewise) {
    ReportSortContext context = UsContext(NewYork(2025, 6, 15, 12));
    struct Case {
        QString a, b;
        int expected;
    } cases[] = {
        {"6/15/2025 8:00 AM", "6/14/2025 8:00 PM", 1},
        {"6/14/2025", "6/14/2025 12:00 AM", 0},
        {"10/1/2024", "9/30/2025", -1},  // a text order would put '9' last
        {"2/31/2025", "3/1/2025", -1},  // no such day: bytes, not 3 March
        {"2025-02-31", "6/14/2025", -1},
        {"abc", "ABC", 1},  // bytes are case-sensitive
        {"", "6/14/2025", -1},
        {"", "", 0},
        {"6/15/25", "1/1/1930", 1},  // a two-digit year is no date at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toStdString() + " | " + c.b.toStdString());
        EXPECT_EQ(CompareItems(TextCell(c.a), TextCell(c.b), HDF_DATE, false, context), c.expected);
        EXPECT_EQ(CompareItems(TextCell(c.b), TextCell(c.a), HDF_DATE, false, context), -c.expected);
    }
}

// A comparison of two readable dates sets pastSeen or futureSeen for a side before or after the
// reference, and LaterWording follows futureSeen. 6/11 at noon equals the reference, so only the
// past is seen.
TEST(ReportCompare, DateComparisonNotesDatesOnEitherSideOfTheReference) {
    ReportSortContext context = UsContext(NewYork(2025, 6, 11, 12));
    CompareItems(TextCell("6/10/2025"), TextCell("6/11/2025 12:00 PM"), HDF_DATE, false, context);
    EXPECT_TRUE(context.pastSeen);
    EXPECT_FALSE(context.futureSeen);
    EXPECT_FALSE(context.LaterWording());
    CompareItems(TextCell("2/31/2025"), TextCell("6/20/2025"), HDF_DATE, false, context);
    EXPECT_FALSE(context.futureSeen);  // a pair with an unreadable date is no date pair
    // 6/12 is after the 6/11 reference, which sets futureSeen.
    CompareItems(TextCell("6/12/2025"), TextCell("6/9/2025"), HDF_DATE, false, context);
    EXPECT_TRUE(context.LaterWording());
    context.Begin(NewYork(2025, 6, 12));
    EXPECT_FALSE(context.pastSeen || context.futureSeen);
}

// With grouping, two dates in one category compare as 0, different categories compare by time, and
// unreadable texts are never grouped. Without grouping, 3 PM against 6 PM is -1.
TEST(ReportCompare, GroupingTreatsOneDateCategoryAsEqual) {
    ReportSortContext context = UsContext(NewYork(2025, 6, 11, 12));
    const auto grouped = [&](const char* a, const char* b) {
        return CompareItems(TextCell(a), TextCell(b), HDF_DATE, true, context);
    };
    EXPECT_EQ(grouped("6/11/2025 3:00 PM", "6/11/2025 6:00 PM"), 0);  // both "Today"
    EXPECT_EQ(grouped("6/18/2025 9:00 AM", "6/20/2025"), 0);          // both "Next week"
    EXPECT_EQ(grouped("6/12/2025", "6/13/2025"), -1);                 // "Tomorrow", "This Week"
    EXPECT_EQ(grouped("2/31/2025", "2/31/2025 1:00 AM"), -1);         // never one category
    EXPECT_EQ(CompareItems(TextCell("6/11/2025 3:00 PM"), TextCell("6/11/2025 6:00 PM"), HDF_DATE,
                           false, context),
              -1);
}

// ShellSort orders indices over the inclusive range from lo to hi, ascending or descending,
// through the given comparison. The input is reversed and then shuffled with a fixed seed, so
// failures repeat.
TEST(ReportCompare, ShellSortOrdersARangeAndEndsOnAnInconsistentOrder) {
    std::vector<QString> texts;
    for (int i = 1; i <= 300; ++i)
        texts.push_back(QString("Lot %1").arg(i));
    std::vector<int> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(order.size() - 1 - i);
    std::mt19937 random(36);
    for (size_t i = order.size() - 1; i > 0; --i)
        std::swap(order[i], order[random() % (i + 1)]);
    const auto byText = [&](int a, int b) { return CompareGridTexts(texts[a], texts[b]); };

    // "Lot 1" to "Lot 300" sit at indices 0 to 299, so ascending order puts index i at position i.
    ShellSort(order, 0, 299, true, byText);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(order[i], i);
    ShellSort(order, 0, 299, false, byText);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(order[i], 299 - i);
    // After the descending pass, positions 10 to 19 hold 289 down to 280. Sorting only them gives
    // 280 to 289, while positions 9 and 20 keep 290 and 279.
    ShellSort(order, 10, 19, true, byText);  // only the range moves
    EXPECT_EQ(order[9], 290);
    EXPECT_EQ(order[10], 280);
    EXPECT_EQ(order[19], 289);
    EXPECT_EQ(order[20], 279);

    const std::vector<int> before = order;
    // A low end of -1, a high end past 299, and lo greater than hi each leave the order unchanged.
    ShellSort(order, -1, 5, true, byText);
    ShellSort(order, 5, 300, true, byText);
    ShellSort(order, 7, 6, true, byText);
    EXPECT_EQ(order, before);

    // 'x5' < 'x10' = 'X10' < 'x5': a cycle that would send an ordering-based sort
    // out of bounds. The sort must end with every entry still there once.
    const QString kinds[] = {"x5", "x10", "X10", "X5", "x5b", "X9"};
    std::vector<QString> mixed;
    for (int i = 0; i < 1000; ++i)
        mixed.push_back(kinds[random() % 6]);
    std::vector<int> view(mixed.size());
    for (size_t i = 0; i < view.size(); ++i)
        view[i] = static_cast<int>(i);
    ShellSort(view, 0, 999, true, [&](int a, int b) { return CompareGridTexts(mixed[a], mixed[b]); });
    // The check is that the result is still a permutation: every index 0 to 999 appears exactly
    // once.
    std::vector<int> sorted = view;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(sorted[i], i);
}

// Date columns get Earliest or Latest and other columns Lowest or Highest. A null column falls
// back to Lowest.
TEST(ReportCompare, SortCaptionFollowsTheGroupingColumn) {
    GridSubItem date;
    date.format = HDF_DATE | HDF_STRING;
    GridSubItem text;
    text.format = HDF_STRING;
    EXPECT_EQ(GetSortCaption(&date, true), "Earliest on Top");
    EXPECT_EQ(GetSortCaption(&date, false), "Latest on Top");
    EXPECT_EQ(GetSortCaption(&text, true), "Lowest on Top");
    EXPECT_EQ(GetSortCaption(&text, false), "Highest on Top");
    EXPECT_EQ(GetSortCaption(nullptr, true), "Lowest on Top");
}

// Weeks start on Sunday. With a Sunday reference, the Friday before is already "Last Week". The
// later flag picks the "Earlier" or "Later" wordings for week, month and year.
TEST(ReportDateCategory, CaptionsRelativeToTheReference) {
    const QDateTime sunday = NewYork(2025, 6, 15, 12);
    const QDateTime wednesday = NewYork(2025, 6, 11, 12);
    const QDateTime saturday = NewYork(2025, 6, 14, 12);
    const QDateTime january = NewYork(2025, 1, 15, 12);
    // The UTC case is 02:00 on 6/15, which is 22:00 on 6/14 in New York at UTC-4, so it is
    // "Yesterday". An invalid date gets an empty caption.
    struct Case {
        QDateTime reference, date;
        bool later;
        const char* expected;
    } cases[] = {
        {sunday, NewYork(2025, 6, 15, 8), false, "Today"},
        {sunday, NewYork(2025, 6, 14, 20), false, "Yesterday"},
        {sunday, NewYork(2025, 6, 13, 23, 59), false, "Last Week"},  // a Sunday starts the week
        {sunday, NewYork(2025, 6, 10), false, "Last Week"},
        {sunday, NewYork(2025, 6, 8), false, "Last Week"},
        {sunday, NewYork(2025, 6, 3), false, "This Month"},
        {sunday, NewYork(2025, 6, 3), true, "Earlier this Month"},
        {sunday, NewYork(2025, 5, 20), false, "Last month"},
        {sunday, NewYork(2025, 2, 10), false, "This year"},
        {sunday, NewYork(2025, 2, 10), true, "Earlier this year"},
        {sunday, NewYork(2025, 1, 1), false, "This year"},
        {sunday, NewYork(2024, 12, 31, 23, 59), false, "Last Year"},
        {sunday, NewYork(2024, 3, 1), false, "Last Year"},
        {sunday, NewYork(2023, 12, 31), false, "Earlier"},
        {wednesday, wednesday, false, "Today"},
        {wednesday, wednesday.addMSecs(400), false, "Today"},
        {wednesday, NewYork(2025, 6, 11, 15), false, "Today"},
        {wednesday, NewYork(2025, 6, 12), false, "Tomorrow"},
        {wednesday, NewYork(2025, 6, 13), false, "This Week"},
        {wednesday, NewYork(2025, 6, 13), true, "Later this week"},
        {wednesday, NewYork(2025, 6, 9), false, "This Week"},
        {wednesday, NewYork(2025, 6, 9), true, "Earlier this week"},
        {wednesday, NewYork(2025, 6, 15), false, "Next week"},
        {wednesday, NewYork(2025, 6, 21, 23), false, "Next week"},
        {wednesday, NewYork(2025, 6, 25), false, "This Month"},
        {wednesday, NewYork(2025, 6, 25), true, "Later this Month"},
        {wednesday, NewYork(2025, 7, 10), false, "Next Month"},
        {wednesday, NewYork(2025, 12, 1), false, "This year"},
        {wednesday, NewYork(2025, 12, 1), true, "Later this year"},
        {wednesday, NewYork(2026, 3, 1), false, "Next year"},
        {wednesday, NewYork(2027, 1, 2), false, "Later"},
        {saturday, NewYork(2025, 6, 15, 10), false, "Tomorrow"},
        {saturday, NewYork(2025, 6, 16), false, "Next week"},  // no "This Week" after tomorrow
        {january, NewYork(2024, 12, 20), false, "Last month"},
        {january, NewYork(2024, 6, 1), false, "Last Year"},
        {january, NewYork(2024, 1, 1), false, "Last Year"},
        {january, NewYork(2023, 12, 31, 23, 59), false, "Earlier"},
        {january, NewYork(2023, 6, 1), false, "Earlier"},
        {NewYork(2025, 12, 10, 12), NewYork(2026, 1, 20), false, "Next Month"},
        {NewYork(2025, 11, 10, 12), NewYork(2025, 12, 20), false, "Next Month"},
        {NewYork(2025, 11, 10, 12), NewYork(2026, 1, 3), false, "Next year"},
        // Days with a clock change are still whole days.
        {NewYork(2025, 3, 9, 12), NewYork(2025, 3, 8, 23, 30), false, "Yesterday"},
        {NewYork(2025, 3, 9, 12), NewYork(2025, 3, 9, 0, 30), false, "Today"},
        {NewYork(2025, 3, 9, 12), NewYork(2025, 3, 10, 0, 30), false, "Tomorrow"},
        {NewYork(2025, 11, 2, 12), NewYork(2025, 11, 2, 23, 30), false, "Today"},
        {NewYork(2025, 11, 2, 12), NewYork(2025, 11, 3, 0, 30), false, "Tomorrow"},
        {NewYork(2025, 11, 2, 12), NewYork(2025, 11, 1, 23, 30), false, "Yesterday"},
        // A date from another zone falls on the reference's calendar.
        {sunday, QDateTime(QDate(2025, 6, 15), QTime(2, 0), Qt::UTC), false, "Yesterday"},
        {sunday, QDateTime(), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference.toString(Qt::ISODate).toStdString() + " / " +
                     c.date.toString(Qt::ISODateWithMs).toStdString());
        // A Saturday reference has no later days in its week, so the next day after tomorrow is
        // already "Next week".
        EXPECT_EQ(GetDateCategory(c.date, c.reference, c.later), QString(c.expected));
    }
}

TEST(ReportDateCategory, UnreadableDatesNeverShareACategory) {
    const QDateTime reference = NewYork(2025, 6, 15, 12);
    // Impossible days, the ISO form, blank text and two-digit years all read as invalid.
    for (const char* text : {"2025-02-31", "2/31/2025", "", "   ", "6/15/25"})
        EXPECT_FALSE(ReadGridDate(text, kUs).isValid()) << text;
    // Both the short and the long US form read as midnight on that day.
    EXPECT_EQ(ReadGridDate("6/15/2025", kUs), QDateTime(QDate(2025, 6, 15), QTime(0, 0)));
    EXPECT_EQ(ReadGridDate("Sunday, June 15, 2025", kUs), QDateTime(QDate(2025, 6, 15), QTime(0, 0)));
    // Two invalid dates never share a category, while two readable times on the reference day do.
    EXPECT_FALSE(SameDateCategory(QDateTime(), QDateTime(), reference, false));
    EXPECT_TRUE(SameDateCategory(NewYork(2025, 6, 15, 1), NewYork(2025, 6, 15, 11), reference, false));
    EXPECT_FALSE(SameDateCategory(NewYork(2025, 6, 15, 1), NewYork(2025, 6, 14, 11), reference, false));
}

}  // namespace
