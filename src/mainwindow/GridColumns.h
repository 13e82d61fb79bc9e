#pragma once
// The auction grid's column table: the 30 columns it can show, fixed in the
// program. A column's id is also the kind of its cell content.
#include <array>

struct GridColumn {
    const char* caption;
    int id;
    int width;  // default width in pixels
    int align;  // 0 left, 1 right, 2 centre
    int image;  // header image, -1 none
};

enum GridColumnId : int {
    COL_PICTURE = 0,
    COL_ITEM_NUMBER = 1,
    COL_FLAG = 2,
    COL_DESCRIPTION = 3,
    COL_MY_BID = 4,
    COL_HIGH_BID = 5,
    COL_SHIPPING = 6,
    COL_BIDS = 7,
    COL_AVAILABLE = 8,
    COL_BUY_IT_NOW = 9,
    COL_PAYPAL = 10,
    COL_TIME_REMAINING = 11,
    COL_TIME_TO_BID = 12,
    COL_END_DATE = 13,
    COL_SELLER = 14,
    COL_HIGH_BIDDER = 15,
    COL_BID_GROUP = 16,
    COL_NOTES = 17,
    COL_TOTAL = 18,
    COL_LOCATION = 19,
    COL_SHIPS_TO = 20,
    COL_ITEM_COST = 21,
    COL_EBAY_FEES = 22,
    COL_PROFIT = 23,
    COL_SNIPE_ID = 24,
    COL_TIME_ADDED = 25,
    COL_SOLD = 26,
    COL_START_PRICE = 27,
    COL_WATCHERS = 28,
    COL_TOTAL_QTY = 29,
};

constexpr int kGridColumnCount = 30;

// The table, in table order (row n is column id n).
const std::array<GridColumn, kGridColumnCount>& GridColumnTable();
// The row of an id; null outside 0-29.
const GridColumn* FindGridColumn(int id);
