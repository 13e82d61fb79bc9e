#pragma once
// An auction's record as a data file's text holds it, for tests that check
// what reached the disk.
#include <string>
#include <string_view>

#include "core/AuctionItem.h"
#include "core/DataFileFormat.h"

// The state of the auction numbered number in the file's text; -1 when it is not there.
inline int SavedAuctionState(std::string_view text, const std::string& number) {
    const size_t at = text.find("\n" + number + "\t");
    if (at == std::string_view::npos)
        return -1;
    const size_t end = text.find('\n', at + 1);
    CAuctionItem record(false);
    ParseAuctionLine(text.substr(at + 1, end == std::string_view::npos ? end : end - at - 1), record);
    return record.state;
}
