/*
 * Holds the fixed column table, built once on first use, and looks rows up by id.
 */
#include "mainwindow/GridColumns.h"

const std::array<GridColumn, kGridColumnCount>& GridColumnTable() {
    // Each row is caption, id, default width, alignment and header image. Ids equal the row index,
    // which FindGridColumn relies on.
    static const std::array<GridColumn, kGridColumnCount> table = {{
        {"Picture", 0, 70, 2, -1},      {"Item #", 1, 100, 0, -1},
        {"Flag", 2, 18, 0, -1},         {"Item Description", 3, 250, 0, -1},
        {"My Bid", 4, 50, 1, -1},       {"High Bid", 5, 60, 1, 84},
        {"Shipping", 6, 60, 1, -1},     {"Bids", 7, 30, 1, -1},
        {"Available", 8, 30, 1, -1},    {"BuyItNow", 9, 60, 1, -1},
        {"PayPal", 10, 18, 0, -1},      {"Time Remaining", 11, 80, 1, -1},
        {"Time to Bid", 12, 80, 1, -1}, {"End Date", 13, 120, 0, -1},
        {"Seller", 14, 120, 0, 84},     {"High Bidder", 15, 120, 0, -1},
        {"Bid Group", 16, 120, 0, -1},  {"Notes", 17, 120, 0, -1},
        {"Total", 18, 60, 1, -1},       {"Location", 19, 120, 0, -1},
        {"Ships to", 20, 120, 0, -1},   {"Item Cost", 21, 60, 1, -1},
        {"eBay Fees", 22, 60, 1, -1},   {"Profit/Loss", 23, 60, 1, -1},
        {"Snipe id", 24, 60, 0, -1},    {"Time added", 25, 80, 0, -1},
        {"Sold", 26, 30, 1, -1},        {"Start Price", 27, 30, 1, -1},
        {"Watchers", 28, 30, 1, -1},    {"Total Qty", 29, 30, 1, -1},
    }};
    return table;
}

const GridColumn* FindGridColumn(int id) {
    // Out-of-range ids give null, so callers check before reading a row.
    if (id < 0 || id >= kGridColumnCount)
        return nullptr;
    return &GridColumnTable()[id];
}
