#pragma once
// The fake eBay site: a small HTTPS (or plain HTTP) server on 127.0.0.1 with an
// ephemeral port, for tests and for manual runs (program fake_ebay).
//
// How a test uses it:
//   fakes::FakeEbay site;                 // makes its own test CA and certificate
//   site.Start();                         // 127.0.0.1:<site.Port()>
//   site.CaFile();                        // PEM of the test CA, for the client's CA bundle
//   site.ConnectToEntries();              // "www.ebay.com:443:127.0.0.1:<port>" ... for libcurl
// The client keeps the real host names; libcurl's connect-to list sends the
// connections to the fake, and the certificate names those hosts.
//
// What it serves (handlers are tried in this order):
//   1. routes added with AddRoute (the latest first): method + ECMAScript regex
//      matched against the whole path (without the query);
//   2. pages set with SetPage (exact path, any method);
//   3. built-in pages: the official time "/ws/eBayISAPI.dll?EbayTime", the
//      sign-in form "/signin", item pages "/itm/<n>" and "/itm/-/<n>" for items
//      added with AddItem, and "/redirect?to=<address>" (302);
//   4. otherwise 404.
// Every request is recorded (method, path, query, headers, body, arrival time
// on the fake's clock) before it is answered. SetClockOffsetMs moves the
// fake's clock against the computer's; SetResponseDelayMs holds each answer.
// AddFault makes it misbehave on chosen routes: another status code, a page of
// garbage or a sign-in page instead of the answer, a dropped connection, a
// held answer, for a window of the fake's clock or a number of answers.
// Other developers grow the fake by adding routes or pages from their tests,
// or by adding built-in page builders in their own files (see FakePages.h).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fakes/ServerThread.h"

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace fakes {

class TestCertificates;

// An HTTP date ("Tue, 15 Dec 2026 00:28:35 GMT") of the whole second of ms,
// as the fake's Date header gives it.
std::string HttpDate(int64_t ms);

// One recorded request.
struct RecordedRequest {
    std::string method;
    std::string host;   // the Host header
    std::string path;   // without the query
    std::string query;  // after "?", as sent
    std::multimap<std::string, std::string> headers;  // names as sent
    std::string body;
    int64_t arrivalMs = 0;  // the fake's clock

    // The first header of that name (any letter case); empty when absent.
    std::string Header(const std::string& name) const;
};

// An item that the built-in item page shows.
struct FakeItem {
    std::string number;
    std::string title = "Test item";
    std::string price = "US $12.50";
    int bids = 3;
    int64_t endMs = 0;  // end time on the fake's clock (ms since 1970)
};

// A misbehaviour of the fake (see FakeEbay::AddFault): for the requests whose
// method and path match, while the fake's clock is inside [fromMs, untilMs),
// for at most `times` answers.
struct Fault {
    std::string method;            // empty: any method
    std::string pathRegex = ".*";  // matched against the whole path
    int status = 0;                // the answer's status code (0: the normal one, or 200 with body)
    std::string body;              // the answer's page instead of the normal one
    bool closeConnection = false;  // the request is read, then the connection dropped without an answer
    int delayMs = 0;               // the answer is held this long on the fake's clock
    bool process = false;  // the normal handler still runs (eBay did the work) before the fault answers
    int64_t fromMs = 0;    // 0: from the start
    int64_t untilMs = 0;   // 0: for ever
    int times = -1;        // -1: every matching answer
};

// The fault most tests want on eBay's bid post ("POST /bfl/confirm"): the
// status and page it answers with, whether eBay took the bid first, a dropped
// connection, an answer held for delayMs.
Fault BidPostFault(int status, std::string body, bool process, bool close = false, int delayMs = 0);

class FakeEbay {
public:
    struct Options {
        bool https = true;
        // Host names the certificate and ConnectToEntries name.
        std::vector<std::string> hosts = {"www.ebay.com",    "signin.ebay.com", "offer.ebay.com",
                                          "cgi.ebay.com",    "my.ebay.com",     "www.ebay.co.uk",
                                          "signin.ebay.co.uk", "offer.ebay.co.uk", "cgi.ebay.co.uk"};
        std::string caCommonName = "Quorvane Test CA";
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    FakeEbay();
    explicit FakeEbay(Options options);
    ~FakeEbay();
    FakeEbay(const FakeEbay&) = delete;
    FakeEbay& operator=(const FakeEbay&) = delete;

    // Binds 127.0.0.1 on an ephemeral port and serves on a thread; false on
    // failure. Ready on return: the socket listens, and a connection made
    // before the thread has begun waits for it (see ServerThread).
    bool Start();
    // How many requests are served at once (before Start). eBay has no such
    // limit; the server library's default (8 here) makes a load of held
    // answers queue at the fake, which a benchmark would count as the program's.
    void SetServerThreads(int threads) { serverThreads_ = threads; }
    void Stop();
    int Port() const { return port_; }
    bool Https() const { return options_.https; }
    // The base address for a host, e.g. "https://www.ebay.com" (real names: use connect-to).
    std::string Url(const std::string& host, const std::string& pathAndQuery) const;
    // libcurl connect-to entries for every host of the options (ports 443 and 80), to this server.
    std::vector<std::string> ConnectToEntries() const;
    // The test CA as a PEM file (written at Start in a temporary folder).
    const std::string& CaFile() const { return caFile_; }
    const TestCertificates& Certificates() const { return *certs_; }

    void AddRoute(const std::string& method, const std::string& pathRegex, Handler handler);
    void SetPage(const std::string& path, std::string body,
                 std::string contentType = "text/html; charset=utf-8");
    void AddItem(const FakeItem& item);

    std::vector<RecordedRequest> Requests() const;
    // Requests whose path matches exactly.
    std::vector<RecordedRequest> RequestsTo(const std::string& path) const;
    void ClearRequests();

    void SetClockOffsetMs(int64_t offset);
    // The fake's clock reads this source (ms since 1970) instead of the
    // computer's, e.g. a test's injected clock; an empty source restores it.
    void SetClockSource(std::function<int64_t()> source);
    int64_t NowMs() const;  // the fake's clock
    // Holds each answer that long (real time) after its request arrived; a
    // shorter delay set later, or Stop, lets the held answers go sooner.
    void SetResponseDelayMs(int ms);
    // Holds each answer between minMs and maxMs, drawn afresh for each request.
    void SetResponseDelayRangeMs(int minMs, int maxMs);

    // Misbehaviours, tried in the order added; the first that applies wins.
    void AddFault(Fault fault);
    void ClearFaults();
    // Answers a fault has changed so far.
    int FaultsApplied() const;
    // Answers a fault holds until a later time on the fake's clock. One whose
    // time has come no longer counts, though its thread may not have sent it
    // yet: from then on the program has work to do, not a wait.
    int HeldAnswers() const;

private:
    bool Dispatch(const httplib::Request& req, httplib::Response& res);
    bool BuiltIn(const httplib::Request& req, httplib::Response& res);
    void Record(const httplib::Request& req);
    // The fault that applies to the request, counted as used; false when none.
    bool TakeFault(const httplib::Request& req, Fault& out);
    void Answer(const httplib::Request& req, httplib::Response& res);
    void AnswerWithFault(const Fault& fault, const httplib::Request& req, httplib::Response& res);
    void WaitOnClock(int64_t ms) const;

    Options options_;
    std::unique_ptr<TestCertificates> certs_;
    std::unique_ptr<httplib::Server> server_;
    ServerThread listener_;
    int port_ = 0;
    int serverThreads_ = 0;  // 0: the server library's default
    static constexpr int kListenQueue = 1024;
    std::string caFolder_;
    std::string caFile_;

    mutable std::mutex mutex_;
    struct Route;
    std::vector<std::shared_ptr<Route>> routes_;
    struct Page {
        std::string body;
        std::string contentType;
    };
    std::map<std::string, Page> pages_;
    std::map<std::string, FakeItem> items_;
    std::vector<RecordedRequest> requests_;
    int64_t clockOffsetMs_ = 0;
    std::function<int64_t()> clockSource_;
    int responseDelayMs_ = 0;
    int responseDelaySpreadMs_ = 0;  // added at random, 0 to this, to each request's delay
    uint32_t delaySeed_ = 1;
    bool stopping_ = false;
    std::condition_variable delayChanged_;
    struct FaultState {
        Fault fault;
        std::regex path;
        int used = 0;
    };
    std::vector<FaultState> faults_;
    int faultsApplied_ = 0;
    // When each answer held right now is let go (the fake's clock).
    mutable std::mutex holdMutex_;
    mutable std::multiset<int64_t> holdUntil_;
};

}  // namespace fakes
