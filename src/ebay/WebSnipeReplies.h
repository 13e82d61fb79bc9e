#pragma once
// Readers of the web-snipe service's answers. Every answer is a small tagged
// text: a frame "<adres>...</adres>" with the status number "<id>", the
// service's message "<text>" and, for fetches, a row count "<cnt>"; fetch
// answers add a result table "<table n='res'" of rows "<tr n='row" whose cells
// "<td ... n='x'>" hold the values.
#include <string>
#include <string_view>
#include <vector>

class CAuctionItem;
class CQVArray;
struct WebSnipeRefusedRow;

// Rows of a fetch answer that are refused instead of becoming auctions, and a
// row of a send too long for the request cipher.
constexpr int RC_WEB_ROW_BAD_ITEM_NUMBER = 100101;
constexpr int RC_WEB_ROW_BAD_QUANTITY = 100102;
constexpr int RC_WEB_ROW_BAD_MAX_BID = 100103;
constexpr int RC_WEB_ROW_BAD_LEAD = 100104;
constexpr int RC_WEB_ROW_TOO_LONG = 100105;

// The snipe lead seconds a fetched snipe may carry.
constexpr int kWebSnipeMinLead = 1;
constexpr int kWebSnipeMaxLead = 3600;

// The message of a broken answer.
inline constexpr const char* kWebParserError = "Parser Error";

// The answer to the fetch-snipes request. Each row with a valid item number,
// quantity of at least 1, maximum bid above 0 and a lead within the limits
// becomes a new auction record appended to items (bid type snipe); other rows
// go to refused (when given) with their reason. Returns the service's status
// (0 success), or 205 when the frame, the status, the message or the result
// table is missing or the status is not a number.
int ParseWebSnipeItemsReply(std::string_view reply, std::string& message, CQVArray& items,
                            std::vector<WebSnipeRefusedRow>* refused = nullptr);

// The answer to the send-snipes request: sets each sent row's (CWEBItem)
// error code and text from the answer's "<row%03d>" element. Returns the
// status, or 205 when the frame, the status or the message is missing.
int ParseWebSnipeSendReply(std::string_view reply, std::string& message, CQVArray& rows);

// The answer to the bid-result request of one auction: the status and then
// each row's "n='br'" value become the auction's web-snipe result. Returns
// the status, or 205 when a part is missing or a number is not a number.
int ParseWebSnipeResultReply(std::string_view reply, CAuctionItem& auction);
