#include "platform/LocalTime.h"

#include <time.h>

void RefreshLocalTimeZone()
{
    tzset();
}

int LocalUtcOffset(qint64 secsSinceEpoch)
{
    const time_t secs = time_t(secsSinceEpoch);
    struct tm local;
    return localtime_r(&secs, &local) ? int(local.tm_gmtoff) : 0;
}

QDateTime LocalDateTime(qint64 secsSinceEpoch)
{
    const time_t secs = time_t(secsSinceEpoch);
    struct tm local;
    if (!localtime_r(&secs, &local))
        return QDateTime::fromSecsSinceEpoch(secsSinceEpoch, Qt::LocalTime);
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch, Qt::OffsetFromUTC, int(local.tm_gmtoff));
}
