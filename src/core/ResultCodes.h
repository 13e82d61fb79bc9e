#pragma once
// Result codes of every operation on an auction (program-wide ints, stored on
// the auction record and written to the event log with their sentences).
//   0            success
//   201-290      system, parser, page and sign-in states
//   410-490      failures of the prepare-bid step; 510-590 the same failures of the bid (code - 400 + 500)
//   500          bid succeeded; 560-564 bid outcomes
//   7001-7999    transfer failures (7000 + the HTTP library's code)
//   100003, 100005, 500001  replies of the web-snipe service
enum ResultCode : int {
    RC_OK = 0,
    RC_SYSTEM_ERROR = 201,  // 201-203, 206, 207, 209, 211, 212: "System determine error"
    RC_SYSTEM_ERROR_202 = 202,
    RC_SYSTEM_ERROR_203 = 203,
    RC_PARSER_ERROR_204 = 204,  // 204, 205: "Parser error"
    RC_MARKER_MISSING = 205,
    RC_SYSTEM_ERROR_206 = 206,
    RC_SYSTEM_ERROR_207 = 207,
    RC_LOGIN_FAILED = 208,
    RC_SYSTEM_ERROR_209 = 209,
    RC_SYSTEM_ERROR_211 = 211,
    RC_SYSTEM_ERROR_212 = 212,
    RC_GROUP_LIMIT_REACHED = 216,
    RC_WON = 217,
    RC_OUTBID = 218,
    RC_PAGE_NOT_RESPONDING = 219,
    RC_ITEM_NUMBER_INCORRECT = 220,
    RC_CONDITION_NOT_MET = 259,
    RC_LOGIN_CAPTCHA = 260,
    RC_BID_HISTORY_LOGIN = 261,
    RC_LIVE_AUCTION = 262,
    RC_CONNECTION_ERROR = 263,
    RC_MATURE_AUDIENCE = 265,
    RC_BID_HISTORY_PARSER = 266,
    RC_IDENTITY_ASSURANCE = 268,
    RC_EBAY_TECHNICAL = 269,
    RC_ENDED_EARLY = 270,
    RC_LEGAL_BLOCK = 275,
    RC_BID_HISTORY_CAPTCHA = 279,
    RC_HIGH_BIDDER_UNKNOWN = 282,
    RC_LOGIN_PIN = 285,
    RC_RESET_PASSWORD = 286,
    RC_LOGIN_CONFIRM_ACCOUNT = 288,

    // Prepare-bid step failures; the bid's own are these + 100.
    RC_PREPARE_BELOW_MINIMUM = 410,
    RC_PREPARE_ABOVE_BUY_IT_NOW = 411,
    RC_PREPARE_BAD_QUANTITY = 420,
    RC_PREPARE_ENDED = 430,
    RC_PREPARE_PRE_APPROVAL = 440,
    RC_PREPARE_BLOCKED = 441,
    RC_PREPARE_NO_SHIPPING = 442,
    RC_PREPARE_LOGIN = 443,
    RC_PREPARE_ATTENTION = 444,
    RC_PREPARE_NO_PAYPAL = 445,
    RC_PREPARE_BUYER_REQUIREMENTS = 446,
    RC_PREPARE_PARENTAL = 447,
    RC_PREPARE_IMMEDIATE_PAYMENT = 448,
    RC_PREPARE_ACTIVITY_LIMIT = 449,
    RC_PREPARE_TECHNICAL = 450,
    RC_PREPARE_SELLER_REFUSES = 451,
    RC_PREPARE_CONFIRM_ACCOUNT = 452,
    RC_PREPARE_INVALID_ITEM = 453,
    RC_PREPARE_SECRET_QUESTIONS = 454,
    RC_PREPARE_LISTING_ERROR = 455,
    RC_PREPARE_NOT_AVAILABLE = 456,
    RC_PREPARE_UNRECOGNIZED = 480,
    RC_PREPARE_POSSIBLE_LOGIN = 490,

    RC_BID_SUCCEEDED = 500,
    RC_BID_BELOW_MINIMUM = 510,
    RC_BID_ABOVE_BUY_IT_NOW = 511,
    RC_BID_ENDED = 530,
    RC_BID_LOGIN = 543,
    RC_BID_OUTBID = 560,
    RC_BID_BAD_CREDENTIALS = 561,
    RC_BID_NOT_WON = 563,
    RC_BID_RESERVE_NOT_MET = 564,
    RC_BID_UNRECOGNIZED = 580,
    RC_BID_POSSIBLE_LOGIN = 590,
    // eBay answered the bid with a server error (HTTP 5xx): the bid may or may
    // not have been taken; the next refresh of the item tells.
    RC_BID_SERVER_ERROR = 595,

    RC_TRANSFER_BASE = 7000,  // 7001-7999: 7000 + the HTTP library's code

    RC_WEB_BAD_CREDENTIALS = 100003,
    RC_WEB_COMMUNICATION = 100005,
    RC_WEB_DATABASE = 500001,
};

// The prepare-bid step's code for the same condition in the bid's range, and back.
constexpr int BidCodeOfPrepare(int prepareCode) {
    return prepareCode - 400 + 500;
}
constexpr bool IsTransferFailure(int code) {
    return code > 7000 && code < 8000;
}
