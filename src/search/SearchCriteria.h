#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <limits>
#include <optional>

// What the search dialog's boxes and options say, as texts and choices.
struct SearchInputs
{
    QString name;        // Text1
    bool byName = true;  // Check1(0)
    QString lowerKb;     // Text6(0)
    QString upperKb;     // Text6(1)
    bool bySize = false; // Check1(1)
    bool byDate = false; // Option1(1) rather than Option1(0)
    int period = 0;      // Option2(0) dates, (1) months back, (2) days back
    QString from;        // Text2
    QString to;          // Text3
    QString monthsStart; // Text9
    QString daysStart;   // Text10
};

// Local wall-clock times in whole seconds counted as if the clock were UTC,
// so that they compare with a file's local time field by field.
using WallSeconds = qint64;
WallSeconds ToWallSeconds(const QDateTime& local);
QDateTime FromWallSeconds(WallSeconds wall);

// The conditions both searches test, each only when made.
struct SearchCriteria
{
    bool byName = false;
    QString pattern; // "*" + name + "*"
    bool bySize = false;
    double lower = 0; // bytes; fractions of a kilobyte count
    qint64 upper = std::numeric_limits<qint64>::max();
    bool byDate = false;
    WallSeconds start = 0; // both ends included
    WallSeconds end = 0;
};

// Which search reads the inputs: the disk search drops a time typed with the
// start date, the catalog search keeps it.
enum class SearchKind
{
    Catalog,
    Disk
};

// A date box that holds no date.
inline const QString kBadDateText = QStringLiteral("正しい日付形式を入力して下さい。");

// The conditions of inputs on the day today, or nothing when a date box of
// the date range holds no date.
std::optional<SearchCriteria> MakeCriteria(const SearchInputs& inputs, SearchKind kind, const QDate& today);

// The decimal number a text begins with (blanks before it allowed), 0 when it
// begins with none: "1.5KB" is 1.5.
double LeadingNumber(const QString& text);

// Sizes: lower = n × 1024; upper = n rounded half to even × 1024, 0 for no limit.
double LowerBoundBytes(const QString& text);
qint64 UpperBoundBytes(const QString& text);

// The locale's short date of a day, and the date (and time) a typed text
// holds: the locale's short date, yyyy/M/d or yyyy-M-d, each optionally
// followed by a time H:m or H:m:s; nothing when the text holds no date.
QString DateText(const QDate& date);
std::optional<QDateTime> ParseDateText(const QString& text);

// The start dates of the periods n months and n days before today
// (n read from a box as a 16-bit integer); one month back from 31 March is
// the last day of February.
QDate MonthsBack(const QDate& today, const QString& monthsText);
QDate DaysBack(const QDate& today, const QString& daysText);
