#pragma once
// Adding auctions to the list from the windows and the imports: by item
// number or address text, from add records, and whole auction records read
// from a file or another program.
#include <string>

#include "core/QVArray.h"
#include "platform/MessageTarget.h"

// Adds the add records (CAddItem) as auctions and tells the grid; a single
// record that is already loaded is reported and/or selected. Returns the
// number added.
int AddAuctionsToList(int source, qv::MessageTarget* window, const CQVArray& list, const char* accountName,
                      bool reportDuplicate, bool selectDuplicate);
// An item number or an item page address typed or pasted by the user: 1
// when it was one (added or already loaded), 0 when not.
int AddAuctionFromTextToList(const std::string& text, int site, int group, qv::MessageTarget* window,
                             bool reportDuplicate, bool selectDuplicate);
// Takes over the auction records whose numbers are not loaded yet; returns
// the number added (into out when given).
int AddImportedAuctionsToList(int source, qv::MessageTarget* window, CQVArray& list, const std::string& text,
                              int flags, CQVArray* out);
