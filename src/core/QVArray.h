#pragma once
// The program's one container of records: an array of object pointers that
// knows whether it owns them, with two optional integer keys per record.
#include <cstddef>
#include <vector>

#include "core/Object.h"

using CIntArray = std::vector<int>;
using CObArray = std::vector<CObject*>;

// Deletes every non-null record of the array and empties it.
void DeleteObArrayObjects(CObArray* array);

class CQVArray : public CObject {
public:
    explicit CQVArray(bool ownsItems = false);
    CQVArray(CObject* first, bool ownsItems);  // CQVArrayWithItem
    ~CQVArray() override;
    CQVArray(const CQVArray&) = delete;
    CQVArray& operator=(const CQVArray&) = delete;

    void SetOwnsItems(bool owns) { ownsItems_ = owns; }
    bool OwnsItems() const { return ownsItems_; }

    // Plain array access.
    int GetSize() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    CObject* GetAt(int index) const;  // null when out of range
    void SetAt(int index, CObject* obj);
    int Add(CObject* obj);
    void InsertAt(int index, CObject* obj);
    // Removes the pointer at index without deleting the record.
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { items_.clear(); }
    CObArray& Items() { return items_; }
    const CObArray& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // Empties the array; records are deleted only when owned. Key arrays are emptied too.
    void Clear();
    // Deletes every non-null record whatever the owns flag, then empties the record array.
    void DeleteAllObjects();

    void AddWithKey(int key, CObject* obj);
    void AddWithKeys(int key1, CObject* obj, int key2);
    int GetKeyAt(int index) const;   // 0 when out of range
    int GetKey2At(int index) const;  // 0 when out of range
    CObject* FindByKey(int key) const;
    const CIntArray& Keys() const { return keys1_; }
    const CIntArray& Keys2() const { return keys2_; }

    int IndexOf(const CObject* obj) const;
    // Removes the first occurrence, deleting the record when owned; false when absent.
    bool RemoveItem(CObject* obj);
    int RemoveItems(const CObArray* other);
    int RemoveItems(const CQVArray* other) { return RemoveItems(other ? &other->items_ : nullptr); }
    int AppendMissing(const CObArray* other);
    int AppendMissing(const CQVArray* other) { return AppendMissing(other ? &other->items_ : nullptr); }

    using Predicate = int (*)(const void* key, CObject* record);
    CObject* FindIf(const void* key, Predicate predicate) const;

    using Compare = int (*)(CObject* a, CObject* b);
    // Exchange sort: swaps i and j (j > i) whenever compare(i, j) > 0. Keys do
    // not move. Returns the number of swaps.
    int SortItems(Compare compare);

private:
    CObArray items_;
    bool ownsItems_ = false;
    CIntArray keys1_;
    CIntArray keys2_;
};
