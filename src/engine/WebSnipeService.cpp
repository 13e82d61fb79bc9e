/*
 * Holds the web-snipe settings and builds the service's request texts. The settings live in one
 * global guarded by a mutex and are copied in and out whole. LoadWebSnipeSettings reads them and
 * keeps the default base address when the read one fails IsWebSnipeBaseAddress. The text builders
 * cut each field to a fixed length. BuildWebSendBody enciphers each row with EncryptToHex and
 * joins the results, and MaskWebSnipeText hides such enciphered values in traces.
 */
#include "engine/WebSnipeService.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "core/Cipher.h"
#include "core/QVArray.h"
#include "core/SettingsStore.h"
#include "core/WebItem.h"
#include "ebay/Http.h"
#include "ebay/WebSnipeReplies.h"
#include "engine/HostSettings.h"

namespace {

std::mutex g_mutex;
WebSnipeSettings g_settings;

constexpr size_t kMemberFieldMax = 127;
constexpr size_t kEbayFieldMax = 511;

std::string Cut(std::string_view text, size_t max) {
    // Keeps at most max bytes: Cut("abcdef", 4) is "abcd".
    return std::string(text.substr(0, std::min(text.size(), max)));
}

std::string Format(const char* pattern, const std::string& a, const std::string& b) {
    // The first call measures the text. The string then gets that size and the second call writes
    // into it, its NUL landing in the string's terminator slot.
    int n = std::snprintf(nullptr, 0, pattern, a.c_str(), b.c_str());
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, a.c_str(), b.c_str());
    return out;
}

std::string CompactTime(const CTime& t) {
    SystemTime s;
    // Writes fourteen digits, year down to second, in local time, or all zeros when the time has
    // no local form.
    if (!t.GetLocal(s))
        return "00000000000000";
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", s.year, s.month, s.day, s.hour, s.minute,
                  s.second);
    return text;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void SetWebSnipeSettings(const WebSnipeSettings& settings) {
    std::lock_guard lock(g_mutex);
    g_settings = settings;
}

WebSnipeSettings GetWebSnipeSettings() {
    std::lock_guard lock(g_mutex);
    return g_settings;
}

void LoadWebSnipeSettings() {
    const WebSnipeSettings def;
    WebSnipeSettings s;
    ReadSettingString(s.baseAddress, kHostSettingsSection, "WebSnipeBase", def.baseAddress);
    if (!IsWebSnipeBaseAddress(s.baseAddress)) {
        ReportSettingProblem("Setting [" + std::string(kHostSettingsSection) +
                             "] WebSnipeBase is not an https address; default used");
        s.baseAddress = def.baseAddress;
    }
    ReadSettingString(s.httpLogin, "Options\\Advanced", "WebSyncHttpLogin", def.httpLogin);
    SetWebSnipeSettings(s);
}

std::string WebSnipeHost(std::string_view address) {
    constexpr std::string_view kScheme = "https://";
    if (address.substr(0, kScheme.size()) != kScheme)
        return {};
    std::string_view rest = address.substr(kScheme.size());
    std::string_view host = rest.substr(0, rest.find('/'));
    return IsPlainHostName(host) ? std::string(host) : std::string();
}

bool IsWebSnipeBaseAddress(std::string_view address) {
    if (WebSnipeHost(address).empty())
        return false;
    // A path of plain characters: no query, fragment, credentials or blanks.
    return address.find_first_of("?#@ \t\r\n\\") == std::string_view::npos;
}

void AllowWebSnipeHost(const std::string& host) {
    HttpSettings http = GetHttpSettings();
    // Nothing is set when the host is already accepted, so repeated calls do not grow the list.
    if (IsEbayHost(host, http.ebayDomains))
        return;
    http.ebayDomains.push_back(host);
    SetHttpSettings(http);
}

std::string WebFetchItemsText(const MemberCredentials& m) {
    return Format("qv:quorvane;user:%s;pass:%s;empty:1;empty2:2", Cut(m.user, kMemberFieldMax),
                  Cut(m.password, kMemberFieldMax));
}

std::string WebFetchResultText(const MemberCredentials& m, std::string_view itemNumber) {
    return Format("qv:quorvane;user:%s;pass:%s;item:", Cut(m.user, kMemberFieldMax),
                  Cut(m.password, kMemberFieldMax)) +
           Cut(itemNumber, 31) + ";empty:1;empty2:2";
}

std::string WebSendHeaderText(const MemberCredentials& m, int rows) {
    return Format("qv:quorvane;req:3;user:%s;pass:%s;rows:", Cut(m.user, kMemberFieldMax),
                  Cut(m.password, kMemberFieldMax)) +
           std::to_string(rows);
}

std::string WebSendRowText(int row, const CWEBItem& item) {
    char head[64];
    // The row number comes from the caller; BuildWebSendBody passes the count of rows already
    // sent.
    std::snprintf(head, sizeof head, "qv:quorvane;data:<row%03d><r>%d</r><a>", row, item.action);
    char values[128];
    std::snprintf(values, sizeof values, "</a><s>%d</s><q>%d</q><p>%d</p><t>%d</t><eu>",
                  item.bidValues[WEB_VALUE_S], item.bidValues[WEB_VALUE_Q], item.bidValues[WEB_VALUE_P],
                  item.bidValues[WEB_VALUE_T]);
    // Account and password are cut to 511 characters, while the item number is added as it stands.
    return head + item.itemNumber.str() + values + Cut(item.account.view(), kEbayFieldMax) + "</eu><ep>" +
           Cut(item.password.view(), kEbayFieldMax) + "</ep><adt>" + CompactTime(item.time) + "</adt></row>";
}

int BuildWebSendBody(const CQVArray& rows, const std::string& key, std::string& body, CQVArray& sent) {
    body.clear();
    for (int i = 0; i < rows.GetSize(); ++i) {
        auto* item = static_cast<CWEBItem*>(rows.GetAt(i));
        if (!item)
            continue;
        // Rows are numbered by the count already sent, so a skipped row leaves no gap. If the
        // first row is too long and the second fits, the second becomes "row000" with no leading
        // "&".
        const int n = sent.GetSize();
        std::string text = WebSendRowText(n, *item);
        // The check is on the plain text before enciphering, against the cipher's limit.
        if (text.size() > static_cast<size_t>(kCipherMaxBytes)) {
            item->errorCode = RC_WEB_ROW_TOO_LONG;
            item->errorText = "The snipe's data is too long for the web-snipe service";
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "%srow%03d=", n == 0 ? "" : "&", n);
        body += name + EncryptToHex(text, key) + "\n";
        sent.Add(item);
    }
    return sent.GetSize();
}

std::string MaskWebSnipeText(std::string text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t valueStart = std::string::npos;
        // A key counts only at the start of the text or after '?', '&', CR, LF or a blank, so
        // "xreq=" is not masked.
        const bool keyStart =
            pos == 0 || std::string_view("?&\r\n ").find(text[pos - 1]) != std::string_view::npos;
        if (!keyStart) {
            ++pos;
            continue;
        }
        if (text.compare(pos, 4, "req=") == 0) {
            valueStart = pos + 4;
        } else if (text.compare(pos, 3, "row") == 0 && pos + 7 <= text.size() && IsDigit(text[pos + 3]) &&
                   IsDigit(text[pos + 4]) && IsDigit(text[pos + 5]) && text[pos + 6] == '=') {
            valueStart = pos + 7;
        }
        if (valueStart == std::string::npos) {
            ++pos;
            continue;
        }
        size_t end = valueStart;
        while (end < text.size() && IsHex(text[end])) ++end;
        if (end > valueStart)
            text.replace(valueStart, end - valueStart, "(enciphered)");
        // Resumes after the 12-character "(enciphered)", so the replacement is not scanned again:
        // "a?req=3F0A&x" becomes "a?req=(enciphered)&x".
        pos = valueStart + (end > valueStart ? 12 : 0);
    }
    return text;
}
