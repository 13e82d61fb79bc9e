#pragma once
// Root of the program's records: every record is owned through a pointer to
// CObject and deleted through its virtual destructor by the array that owns it.
#include <concepts>

class CObject {
public:
    virtual ~CObject() = default;
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;

    // The root holds no fields: a record class that compares field by field
    // (operator== = default) compares its own. Two records of a class that
    // declares no comparison do not compile rather than compare nothing.
    template <typename T>
        requires std::same_as<T, CObject>
    bool operator==(const T&) const {
        return true;
    }
};
