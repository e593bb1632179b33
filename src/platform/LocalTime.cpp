/*
 * Converts epoch seconds to local time with localtime_r, reading the offset from tm_gmtoff; both
 * conversions share OffsetAt and differ only in what they return when it fails.
 */
#include "platform/LocalTime.h"

#include <time.h>

void RefreshLocalTimeZone()
{
    // POSIX does not require localtime_r to do this itself.
    tzset();
}

namespace {

bool OffsetAt(qint64 secsSinceEpoch, int* offset)
{
    const time_t secs = time_t(secsSinceEpoch);
    struct tm local;
    if (!localtime_r(&secs, &local))
        return false;
    *offset = int(local.tm_gmtoff);
    return true;
}

} // namespace

int LocalUtcOffset(qint64 secsSinceEpoch)
{
    int offset = 0;
    return OffsetAt(secsSinceEpoch, &offset) ? offset : 0;
}

QDateTime LocalDateTime(qint64 secsSinceEpoch)
{
    int offset = 0;
    if (!OffsetAt(secsSinceEpoch, &offset))
        return QDateTime::fromSecsSinceEpoch(secsSinceEpoch, Qt::LocalTime);
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch, Qt::OffsetFromUTC, offset);
}
