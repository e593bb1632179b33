#pragma once

#include <QDateTime>

// File times as local wall-clock time.

// Reads the time-zone rules again, so that a change of TZ is seen. Call once
// before a batch of LocalDateTime conversions, not once per value.
void RefreshLocalTimeZone();

// The local wall-clock time of a moment given in seconds since the epoch,
// carrying the local offset from UTC of that moment. Qt's own local-time
// conversion re-reads the time-zone file for every value, which costs more
// than measuring the file the time belongs to.
QDateTime LocalDateTime(qint64 secsSinceEpoch);

// The local offset from UTC, in seconds, at a moment given in seconds since
// the epoch (0 when the system cannot tell).
int LocalUtcOffset(qint64 secsSinceEpoch);
