#include "ebay/Http.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "core/Logs.h"
#include "core/Syncronize.h"
#include "core/Utilities.h"
#include "ebay/TextUtil.h"
#include "platform/AtomicFile.h"
#include "platform/MessageTarget.h"
#include "platform/Paths.h"

namespace {

const char kFormAgent[] =
    "Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/57.0.2987.133 "
    "Safari/537.36";
const char kJsonAgent[] = "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:88.0) Gecko/20100101 Firefox/88.0";
constexpr long kMaxRedirects = 6;

std::mutex g_settingsMutex;
HttpSettings g_settings = DefaultHttpSettings();
std::function<void(const std::string&)> g_refusalLog;
bool g_globalInit = false;

struct UrlParts {
    std::string scheme;
    std::string host;
};

UrlParts ParseUrl(const std::string& address) {
    UrlParts parts;
    CURLU* url = curl_url();
    if (!url) return parts;
    if (curl_url_set(url, CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* value = nullptr;
        if (curl_url_get(url, CURLUPART_SCHEME, &value, 0) == CURLUE_OK && value) parts.scheme = ebay::AsciiLower(value);
        curl_free(value);
        value = nullptr;
        if (curl_url_get(url, CURLUPART_HOST, &value, 0) == CURLUE_OK && value) parts.host = ebay::AsciiLower(value);
        curl_free(value);
    }
    curl_url_cleanup(url);
    return parts;
}

void ReportRefusal(const UrlParts& parts) {
    std::string text = "Refused to send account data to " + (parts.scheme.empty() ? "?" : parts.scheme) + "://" +
                       (parts.host.empty() ? "?" : parts.host);
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(g_settingsMutex);
        log = g_refusalLog;
    }
    if (log)
        log(text);
    else if (GetManagerLog())
        WriteLog(LOG_COMM_ERRORS, 0, nullptr, 0, 0, 0, "%s", text.c_str());
    else
        fprintf(stderr, "%s\n", text.c_str());
}

curl_slist* AppendHeader(curl_slist* list, const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    return next ? next : list;
}

}  // namespace

// ---- Settings ----

HttpSettings DefaultHttpSettings() {
    HttpSettings s;
    s.ebayDomains = {"ebay.com",    "ebay.co.uk", "ebay.de",     "ebay.fr",   "ebay.it",     "ebay.es",
                     "ebay.ca",     "ebay.com.au", "ebay.at",    "ebay.ch",   "ebay.be",     "ebay.nl",
                     "ebay.ie",     "ebay.in",    "ebay.com.sg", "ebay.com.my", "ebay.ph",   "ebay.pl",
                     "ebay.com.hk"};
    s.usPagesHost = "www.ebay.com";
    return s;
}

void SetHttpSettings(const HttpSettings& settings) {
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
}

HttpSettings GetHttpSettings() {
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

void SetAddressRefusalLog(std::function<void(const std::string&)> log) {
    std::lock_guard lock(g_settingsMutex);
    g_refusalLog = std::move(log);
}

bool IsEbayHost(const std::string& host, const std::vector<std::string>& domains) {
    std::string h = ebay::AsciiLower(host);
    while (!h.empty() && h.back() == '.') h.pop_back();
    for (const std::string& d : domains) {
        std::string domain = ebay::AsciiLower(d);
        if (domain.empty()) continue;
        if (h == domain) return true;
        if (h.size() > domain.size() && h.compare(h.size() - domain.size(), domain.size(), domain) == 0 &&
            h[h.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}

// ---- ST_STREAM ----

void ST_STREAM::Reset() {
    type = 0;
    outputFile = nullptr;
    tempBodyFile = nullptr;
    responseText.clear();
    address.clear();
    postData.clear();
    note.clear();
    cookieUser.clear();
    password.clear();
    extraHeader.clear();
    progressWindow = nullptr;
    byteCount = 0;
    finalAddress = nullptr;
    cookieMode = 0;
    timeout = 0;
    stop = 0;
    result = 0;
    httpStatus = 0;
    useTempFile = 0;
    requestId = 0;
    headerFlag = 1;
    manualRedirect = 0;
    json = 0;
}

void ST_STREAM::SetRequest(qv::MessageTarget* progress, const char* user, int mode, const char* creds) {
    Reset();
    progressWindow = progress;
    cookieMode = mode;
    timeout = 40;
    byteCount = 0;
    type = 2;
    if (user) cookieUser = user;
    credentials = creds ? std::string(creds, strnlen(creds, 127)) : std::string();
}

std::string MaskPassword(std::string text, const std::string& password) {
    if (text.empty() || password.empty()) return text;
    ebay::ReplaceAll(text, password, "mypassword");
    std::string encoded = ebay::UrlEncoded(password);
    if (encoded != password) ebay::ReplaceAll(text, encoded, "mypassword");
    return text;
}

std::string ST_STREAM::MaskedPostData() const {
    std::string masked = MaskPassword(postData, password);
    if (masked.empty()) return masked;
    // Values of password fields, in forms and in JSON, whatever the password.
    std::string lower = ebay::AsciiLower(masked);
    std::string out;
    size_t from = 0;
    for (size_t i = 0; i < lower.size(); ++i) {
        size_t keyEnd = std::string::npos;
        if ((i == 0 || lower[i - 1] == '&') && lower.compare(i, 5, "pass=") == 0) keyEnd = i + 5;
        if ((i == 0 || lower[i - 1] == '&') && lower.compare(i, 9, "password=") == 0) keyEnd = i + 9;
        if (lower.compare(i, 7, "\"pass\":") == 0) keyEnd = i + 7;
        if (lower.compare(i, 11, "\"password\":") == 0) keyEnd = i + 11;
        if (keyEnd == std::string::npos) continue;
        size_t valueEnd = keyEnd;
        if (lower[keyEnd - 1] == ':') {
            while (valueEnd < lower.size() && lower[valueEnd] == ' ') ++valueEnd;
            if (valueEnd < lower.size() && lower[valueEnd] == '"') {
                size_t close = valueEnd + 1;
                while (close < lower.size() && lower[close] != '"') close += lower[close] == '\\' ? 2 : 1;
                keyEnd = valueEnd + 1;
                valueEnd = std::min(close, lower.size());
            } else {
                keyEnd = valueEnd;
                valueEnd = lower.find_first_of(",}", valueEnd);
                if (valueEnd == std::string::npos) valueEnd = lower.size();
            }
        } else {
            valueEnd = lower.find('&', keyEnd);
            if (valueEnd == std::string::npos) valueEnd = lower.size();
        }
        out.append(masked, from, keyEnd - from);
        if (valueEnd > keyEnd) out += "mypassword";
        from = valueEnd;
        i = valueEnd > 0 ? valueEnd - 1 : 0;
    }
    out.append(masked, from, std::string::npos);
    return out;
}

std::string ST_STREAM::MaskedResponseText() const {
    std::string out;
    out.reserve(responseText.size());
    size_t from = 0;
    while (from < responseText.size()) {
        size_t nl = responseText.find('\n', from);
        size_t end = nl == std::string::npos ? responseText.size() : nl + 1;
        std::string_view line(responseText.data() + from, end - from);
        std::string lower = ebay::AsciiLower(line.substr(0, 12));
        size_t colon = line.find(':');
        if ((lower.rfind("set-cookie:", 0) == 0 || lower.rfind("cookie:", 0) == 0) && colon != std::string::npos) {
            out.append(line.substr(0, colon + 1));
            out += " (dropped)";
            if (nl != std::string::npos) out += line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n";
        } else {
            out.append(line);
        }
        from = end;
    }
    return out;
}

std::string ST_STREAM::FormatTrace() const {
    char head[128];
    snprintf(head, sizeof head, "ST_STREAM\r\ntype=%d\tcmode=%d\ttout=%d\tstop=%d\r\n", type, cookieMode, timeout,
             static_cast<int>(stop));
    std::string text = head;
    text += address + "\r\n" + MaskedPostData() + "\r\n" + note + "\r\n";
    text += "res=" + std::to_string(result) + "\r\n";
    AppendTimes(text);
    return text;
}

// ---- CHTTP ----

struct CHTTP::Guard {
    ST_STREAM* request = nullptr;
    CURL* handle = nullptr;
    bool secret = false;   // password, credentials or a password field in the body
    bool account = false;  // a named account's cookie file
    bool refused = false;
    std::vector<std::string> domains;
    unsigned progressMessage = 0;

    // True when the address may receive what this transfer carries.
    bool Allows(const std::string& address) {
        UrlParts parts = ParseUrl(address);
        bool https = parts.scheme == "https";
        bool ebayHost = IsEbayHost(parts.host, domains);
        if (secret && !(https && ebayHost)) return Refuse(parts);
        if (account && ebayHost && !https) return Refuse(parts);
        return true;
    }
    bool Refuse(const UrlParts& parts) {
        refused = true;
        ReportRefusal(parts);
        return false;
    }
};

namespace {

bool StopRequested(ST_STREAM* request) { return request->stop || WaitExitEvent(0); }

size_t MemoryCallback(char* data, size_t size, size_t count, void* user) {
    auto* guard = static_cast<CHTTP::Guard*>(user);
    ST_STREAM* request = guard->request;
    if (StopRequested(request)) return 0;
    size_t bytes = size * count;
    if (request->tempBodyFile) return fwrite(data, 1, bytes, request->tempBodyFile) == bytes ? bytes : 0;
    request->responseText.append(data, bytes);
    return bytes;
}

size_t FileCallback(char* data, size_t size, size_t count, void* user) {
    auto* guard = static_cast<CHTTP::Guard*>(user);
    ST_STREAM* request = guard->request;
    if (StopRequested(request)) return 0;
    size_t bytes = size * count;
    if (request->progressWindow && guard->progressMessage)
        request->progressWindow->PostMessage(guard->progressMessage, kUiDownloadProgress,
                                             static_cast<qv::LPARAM>(bytes));
    request->byteCount += static_cast<int>(bytes);
    if (!request->outputFile) return 0;
    return fwrite(data, 1, bytes, request->outputFile);
}

int PrereqCallback(void* user, char*, char*, int, int) {
    auto* guard = static_cast<CHTTP::Guard*>(user);
    char* url = nullptr;
    curl_easy_getinfo(guard->handle, CURLINFO_EFFECTIVE_URL, &url);
    return guard->Allows(url ? url : "") ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

bool BodyCarriesPassword(const std::string& post) {
    std::string lower = ebay::AsciiLower(post);
    return lower.find("pass=") != std::string::npos || lower.find("\"pass\"") != std::string::npos ||
           lower.find("\"password\"") != std::string::npos;
}

FILE* OpenTempBodyFile(int requestId) {
    HttpSettings settings = GetHttpSettings();
    std::filesystem::path folder =
        settings.tempFolder.empty() ? qv::DataFolder() / "Temp" : std::filesystem::path(settings.tempFolder);
    if (!qv::MakeFolders(folder)) return nullptr;
    std::string name = (folder / (std::to_string(requestId) + "_XXXXXX.http")).string();
    int fd = mkstemps(name.data(), 5);
    if (fd < 0) return nullptr;
    unlink(name.c_str());  // the open file is all we need; nothing is left behind
    FILE* file = fdopen(fd, "w+b");
    if (!file) close(fd);
    return file;
}

}  // namespace

CHTTP::CHTTP() : guard_(std::make_unique<Guard>()) {
    proxyHost_.clear();
    Reset();
}

CHTTP::~CHTTP() { ReleaseHandle(); }

void CHTTP::Reset() {
    ReleaseHandle();
    cookieMode_ = 2;
    cookieFolder_.clear();
    cookieUser_.clear();
    proxyInUse_ = 0;
    proxyHost_.clear();
    proxyPort_ = 0;
    proxyType_ = -1;
    ukSite_ = 0;
}

void CHTTP::ReleaseHandle() {
    if (headers_) curl_slist_free_all(headers_);
    headers_ = nullptr;
    if (handle_) {
        CurlFlushCookiesWithMode(handle_, cookies_);
        curl_easy_cleanup(handle_);
    }
    handle_ = nullptr;
    connectTo_.reset();
    resolve_.reset();
    cookies_ = CookieTransfer();
}

void CHTTP::SetProxy(int use, const char* host, int port, int type) {
    proxyInUse_ = use;
    if (!use) {
        proxyHost_.clear();
        proxyPort_ = 0;
        proxyType_ = 0;
        return;
    }
    proxyHost_ = host ? host : "";
    proxyPort_ = port;
    proxyType_ = type;
}

void CHTTP::SetCookieUser(const char* user, const char* folder) {
    cookieUser_ = user ? std::string(user, strnlen(user, 259)) : std::string();
    if (folder) cookieFolder_ = std::string(folder, strnlen(folder, 259));
}

void CHTTP::SetAcceptLanguage(const char* text) { language_ = text ? std::string(text, strnlen(text, 127)) : ""; }

std::string CHTTP::CookieFilePath(const ST_STREAM& request) {
    cookieUser_ = request.cookieUser.empty() ? "default" : request.cookieUser.substr(0, 259);
    if (cookieFolder_.empty()) {
        // No shared system temporary folder for account cookies: the data
        // folder's Temp (0700) stands in for it.
        cookieFolder_ = (qv::DataFolder() / "Temp").string();
    }
    std::string name = cookieUser_;
    MakeFileNameSafe(name);
    return cookieFolder_ + "/" + name + ".ZT2user";
}

std::string CHTTP::AcceptLanguageLine() const {
    if (language_.empty()) return "Accept-Language: en-US,en;";
    return (ukSite_ ? "Accept-Language: en-gb," : "Accept-Language: ") + language_;
}

bool CHTTP::PrepareCommon(ST_STREAM* request, const char* userAgent) {
    ReleaseHandle();
    handle_ = curl_easy_init();
    if (!handle_) return false;
    request->byteCount = 0;
    curl_easy_setopt(handle_, CURLOPT_HEADER, static_cast<long>(request->headerFlag ? 1 : 0));
    curl_easy_setopt(handle_, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(handle_, CURLOPT_USERAGENT, userAgent);
    std::string file = CookieFilePath(*request);
    cookies_.cookieFile = file;
    qv::MakeFolders(cookieFolder_);
    // The cookie engine runs in memory; the file is read and written around
    // the transfer under the cookie-file lock.
    curl_easy_setopt(handle_, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT, static_cast<long>(request->timeout));
    return true;
}

void CHTTP::SetCommonOptions(ST_STREAM* request) {
    if (!request->manualRedirect) {
        curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle_, CURLOPT_AUTOREFERER, 1L);
        curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects);
    }
    guard_->request = request;
    guard_->handle = handle_;
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, guard_.get());
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, request->type == 2 ? MemoryCallback : FileCallback);
    curl_easy_setopt(handle_, CURLOPT_URL, request->address.c_str());
    if (!request->postData.empty()) {
        curl_easy_setopt(handle_, CURLOPT_POST, 1L);
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, request->postData.c_str());
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, static_cast<long>(request->postData.size()));
    }
    if (!request->credentials.empty()) {
        curl_easy_setopt(handle_, CURLOPT_USERPWD, request->credentials.c_str());
        curl_easy_setopt(handle_, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    if (proxyInUse_ && !proxyHost_.empty()) {
        std::string proxy = proxyHost_ + ":" + std::to_string(proxyPort_);
        curl_easy_setopt(handle_, CURLOPT_PROXY, proxy.c_str());
        if (proxyType_ != -1) curl_easy_setopt(handle_, CURLOPT_PROXYTYPE, static_cast<long>(proxyType_));
    }

    // Safety and connection settings of every transfer.
    HttpSettings settings = GetHttpSettings();
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!settings.caBundle.empty()) curl_easy_setopt(handle_, CURLOPT_CAINFO, settings.caBundle.c_str());
    curl_slist* connectTo = nullptr;
    for (const std::string& entry : settings.connectTo) connectTo = AppendHeader(connectTo, entry);
    curl_slist* resolve = nullptr;
    for (const std::string& entry : settings.resolve) resolve = AppendHeader(resolve, entry);
    // libcurl copies neither list; they live until the handle is released.
    connectTo_.reset(connectTo);
    resolve_.reset(resolve);
    if (connectTo) curl_easy_setopt(handle_, CURLOPT_CONNECT_TO, connectTo);
    if (resolve) curl_easy_setopt(handle_, CURLOPT_RESOLVE, resolve);
    guard_->domains = settings.ebayDomains;
    guard_->progressMessage = settings.uiMessage;
    guard_->refused = false;
    guard_->secret = !request->credentials.empty() || !request->password.empty() ||
                     BodyCarriesPassword(request->postData);
    guard_->account = !request->cookieUser.empty();
    curl_easy_setopt(handle_, CURLOPT_PREREQFUNCTION, PrereqCallback);
    curl_easy_setopt(handle_, CURLOPT_PREREQDATA, guard_.get());
}

int CHTTP::PrepareForm(ST_STREAM* request) {
    if (!PrepareCommon(request, kFormAgent)) return RC_NO_HANDLE;
    headers_ = AppendHeader(headers_, "Proxy-Connection: Keep-Alive");
    headers_ = AppendHeader(headers_, "Connection: Keep-Alive");
    headers_ = AppendHeader(headers_, "Accept: text/plain,text/html;q=0.9,*/*;q=0.8");
    headers_ = AppendHeader(headers_, "Content-Type: application/x-www-form-urlencoded");
    headers_ = AppendHeader(headers_, "Cache-Control: no-cache");
    headers_ = AppendHeader(headers_, ukSite_ ? "X-EBAY-SOA-GLOBAL-ID: EBAY-GB" : "X-EBAY-SOA-GLOBAL-ID: EBAY-US");
    headers_ = AppendHeader(headers_, AcceptLanguageLine());
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    SetCommonOptions(request);
    return 0;
}

int CHTTP::PrepareJson(ST_STREAM* request) {
    if (!PrepareCommon(request, kJsonAgent)) return RC_NO_HANDLE;
    const std::string host = GetHttpSettings().usPagesHost;
    headers_ = AppendHeader(headers_, "Accept: */*");
    headers_ = AppendHeader(headers_, AcceptLanguageLine());
    headers_ = AppendHeader(headers_, "Connection: keep-alive");
    headers_ = AppendHeader(headers_, "Content-Type: application/json; charset=utf-8");
    headers_ = AppendHeader(headers_, "Host: " + host);
    headers_ = AppendHeader(headers_, "Origin: https://" + host);
    headers_ = AppendHeader(headers_, "Referer: https://" + host + "/itm/194133643983?&LH_Auction=1");
    if (!request->extraHeader.empty()) headers_ = AppendHeader(headers_, request->extraHeader);
    headers_ = AppendHeader(headers_, "TE: Trailers");
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    SetCommonOptions(request);
    return 0;
}

int CHTTP::Execute(ST_STREAM* request) {
    int prepared = request->json ? PrepareJson(request) : PrepareForm(request);
    if (prepared != 0) return prepared;
    request->MarkBegin();
    cookieMode_ = request->cookieMode;

    CURLcode code = CURLE_OK;
    if (!guard_->Allows(request->address)) {
        cookies_.cookieFile.clear();  // nothing read, nothing written
    } else {
        if (request->useTempFile && request->type == 2) request->tempBodyFile = OpenTempBodyFile(request->requestId);
        code = CurlPerformWithCookieLock(handle_, cookies_, GetCookieMutexRef(), cookieMode_);
        int redirects = 0;
        while (request->manualRedirect && code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
            if (status < 300 || status > 399) break;
            char* location = nullptr;
            curl_easy_getinfo(handle_, CURLINFO_REDIRECT_URL, &location);
            if (!location) break;
            if (redirects >= kMaxRedirects) {
                code = CURLE_TOO_MANY_REDIRECTS;
                break;
            }
            ++redirects;
            std::string next = location;
            ebay::ReplaceAll(next, "?SignIn&", "?");
            request->address = next;
            curl_easy_setopt(handle_, CURLOPT_URL, request->address.c_str());
            code = curl_easy_perform(handle_);
        }
        if (request->tempBodyFile) {
            FILE* file = request->tempBodyFile;
            request->tempBodyFile = nullptr;
            fflush(file);
            rewind(file);
            char block[65536];
            size_t n;
            while ((n = fread(block, 1, sizeof block, file)) > 0) request->responseText.append(block, n);
            fclose(file);
        }
    }
    if (request->finalAddress) {
        request->finalAddress->clear();
        char* url = nullptr;
        if (curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) *request->finalAddress = url;
    }
    long status = 0;
    if (code == CURLE_OK && !guard_->refused) curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    request->httpStatus = static_cast<int>(status);
    int result = code == CURLE_OK ? 0 : 7000 + static_cast<int>(code);
    if (guard_->refused) result = RC_ADDRESS_REFUSED;
    lastCode_ = static_cast<int>(code);
    request->result = guard_->refused ? RC_ADDRESS_REFUSED : static_cast<int>(code);
    request->MarkEnd();
    ReleaseHandle();
    return result;
}

// ---- Process-wide ----

int HttpGlobalInit() {
    // OpenSSL 3 does its own locking; libcurl needs only its global set-up.
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return 0;
    g_globalInit = true;
    return 1;
}

int HttpGlobalCleanup() {
    if (!g_globalInit) return 0;
    curl_global_cleanup();
    g_globalInit = false;
    return 1;
}

char* FormatCommErrorText(int code, char* buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    buffer[0] = '\0';
    if (code == RC_ADDRESS_REFUSED)
        snprintf(buffer, size, "Comunication error %s",
                 "address refused: account data goes only to https addresses on eBay's hosts");
    else if (code >= 7001 && code <= 7094)
        snprintf(buffer, size, "Comunication error %s", curl_easy_strerror(static_cast<CURLcode>(code - 7000)));
    return buffer;
}
