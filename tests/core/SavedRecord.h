#pragma once
// An auction's record as a data file's text holds it, for tests that check
// what reached the disk.
#include <string>
#include <string_view>

#include "core/AuctionItem.h"
#include "core/DataFileFormat.h"

// Reads the record of the auction numbered number from the file's text;
// false when it is not there.
inline bool ReadSavedAuction(std::string_view text, const std::string& number, CAuctionItem& record) {
    const size_t at = text.find("\n" + number + "\t");
    if (at == std::string_view::npos)
        return false;
    const size_t end = text.find('\n', at + 1);
    ParseAuctionLine(text.substr(at + 1, end == std::string_view::npos ? end : end - at - 1), record);
    return true;
}

// The state of the auction numbered number in the file's text; -1 when it is not there.
inline int SavedAuctionState(std::string_view text, const std::string& number) {
    CAuctionItem record(false);
    return ReadSavedAuction(text, number, record) ? record.state : -1;
}

// The item flags of the auction numbered number in the file's text; -1 when it is not there.
inline int SavedAuctionFlags(std::string_view text, const std::string& number) {
    CAuctionItem record(false);
    return ReadSavedAuction(text, number, record) ? record.itemFlags : -1;
}
