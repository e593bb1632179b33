#include "platform/LocaleFormat.h"

#include <QLocale>

namespace {

// Drops every time-zone field ('t' outside quotes) and the blanks that
// separated it from the rest of the format.
QString WithoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (!quoted && c == QLatin1Char('t')) {
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
                ++i;
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

} // namespace

QString FormatDateTime(const QDateTime& dateTime)
{
    const QLocale locale;
    const QString date = locale.toString(dateTime.date(), QLocale::ShortFormat);
    const QTime time = dateTime.time();
    if (time == QTime(0, 0))
        return date;
    // The format depends on the locale only; keep the last one worked out.
    thread_local QLocale formatLocale = QLocale::c();
    thread_local QString timeFormat = WithoutTimeZone(formatLocale.timeFormat(QLocale::LongFormat));
    if (!(formatLocale == locale)) {
        formatLocale = locale;
        timeFormat = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    }
    return date + QLatin1Char(' ') + locale.toString(time, timeFormat);
}

QString FormatGrouped(qint64 n, bool zeroAsEmpty)
{
    if (n == 0 && zeroAsEmpty)
        return QString();
    // The C locale omits group separators by default; the patterns always group.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(n);
}
