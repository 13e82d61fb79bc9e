#pragma once
// A real SMTP server on loopback for the tests (Debian's python3-aiosmtpd),
// started and stopped by the test. It offers STARTTLS with a certificate of
// the test CA for the given host name, accepts any login and keeps every
// message it receives with its envelope. Other modes stand in for servers
// that go wrong: one without TLS, one that rejects the recipient with 5xx,
// one that drops the connection instead of answering the message, and a
// silent one that accepts the connection and never says a word.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fakes {

class TestCertificates;

class FakeSmtpServer {
public:
    enum class Mode { StartTls, NoTls, Reject, Drop, Silent };

    struct Received {
        std::string mailFrom;
        std::vector<std::string> recipients;
        std::string content;  // the message as sent, after the transfer's dot-unstuffing
    };

    explicit FakeSmtpServer(Mode mode = Mode::StartTls, const std::string& host = "smtp.example.test");
    ~FakeSmtpServer();
    FakeSmtpServer(const FakeSmtpServer&) = delete;
    FakeSmtpServer& operator=(const FakeSmtpServer&) = delete;

    // Starts the server on a free port; false when it did not come up within 10 s.
    bool Start();
    void Stop();

    int Port() const { return port_; }
    const std::string& Host() const { return host_; }
    // The test CA's certificate file, for the client's CA bundle.
    std::string CaFile() const;
    // libcurl connect-to entry sending the host name to the loopback port.
    std::string ConnectTo() const;

    // Messages received so far, in order.
    std::vector<Received> Messages() const;
    // Waits (real time, bounded) until n messages arrived.
    bool WaitForMessages(size_t n, int realMs = 5000) const;
    // User names of the logins the server saw.
    std::vector<std::string> Logins() const;

private:
    Mode mode_;
    std::string host_;
    std::filesystem::path dir_;
    std::unique_ptr<TestCertificates> certificates_;
    pid_t pid_ = -1;
    int silentSocket_ = -1;
    int port_ = 0;
};

}  // namespace fakes
