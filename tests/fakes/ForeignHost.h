#pragma once
// A stranger's HTTPS server on loopback, standing in for a host that is not
// eBay's: it answers every request with a short page and records what it got
// (headers, query and body), so a test can tell whether an account's cookies,
// a password or the US site's forced headers reached it. Its certificate comes
// from its own test CA, so the client must trust both CAs (see CaPem).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/FakeEbay.h"
#include "fakes/ServerThread.h"

namespace httplib {
class SSLServer;
}

namespace fakes {

class ForeignHost {
public:
    explicit ForeignHost(std::vector<std::string> hosts = {"shop.evil.test"});
    ~ForeignHost();
    ForeignHost(const ForeignHost&) = delete;
    ForeignHost& operator=(const ForeignHost&) = delete;

    bool Start();  // 127.0.0.1 on an ephemeral port, ready on return (see ServerThread)
    void Stop();
    // libcurl connect-to entries for its hosts (ports 443 and 80).
    std::vector<std::string> ConnectToEntries() const;
    std::string CaPem() const;
    // Writes a CA bundle that trusts this server and the CA in otherCaFile
    // (e.g. the fake eBay's), for a client that must reach both.
    bool WriteCaBundle(const std::string& path, const std::string& otherCaFile) const;

    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();

private:
    std::vector<std::string> hosts_;
    std::unique_ptr<TestCertificates> certs_;
    std::unique_ptr<httplib::SSLServer> server_;
    ServerThread listener_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace fakes
