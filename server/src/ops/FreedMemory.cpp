/*
 * Sets glibc's malloc thresholds and asks it to trim free memory on demand.
 */
#include "ops/FreedMemory.hpp"

#include <malloc.h>

namespace kestrun::ops {

void tuneAllocator() {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

void returnFreedMemory() { malloc_trim(0); }

}  // namespace kestrun::ops
