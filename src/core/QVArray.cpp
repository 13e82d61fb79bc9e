/*
 * An array of CObject pointers whose ownsItems_ flag decides whether Clear, RemoveItem and the
 * destructor also delete the records. Two integer key arrays run beside the records. Only
 * AddWithKey and AddWithKeys fill them, and Add, InsertAt, the removals and the sort leave them
 * unchanged. A key's index therefore matches its record's index only while every record was added
 * through the key methods. The index accessors check their range and return null or 0 instead of
 * failing.
 */
#include "core/QVArray.h"

#include <algorithm>

void DeleteObArrayObjects(CObArray* array) {
    if (!array) return;
    // Null pointers are fine here, since deleting a null pointer does nothing.
    for (CObject* obj : *array) delete obj;
    array->clear();
}

CQVArray::CQVArray(bool ownsItems) : ownsItems_(ownsItems) {}

CQVArray::CQVArray(CObject* first, bool ownsItems) : ownsItems_(ownsItems) { Add(first); }

CQVArray::~CQVArray() { Clear(); }

CObject* CQVArray::GetAt(int index) const {
    return (index >= 0 && index < GetSize()) ? items_[static_cast<size_t>(index)] : nullptr;
}

void CQVArray::SetAt(int index, CObject* obj) {
    // An out-of-range index is ignored. The pointer it replaces is not deleted, even when owned.
    if (index >= 0 && index < GetSize()) items_[static_cast<size_t>(index)] = obj;
}

int CQVArray::Add(CObject* obj) {
    items_.push_back(obj);
    return GetSize() - 1;
}

void CQVArray::InsertAt(int index, CObject* obj) {
    // Example: with 3 records, -5 inserts at 0 and 10 appends at 3.
    index = std::clamp(index, 0, GetSize());
    items_.insert(items_.begin() + index, obj);
}

void CQVArray::RemoveAt(int index, int count) {
    if (index < 0 || index >= GetSize() || count <= 0) return;
    // Example: 5 records, index 3 and count 10 remove the two records at 3 and 4.
    count = std::min(count, GetSize() - index);
    items_.erase(items_.begin() + index, items_.begin() + index + count);
}

void CQVArray::Clear() {
    if (ownsItems_) {
        for (CObject* obj : items_) delete obj;
    }
    items_.clear();
    keys1_.clear();
    keys2_.clear();
}

// The key arrays are not emptied here, unlike in Clear.
void CQVArray::DeleteAllObjects() { DeleteObArrayObjects(&items_); }

void CQVArray::AddWithKey(int key, CObject* obj) {
    keys1_.push_back(key);
    items_.push_back(obj);
}

void CQVArray::AddWithKeys(int key1, CObject* obj, int key2) {
    keys1_.push_back(key1);
    items_.push_back(obj);
    keys2_.push_back(key2);
}

int CQVArray::GetKeyAt(int index) const {
    return (index >= 0 && index < static_cast<int>(keys1_.size())) ? keys1_[static_cast<size_t>(index)] : 0;
}

int CQVArray::GetKey2At(int index) const {
    return (index >= 0 && index < static_cast<int>(keys2_.size())) ? keys2_[static_cast<size_t>(index)] : 0;
}

CObject* CQVArray::FindByKey(int key) const {
    for (size_t i = 0; i < keys1_.size(); ++i)
        if (keys1_[i] == key) return GetAt(static_cast<int>(i));
    return nullptr;
}

int CQVArray::IndexOf(const CObject* obj) const {
    auto it = std::find(items_.begin(), items_.end(), obj);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool CQVArray::RemoveItem(CObject* obj) {
    int index = IndexOf(obj);
    if (index < 0) return false;
    // Only the record array shrinks; the keys at that position stay.
    items_.erase(items_.begin() + index);
    if (ownsItems_) delete obj;
    return true;
}

int CQVArray::RemoveItems(const CObArray* other) {
    if (!other) return 0;
    int removed = 0;
    // Each pointer removes at most one occurrence, the first.
    for (CObject* obj : *other) removed += RemoveItem(obj) ? 1 : 0;
    return removed;
}

int CQVArray::AppendMissing(const CObArray* other) {
    if (!other) return 0;
    int appended = 0;
    for (CObject* obj : *other) {
        // A pointer that appears twice in other is appended once, since the second check finds the
        // first copy. Nothing is deleted or copied.
        if (IndexOf(obj) < 0) {
            items_.push_back(obj);
            ++appended;
        }
    }
    return appended;
}

CObject* CQVArray::FindIf(const void* key, Predicate predicate) const {
    for (CObject* obj : items_)
        if (predicate(key, obj)) return obj;
    return nullptr;
}

int CQVArray::SortItems(Compare compare) {
    int swaps = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        for (size_t j = i + 1; j < items_.size(); ++j) {
            // Each pair i < j is compared, so a run over n records makes n(n-1)/2 comparisons.
            if (compare(items_[i], items_[j]) > 0) {
                std::swap(items_[i], items_[j]);
                ++swaps;
            }
        }
    }
    return swaps;
}
