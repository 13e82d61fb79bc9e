/*
 * Checks the values typed on the options pages, producing the user's message naming the field, and
 * supplies the combo-box tables and the values a page stores. Every check is a pure function of
 * its arguments apart from the static date-format list, so the pages may call them in any order.
 */
#include "dialogs/OptionsRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/DisplayFormats.h"

namespace {

std::string Trimmed(const std::string& text) {
    // Only blanks and tabs are trimmed; a text made only of them becomes empty.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool ParseFieldInt(const std::string& text, const std::string& field, int minimum, int maximum, int* out,
                   std::string* error) {
    const std::string digits = Trimmed(text);
    const char* begin = digits.c_str();
    char* end = nullptr;
    errno = 0;
    // An empty text never parses; strtoll accepts a leading sign, so "-5" reads as -5.
    const long long n = digits.empty() ? 0 : std::strtoll(begin, &end, 10);
    // " 42 " passes; "42x" leaves end on "x" and "99999999999999999999" sets ERANGE, so both are
    // refused.
    const bool whole = !digits.empty() && end && *end == '\0' && errno != ERANGE;
    if (!whole || n < minimum || n > maximum) {
        *error = field + ": enter a whole number from " + std::to_string(minimum) + " to " +
                 std::to_string(maximum) + ".";
        return false;
    }
    *out = static_cast<int>(n);
    return true;
}

bool CheckFieldLength(const std::string& text, const std::string& field, size_t limit, std::string* error) {
    // The limit counts bytes, so a multi-byte UTF-8 character uses more than one.
    if (text.size() <= limit)
        return true;
    *error = field + ": the text is too long (at most " + std::to_string(limit) + " characters).";
    return false;
}

std::vector<std::pair<std::string, int>> GmtOffsetItems() {
    std::vector<std::pair<std::string, int>> items;
    // 25 items: -12 down to -1, then 0 at index 12, then +1 to +12.
    for (int h = 12; h >= 1; --h) items.emplace_back("(GMT -" + std::to_string(h) + ")", -h);
    items.emplace_back("(GMT)", 0);
    for (int h = 1; h <= 12; ++h) items.emplace_back("(GMT +" + std::to_string(h) + ")", h);
    return items;
}

const std::vector<std::string>& DateFormatPresets() {
    static const std::vector<std::string> presets = {"MMM DD,YYYY",  "DD.MM.YYYY", "YY/DD/MM",
                                                     "DD MMMM,YY",   "W YY/DD/MM", "W DD MMM,YYYY",
                                                     "DD MMMM,YYYY", "MM.DD.YYYY", "YYYY.MM.DD"};
    return presets;
}

int StoredAutoRefreshMinutes(int typed) {
    // A typed 0 or 1 is stored as 2.
    return std::max(2, typed);
}

std::string ExampleDatePattern(const std::string& dateFormat, const std::string& timePattern, int time24) {
    std::string time = timePattern;
    int is24 = time24;
    ApplyHourFormat(time, &is24);
    // The date format is cut to its first 255 bytes before conversion; the time pattern is a copy
    // that ApplyHourFormat changes.
    return ConvertDateFormat(dateFormat.substr(0, 255)) + " " + time;
}

bool CheckProxyAddress(const std::string& address, std::string* error) {
    std::string host = address;
    if (const size_t sep = host.find("://"); sep != std::string::npos) {
        const std::string scheme = host.substr(0, sep);
        if (scheme != "http" && scheme.rfind("socks", 0) != 0) {
            *error = "Proxy address: enter a host name or address without \"" + scheme + "://\".";
            return false;
        }
        host = host.substr(sep + 3);
    }
    // The length counts the whole typed text, scheme included.
    if (address.size() > 255) {
        *error = "Proxy address: the text is too long (at most 255 characters).";
        return false;
    }
    for (unsigned char c : host) {
        // Any byte up to the blank, a slash, '@', a backslash or DEL refuses the host.
        if (c <= ' ' || c == '/' || c == '@' || c == '\\' || c == 0x7f) {
            *error = "Proxy address: enter a host name or address only (no blanks, user name or path).";
            return false;
        }
    }
    if (host.empty() && !address.empty()) {
        *error = "Proxy address: enter a host name or address.";
        return false;
    }
    return true;
}

int StoredProxyType(int useProxy, int proxyType) {
    // Only -1 with the proxy on changes; every other type is stored as chosen.
    return useProxy && proxyType == -1 ? 0 : proxyType;
}

bool CheckWorkingThreads(int threads, std::string* error) {
    // 7 or more gets the program's own message; negative values get the field message.
    if (threads >= 7) {
        *error = "Maximum Working threads is a 6";
        return false;
    }
    if (threads < 0) {
        *error = "Working threads: enter a whole number from 0 to 6.";
        return false;
    }
    return true;
}

bool CheckRefreshBeforeBid(int seconds, std::string* error) {
    // 15 and 60 themselves are accepted.
    if (seconds < 15 || seconds > 60) {
        *error = "Auction refresh interval before bid must be between 15 and 60 seconds";
        return false;
    }
    return true;
}
