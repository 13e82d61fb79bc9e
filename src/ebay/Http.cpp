#include "ebay/Http.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/EbayTime.h"
#include "core/Logs.h"
#include "core/Syncronize.h"
#include "core/TextCoding.h"
#include "core/Utilities.h"
#include "ebay/CookieFiles.h"
#include "ebay/TextUtil.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/EbayAddress.h"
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
    if (!url)
        return parts;
    if (curl_url_set(url, CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* value = nullptr;
        if (curl_url_get(url, CURLUPART_SCHEME, &value, 0) == CURLUE_OK && value)
            parts.scheme = ebay::AsciiLower(value);
        curl_free(value);
        value = nullptr;
        if (curl_url_get(url, CURLUPART_HOST, &value, 0) == CURLUE_OK && value)
            parts.host = ebay::AsciiLower(value);
        curl_free(value);
    }
    curl_url_cleanup(url);
    return parts;
}

// Refusals go to the refusal log set by the program (or a test), else to the
// event log, else to stderr.
void ReportToRefusalLog(const std::string& text, int kind) {
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(g_settingsMutex);
        log = g_refusalLog;
    }
    if (log)
        log(text);
    else if (GetManagerLog())
        WriteLog(kind, 0, nullptr, 0, 0, 0, "%s", text.c_str());
    else
        fprintf(stderr, "%s\n", text.c_str());
}

void ReportRefusal(const UrlParts& parts) {
    ReportToRefusalLog("Refused to send account data to " + (parts.scheme.empty() ? "?" : parts.scheme) +
                           "://" + (parts.host.empty() ? "?" : parts.host),
                       LOG_COMM_ERRORS);
}

curl_slist* AppendHeader(curl_slist* list, const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    return next ? next : list;
}

}  // namespace

// ---- Settings ----

HttpSettings DefaultHttpSettings() {
    HttpSettings s;
    s.ebayDomains = qv::DefaultEbayDomains();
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

namespace {
DateReadingSink g_dateSink;
}

void SetDateReadingSink(DateReadingSink sink) {
    std::lock_guard lock(g_settingsMutex);
    g_dateSink = std::move(sink);
}

void SetAddressRefusalLog(std::function<void(const std::string&)> log) {
    std::lock_guard lock(g_settingsMutex);
    g_refusalLog = std::move(log);
}

bool IsEbayHost(const std::string& host, const std::vector<std::string>& domains) {
    return qv::IsHostInDomains(host, domains);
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
    if (user)
        cookieUser = user;
    credentials = creds ? std::string(creds, strnlen(creds, 127)) : std::string();
}

namespace {

std::string JsonEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char code[8];
            snprintf(code, sizeof code, "\\u%04x", u);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// The password as typed, as the callers hand it over (often URL-encoded) and
// in every encoding the program writes it in: URL, JSON and HTML. The longest
// first, so that a form is never cut by a shorter one inside it.
std::vector<std::string> PasswordForms(const std::string& password) {
    std::string decoded = password;
    UrlDecodeInPlace(decoded);
    std::vector<std::string> forms;
    for (const std::string& plain : {password, decoded})
        for (std::string form : {plain, ebay::UrlEncoded(plain), JsonEscaped(plain), EscapeHtmlText(plain)})
            if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end())
                forms.push_back(std::move(form));
    std::stable_sort(forms.begin(), forms.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return forms;
}

const char* const kPasswordKeys[] = {"password", "passwd", "pass", "pwd"};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// When a password field starts at i of the lower-cased text, where its value
// begins and ends: form fields "key=value" (at the start or after '&' or
// '?') and JSON members "key" : "value" or "key": value.
bool PasswordValueAt(const std::string& lower, size_t i, size_t& begin, size_t& end) {
    for (std::string_view key : kPasswordKeys) {
        const bool fieldStart = i == 0 || lower[i - 1] == '&' || lower[i - 1] == '?';
        if (fieldStart && lower.compare(i, key.size(), key) == 0 && i + key.size() < lower.size() &&
            lower[i + key.size()] == '=') {
            begin = i + key.size() + 1;
            end = std::min(lower.find('&', begin), lower.size());
            return true;
        }
        if (lower[i] != '"' || lower.compare(i + 1, key.size(), key) != 0 ||
            i + key.size() + 1 >= lower.size() || lower[i + key.size() + 1] != '"')
            continue;
        size_t j = i + key.size() + 2;
        while (j < lower.size() && IsBlank(lower[j])) ++j;
        if (j >= lower.size() || lower[j] != ':')
            continue;
        ++j;
        while (j < lower.size() && IsBlank(lower[j])) ++j;
        if (j < lower.size() && lower[j] == '"') {
            begin = j + 1;
            end = begin;
            while (end < lower.size() && lower[end] != '"') end += lower[end] == '\\' ? 2 : 1;
            end = std::min(end, lower.size());
        } else {
            begin = j;
            end = std::min(lower.find_first_of(",}", j), lower.size());
        }
        return true;
    }
    return false;
}

}  // namespace

std::string MaskPassword(std::string text, const std::string& password) {
    if (text.empty() || password.empty())
        return text;
    for (const std::string& form : PasswordForms(password)) ebay::ReplaceAll(text, form, "mypassword");
    return text;
}

bool BodyCarriesPassword(const std::string& body) {
    const std::string lower = ebay::AsciiLower(body);
    size_t begin = 0, end = 0;
    for (size_t i = 0; i < lower.size(); ++i)
        if (PasswordValueAt(lower, i, begin, end))
            return true;
    return false;
}

std::string ST_STREAM::MaskedPostData() const {
    std::string masked = MaskPassword(postData, password);
    if (masked.empty())
        return masked;
    // Values of password fields, in forms and in JSON, whatever the password.
    const std::string lower = ebay::AsciiLower(masked);
    std::string out;
    size_t from = 0;
    for (size_t i = 0; i < lower.size(); ++i) {
        size_t begin = 0, end = 0;
        if (!PasswordValueAt(lower, i, begin, end))
            continue;
        out.append(masked, from, begin - from);
        if (end > begin)
            out += "mypassword";
        from = end;
        i = end > 0 ? end - 1 : 0;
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
        if ((lower.rfind("set-cookie:", 0) == 0 || lower.rfind("cookie:", 0) == 0) &&
            colon != std::string::npos) {
            out.append(line.substr(0, colon + 1));
            out += " (dropped)";
            if (nl != std::string::npos)
                out += line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n";
        } else {
            out.append(line);
        }
        from = end;
    }
    return out;
}

std::string ST_STREAM::FormatTrace() const {
    char head[128];
    snprintf(head, sizeof head, "ST_STREAM\r\ntype=%d\tcmode=%d\ttout=%d\tstop=%d\r\n", type, cookieMode,
             timeout, stop.load());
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
    bool skipRedirectBodies = false;  // redirects are followed for the caller
    long hopStatus = 0;               // status of the response being received
    bool hopHasLocation = false;      // ... and whether it names a Location
    std::vector<std::string> domains;
    unsigned progressMessage = 0;
    uint64_t hopSentTick = 0;   // the request of the hop left (program clock ticks)
    uint64_t dateTick = 0;      // its Date header came back; 0 when there was none
    int64_t dateSecond = 0;     // ... and named this second
    bool aged = false;          // the response came out of a cache (Age above 0): its Date is old
    // The transfers of one handle run here, so that a stop is seen at once.
    CURLM* multi = nullptr;

    // What one hop to an address may carry.
    enum class Hop { Refused, WithoutCookies, WithCookies };
    Hop Check(const std::string& address) {
        UrlParts parts = ParseUrl(address);
        const bool https = parts.scheme == "https";
        const bool ebayHost = IsEbayHost(parts.host, domains);
        if (https && ebayHost)
            return Hop::WithCookies;
        if (secret || (account && ebayHost))
            return Refuse(parts);
        return Hop::WithoutCookies;
    }
    Hop Refuse(const UrlParts& parts) {
        refused = true;
        ReportRefusal(parts);
        return Hop::Refused;
    }
};

namespace {

bool StopRequested(ST_STREAM* request) {
    return request->stop || WaitExitEvent(0);
}

size_t MemoryCallback(char* data, size_t size, size_t count, void* user) {
    auto* guard = static_cast<CHTTP::Guard*>(user);
    ST_STREAM* request = guard->request;
    if (StopRequested(request))
        return 0;
    size_t bytes = size * count;
    if (request->tempBodyFile)
        return fwrite(data, 1, bytes, request->tempBodyFile) == bytes ? bytes : 0;
    request->responseText.append(data, bytes);
    return bytes;
}

size_t FileCallback(char* data, size_t size, size_t count, void* user) {
    auto* guard = static_cast<CHTTP::Guard*>(user);
    ST_STREAM* request = guard->request;
    if (StopRequested(request))
        return 0;
    size_t bytes = size * count;
    if (request->progressWindow && guard->progressMessage)
        request->progressWindow->PostMessage(guard->progressMessage, kUiDownloadProgress,
                                             static_cast<qv::LPARAM>(bytes));
    request->byteCount += static_cast<int>(bytes);
    if (!request->outputFile)
        return 0;
    return fwrite(data, 1, bytes, request->outputFile);
}

// The body of a redirect that the layer follows is not part of the answer.
bool IsFollowedRedirect(const CHTTP::Guard* guard) {
    return guard->skipRedirectBodies && guard->hopStatus >= 300 && guard->hopStatus <= 399 &&
           guard->hopHasLocation;
}

// An Age header's value (seconds a cache has kept the response) above 0.
bool AgeAboveZero(std::string_view value) {
    size_t i = value.find_first_not_of(" \t");
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        if (value[i] != '0')
            return true;
    return false;
}

// Every response header line passes here: the status and the Location of
// the response are noted, and with the header flag the line goes in front of
// the body.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
    auto* guard = static_cast<CHTTP::Guard*>(user);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.size() > 9 && line.substr(0, 5) == "HTTP/") {
        long status = 0;
        for (size_t i = line.find(' ') + 1;
             i > 0 && i < line.size() && line[i] >= '0' && line[i] <= '9' && status < 1000; ++i)
            status = status * 10 + (line[i] - '0');
        guard->hopStatus = status;
        guard->hopHasLocation = false;
        guard->aged = false;
    } else if (ebay::AsciiLower(line.substr(0, 9)) == "location:") {
        guard->hopHasLocation = true;
    } else if (ebay::AsciiLower(line.substr(0, 4)) == "age:") {
        guard->aged = AgeAboveZero(line.substr(4));
    } else if (line.size() > 5 && ebay::AsciiLower(line.substr(0, 5)) == "date:" && line.size() < 200) {
        // A missing or malformed date, or one before 2004, is no reading at all.
        const std::string value(line.substr(5));
        const time_t second = curl_getdate(value.c_str(), nullptr);
        if (second > 0 && EbayIsTimeSet(CTime(static_cast<int64_t>(second)))) {
            guard->dateSecond = static_cast<int64_t>(second);
            guard->dateTick = qv::GetClock().TickMs();
        }
    }
    if (!guard->request->headerFlag)
        return StopRequested(guard->request) ? 0 : bytes;
    return guard->request->type == 2 ? MemoryCallback(data, size, count, user)
                                     : FileCallback(data, size, count, user);
}

size_t MemoryBodyCallback(char* data, size_t size, size_t count, void* user) {
    auto* guard = static_cast<CHTTP::Guard*>(user);
    if (StopRequested(guard->request))
        return 0;
    if (IsFollowedRedirect(guard))
        return size * count;
    return MemoryCallback(data, size, count, user);
}

size_t FileBodyCallback(char* data, size_t size, size_t count, void* user) {
    auto* guard = static_cast<CHTTP::Guard*>(user);
    if (StopRequested(guard->request))
        return 0;
    if (IsFollowedRedirect(guard))
        return size * count;
    return FileCallback(data, size, count, user);
}

// Called while a transfer runs, also while it waits for an answer, so that a
// stop ends a transfer whose server has gone quiet.
int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return StopRequested(static_cast<CHTTP::Guard*>(user)->request) ? 1 : 0;
}

// Last check before a request leaves: the address of the hop being sent.
int PrereqCallback(void* user, char*, char*, int, int) {
    auto* guard = static_cast<CHTTP::Guard*>(user);
    guard->hopSentTick = qv::GetClock().TickMs();
    guard->dateTick = 0;
    guard->aged = false;
    char* url = nullptr;
    curl_easy_getinfo(guard->handle, CURLINFO_EFFECTIVE_URL, &url);
    return guard->Check(url ? url : "") == CHTTP::Guard::Hop::Refused ? CURL_PREREQFUNC_ABORT
                                                                      : CURL_PREREQFUNC_OK;
}

// Takes every cookie out of the handle's engine, so that a hop off eBay's
// https hosts carries none; the lines go back with RestoreJar.
std::vector<std::string> TakeJar(CURL* handle) {
    std::vector<std::string> lines;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &list) == CURLE_OK)
        for (curl_slist* item = list; item; item = item->next)
            if (item->data)
                lines.emplace_back(item->data);
    curl_slist_free_all(list);
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, "ALL");
    return lines;
}

// Puts the taken cookies back and drops whatever the foreign hop set.
void RestoreJar(CURL* handle, const std::vector<std::string>& lines) {
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, "ALL");
    for (const std::string& line : lines) curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());
}

FILE* OpenTempBodyFile(int requestId) {
    HttpSettings settings = GetHttpSettings();
    std::filesystem::path folder =
        settings.tempFolder.empty() ? qv::DataFolder() / "Temp" : std::filesystem::path(settings.tempFolder);
    if (!qv::MakeFolders(folder))
        return nullptr;
    std::string name = (folder / (std::to_string(requestId) + "_XXXXXX.http")).string();
    int fd = mkstemps(name.data(), 5);
    if (fd < 0)
        return nullptr;
    unlink(name.c_str());  // the open file is all we need; nothing is left behind
    FILE* file = fdopen(fd, "w+b");
    if (!file)
        close(fd);
    return file;
}

}  // namespace

CHTTP::CHTTP() : guard_(std::make_unique<Guard>()) {
    proxyHost_.clear();
    Reset();
}

CHTTP::~CHTTP() {
    ReleaseHandle();
}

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
    if (headers_)
        curl_slist_free_all(headers_);
    headers_ = nullptr;
    if (handle_) {
        CurlFlushCookiesWithMode(handle_, cookies_);
        curl_easy_cleanup(handle_);
    }
    handle_ = nullptr;
    if (guard_->multi)
        curl_multi_cleanup(guard_->multi);  // and the connections the handle left in it
    guard_->multi = nullptr;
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
    if (folder)
        cookieFolder_ = std::string(folder, strnlen(folder, 259));
}

void CHTTP::SetAcceptLanguage(const char* text) {
    language_ = text ? std::string(text, strnlen(text, 127)) : "";
}

std::string CHTTP::CookieFilePath(const ST_STREAM& request) {
    cookieUser_ = request.cookieUser.empty() ? "default" : request.cookieUser.substr(0, 259);
    if (cookieFolder_.empty()) {
        // No shared system temporary folder for account cookies: the data
        // folder's Temp (0700) stands in for it.
        cookieFolder_ = (qv::DataFolder() / "Temp").string();
    }
    return cookieFolder_ + "/" + CookieFileName(request.cookieUser) + ".ZT2user";
}

std::string CHTTP::AcceptLanguageLine() const {
    if (language_.empty())
        return "Accept-Language: en-US,en;";
    return (ukSite_ ? "Accept-Language: en-gb," : "Accept-Language: ") + language_;
}

bool CHTTP::PrepareCommon(ST_STREAM* request, const char* userAgent) {
    ReleaseHandle();
    handle_ = curl_easy_init();
    guard_->multi = curl_multi_init();
    if (!handle_ || !guard_->multi)
        return false;
    request->byteCount = 0;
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
    // Redirects are always followed here, hop by hop (Execute), so that every
    // hop is checked before it is sent and cookies go only where they may.
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L);
    guard_->request = request;
    guard_->handle = handle_;
    guard_->skipRedirectBodies = !request->manualRedirect;
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, guard_.get());
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION,
                     request->type == 2 ? MemoryBodyCallback : FileBodyCallback);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, guard_.get());
    curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, guard_.get());
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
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
        if (proxyType_ != -1)
            curl_easy_setopt(handle_, CURLOPT_PROXYTYPE, static_cast<long>(proxyType_));
    }

    // Safety and connection settings of every transfer.
    HttpSettings settings = GetHttpSettings();
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
    if (!settings.caBundle.empty())
        curl_easy_setopt(handle_, CURLOPT_CAINFO, settings.caBundle.c_str());
    curl_slist* connectTo = nullptr;
    for (const std::string& entry : settings.connectTo) connectTo = AppendHeader(connectTo, entry);
    curl_slist* resolve = nullptr;
    for (const std::string& entry : settings.resolve) resolve = AppendHeader(resolve, entry);
    // libcurl copies neither list; they live until the handle is released.
    connectTo_.reset(connectTo);
    resolve_.reset(resolve);
    if (connectTo)
        curl_easy_setopt(handle_, CURLOPT_CONNECT_TO, connectTo);
    if (resolve)
        curl_easy_setopt(handle_, CURLOPT_RESOLVE, resolve);
    guard_->domains = settings.ebayDomains;
    guard_->progressMessage = settings.uiMessage;
    guard_->refused = false;
    guard_->secret =
        !request->credentials.empty() || !request->password.empty() || BodyCarriesPassword(request->postData);
    guard_->account = !request->cookieUser.empty();
    curl_easy_setopt(handle_, CURLOPT_PREREQFUNCTION, PrereqCallback);
    curl_easy_setopt(handle_, CURLOPT_PREREQDATA, guard_.get());
}

int CHTTP::PrepareForm(ST_STREAM* request) {
    if (!PrepareCommon(request, kFormAgent))
        return RC_NO_HANDLE;
    headers_ = AppendHeader(headers_, "Proxy-Connection: Keep-Alive");
    headers_ = AppendHeader(headers_, "Connection: Keep-Alive");
    headers_ = AppendHeader(headers_, "Accept: text/plain,text/html;q=0.9,*/*;q=0.8");
    headers_ = AppendHeader(headers_, "Content-Type: application/x-www-form-urlencoded");
    headers_ = AppendHeader(headers_, "Cache-Control: no-cache");
    headers_ =
        AppendHeader(headers_, ukSite_ ? "X-EBAY-SOA-GLOBAL-ID: EBAY-GB" : "X-EBAY-SOA-GLOBAL-ID: EBAY-US");
    headers_ = AppendHeader(headers_, AcceptLanguageLine());
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    SetCommonOptions(request);
    return 0;
}

int CHTTP::PrepareJson(ST_STREAM* request) {
    if (!PrepareCommon(request, kJsonAgent))
        return RC_NO_HANDLE;
    headers_ = JsonHeaders(request, request->address);
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    SetCommonOptions(request);
    return 0;
}

curl_slist* CHTTP::JsonHeaders(const ST_STREAM* request, const std::string& address) const {
    curl_slist* list = nullptr;
    list = AppendHeader(list, "Accept: */*");
    list = AppendHeader(list, AcceptLanguageLine());
    list = AppendHeader(list, "Connection: keep-alive");
    list = AppendHeader(list, "Content-Type: application/json; charset=utf-8");
    // The US site's Origin and Referer go to eBay's hosts only. libcurl
    // matches cookies against a given Host instead of the address's, so the
    // US site's Host is named only where it is the address's own host: cookies
    // always follow the address, and a foreign (or another eBay) host is
    // never handed the cookies of www.ebay.com.
    const HttpSettings settings = GetHttpSettings();
    const std::string host = ParseUrl(address).host;
    if (IsEbayHost(host, settings.ebayDomains)) {
        const std::string& usHost = settings.usPagesHost;
        if (ebay::EqualsNoCase(host, usHost))
            list = AppendHeader(list, "Host: " + usHost);
        list = AppendHeader(list, "Origin: https://" + usHost);
        list = AppendHeader(list, "Referer: https://" + usHost + "/itm/194133643983?&LH_Auction=1");
    }
    if (!request->extraHeader.empty())
        list = AppendHeader(list, request->extraHeader);
    list = AppendHeader(list, "TE: Trailers");
    return list;
}

namespace {

// What libcurl would do with a followed redirect: a POST answered by 301, 302
// or 303 goes on as a GET without its body.
bool RedirectTurnsIntoGet(long status) {
    return status == 301 || status == 302 || status == 303;
}

std::string WithoutFragment(const std::string& address) {
    const size_t hash = address.find('#');
    return hash == std::string::npos ? address : address.substr(0, hash);
}

}  // namespace

int CHTTP::Execute(ST_STREAM* request) {
    lastEbayDate_.reset();
    int prepared = request->json ? PrepareJson(request) : PrepareForm(request);
    if (prepared != 0)
        return prepared;
    request->MarkBegin();
    cookieMode_ = request->cookieMode;

    CURLcode code = CURLE_OK;
    bool sharedCookieFile = false;
    if (std::optional<std::string> rival = ClaimCookieFile(request->cookieUser)) {
        ReportCookieFileRival(request->cookieUser, *rival);
        sharedCookieFile = true;
        cookies_.cookieFile.clear();  // neither account's file is read or written
    } else if (!FirstHopAllowed(request)) {
        cookies_.cookieFile.clear();  // nothing read, nothing written
    } else {
        if (request->useTempFile && request->type == 2)
            request->tempBodyFile = OpenTempBodyFile(request->requestId);
        code = PerformHops(request);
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
        if (curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            *request->finalAddress = url;
    }
    long status = 0;
    if (code == CURLE_OK && !guard_->refused)
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    request->httpStatus = static_cast<int>(status);
    // A stop reports the same code whether it came while data arrived or while
    // the transfer waited for an answer.
    if (code == CURLE_ABORTED_BY_CALLBACK)
        code = CURLE_WRITE_ERROR;
    int result = code == CURLE_OK ? 0 : 7000 + static_cast<int>(code);
    if (guard_->refused)
        result = RC_ADDRESS_REFUSED;
    if (sharedCookieFile)
        result = RC_COOKIE_FILE_SHARED;
    lastCode_ = static_cast<int>(code);
    request->result = result >= 7900 ? result : static_cast<int>(code);
    request->MarkEnd();
    ReleaseHandle();
    return result;
}

bool CHTTP::FirstHopAllowed(ST_STREAM* request) {
    const Guard::Hop hop = guard_->Check(request->address);
    if (hop == Guard::Hop::Refused)
        return false;
    // An account's request goes to eBay's https hosts only, whatever the
    // address: it may come from a page (a bid link, a form, a next page).
    if (guard_->account && hop != Guard::Hop::WithCookies) {
        guard_->Refuse(ParseUrl(request->address));
        return false;
    }
    return true;
}

CURLcode CHTTP::PerformHops(ST_STREAM* request) {
    // Followed redirects leave the request's address as the caller set it;
    // manual ones move it on, as the caller asked.
    std::string address = request->address;
    CURLcode code = CURLE_OK;
    for (int redirects = 0;; ++redirects) {
        const Guard::Hop hop = guard_->Check(address);
        if (hop == Guard::Hop::Refused)
            return CURLE_OK;
        if (request->json && redirects > 0) {
            // The forced headers follow the hop's own host.
            curl_slist* list = JsonHeaders(request, address);
            curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, list);
            if (headers_)
                curl_slist_free_all(headers_);
            headers_ = list;
        }
        curl_easy_setopt(handle_, CURLOPT_URL, address.c_str());
        if (!cookies_.loaded) {
            CurlCookieLoadLocked(handle_, cookies_);
            cookies_.loaded = true;
        }
        if (hop == Guard::Hop::WithCookies) {
            code = CurlPerformWithCookieLock(handle_, cookies_, GetCookieMutexRef(), cookieMode_, guard_->multi);
        } else {
            const std::vector<std::string> jar = TakeJar(handle_);
            code = CurlPerformWithCookieLock(handle_, cookies_, GetCookieMutexRef(), cookieMode_, guard_->multi);
            RestoreJar(handle_, jar);
        }
        if (code != CURLE_OK || guard_->refused)
            return code;
        PassDateReading(address);

        long status = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
        if (status < 300 || status > 399)
            return code;
        char* location = nullptr;
        curl_easy_getinfo(handle_, CURLINFO_REDIRECT_URL, &location);
        if (!location)
            return code;
        if (redirects >= kMaxRedirects)
            return CURLE_TOO_MANY_REDIRECTS;
        const std::string previous = address;
        address = WithoutFragment(location);
        if (request->manualRedirect) {
            // The same request again at the new address (a POST keeps its body).
            ebay::ReplaceAll(address, "?SignIn&", "?");
            request->address = address;
            continue;
        }
        if (!request->postData.empty() && RedirectTurnsIntoGet(status))
            curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(handle_, CURLOPT_REFERER, WithoutFragment(previous).c_str());
    }
}

uint64_t CHTTP::LastSentTick() const {
    return guard_ ? guard_->hopSentTick : 0;
}

bool CHTTP::LastEbayDateReading(EbayDateReading& out) const {
    if (!lastEbayDate_)
        return false;
    out = *lastEbayDate_;
    return true;
}

void CHTTP::PassDateReading(const std::string& address) {
    // An answer a cache kept tells the time it was made, not eBay's now.
    if (!guard_->dateTick || guard_->dateTick < guard_->hopSentTick || guard_->aged)
        return;
    DateReadingSink sink;
    {
        std::lock_guard lock(g_settingsMutex);
        sink = g_dateSink;
    }
    // Only eBay's own hosts tell eBay's time, and only over https: a plain
    // answer may come from anyone on the way.
    const UrlParts parts = ParseUrl(address);
    if (parts.scheme == "https" && IsEbayHost(parts.host, guard_->domains)) {
        lastEbayDate_ = EbayDateReading{parts.host, guard_->dateSecond, guard_->hopSentTick, guard_->dateTick};
        if (sink)
            sink(guard_->dateSecond, guard_->hopSentTick, guard_->dateTick);
    }
    guard_->dateTick = 0;
}

void CHTTP::ReportCookieFileRival(const std::string& account, const std::string& rival) {
    ReportToRefusalLog(CookieFileRivalText(account, rival), LOG_ERRORS);
}

// ---- Process-wide ----

int HttpGlobalInit() {
    // OpenSSL 3 does its own locking; libcurl needs only its global set-up.
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
        return 0;
    g_globalInit = true;
    return 1;
}

int HttpGlobalCleanup() {
    if (!g_globalInit)
        return 0;
    curl_global_cleanup();
    g_globalInit = false;
    return 1;
}

char* FormatCommErrorText(int code, char* buffer, int size) {
    if (!buffer || size <= 0)
        return buffer;
    buffer[0] = '\0';
    if (code == RC_ADDRESS_REFUSED)
        snprintf(buffer, size, "Comunication error %s",
                 "address refused: account data goes only to https addresses on eBay's hosts");
    else if (code == RC_COOKIE_FILE_SHARED)
        snprintf(buffer, size, "Comunication error %s",
                 "account not used: its cookie file would be another account's");
    else if (code >= 7001 && code <= 7094)
        snprintf(buffer, size, "Comunication error %s",
                 curl_easy_strerror(static_cast<CURLcode>(code - 7000)));
    return buffer;
}
