#pragma once
// The web-snipe synchronisation: one row of the list the synchronisation
// window builds when it compares the program's snipes with the service's,
// and the record the fetch and send requests work on.
#include <string>
#include <vector>

#include "core/FixedText.h"
#include "core/Object.h"
#include "core/QVArray.h"
#include "core/Time.h"

// What the synchronisation does with a row.
enum WebSyncAction : int {
    WEB_ACTION_NONE = 0,
    WEB_ACTION_SEND = 1,            // "QV -> Web"
    WEB_ACTION_CANCEL_PENDING = 2,  // "Web Cancel pending"
    WEB_ACTION_TAKE = 3,            // "Web -> QV"
    WEB_ACTION_NO_CHANGE = 5,       // "No change"
    WEB_ACTION_LIMITED = 6,         // "Web limited auction"
};

// The four bid values of a row, in the order the service's send format names
// them: s (set by the synchronisation), q quantity, p maximum bid in cents,
// t snipe lead seconds.
enum WebBidValue : int { WEB_VALUE_S = 0, WEB_VALUE_Q = 1, WEB_VALUE_P = 2, WEB_VALUE_T = 3 };

class CWEBItem : public CObject {
public:
    CWEBItem();

    int action = WEB_ACTION_NONE;
    FixedText<32> itemNumber;
    FixedText<128> title;
    int bidValues[4] = {0, 0, 0, 0};
    FixedText<512> account;   // the snipe account's name, URL-encoded
    FixedText<512> password;  // that account's password, URL-encoded
    CTime time;               // when the snipe was set; the null time until then
    int changed = 0;  // 1 while the row needs the user's choice
    int pending = 1;
    FixedText<128> texts[2];  // status text, tooltip text
    int bidGroup = 0;
    FixedText<128> setTimeText;
    CObject* webLink = nullptr;  // the service's record of this snipe (not owned)

    // The service's answer to a send of this row: 0 or its error code and text.
    int errorCode = 0;
    FixedText<128> errorText;

    // True while the row still waits to be acted on (rows "No change" and
    // "Web limited auction" never do).
    bool IsPending() const;
};

// The program changed a web snipe (cancelled it, turned it into a local
// snipe, deleted its auction): the next synchronisation compares the moment
// with the service's set time.
enum WebEventKind : int { WEB_EVENT_PLACED = 1, WEB_EVENT_CANCELLED = 2 };
struct CWebEvent {
    FixedText<32> itemNumber;
    int kind = WEB_EVENT_CANCELLED;
    CTime time;
};

// A row of a fetch reply that did not become an auction.
struct WebSnipeRefusedRow {
    int row = 0;             // position in the reply, from 0
    std::string itemNumber;  // as the reply gave it (may be empty or malformed)
    int code = 0;            // the reason's result code
};

// The object of the fetch (734) and send (735) requests: the outcome, the
// service's message, and the list: for a fetch it receives new auction
// records (owned), for a send it holds the CWEBItem rows to send (owned).
struct CWebSyncRecord {
    int result = 0;
    std::string message;
    CQVArray list{true};
    std::vector<WebSnipeRefusedRow> refused;  // rows of a fetch that were not taken
};
