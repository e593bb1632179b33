#include "catalog/CatalogQuery.h"

#include "catalog/CatalogDb.h"

#include <QByteArray>
#include <QList>

namespace CatalogQuery {

namespace {

// The query is put together from fixed pieces, one per condition made; each
// value has a slot of its own and is bound.
QByteArray Statement(const FileConditions& c)
{
    QByteArray sql = R"(SELECT d."Dir名", f."File名", f."Fileサイズ", f."File日付"
        FROM "DirTBL" AS d JOIN "画像TBL" AS f ON d."DirID" = f."DirID")";
    QList<QByteArray> where;
    if (c.byName)
        where.append(R"(NAMELIKE(f."File名", ?1))");
    if (c.bySize)
        where.append(R"(f."Fileサイズ" BETWEEN ?2 AND ?3)");
    if (c.byDate)
        where.append(R"(f."File日付" BETWEEN ?4 AND ?5)");
    if (!where.isEmpty())
        sql += " WHERE " + where.join(" AND ");
    return sql;
}

} // namespace

void FindFiles(const QString& catalogPath, const FileConditions& c, const FoundRowSink& sink)
{
    const auto db = CatalogDb::Open(catalogPath);
    SqliteStatement q = db->Prepare(Statement(c).constData());
    if (c.byName)
        q.Bind(1, c.pattern);
    if (c.bySize)
        q.Bind(2, c.lowerSize).Bind(3, c.upperSize);
    if (c.byDate)
        q.Bind(4, c.firstDate).Bind(5, c.lastDate);
    // A scan that finds nothing for a long time still lets the caller paint
    // and stop it.
    bool stopped = false;
    db->SetProgress(20000, [&] {
        stopped = !sink.work.KeepGoing();
        return !stopped;
    });
    // Rows of one folder mostly come together: they share one text of it.
    QByteArray lastFolderUtf8;
    QString lastFolder;
    try {
        while (q.Step()) {
            FoundRow row;
            const QByteArrayView folder = q.Utf8(0);
            if (folder != QByteArrayView(lastFolderUtf8) || lastFolder.isNull()) {
                lastFolderUtf8 = folder.toByteArray();
                lastFolder = QString::fromUtf8(folder);
            }
            row.folder = lastFolder;
            row.fileName = q.Text(1);
            row.size = q.Int(2);
            row.dateText = q.Utf8(3);
            sink.take(std::move(row));
            if (!sink.work.KeepGoing())
                break;
        }
    } catch (const DbError&) {
        // The interruption asked for by a stop is no failure.
        if (!stopped)
            throw;
    }
    db->SetProgress(0, {});
}

} // namespace CatalogQuery
