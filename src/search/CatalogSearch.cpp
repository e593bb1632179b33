#include "catalog/CatalogDb.h"
#include "catalog/CatalogQuery.h"
#include "search/Searches.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString DateBound(WallSeconds wall)
{
    // Before the year 1 or after 9999 the text would not order: clamp to those.
    constexpr WallSeconds kFirst = -62135596800; // 0001-01-01 00:00:00
    constexpr WallSeconds kLast = 253402300799;  // 9999-12-31 23:59:59
    return CatalogDb::DateText(FromWallSeconds(std::clamp(wall, kFirst, kLast)));
}

// File日付 "YYYY-MM-DD HH:MM:SS" (UTF-8) as wall-clock seconds, read field by
// field: going through a local QDateTime would ask the time-zone rules per row.
WallSeconds WallOfDateText(QByteArrayView text)
{
    const auto field = [&text](int at, int length) {
        int v = 0;
        for (int i = at; i < at + length; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    if (text.size() != 19)
        return ToWallSeconds(CatalogDb::DateFromText(QString::fromUtf8(text)));
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // What QDate and QTime take as valid; there is no year 0.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    static constexpr int kDaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        day > kDaysIn[month - 1] + (month == 2 && leap ? 1 : 0) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return 0;
    // Days from 1970-01-01 on the calendar alone, counted in 400-year eras
    // from a year that begins in March: a date object per row would cost more
    // than the row's match.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const qint64 days = qint64(era) * 146097 + dayOfEra - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace

void SearchCatalog(const QString& catalogPath, const SearchCriteria& c, const SearchSink& sink)
{
    CatalogQuery::FileConditions q;
    q.byName = c.byName;
    q.pattern = c.pattern;
    if (c.bySize) {
        // Sizes are whole bytes: at least lower is at least its next whole number.
        const double lower = std::ceil(c.lower);
        q.bySize = true;
        q.lowerSize = lower <= -9.2e18  ? std::numeric_limits<qint64>::min()
                      : lower >= 9.2e18 ? std::numeric_limits<qint64>::max()
                                        : qint64(lower);
        q.upperSize = c.upper;
    }
    if (c.byDate) {
        q.byDate = true;
        q.firstDate = DateBound(c.start);
        q.lastDate = DateBound(c.end);
    }
    const auto take = [&sink](CatalogQuery::FoundRow&& row) {
        FoundFile f;
        f.folder = std::move(row.folder);
        f.name = std::move(row.fileName);
        f.size = row.size;
        f.modified = WallOfDateText(row.dateText);
        sink.take(std::move(f));
    };
    CatalogQuery::FindFiles(catalogPath, q, {take, sink.work});
}
