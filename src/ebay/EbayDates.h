#pragma once
// eBay's date texts and the official eBay time page.
//
// Date texts are read at fixed positions: "Mmm-dd-yy hh:mm:ss ZZZ" (month
// first, US pages) or "dd-Mmm-yy hh:mm:ss ZZZ" (day first, UK pages). The
// result is the instant those fields name (see the time convention in
// core/EbayTime.h): the zone word decides the offset, else the rules of
// Pacific time (month first) or London time (day first).
#include <cstdint>
#include <string>

#include "core/EbayTime.h"
#include "core/Time.h"

class CAuctionItem;

constexpr int kDateUnreadable = 204;
// An official time reading refused against the pair kept (see ParseOfficialTimePage).
constexpr int kReadingRefused = 213;

// The local calendar year at program start; dates beyond it + 2 are refused.
int GetStartYear();
void SetStartYear(int year);

// 0, or 204 with out set to -1.
int ParseEbayDateText(CTime& out, const char* text, bool dayFirst);
int ParseUsDateText(CTime& out, const char* text, const CAuctionItem* auction = nullptr);
int ParseUkDateText(CTime& out, const char* text, const CAuctionItem* auction = nullptr);

// eBay now, when the eBay clock has been synchronised (the first argument is
// not read).
bool GetEbayNowIfKnown(const void* unused, CTime& out);

// The reader keeps its own copy of the eBay-time fields between readings.
using OfficialTimeRecord = CEbayTime::Fields;

// Reads the official eBay time page (CR and LF are removed from page), stores
// the reading in the reader's record and copies it (all but the clock-set
// mark) into target: 0, or 204 when no time could be read or the items lock
// was not obtained, or kReadingRefused when the reading is more than a minute
// off target's pair although nobody but the program set the computer's clock
// since (the first such refusal is logged). A pair started from a Date header
// is replaced whatever the difference (logged), as by a first reading.
// Unless the result is 0, target is left as it is: its pair may have been
// taken again since the record's.
// durationMs is how long the request took; half of it, when above 1 s, is
// added to eBay's time.
int ParseOfficialTimePage(std::string& page, CEbayTime& target, int syncValue, int durationMs);
// Starts eBay's clock when no official page could be read, from the Date
// header of an https answer of one of eBay's hosts: eBay's second ebaySecond
// was named between the program clock's ticks sentTick and receivedTick.
// target and the reader's record take the pair as from a reading (Sync 1),
// marked provisional, and the reading counts among target's Date headers;
// false when the items lock was not obtained or the reading is no reading:
// a date before 2004, or a wait longer than kMaxDateWindowMs.
bool StartClockFromDateHeader(CEbayTime& target, int64_t ebaySecond, uint64_t sentTick, uint64_t receivedTick);
// After the program set the computer's clock, the pair is taken again against
// the clock just set: eBay's clock read `ebay` when the computer's read `curr`.
// target and the reader's record both take it (Curr and LastSync := curr), so
// that the next reading measures its drift from this pair.
void TakePairAfterClockSetting(CEbayTime& target, CTime curr, CTime ebay);
// The reader's own record (tests reset it to null times).
OfficialTimeRecord GetOfficialTimeRecord();
void ResetOfficialTimeRecord();
