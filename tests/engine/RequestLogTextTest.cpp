// The event-log line a worker writes for the clock requests: the clock
// probe reads eBay's time page, so it is logged as a clock synchronisation
// under System Events, never as an unknown request under Communication Errors.
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineEnvironment.h"
#include "engine/ManagerThread.h"
#include "engine/Request.h"
#include "engine/RequestTypes.h"

namespace {

class ClockChoice : public EngineEnvironment {
public:
    explicit ClockChoice(bool ebayClock) : ebayClock_(ebayClock) {}
    bool UseEBayTimeServer() override { return ebayClock_; }

private:
    bool ebayClock_;
};

struct LoggedLine {
    int kind;
    int icon;
    std::string text;
};

LoggedLine Logged(int type, bool start, int result) {
    CRequest request(SOURCE_ENGINE, type, nullptr, nullptr, PRIORITY_CLOCK, 0, 0, 0, 0, nullptr);
    RequestLogEntry entry;
    EXPECT_TRUE(LogRequestText(start, entry, request, result));
    EXPECT_EQ(type, entry.subKind);
    return {entry.kind, entry.icon, entry.text};
}

TEST(RequestLogText, ClockProbeIsLoggedAsAClockSynchronisation) {
    struct Case {
        const char* name;
        int type;
        bool ebayClock;
        bool start;
        int result;
        int kind;
        int icon;
        const char* text;
    };
    const Case cases[] = {
        {"probe, start", EBAY_TIME_PROBE, true, true, 0, 16, 27, "Synchronizing with eBay time "},
        {"probe, failed", EBAY_TIME_PROBE, true, false, 7000, 16, 62, "Synchronizing with eBay time failed 7000"},
        // The probe reads eBay's page even where the user chose the official clock.
        {"probe, official clock chosen", EBAY_TIME_PROBE, false, true, 0, 16, 27, "Synchronizing with eBay time "},
        {"clock request, eBay clock", GET_DATETIME, true, true, 0, 16, 27, "Synchronizing with eBay time "},
        {"clock request, official clock", GET_DATETIME, false, false, 28, 16, 62,
         "Synchronizing with official time failed 28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockChoice environment(c.ebayClock);
        SetEngineEnvironment(&environment);
        const LoggedLine line = Logged(c.type, c.start, c.result);
        SetEngineEnvironment(nullptr);
        EXPECT_EQ(c.kind, line.kind);
        EXPECT_EQ(c.icon, line.icon);
        EXPECT_EQ(c.text, line.text);
    }
}

}  // namespace
