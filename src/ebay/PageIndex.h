#pragma once
// A one-pass index of a page's 8-byte windows, so that the many markers an
// item page is searched for (most of them absent) are found without scanning
// the whole page once per marker. While a ScopedPageIndex lives, the marker
// searches of ParserText.h on that very page go through the index; on any
// other text they search directly.
#include <cstdint>
#include <string_view>
#include <vector>

namespace ebay {

class PageIndex {
public:
    explicit PageIndex(std::string_view page);
    // The first position at or after from where marker occurs; npos when none.
    size_t Find(std::string_view marker, size_t from) const;
    bool Covers(std::string_view text) const { return text.data() == page_.data() && text.size() == page_.size(); }

private:
    static constexpr int kBucketBits = 16;
    static uint32_t Bucket(const char* window);

    std::string_view page_;
    std::vector<uint32_t> starts_;     // first slot of each bucket; one more at the end
    std::vector<uint32_t> positions_;  // window positions, ascending within a bucket
};

// Makes the index the one consulted for its page on this thread.
class ScopedPageIndex {
public:
    explicit ScopedPageIndex(const PageIndex& index);
    ~ScopedPageIndex();
    ScopedPageIndex(const ScopedPageIndex&) = delete;
    ScopedPageIndex& operator=(const ScopedPageIndex&) = delete;

private:
    const PageIndex* previous_;
};

// The index of text when one is active for it, else null.
const PageIndex* ActivePageIndex(std::string_view text);

}  // namespace ebay
