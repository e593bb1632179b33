/*
 * Turns text into numbers and back by C-locale rules, so the user's regional settings never change
 * the result. ParseNumber does the reading for the integer and truth parsers, which add rounding
 * or words on top and pass its nullopt on.
 */
#include "platform/NumberText.h"

#include <QLocale>
#include <cmath>

std::optional<double> ParseNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The reader also takes words such as "inf" and "nan", so a successful parse must still be
    // finite.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString ShortestNumberText(double value)
{
    // Negative zero equals 0 too, so it loses its sign here.
    if (value == 0)
        return QStringLiteral("0");
    if (std::abs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

qint64 RoundHalfEven(double value)
{
    return qint64(std::nearbyint(value)); // default rounding mode is to nearest, ties to even
}

std::optional<int> ParseInt16(const QString& text)
{
    const auto v = ParseNumber(text);
    if (!v)
        return std::nullopt;
    // The range is tested after rounding: -32768.5 becomes -32768 and passes, 32767.5 becomes
    // 32768 and fails.
    const qint64 r = RoundHalfEven(*v);
    if (r < -32768 || r > 32767)
        return std::nullopt;
    return int(r);
}

std::optional<bool> ParseTruth(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const auto v = ParseNumber(t);
    if (!v)
        return std::nullopt;
    return *v != 0;
}
