#pragma once
// A text field of a record with a fixed maximum size in bytes (N includes the
// terminating NUL, as in the stored formats): assigning a longer text cuts it
// to N - 1 bytes without splitting a UTF-8 character. Only the bytes in use
// take memory, so a record with many rarely filled fields stays small: the
// holder is 16 bytes, a text of up to 15 bytes lives in it, a longer one in a
// heap block of exactly its length and NUL.
//
// Read it like a C string (it converts to const char* and std::string_view;
// use .c_str() for printf-style calls and .str() where a std::string is
// wanted); write it with =, assign() or CopyFieldText().
#include <cstddef>
#include <cstdint>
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
    static_assert(N > 1 && N - 1 <= UINT32_MAX);

public:
    static constexpr size_t kSize = N;

    FixedText() noexcept { SetInline(0); }
    FixedText(const char* text) : FixedText() { assign(text); }
    FixedText(std::string_view text) : FixedText() { assign(text); }
    FixedText(const FixedText& other) : FixedText() { assign(other.view()); }
    FixedText(FixedText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.SetInline(0);
    }
    ~FixedText() { Free(); }

    FixedText& operator=(const FixedText& other) {
        assign(other.view());
        return *this;
    }
    FixedText& operator=(FixedText&& other) noexcept {
        if (this != &other) {
            Free();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.SetInline(0);
        }
        return *this;
    }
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
        // The text may point into this very field: it is copied before the old one goes.
        const size_t n = FittedTextLength(text, N - 1);
        if (n <= kInlineMax) {
            char copy[kInlineMax];
            if (n > 0) std::memcpy(copy, text.data(), n);
            Free();
            if (n > 0) std::memcpy(bytes_, copy, n);
            SetInline(n);
            return;
        }
        char* block = new char[n + 1];
        std::memcpy(block, text.data(), n);
        block[n] = '\0';
        Free();
        SetHeap(block, static_cast<uint32_t>(n));
    }
    void clear() {
        Free();
        SetInline(0);
    }

    operator const char*() const { return c_str(); }
    operator std::string_view() const { return view(); }
    const char* c_str() const { return OnHeap() ? HeapBlock() : bytes_; }
    std::string_view view() const { return std::string_view(c_str(), size()); }
    std::string str() const { return std::string(view()); }
    size_t size() const { return OnHeap() ? HeapSize() : kInlineMax - static_cast<unsigned char>(bytes_[kTag]); }
    bool empty() const { return size() == 0; }

    friend bool operator==(const FixedText& a, const FixedText& b) { return a.view() == b.view(); }
    friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const FixedText& a, const char* b) { return a.view() == std::string_view(b ? b : ""); }

private:
    // Inline: the text, its NUL, and in the last byte 15 - length (0 for a text
    // of 15 bytes, which is then its NUL). On the heap: the block's address,
    // its length, and kHeapMark in the last byte.
    static constexpr size_t kInlineMax = 15;
    static constexpr size_t kTag = 15;
    static constexpr unsigned char kHeapMark = 0xFF;

    bool OnHeap() const { return static_cast<unsigned char>(bytes_[kTag]) == kHeapMark; }
    char* HeapBlock() const {
        char* block;
        std::memcpy(&block, bytes_, sizeof block);
        return block;
    }
    size_t HeapSize() const {
        uint32_t n;
        std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
        return n;
    }
    void SetInline(size_t n) {
        bytes_[n] = '\0';
        bytes_[kTag] = static_cast<char>(kInlineMax - n);
    }
    void SetHeap(char* block, uint32_t n) {
        std::memcpy(bytes_, &block, sizeof block);
        std::memcpy(bytes_ + sizeof(char*), &n, sizeof n);
        bytes_[kTag] = static_cast<char>(kHeapMark);
    }
    void Free() {
        if (OnHeap()) delete[] HeapBlock();
    }

    alignas(char*) char bytes_[16];
};
static_assert(sizeof(FixedText<512>) == 16);

template <size_t N>
void CopyFieldText(FixedText<N>& field, int size, const char* text) {
    std::string_view t(text ? text : "");
    field.assign(t.substr(0, size > 0 ? FittedTextLength(t, static_cast<size_t>(size - 1)) : 0));
}
