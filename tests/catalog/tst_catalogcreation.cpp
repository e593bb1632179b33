#include "FileSizeLimit.h"
#include "MainWindowFixture.h"
#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogMaintenance.h"
#include "catalog/CatalogRows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList CatalogFilesIn(const QString& folder)
{
    return QDir(folder).entryList({"PicFile.mdb*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

qint64 RowsIn(const QString& catalogPath)
{
    auto db = CatalogDb::Open(catalogPath);
    return CatalogRows::CountRows(*db);
}

} // namespace

// A new catalog is written under a temporary name and renamed into place,
// and a catalog that cannot be made is reported and changes nothing.
class TestCatalogCreation : public QObject
{
    Q_OBJECT

private slots:
    // The process ends in the middle of the creation (the first write past
    // its file size limit kills it): no file is left at the catalog's path
    // for a later start to take as a catalog, and the next creation works.
    void killedCreationLeavesNoCatalog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--create-and-die", path});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // It died while writing: the catalog is not there, the temporary file is.
        QVERIFY2(!QFileInfo::exists(path), qPrintable(QString::number(QFileInfo(path).size())));
        QVERIFY(QFileInfo::exists(path + CatalogDb::kCreatingSuffix));

        CatalogDb::CreateCatalog(path);
        QCOMPARE(RowsIn(path), 0);
        QCOMPARE(CatalogFilesIn(dir.path()), QStringList("PicFile.mdb"));
    }

    // Files left by such a run are no catalog and are not kept.
    void staleTemporaryIsRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        const QString temp = path + CatalogDb::kCreatingSuffix;
        QFile stale(temp);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QFile journal(temp + "-journal");
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(600, 'j'));
        journal.close();

        CatalogDb::CreateCatalog(path);
        QCOMPARE(RowsIn(path), 0);
        QCOMPARE(CatalogFilesIn(dir.path()), QStringList("PicFile.mdb"));
    }

    // On a full disk nothing is made and nothing is left; a catalog that was
    // to be replaced is untouched; the error names the path and carries the
    // engine's description.
    void failedCreationChangesNothing_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("new catalog") << false;
        QTest::newRow("replacing a catalog") << true;
    }
    void failedCreationChangesNothing()
    {
        QFETCH(bool, replacing);
        QTemporaryDir dir;
        const QString path = dir.filePath("PicFile.mdb");
        if (replacing) {
            CatalogDb::CreateCatalog(path);
            CatalogFixture::AddRow(path, "/pics/", "a.bmp");
        }
        QString description;
        {
            FileSizeLimit full;
            try {
                CatalogDb::CreateCatalog(path, replacing ? CatalogDb::Existing::Replace
                                                         : CatalogDb::Existing::Refuse);
            } catch (const DbError& e) {
                description = e.Description();
            }
        }
        QVERIFY2(description.contains(path), qPrintable(description));
        QVERIFY2(description.size() > path.size() + 10, qPrintable(description));
        if (replacing) {
            QCOMPARE(RowsIn(path), 1);
            QCOMPARE(CatalogFilesIn(dir.path()), QStringList("PicFile.mdb"));
        } else {
            QVERIFY(CatalogFilesIn(dir.path()).isEmpty());
        }
    }

    // "ﾃﾞｰﾀﾍﾞｰｽ　ｸﾘｱ" that cannot make the new catalog says so, and the old one stays.
    void clearThatFailsIsReported()
    {
        MainWindowFixture app;
        CatalogCommands commands(app.Window().State(), app.Window());
        const QString catalog = app.CatalogPath();
        CatalogFixture::AddRow(catalog, "/pics/", "a.bmp");
        app.Prompts().PlanAnswer(Prompter::Answer::Yes);
        {
            FileSizeLimit full;
            app.Window().Menus().Action("DBClear")->trigger();
        }
        const QStringList texts = app.Prompts().Texts();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], QString("DB をクリアしますか　？"));
        QVERIFY2(texts[1].startsWith("DBClear  '" + catalog + "'"), qPrintable(texts[1]));
        QCOMPARE(app.Prompts().shown[1].icon, Prompter::Icon::None);
        QCOMPARE(app.Window().State().Paths().catalogPath, catalog);
        QCOMPARE(RowsIn(catalog), 1);
        QCOMPARE(CatalogFilesIn(QFileInfo(catalog).path()), QStringList("PicFile.mdb"));
    }

    // The database folder's "設定" when no catalog can be made there: the
    // error, no "created" message, the catalog in use stays in use and the
    // box gets back its earlier text.
    void databaseFolderThatCannotTakeACatalog_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else a folder named PicFile.mdb is in the way
        QTest::newRow("full disk") << true;
        QTest::newRow("a folder named PicFile.mdb") << false;
    }
    void databaseFolderThatCannotTakeACatalog()
    {
        QFETCH(bool, fullDisk);
        MainWindowFixture app;
        FileSelect& w = app.Window();
        CatalogCommands commands(w.State(), w);
        commands.figuresOf = [](const QString&) { return DriveFigures{1LL << 30, 1LL << 31}; };
        const QString folder = app.Env().Work("db") + '/';
        if (!fullDisk)
            QVERIFY(QDir().mkpath(folder + "PicFile.mdb/inside"));
        const QString before = w.State().Paths().catalogPath;
        CatalogFixture::AddRow(before, "/pics/", "a.bmp");

        CatalogMaintenance::FolderButtonResult result;
        {
            std::unique_ptr<FileSizeLimit> full;
            if (fullDisk)
                full = std::make_unique<FileSizeLimit>();
            result = commands.ApplyDatabaseFolder(folder, "/before/");
        }

        const QStringList texts = app.Prompts().Texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith("CreateCatalog  '" + folder + "PicFile.mdb'"), qPrintable(texts[0]));
        QVERIFY2(texts[0].size() > QString("CreateCatalog  '" + folder + "PicFile.mdb'").size() + 5,
                 qPrintable(texts[0]));
        QCOMPARE(app.Prompts().shown[0].icon, Prompter::Icon::None);
        QVERIFY(!result.pathChanged);
        // The box and the setting name the folder of the catalog in use.
        QCOMPARE(result.boxText, QFileInfo(before).path() + '/');
        QCOMPARE(w.State().Options().dbPath, QFileInfo(before).path() + '/');
        QCOMPARE(w.State().Paths().catalogPath, before);
        QCOMPARE(RowsIn(before), 1);
        QCOMPARE(CatalogFilesIn(folder), fullDisk ? QStringList() : QStringList("PicFile.mdb"));
        QVERIFY(!QFileInfo(folder + "PicFile.mdb").isFile());
    }
};

// Child mode for the kill test: creates a catalog with no room to write, so
// the first write ends the process by SIGXFSZ.
static int CreateAndDie(const char* path)
{
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
    try {
        CatalogDb::CreateCatalog(QFile::decodeName(path));
    } catch (const DbError&) {
        return 3;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--create-and-die") == 0)
        return CreateAndDie(argv[2]);
    QApplication app(argc, argv);
    TestCatalogCreation test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_catalogcreation.moc"
