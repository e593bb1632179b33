/*
 * Turns the texts and choices of the search dialog into the conditions that a search tests.
 * MakeCriteria draws the parts together: size texts pass through LeadingNumber, date texts through
 * ParseDateText, and dates end up as WallSeconds, which compare as plain integers. Unreadable
 * numbers count as 0, but an unreadable date in the from/to range leaves the caller with no
 * criteria at all.
 */
#include "search/SearchCriteria.h"

#include "platform/NumberText.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

WallSeconds ToWallSeconds(const QDateTime& local)
{
    // The clock reading is relabelled as UTC, not converted: 09:00 local counts as 09:00 UTC.
    // Every day is therefore 86400 seconds long, even when daylight saving changes.
    return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime FromWallSeconds(WallSeconds wall)
{
    return QDateTime::fromSecsSinceEpoch(wall, Qt::UTC);
}

double LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype begin = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 0x80) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 0x80) {
            ++i;
            ++digits;
        }
    }
    // A sign or a point alone is no number: "-", "." and "KB" all give 0.
    if (digits == 0)
        return 0;
    // An exponent counts only when digits follow it.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        const qsizetype expDigits = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 0x80)
            ++j;
        // "2e3" reads as 2000, while in "2em" i stays before the e and the result is 2.
        if (j > expDigits)
            i = j;
    }
    bool ok = false;
    // The C locale keeps the point as decimal separator whatever the user's settings are. A value
    // too large for a double, such as "1e999", gives 0.
    const double v = QLocale::c().toDouble(QStringView(text).mid(begin, i - begin), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

double LowerBoundBytes(const QString& text)
{
    return LeadingNumber(text) * 1024;
}

qint64 UpperBoundBytes(const QString& text)
{
    const double kb = LeadingNumber(text);
    // Sizes are 64-bit: a bound past 32 bits is taken as it is.
    constexpr double kMaxKb = double(std::numeric_limits<qint64>::max() / 1024);
    // The range is tested before rounding, so that the multiplication by 1024 below cannot
    // overflow. "2.5" rounds to 2 and gives 2048, and "-3" stays negative at -3072.
    const qint64 rounded =
        std::abs(kb) >= kMaxKb ? (kb < 0 ? -qint64(kMaxKb) : qint64(kMaxKb)) : RoundHalfEven(kb);
    // The test is on the rounded value, so "0.4" means no limit just as an empty box does.
    if (rounded == 0)
        return std::numeric_limits<qint64>::max();
    return rounded * 1024;
}

namespace {

// Drops the time-zone fields of a time format. Blanks of any kind count as
// one plain blank, in formats as in typed texts.
QString WithoutZone(QString format)
{
    format.remove(QLatin1Char('t'));
    return format.simplified();
}

// Two-digit years read as 1900 + yy by Qt are taken in the window 1930-2029.
QDate FixTwoDigitYear(const QDate& date, const QString& format)
{
    // A year typed as 25 arrives as 1925 and becomes 2025; 30 arrives as 1930 and stays.
    if (!date.isValid() || format.contains(QLatin1String("yyyy")) || !format.contains(QLatin1String("yy")))
        return date;
    return date.year() < 1930 ? date.addYears(100) : date;
}

} // namespace

QString DateText(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

std::optional<QDateTime> ParseDateText(const QString& typed)
{
    const QString text = typed.simplified();
    if (text.isEmpty())
        return std::nullopt;
    const QLocale locale;
    const QString localeDate = locale.dateFormat(QLocale::ShortFormat).simplified();
    // The empty entry stands for a date without a time. Each round tries the locale's format
    // before the two fixed ones, so a text that fits several is read the locale's way.
    const QStringList times = {QString(), QStringLiteral("H:m:s"), QStringLiteral("H:m"),
                               WithoutZone(locale.timeFormat(QLocale::LongFormat)),
                               WithoutZone(locale.timeFormat(QLocale::ShortFormat))};
    for (const QString& time : times) {
        const QString localeFormat = time.isEmpty() ? localeDate : localeDate + QLatin1Char(' ') + time;
        for (const QString& format :
             {localeFormat, time.isEmpty() ? QStringLiteral("yyyy/M/d") : QStringLiteral("yyyy/M/d ") + time,
              time.isEmpty() ? QStringLiteral("yyyy-M-d") : QStringLiteral("yyyy-M-d ") + time}) {
            // The locale's own format may hold month or day names in its language, which
            // QDate::fromString would not read by that locale.
            const bool isLocale = format == localeFormat;
            if (time.isEmpty()) {
                const QDate d = isLocale ? locale.toDate(text, format) : QDate::fromString(text, format);
                if (d.isValid())
                    return QDateTime(FixTwoDigitYear(d, format), QTime(0, 0));
            } else {
                const QDateTime dt =
                    isLocale ? locale.toDateTime(text, format) : QDateTime::fromString(text, format);
                if (dt.isValid())
                    return QDateTime(FixTwoDigitYear(dt.date(), format), dt.time());
            }
        }
    }
    return std::nullopt;
}

QDate MonthsBack(const QDate& today, const QString& monthsText)
{
    // Clamping comes first so that the conversion to int cannot overflow. An empty box counts as 0
    // and gives today; a negative number leads to a date after today.
    const double n = std::clamp(LeadingNumber(monthsText), -32768.0, 32767.0);
    return today.addMonths(-int(RoundHalfEven(n)));
}

QDate DaysBack(const QDate& today, const QString& daysText)
{
    const double n = std::clamp(LeadingNumber(daysText), -32768.0, 32767.0);
    return today.addDays(-RoundHalfEven(n));
}

std::optional<SearchCriteria> MakeCriteria(const SearchInputs& in, SearchKind kind, const QDate& today)
{
    SearchCriteria c;
    if (in.byName) {
        c.byName = true;
        c.pattern = QLatin1Char('*') + in.name + QLatin1Char('*');
    }
    if (in.bySize) {
        c.bySize = true;
        c.lower = LowerBoundBytes(in.lowerKb);
        c.upper = UpperBoundBytes(in.upperKb);
    }
    if (in.byDate) {
        const WallSeconds tomorrow = ToWallSeconds(QDateTime(today.addDays(1), QTime(0, 0)));
        c.byDate = true;
        if (in.period == 0) {
            const auto from = ParseDateText(in.from);
            const auto to = ParseDateText(in.to);
            // Both dates are needed here, so one empty box is enough to end without criteria.
            if (!from || !to)
                return std::nullopt;
            c.start = ToWallSeconds(kind == SearchKind::Disk ? QDateTime(from->date(), QTime(0, 0)) : *from);
            // A day is added to whatever was typed: 2024/5/3 ends at 2024/5/4 00:00, and 2024/5/3
            // 12:00 ends at 2024/5/4 12:00.
            c.end = ToWallSeconds(*to) + 24 * 3600;
        } else {
            const auto start = ParseDateText(in.period == 1 ? in.monthsStart : in.daysStart);
            // The hidden boxes are written by the dialog; a date that is not one
            // there starts the period at the first day there is.
            c.start = start ? ToWallSeconds(QDateTime(start->date(), QTime(0, 0)))
                            : std::numeric_limits<qint64>::min();
            c.end = tomorrow;
        }
    }
    // The catalog search always tests some condition: the name, whatever is in the box.
    if (kind == SearchKind::Catalog && !c.byName && !c.bySize && !c.byDate) {
        c.byName = true;
        c.pattern = QLatin1Char('*') + in.name + QLatin1Char('*');
    }
    return c;
}
