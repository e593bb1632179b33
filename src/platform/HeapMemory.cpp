#include "platform/HeapMemory.h"

#include <malloc.h>

void GiveFreeHeapBack()
{
    // glibc trims every arena, and the free pages inside them, not only the
    // top of the main one.
    malloc_trim(0);
}
