#include "platform/Error.h"

#include <cerrno>
#include <cstring>

QString SystemErrorText(int errorNumber)
{
    // The GNU strerror_r gives a pointer that may or may not be into buf.
    char buf[256];
    const char* text = strerror_r(errorNumber, buf, sizeof buf);
    return QString::fromLocal8Bit(text);
}

SystemError::SystemError(int errorNumber)
    : TarnivoError(SystemErrorText(errorNumber)), errorNumber_(errorNumber)
{
}

bool SystemError::NothingThere() const
{
    return errorNumber_ == ENOENT || errorNumber_ == ENOTDIR;
}
