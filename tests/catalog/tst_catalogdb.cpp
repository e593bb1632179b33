/*
 * Checks the catalog database layer through its public calls, against real files in temporary
 * directories. The tests that use a catalog follow one path: CreateCatalog writes the file,
 * CatalogDb::Open returns a connection, and CatalogRows or plain SQL works on it. No state is
 * shared between tests, as each makes its own directory. Connections that prepare a file by the
 * back door sit in an inner block, so that they are closed before the code under test opens the
 * same path. Failures are expected as DbError, and lookups that find nothing as an empty result.
 */
#include "catalog/CatalogDb.h"
#include "catalog/CatalogQuery.h"
#include "catalog/CatalogRows.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

// Test data columns travel inside a QVariant, so the struct has to be known to Qt's type system
// before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(CatalogQuery::FileConditions)

class TestCatalogDb : public QObject
{
    Q_OBJECT

    static QStringList Columns(SqliteDb& db, const char* table)
    {
        // Ordering by cid gives the columns as they were declared, so comparisons with this list
        // check the order as well as the names. A table that does not exist yields an empty list,
        // not an error.
        QStringList out;
        auto st = db.Prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        st.Bind(1, QString::fromUtf8(table));
        while (st.Step())
            out << st.Text(0);
        return out;
    }

    // Only folder and name vary; the rest is fixed so that tests can compare against known values.
    // The date has no milliseconds, because the stored text ends at the seconds. The picture is
    // three arbitrary bytes and cannot be decoded, which suffices where no image is read.
    static CatalogRow Row(qint64 dir, const QString& name)
    {
        CatalogRow r;
        r.dirId = dir;
        r.fileName = name;
        r.size = 123;
        r.date = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
        r.picture = QByteArray("png", 3);
        r.width = 640;
        r.height = 480;
        return r;
    }

private slots:
    // Pins the locale so that nothing formatted through the default QLocale depends on the machine
    // running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Compares the names and order of columns, the indexes and the foreign key with literal lists,
    // so any change to the schema has to be repeated here deliberately.
    void schemaIsExact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        auto db = CatalogDb::Open(path);
        QCOMPARE(Columns(*db, "画像TBL"), QStringList({"FileID", "DirID", "File名", "Fileサイズ", "File日付",
                                                       "画像", "画像Width", "画像Height"}));
        QCOMPARE(Columns(*db, "DirTBL"), QStringList({"DirID", "Dir名"}));
        QStringList indexes;
        // SQLite reserves the sqlite_ prefix for its own objects, such as the indexes it makes for
        // UNIQUE constraints; leaving them out keeps the list to the indexes the schema names.
        auto st =
            db->Prepare("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                        "'sqlite_%' ORDER BY name");
        while (st.Step())
            indexes << st.Text(0) + "@" + st.Text(1);
        // The three named indexes, the index of folder names, and the list index
        // that lets a folder's rows be read without their pictures.
        QCOMPARE(indexes, QStringList({"aaaaa@画像TBL", "bbbbb@画像TBL", "ccccc@DirTBL", "dirname@DirTBL",
                                       "thumblist@画像TBL"}));
        auto cols = db->Prepare("SELECT name FROM pragma_index_info(?1)");
        for (const auto& [index, column] :
             {std::pair{"aaaaa", "DirID"}, {"bbbbb", "FileID"}, {"ccccc", "DirID"}}) {
            // SQLite refuses to bind to a statement that is in the middle of a run, so the reset
            // comes before the new value. The second Step below must find nothing, which proves
            // that the index has exactly one column.
            cols.Reset();
            cols.Bind(1, QString::fromLatin1(index));
            QVERIFY(cols.Step());
            QCOMPARE(cols.Text(0), QString::fromLatin1(column));
            QVERIFY(!cols.Step());
        }
        // The column names are quoted because table, from and to are SQL keywords. A single row is
        // expected: one relation, over one column.
        auto fk = db->Prepare("SELECT \"table\", \"from\", \"to\", on_delete, on_update FROM "
                              "pragma_foreign_key_list('画像TBL')");
        QVERIFY(fk.Step());
        QCOMPARE(fk.Text(0), QString("DirTBL"));
        QCOMPARE(fk.Text(1), QString("DirID"));
        QCOMPARE(fk.Text(2), QString("DirID"));
        QCOMPARE(fk.Text(3), QString("NO ACTION"));
        QCOMPARE(fk.Text(4), QString("NO ACTION"));
        QVERIFY(!fk.Step());
    }

    // SQLite checks foreign keys only on connections that have asked for it, so this also shows
    // that a connection from Open has the checks switched on.
    void relationIsEnforcedWithoutCascade()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        auto db = CatalogDb::Open(path);
        // The catalog is still empty, so no folder can have the number 99.
        QVERIFY_THROWS_EXCEPTION(DbError, CatalogRows::Insert(*db, Row(99, "orphan.jpg")));
        const qint64 d = CatalogRows::FindOrAddDir(*db, "/pics/");
        CatalogRows::Insert(*db, Row(d, "a.jpg"));
        // The row of a.jpg still refers to the folder, so the deletion must fail instead of taking
        // the row along. The count of 1 afterwards shows both that a.jpg survived and that the
        // orphan left nothing behind.
        QVERIFY_THROWS_EXCEPTION(DbError, CatalogRows::DeleteDir(*db, d));
        QCOMPARE(CatalogRows::CountRows(*db), 1);
    }

    void creatingOverAnExistingFileFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        QVERIFY_THROWS_EXCEPTION(DbError, CatalogDb::CreateCatalog(path));
    }

    // Folders and names are values matched exactly: Photos/ and photos/ are
    // two folders, a.jpg and A.jpg two files; lists stay in case-blind order.
    void foldersAndNamesAreExactValues()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        auto db = CatalogDb::Open(path);
        // The quotes, the semicolon and the comment dashes would break or change a statement that
        // had the name pasted into its text; as a bound value they are plain characters.
        const QString tricky = "/home/o'brien/Ä \"x\"; DROP TABLE DirTBL;--/";
        const qint64 d = CatalogRows::FindOrAddDir(*db, tricky);
        QCOMPARE(CatalogRows::FindOrAddDir(*db, tricky), d);
        // Upper-casing changes only letters here, so a case-blind comparison would wrongly find
        // the first folder.
        QVERIFY(!CatalogRows::FindDir(*db, tricky.toUpper()));
        const qint64 upper = CatalogRows::FindOrAddDir(*db, tricky.toUpper());
        QVERIFY(upper != d);
        QCOMPARE(CatalogRows::AllDirs(*db).size(), size_t(2));
        QCOMPARE(CatalogRows::FindDir(*db, tricky), d);

        // The lower-case name goes in first. The two names are equal in case-blind order, and the
        // list below expects them in the order they were made.
        const qint64 lowerA = CatalogRows::Insert(*db, Row(d, "a.jpg"));
        const qint64 upperA = CatalogRows::Insert(*db, Row(d, "A.jpg"));
        CatalogRows::Insert(*db, Row(d, "b.JPG"));
        CatalogRows::Insert(*db, Row(d, "ärger.bmp"));
        CatalogRows::Insert(*db, Row(upper, "a.jpg"));
        QCOMPARE(CatalogRows::FindFile(*db, d, "a.jpg")->fileId, lowerA);
        QCOMPARE(CatalogRows::FindFile(*db, d, "A.jpg")->fileId, upperA);
        const auto found = CatalogRows::FindFile(*db, d, "b.JPG");
        QVERIFY(found);
        QCOMPARE(found->date, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        QCOMPARE(found->dateText, QString("2024-05-06 07:08:09"));
        QVERIFY(!CatalogRows::FindFile(*db, d, "B.jpg"));
        // The capital Ä differs from the stored ä, so exactness is checked beyond ASCII too.
        QVERIFY(!CatalogRows::FindFile(*db, d, "ÄRGER.BMP"));
        QVERIFY(CatalogRows::FindFile(*db, d, "ärger.bmp"));
        QStringList names;
        for (const CatalogRow& r : CatalogRows::RowsOfDir(*db, d, false))
            names << r.fileName;
        // The umlaut sorts between a and b, although its code point is higher than that of b;
        // plain code point order would put ärger.bmp last.
        QCOMPARE(names, QStringList({"a.jpg", "A.jpg", "ärger.bmp", "b.JPG"}));
        QCOMPARE(CatalogRows::RowsOfDir(*db, upper, false).size(), size_t(1));
    }

    // Of two rows with one name, the first made is the one found.
    void firstOfTwoRowsOfOneName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        auto db = CatalogDb::Open(path);
        const qint64 d = CatalogRows::FindOrAddDir(*db, "/pics/");
        // Made before the other two but differing in case: a case-blind lookup that takes the
        // oldest row would return this one.
        CatalogRows::Insert(*db, Row(d, "X.jpg"));
        const qint64 first = CatalogRows::Insert(*db, Row(d, "x.jpg"));
        CatalogRows::Insert(*db, Row(d, "x.jpg"));
        QCOMPARE(CatalogRows::FindFile(*db, d, "x.jpg")->fileId, first);
    }

    // The exact lookups of a folder and of a file are served by an index,
    // also in a catalog made before the folder-name index existed.
    void exactLookupsUseAnIndex_data()
    {
        QTest::addColumn<bool>("oldCatalog");
        QTest::newRow("new catalog") << false;
        QTest::newRow("catalog without the folder-name index") << true;
    }
    void exactLookupsUseAnIndex()
    {
        QFETCH(bool, oldCatalog);
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        if (oldCatalog) {
            // A plain connection, closed at the end of the block, removes the index behind the
            // catalog's back. The plan expected further down names dirname in both data rows, so
            // Open has to have put it back.
            SqliteDb raw(path);
            raw.Exec(R"(DROP INDEX "dirname")");
        }
        auto db = CatalogDb::Open(path);
        const qint64 d = CatalogRows::FindOrAddDir(*db, "/pics/");
        for (int i = 0; i < 50; ++i)
            CatalogRows::FindOrAddDir(*db, QString("/other%1/").arg(i));
        CatalogRows::Insert(*db, Row(d, "a.jpg"));

        // The statements the lookups run, as the engine saw them.
        QStringList sql;
        // The trace calls the function for each statement as it starts. The lambda captures
        // nothing, because only then does it convert to a C function pointer; the list reaches it
        // through the context argument instead. sqlite3_sql returns the text with its
        // placeholders, which can be prepared again for the plan.
        sqlite3_trace_v2(
            db->Handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* ctx, void* stmt, void*) {
                static_cast<QStringList*>(ctx)->append(
                    QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))));
                return 0;
            },
            &sql);
        QVERIFY(CatalogRows::FindDir(*db, "/pics/"));
        // Marks where the statements of FindDir end and those of FindFile begin, so that each
        // lookup is later judged by its own plans.
        const int dirStatements = int(sql.size());
        QVERIFY(CatalogRows::FindFile(*db, d, "a.jpg"));
        // The trace has to stop before the plans are asked for: the EXPLAIN statements run on the
        // same connection and would be appended to the list while it is being walked.
        sqlite3_trace_v2(db->Handle(), 0, nullptr, nullptr);
        QVERIFY(dirStatements >= 1 && sql.size() > dirStatements);

        const auto plan = [&db](const QString& statement) {
            QStringList details;
            // The fourth column of EXPLAIN QUERY PLAN holds the readable description. The
            // placeholders may stay unbound, since the statement is only planned.
            auto st = db->Prepare(("EXPLAIN QUERY PLAN " + statement).toUtf8().constData());
            while (st.Step())
                details << st.Text(3);
            return details.join(" | ");
        };
        QStringList plans;
        for (const QString& statement : sql)
            plans << plan(statement);
        // SQLite writes SCAN for a pass over a whole table or index and SEARCH for a lookup by
        // key, so one SCAN in either lookup fails the test.
        for (const QString& p : plans)
            QVERIFY2(!p.contains("SCAN "), qPrintable(p));
        QVERIFY2(plans.mid(0, dirStatements).join(" ").contains("INDEX dirname (Dir名=?)"),
                 qPrintable(plans.join(" / ")));
        // Both columns must appear as equality terms. With DirID alone the index would still be
        // used, but every row of the folder would be visited to find one name.
        QVERIFY2(plans.mid(dirStatements).join(" ").contains("INDEX thumblist (DirID=? AND File名=?)"),
                 qPrintable(plans.join(" / ")));
    }

    // A catalog made when folders matched case-blind may hold a folder's row
    // under another case than the folder has now: it no longer matches, and
    // the folder gets its own row.
    void earlierCaseOfAFolderIsAnotherFolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        qint64 old = 0;
        {
            // Writes the folder's row with plain SQL to get a catalog in its earlier state. The
            // block closes this connection before Open sees the file.
            SqliteDb raw(path);
            raw.Exec(R"(DROP INDEX "dirname")");
            raw.Exec(R"(INSERT INTO "DirTBL" ("Dir名") VALUES ('/home/u/Photos/'))");
            old = raw.LastInsertId();
        }
        auto db = CatalogDb::Open(path);
        CatalogRows::Insert(*db, Row(old, "a.jpg"));
        QVERIFY(!CatalogRows::FindDir(*db, "/home/u/photos/"));
        const qint64 now = CatalogRows::FindOrAddDir(*db, "/home/u/photos/");
        QVERIFY(now != old);
        CatalogRows::Insert(*db, Row(now, "a.jpg"));
        // The new row must not hide the earlier one: each spelling leads to its own number, and
        // each folder lists only its own a.jpg.
        QCOMPARE(CatalogRows::FindDir(*db, "/home/u/Photos/"), old);
        QCOMPARE(CatalogRows::RowsOfDir(*db, old, false).size(), size_t(1));
        QCOMPARE(CatalogRows::RowsOfDir(*db, now, false).size(), size_t(1));
    }

    void patternFunctionIsRegistered()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        auto db = CatalogDb::Open(path);
        // NAMELIKE is not part of SQLite and exists only on connections where it was registered.
        // The match is case-blind: photo meets Photo, the two # signs take the digits 1 and 2, and
        // the last * takes .JPG.
        auto st = db->Prepare("SELECT NAMELIKE(?1, ?2)");
        st.Bind(1, QString("Photo12.JPG")).Bind(2, QString("*photo##*"));
        QVERIFY(st.Step());
        QCOMPARE(st.Int(0), 1);

        // Row after row of one statement: a pattern read once serves only the
        // value it was read from, and a NULL on either side gives NULL.
        db->Exec("CREATE TEMP TABLE t (i INTEGER, n TEXT, p TEXT)");
        // Name, pattern and expected result, where -1 stands for NULL. NULLs sit between ordinary
        // rows so that a pattern kept from an earlier row would show: after the NULL name comes
        // xyz.jpg with the same *x*, which must match again.
        const QList<std::tuple<QVariant, QVariant, int>> rows = {
            {"abc.jpg", "*B*", 1},        {"abc.jpg", "*x*", 0},         {QVariant(), "*x*", -1},
            {"xyz.jpg", "*x*", 1},        {"xyz.jpg", QVariant(), -1},   {"Photo12.JPG", "*photo##*", 1},
            {QVariant(), QVariant(), -1}, {"photo1.jpg", "*photo##*", 0}};
        auto add = db->Prepare("INSERT INTO t VALUES (?1, ?2, ?3)");
        for (int i = 0; i < rows.size(); ++i) {
            // The position is stored with the row, because without ORDER BY i SQL promises no
            // order and the results could not be paired with the list.
            add.Bind(1, qint64(i));
            for (int c = 0; c < 2; ++c) {
                const QVariant v = c == 0 ? std::get<0>(rows[i]) : std::get<1>(rows[i]);
                // c is 0 for the name and 1 for the pattern, so 2 + c addresses the placeholders
                // ?2 and ?3.
                if (v.isNull())
                    add.BindNull(2 + c);
                else
                    add.Bind(2 + c, v.toString());
            }
            add.Run();
            add.Reset();
        }
        auto each = db->Prepare("SELECT NAMELIKE(n, p) FROM t ORDER BY i");
        for (const auto& row : rows) {
            QVERIFY(each.Step());
            // NULL is tested first because SQLite reads a NULL as the integer 0, which would look
            // like a name that does not match.
            QCOMPARE(each.IsNull(0) ? -1 : int(each.Int(0)), std::get<2>(row));
        }
        QVERIFY(!each.Step());
        // One bound pattern over names some of which are NULL.
        auto bound = db->Prepare("SELECT NAMELIKE(n, ?1) FROM t ORDER BY i");
        // Here the pattern stays the same for the whole run while the names change; only the two
        // rows of xyz.jpg contain an x.
        bound.Bind(1, QString("*X*"));
        QList<int> got;
        while (bound.Step())
            got << (bound.IsNull(0) ? -1 : int(bound.Int(0)));
        QCOMPARE(got, (QList<int>{0, 0, -1, 1, 1, 0, -1, 0}));
    }

    // Each condition has its own value slots, whichever others are made; the
    // bounds are included.
    void findFilesByConditions_data()
    {
        using Conditions = CatalogQuery::FileConditions;
        QTest::addColumn<Conditions>("conditions");
        QTest::addColumn<QStringList>("expected");
        // The three files as the test writes them: folder, name, size and date joined by bars.
        // They are listed in sorted order, since the test sorts what it finds.
        const QString a = "/p/|a.jpg|100|2020-01-01 00:00:00", b = "/p/|b.jpg|200|2020-01-02 00:00:00",
                      c = "/q/|a.gif|300|2020-01-03 00:00:00";
        const QString day1 = "2020-01-01 00:00:00", day2 = "2020-01-02 00:00:00",
                      day3 = "2020-01-03 00:00:00";
        QTest::newRow("none: every row") << Conditions{} << QStringList{a, b, c};
        QTest::newRow("name") << Conditions{.byName = true, .pattern = "A*"} << QStringList{a, c};
        QTest::newRow("size") << Conditions{.bySize = true, .lowerSize = 100, .upperSize = 200}
                              << QStringList{a, b};
        QTest::newRow("date") << Conditions{.byDate = true, .firstDate = day2, .lastDate = day3}
                              << QStringList{b, c};
        // Sizes 200 to 300 keep b and c, the first two days keep a and b; only b meets both.
        QTest::newRow("size and date") << Conditions{.bySize = true,
                                                     .lowerSize = 200,
                                                     .upperSize = 300,
                                                     .byDate = true,
                                                     .firstDate = day1,
                                                     .lastDate = day2}
                                       << QStringList{b};
        QTest::newRow("name and date") << Conditions{.byName = true,
                                                     .pattern = "a*",
                                                     .byDate = true,
                                                     .firstDate = day2,
                                                     .lastDate = day3}
                                       << QStringList{c};
        QTest::newRow("name and size") << Conditions{.byName = true,
                                                     .pattern = "*.jpg",
                                                     .bySize = true,
                                                     .lowerSize = 150,
                                                     .upperSize = 300}
                                       << QStringList{b};
        // The name pattern leaves a and b, the size range excludes nothing, and a date range that
        // starts and ends on day1 leaves a alone.
        QTest::newRow("all three") << Conditions{.byName = true,
                                                 .pattern = "?.jpg",
                                                 .bySize = true,
                                                 .lowerSize = 0,
                                                 .upperSize = 1000,
                                                 .byDate = true,
                                                 .firstDate = day1,
                                                 .lastDate = day1}
                                   << QStringList{a};
    }
    void findFilesByConditions()
    {
        QFETCH(CatalogQuery::FileConditions, conditions);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        {
            // The connection is confined to this block because FindFiles is given the path, not a
            // connection, and opens the catalog itself.
            auto db = CatalogDb::Open(path);
            const auto add = [&db](const QString& folder, const QString& name, qint64 size, int day) {
                CatalogRow r = Row(CatalogRows::FindOrAddDir(*db, folder), name);
                r.size = size;
                r.date = QDateTime(QDate(2020, 1, day), QTime(0, 0));
                CatalogRows::Insert(*db, r);
            };
            add("/p/", "a.jpg", 100, 1);
            add("/p/", "b.jpg", 200, 2);
            add("/q/", "a.gif", 300, 3);
        }
        QStringList found;
        CatalogQuery::FindFiles(path, conditions,
                                {[&](CatalogQuery::FoundRow&& r) {
                                     found << QStringList{r.folder, r.fileName, QString::number(r.size),
                                                          QString::fromUtf8(r.dateText)}
                                                  .join(u'|');
                                 },
                                 [] { return true; }});
        // Sorting makes the comparison independent of the order in which the rows are delivered.
        found.sort();
        QCOMPARE(found, expected);
    }

    void damagedOrForeignFilesAreRefusedClearly_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("random bytes") << QByteArray(4096, 'x');
        // SQLite itself accepts a file of no bytes as an empty database, so this refusal has to
        // come from a check of the content, not from the engine.
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text") << QByteArray("not a database\n");
    }
    void damagedOrForeignFilesAreRefusedClearly()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // The exception is caught by hand because its text matters too: the message must name the
        // file. QFAIL leaves the function, so it is reached only when Open did not throw.
        try {
            CatalogDb::Open(path);
            QFAIL("opened a file that is no catalog");
        } catch (const DbError& e) {
            QVERIFY(e.Description().contains(path));
        }
    }

    void anotherSqliteDatabaseIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("other.db");
        {
            // A sound SQLite file without the catalog's tables, so that only a look at the schema
            // can tell it apart.
            SqliteDb db(path, SqliteDb::Mode::CreateNew);
            db.Exec("CREATE TABLE t (x)");
        }
        QVERIFY_THROWS_EXCEPTION(DbError, CatalogDb::Open(path));
    }

    void missingFileIsAnError()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(DbError, CatalogDb::Open(dir.filePath("nothing.mdb")));
        // SQLite can create a missing file while opening it; a failed Open must not leave an empty
        // one behind.
        QVERIFY(!QFile::exists(dir.filePath("nothing.mdb")));
    }
};

// Runs with a QCoreApplication only, so these tests need no display. The include of the moc output
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCatalogDb)
#include "tst_catalogdb.moc"
