/*
 * Tests transaction handling on a small throwaway database, and the reading of a database's
 * application id straight from a path. The transaction test ends one scope in three ways and
 * counts the rows that survive. The id test puts a different kind of object at the same path for
 * each row and checks whether an id is found and which one. Every row gets its own temporary
 * folder, so no state passes between them.
 */
#include "catalog/CatalogDb.h"
#include "platform/SqliteDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <QDir>

#include <sys/stat.h>

namespace {

// Returns -1 if the query yields no row, which cannot be mistaken for a real count, not even for
// an empty table's 0.
qint64 Count(SqliteDb& db)
{
    auto st = db.Prepare("SELECT count(*) FROM t");
    return st.Step() ? st.Int(0) : -1;
}

// Parameters are numbered from 1, matching ?1 in the statement. It opens no transaction itself, so
// the insert belongs to whichever one the caller has open.
void Insert(SqliteDb& db, qint64 v)
{
    auto st = db.Prepare("INSERT INTO t (v) VALUES (?1)");
    st.Bind(1, v);
    st.Run();
}

} // namespace

class TestSqliteDb : public QObject
{
    Q_OBJECT

private slots:
    void transactionScope_data();
    void transactionScope();
    void applicationIdFromTheHeader_data();
    void applicationIdFromTheHeader();
};

void TestSqliteDb::transactionScope_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<qint64>("rowsAfter");
    QTest::newRow("committed") << "commit" << qint64(2);
    QTest::newRow("scope left without a commit") << "leave" << qint64(0);
    QTest::newRow("scope left by an exception") << "throw" << qint64(0);
}

void TestSqliteDb::transactionScope()
{
    QFETCH(QString, ending);
    QFETCH(qint64, rowsAfter);
    QTemporaryDir dir;
    // Declared after dir, so the database is closed before its folder is deleted.
    SqliteDb db(dir.path() + "/t.db", SqliteDb::Mode::CreateNew);
    db.Exec("CREATE TABLE t (v INTEGER)");
    QVERIFY(!db.InTransaction());
    try {
        // tx lives inside the try block, so it is destroyed before the checks below on every path.
        // If Commit was not called, its destruction must undo both inserts, also while an
        // exception is passing through.
        DbTransaction tx(db);
        QVERIFY(tx.Active());
        QVERIFY(db.InTransaction());
        Insert(db, 1);
        Insert(db, 2);
        if (ending == QLatin1String("commit")) {
            tx.Commit();
            QVERIFY(!tx.Active());
        } else if (ending == QLatin1String("throw")) {
            throw DbError(QStringLiteral("stop"));
        }
    } catch (const DbError&) {
    }
    QVERIFY(!db.InTransaction());
    QCOMPARE(Count(db), rowsAfter);
}

void TestSqliteDb::applicationIdFromTheHeader_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("hasId");
    QTest::addColumn<qint32>("id");
    QTest::newRow("the program's catalog") << "catalog" << true << qint32(CatalogDb::kApplicationId);
    // SQLite stores 0 when no id was set, so a foreign database does have an id, and it differs
    // from having none.
    QTest::newRow("another program's database") << "foreign" << true << qint32(0);
    // A negative number shows that the four header bytes are read as a signed value.
    QTest::newRow("a database with another id") << "otherid" << true << qint32(-2);
    QTest::newRow("text") << "text" << false << qint32(0);
    QTest::newRow("too short for a header") << "short" << false << qint32(0);
    QTest::newRow("empty file") << "empty" << false << qint32(0);
    QTest::newRow("nothing there") << "missing" << false << qint32(0);
    QTest::newRow("a folder") << "folder" << false << qint32(0);
    QTest::newRow("a FIFO does not block") << "fifo" << false << qint32(0);
    QTest::newRow("a link to the catalog is not followed") << "link" << false << qint32(0);
}

void TestSqliteDb::applicationIdFromTheHeader()
{
    QFETCH(QString, what);
    QFETCH(bool, hasId);
    QFETCH(qint32, id);
    QTemporaryDir dir;
    const QString path = dir.path() + "/temp.mdb";
    const QString catalog = dir.path() + "/PicFile.mdb";
    CatalogDb::CreateCatalog(catalog);
    if (what == QLatin1String("catalog")) {
        QVERIFY(QFile::copy(catalog, path));
    } else if (what == QLatin1String("foreign") || what == QLatin1String("otherid")) {
        // The database is closed at the end of this branch, so its header is complete on disk
        // before the id is read.
        SqliteDb db(path, SqliteDb::Mode::CreateNew);
        db.Exec("CREATE TABLE x (a)");
        if (what == QLatin1String("otherid"))
            db.Exec("PRAGMA application_id = -2");
    } else if (what == QLatin1String("text") || what == QLatin1String("short") ||
               what == QLatin1String("empty")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (what == QLatin1String("text"))
            f.write(QByteArray(4096, 'j'));
        else if (what == QLatin1String("short"))
            f.write(QByteArray("SQLite format 3\0", 16));
    } else if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (what == QLatin1String("fifo")) {
        // Opening a FIFO for reading normally waits for a writer. None exists here, so a plain
        // open would hang the test.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (what == QLatin1String("link")) {
        // The target is a valid catalog, so following the link would return its id and fail the
        // row.
        QVERIFY(QFile::link(catalog, path));
    }
    const std::optional<qint32> got = SqliteApplicationId(path);
    QCOMPARE(got.has_value(), hasId);
    if (hasId)
        QCOMPARE(*got, id);
}

QTEST_GUILESS_MAIN(TestSqliteDb)
#include "tst_sqlitedb.moc"
