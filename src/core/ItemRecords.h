#pragma once
// Small records that carry data between parts of the program: an auction to
// add, a named entry, and the selected auctions with their summary counts.
#include <string>
#include <string_view>
#include <vector>

#include "core/QVArray.h"

// One auction to add (the add-auction paths and the imports).
class CAddItem : public CObject {
public:
    CAddItem() = default;

    // Copies at most 31 characters of the item number.
    void SetItemNumber(std::string_view number);
    // A caller's -1 ("no group") is stored as 0.
    void SetBidGroup(int group) { bidGroup = group == -1 ? 0 : group; }
    // Copies at most 63 characters of the user name.
    void SetUserName(std::string_view name);

    char itemNumber[32] = {};
    std::string label;
    int bidGroup = 0;
    int alreadyLoaded = 0;
    int maxBid = 0;  // cents; 0 = place no bid
    int flagMark = 0;
    int kind = 0;  // 0x4000 marks a saved search
    char userName[64] = {};
    int lead = 0;  // snipe lead seconds; -1 = bid at once; 0 or below = the default lead
    int site = 0;
    CObject* createdAuction = nullptr;
};

// A named entry; base of the favourites and scheduled imports.
class CItemData : public CObject {
public:
    CItemData() = default;
    explicit CItemData(std::string name, int value = 0) : name(std::move(name)), value(value) {}
    std::string name;
    int value = 0;
};

// The selected auctions and the counts the selection summary fills in.
class CAuctionArray : public CQVArray {
public:
    explicit CAuctionArray(bool ownsItems = false) : CQVArray(ownsItems) {}
    CAuctionArray(CObject* first, bool ownsItems) : CQVArray(first, ownsItems) {}  // CAuctionArrayWithItem

    int recentFlag = 0;
    int anyOpenFlag = 0;
    int bidFlag = 0;
    int severalOpenFlag = 0;
    int openCount = 0;
    int highBidderCount = 0;
    int outbidCount = 0;
    int spareCount1 = 0;
    int spareCount2 = 0;
    int bidPlacedCount = 0;
    int closedCount = 0;
    int wonCount = 0;
    int lostCount = 0;
    int spareCount3 = 0;
    int deletedMarkCount = 0;
};

using CStringArray = std::vector<std::string>;

// The first named entry at or after *index whose name equals text byte for
// byte; *index is left on it. Null (index unchanged) when there is none.
// Entries that are not CItemData are passed over.
CItemData* FindNamedItem(const CObArray* array, std::string_view text, int* index);
CItemData* FindNamedItem(const CQVArray* array, std::string_view text, int* index);
bool StringArrayContains(const CStringArray* array, std::string_view text);
// Sorts named entries by name, ignoring ASCII case, with the exchange sort of
// CQVArray::SortItems; returns the number of swaps.
int SortNamedItems(CObArray* array);
int SortNamedItems(CQVArray* array);
