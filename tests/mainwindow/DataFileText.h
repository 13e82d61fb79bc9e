#pragma once
// The text of a data file holding open auctions with the given item numbers,
// ending two hours from now.
#include <string>
#include <vector>

#include "core/AuctionItem.h"
#include "core/DataFileFormat.h"

inline std::string DataFileText(const std::vector<std::string>& numbers) {
    std::string text = std::string(kDataFileHeader) + kDataFileLineEnd;
    for (const std::string& number : numbers) {
        CAuctionItem a(false);
        a.SetItemNumber(number.c_str());
        a.SetTitle(("Backup item " + number).c_str());
        a.state = STATE_OPEN;
        a.endTime = CTime::GetCurrentTime() + 7200;
        a.timeAdded = CTime::GetCurrentTime() - 86400;
        FormatAuctionLine(text, a, true);
    }
    return text;
}
