/*
 * Pure decisions for the main window, working on strings, counts and injected callbacks rather
 * than widgets. The exit check compares open-bid counts. The hand-over filter trims the text and
 * accepts either an item number or an https eBay address. The refusal text and the status text are
 * built with fixed length caps. CheckWakeUpPlan loops over the next snipes through WakeCheckPorts,
 * skipping those that are too close or cannot be armed, and logs one summary line. The power-event
 * helpers turn event codes into log texts through a small table.
 */
#include "mainwindow/MainWindowLogic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "core/Values.h"
#include "engine/ImportRun.h"

namespace {

// Cap for the clock part of the status line; substr leaves a shorter text as it is.
constexpr size_t kClockTextMax = 254;
// An item number fills at most the 32-character field of an auction.
constexpr size_t kItemNumberMax = 31;
// Cap for the countdown part of the status line.
constexpr size_t kCountdownTextMax = 31;
// A snipe this close is the running program's business, not the alarm's.
constexpr int64_t kTooCloseToWake = 10;
// The alarm is never set more than this many seconds before a bid moment.
constexpr int64_t kLongestLead = 540;
// For a nearer bid, lead is d minus this value, so the alarm lands this many seconds after now.
constexpr int64_t kWakeAfterNow = 4;
// Inclusive range, in seconds until the nearest snipe, in which the keep-awake request is held.
constexpr int64_t kKeepAwakeFirst = 1;
constexpr int64_t kKeepAwakeLast = 599;

// Strips blanks, tabs and line ends at both ends; an empty or all-blank text gives an empty
// string, e.g. "  123 \n" gives "123".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// Zero or negative seconds give an empty string, so the log line shows a blank moment; otherwise
// local time as year.month.day hour:minute:second.
std::string FormatMoment(int64_t seconds) {
    if (seconds <= 0)
        return {};
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &local);
    return text;
}

}  // namespace

// No open bids at all also passes, because 0 == 0 and nothing is unsynced.
bool CanExitWithoutWarning(const OpenBidCounts& counts) {
    return counts.webSnipes == counts.selected && counts.unsynced == 0;
}

bool ExitNeedsQuestion(bool alertOnExit, const OpenBidCounts& counts) {
    return alertOnExit && !CanExitWithoutWarning(counts);
}

// The checks run in a fixed order: a valid item number is taken before any address test, and each
// address test only runs once the earlier ones passed.
bool IsAcceptableHandoverText(const std::string& text, std::string* reason) {
    const std::string trimmed = Trimmed(text);
    auto refuse = [reason](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (trimmed.empty())
        return refuse("empty text");
    // A valid number over the cap is refused, not cut short.
    if (IsValidItemNumber(trimmed))
        return trimmed.size() <= kItemNumberMax ? true : refuse("an item number too long");
    if (!StartsWithNoCase(trimmed, "https://"))
        return refuse("neither an item number nor an https address");
    if (trimmed.find_first_of(" \t\r\n") != std::string::npos)
        return refuse("an address with blanks in it");
    if (!IsEbayPageAddress(trimmed))
        return refuse("an address outside eBay");
    if (reason)
        reason->clear();
    return true;
}

// Counts characters by UTF-8 lead bytes so a multi-byte character is never split. The break comes
// at the 41st lead byte, when characters already equals 40, so at most 40 characters are quoted;
// "..." is added only when bytes remain.
std::string AddRefusedMessage(const std::string& text) {
    constexpr size_t kQuotedMax = 40;
    std::string quoted;
    size_t characters = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool continuation = (c & 0xC0) == 0x80;
        if (!continuation && characters++ == kQuotedMax)
            break;
        // Control bytes and DEL become blanks so the message stays on one line.
        quoted += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    if (i < text.size())
        quoted += "...";
    return "\"" + quoted + "\" was not added: it is neither an eBay item number nor the address of an eBay item.";
}

// Every occurrence is tried, stepping one past each start so overlapping matches count. A match
// counts only when neither neighbour is a letter or digit: "123" is found in "item=123&x" but not
// in "a1234".
bool TypedTextNamesNumber(const std::string& text, const std::string& number) {
    if (number.empty())
        return false;
    const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + 1)) {
        const size_t end = at + number.size();
        if ((at == 0 || !alnum(text[at - 1])) && (end == text.size() || !alnum(text[end])))
            return true;
    }
    return false;
}

std::string BuildStatusText(const std::string& clock, const std::string& countdown) {
    return clock.substr(0, kClockTextMax) + " | " + countdown.substr(0, kCountdownTextMax);
}

// Only the first round sets seconds and keepAwake; later rounds ask again with a longer excluded
// list. Worked: a bid 600 s away gives d=600 ≥ 540, so lead 540 and the alarm 60 s from now; 100 s
// away gives lead 96, alarm at now+4; 8 s away puts the item on the excluded list and asks for the
// next snipe.
WakeCheckResult CheckWakeUpPlan(int source, const WakeCheckPorts& ports) {
    WakeCheckResult result;
    std::vector<std::string> excluded;
    bool first = true;
    for (;;) {
        int64_t bidMoment = 0;
        std::string item;
        const int64_t seconds = ports.nextSnipe(excluded, &bidMoment, &item);
        if (first) {
            first = false;
            result.seconds = seconds;
            // Awake while the nearest snipe is close, also when it is too close for the alarm.
            result.keepAwake = seconds >= kKeepAwakeFirst && seconds <= kKeepAwakeLast;
            if (ports.setKeepAwake(result.keepAwake) && ports.log)
                ports.log(std::string(result.keepAwake ? "Deny" : "Allow") + " suspend mode time to bid " +
                          std::to_string(seconds));
        }
        // No snipe left (or one without an item) cancels the alarm and clears the plan, while
        // seconds and keepAwake from the first round stay.
        if (seconds == 0 || item.empty()) {
            ports.cancel();
            result.lead = -1;
            result.item.clear();
            result.bidMoment = 0;
            result.wakeAt = 0;
            break;
        }
        const int64_t d = bidMoment - ports.now();
        // Too close: this item is excluded and the next snipe is asked for.
        if (d <= kTooCloseToWake) {
            excluded.push_back(item);
            continue;
        }
        const int64_t lead = d >= kLongestLead ? kLongestLead : d - kWakeAfterNow;
        const int64_t wakeAt = bidMoment - lead;
        // An alarm that cannot be set also excludes its item, so a later snipe may still get one.
        if (!ports.arm(wakeAt)) {
            excluded.push_back(item);
            continue;
        }
        result.lead = lead;
        result.wakeAt = wakeAt;
        result.bidMoment = bidMoment;
        result.item = item;
        break;
    }
    // One summary line per call; "*" stands for no item and blank moments for no alarm.
    if (ports.log) {
        char line[256];
        std::snprintf(line, sizeof line, "CheckWakeUp (Set=%lld) (src=%d) %lld  bid:%s / wake:%s (%s)",
                      static_cast<long long>(result.seconds), source, static_cast<long long>(result.lead),
                      FormatMoment(result.bidMoment).c_str(), FormatMoment(result.wakeAt).c_str(),
                      result.item.empty() ? "*" : result.item.c_str());
        ports.log(line);
    }
    return result;
}

namespace {

struct PowerText {
    int event;
    const char* text;
};

// PBT_SUSPEND and PBT_STANDBY share one text; PBT_QUERY_SUSPEND has no entry and gets the fallback
// text.
const PowerText kPowerTexts[] = {
    {PBT_QUERY_SUSPEND_FAILED, "Suspension request denied"},
    {PBT_SUSPEND, "System is suspending operation"},
    {PBT_STANDBY, "System is suspending operation"},
    {PBT_RESUME_CRITICAL, "Operation resuming after critical suspension"},
    {PBT_RESUME_SUSPEND, "Operation resuming after suspension"},
    {PBT_BATTERY_LOW, "Battery power is low"},
    {PBT_POWER_STATUS_CHANGE, "Power status has changed."},
    {PBT_RESUME_AUTOMATIC, "Operation resuming automatically after event"},
    {PBT_AWAY_MODE_ENTER, "Computer is transitioning into Away Mode"},
    {PBT_AWAY_MODE_LEAVE, "Computer is transitioning out of Away Mode"},
};

}  // namespace

std::string PowerEventText(int event, int64_t lParam) {
    for (const PowerText& entry : kPowerTexts)
        if (entry.event == event)
            return entry.text;
    // Events not in the table are logged with their raw numbers.
    return "Power w=" + std::to_string(event) + ",l=" + std::to_string(lParam);
}

std::string PowerLogLine(int event, int64_t lParam, const struct tm& local) {
    char clock[16];
    std::strftime(clock, sizeof clock, " %H:%M:%S", &local);
    return "PW " + PowerEventText(event, lParam) + clock + " " + std::to_string(event) + " (" +
           std::to_string(lParam) + ")";
}

// Matches the events the sleep watch and the window treat as going to sleep now.
bool IsSuspendEvent(int event) {
    return event == PBT_SUSPEND || event == PBT_STANDBY;
}
