#pragma once
// What the data file needs of the owner of the auction lists. The auction
// manager implements it; the data file never depends on the engine itself.
#include "core/QVArray.h"

class IAuctionStore {
public:
    virtual ~IAuctionStore() = default;
    // The auctions the engine scans and the windows show, in list order.
    virtual CQVArray& MainList() = 0;
    // Auctions the user deleted, kept so they can be restored.
    virtual CQVArray& DeletedList() = 0;
    // Empties both lists; the records are deleted only when deleteRecords is set.
    virtual void RemoveAllItems(bool deleteRecords) = 0;
    // Tells the windows that the lists were replaced.
    virtual void NotifyListReloaded() = 0;
    // The bid groups changed (added, renamed, edited or deleted): they are
    // saved with the data file as a change of the auctions is.
    virtual void NoteGroupsChanged() {}
};
