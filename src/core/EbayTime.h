#pragma once
// eBay's clock. The program reads eBay's official time now and then and keeps
// the pair (computer clock, eBay clock) of that moment; eBay time "now" is the
// eBay reading plus the computer time elapsed since, so a computer clock that
// is wrong but steady does not matter.
//
// The time convention of the whole program
// ----------------------------------------
// Every eBay time the program keeps or compares is an instant: a CTime holding
// seconds since 1970 UTC. That covers end times read off US and UK item pages,
// times in bid histories, eBay's clock (the eBay half of the pair above), the
// bid moment (end time minus the lead), the marker times below and every time
// field of the data file. The computer's own time zone never enters such a
// value, so the same page gives the same moment on any computer, and a span
// between two of them is a real count of seconds even across a daylight-saving
// change in any zone.
//
// Page texts are wall clocks of a zone and become instants where they are read
// (EbayWallToTime): by the zone word printed with them (PST, PDT, GMT, BST),
// else by the real rules of America/Los_Angeles (US pages, the official time)
// or Europe/London (UK pages). "20:00:00 GMT" on a UK page and "12:00:00 PST"
// on a US page are one and the same instant.
//
// Only what is shown to the user goes through a zone: ToDisplayTime and
// GetUserZoneNow make "display times", instants shifted so that the local
// calendar shows the wanted zone's wall clock. They are never stored.
//
// The marker times (null, removed, far) are fixed instants: their calendar
// fields read as UTC.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/BaseItem.h"
#include "core/EbayClockOffset.h"
#include "core/Time.h"

class CPreferredSite;

// The shared time marks: the null time (never set), the removed-item time and
// the far time.
CTime EbayNullTime();
CTime EbayRemovedTime();
CTime EbayFarTime();
bool EbayIsTimeSet(CTime t);  // not the null time and a year after 2003

// The longest wait (ms) from a request leaving to its Date header coming
// back that may start or correct eBay's clock: the middle of the range it
// leaves (a second plus the wait) is within 1.5 s of eBay's time.
constexpr int64_t kMaxDateWindowMs = 2000;
// The pair an answer's Date header gives: eBay's second `ebaySecond` was
// named between the program clock's ticks sentTick and receivedTick, and
// eBay's clock at receivedTick is taken at the middle of the range that
// leaves. curr is the computer's whole second now, ebay eBay's clock at its
// start, rounded to the second.
void PairFromDateReading(int64_t ebaySecond, uint64_t sentTick, uint64_t receivedTick, CTime& curr,
                         CTime& ebay);

constexpr int RESULT_NO_EBAY_TIME = 214;
constexpr int RESULT_ITEM_ENDED = 215;
constexpr int RESULT_BAD_DATE = 204;

class CEbayTime : public CBaseItem {
public:
    CEbayTime();
    ~CEbayTime() override;

    // Forgets the synchronisation.
    void OnChange() override;

    // The clock pair and the figures of the last official-time reading.
    struct Fields {
        CTime curr;  // the computer's clock at the last synchronisation
        CTime ebay;  // eBay's clock at that moment; the null time until synchronised
        int sync = 0;
        CTime lastSync;  // when the program last read eBay's time or decided to
        int diftime = 0;
        int dayLight = 0;
        int lastDiff = 0;
        int clockSet = 0;
        // The pair rests on an answer's Date header, not on the official page:
        // later Date headers correct it and the first official reading replaces it.
        bool provisional = false;
    };
    Fields Get() const;
    // restartDateRange: the answers' Date headers read so far no longer count
    // (the pair no longer rests on one of them).
    void Set(const Fields& f, bool restartDateRange = false);
    // Stores a pair measured now: curr = computer now, ebay = the given eBay time.
    void SetMeasured(CTime ebayNow, int sync, int dayLight, int diftime, int lastDiff);
    // A pair handed over by another instance of the program; refused (false)
    // when either time is not set.
    bool SetHandOver(CTime localTime, CTime ebayTime);
    void SetLastSync(CTime t);
    void SetClockSet(int value);
    bool IsSynchronized() const;
    bool IsProvisional() const;

    CTime& GetEbayNow(CTime& out) const;
    // eBay's time now in milliseconds since 1970; false until synchronised.
    // Once answers' second boundaries pinned eBay's clock (AddSecondReading)
    // this runs on the monotonic ticks, to the millisecond; before that it is
    // the whole-second pair above. GetEbayNow is its whole second.
    bool GetEbayNowMs(int64_t& out) const;
    // The monotonic tick (the program clock's TickMs) at which eBay's clock
    // reads ebayMs; false until synchronised.
    bool EbayMsToTick(int64_t ebayMs, uint64_t& tick) const;
    // An answer from eBay named eBay's second `ebaySecond` (its Date header)
    // and was made between the ticks sent and received. The result says
    // whether it was taken; a refusal is reported once until one is taken.
    // While the pair is provisional nothing is refused, and a reading whose
    // wait was at most kMaxDateWindowMs leaves eBay's clock within 1.5 s of
    // every moment it allows: a pair it shows wrong is replaced by its middle
    // (Restarted), and the readings before it no longer count.
    EbayClockOffset::Reading AddSecondReading(int64_t ebaySecond, uint64_t sentTick, uint64_t receivedTick);
    // Width of the range eBay's second boundary is known to lie in (ms); -1 when unknown.
    int64_t SubSecondUncertaintyMs() const;
    // When (tick) a probe of eBay's clock should leave, no earlier than
    // earliestTick, to narrow the range further; false when none is wanted
    // (see EbayClockOffset::TakeProbeTick).
    bool TakeProbeTick(uint64_t earliestTick, uint64_t& tick);
    // How long the last probe's request took to leave (see EbayClockOffset::NoteProbeSendLag).
    void NoteProbeSendLag(uint64_t ms);
    bool GetSecondsLeft(CTime end, int& seconds) const;
    int GetTimeLeft(CTime end, int64_t& span) const;
    bool NeedResync(int64_t secondsToNextBid);
    CTime& GetUserZoneNow(CTime& out) const;
    CTime ToDisplayTime(CTime t) const;
    int IsLocalDaylightTime() const;
    const char* FormatTimeLeft(char* out, int outLen, CTime end, bool showEnded, int style) const;
    std::string FormatDumpTimes(std::string* out) const;
    std::string FormatClockLine() const;

    // The user's zone offset at the instant (site zone rules or the fixed
    // "GMTOffset" with "DayLight"), in seconds.
    int UserZoneOffsetSeconds(int64_t instant) const;

private:
    // The offset (eBay ms minus ticks) the ticks give when they agree with the
    // whole-second pair; false while they do not.
    bool FineTickOffsetLocked(int64_t& offset) const;
    // eBay's milliseconds minus ticks as the clock keeps them.
    int64_t TickOffsetLocked() const;
    void NoteRecordLocked();

    mutable std::mutex mutex_;
    Fields f_;
    EbayClockOffset fine_;
    // The computer's wall clock minus its ticks when the pair was last set.
    int64_t recordWallMinusTick_ = 0;
};

// The program's one eBay clock (the one constructed last and still alive);
// TheEbayTime() builds one on first use when none exists.
CEbayTime* GetEbayTimePtr();
CEbayTime& TheEbayTime();

// "1 day 04 hours", "3m 07s": the countdown of a span (style 0 long, else short).
const char* FormatCountdown(char* out, int outLen, int64_t span, int style);
std::string FormatCountdown(int64_t span, int style);
// The time in the user's date (and time) patterns, local calendar.
char* FormatDateTimeText(const CTime* t, bool withTime, char* out, int outLen, const char* datePattern);
// The instant of a wall clock read off an eBay page (its calendar fields as
// qv::WallAsUtc gives them): a zone word (PST, PDT, GMT, BST) fixes the
// offset; without one the real rules of `zone` decide.
CTime EbayWallToTime(int64_t wallAsUtc, std::string_view zoneWord, const char* zone);
// The computer's calendar: these read texts the user or a local service
// wrote, in the computer's own zone.
int ParseDashDateTime(CTime& out, const char* text);
int ParseShortDateTime(CTime& out, const char* text);
int ParseCompactDateTime(const char* text, CTime& out);
