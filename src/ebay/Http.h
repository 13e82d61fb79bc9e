#pragma once
// The HTTP client of the program: every exchange with eBay, the web-snipe
// service and the exchange-rate page is one blocking transfer described by an
// ST_STREAM and run by a CHTTP on a fresh libcurl easy handle.
//
// Account data on the wire: a request that carries the account's password,
// HTTP credentials or a password field goes only to https addresses on the
// configured eBay domains, and so does a named account's request. Redirects
// are followed here hop by hop and every hop is checked before it is sent:
// cookies of any cookie file (the no-account jar too) travel only to https
// addresses on eBay's hosts, a hop elsewhere goes without them. JSON requests
// name the US site as Origin and Referer on eBay's hosts only, and as Host only
// where it is the address's own host, so cookies always follow the address. A
// refused transfer returns RC_ADDRESS_REFUSED and is reported to the refusal
// log with its scheme and host only. TLS peer and host verification are
// always on.
#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BaseItem.h"
#include "ebay/CookieFiles.h"
#include "ebay/CookieLock.h"

namespace qv {
class MessageTarget;
}

// A transfer refused because it would carry account data off the eBay hosts
// or over plain http.
constexpr int RC_ADDRESS_REFUSED = 7900;
constexpr int RC_NO_HANDLE = 202;
// What a transfer ended by its stop flag reports (7000 + libcurl's write error).
constexpr int RC_TRANSFER_STOPPED = 7023;
// Kind of MSG_UI_MESSAGE that reports download progress (bytes in lParam).
constexpr int kUiDownloadProgress = 10;

// Connection settings shared by every client object. The defaults are the
// real ones; tests point connectTo/resolve at loopback and add their CA.
struct HttpSettings {
    std::string caBundle;                  // extra CA bundle file; empty = the system store
    std::vector<std::string> connectTo;    // libcurl connect-to entries "HOST:PORT:CONNECT-TO-HOST:PORT"
    std::vector<std::string> resolve;      // libcurl resolve entries "HOST:PORT:ADDRESS"
    std::vector<std::string> ebayDomains;  // domains (and their sub-domains) that may receive account data
    std::string usPagesHost;               // the US site's page host, named by JSON requests
    std::string tempFolder;                // folder of temporary body files; empty = data folder's Temp
    unsigned uiMessage = 0;                // MSG_UI_MESSAGE number for download progress
};
HttpSettings DefaultHttpSettings();
void SetHttpSettings(const HttpSettings& settings);
HttpSettings GetHttpSettings();
// Where refused transfers are reported (scheme and host only). Default: the
// event log's communication errors (stderr before the log exists).
void SetAddressRefusalLog(std::function<void(const std::string&)> log);
// Where the Date header of each https answer from eBay's hosts goes: eBay's second
// (seconds since 1970), the program clock's tick when the request left and
// when the header came back. Unset (the default): nowhere.
using DateReadingSink = std::function<void(int64_t ebaySecond, uint64_t sentTick, uint64_t receivedTick)>;
void SetDateReadingSink(DateReadingSink sink);

// The text with the password replaced by a mask: as given, URL-decoded, and
// each of those URL-, JSON- and HTML-escaped.
std::string MaskPassword(std::string text, const std::string& password);
// True when a form or JSON body has a password field (pass, password, passwd, pwd).
bool BodyCarriesPassword(const std::string& body);

// True when the host is one of the domains or a sub-domain of one.
bool IsEbayHost(const std::string& host, const std::vector<std::string>& domains);

// One HTTP request and its result.
class ST_STREAM : public CBaseReqItem {
public:
    ST_STREAM() { Reset(); }
    void Reset() override;
    void SetRequest(qv::MessageTarget* progress, const char* cookieUser, int cookieMode,
                    const char* credentials);
    // The trace header of the request dump with the post data masked.
    virtual std::string FormatTrace() const;
    // The post data as a dump may show it: the password (raw and URL-encoded)
    // and every pass/password value masked.
    std::string MaskedPostData() const;
    // The response text with the values of Cookie and Set-Cookie headers dropped.
    std::string MaskedResponseText() const;

    int type = 0;                  // 2 = body into responseText, 1 = into outputFile
    FILE* outputFile = nullptr;    // the caller's open file for type 1
    FILE* tempBodyFile = nullptr;  // while a type-2 request runs with useTempFile
    std::string responseText;
    qv::MessageTarget* progressWindow = nullptr;
    int byteCount = 0;
    std::string credentials;  // "user:password" for HTTP authentication
    std::string address;
    std::string* finalAddress = nullptr;
    std::string postData;
    std::string note;
    std::string cookieUser;
    std::string password;  // only used to mask the post data
    std::string extraHeader;
    int cookieMode = 0;
    int timeout = 0;  // seconds for the whole transfer, 0 = none
    std::atomic<int> stop{0};  // set by another thread (a cancel) to end the transfer
    int headerFlag = 1;
    int result = 0;
    int httpStatus = 0;  // the status code of the answer, 0 when none arrived
    int useTempFile = 0;
    int requestId = 0;
    unsigned char manualRedirect = 0;
    unsigned char json = 0;
};

// Runs requests; one object per thread.
class CHTTP {
public:
    CHTTP();
    virtual ~CHTTP();
    CHTTP(const CHTTP&) = delete;
    CHTTP& operator=(const CHTTP&) = delete;

    virtual void Reset();
    // One transfer: 0, 202 (no handle), RC_ADDRESS_REFUSED, RC_COOKIE_FILE_SHARED
    // or 7000 + libcurl's code.
    virtual int Execute(ST_STREAM* request);
    // When (program clock ticks) the last transfer's last request left, after
    // its connection was made; 0 before any.
    uint64_t LastSentTick() const;
    // The Date header of the last transfer's latest answer that tells eBay's
    // time (one of eBay's hosts over https, as the date-reading sink gets it).
    struct EbayDateReading {
        std::string host;        // the host that answered
        int64_t ebaySecond = 0;  // the second it named (seconds since 1970)
        uint64_t sentTick = 0;   // the request left (program clock ticks)
        uint64_t receivedTick = 0;  // the header came back
    };
    // False when no such answer came in the last transfer.
    bool LastEbayDateReading(EbayDateReading& out) const;

    void SetProxy(int use, const char* host, int port, int type);
    void SetCookieUser(const char* user, const char* folder);
    void SetAcceptLanguage(const char* text);
    int SetUkSite(int flag) { return ukSite_ = flag; }

    int PrepareForm(ST_STREAM* request);
    int PrepareJson(ST_STREAM* request);

    // The cookie file a request uses: <cookie folder>/<safe user or "default">.ZT2user.
    std::string CookieFilePath(const ST_STREAM& request);
    const std::string& CookieFolder() const { return cookieFolder_; }
    int LastTransferCode() const { return lastCode_; }

    // What the callbacks of one transfer see.
    struct Guard;

private:
    struct SlistFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    void ReleaseHandle();
    bool PrepareCommon(ST_STREAM* request, const char* userAgent);
    void SetCommonOptions(ST_STREAM* request);
    // The JSON header set for one hop to address.
    curl_slist* JsonHeaders(const ST_STREAM* request, const std::string& address) const;
    bool FirstHopAllowed(ST_STREAM* request);
    // The transfer and the redirects it is answered with, one checked hop at a time.
    CURLcode PerformHops(ST_STREAM* request);
    // Hands the Date header of the hop just answered to the date-reading sink.
    void PassDateReading(const std::string& address);
    void ReportCookieFileRival(const std::string& account, const std::string& rival);
    std::string AcceptLanguageLine() const;

    curl_slist* headers_ = nullptr;
    int lastCode_ = 0;
    int cookieMode_ = 2;
    std::string cookieFolder_;
    std::string cookieUser_;
    int proxyInUse_ = 0;
    std::string proxyHost_;
    int proxyPort_ = 0;
    int proxyType_ = -1;
    std::string language_;
    int ukSite_ = 0;
    CURL* handle_ = nullptr;
    CookieTransfer cookies_;
    std::unique_ptr<curl_slist, SlistFree> connectTo_;
    std::unique_ptr<curl_slist, SlistFree> resolve_;
    std::unique_ptr<Guard> guard_;
    std::optional<EbayDateReading> lastEbayDate_;
};

class CQVHTTP : public CHTTP {
public:
    CQVHTTP() = default;
    ~CQVHTTP() override = default;
};

int HttpGlobalInit();
int HttpGlobalCleanup();
// "Comunication error <libcurl's text>" for 7001 to 7094 (and the refusal
// code), else an empty text.
char* FormatCommErrorText(int code, char* buffer, int size);
