#pragma once

// The C library's heap keeps what the program frees, in every thread's arena,
// for its next allocations: after a thumbnail run that is dozens of
// megabytes nobody will ask for soon.

// Gives the free pages of every arena of the heap back to the system.
void GiveFreeHeapBack();
