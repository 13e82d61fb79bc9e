#pragma once
// Operations on the favourites list that are not the global options'
// own (the lists themselves live in CGlobals, see Globals.h).
#include <memory>
#include <vector>

#include "core/ImportRecords.h"

// Folders first, each group in name order ignoring case; under the lists lock.
void SortFavourites(std::vector<std::unique_ptr<CFavourite>>& list);

// One row of the favourites tree: the entry and how deep it sits.
struct FavouriteTreeRow {
    const CFavourite* entry;
    int depth;
};
// The entries in tree order (each folder followed by its children). An entry
// whose parent folder is missing or whose parents run in a circle (a hand-
// edited settings file) is shown at the top; every entry appears once.
std::vector<FavouriteTreeRow> FavouriteTreeOrder(const std::vector<std::unique_ptr<CFavourite>>& list);
