#pragma once
// The web-snipe synchronisation without its window: it fetches the snipes the
// web-snipe service holds, compares them with the program's pending web snipes
// and the web-snipe events, proposes an action per auction, and carries the
// actions out (one send of every local-to-web and cancel row, the web-to-local
// snipes placed in the program). The synchronisation window shows the rows
// and lets the user change the actions; an automatic run uses this class
// alone, on a worker thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/QVArray.h"
#include "core/Time.h"
#include "core/WebItem.h"

class CAuctionItem;
class CExec;
class CManagerAuctions;

// What the choice of a received web snipe's action looks at.
struct WebSyncFacts {
    CTime webSetTime;           // W's set time
    int webMaxBid = 0, webQuantity = 0;
    std::string webUser;
    bool haveEvent = false;     // a web-snipe event exists for the number
    CTime eventTime;
    bool loaded = false;        // the auction L is in the list
    CTime localSetTime;         // L's web set time
    int localMaxBid = 0, localQuantity = 0;
    std::string localUser;
    int localBidType = 0;
};
struct WebSyncDecision {
    int action = WEB_ACTION_NO_CHANGE;
    bool needsChoice = false;
};
WebSyncDecision DecideWebSyncAction(const WebSyncFacts& facts);

// The action's text in the grid ("QV -> Web" ...); empty for an unknown code.
const char* WebSyncActionText(int action);

// Fills a row from an auction: number, snipe user and password (URL-encoded),
// lead, quantity, maximum bid, web set time and bid group.
void FillWebItemFromAuction(CWEBItem& row, const CAuctionItem& auction);

// "%Y.%m.%d %H:%M:%S" in local time; empty for the null time.
std::string WebSyncTimeText(CTime time);

constexpr int kWebSyncRowLimit = 50;

class CWebSyncSession {
public:
    // Runs one service request (734 or 735) with its record; the default
    // makes an executor with its own diagnostic dump for each request.
    using Requester = std::function<int(int type, CWebSyncRecord& record, const char* dumpName)>;

    CWebSyncSession(CManagerAuctions& auctions, bool automatic);
    ~CWebSyncSession();

    void SetRequester(Requester requester) { requester_ = std::move(requester); }
    // Receives each status text (on the thread that runs the step).
    std::function<void(const std::string&)> onStatus;

    // The receive step: 0, or the request's result (its text in ReceiveError).
    int Receive();
    // The send step. In a manual run a row that still needs a choice stops it
    // before anything is sent: stoppedAt gets its index (else -1) and 0 is
    // returned. Otherwise 0 or the send's result.
    int Send(int* stoppedAt);
    // The result logging of a whole run; returns result.
    int Finish(int result);
    // From another thread (the window's Exit): the request under way ends at
    // once and the step returns without making another or changing anything
    // (a stopped receive returns RC_TRANSFER_STOPPED).
    void Stop();
    bool Stopped() const { return stopped_.load(); }

    std::vector<std::unique_ptr<CWEBItem>>& Rows() { return rows_; }
    const std::vector<std::unique_ptr<CWEBItem>>& Rows() const { return rows_; }
    void SetRowAction(size_t row, int action);
    const std::string& Message() const { return message_; }
    const std::string& ReceiveError() const { return receiveError_; }
    const std::string& SendError() const { return sendError_; }
    bool Limited() const { return limited_; }
    int LocalCount() const { return localCount_; }
    int CreatedCount() const { return createdCount_; }
    bool Automatic() const { return automatic_; }
    // A row other than "No change" and "Web limited auction" still needs a
    // choice or is still pending.
    bool UnsynchronisedRowsRemain() const;

private:
    int Request(int type, CWebSyncRecord& record, const char* dumpName);
    void Status(const std::string& text);
    CAuctionItem* Received(const char* number) const;
    CWEBItem* RowOf(const char* number) const;
    void AddReceivedRows();
    void AddLocalRows(const CQVArray& local);
    void AddEventRows();
    bool TakeWebSnipe(CWEBItem& row);

    CManagerAuctions& auctions_;
    bool automatic_;
    Requester requester_;
    std::atomic<bool> stopped_{false};
    std::mutex execMutex_;
    CExec* exec_ = nullptr;  // the executor of the request under way, under execMutex_
    CWebSyncRecord received_;
    std::vector<std::unique_ptr<CWEBItem>> rows_;
    CQVArray created_{false};
    std::string message_;
    std::string receiveError_;
    std::string sendError_;
    bool limited_ = false;
    int localCount_ = 0;
    int createdCount_ = 0;
};

// The number of web snipes waiting for synchronisation: 1 at once while the
// auction manager's web-sync marker is set, else the pending web snipes that
// carry both web-snipe item flags.
int CountPendingBidAuctions(CManagerAuctions& auctions);
