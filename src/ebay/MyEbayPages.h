#pragma once
// The My eBay list pages: the container pages the sign-in browser opens (one
// block per entry with its address and title) and the newer pages that carry
// a list as JSON inside the HTML.
#include <string_view>

#include "core/ImportRecords.h"

// Reads every entry block of one container page into list; returns the
// number of items in the list afterwards.
int ParseMyEbayContainerItems(std::string_view page, ImportItemList& list);
// Appends the item unless an item of the list has its number; true when appended.
bool AddIfNewNumber(ImportItemList& list, std::unique_ptr<CImportItem> item);
// Reads a JSON list page by type (entries, activity cards or saved searches);
// total, when given, receives the count the page states. Returns the number
// of items in the list.
int ParseMyEbayJsonItems(int type, std::string_view page, ImportItemList& list, int* total);
