/*
 * Gives out zeroed anonymous memory taken straight from the kernel, either in ordinary 4 KB pages
 * or cut to lie on a 2 MB boundary. The length handed back is rounded up from the request, and
 * that length, not the requested one, must go to UnmapPictureMemory.
 */
#include "platform/PictureMemory.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

size_t PictureMemoryLength(size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

uchar* MapPictureMemory(size_t bytes, size_t* length, bool hugePages)
{
    if (!hugePages) {
        constexpr size_t kPage = 4096;
        const size_t wanted = (bytes + kPage - 1) / kPage * kPage;
        void* p = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        *length = wanted;
        return static_cast<uchar*>(p);
    }
    const size_t wanted = PictureMemoryLength(bytes);
    // One page more than needed, so that a 2 MB boundary lies within it.
    const size_t total = wanted + kHugePage;
    void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    // With start at 0x7f0000201000 this gives 0x7f0000400000: the 0x1ff000 bytes before it are
    // unmapped here, and the 0x1000 left after the wanted length below.
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    const uintptr_t end = start + total, usedEnd = aligned + wanted;
    if (end > usedEnd)
        munmap(reinterpret_cast<void*>(usedEnd), end - usedEnd);
    auto* data = reinterpret_cast<uchar*>(aligned);
    // Only advice: its result is ignored because the mapping works in ordinary pages too.
    madvise(data, wanted, MADV_HUGEPAGE);
    *length = wanted;
    return data;
}

void UnmapPictureMemory(uchar* data, size_t length)
{
    if (data)
        munmap(data, length);
}
