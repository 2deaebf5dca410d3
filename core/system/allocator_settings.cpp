/*
 * On glibc, sets malloc's mmap threshold to 32 MiB and its trim threshold to 256 MiB; elsewhere it
 * does nothing.
 */
#include "system/allocator_settings.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void TuneAllocatorForPairs() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}
