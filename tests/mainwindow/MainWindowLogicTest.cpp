// The main window's decisions without a display: the exit question, the
// texts a hand-over may carry, the status text and the wake-up plan.
#include <gtest/gtest.h>

#include <map>

#include "../core/TempHome.h"
#include "mainwindow/MainWindowLogic.h"

namespace {

// The question is asked only when it is switched on and some bid would be lost at exit: {1,1,0}
// asks nothing because its one bid is a web snipe the service already holds, while {2,1,0} asks
// because one of the two bids is local and {1,1,1} asks because the web snipe is not yet handed
// over.
TEST(MainWindowLogic, ExitQuestionTable) {
    struct Case {
        const char* name;
        bool alertOnExit;
        OpenBidCounts counts;
        bool asks;
    };
    const Case cases[] = {
        {"no open auction with a bid", true, {0, 0, 0}, false},
        {"a local pending bid", true, {1, 0, 0}, true},
        {"a web snipe the service holds", true, {1, 1, 0}, false},
        {"a web snipe still to be handed over", true, {1, 1, 1}, true},
        {"web snipe beside a local bid", true, {2, 1, 0}, true},
        {"local pending bid, question switched off", false, {1, 0, 0}, false},
        {"unsynced web snipe, question switched off", false, {1, 1, 1}, false},
    };
    // Streaming the case name makes a failing row say which case it was.
    for (const Case& c : cases) EXPECT_EQ(ExitNeedsQuestion(c.alertOnExit, c.counts), c.asks) << c.name;
}

TEST(MainWindowLogic, HandoverTextTable) {
    TempHome home;  // the eBay hosts are the defaults
    struct Case {
        const char* text;
        bool taken;
    };
    // The cases show the rules: surrounding spaces and CRLF are trimmed, only https is taken, the
    // host must be an eBay host itself (not one buried in a longer host, a query or user info),
    // and a second address after a space refuses the whole text.
    const Case cases[] = {
        {"123456789012", true},
        {"  123456789012\r\n", true},
        {"12345", false},                             // too short for an item number
        {"12345678901234567890123456789012", false},  // too long for one
        {"https://www.ebay.com/itm/123456789012", true},
        {"HTTPS://WWW.EBAY.CO.UK/itm/123456789012", true},
        {"https://www.ebay.com/sch/i.html?_nkw=lamp", true},
        {"http://www.ebay.com/itm/123456789012", false},  // not https
        {"https://www.ebay.com.evil.example/itm/1", false},
        {"https://evil.example/?u=www.ebay.com", false},
        {"https://user@evil.example/itm/123456789012", false},
        {"file:///etc/passwd", false},
        {"https://www.ebay.com/itm/1 https://evil.example/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(IsAcceptableHandoverText(c.text, &reason), c.taken) << "\"" << c.text << "\"";
        // A reason is written exactly when the text is refused, so an empty reason must go with an
        // accepted text.
        EXPECT_EQ(reason.empty(), c.taken) << c.text;
    }
}

// Which text typed into the add box an item number taken out again came from
// (the box keeps the texts upper-cased, as the add takes them).
TEST(MainWindowLogic, TypedTextNamingANumberTable) {
    struct Case {
        const char* text;
        const char* number;
        bool names;
    };
    // The number must stand whole: a longer digit run holding it, or a letter right after it, does
    // not count, and an empty text or number names nothing.
    const Case cases[] = {
        {"110000000999", "110000000999", true},
        {"HTTPS://WWW.EBAY.COM/ITM/110000000999", "110000000999", true},
        {"HTTPS://WWW.EBAY.CO.UK/ITM/BRASS-LAMP/110000000999?HASH=ITEM1A", "110000000999", true},
        {"1110000000999", "110000000999", false},  // a longer number holding it
        {"110000000999", "10000000999", false},    // the tail of the typed number
        {"HTTPS://WWW.EBAY.COM/ITM/110000000999X", "110000000999", false},
        {"110000000998", "110000000999", false},
        {"110000000999", "", false},
        {"", "110000000999", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedTextNamesNumber(c.text, c.number), c.names) << c.text << " / " << c.number;
}

// Each part is capped on its own before the two are joined with " | ": 400 'c' become 254 and 50
// 'n' become 31.
TEST(MainWindowLogic, StatusTextCutsEachPart) {
    EXPECT_EQ(BuildStatusText("15:04:05 PST", "02:10"), "15:04:05 PST | 02:10");
    const std::string status = BuildStatusText(std::string(400, 'c'), std::string(50, 'n'));
    EXPECT_EQ(status, std::string(254, 'c') + " | " + std::string(31, 'n'));
}

// A snipe list, an alarm that refuses given times, and a keep-awake request.
struct WakeFixture {
    // A fixed clock makes every expected alarm time exact.
    int64_t now = 1'800'000'000;
    std::map<std::string, int64_t> snipes;  // item -> bid moment
    std::vector<int64_t> refused;           // wake times the alarm refuses
    std::vector<int64_t> armed;
    int cancels = 0;
    bool awake = false;
    std::vector<std::string> lines;

    WakeCheckPorts Ports() {
        WakeCheckPorts p;
        // Returns the earliest bid moment not in the excluded list, and the seconds until it
        // clamped at zero, or 0 with bid and item untouched when nothing is left.
        p.nextSnipe = [this](const std::vector<std::string>& excluded, int64_t* bid,
                             std::string* item) -> int64_t {
            const std::string* best = nullptr;
            for (const auto& [number, moment] : snipes) {
                if (std::find(excluded.begin(), excluded.end(), number) != excluded.end())
                    continue;
                if (!best || moment < snipes.at(*best))
                    best = &number;
            }
            if (!best)
                return 0;
            *bid = snipes.at(*best);
            *item = *best;
            return std::max<int64_t>(*bid - now, 0);
        };
        // Like a real alarm, it refuses a time that is not strictly in the future, and also any
        // time listed in refused; only accepted times are recorded.
        p.arm = [this](int64_t at) {
            if (at <= now || std::find(refused.begin(), refused.end(), at) != refused.end())
                return false;
            armed.push_back(at);
            return true;
        };
        p.cancel = [this] { ++cancels; };
        // Reporting whether the state changed lets the plan log the keep-awake line only on a
        // change.
        p.setKeepAwake = [this](bool on) {
            const bool changed = on != awake;
            awake = on;
            return changed;
        };
        p.now = [this] { return now; };
        p.log = [this](const std::string& line) { lines.push_back(line); };
        return p;
    }
};

TEST(MainWindowLogic, CheckWakeUpTable) {
    struct Case {
        const char* name;
        std::vector<int64_t> snipesIn;  // seconds from now, items "A", "B", ...
        int64_t wakeIn;                 // -1: no alarm
        bool keepAwake;
    };
    // Worked rows: a bid 1200 s away arms 660 s from now and allows suspend; 600 s away arms at 60
    // and still allows it; 599 s away arms at 59 but keeps the machine awake; with bids at 5 and
    // 900 the first is passed over and the alarm is set 360 s from now.
    const Case cases[] = {
        {"no snipe: the alarm is cancelled", {}, -1, false},
        {"10 s away: too close, skipped", {10}, -1, true},
        {"11 s away: armed 4 s from now", {11}, 4, true},
        {"20 min away: armed 540 s before the bid", {1200}, 1200 - 540, false},
        {"exactly 540 s away: armed now is not future", {540}, -1, true},
        {"599 s away: still kept awake", {599}, 599 - 540, true},
        {"600 s away: suspend allowed", {600}, 60, false},
        {"1 s away: kept awake though the alarm is skipped", {1}, -1, true},
        {"too close one skipped, the next one armed", {5, 900}, 900 - 540, true},
    };
    for (const Case& c : cases) {
        WakeFixture f;
        for (size_t i = 0; i < c.snipesIn.size(); ++i)
            f.snipes[std::string(1, char('A' + i))] = f.now + c.snipesIn[i];
        // The first argument is the source number written into the plan's log line as "src=".
        const WakeCheckResult r = CheckWakeUpPlan(0, f.Ports());
        EXPECT_EQ(r.keepAwake, c.keepAwake) << c.name;
        EXPECT_EQ(f.awake, c.keepAwake) << c.name;
        if (c.wakeIn < 0) {
            EXPECT_TRUE(f.armed.empty()) << c.name;
            // With nothing armed, the alarm is cancelled exactly once and no item is reported.
            EXPECT_EQ(f.cancels, 1) << c.name;
            EXPECT_TRUE(r.item.empty()) << c.name;
        } else {
            ASSERT_EQ(f.armed.size(), 1u) << c.name;
            EXPECT_EQ(f.armed[0], f.now + c.wakeIn) << c.name;
            EXPECT_EQ(f.cancels, 0) << c.name;
        }
        // The reported seconds are those of the earliest snipe even when a later one is armed: 5
        // for the {5, 900} row.
        EXPECT_EQ(r.seconds, c.snipesIn.empty() ? 0 : c.snipesIn.front()) << c.name;
    }
}

TEST(MainWindowLogic, CheckWakeUpTriesTheNextSnipeWhenTheAlarmRefuses) {
    WakeFixture f;
    f.snipes["A"] = f.now + 1200;
    f.snipes["B"] = f.now + 1500;
    // Refusing A's wake time (660 s ahead) forces the plan to exclude A and try B, armed 960 s
    // ahead.
    f.refused.push_back(f.now + 1200 - 540);
    const WakeCheckResult r = CheckWakeUpPlan(1, f.Ports());
    ASSERT_EQ(f.armed.size(), 1u);
    EXPECT_EQ(f.armed[0], f.now + 1500 - 540);
    EXPECT_EQ(r.item, "B");
    // The result names the armed item B but keeps the 1200 s of the earliest snipe A.
    EXPECT_EQ(r.seconds, 1200);
    ASSERT_FALSE(f.lines.empty());
    // The last line carries the earliest snipe's seconds, the source, the 540 s lead and, after
    // "bid:", the armed item.
    EXPECT_NE(f.lines.back().find("CheckWakeUp (Set=1200) (src=1) 540  bid:"), std::string::npos)
        << f.lines.back();
    EXPECT_NE(f.lines.back().find("(B)"), std::string::npos);

    // The keep-awake line is written only when the state changes.
    WakeFixture near;
    near.snipes["C"] = near.now + 300;
    CheckWakeUpPlan(0, near.Ports());
    // The second run finds the machine already kept awake, so setKeepAwake reports no change and
    // the deny line is not written again.
    CheckWakeUpPlan(0, near.Ports());
    int denies = 0;
    for (const std::string& line : near.lines) denies += line == "Deny suspend mode time to bid 300";
    EXPECT_EQ(denies, 1);
}

TEST(MainWindowLogic, PowerEventLines) {
    // Only the time of day is set; the rest stays zero, and the line shows the time as HH:MM:SS.
    struct tm at {};
    at.tm_hour = 23;
    at.tm_min = 5;
    at.tm_sec = 9;
    const struct {
        int event;
        int64_t lParam;
        const char* line;
        bool suspending;
    } cases[] = {
        {4, 0, "PW System is suspending operation 23:05:09 4 (0)", true},
        {5, 0, "PW System is suspending operation 23:05:09 5 (0)", true},
        {7, 0, "PW Operation resuming after suspension 23:05:09 7 (0)", false},
        {6, 0, "PW Operation resuming after critical suspension 23:05:09 6 (0)", false},
        {2, 0, "PW Suspension request denied 23:05:09 2 (0)", false},
        {10, 0, "PW Power status has changed. 23:05:09 10 (0)", false},
        {22, 0, "PW Computer is transitioning out of Away Mode 23:05:09 22 (0)", false},
        {32787, 12, "PW Power w=32787,l=12 23:05:09 32787 (12)", false},
    };
    // The event and lParam are echoed at the end of each line; an event with no text of its own is
    // written as "Power w=..,l=..", and only events 4 and 5 count as suspending here.
    for (const auto& c : cases) {
        EXPECT_EQ(PowerLogLine(c.event, c.lParam, at), c.line);
        EXPECT_EQ(IsSuspendEvent(c.event), c.suspending) << c.event;
    }
}

}  // namespace
