#pragma once
// One e-mail message sent over SMTP: the addresses, texts and server settings,
// the message's header lines and body, and one transfer. TLS is required on
// every connection and the server's certificate is always verified.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Result of Send when no transfer handle could be made.
constexpr int SMTP_NO_HANDLE = 95;

class CSmtpMail {
public:
    CSmtpMail();
    ~CSmtpMail();
    CSmtpMail(const CSmtpMail&) = delete;
    CSmtpMail& operator=(const CSmtpMail&) = delete;

    void SetServer(const char* host, int port, bool login);
    void SetUserName(const char* text);
    void SetPassword(const char* text);
    void SetFrom(const char* address);
    void SetTo(const char* address);
    void SetSubject(const char* text);
    void SetMailer(const char* text);
    void SetDisplayName(const char* text);
    void SetBody(const char* text, bool html);
    // Trusted CA certificates (empty: the system's) and libcurl connect-to
    // entries ("HOST:PORT:ADDRESS:PORT") for a server reached under another address.
    void SetTls(const std::string& caBundle, const std::vector<std::string>& connectTo);
    // Limits of the connection set-up and of the whole transfer.
    void SetTimeouts(int64_t connectMs, int64_t totalMs);
    // Asked about once a second during the transfer; true ends it.
    void SetAbortCheck(std::function<bool()> check) { abortCheck_ = std::move(check); }

    // One transfer; 0 on success, SMTP_NO_HANDLE, or libcurl's error code.
    int Send();
    // The server's replies of the last transfer, or libcurl's error text after a failed one.
    const char* GetErrorText() const { return resultText_.c_str(); }

    // The message as it is sent: the header lines, the empty line, the body and two line ends.
    std::vector<std::string> BuildMessageLines() const;
    // The server address as libcurl gets it: "server:port".
    std::string Address() const;

private:
    static size_t ReadMessage(char* buffer, size_t size, size_t count, void* self);
    static size_t CollectReply(char* data, size_t size, size_t count, void* self);
    static int Progress(void* self, long long, long long, long long, long long);

    std::string from_, to_, displayName_, subject_, mailer_, body_;
    std::string userName_, password_, server_;
    int port_ = 25;
    bool login_ = false;
    bool html_ = false;
    std::string resultText_;
    std::vector<std::string> lines_;
    size_t nextLine_ = 0;
    size_t lineOffset_ = 0;
    std::string caBundle_;
    std::vector<std::string> connectTo_;
    int64_t connectTimeoutMs_ = 30000;
    int64_t totalTimeoutMs_ = 120000;
    std::function<bool()> abortCheck_;
};

// A header value as it may stand in one header line: line breaks become blanks.
std::string CleanHeaderValue(const std::string& value);
