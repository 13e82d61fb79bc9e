#pragma once
// A text field of a record with a fixed maximum size in bytes (N includes the
// terminating NUL, as in the stored formats): assigning a longer text cuts it
// to N - 1 bytes without splitting a UTF-8 character. Only the bytes in use
// take memory, so a record with many rarely filled fields stays small.
//
// Read it like a C string (it converts to const char* and std::string_view;
// use .c_str() for printf-style calls and .str() where a std::string is
// wanted); write it with =, assign() or CopyFieldText().
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Length of text cut to at most max bytes, stepping back over UTF-8 continuation bytes.
inline size_t FittedTextLength(std::string_view text, size_t max) {
    if (text.size() <= max) return text.size();
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

template <size_t N>
class FixedText {
    static_assert(N > 1);

public:
    static constexpr size_t kSize = N;

    FixedText() = default;
    FixedText(const char* text) { assign(text); }
    FixedText(std::string_view text) { assign(text); }
    FixedText& operator=(const char* text) {
        assign(text);
        return *this;
    }
    FixedText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    FixedText& operator=(const std::string& text) {
        assign(text);
        return *this;
    }

    void assign(const char* text) { assign(std::string_view(text ? text : "")); }
    void assign(std::string_view text) {
        // The text may point into this very field.
        std::string cut(text.substr(0, FittedTextLength(text, N - 1)));
        value_.swap(cut);
        value_.shrink_to_fit();
    }
    void clear() { value_.clear(); }

    operator const char*() const { return value_.c_str(); }
    operator std::string_view() const { return value_; }
    const char* c_str() const { return value_.c_str(); }
    std::string_view view() const { return value_; }
    const std::string& str() const { return value_; }
    size_t size() const { return value_.size(); }
    bool empty() const { return value_.empty(); }

    friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const FixedText& a, const char* b) { return a.view() == std::string_view(b ? b : ""); }

private:
    std::string value_;
};

template <size_t N>
void CopyFieldText(FixedText<N>& field, int size, const char* text) {
    std::string_view t(text ? text : "");
    field.assign(t.substr(0, size > 0 ? FittedTextLength(t, static_cast<size_t>(size - 1)) : 0));
}
