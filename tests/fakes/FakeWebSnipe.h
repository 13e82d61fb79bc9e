#pragma once
// The fake web-snipe service: its three pages over TLS on 127.0.0.1, under the
// service's real host name (libcurl's connect-to leads there):
//   GET  <base>/qv_ongetitems.php?req=<hex>     the snipes it holds
//   POST <base>/qv_onsenditems.php?req=<hex>    rows row000=<hex>\n&row001=...
//   GET  <base>/qv_ongetitemres.php?req=<hex>   one auction's bid result
// Every request must carry the service's basic authentication; every text is
// deciphered (single DES, ECB, under the web-sync key) and checked against the
// request formats and the member account. The answers are the service's
// tagged frames; SetFailure switches the next answers to one fault.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/FakeEbay.h"

namespace fakes {

// A snipe the service holds, one row of the fetch answer. Cells left empty are
// not sent.
struct WebSnipeRow {
    std::string item;
    std::string quantity = "1";
    std::string maxBidCents = "1000";
    std::string leadSeconds = "10";
    std::string user = "bob";
    std::string id = "W1";
    std::string added = "20240102030405";
};

// What a request looked like after deciphering.
struct WebSnipeCall {
    std::string page;  // "qv_ongetitems.php" ...
    std::string method;
    std::string text;               // the deciphered "req" text
    std::vector<std::string> rows;  // the deciphered body rows, in body order
    std::string rawQuery;
    std::string rawBody;
    bool authorised = false;  // the basic authentication matched
    std::string problem;      // empty when the request was well formed
};

enum class WebSnipeFailure {
    None,
    BadPassword,       // status 3, message "(98)"
    ServiceError,      // status 4, message "(99)"
    MissingFrame,      // no <adres> frame
    CutReply,          // the answer ends in the middle of the frame
    NonNumericStatus,  // <id>OK</id>
    MissingTable,      // status 0 with a count but no result table
};

class FakeWebSnipe {
public:
    static constexpr const char* kHost = "sync.quorvane.com";
    static constexpr const char* kBasePath = "/qv";

    FakeWebSnipe();
    ~FakeWebSnipe();

    bool Start();
    void Stop();
    std::string BaseAddress() const;  // "https://sync.quorvane.com/qv"
    std::vector<std::string> ConnectToEntries() const;
    const std::string& CaFile() const;

    // The credentials it expects (defaults: the program's defaults).
    void SetCipherKey(const std::string& key);
    void SetHttpLogin(const std::string& login);
    void SetMember(const std::string& user, const std::string& password);

    void SetSnipes(std::vector<WebSnipeRow> rows);
    // The count the fetch answer announces; -1 = the number of rows.
    void SetAnnouncedCount(int count);
    // The bid-result rows ("br" values) answered for an item; none = count 0.
    void SetBidResults(const std::string& item, std::vector<std::string> results);
    // The error a send answer gives the row of that item (code, text).
    void SetRowError(const std::string& item, int code, const std::string& text);
    void SetFailure(WebSnipeFailure failure);
    // Holds every answer that long (real time) before it is given.
    void SetDelayMs(int ms);

    // The requests answered (a held one once its answer went).
    std::vector<WebSnipeCall> Calls() const;
    // The requests that arrived, answered or still held.
    size_t Arrived() const;

    // Single DES (ECB) of hexadecimal text under key, trailing blanks removed;
    // false when the text is not whole hexadecimal blocks.
    static bool Decipher(const std::string& hex, const std::string& key, std::string& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fakes
