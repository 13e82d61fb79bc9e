#include "ebay/PageIndex.h"

#include <algorithm>
#include <cstring>

namespace ebay {

namespace {
constexpr size_t kWindow = 8;
thread_local const PageIndex* t_active = nullptr;
}  // namespace

uint32_t PageIndex::Bucket(const char* window) {
    uint64_t x;
    std::memcpy(&x, window, sizeof x);
    return static_cast<uint32_t>((x * 0x9E3779B97F4A7C15ull) >> (64 - kBucketBits));
}

PageIndex::PageIndex(std::string_view page) : page_(page) {
    if (page.size() < kWindow || page.size() > UINT32_MAX) return;
    const size_t windows = page.size() - kWindow + 1;
    starts_.assign((size_t{1} << kBucketBits) + 1, 0);
    for (size_t i = 0; i < windows; ++i) ++starts_[Bucket(page.data() + i) + 1];
    for (size_t b = 1; b < starts_.size(); ++b) starts_[b] += starts_[b - 1];
    positions_.resize(windows);
    std::vector<uint32_t> fill(starts_.begin(), starts_.end() - 1);
    for (size_t i = 0; i < windows; ++i) positions_[fill[Bucket(page.data() + i)]++] = static_cast<uint32_t>(i);
}

size_t PageIndex::Find(std::string_view marker, size_t from) const {
    if (from > page_.size()) return std::string_view::npos;
    if (marker.size() < kWindow || starts_.empty()) return page_.find(marker, from);
    // The marker's most selective window decides which positions are candidates.
    size_t bestOffset = 0;
    uint32_t bestBucket = Bucket(marker.data());
    for (size_t k = 1; k + kWindow <= marker.size(); ++k) {
        const uint32_t b = Bucket(marker.data() + k);
        if (starts_[b + 1] - starts_[b] < starts_[bestBucket + 1] - starts_[bestBucket]) {
            bestBucket = b;
            bestOffset = k;
        }
    }
    const uint32_t* first = positions_.data() + starts_[bestBucket];
    const uint32_t* last = positions_.data() + starts_[bestBucket + 1];
    for (const uint32_t* p = std::lower_bound(first, last, from + bestOffset); p != last; ++p) {
        const size_t start = *p - bestOffset;
        if (start + marker.size() <= page_.size() && std::memcmp(page_.data() + start, marker.data(), marker.size()) == 0)
            return start;
    }
    return std::string_view::npos;
}

ScopedPageIndex::ScopedPageIndex(const PageIndex& index) : previous_(t_active) { t_active = &index; }
ScopedPageIndex::~ScopedPageIndex() { t_active = previous_; }

const PageIndex* ActivePageIndex(std::string_view text) {
    return t_active && t_active->Covers(text) ? t_active : nullptr;
}

}  // namespace ebay
