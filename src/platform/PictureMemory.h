#pragma once

#include <QtGlobal>
#include <cstddef>

// Memory for large pictures and decoder buffers, in whole 2 MB pages on a
// 2 MB boundary, with the system asked for huge pages there: a fresh 48 MB
// picture then costs a few dozen page faults instead of twelve thousand,
// which on a virtual machine is most of the time it takes to make it.

// The length MapPictureMemory maps for bytes.
size_t PictureMemoryLength(size_t bytes);
// *length gets the mapped length (for UnmapPictureMemory). Null when the
// system has no memory for it. Without hugePages, in ordinary pages, of which
// only those written become resident: for buffers of a few megabytes that are
// written sparsely.
uchar* MapPictureMemory(size_t bytes, size_t* length, bool hugePages = true);
void UnmapPictureMemory(uchar* data, size_t length);
