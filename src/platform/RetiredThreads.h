#pragma once
// Threads their owner no longer waits for: it asked them to end (a window
// that closed while its worker still finished a transfer) and went on. Each is
// joined as soon as it ends, on a thread of this module, never on the owner's.
// At exit the program waits for the rest within its grace time, since they
// may still use the program's objects.
#include <cstdint>
#include <thread>

namespace qv {

void RetireThread(std::thread thread);
// Waits up to ms for every retired thread to end; true when none still runs.
bool WaitRetiredThreads(int64_t ms);

}  // namespace qv
