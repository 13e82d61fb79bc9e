#include "fakes/ForeignHost.h"

#include <httplib.h>

#include <fstream>

#include "fakes/TestCertificates.h"

namespace fakes {

ForeignHost::ForeignHost(std::vector<std::string> hosts)
    : hosts_(std::move(hosts)), certs_(std::make_unique<TestCertificates>(hosts_, "Foreign Test CA")) {}

ForeignHost::~ForeignHost() {
    Stop();
}

bool ForeignHost::Start() {
    if (server_)
        return true;
    server_ = std::make_unique<httplib::SSLServer>(certs_->ServerCert(), certs_->ServerKey());
    if (!server_->is_valid())
        return false;
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        for (const auto& [key, value] : req.params)
            r.query += (r.query.empty() ? "" : "&") + key + "=" + value;
        r.body = req.body;
        for (const auto& [key, value] : req.headers)
            if (key.rfind("REMOTE_", 0) != 0 && key.rfind("LOCAL_", 0) != 0)
                r.headers.emplace(key, value);
        r.host = r.Header("Host");
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(r));
        }
        res.set_content("<html><body>foreign</body></html>", "text/html");
    };
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return false;
    listener_.Start(*server_);
    return true;
}

void ForeignHost::Stop() {
    if (!server_)
        return;
    listener_.Stop();
    server_.reset();
}

std::vector<std::string> ForeignHost::ConnectToEntries() const {
    std::vector<std::string> entries;
    for (const char* port : {"443", "80"})
        for (const std::string& host : hosts_)
            entries.push_back(host + ":" + port + ":127.0.0.1:" + std::to_string(port_));
    return entries;
}

std::string ForeignHost::CaPem() const {
    return certs_->CaPem();
}

bool ForeignHost::WriteCaBundle(const std::string& path, const std::string& otherCaFile) const {
    std::ifstream other(otherCaFile, std::ios::binary);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << other.rdbuf() << CaPem();
    return other.good() && out.good();
}

std::vector<RecordedRequest> ForeignHost::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ForeignHost::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace fakes
