/*
 * Sends one e-mail by SMTP through libcurl. The setters store addresses, texts and server
 * settings, and line breaks in header values become blanks. Send resets the read position, builds
 * the message lines and lets libcurl pull them through ReadMessage. Meanwhile CollectReply gathers
 * the server's replies and Progress asks the abort check. The three callbacks get this object as
 * their pointer, so it must stay alive during Send.
 */
#include "engine/SmtpMail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/Clock.h"

namespace {

constexpr size_t kHeaderLineSize = 256;  // a header line with its CR LF and a NUL

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "<prefix><value>\r\n" within a 256-byte line: a long value is cut (never in
// the middle of a UTF-8 character) so that the line end is kept.
std::string HeaderLine(const std::string& prefix, const std::string& value, const std::string& suffix = {}) {
    // This is the room left for the value, since the line holds 256 bytes including CR LF and the
    // NUL. For "To: <" and ">" it is 256 - 1 - 5 - 1 - 2 = 247.
    const size_t room = kHeaderLineSize - 1 - prefix.size() - suffix.size() - 2;
    std::string cut = value;
    if (cut.size() > room) {
        size_t end = room;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
        cut.resize(end);
    }
    return prefix + cut + suffix + "\r\n";
}

struct CurlListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::string CleanHeaderValue(const std::string& value) {
    std::string out = value;
    // Keeps the length, since each CR and each LF becomes one blank: "a\r\nb" becomes "a  b", and
    // a value can never start a new header line.
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

CSmtpMail::CSmtpMail() = default;
CSmtpMail::~CSmtpMail() = default;

void CSmtpMail::SetServer(const char* host, int port, bool login) {
    server_ = host ? host : "";
    port_ = port;
    login_ = login;
}
void CSmtpMail::SetUserName(const char* text) {
    userName_ = text ? text : "";
}
void CSmtpMail::SetPassword(const char* text) {
    password_ = text ? text : "";
}
void CSmtpMail::SetFrom(const char* address) {
    from_ = CleanHeaderValue(address ? address : "");
}
void CSmtpMail::SetTo(const char* address) {
    to_ = CleanHeaderValue(address ? address : "");
}
void CSmtpMail::SetSubject(const char* text) {
    subject_ = CleanHeaderValue(text ? text : "");
}
void CSmtpMail::SetMailer(const char* text) {
    mailer_ = CleanHeaderValue(text ? text : "");
}
void CSmtpMail::SetDisplayName(const char* text) {
    displayName_ = text ? text : "";
}
void CSmtpMail::SetBody(const char* text, bool html) {
    body_ = text ? text : "";
    html_ = html;
}
void CSmtpMail::SetTls(const std::string& caBundle, const std::vector<std::string>& connectTo) {
    caBundle_ = caBundle;
    connectTo_ = connectTo;
}
void CSmtpMail::SetTimeouts(int64_t connectMs, int64_t totalMs) {
    connectTimeoutMs_ = connectMs;
    totalTimeoutMs_ = totalMs;
}

std::string CSmtpMail::Address() const {
    std::string address = server_ + ":" + std::to_string(port_);
    if (address.size() > 255)
        address.resize(255);
    return address;
}

std::vector<std::string> CSmtpMail::BuildMessageLines() const {
    std::vector<std::string> lines;
    // Uses the program clock, then local time fields. tm_mon runs 0 to 11 and indexes kMonths
    // directly.
    std::time_t now = static_cast<std::time_t>(qv::GetClock().NowSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    char date[kHeaderLineSize];
    std::snprintf(date, sizeof date, "Date: %d %s %d %d:%d:%d\r\n", local.tm_mday, kMonths[local.tm_mon],
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    lines.push_back(date);
    lines.push_back(HeaderLine("To: <", to_, ">"));
    lines.push_back(HeaderLine("From: <", from_, ">"));
    lines.push_back("X-Priority: 3 (Normal)\r\n");
    lines.push_back(HeaderLine("X-Mailer: ", mailer_));
    lines.push_back(HeaderLine("Subject: ", subject_));
    lines.push_back("MIME-Version: 1.0\r\n");
    // Titles and names are UTF-8: declared as such, sent as 8-bit text.
    lines.push_back("Content-Transfer-Encoding: 8bit\r\n");
    lines.push_back(std::string("Content-Type: text/") + (html_ ? "html" : "plain") +
                    "; charset=\"UTF-8\"\r\n");
    lines.push_back("\r\n");
    lines.push_back(body_);
    lines.push_back("\r\n");
    lines.push_back("\r\n");
    return lines;
}

size_t CSmtpMail::ReadMessage(char* buffer, size_t size, size_t count, void* self) {
    auto* mail = static_cast<CSmtpMail*>(self);
    size_t room = size * count;
    if (room == 0)
        return 0;
    // A line longer than the offered space (the body) goes in pieces.
    while (mail->nextLine_ < mail->lines_.size() &&
           mail->lineOffset_ >= mail->lines_[mail->nextLine_].size()) {
        ++mail->nextLine_;
        mail->lineOffset_ = 0;
    }
    if (mail->nextLine_ >= mail->lines_.size())
        return 0;
    const std::string& line = mail->lines_[mail->nextLine_];
    size_t n = std::min(room, line.size() - mail->lineOffset_);
    std::memcpy(buffer, line.data() + mail->lineOffset_, n);
    mail->lineOffset_ += n;
    return n;
}

size_t CSmtpMail::CollectReply(char* data, size_t size, size_t count, void* self) {
    // Every reply byte is taken, because returning less than size * count makes libcurl fail the
    // transfer.
    static_cast<CSmtpMail*>(self)->resultText_.append(data, size * count);
    return size * count;
}

int CSmtpMail::Progress(void* self, long long, long long, long long, long long) {
    auto* mail = static_cast<CSmtpMail*>(self);
    // A non-zero return makes libcurl abort the transfer. With no check set, the transfer is never
    // stopped here.
    return mail->abortCheck_ && mail->abortCheck_() ? 1 : 0;
}

int CSmtpMail::Send() {
    const std::string address = Address();
    // These are reset first so that a second Send starts the message from its first line and drops
    // the previous replies.
    nextLine_ = 0;
    lineOffset_ = 0;
    resultText_.clear();
    CURL* handle = curl_easy_init();
    if (!handle)
        return SMTP_NO_HANDLE;
    // Credentials are given only when login was requested in SetServer.
    if (login_) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, userName_.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password_.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    // A server named without a scheme is an SMTP server (libcurl would guess
    // from the host name, HTTP for most), and mail goes by SMTP only.
    curl_easy_setopt(handle, CURLOPT_DEFAULT_PROTOCOL, "smtp");
    // Only smtp and smtps are allowed. CURLUSESSL_ALL fails the transfer when TLS cannot be used,
    // and both peer and host-name checks stay on.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle_.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caBundle_.c_str());
    std::unique_ptr<curl_slist, CurlListFree> connectTo;
    for (const std::string& entry : connectTo_)
        connectTo.reset(curl_slist_append(connectTo.release(), entry.c_str()));
    if (connectTo)
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo.get());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs_));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeoutMs_));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, ("<" + from_ + ">").c_str());
    std::unique_ptr<curl_slist, CurlListFree> recipients(
        curl_slist_append(nullptr, ("<" + to_ + ">").c_str()));
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &CSmtpMail::ReadMessage);
    curl_easy_setopt(handle, CURLOPT_READDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CSmtpMail::CollectReply);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CSmtpMail::Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    // Lines are built just before the transfer, so the Date header carries the time of sending.
    lines_ = BuildMessageLines();
    CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK)
        resultText_ = curl_easy_strerror(code);
    curl_easy_cleanup(handle);
    return static_cast<int>(code);
}
