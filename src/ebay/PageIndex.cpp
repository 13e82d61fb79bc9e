#include "ebay/PageIndex.h"

#include "ebay/KeptMemory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ebay {

namespace {
constexpr size_t kMinIndexedSize = 32 * 1024;
constexpr size_t npos = std::string_view::npos;
thread_local const PageIndex* t_active = nullptr;

// The memory of an index kept for the next page, up to a page of a megabyte.
struct IndexMemory {
    std::vector<uint32_t> starts;
    std::unique_ptr<uint32_t[]> positions;
    size_t capacity = 0;
};
KeptMemory<IndexMemory>& Kept() {
    // Never destroyed: a reader may still finish a page while the program exits.
    static auto* kept = new KeptMemory<IndexMemory>(size_t{1} << 20);
    return *kept;
}
}  // namespace

uint32_t PageIndex::Bucket(const char* window) {
    uint32_t x;
    static_assert(sizeof x == kWindow);
    std::memcpy(&x, window, sizeof x);
    return static_cast<uint32_t>((x * 0x9E3779B97F4A7C15ull) >> (64 - kBucketBits));
}

PageIndex::PageIndex(std::string_view page) : page_(page) {
    // Short texts are searched directly: building the index would cost more than it saves.
    if (page.size() < kMinIndexedSize || page.size() > UINT32_MAX) return;
    const size_t buckets = size_t{1} << kBucketBits;
    const size_t lastWindow = page.size() - kWindow;
    const size_t windows = lastWindow / kStride + 1;
    // Counted per bucket, summed to each bucket's end, then filled from the
    // page's end backwards so that each bucket's end moves down to its start
    // and its positions come out ascending.
    IndexMemory memory = Kept().Take();
    starts_ = std::move(memory.starts);
    positions_ = std::move(memory.positions);
    capacity_ = memory.capacity;
    starts_.assign(buckets + 1, 0);
    for (size_t i = 0; i <= lastWindow; i += kStride) ++starts_[Bucket(page.data() + i)];
    for (size_t b = 1; b < buckets; ++b) starts_[b] += starts_[b - 1];
    starts_[buckets] = static_cast<uint32_t>(windows);
    if (capacity_ < windows) {
        positions_.reset(new uint32_t[windows]);
        capacity_ = windows;
    }
    for (size_t i = (windows - 1) * kStride;; i -= kStride) {
        positions_[--starts_[Bucket(page.data() + i)]] = static_cast<uint32_t>(i);
        if (i == 0) break;
    }
}

PageIndex::~PageIndex() {
    if (capacity_ == 0) return;
    const size_t bytes = capacity_ * sizeof(uint32_t);
    Kept().Give({std::move(starts_), std::move(positions_), capacity_}, bytes);
}

size_t PageIndex::FindAligned(std::string_view marker, size_t offset, size_t from, size_t limit) const {
    // Every window of the marker at offset, offset + kStride, ... is indexed
    // for the same occurrences: the one with the fewest positions decides.
    uint32_t bucket = Bucket(marker.data() + offset);
    for (size_t k = offset + kStride; k + kWindow <= marker.size(); k += kStride) {
        const uint32_t b = Bucket(marker.data() + k);
        if (BucketSize(b) < BucketSize(bucket)) {
            bucket = b;
            offset = k;
        }
    }
    const uint32_t* first = positions_.get() + starts_[bucket];
    const uint32_t* last = positions_.get() + starts_[bucket + 1];
    for (const uint32_t* p = std::lower_bound(first, last, from + offset); p != last; ++p) {
        const size_t start = *p - offset;
        if (start >= limit) break;
        if (start + marker.size() <= page_.size() &&
            std::memcmp(page_.data() + start, marker.data(), marker.size()) == 0)
            return start;
    }
    return limit;
}

size_t PageIndex::Find(std::string_view marker, size_t from) const {
    if (from > page_.size()) return npos;
    if (marker.size() < kMinIndexedMarker || starts_.empty()) return page_.find(marker, from);
    // An occurrence at q has its window at offset k indexed when q + k is a
    // multiple of the stride: one offset below the stride is right for each q.
    size_t best = page_.size();
    for (size_t offset = 0; offset < kStride; ++offset) best = FindAligned(marker, offset, from, best);
    return best == page_.size() ? npos : best;
}

ScopedPageIndex::ScopedPageIndex(const PageIndex& index) : previous_(t_active) { t_active = &index; }
ScopedPageIndex::~ScopedPageIndex() { t_active = previous_; }

const PageIndex* ActivePageIndex(std::string_view text) {
    return t_active && t_active->Covers(text) ? t_active : nullptr;
}

}  // namespace ebay
