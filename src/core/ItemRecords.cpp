/*
 * Fills fixed-size text fields by cutting, and searches arrays of named entries by exact name or
 * sorts them by name ignoring ASCII case. Elements that are not named entries are skipped by the
 * search and compare as equal in the sort.
 */
#include "core/ItemRecords.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

// Copies at most N-1 bytes and always writes the terminator: a 40-byte text put into a 32-byte
// field keeps its first 31 bytes.
template <size_t N>
void CopyCut(char (&field)[N], std::string_view text) {
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// A pair that includes a non-named element compares as 0, so the sort never swaps it for that
// pair.
int CompareNames(CObject* a, CObject* b) {
    auto* x = dynamic_cast<CItemData*>(a);
    auto* y = dynamic_cast<CItemData*>(b);
    if (!x || !y)
        return 0;
    return strcasecmp(x->name.c_str(), y->name.c_str());
}

}  // namespace

void CAddItem::SetItemNumber(std::string_view number) {
    CopyCut(itemNumber, number);
}

void CAddItem::SetUserName(std::string_view name) {
    CopyCut(userName, name);
}

CItemData* FindNamedItem(const CObArray* array, std::string_view text, int* index) {
    if (!array)
        return nullptr;
    // A negative start index is treated as 0.
    int start = index ? std::max(*index, 0) : 0;
    for (size_t i = static_cast<size_t>(start); i < array->size(); ++i) {
        auto* entry = dynamic_cast<CItemData*>((*array)[i]);
        if (entry && entry->name == text) {
            if (index)
                *index = static_cast<int>(i);
            return entry;
        }
    }
    return nullptr;
}

CItemData* FindNamedItem(const CQVArray* array, std::string_view text, int* index) {
    return array ? FindNamedItem(&array->Items(), text, index) : nullptr;
}

bool StringArrayContains(const CStringArray* array, std::string_view text) {
    return array && std::find(array->begin(), array->end(), text) != array->end();
}

int SortNamedItems(CObArray* array) {
    if (!array)
        return 0;
    int swaps = 0;
    // Each pass swaps every later entry that sorts lower into position i. Example: b, A, c: b
    // against A swaps to give A, b, c, and there are no more swaps, so the result is 1.
    for (size_t i = 0; i < array->size(); ++i) {
        for (size_t j = i + 1; j < array->size(); ++j) {
            if (CompareNames((*array)[i], (*array)[j]) > 0) {
                std::swap((*array)[i], (*array)[j]);
                ++swaps;
            }
        }
    }
    return swaps;
}

int SortNamedItems(CQVArray* array) {
    return array ? SortNamedItems(&array->Items()) : 0;
}
