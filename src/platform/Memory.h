#pragma once

// The allocator's share of the program's memory over a long run.
//
// glibc gives each thread that allocates at the same moment as another its
// own arena, up to eight per core, and an arena keeps the pages it once used.
// The program's threads mostly wait on the network, so a few arenas serve
// them as well as many; fewer arenas keep the freed memory in fewer places,
// where the next request reuses it. Two were too few: the workers then queue
// for the allocator often enough to delay a bid by milliseconds.

namespace qv {

// The most arenas the allocator keeps.
constexpr int kAllocatorArenas = 4;

// Caps the allocator's arenas at kAllocatorArenas unless the user's
// environment chose a number (MALLOC_ARENA_MAX, or arena_max in
// GLIBC_TUNABLES). Called first thing, before any thread starts: a thread
// keeps the arena it began with.
void LimitAllocatorArenas();

// Hands the pages the allocator holds free in every arena back to the system.
// Takes each arena's lock in turn for the time it walks that arena (a few
// milliseconds for a heap of some forty megabytes, more on a busy computer);
// the engine calls it only while no bid is near. Returns true when some memory
// was given back.
bool ReturnFreeMemory();

}  // namespace qv
