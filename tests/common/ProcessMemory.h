#pragma once

// A figure of /proc/self/status in kB ("VmRSS:" resident now, "VmHWM:" the
// peak), or -1 where it cannot be read.
long ProcessStatusKb(const char* key);

// The processor time the whole process has used, in seconds (every thread).
double ProcessCpuSeconds();
// Starts the process's peak resident size ("VmHWM:") over from the present
// (Linux 4.0 and later); where that is refused the peak stays the whole
// process's, which is stricter.
void ResetPeak();
