#pragma once
// Reading a downloaded page into an auction without keeping the items lock
// over the reading: every window and worker waits on that one lock, and a
// page takes from a millisecond to a tenth of a second or more to read.
#include <functional>

class CAuctionItem;

// How many times a reader runs on a copy before it runs with the lock held.
constexpr int kCopyReadTries = 3;

// Runs read on a private copy of the auction with the items lock free; the
// lock is held only to take the copy and to write it back. The copy is
// written back only when the auction is still as it was copied. When another
// thread changed it in between (the user's edits, a bid, another worker's
// read), the copy is dropped and read runs again from the auction as it now
// stands, so no change of theirs is lost; after kCopyReadTries such rounds it
// runs once more on the auction itself, under the lock.
// read may therefore run more than once: each run must start from its own
// inputs (a page it changes in place is copied first) and change nothing but
// the record it is given. False when the items lock could not be taken: the
// auction was left as it was.
bool ReadIntoAuction(CAuctionItem& auction, const std::function<void(CAuctionItem& record)>& read);
