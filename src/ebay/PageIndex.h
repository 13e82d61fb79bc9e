#pragma once
// A one-pass index of a page's short windows, so that the many markers an
// item page is searched for (most of them absent) are found without scanning
// the whole page once per marker. While a ScopedPageIndex lives, the marker
// searches of ParserText.h on that very page go through the index; on any
// other text they search directly.
//
// The index's memory is kept for the next page (KeptMemory.h), so that a
// worker reading page after page does not map it afresh each time.
//
// Only every kStride-th window is indexed, which makes the index a fraction
// of the page's cost to build: a marker of kWindow + kStride - 1 bytes or
// more has, wherever it occurs, one window in every kStride consecutive ones
// that lies on an indexed position. Shorter markers are searched directly.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ebay {

class PageIndex {
public:
    static constexpr size_t kWindow = 4;
    static constexpr size_t kStride = 4;
    static constexpr size_t kMinIndexedMarker = kWindow + kStride - 1;

    explicit PageIndex(std::string_view page);
    ~PageIndex();
    PageIndex(const PageIndex&) = delete;
    PageIndex& operator=(const PageIndex&) = delete;
    // The first position at or after from where marker occurs; npos when none.
    size_t Find(std::string_view marker, size_t from) const;
    bool Covers(std::string_view text) const { return text.data() == page_.data() && text.size() == page_.size(); }

private:
    static constexpr int kBucketBits = 15;
    static uint32_t Bucket(const char* window);
    size_t BucketSize(uint32_t bucket) const { return starts_[bucket + 1] - starts_[bucket]; }
    // The first occurrence at or after from (and before limit) whose window at
    // offset lies on an indexed position; limit when none.
    size_t FindAligned(std::string_view marker, size_t offset, size_t from, size_t limit) const;

    std::string_view page_;
    std::vector<uint32_t> starts_;            // first slot of each bucket; one more at the end
    std::unique_ptr<uint32_t[]> positions_;  // indexed window positions, ascending within a bucket
    size_t capacity_ = 0;                     // of positions_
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
