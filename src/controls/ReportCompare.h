#pragma once
// Comparison of two grid cells by a column, the Shell sort of a view order over
// it, and the order caption of a grouped grid.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <vector>

#include "controls/ReportGridTypes.h"

// What date comparisons of one sort share: the reference time taken when the
// sort starts and whether dates before and after it were seen.
struct ReportSortContext {
    QDateTime reference;
    bool pastSeen = false;
    bool futureSeen = false;
    QLocale locale = QLocale::system();

    // Starts a sort at `now`: the reference moves there, the flags clear.
    void Begin(const QDateTime& now);
    // The later wording ("Later this week") holds once both sides were seen.
    bool LaterWording() const { return pastSeen && futureSeen; }
};

// Reads a date text in the locale's short or long form (date and time, or date
// alone; a year always with four digits). Invalid when it is not such a date,
// including days a month does not have.
QDateTime ReadGridDate(const QString& text, const QLocale& locale);

// Text order of the grid: when both texts share the same text before their first
// digit (case-sensitive), the digit runs there decide by value, of any length;
// otherwise, and on equal numbers, the whole texts compare case-insensitively.
// -1, 0 or 1. It is no strict weak order ('x5' < 'x10' = 'X10' < 'x5').
int CompareGridTexts(const QString& a, const QString& b);

// Compares two cells read with their texts. Without text on either side the
// check values (when either has GIF_CHECK) or the images decide. Otherwise
// `format1` (the format of the first cell's column) picks the date order
// (HDF_DATE) or the text order. In grouping mode two dates of one date category
// are equal. A text that is not a date makes the pair compare byte-wise.
int CompareItems(const CGridItem& cell1, const CGridItem& cell2, uint32_t format1, bool grouping,
                 ReportSortContext& context);

// Shell sort of order[first..last] (gaps n/2 ... 1) by `compare` on the entries'
// data indices; each backward walk runs to `first`, so it ends for any answer
// of `compare`. Equal entries may change their order. A range outside `order`
// sorts nothing.
void ShellSort(std::vector<int>& order, int first, int last, bool ascending,
               const std::function<int(int, int)>& compare);

// "Earliest on Top"/"Latest on Top" for a date grouping column, else "Lowest on
// Top"/"Highest on Top"; the first of each when ascending. No column: the latter pair.
QString GetSortCaption(const GridSubItem* groupColumn, bool ascending);
