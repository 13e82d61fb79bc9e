#pragma once
// The main window's decisions that need no display: whether exit asks about
// pending bids, which handed-over texts are taken, the status line's text and
// the wake-up plan for the next snipe. The window calls these; tests drive
// them as tables.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Open auctions with a bid, counted for the exit question: all of them, those
// the web-snipe service holds (item flag 0x400) and those of them still to be
// handed to it (0x1000).
struct OpenBidCounts {
    int selected = 0;
    int webSnipes = 0;
    int unsynced = 0;
};

// True when the program may end without the pending-bid question: every open
// auction with a bid is a web snipe the service already holds.
bool CanExitWithoutWarning(const OpenBidCounts& counts);
// True when exit shows the question.
bool ExitNeedsQuestion(bool alertOnExit, const OpenBidCounts& counts);

// A hand-over or dropped text is taken only when it is an item number or an
// https address on an eBay host; the reason is empty when it is taken.
bool IsAcceptableHandoverText(const std::string& text, std::string* reason = nullptr);

// What the add box says about a text it did not add: the text in quotes (at
// most 40 characters, control characters as blanks) and why.
std::string AddRefusedMessage(const std::string& text);

// Whether a text typed into the add box names the item number: the number
// itself, or an address holding it as a whole run of letters and digits.
bool TypedTextNamesNumber(const std::string& text, const std::string& number);

// "clock | countdown", each part cut to its field (254 and 31 characters).
std::string BuildStatusText(const std::string& clock, const std::string& countdown);

// What CheckWakeUp works with. Times are seconds since 1970 (UTC).
struct WakeCheckPorts {
    // Seconds until the next snipe not excluded (0: none); its bid moment and item number.
    std::function<int64_t(const std::vector<std::string>& excluded, int64_t* bidMoment, std::string* item)>
        nextSnipe;
    // Sets the wake alarm; false when it could not be set (not in the future).
    std::function<bool(int64_t wakeAt)> arm;
    // Takes a set alarm back.
    std::function<void()> cancel;
    // Holds or releases the keep-awake request; true when the state changed.
    std::function<bool(bool on)> setKeepAwake;
    std::function<int64_t()> now;
    // Verbose log lines (may be empty).
    std::function<void(const std::string&)> log;
};

struct WakeCheckResult {
    int64_t seconds = 0;    // until the nearest snipe (0: none)
    int64_t lead = -1;      // seconds before the bid moment the alarm is set (-1: not set)
    int64_t wakeAt = 0;     // when the alarm is set
    int64_t bidMoment = 0;  // the snipe the alarm is for
    std::string item;       // its item number
    bool keepAwake = false;
};

// Arms the wake alarm ahead of the next snipe (540 s ahead, or 4 s after now
// when it is closer; a snipe 10 s away or less is left to the running
// program) and keeps the computer awake while a snipe is 1 to 599 s away.
WakeCheckResult CheckWakeUpPlan(int source, const WakeCheckPorts& ports);

// The system's power broadcast to the main window (wParam: a PowerEvent; lParam: 0).
constexpr uint32_t MSG_POWER_BROADCAST = 0x0218;

// The events of the system's power broadcast (the message's wParam). On this
// system logind's sleep notice brings PBT_SUSPEND before the computer sleeps
// and PBT_RESUME_SUSPEND after it woke.
enum PowerEvent : int {
    PBT_QUERY_SUSPEND = 0,
    PBT_QUERY_SUSPEND_FAILED = 2,
    PBT_SUSPEND = 4,
    PBT_STANDBY = 5,
    PBT_RESUME_CRITICAL = 6,
    PBT_RESUME_SUSPEND = 7,
    PBT_BATTERY_LOW = 9,
    PBT_POWER_STATUS_CHANGE = 10,
    PBT_RESUME_AUTOMATIC = 18,
    PBT_AWAY_MODE_ENTER = 21,
    PBT_AWAY_MODE_LEAVE = 22,
};

// The event's text ("Power w=<event>,l=<lParam>" for one not in the table).
std::string PowerEventText(int event, int64_t lParam);
// The verbose log line of a power event at a local time:
// "PW <text> HH:MM:SS <event> (<lParam>)".
std::string PowerLogLine(int event, int64_t lParam, const struct tm& local);
// True for the events that announce the computer is going to sleep now.
bool IsSuspendEvent(int event);
