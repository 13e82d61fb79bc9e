#include "fakes/FakeEbay.h"

#include <httplib.h>
#include <stdlib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>

#include "fakes/FakePages.h"
#include "fakes/TestCertificates.h"

namespace fakes {

struct FakeEbay::Route {
    std::string method;
    std::regex path;
    Handler handler;
};

std::string HttpDate(int64_t ms) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t seconds = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    struct tm t {};
    gmtime_r(&seconds, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.tm_wday], t.tm_mday,
                  kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

namespace {

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The query part of the request target, as sent.
std::string QueryOf(const httplib::Request& req) {
    size_t q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (EqualsNoCase(key, name)) return value;
    return {};
}

FakeEbay::FakeEbay() : FakeEbay(Options()) {}

FakeEbay::FakeEbay(Options options) : options_(std::move(options)) {
    certs_ = std::make_unique<TestCertificates>(options_.hosts, options_.caCommonName);
}

FakeEbay::~FakeEbay() {
    Stop();
    if (!caFolder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(caFolder_, ec);
    }
}

bool FakeEbay::Start() {
    if (server_) return true;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    if (options_.https)
        server_ = std::make_unique<httplib::SSLServer>(certs_->ServerCert(), certs_->ServerKey());
    else
        server_ = std::make_unique<httplib::Server>();
    if (!server_->is_valid()) return false;
    if (serverThreads_ > 0) {
        const size_t threads = static_cast<size_t>(serverThreads_);
        server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    }

    char folder[] = "/tmp/fake-ebay-XXXXXX";
    if (!mkdtemp(folder)) return false;
    caFolder_ = folder;
    caFile_ = caFolder_ + "/test-ca.pem";
    if (!certs_->WriteCaPem(caFile_)) return false;

    // One catch-all handler per method (the body is read before it runs).
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        // eBay's clock as its servers state it: whole seconds, read when the
        // request arrives (however long the answer is then held).
        const int64_t arrivedMs = NowMs();
        Record(req);
        {
            const auto arrived = std::chrono::steady_clock::now();
            std::unique_lock lock(mutex_);
            int extraMs = 0;
            if (responseDelaySpreadMs_ > 0) {
                delaySeed_ = delaySeed_ * 1664525u + 1013904223u;
                extraMs = static_cast<int>((delaySeed_ >> 8) % static_cast<uint32_t>(responseDelaySpreadMs_ + 1));
            }
            while (!stopping_) {
                const auto until = arrived + std::chrono::milliseconds(responseDelayMs_ + extraMs);
                if (std::chrono::steady_clock::now() >= until) break;
                delayChanged_.wait_until(lock, until);
            }
        }
        Fault fault;
        if (TakeFault(req, fault))
            AnswerWithFault(fault, req, res);
        else
            Answer(req, res);
        if (!res.has_header("Date")) res.set_header("Date", HttpDate(arrivedMs));
    };
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    server_->Put(".*", handle);
    server_->Patch(".*", handle);
    server_->Delete(".*", handle);
    server_->Options(".*", handle);
    server_->set_keep_alive_max_count(100);
    // The server library listens with a queue of 5 connections: a burst
    // overflows it and the client's connection then waits a second to try
    // again, which no real site does. The listening socket, caught as it is
    // made, is given a longer queue once bound.
    // Answers leave at once, as a real site's do: without TCP_NODELAY an
    // answer written in pieces (TLS records) waits for the client's delayed
    // acknowledgement, some 40 ms on every round trip.
    int listening = -1;
    server_->set_tcp_nodelay(true);
    server_->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        const int on = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        listening = sock;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    server_->set_socket_options(httplib::default_socket_options);
    if (port_ <= 0) return false;
    if (listening >= 0) ::listen(listening, kListenQueue);
    listener_.Start(*server_);
    return true;
}

void FakeEbay::Stop() {
    if (!server_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        delayChanged_.notify_all();
    }
    listener_.Stop();
    server_.reset();
}

std::string FakeEbay::Url(const std::string& host, const std::string& pathAndQuery) const {
    return std::string(options_.https ? "https://" : "http://") + host + pathAndQuery;
}

std::vector<std::string> FakeEbay::ConnectToEntries() const {
    // Both standard ports go to this server, so that a wrong scheme still
    // stays on loopback (it then fails, as it would against the real site).
    std::vector<std::string> entries;
    for (const char* port : {"443", "80"})
        for (const std::string& host : options_.hosts)
            entries.push_back(host + ":" + port + ":127.0.0.1:" + std::to_string(port_));
    return entries;
}

void FakeEbay::AddRoute(const std::string& method, const std::string& pathRegex, Handler handler) {
    auto route = std::make_shared<Route>(Route{method, std::regex(pathRegex), std::move(handler)});
    std::lock_guard lock(mutex_);
    routes_.insert(routes_.begin(), std::move(route));
}

void FakeEbay::SetPage(const std::string& path, std::string body, std::string contentType) {
    std::lock_guard lock(mutex_);
    pages_[path] = Page{std::move(body), std::move(contentType)};
}

void FakeEbay::AddItem(const FakeItem& item) {
    std::lock_guard lock(mutex_);
    items_[item.number] = item;
}

std::vector<RecordedRequest> FakeEbay::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> FakeEbay::RequestsTo(const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (const RecordedRequest& r : Requests())
        if (r.path == path) out.push_back(r);
    return out;
}

void FakeEbay::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void FakeEbay::SetClockOffsetMs(int64_t offset) {
    std::lock_guard lock(mutex_);
    clockOffsetMs_ = offset;
}

void FakeEbay::SetClockSource(std::function<int64_t()> source) {
    std::lock_guard lock(mutex_);
    clockSource_ = std::move(source);
}

int64_t FakeEbay::NowMs() const {
    int64_t offset;
    std::function<int64_t()> source;
    {
        std::lock_guard lock(mutex_);
        offset = clockOffsetMs_;
        source = clockSource_;
    }
    if (source) return source() + offset;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + offset;
}

void FakeEbay::SetResponseDelayMs(int ms) {
    SetResponseDelayRangeMs(ms, ms);
}

void FakeEbay::SetResponseDelayRangeMs(int minMs, int maxMs) {
    std::lock_guard lock(mutex_);
    responseDelayMs_ = minMs;
    responseDelaySpreadMs_ = std::max(0, maxMs - minMs);
    delayChanged_.notify_all();
}

Fault BidPostFault(int status, std::string body, bool process, bool close, int delayMs) {
    Fault f;
    f.method = "POST";
    f.pathRegex = "/bfl/confirm";
    f.status = status;
    f.body = std::move(body);
    f.process = process;
    f.closeConnection = close;
    f.delayMs = delayMs;
    return f;
}

void FakeEbay::Answer(const httplib::Request& req, httplib::Response& res) {
    if (!Dispatch(req, res)) {
        res.status = 404;
        res.set_content("<html><body>Not found</body></html>", "text/html");
    }
}

void FakeEbay::AddFault(Fault fault) {
    std::lock_guard lock(mutex_);
    std::regex path(fault.pathRegex);
    faults_.push_back(FaultState{std::move(fault), std::move(path), 0});
}

void FakeEbay::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

int FakeEbay::FaultsApplied() const {
    std::lock_guard lock(mutex_);
    return faultsApplied_;
}

bool FakeEbay::TakeFault(const httplib::Request& req, Fault& out) {
    const int64_t now = NowMs();
    std::lock_guard lock(mutex_);
    for (FaultState& f : faults_) {
        if (!f.fault.method.empty() && f.fault.method != req.method)
            continue;
        if (f.fault.fromMs != 0 && now < f.fault.fromMs)
            continue;
        if (f.fault.untilMs != 0 && now >= f.fault.untilMs)
            continue;
        if (f.fault.times >= 0 && f.used >= f.fault.times)
            continue;
        if (!std::regex_match(req.path, f.path))
            continue;
        ++f.used;
        ++faultsApplied_;
        out = f.fault;
        return true;
    }
    return false;
}

void FakeEbay::WaitOnClock(int64_t ms) const {
    // On an injected clock the wait ends when that clock has moved on; a real
    // minute more at most, so that a stopped clock cannot hold the server,
    // and at once when the server stops.
    const int64_t until = NowMs() + ms;
    const auto realLimit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms + 60000);
    std::multiset<int64_t>::iterator hold;
    {
        std::lock_guard lock(holdMutex_);
        hold = holdUntil_.insert(until);
    }
    const auto stopping = [this] {
        std::lock_guard lock(mutex_);
        return stopping_;
    };
    while (NowMs() < until && std::chrono::steady_clock::now() < realLimit && !stopping())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(holdMutex_);
    holdUntil_.erase(hold);
}

int FakeEbay::HeldAnswers() const {
    const int64_t now = NowMs();
    std::lock_guard lock(holdMutex_);
    return static_cast<int>(
        std::count_if(holdUntil_.begin(), holdUntil_.end(), [now](int64_t until) { return until > now; }));
}

void FakeEbay::AnswerWithFault(const Fault& fault, const httplib::Request& req, httplib::Response& res) {
    if (fault.process)
        Answer(req, res);
    if (fault.delayMs > 0)
        WaitOnClock(fault.delayMs);
    if (fault.closeConnection) {
        // Headers go out, then the connection breaks before the body.
        res.status = 200;
        res.body.clear();
        res.set_content_provider(
            4096, "text/html", [](size_t, size_t, httplib::DataSink&) { return false; }, nullptr);
        return;
    }
    if (!fault.body.empty()) {
        res.status = fault.status ? fault.status : 200;
        res.set_content(fault.body, "text/html; charset=utf-8");
        return;
    }
    if (fault.status) {
        res.status = fault.status;
        if (!fault.process)
            res.set_content("<html><body><h1>Service Unavailable</h1></body></html>", "text/html");
        return;
    }
    if (!fault.process)
        Answer(req, res);
}

void FakeEbay::Record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.query = QueryOf(req);
    r.body = req.body;
    r.arrivalMs = NowMs();
    for (const auto& [key, value] : req.headers) {
        if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT") continue;
        r.headers.emplace(key, value);
    }
    r.host = r.Header("Host");
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(r));
}

bool FakeEbay::Dispatch(const httplib::Request& req, httplib::Response& res) {
    std::vector<std::shared_ptr<Route>> routes;
    {
        std::lock_guard lock(mutex_);
        routes = routes_;
        auto page = pages_.find(req.path);
        if (page == pages_.end() && !QueryOf(req).empty()) page = pages_.find(req.path + "?" + QueryOf(req));
        if (page != pages_.end()) {
            res.set_content(page->second.body, page->second.contentType.c_str());
            return true;
        }
    }
    for (const auto& route : routes) {
        if (route->method != req.method) continue;
        if (!std::regex_match(req.path, route->path)) continue;
        route->handler(req, res);
        return true;
    }
    return BuiltIn(req, res);
}

bool FakeEbay::BuiltIn(const httplib::Request& req, httplib::Response& res) {
    const std::string query = QueryOf(req);
    if (req.path == "/ws/eBayISAPI.dll" && query.rfind("EbayTime", 0) == 0) {
        res.set_content(OfficialTimePage(NowMs()), "text/html; charset=utf-8");
        return true;
    }
    if (req.path == "/signin") {
        res.set_content(SignInPage(), "text/html; charset=utf-8");
        return true;
    }
    if (req.path == "/redirect" && req.has_param("to")) {
        res.status = 302;
        res.set_header("Location", req.get_param_value("to"));
        res.set_content("<html><body>Moved</body></html>", "text/html");
        return true;
    }
    std::smatch m;
    static const std::regex kItem("/itm/(?:-/|[^/]+/)?([0-9]+)");
    if (std::regex_match(req.path, m, kItem)) {
        FakeItem item;
        {
            std::lock_guard lock(mutex_);
            auto found = items_.find(m[1].str());
            if (found == items_.end()) return false;
            item = found->second;
        }
        res.set_content(ItemPage(item), "text/html; charset=utf-8");
        return true;
    }
    return false;
}

}  // namespace fakes
