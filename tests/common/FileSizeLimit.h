#pragma once

#include <csignal>
#include <sys/resource.h>

// A full disk for this process while the object lives: no file may grow past
// maxBytes (RLIMIT_FSIZE, which binds root too), and a write that would is
// refused with EFBIG instead of ending the process. Writes to pipes and
// terminals are not limited, so the test's own output goes on.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t maxBytes = 0);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_;
    struct sigaction savedAction_;
};
