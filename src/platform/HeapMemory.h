#pragma once

// The C library's heap keeps what the program frees, in every thread's arena,
// for its next allocations: after a thumbnail run that is dozens of
// megabytes nobody will ask for soon.

// Gives the free pages of every arena of the heap back to the system.
void GiveFreeHeapBack();

// Fixes the heap's thresholds for the program's life: glibc otherwise raises
// them after every large block freed (up to 32 MB to map a block of its own,
// 64 MB left unreturned at the top of an arena), and every thread's arena then
// keeps that much.
void KeepHeapThresholds();
