#pragma once
// The rules that decide which read items a run takes, and the texts a run
// reports: the failure text and the run report.
#include <functional>
#include <string>
#include <string_view>

#include "core/ImportRecords.h"

// False when the number is already among the auctions (or, counting
// deletedCount, among the deleted ones).
using IsNewItemNumberFn = std::function<bool(const char* number, int* deletedCount)>;

// An item number as a page may give it: 6 to 31 digits and nothing else.
bool IsImportItemNumber(std::string_view text);

// True when the item repeats none of the items taken: saved searches by their
// title ignoring case, every other type by the item number.
bool IsNewImportEntry(const CImportItem& item, const ImportItemList& taken, int type);

// Moves the items of one fetched page into the job, dropping repeats, items
// already loaded (except for unsold lists), fixed-price items when the job
// drops them, and everything past the job's limit. False when the limit was
// reached.
bool FilterImportedItems(int type, ImportItemList& fetched, CImportItems& job,
                         const IsNewItemNumberFn& isNew);

// printf into a string of any length (the run's log lines).
std::string FormatImportText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The failure text of a run; every "%" is doubled.
std::string FormatImportFailure(int code, bool signIn, std::string_view user, std::string_view detail);
// The run report: the job's settings, counters and log (never the password).
std::string FormatImportReport(CImportItems& job);
