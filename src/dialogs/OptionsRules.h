#pragma once
// The rules of the options pages that need no window: field checks with the
// messages the user sees, the combo-box item tables and the values a page
// stores. The pages call these; tests drive them as tables.
#include <string>
#include <utility>
#include <vector>

// One typed number: blanks around it are allowed, anything else is refused.
// On refusal *error names the field ("Default snipe time: enter a whole
// number from 0 to 3600.").
bool ParseFieldInt(const std::string& text, const std::string& field, int minimum, int maximum, int* out,
                   std::string* error);

// A typed text with a length limit; *error names the field when it is longer.
bool CheckFieldLength(const std::string& text, const std::string& field, size_t limit, std::string* error);

// The GMT offset items: "(GMT -12)" … "(GMT -1)", "(GMT)", "(GMT +1)" … "(GMT +12)"
// with their offsets.
std::vector<std::pair<std::string, int>> GmtOffsetItems();

// The date-format presets of the General page, in list order.
const std::vector<std::string>& DateFormatPresets();

// The auto-refresh minutes that are stored for a typed value (at least 2).
int StoredAutoRefreshMinutes(int typed);

// The strftime pattern of the example and of the program for a date format
// and hour choice (Time24Fmt: 1 24-hour, 0 12-hour, -1 as the pattern has it).
std::string ExampleDatePattern(const std::string& dateFormat, const std::string& timePattern, int time24);

// The proxy address as typed: empty, or a host (optionally after the
// "http://" or "socks…://" the system setting gives) without blanks,
// credentials or a path. *error names the field otherwise.
bool CheckProxyAddress(const std::string& address, std::string* error);

// The proxy type stored: -1 with the proxy on becomes HTTP (0).
int StoredProxyType(int useProxy, int proxyType);

// Worker threads: 0 (the engine's default) to 6; more is refused with the
// program's message.
bool CheckWorkingThreads(int threads, std::string* error);
// Refresh before a bid: 15 to 60 seconds.
bool CheckRefreshBeforeBid(int seconds, std::string* error);
