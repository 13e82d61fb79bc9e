#pragma once
// The vocabulary of work the engine hands to its workers: request types, their
// priorities (lower is served first) and the type sets the queue and workers test.
enum RequestType : int {
    GET_DATETIME = 701,
    GET_REFRESH_ITEM = 702,
    ADD_ITEM = 703,
    GET_ITEM_IMAGE = 707,
    EBAY_SIGN_IN = 712,
    BID_ITEM = 713,
    DELETE_ITEM = 717,
    GET_URL_TO_FILE = 718,
    DOWNLOAD_FILE = 719,
    GET_URL_WITH_PROXY = 721,
    BUY_IT_NOW_ITEM = 722,
    EBAY_DIRECT_SIGN_IN = 723,
    REFRESH_AFTER_BID = 725,
    DELETE_BLOCKED_SELLER_ITEM = 726,
    PRE_BID = 727,
    GET_CURRENCY_RATES = 728,
    REFRESH_ENDED_ITEM = 731,
    WEB_GET_ITEMS = 734,
    WEB_SEND_ITEMS = 735,
    CALL_OBJECT = 737,
    SAVE_FAVORITES = 738,
    SAVE_SETTINGS = 739,
    RESORT_GRID = 742,
    ADD_WATCH_LIST = 743,
    GET_WEB_BID_RESULT = 744,
    EBAY_SIGN_IN_TEST = 745,
    // A read of eBay's official time page at a chosen tick, for its Date
    // header alone: it narrows where eBay's second boundary falls.
    EBAY_TIME_PROBE = 746,
};

enum RequestPriority : int {
    PRIORITY_CLOCK = 10,
    PRIORITY_BID = 15,
    PRIORITY_PREPARE_BID = 20,
    PRIORITY_DELETE = 20,
    PRIORITY_SIGNIN_CHECK = 30,
    PRIORITY_CONDITION_CHECK = 40,
    PRIORITY_REFRESH_BEFORE_BID = 44,
    PRIORITY_REFRESH_ENDING_SOON = 46,
    PRIORITY_REFRESH_AFTER_BID = 55,
    PRIORITY_WEB_BID_RESULT = 55,
    PRIORITY_REFRESH = 60,
    PRIORITY_RESORT = 65,
    PRIORITY_PICTURE = 70,
    PRIORITY_WATCH_LIST = 80,
    PRIORITY_SAVE = 90,
};

// Creator tags written into the request's log entries.
constexpr int SOURCE_AUCTIONS = 0;
constexpr int SOURCE_ENGINE = 1;
constexpr int SOURCE_WATCH_LIST = 0x80;
constexpr int SOURCE_REFRESH_ON_START = 256;
constexpr int SOURCE_BLOCKED_SELLER = 0x20000;
constexpr int SOURCE_TAKEN = static_cast<int>(0x80000000u);

// Request option: queue directly, do not drip-feed.
constexpr int REQOPT_QUEUE_DIRECT = 0x1;

// Bid and prepare-bid: also wake the bid-only worker, the only types it takes.
constexpr bool IsBidWorkerType(int type) {
    return type == BID_ITEM || type == PRE_BID;
}

// Requests that leave at a tick of their own: held by a bid-only worker until then.
constexpr bool IsTimedType(int type) {
    return type == BID_ITEM || type == EBAY_TIME_PROBE;
}

constexpr bool IsSignInActivityType(int type) {
    return type == EBAY_SIGN_IN || type == BID_ITEM || type == BUY_IT_NOW_ITEM ||
           type == EBAY_DIRECT_SIGN_IN || type == PRE_BID || type == EBAY_SIGN_IN_TEST;
}

constexpr bool IsRefreshType(int type) {
    return type == GET_REFRESH_ITEM || type == ADD_ITEM || type == REFRESH_AFTER_BID ||
           type == REFRESH_ENDED_ITEM;
}

// At most two per worker in any 5000 ms.
constexpr bool IsThrottledType(int type) {
    return type == GET_REFRESH_ITEM || type == ADD_ITEM || type == GET_ITEM_IMAGE;
}

constexpr bool IsDeleteType(int type) {
    return type == DELETE_ITEM || type == DELETE_BLOCKED_SELLER_ITEM;
}

constexpr bool IsBidOrBuyType(int type) {
    return type == BID_ITEM || type == BUY_IT_NOW_ITEM || type == PRE_BID;
}

// Types whose object is an auction record.
constexpr bool IsAuctionType(int type) {
    switch (type) {
        case GET_REFRESH_ITEM:
        case ADD_ITEM:
        case GET_ITEM_IMAGE:
        case BID_ITEM:
        case DELETE_ITEM:
        case BUY_IT_NOW_ITEM:
        case REFRESH_AFTER_BID:
        case DELETE_BLOCKED_SELLER_ITEM:
        case PRE_BID:
        case REFRESH_ENDED_ITEM:
        case ADD_WATCH_LIST:
        case GET_WEB_BID_RESULT:
            return true;
        default:
            return false;
    }
}

// Types the worker runs without the executor.
constexpr bool IsWorkerOnlyType(int type) {
    return type == SAVE_FAVORITES || type == SAVE_SETTINGS || type == RESORT_GRID || IsDeleteType(type);
}
