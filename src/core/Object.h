#pragma once
// Root of the program's records: every record is owned through a pointer to
// CObject and deleted through its virtual destructor by the array that owns it.

class CObject {
public:
    virtual ~CObject() = default;
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
