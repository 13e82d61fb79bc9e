#pragma once
// The end time printed on an item page, in each page generation's form, stored
// as the auction's end time: the instant the page names, whatever zone it is
// printed in (see the time convention in core/EbayTime.h).
#include <string>

#include "core/Time.h"

class CAuctionItem;

// US pages: "item <n> end time ... PDT)", the DetailsTimeLeft block, then the
// newer layouts. 0 when an end time was stored.
int ParseUsEndTime(std::string& page, CAuctionItem& auction);
// UK pages: "(end time  ... GMT)", the DetailsTimeLeft block (read in UK
// time), then the newer layouts.
int ParseUkEndTime(std::string& page, CAuctionItem& auction);
// The newer layouts: the end-date span, the end-time elements and the ended-date blocks.
int ParseEndTimeOtherLayouts(std::string& page, CAuctionItem& auction);
// The "vi-VR-enddate-sec" span; 205 when absent.
int ParseEndDateSeconds(std::string& page, CAuctionItem& auction);
