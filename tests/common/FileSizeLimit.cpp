/*
 * Ignores SIGXFSZ before the limit drops and restores it after the limit is lifted, so no write
 * meets the limit with the signal active.
 */
#include "FileSizeLimit.h"

FileSizeLimit::FileSizeLimit(rlim_t maxBytes)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &savedAction_);
    getrlimit(RLIMIT_FSIZE, &saved_);
    struct rlimit limited = saved_;
    // Only the soft limit is lowered, so the destructor can raise it again without special rights.
    limited.rlim_cur = maxBytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &savedAction_, nullptr);
}
