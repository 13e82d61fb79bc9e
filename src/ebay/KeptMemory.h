#pragma once
// One block of memory the page readers keep between pages for the whole
// program: whichever thread reads the next page takes it instead of mapping
// a page's worth afresh, and gives it back when done. However many workers
// read at once, one block of at most maxBytes stays.
#include <cstddef>
#include <mutex>
#include <utility>

namespace ebay {

template <typename Block>
class KeptMemory {
public:
    explicit KeptMemory(size_t maxBytes) : maxBytes_(maxBytes) {}

    // The kept block, or an empty one when another reader has it.
    Block Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_ = 0;
        return std::exchange(kept_, Block{});
    }
    // Keeps the block when it is not too large and larger than the one kept.
    void Give(Block&& block, size_t bytes) {
        if (bytes > maxBytes_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (bytes <= bytes_) return;
        std::swap(kept_, block);
        bytes_ = bytes;
    }

private:
    const size_t maxBytes_;
    std::mutex mutex_;
    Block kept_{};
    size_t bytes_ = 0;
};

}  // namespace ebay
