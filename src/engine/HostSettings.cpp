/*
 * Reads the "Options\Hosts" settings and hands them to the executor, the page readers, the HTTP
 * layer and the web-snipe service. Each key is read through ReadHost: an empty value gives the
 * built-in default, and a value that fails its check is reported and replaced by that default.
 * kExecHostRows pairs each executor key with its ExecHosts field through a member pointer. Both
 * LoadExecHosts and HostSettingDefaults walk that table, so loading and the changed-settings
 * report use the same keys. LoadHostSettings runs the four loaders in turn.
 */
#include "engine/HostSettings.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/Logs.h"
#include "core/SettingsStore.h"
#include "ebay/Http.h"
#include "ebay/ItemPageSeller.h"
#include "engine/Exec.h"
#include "engine/WebSnipeService.h"

namespace {

// ASCII letters, digits, '.' and '-' only.
bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool HostCharsOnly(std::string_view host) {
    // 253 is the length cap, and a leading dot or dash is refused here. The last character is left
    // to the callers: IsPlainHostName forbids a trailing dot or dash, and IsHostAddress may allow
    // a trailing dot.
    if (host.empty() || host.size() > 253)
        return false;
    for (char c : host)
        if (!IsHostChar(c))
            return false;
    return host.front() != '.' && host.front() != '-';
}

using Check = std::function<bool(std::string_view)>;

// The stored value of one key, or the default when it is missing or fails the check.
std::string ReadHost(std::string_view key, const std::string& def, const Check& check) {
    std::string value;
    ReadSettingString(value, kHostSettingsSection, key, def);
    if (value.empty())
        return def;
    // A value equal to the default is taken unchecked. Defaults that are not plain host names,
    // such as comma lists or addresses, therefore never fail their own check.
    if (value == def || check(value))
        return value;
    ReportSettingProblem("Setting [" + std::string(kHostSettingsSection) + "] " + std::string(key) +
                         " is not a host name; default used");
    return def;
}

std::string JoinDomains(const std::vector<std::string>& domains) {
    std::string out;
    // {"a.com","b.com"} gives "a.com,b.com"; an empty list gives "".
    for (const std::string& d : domains) out += (out.empty() ? "" : ",") + d;
    return out;
}

std::vector<std::string> SplitDomains(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    // Uses <= so the part after the last comma, and the only part of a text without commas, is
    // read too. Spaces around each part are trimmed and empty parts dropped: " a, ,b," gives
    // {"a","b"}.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view part = text.substr(start, end - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!part.empty())
            out.emplace_back(part);
        start = end + 1;
    }
    return out;
}

bool IsDomainList(std::string_view text) {
    std::vector<std::string> domains = SplitDomains(text);
    // A list with no names at all, such as "" or " , ", is refused.
    if (domains.empty())
        return false;
    for (const std::string& d : domains)
        if (!IsPlainHostName(d))
            return false;
    return true;
}

struct ExecHostRow {
    const char* key;
    std::string ExecHosts::*field;
};
const ExecHostRow kExecHostRows[] = {
    {"UsDomain", &ExecHosts::usDomain},
    {"UkDomain", &ExecHosts::ukDomain},
    {"ItemHost", &ExecHosts::itemHost},
    {"TrackingHost", &ExecHosts::trackingHost},
    {"MyEbayHost", &ExecHosts::myEbayHost},
    {"UsTimeHost", &ExecHosts::usTimeHost},
    {"UkTimeHost", &ExecHosts::ukTimeHost},
    {"SignInHost", &ExecHosts::signInHost},
    {"UkSignInHost", &ExecHosts::ukSignInHost},
    {"UkHomeHost", &ExecHosts::ukHomeHost},
    {"OfferHost", &ExecHosts::offerHost},
    {"AccountHost", &ExecHosts::accountHost},
    {"ExchangeRateHost", &ExecHosts::exchangeRateHost},
};

void LoadExecHosts() {
    // A default-built ExecHosts supplies each key's built-in value.
    const ExecHosts def;
    ExecHosts h;
    const Check host = [](std::string_view v) { return IsPlainHostName(v); };
    for (const ExecHostRow& row : kExecHostRows) h.*row.field = ReadHost(row.key, def.*row.field, host);
    SetExecHosts(h);
}

void LoadPageHosts() {
    const PageHostSettings def;
    PageHostSettings h;
    const Check host = [](std::string_view v) { return IsPlainHostName(v); };
    const Check address = [](std::string_view v) { return IsHostAddress(v); };
    const Check prefix = [](std::string_view v) { return IsHostAddress(v, true); };
    h.profileLinkPrefix = ReadHost("ProfileLinkPrefix", def.profileLinkPrefix, prefix);
    h.usProfileAddress = ReadHost("UsProfileAddress", def.usProfileAddress, address);
    h.ukProfileAddress = ReadHost("UkProfileAddress", def.ukProfileAddress, address);
    h.staticPictureHost = ReadHost("StaticPictureHost", def.staticPictureHost, host);
    h.staticPictureDomain = ReadHost("StaticPictureDomain", def.staticPictureDomain, host);
    h.feedbackPageAddress = ReadHost("FeedbackPageAddress", def.feedbackPageAddress, address);
    SetPageHosts(h);
}

// "HOST:PORT:127.0.0.1:PORT" entries separated by ";": connections to a
// host and port go to another port of this computer (a local test site or
// proxy). Entries that lead anywhere but the loopback address are ignored.
std::vector<std::string> LoopbackConnectTo(const std::string& text) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= text.size()) {
        // min turns a missing ';' (npos) into the end of the text. Empty entries, as from ";;" or
        // a trailing ';', are skipped without a report.
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        const size_t first = entry.find(':');
        const size_t second = first == std::string::npos ? first : entry.find(':', first + 1);
        const std::string target = second == std::string::npos ? std::string() : entry.substr(second + 1);
        const size_t colon = target.rfind(':');
        const bool loopback = colon != std::string::npos && target.substr(0, colon) == "127.0.0.1" &&
                              colon + 1 < target.size() &&
                              target.find_first_not_of("0123456789", colon + 1) == std::string::npos;
        if (loopback)
            entries.push_back(entry);
        else
            ReportSettingProblem("Options\\Hosts ConnectTo: \"" + entry +
                                 "\" ignored (only 127.0.0.1 targets)");
    }
    return entries;
}

void LoadHttpHosts() {
    const HttpSettings def = DefaultHttpSettings();
    // Starts from the settings in force, so fields not read here keep their values.
    HttpSettings h = GetHttpSettings();
    h.ebayDomains = SplitDomains(ReadHost("EbayDomains", JoinDomains(def.ebayDomains), IsDomainList));
    h.usPagesHost =
        ReadHost("UsPagesHost", def.usPagesHost, [](std::string_view v) { return IsPlainHostName(v); });
    // An extra CA bundle to trust besides the system store: a path, not a host.
    std::string bundle;
    ReadSettingString(bundle, kHostSettingsSection, "CaBundle", def.caBundle);
    h.caBundle = bundle;
    std::string connectTo;
    ReadSettingString(connectTo, kHostSettingsSection, "ConnectTo", "");
    // An empty ConnectTo leaves the connectTo entries already in force unchanged.
    if (!connectTo.empty())
        h.connectTo = LoopbackConnectTo(connectTo);
    SetHttpSettings(h);
}

}  // namespace

bool IsPlainHostName(std::string_view host) {
    return HostCharsOnly(host) && host.back() != '.' && host.back() != '-';
}

bool IsHostAddress(std::string_view address, bool trailingDot) {
    // The scheme match is case-sensitive. Nothing may follow the host: a path fails because '/' is
    // not a host character.
    for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
        if (address.substr(0, scheme.size()) != scheme)
            continue;
        std::string_view host = address.substr(scheme.size());
        // With trailingDot, a host ending in '.' needs only the character rules; any other host
        // must be a plain host name.
        if (trailingDot && !host.empty() && host.back() == '.')
            return HostCharsOnly(host);
        return IsPlainHostName(host);
    }
    return false;
}

namespace {

// Every host setting with its built-in value.
std::vector<std::pair<std::string, std::string>> HostSettingDefaults() {
    std::vector<std::pair<std::string, std::string>> out;
    const ExecHosts exec;
    for (const ExecHostRow& row : kExecHostRows) out.emplace_back(row.key, exec.*row.field);
    const PageHostSettings page;
    out.emplace_back("ProfileLinkPrefix", page.profileLinkPrefix);
    out.emplace_back("UsProfileAddress", page.usProfileAddress);
    out.emplace_back("UkProfileAddress", page.ukProfileAddress);
    out.emplace_back("StaticPictureHost", page.staticPictureHost);
    out.emplace_back("StaticPictureDomain", page.staticPictureDomain);
    out.emplace_back("FeedbackPageAddress", page.feedbackPageAddress);
    const HttpSettings http = DefaultHttpSettings();
    out.emplace_back("EbayDomains", JoinDomains(http.ebayDomains));
    out.emplace_back("UsPagesHost", http.usPagesHost);
    out.emplace_back("CaBundle", http.caBundle);
    // ConnectTo has no built-in entries, so any stored non-empty value is reported as changed.
    out.emplace_back("ConnectTo", "");
    out.emplace_back("WebSnipeBase", WebSnipeSettings().baseAddress);
    out.emplace_back("MemberServiceBase", kDefaultMemberServiceBase);
    out.emplace_back("WebSnipeMembersPage", kDefaultWebSnipeMembersPage);
    return out;
}

}  // namespace

std::vector<std::string> ChangedHostSettings() {
    std::vector<std::string> lines;
    for (const auto& [key, def] : HostSettingDefaults()) {
        std::string value;
        ReadSettingString(value, kHostSettingsSection, key, def);
        // Empty stored values are not reported, matching ReadHost, which treats them as the
        // default.
        if (!value.empty() && value != def)
            lines.push_back("Setting [" + std::string(kHostSettingsSection) + "] " + key + " is \"" + value +
                            "\", not the built-in \"" + def + "\"");
    }
    return lines;
}

void WarnChangedHostSettings() {
    for (const std::string& line : ChangedHostSettings())
        WriteLog(LOG_SYSTEM, 0, nullptr, -1, 0, 0, "%s", line.c_str());
}

// Called at start before the workers run. Each loader replaces its whole settings block at once.
void LoadHostSettings() {
    LoadExecHosts();
    LoadPageHosts();
    LoadHttpHosts();
    LoadWebSnipeSettings();
}
