#include "platform/HeapMemory.h"

#include <malloc.h>

void GiveFreeHeapBack()
{
    // glibc trims every arena, and the free pages inside them, not only the
    // top of the main one.
    malloc_trim(0);
}

void KeepHeapThresholds()
{
    // Blocks from 4 MB are mapped on their own and unmapped when freed; an
    // arena gives back the top above 1 MB as it frees.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
}
