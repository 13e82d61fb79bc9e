/*
 * Carries out the copy-and-compare read declared in the header. A scoped holder of the auction's
 * lock is let go around each run of the reader and taken again before the comparison. Its
 * destructor unlocks on every return, including the returns inside the loop.
 */
#include "core/AuctionCopyRead.h"

#include "core/AuctionItem.h"

namespace {

// The auction's lock for a scope, when it could be taken.
class HeldLock {
public:
    explicit HeldLock(CAuctionItem& auction) : auction_(auction), held_(auction.Lock()) {}
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool Held() const { return held_; }
    bool Take() { return held_ = auction_.Lock(); }
    void Release() {
        if (held_) auction_.Unlock();
        held_ = false;
    }

private:
    CAuctionItem& auction_;
    bool held_;
};

}  // namespace

bool ReadIntoAuction(CAuctionItem& auction, const std::function<void(CAuctionItem& record)>& read) {
    HeldLock lock(auction);
    if (!lock.Held()) return false;
    CAuctionItem before(auction);
    for (int tries = 1;; ++tries) {
        lock.Release();
        CAuctionItem work(before);
        read(work);
        if (!lock.Take()) return false;
        if (auction == before) {
            auction = work;
            return true;
        }
        if (tries == kCopyReadTries) break;
        before = auction;
    }
    // The lock is still held here, from the last successful Take, so this run cannot overlap
    // another writer.
    read(auction);
    return true;
}
