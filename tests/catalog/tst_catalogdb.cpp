#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"

#include <QTemporaryDir>
#include <QtTest>

class TestCatalogDb : public QObject
{
    Q_OBJECT

    static QStringList Columns(SqliteDb& db, const char* table)
    {
        QStringList out;
        auto st = db.Prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        st.Bind(1, QString::fromUtf8(table));
        while (st.Step())
            out << st.Text(0);
        return out;
    }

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
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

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
        auto st =
            db->Prepare("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                        "'sqlite_%' ORDER BY name");
        while (st.Step())
            indexes << st.Text(0) + "@" + st.Text(1);
        // The three named indexes, and the list index that lets a folder's rows be
        // read without their pictures.
        QCOMPARE(indexes,
                 QStringList({"aaaaa@画像TBL", "bbbbb@画像TBL", "ccccc@DirTBL", "thumblist@画像TBL"}));
        auto cols = db->Prepare("SELECT name FROM pragma_index_info(?1)");
        for (const auto& [index, column] :
             {std::pair{"aaaaa", "DirID"}, {"bbbbb", "FileID"}, {"ccccc", "DirID"}}) {
            cols.Reset();
            cols.Bind(1, QString::fromLatin1(index));
            QVERIFY(cols.Step());
            QCOMPARE(cols.Text(0), QString::fromLatin1(column));
            QVERIFY(!cols.Step());
        }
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

    void relationIsEnforcedWithoutCascade()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        auto db = CatalogDb::Open(path);
        QVERIFY_THROWS_EXCEPTION(DbError, CatalogRows::Insert(*db, Row(99, "orphan.jpg")));
        const qint64 d = CatalogRows::FindOrAddDir(*db, "/pics/");
        CatalogRows::Insert(*db, Row(d, "a.jpg"));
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

    void foldersAndNamesAreCaseBlindValues()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        auto db = CatalogDb::Open(path);
        const QString tricky = "/home/o'brien/Ä \"x\"; DROP TABLE DirTBL;--/";
        const qint64 d = CatalogRows::FindOrAddDir(*db, tricky);
        QCOMPARE(CatalogRows::FindOrAddDir(*db, tricky.toUpper()), d);
        QCOMPARE(CatalogRows::AllDirs(*db).size(), size_t(1));
        CatalogRows::Insert(*db, Row(d, "b.JPG"));
        CatalogRows::Insert(*db, Row(d, "A.jpg"));
        CatalogRows::Insert(*db, Row(d, "ärger.bmp"));
        const auto found = CatalogRows::FindFile(*db, d, "B.jpg");
        QVERIFY(found);
        QCOMPARE(found->fileName, QString("b.JPG"));
        QCOMPARE(found->date, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        QVERIFY(CatalogRows::FindFile(*db, d, "ÄRGER.BMP"));
        QStringList names;
        for (const CatalogRow& r : CatalogRows::RowsOfDir(*db, d, false))
            names << r.fileName;
        QCOMPARE(names, QStringList({"A.jpg", "ärger.bmp", "b.JPG"}));
    }

    void patternFunctionIsRegistered()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        auto db = CatalogDb::Open(path);
        auto st = db->Prepare("SELECT NAMELIKE(?1, ?2)");
        st.Bind(1, QString("Photo12.JPG")).Bind(2, QString("*photo##*"));
        QVERIFY(st.Step());
        QCOMPARE(st.Int(0), 1);
    }

    void damagedOrForeignFilesAreRefusedClearly_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("random bytes") << QByteArray(4096, 'x');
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
            SqliteDb db(path, SqliteDb::Mode::CreateNew);
            db.Exec("CREATE TABLE t (x)");
        }
        QVERIFY_THROWS_EXCEPTION(DbError, CatalogDb::Open(path));
    }

    void missingFileIsAnError()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(DbError, CatalogDb::Open(dir.filePath("nothing.mdb")));
        QVERIFY(!QFile::exists(dir.filePath("nothing.mdb")));
    }
};

QTEST_GUILESS_MAIN(TestCatalogDb)
#include "tst_catalogdb.moc"
