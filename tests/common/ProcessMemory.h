#pragma once

// A figure of /proc/self/status in kB ("VmRSS:" resident now, "VmHWM:" the
// peak), or -1 where it cannot be read.
long ProcessStatusKb(const char* key);
