#pragma once

#include <QDateTime>
#include <QString>

// Texts written the way the user's locale writes them. Both use the default
// QLocale, which is the system locale unless a test pins another one.

// The locale's short date, a blank and the long time without its time-zone
// part; the date alone when the time is exactly midnight.
QString FormatDateTime(const QDateTime& dateTime);

// n with its thousands grouped by the locale's separator ("###,##0").
// With zeroAsEmpty, 0 gives the empty text ("###,###" and "#,###").
QString FormatGrouped(qint64 n, bool zeroAsEmpty);
