#include "platform/Memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

bool EnvironmentChoseArenas() {
    if (const char* max = std::getenv("MALLOC_ARENA_MAX"); max && *max)
        return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, "glibc.malloc.arena_max") != nullptr;
}

}  // namespace

void LimitAllocatorArenas() {
    if (!EnvironmentChoseArenas())
        mallopt(M_ARENA_MAX, kAllocatorArenas);
}

bool ReturnFreeMemory() {
    return malloc_trim(0) != 0;
}

}  // namespace qv
