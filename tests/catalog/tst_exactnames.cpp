#include "MainWindowFixture.h"
#include "ProgramFixture.h"
#include "app/CatalogCommands.h"
#include "catalog/CatalogUpkeep.h"
#include "catalog/Thumbnailer.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QtTest>
#include <utime.h>

namespace {

void RunCurrentFolder(Program& p)
{
    QAction* a = p.window.Menus().Action("ThumbSakusei");
    QVERIFY(a && a->isEnabled());
    a->trigger();
}

QSize PictureSizeOf(const CatalogRow& r)
{
    return QSize(r.width, r.height);
}

// The row of exactly this name, or an empty one.
CatalogRow RowNamed(const std::vector<CatalogRow>& rows, const QString& name)
{
    for (const CatalogRow& r : rows)
        if (r.fileName == name)
            return r;
    return {};
}

} // namespace

// Linux tells a.jpg from A.jpg and Photos/ from photos/: so does the catalog.
class TestExactNames : public QObject
{
    Q_OBJECT
    ScriptedPrompter prompter;

private slots:
    void init()
    {
        prompter.shown.clear();
        SetPrompter(&prompter);
    }
    void cleanup() { SetPrompter(nullptr); }

    // Two files whose names differ only in case: a row and a thumbnail each,
    // through the run, the load, a change of one of them and the run after.
    void filesDifferingInCaseKeepApart()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("pics") + "/";
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({40, 30}, 4), folder + "a.bmp"));
        QVERIFY(TestPictures::WritePicture(TestPictures::Gradient({60, 20}), folder + "A.bmp"));
        QVERIFY(p.Open(folder));
        QCOMPARE(p.Listing().Count(), 2);
        RunCurrentFolder(p);
        QCOMPARE(p.commands->LastRunMade(), 2);
        QVERIFY(prompter.shown.isEmpty());

        const std::vector<CatalogRow> rows = p.Rows(folder);
        QCOMPARE(rows.size(), size_t(2));
        const CatalogRow lower = RowNamed(rows, "a.bmp");
        const CatalogRow upper = RowNamed(rows, "A.bmp");
        QCOMPARE(PictureSizeOf(lower), QSize(40, 30));
        QCOMPARE(PictureSizeOf(upper), QSize(60, 20));
        QVERIFY(lower.fileId != upper.fileId);

        // Opened again: each cell shows its own file's stored thumbnail.
        QVERIFY(p.Open(folder));
        for (const CatalogRow& r : {lower, upper}) {
            const int i = p.CellOf(r.fileName);
            QVERIFY(i >= 0);
            QVERIFY(!p.Grid().Cells().IsStale(i));
            QCOMPARE(QSize(p.Listing()[i].picWidth, p.Listing()[i].picHeight), PictureSizeOf(r));
            QCOMPARE(p.commands->Stored().CellPicture(i).convertToFormat(QImage::Format_RGB32),
                     DecodeThumbnail(r.picture).convertToFormat(QImage::Format_RGB32));
        }
        RunCurrentFolder(p);
        QCOMPARE(p.commands->LastRunMade(), 0);

        // One of them changes: only its cell is stale, only its row is made again.
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({50, 50}, 5), folder + "a.bmp"));
        const qint64 past = QDateTime::currentSecsSinceEpoch() - 7200;
        struct utimbuf t = {time_t(past), time_t(past)};
        QCOMPARE(utime(QFile::encodeName(folder + "a.bmp").constData(), &t), 0);
        QVERIFY(p.Open(folder));
        QVERIFY(p.Grid().Cells().IsStale(p.CellOf("a.bmp")));
        QVERIFY(!p.Grid().Cells().IsStale(p.CellOf("A.bmp")));
        RunCurrentFolder(p);
        QCOMPARE(p.commands->LastRunMade(), 1);
        const std::vector<CatalogRow> after = p.Rows(folder);
        QCOMPARE(after.size(), size_t(2));
        QCOMPARE(RowNamed(after, "a.bmp").fileId, lower.fileId);
        QCOMPARE(PictureSizeOf(RowNamed(after, "a.bmp")), QSize(50, 50));
        QCOMPARE(RowNamed(after, "A.bmp").picture, upper.picture);
        QCOMPARE(PictureSizeOf(RowNamed(after, "A.bmp")), QSize(60, 20));
    }

    // Two folders whose names differ only in case: a folder row each, each
    // shows its own thumbnail, and a purge of one leaves the other's rows.
    void foldersDifferingInCaseKeepApart()
    {
        TestEnv env;
        Program p;
        CatalogCommands upkeep(p.window.State(), p.window);
        const QString top = env.Work("top") + "/";
        const QString upper = top + "Photos/";
        const QString lower = top + "photos/";
        QVERIFY(QDir().mkpath(upper) && QDir().mkpath(lower));
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({40, 30}, 4), upper + "x.bmp"));
        QVERIFY(TestPictures::WritePicture(TestPictures::Gradient({60, 20}), lower + "x.bmp"));
        for (const QString& folder : {upper, lower}) {
            QVERIFY(p.Open(folder));
            QCOMPARE(p.window.State().CurrentFolder(), folder);
            RunCurrentFolder(p);
            QCOMPARE(p.commands->LastRunMade(), 1);
        }
        QCOMPARE(CatalogFixture::AllFolders(p.paths.catalogPath), QStringList({upper, lower}));
        QCOMPARE(p.Rows(upper).size(), size_t(1));
        QCOMPARE(PictureSizeOf(p.Rows(upper)[0]), QSize(40, 30));
        QCOMPARE(PictureSizeOf(p.Rows(lower)[0]), QSize(60, 20));

        QVERIFY(p.Open(upper));
        QCOMPARE(QSize(p.Listing()[0].picWidth, p.Listing()[0].picHeight), QSize(40, 30));
        QVERIFY(!p.Grid().Cells().IsStale(0));

        // The file of one folder goes; the purge of that folder removes its row only.
        QVERIFY(QFile::remove(lower + "x.bmp"));
        QCOMPARE(upkeep.PurgeOrphanThumbnails(lower), QStringList(lower + "x.bmp"));
        QCOMPARE(CatalogFixture::AllRows(p.paths.catalogPath), QStringList(upper + "|x.bmp"));
        QVERIFY(p.Open(upper));
        QVERIFY(p.Grid().Cells().HasPicture(0));
    }

    // A moved file's row is the row of exactly its name, not the first of
    // the names that differ only in case.
    void relinkMovesTheRowOfExactlyTheName()
    {
        MainWindowFixture app;
        const QString catalog = app.CatalogPath();
        const qint64 upper = CatalogFixture::AddRow(catalog, "/from/", "A.bmp");
        const qint64 lower = CatalogFixture::AddRow(catalog, "/from/", "a.bmp");
        QVERIFY(CatalogUpkeep::MoveRowToFolder(catalog, "a.bmp", "/to/", "/from/"));
        QCOMPARE(CatalogFixture::AllRows(catalog), QStringList({"/from/|A.bmp", "/to/|a.bmp"}));
        auto db = CatalogDb::Open(catalog);
        QCOMPARE(CatalogRows::FindFile(*db, *CatalogRows::FindDir(*db, "/to/"), "a.bmp")->fileId, lower);
        QCOMPARE(CatalogRows::FindFile(*db, *CatalogRows::FindDir(*db, "/from/"), "A.bmp")->fileId, upper);
        // No row of that exact name: nothing moves.
        QVERIFY(!CatalogUpkeep::MoveRowToFolder(catalog, "a.BMP", "/to/", "/from/"));
        QCOMPARE(CatalogFixture::AllRows(catalog), QStringList({"/from/|A.bmp", "/to/|a.bmp"}));
    }
};

QTEST_MAIN(TestExactNames)
#include "tst_exactnames.moc"
