#pragma once
// eBay's date texts and the official eBay time page.
//
// Date texts are read at fixed positions: "Mmm-dd-yy hh:mm:ss ZZZ" (month
// first, US pages) or "dd-Mmm-yy hh:mm:ss ZZZ" (day first, UK pages). The
// result is the local-calendar time of those fields (daylight saving left to
// the system), as every end time of the program is kept.
#include <cstdint>
#include <string>

#include "core/Time.h"

class CAuctionItem;

constexpr int kDateUnreadable = 204;

// The local calendar year at program start; dates beyond it + 2 are refused.
int GetStartYear();
void SetStartYear(int year);

// 0, or 204 with out set to -1.
int ParseEbayDateText(CTime& out, const char* text, bool dayFirst);
int ParseUsDateText(CTime& out, const char* text, const CAuctionItem* auction = nullptr);
int ParseUkDateText(CTime& out, const char* text, const CAuctionItem* auction = nullptr);

// The eBay-time fields that the official-time reader measures.
struct OfficialTimeRecord {
    CTime curr;      // the computer's clock at the reading
    CTime ebay;      // eBay's clock at the reading; 0 = not read yet
    int sync = 0;    // 1 for the US page, 0 for the UK page
    CTime lastSync;  // when the reading was made
    int diftime = 0; // whole hours between the computer's zone and eBay's, in seconds
    int dayLight = 0;
    int lastDiff = 0;  // drift of the computer clock against eBay since the last reading, s
    int clockSet = 0;  // not written by the reader
};

// Reads the official eBay time page (CR and LF are removed from page) and
// stores the new reading in the reader's record and in target: 0, or 204
// when no time could be read or the items lock was not obtained (target then
// receives the record's previous values). durationMs is how long the request
// took; half of it, when above 1 s, is added to eBay's time.
int ParseOfficialTimePage(std::string& page, OfficialTimeRecord& target, int syncValue, int durationMs);
// The reader's own record (tests reset it).
OfficialTimeRecord GetOfficialTimeRecord();
void ResetOfficialTimeRecord();
