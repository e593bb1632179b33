#include "catalog/CatalogDb.h"
#include "search/Searches.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The query is put together from fixed pieces, one per condition made; every
// value is bound.
QByteArray CatalogQuery(const SearchCriteria& c)
{
    QByteArray sql = R"(SELECT d."Dir名", f."File名", f."Fileサイズ", f."File日付"
        FROM "DirTBL" AS d JOIN "画像TBL" AS f ON d."DirID" = f."DirID")";
    QList<QByteArray> where;
    if (c.byName)
        where.append(R"(NAMELIKE(f."File名", :pattern))");
    if (c.bySize)
        where.append(R"(f."Fileサイズ" BETWEEN :lower AND :upper)");
    if (c.byDate)
        where.append(R"(f."File日付" BETWEEN :start AND :end)");
    if (!where.isEmpty())
        sql += " WHERE " + where.join(" AND ");
    return sql;
}

QString DateBound(WallSeconds wall)
{
    // Before the year 1 or after 9999 the text would not order: clamp to those.
    constexpr WallSeconds kFirst = -62135596800; // 0001-01-01 00:00:00
    constexpr WallSeconds kLast = 253402300799;  // 9999-12-31 23:59:59
    return CatalogDb::DateText(FromWallSeconds(std::clamp(wall, kFirst, kLast)));
}

// File日付 "YYYY-MM-DD HH:MM:SS" as wall-clock seconds, read field by field:
// going through a local QDateTime would ask the time-zone rules per row.
WallSeconds WallOfDateText(const QString& text)
{
    const auto field = [&text](int at, int length) {
        int v = 0;
        for (int i = at; i < at + length; ++i) {
            const QChar c = text.at(i);
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c.unicode() - u'0');
        }
        return v;
    };
    if (text.size() != 19)
        return ToWallSeconds(CatalogDb::DateFromText(text));
    const QDate date(field(0, 4), field(5, 2), field(8, 2));
    const QTime time(field(11, 2), field(14, 2), field(17, 2));
    if (!date.isValid() || !time.isValid())
        return 0;
    return date.startOfDay(Qt::UTC).toSecsSinceEpoch() + time.msecsSinceStartOfDay() / 1000;
}

} // namespace

void SearchCatalog(const QString& catalogPath, const SearchCriteria& c, const SearchSink& sink)
{
    const auto db = CatalogDb::Open(catalogPath);
    const QByteArray sql = CatalogQuery(c);
    SqliteStatement q = db->Prepare(sql.constData());
    int n = 0;
    if (c.byName)
        q.Bind(++n, c.pattern);
    if (c.bySize) {
        // Sizes are whole bytes: at least lower is at least its next whole number.
        const double lower = std::ceil(c.lower);
        q.Bind(++n, lower <= -9.2e18  ? std::numeric_limits<qint64>::min()
                    : lower >= 9.2e18 ? std::numeric_limits<qint64>::max()
                                      : qint64(lower));
        q.Bind(++n, c.upper);
    }
    if (c.byDate) {
        q.Bind(++n, DateBound(c.start));
        q.Bind(++n, DateBound(c.end));
    }
    // A scan that finds nothing for a long time still lets the window paint
    // and "終了" stop it.
    bool stopped = false;
    db->SetProgress(20000, [&] {
        stopped = !sink.keepGoing();
        return !stopped;
    });
    try {
        while (q.Step()) {
            FoundFile f;
            f.folder = q.Text(0);
            f.name = q.Text(1);
            f.size = q.Int(2);
            f.modified = WallOfDateText(q.Text(3));
            sink.take(std::move(f));
            if (!sink.keepGoing())
                break;
        }
    } catch (const DbError&) {
        // The interruption asked for by a stop is no failure.
        if (!stopped)
            throw;
    }
    db->SetProgress(0, {});
}
