/*
 * Checks the catalog's upkeep on temporary folders and database files: dropping rows whose picture
 * file is gone, and moving, copying or renaming rows to follow their files and folders. The window
 * tests put a CatalogCommands on the fixture's window and then mostly trigger menu actions,
 * reading the result from the progress window, the prompts and the catalog. The carry and rename
 * tests need no window and call CatalogUpkeep directly on a catalog built from "folder|name"
 * strings. Outcomes are compared as ordered lists of such strings, so a row that changes its place
 * fails a test just as a lost one does.
 */
#include "MainWindowFixture.h"
#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/PanelBar.h"
#include "app/ProgressWindow.h"
#include "app/ThumbnailCommands.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "catalog/CatalogUpkeep.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Reads the items from top to bottom, so a comparison with the result also checks the order in
// which names were listed.
QStringList ListItems(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Leaves an empty file at path, making the folders above it first; a file already there is
// truncated. QVERIFY returns only from this helper, so a failed open is recorded but the calling
// test goes on.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// The slash at the end matters: the catalog's folder names carry it, and the tests form a full
// path by plain folder + name.
QString Folder(const TestEnv& env, const QString& name)
{
    return env.Work(name) + QLatin1Char('/');
}

// A new catalog in dir holding a row for each "folder|name", in order.
QString CatalogOf(const QTemporaryDir& dir, const QStringList& rows)
{
    // Only the path is returned, so the catalog lasts no longer than the caller's QTemporaryDir,
    // which deletes its contents when it goes out of scope.
    const QString path = dir.filePath(QStringLiteral("PicFile.mdb"));
    CatalogDb::CreateCatalog(path);
    // The text is cut at the first bar: "/a/b/|p.jpg" gives folder "/a/b/" and name "p.jpg".
    for (const QString& row : rows)
        CatalogFixture::AddRow(path, row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));
    return path;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per table row. A new test must
// therefore be declared here under "private slots".
class TestUpkeep : public QObject
{
    Q_OBJECT

private slots:
    void purgeRemovesOnlyOrphansAndKeepsFolderRow();
    void purgeMatchesExactNamesOfFiles_data();
    void purgeMatchesExactNamesOfFiles();
    void purgeOfEmptiedCurrentFolderListsEveryRow();
    void purgeOfFolderOnAbsentVolumeRemovesNothing();
    void allFoldersRun();
    void allFoldersRunStopsBeforeNextFolder();
    void allFoldersRunOnEmptyCatalogShowsNoWindow();
    void thumbSakujyoClearsSelectedCellsOnly();
    void relinkMovesOneRow();
    void relinkWithoutSourceRowChangesNothing_data();
    void relinkWithoutSourceRowChangesNothing();
    void relinkFailureIsReported();
    void carryFolderRows_data();
    void carryFolderRows();
    void carryFolderRowsIsAllOrNone();
    void carryFileRows_data();
    void carryFileRows();
    void carriedCopyKeepsTheSourceRowAsItIs();
    void renameFileRow_data();
    void renameFileRow();
    void progressWindowIsSharedWithTheThumbnailRuns();
};

// Runs the purge of one folder through CatalogCommands, with rows for files that exist, files that
// are gone, a hidden file, a folder and a name differing only in case. It relies on a file system
// that tells Case.jpg from CASE.JPG.
void TestUpkeep::purgeRemovesOnlyOrphansAndKeepsFolderRow()
{
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    const QString folder = Folder(app.Env(), QStringLiteral("pics"));
    Touch(folder + "a.bmp");
    Touch(folder + ".hidden.bmp");
    Touch(folder + "Case.jpg");
    QDir().mkpath(folder + "sub.bmp"); // a folder is not the file
    // The rows are added out of name order on purpose, so that the sorted result below can't come
    // from insertion order. "CASE.JPG" is expected first because capitals sort before small
    // letters.
    for (const char* name :
         {"a.bmp", "gone1.bmp", ".hidden.bmp", "Case.jpg", "CASE.JPG", "sub.bmp", "gone2.bmp"})
        CatalogFixture::AddRow(app.CatalogPath(), folder, QString::fromUtf8(name));

    const QStringList removed = commands.PurgeOrphanThumbnails(folder);

    // Rows are visited in name order, and every removed one is named in full.
    // Names match exactly: CASE.JPG is another file than Case.jpg, and gone.
    const QStringList expected = {folder + "CASE.JPG", folder + "gone1.bmp", folder + "gone2.bmp",
                                  folder + "sub.bmp"};
    QCOMPARE(removed, expected);
    QCOMPARE(ListItems(commands.Progress()->List1()), expected);
    // What is left comes back in the order it was added, not by name: "a.bmp" stands before
    // ".hidden.bmp".
    QCOMPARE(CatalogFixture::AllRows(app.CatalogPath()),
             QStringList({folder + "|a.bmp", folder + "|.hidden.bmp", folder + "|Case.jpg"}));
    QCOMPARE(CatalogFixture::AllFolders(app.CatalogPath()), QStringList(folder));
    // After a purge of one folder the bar is full but the window is hidden again, and the status
    // texts and cursor are back to their idle state. The run over all folders differs: it leaves
    // its window open.
    QCOMPARE(commands.Progress()->SSPanel1()->value(), 100);
    QVERIFY(commands.Progress()->isHidden());
    QCOMPARE(app.Window().StatusBar1()->Text(1), QString());
    QCOMPARE(app.Window().StatusBar1()->Text(2), QString());
    QCOMPARE(app.Window().cursor().shape(), Qt::ArrowCursor);
}

// The rule behind the table: a row is kept when the folder has an entry of exactly that name which
// is not a folder, looking through links. A broken link still counts as an entry, so its row
// stays, while a link to a folder is treated as a folder.
void TestUpkeep::purgeMatchesExactNamesOfFiles_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the file") << "file" << true;
    QTest::newRow("a link to a file") << "link to file" << true;
    QTest::newRow("a broken link") << "broken link" << true;
    QTest::newRow("a FIFO") << "fifo" << true;
    QTest::newRow("a file whose name differs in case") << "other case" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("a link to a folder") << "link to folder" << false;
    QTest::newRow("nothing") << "nothing" << false;
}

void TestUpkeep::purgeMatchesExactNamesOfFiles()
{
    QFETCH(QString, entry);
    QFETCH(bool, kept);
    // Only the folders of the environment are needed here; the purge is called without a window.
    TestEnv env;
    const QString catalog = env.Work("db") + QStringLiteral("/PicFile.mdb");
    CatalogDb::CreateCatalog(catalog);
    const QString folder = Folder(env, QStringLiteral("pics"));
    const QString name = QStringLiteral("Photo.jpg");
    const QString path = folder + name;
    // This file exists in every case. It is the target of the file link, and its row is the
    // control that must survive whatever happens to Photo.jpg.
    Touch(folder + "other.jpg");
    // For "nothing" no branch matches and the name stays absent. The FIFO also guards against
    // testing a file by opening it: opening a FIFO for reading blocks until a writer appears, so
    // such a purge would hang.
    if (entry == QLatin1String("file"))
        Touch(path);
    else if (entry == QLatin1String("link to file"))
        QVERIFY(QFile::link(folder + "other.jpg", path));
    else if (entry == QLatin1String("broken link"))
        QVERIFY(QFile::link(folder + "missing.jpg", path));
    else if (entry == QLatin1String("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (entry == QLatin1String("other case"))
        Touch(folder + "photo.JPG");
    else if (entry == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (entry == QLatin1String("link to folder"))
        QVERIFY(QFile::link(env.Work("elsewhere"), path));
    CatalogFixture::AddRow(catalog, folder, name);
    CatalogFixture::AddRow(catalog, folder, QStringLiteral("other.jpg"));

    const QStringList removed = CatalogUpkeep::PurgeOrphanThumbnails(catalog, folder);

    QCOMPARE(removed, kept ? QStringList() : QStringList(path));
    QCOMPARE(CatalogFixture::AllRows(catalog), kept
                                                   ? QStringList({folder + "|" + name, folder + "|other.jpg"})
                                                   : QStringList(folder + "|other.jpg"));
}

// Purges through the menu action, which takes no folder and works on the one listed last. All
// files of that folder are gone, yet it can still be read, so every one of its rows is an orphan.
void TestUpkeep::purgeOfEmptiedCurrentFolderListsEveryRow()
{
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    const QString folder = Folder(app.Env(), QStringLiteral("emptied"));
    const QString other = Folder(app.Env(), QStringLiteral("other"));
    CatalogFixture::AddRow(app.CatalogPath(), folder, QStringLiteral("x.bmp"));
    // This row has no file either. It survives only because it belongs to another folder, which
    // shows that the action keeps to the current one.
    CatalogFixture::AddRow(app.CatalogPath(), other, QStringLiteral("kept.bmp"));
    CatalogFixture::AddRow(app.CatalogPath(), folder, QStringLiteral("y.gif"));
    app.Window().State().ListFolder(folder);

    app.Window().Menus().Action(QStringLiteral("ThumbDelete"))->trigger();

    QCOMPARE(ListItems(commands.Progress()->List1()), QStringList({folder + "x.bmp", folder + "y.gif"}));
    QCOMPARE(CatalogFixture::AllRows(app.CatalogPath()), QStringList(other + "|kept.bmp"));
    // The emptied folder keeps its folder row although no file row is left in it. The run over all
    // folders, by contrast, drops the row of a deleted folder.
    QCOMPARE(CatalogFixture::AllFolders(app.CatalogPath()), QStringList({folder, other}));
    QVERIFY(app.Prompts().shown.isEmpty());
    QVERIFY(!app.Window().State().LongOps().RunFlag());
    QVERIFY(!app.Window().State().LongOps().Running());
}

// A folder that can't be reached must not be taken for an emptied one: its rows stay, and the user
// gets one message instead.
void TestUpkeep::purgeOfFolderOnAbsentVolumeRemovesNothing()
{
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    // An unplugged medium leaves no folder at all under /media.
    const QString folder =
        QStringLiteral("/media/tarnivo-absent-%1/photos/").arg(QCoreApplication::applicationPid());
    QVERIFY(!QFileInfo::exists(folder));
    CatalogFixture::AddRow(app.CatalogPath(), folder, QStringLiteral("p.jpg"));
    // Opening may throw because the folder can't be read. The test swallows that error, since it
    // only needs the folder to be the current one for the action below.
    try {
        app.Window().State().Navigation().Open(folder); // the folder is current though it cannot be read
    } catch (const TarnivoError&) {
    }

    app.Window().Menus().Action(QStringLiteral("ThumbDelete"))->trigger();

    QCOMPARE(CatalogFixture::AllRows(app.CatalogPath()), QStringList(folder + "|p.jpg"));
    QCOMPARE(app.Prompts().shown.size(), 1);
    QVERIFY(app.Prompts().shown[0].text.startsWith(QStringLiteral("ThumbDelete  ")));
}

// Sends three kinds of folder through one run: "live" exists and lacks one file, "deleted" is gone
// from a place that still exists, and "absent" lies on a volume that isn't there. They lose one
// row, everything including the folder row, and nothing, in that order.
void TestUpkeep::allFoldersRun()
{
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    const QString cat = app.CatalogPath();
    const QString live = Folder(app.Env(), QStringLiteral("live"));
    const QString deleted = Folder(app.Env(), QStringLiteral("deleted"));
    const QString absent =
        QStringLiteral("/mnt/tarnivo-absent-%1/share/").arg(QCoreApplication::applicationPid());
    Touch(live + "here.bmp");
    // Rows of "live" and "deleted" are interleaved, so that the order of the list below shows
    // whether the run goes folder by folder.
    CatalogFixture::AddRow(cat, live, QStringLiteral("here.bmp"));
    CatalogFixture::AddRow(cat, deleted, QStringLiteral("d1.bmp"));
    CatalogFixture::AddRow(cat, live, QStringLiteral("lost.bmp"));
    CatalogFixture::AddRow(cat, absent, QStringLiteral("n.bmp"));
    CatalogFixture::AddRow(cat, deleted, QStringLiteral("d2.bmp"));
    QVERIFY(QDir(deleted).removeRecursively());

    // The current folder is listed again at the end.
    app.Window().State().ListFolder(live);
    app.Window().ShowListingInGrid();
    // Made after the listing, so the listing holds only here.bmp at this point. The count of 2 at
    // the end can come only from listing the folder again.
    Touch(live + "new.bmp");

    app.Window().Menus().Action(QStringLiteral("ThumbDeleteRenzoku"))->trigger();

    ProgressWindow* progress = commands.Progress();
    // Names are grouped by folder: lost.bmp comes before d1.bmp although its row was added later,
    // because the folder row of "live" is the older one.
    QCOMPARE(ListItems(progress->List1()),
             QStringList({live + "lost.bmp", deleted + "d1.bmp", deleted + "d2.bmp"}));
    // new.bmp has no row here: the run removes rows but adds none for files it finds.
    QCOMPARE(CatalogFixture::AllRows(cat), QStringList({live + "|here.bmp", absent + "|n.bmp"}));
    QCOMPARE(CatalogFixture::AllFolders(cat), QStringList({live, absent}));
    // The window stays open with its list and "閉じる".
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->HeightTwips(), int(ProgressWindow::kHeightAllFolders));
    QCOMPARE(progress->Label3()->text(), QStringLiteral("削除ｻﾑﾈｲﾙﾌｧｲﾙ　："));
    QVERIFY(progress->Command2()->isVisible());
    QCOMPARE(progress->SSPanel2()->value(), 100);
    // All three marks of a long operation must be down again, or the window would still look busy
    // after the run.
    QVERIFY(!app.Window().State().LongOps().RunFlag());
    QVERIFY(!app.Window().State().LongOps().StopButtonRunning());
    QVERIFY(!app.Window().State().LongOps().Running());
    QCOMPARE(app.Window().cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(app.Window().StatusBar1()->Text(2), QString());
    QCOMPARE(app.Window().State().Listing().Count(), 2);
    QVERIFY(app.Prompts().shown.isEmpty());
}

// Checks that a stop takes effect between folders: the one in hand is finished, and the later ones
// are left as they were.
void TestUpkeep::allFoldersRunStopsBeforeNextFolder()
{
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    const QString cat = app.CatalogPath();
    QStringList folders;
    // All three folders are deleted from disk, so a run without a stop would remove every row and
    // folder row. What remains afterwards shows how far it got.
    for (const char* name : {"f1", "f2", "f3"}) {
        folders.append(Folder(app.Env(), QString::fromUtf8(name)));
        CatalogFixture::AddRow(cat, folders.last(), QStringLiteral("a.bmp"));
        QVERIFY(QDir(folders.last()).removeRecursively());
    }
    // The stop button, pressed while the run yields after the first folder.
    QTimer stopper;
    // With an interval of 0 the timer fires whenever events are processed. The run takes place
    // inside trigger(), so the timer gets its turn only when the run itself yields.
    stopper.setInterval(0);
    connect(&stopper, &QTimer::timeout, this, [&] {
        // A first name in the list is the sign that f1 has been worked on. The timer is stopped
        // before the button is pressed, so that the press happens once.
        if (commands.Progress()->List1()->count() > 0) {
            stopper.stop();
            app.Window().Menus().Button(QStringLiteral("btnStopProgress"))->trigger();
        }
    });
    stopper.start();

    app.Window().Menus().Action(QStringLiteral("ThumbDeleteRenzoku"))->trigger();

    QCOMPARE(ListItems(commands.Progress()->List1()), QStringList(folders[0] + "a.bmp"));
    // f1 has lost its folder row as well, so its removal was completed and not cut off halfway.
    QCOMPARE(CatalogFixture::AllFolders(cat), QStringList({folders[1], folders[2]}));
    QVERIFY(!app.Window().State().LongOps().RunFlag());
    QVERIFY(!app.Window().State().LongOps().StopButtonRunning());
}

// With no folder to visit the run must end quietly. The loop accepts both outcomes, a progress
// window that was never made and one that exists but is hidden.
void TestUpkeep::allFoldersRunOnEmptyCatalogShowsNoWindow()
{
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    app.Window().Menus().Action(QStringLiteral("ThumbDeleteRenzoku"))->trigger();
    const auto windows = app.Window().findChildren<ProgressWindow*>();
    for (const ProgressWindow* w : windows)
        QVERIFY(!w->isVisible());
    QVERIFY(app.Prompts().shown.isEmpty());
    QVERIFY(!app.Window().State().LongOps().StopButtonRunning());
    QVERIFY(!app.Window().State().LongOps().Running());
}

// The action works on the grid alone: the selected cells lose picture, selection and stale mark,
// while the third cell and the catalog stay as they are.
void TestUpkeep::thumbSakujyoClearsSelectedCellsOnly()
{
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    const QString folder = Folder(app.Env(), QStringLiteral("cells"));
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        WritePictureFile(folder + QString::fromUtf8(name));
        CatalogFixture::AddRow(app.CatalogPath(), folder, QString::fromUtf8(name));
    }
    FileSelect& w = app.Window();
    w.State().ListFolder(folder);
    w.ShowListingInGrid();
    ThumbnailGrid* grid = w.Grid();
    QCOMPARE(grid->ShownCellCount(), 3);
    QImage thumb(10, 10, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    // The pictures are put into the cells directly, so the test doesn't depend on thumbnails being
    // made.
    for (int i = 0; i < 3; ++i)
        grid->Cells().SetPicture(i, thumb);
    // Cell 1 is both stale and selected, so the check below that its stale mark is gone really
    // tests something; cell 0 was never stale.
    grid->Cells().SetStale(1, true);
    grid->Cells().Select(0, true);
    grid->Cells().Select(1, true);

    // The count is asked before and after the clearing. Two equal answers of 3 in the prompts show
    // that no row was removed.
    w.Menus().Action(QStringLiteral("DBCount"))->trigger();
    w.Menus().Action(QStringLiteral("ThumbSakujyo"))->trigger();
    w.Menus().Action(QStringLiteral("DBCount"))->trigger();

    for (int i : {0, 1}) {
        QVERIFY(!grid->Cells().HasPicture(i));
        QVERIFY(!grid->Cells().IsSelected(i));
        QVERIFY(!grid->Cells().IsStale(i));
    }
    QVERIFY(grid->Cells().HasPicture(2));
    // The catalog is not touched.
    QCOMPARE(app.Prompts().Texts(), QStringList({"登録ファイル数 = 3", "登録ファイル数 = 3"}));
    QCOMPARE(w.StatusBar1()->Text(2), QString());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

// Moves rows by changing the folder they belong to. The arguments are the file name, the
// destination and then the source.
void TestUpkeep::relinkMovesOneRow()
{
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    const QString cat = app.CatalogPath();
    const QString from = Folder(app.Env(), QStringLiteral("from"));
    const QString to = Folder(app.Env(), QStringLiteral("to"));
    const QString fresh = Folder(app.Env(), QStringLiteral("fresh"));
    // The id is kept because the destination already has a row of the same name; after the move
    // only the id tells the two apart.
    const qint64 moved = CatalogFixture::AddRow(cat, from, QStringLiteral("a.bmp"));
    CatalogFixture::AddRow(cat, from, QStringLiteral("b.bmp"));
    CatalogFixture::AddRow(cat, to, QStringLiteral("a.bmp"));

    QVERIFY(commands.RelinkThumbnail(QStringLiteral("a.bmp"), to, from));
    // The moved row keeps its place at the front. The destination's own a.bmp row stays too, so
    // that folder now has two rows of one name; CarryFileRows, by contrast, removes such rows.
    QCOMPARE(CatalogFixture::AllRows(cat), QStringList({to + "|a.bmp", from + "|b.bmp", to + "|a.bmp"}));
    {
        // The row keeps its picture: the destination shows it without making it again.
        auto db = CatalogDb::Open(cat);
        const auto dir = CatalogRows::FindDir(*db, to);
        QVERIFY(dir);
        const auto rows = CatalogRows::RowsOfDir(*db, *dir, true);
        QCOMPARE(int(rows.size()), 2);
        const auto it =
            std::find_if(rows.begin(), rows.end(), [&](const CatalogRow& r) { return r.fileId == moved; });
        QVERIFY(it != rows.end());
        QVERIFY(!QImage::fromData(it->picture).isNull());
        QCOMPARE(it->width, 640);
    }
    // A destination without a folder row gets one.
    QVERIFY(commands.RelinkThumbnail(QStringLiteral("b.bmp"), fresh, from));
    QCOMPARE(CatalogFixture::AllFolders(cat), QStringList({from, to, fresh}));
    QCOMPARE(CatalogFixture::AllRows(cat).at(1), fresh + "|b.bmp");
    QVERIFY(app.Prompts().shown.isEmpty());
}

// One case lacks the file row in a known folder, the other lacks the folder row itself.
void TestUpkeep::relinkWithoutSourceRowChangesNothing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("source");
    QTest::newRow("file without a row") << QStringLiteral("none.bmp") << QStringLiteral("from");
    QTest::newRow("folder without a row") << QStringLiteral("a.bmp") << QStringLiteral("elsewhere");
}

void TestUpkeep::relinkWithoutSourceRowChangesNothing()
{
    QFETCH(QString, fileName);
    QFETCH(QString, source);
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    const QString cat = app.CatalogPath();
    const QString from = Folder(app.Env(), QStringLiteral("from"));
    const QString to = Folder(app.Env(), QStringLiteral("to"));
    CatalogFixture::AddRow(cat, from, QStringLiteral("a.bmp"));
    CatalogFixture::AddRow(cat, from, QStringLiteral("b.bmp"));
    const QStringList rows = CatalogFixture::AllRows(cat);

    // A missing source row gives false without a prompt, unlike a catalog that can't be opened.
    // The folder check below shows that no row for the destination was added before the source was
    // found missing.
    QVERIFY(!commands.RelinkThumbnail(fileName, to, Folder(app.Env(), source)));
    QCOMPARE(CatalogFixture::AllRows(cat), rows);
    QCOMPARE(CatalogFixture::AllFolders(cat), QStringList(from));
    QVERIFY(app.Prompts().shown.isEmpty());
}

// The catalog path leads into a folder that doesn't exist, so the open fails. The error is turned
// into a prompt and a false result and does not reach the caller.
void TestUpkeep::relinkFailureIsReported()
{
    MainWindowFixture app;
    ScriptedPrompter& prompts = app.Prompts();
    const QString missing = app.Env().Work() + QStringLiteral("/none/PicFile.mdb");
    QVERIFY(!CatalogUpkeep::RelinkThumbnail(missing, QStringLiteral("a.bmp"), QStringLiteral("/x/"),
                                            QStringLiteral("/y/")));
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(prompts.shown[0].text.startsWith(QStringLiteral("DB画像登録　")));
    // Something must follow the fixed heading, so that the user also sees the reason.
    QVERIFY(prompts.shown[0].text.size() > QStringLiteral("DB画像登録　").size());
    QCOMPARE(prompts.shown[0].icon, Prompter::Icon::None);
    QCOMPARE(prompts.shown[0].title, Prompter::ProgramTitle());
}

// Each "before" row is in a folder of its own, so the folder rows left are
// the folders of the rows left, in the same order.
void TestUpkeep::carryFolderRows_data()
{
    QTest::addColumn<QString>("oldFolder");
    QTest::addColumn<QString>("newFolder");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("carried");
    // A folder belongs to the tree only if its name begins with "/a/b/", slash included. "/a/b./"
    // and "/a/b0/" are the nearest misses, since "." and "0" are the characters just before and
    // just after "/" in ASCII; a range comparison with a wrong bound would catch one of them.
    QTest::newRow("the folder and those below it, not siblings that begin alike")
        << "/a/b/"
        << "/a/x/" << QStringList{"/a/b/|p.jpg",  "/a/b/c/|p.jpg", "/a/bc/|p.jpg",
                                  "/a/b0/|p.jpg", "/a/b./|p.jpg",  "/a/|p.jpg"}
        << QStringList{"/a/x/|p.jpg",  "/a/x/c/|p.jpg", "/a/bc/|p.jpg",
                       "/a/b0/|p.jpg", "/a/b./|p.jpg",  "/a/|p.jpg"}
        << 2;
    QTest::newRow("letter case tells folders apart")
        << "/a/b/"
        << "/a/x/" << QStringList{"/a/B/|p.jpg", "/a/b/|p.jpg", "/A/b/|p.jpg"}
        << QStringList{"/a/B/|p.jpg", "/a/x/|p.jpg", "/A/b/|p.jpg"} << 1;
    // Read as an SQL LIKE pattern, "/p/1_%/" would also match "/p/1ab/" and "/p/1_%x/". Both must
    // stay.
    QTest::newRow("% and _ are letters of the name")
        << "/p/1_%/"
        << "/p/q/" << QStringList{"/p/1_%/|p.jpg", "/p/1ab/|p.jpg", "/p/1_%x/|p.jpg", "/p/1_%/s/|p.jpg"}
        << QStringList{"/p/q/|p.jpg", "/p/1ab/|p.jpg", "/p/1_%x/|p.jpg", "/p/q/s/|p.jpg"} << 2;
    // "/a/a/" becomes "/b/a/": only the beginning of the name is exchanged, not each place where
    // the old name occurs.
    QTest::newRow("a folder under the root; the root's row stays")
        << "/a/"
        << "/b/" << QStringList{"/|p.jpg", "/a/|p.jpg", "/a/a/|p.jpg", "/ab/|p.jpg"}
        << QStringList{"/|p.jpg", "/b/|p.jpg", "/b/a/|p.jpg", "/ab/|p.jpg"} << 2;
    // "/写真/" is 4 characters but 8 bytes in UTF-8. Cutting "/写真/旅行/" after 4 characters leaves
    // "旅行/", whereas cutting after 8 would leave nothing of its 7 characters.
    QTest::newRow("names counted in characters, not bytes")
        << "/写真/"
        << "/photos/" << QStringList{"/写真/|p.jpg", "/写真/旅行/|p.jpg", "/写真2/|p.jpg"}
        << QStringList{"/photos/|p.jpg", "/photos/旅行/|p.jpg", "/写真2/|p.jpg"} << 2;
    // Two rows are removed and one is carried, and the result is 1: removed rows are not counted.
    QTest::newRow("rows left under the new name go, with those below it")
        << "/d/old/"
        << "/d/new/"
        << QStringList{"/d/old/|p.jpg", "/d/new/|gone.jpg", "/d/new/deep/|gone.jpg", "/d/newer/|p.jpg"}
        << QStringList{"/d/new/|p.jpg", "/d/newer/|p.jpg"} << 1;
    QTest::newRow("nothing under the old name: the new name's rows go all the same")
        << "/none/"
        << "/x/" << QStringList{"/x/|gone.jpg", "/a/|p.jpg"} << QStringList{"/a/|p.jpg"} << 0;
}

void TestUpkeep::carryFolderRows()
{
    QFETCH(QString, oldFolder);
    QFETCH(QString, newFolder);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, carried);
    QTemporaryDir dir;
    const QString cat = CatalogOf(dir, before);

    QCOMPARE(CatalogUpkeep::CarryFolderRows(cat, oldFolder, newFolder), carried);
    QCOMPARE(CatalogFixture::AllRows(cat), after);
    // The expected folder rows are derived from the expected file rows, which works only while
    // each row of a table entry has a folder of its own.
    QStringList folders;
    for (const QString& row : after)
        folders.append(row.section(QLatin1Char('|'), 0, 0));
    QCOMPARE(CatalogFixture::AllFolders(cat), folders);
}

// A carry the catalog refuses halfway keeps every row, also the ones under
// the new name that went first.
void TestUpkeep::carryFolderRowsIsAllOrNone()
{
    QTemporaryDir dir;
    const QString cat = CatalogOf(dir, {"/old/|p.jpg", "/old/sub/|p.jpg", "/new/|gone.jpg"});
    {
        auto db = CatalogDb::Open(cat);
        // The trigger refuses just the renaming of "/old/sub/" to "/new/sub/", so other steps of
        // the carry may already have been done. In SQLite, ABORT undoes only the failing
        // statement; the rows removed earlier come back only if the whole carry is one transaction
        // that is rolled back.
        db->Exec(R"(CREATE TRIGGER "refuse" BEFORE UPDATE ON "DirTBL" WHEN NEW."Dir名" = '/new/sub/'
                    BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    }
    const QStringList rows = CatalogFixture::AllRows(cat);

    // The error reaches the caller as an exception here, whereas RelinkThumbnail reports its
    // failure by a prompt.
    QVERIFY_THROWS_EXCEPTION(DbError, CatalogUpkeep::CarryFolderRows(cat, "/old/", "/new/"));
    QCOMPARE(CatalogFixture::AllRows(cat), rows);
    QCOMPARE(CatalogFixture::AllFolders(cat), QStringList({"/old/", "/old/sub/", "/new/"}));
}

// Each carry is "from|to|name|copy" (copy: "c" keeps the source row).
void TestUpkeep::carryFileRows_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("carries");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("carried");
    QTest::newRow("moved rows, a new folder row for the destination")
        << QStringList{"/s/|a.jpg", "/s/sub/|b.jpg", "/s/|c.jpg"}
        << QStringList{"/s/|/d/s/|a.jpg|", "/s/sub/|/d/s/sub/|b.jpg|"}
        << QStringList{"/d/s/|a.jpg", "/d/s/sub/|b.jpg", "/s/|c.jpg"} << 2;
    QTest::newRow("copied rows: the source rows stay")
        << QStringList{"/s/|a.jpg"} << QStringList{"/s/|/d/|a.jpg|c"} << QStringList{"/s/|a.jpg", "/d/|a.jpg"}
        << 1;
    // Both old rows of a.jpg in "/d/" go before the source row takes their place. That row keeps
    // its position, hence "/d/|b.jpg" first.
    QTest::newRow("the rows of a replaced file go")
        << QStringList{"/d/|a.jpg", "/d/|a.jpg", "/d/|b.jpg", "/s/|a.jpg"} << QStringList{"/s/|/d/|a.jpg|"}
        << QStringList{"/d/|b.jpg", "/d/|a.jpg"} << 1;
    // The two carries miss in different ways: "/s/" has a folder row but no a.jpg, while "/t/" has
    // no folder row at all. Since nothing arrives, the a.jpg row already in "/d/" must not be
    // removed.
    QTest::newRow("a file without a row is passed by; its destination rows stay")
        << QStringList{"/d/|a.jpg", "/s/|b.jpg"} << QStringList{"/s/|/d/|a.jpg|", "/t/|/d/|b.jpg|"}
        << QStringList{"/d/|a.jpg", "/s/|b.jpg"} << 0;
    QTest::newRow("names match exactly")
        << QStringList{"/s/|A.jpg"} << QStringList{"/s/|/d/|a.jpg|"} << QStringList{"/s/|A.jpg"} << 0;
}

void TestUpkeep::carryFileRows()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, carries);
    QFETCH(QStringList, after);
    QFETCH(int, carried);
    QTemporaryDir dir;
    const QString cat = CatalogOf(dir, before);
    std::vector<CatalogUpkeep::FileRowCarry> list;
    // The fields are from, to, name and copy. "/s/|/d/|a.jpg|" ends in a bar, so its fourth field
    // is empty and the carry is a move; with "c" there it is a copy.
    for (const QString& c : carries)
        list.push_back({c.section(QLatin1Char('|'), 0, 0), c.section(QLatin1Char('|'), 1, 1),
                        c.section(QLatin1Char('|'), 2, 2),
                        c.section(QLatin1Char('|'), 3, 3) == QLatin1String("c")});
    QCOMPARE(CatalogUpkeep::CarryFileRows(cat, list), carried);
    QCOMPARE(CatalogFixture::AllRows(cat), after);
}

// A copy of a row is the row as it is: date, size, picture and picture size
// (a stale row stays stale at the destination); a moved row keeps its FileID.
void TestUpkeep::carriedCopyKeepsTheSourceRowAsItIs()
{
    QTemporaryDir dir;
    const QString cat = CatalogOf(dir, {"/s/|a.jpg", "/s/|b.jpg"});
    CatalogRow source;
    qint64 bId = 0;
    {
        auto db = CatalogDb::Open(cat);
        const qint64 s = *CatalogRows::FindDir(*db, "/s/");
        source = *CatalogRows::FindFile(*db, s, "a.jpg");
        // Size, date and measures are set to values of the test's own, so that a copy filled with
        // fresh or default values would be noticed.
        source.size = 12345;
        source.date = QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7));
        source.width = 64;
        source.height = 48;
        CatalogRows::Update(*db, source);
        // Read back after the update, so that the later comparison of dateText uses the text as
        // the catalog stores it.
        source = *CatalogRows::FindFile(*db, s, "a.jpg");
        bId = CatalogRows::FindFile(*db, s, "b.jpg")->fileId;
    }
    // One call mixes a copy and a move, and both count towards the result.
    QCOMPARE(
        CatalogUpkeep::CarryFileRows(cat, {{"/s/", "/d/", "a.jpg", true}, {"/s/", "/d/", "b.jpg", false}}),
        2);
    auto db = CatalogDb::Open(cat);
    const qint64 d = *CatalogRows::FindDir(*db, "/d/");
    const auto copy = CatalogRows::FindFile(*db, d, "a.jpg");
    QVERIFY(copy);
    // The copy is a row of its own and so needs a new id; the moved b.jpg below is still the same
    // row.
    QVERIFY(copy->fileId != source.fileId);
    QCOMPARE(copy->dateText, source.dateText);
    QCOMPARE(copy->size, qint64(12345));
    QCOMPARE(copy->picture, source.picture);
    QCOMPARE(copy->width, 64);
    QCOMPARE(copy->height, 48);
    QCOMPARE(CatalogRows::FindFile(*db, d, "b.jpg")->fileId, bId);
}

// The renames are of a.jpg to x.jpg in /p/.
void TestUpkeep::renameFileRow_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("the row takes the new name")
        << QStringList{"/p/|a.jpg", "/p/|b.jpg"} << QStringList{"/p/|x.jpg", "/p/|b.jpg"} << true;
    // Both x.jpg rows of "/p/" go, whether they stand before or after the renamed row, while the
    // one in "/q/" is left alone.
    QTest::newRow("rows left under the new name go, not those of another folder")
        << QStringList{"/p/|x.jpg", "/p/|a.jpg", "/q/|x.jpg", "/p/|x.jpg"}
        << QStringList{"/p/|x.jpg", "/q/|x.jpg"} << true;
    QTest::newRow("another letter case is another file")
        << QStringList{"/p/|a.jpg", "/p/|A.jpg", "/p/|X.jpg"}
        << QStringList{"/p/|x.jpg", "/p/|A.jpg", "/p/|X.jpg"} << true;
    QTest::newRow("of two rows of the old name only the first")
        << QStringList{"/p/|a.jpg", "/p/|a.jpg"} << QStringList{"/p/|x.jpg", "/p/|a.jpg"} << true;
    QTest::newRow("the old name in another folder stays")
        << QStringList{"/q/|a.jpg", "/p/|a.jpg"} << QStringList{"/q/|a.jpg", "/p/|x.jpg"} << true;
    // The x.jpg row stays here: rows of the new name are removed only when there is a row to take
    // their place.
    QTest::newRow("a file without a row changes nothing")
        << QStringList{"/p/|b.jpg", "/p/|x.jpg"} << QStringList{"/p/|b.jpg", "/p/|x.jpg"} << false;
    QTest::newRow("a folder without a row changes nothing")
        << QStringList{"/q/|a.jpg"} << QStringList{"/q/|a.jpg"} << false;
}

void TestUpkeep::renameFileRow()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, renamed);
    QTemporaryDir dir;
    const QString cat = CatalogOf(dir, before);
    // Stays empty when no rename is expected. RenameFileRow returns the picture of the renamed
    // row, or an empty array if it found none, so one comparison covers both outcomes.
    QByteArray picture;
    if (renamed) {
        auto db = CatalogDb::Open(cat);
        const auto row = CatalogRows::FindFile(*db, *CatalogRows::FindDir(*db, "/p/"), "a.jpg");
        // The picture must not be empty, or a successful rename would give the same result as one
        // that found no row.
        QVERIFY(row && !row->picture.isEmpty());
        picture = row->picture;
    }

    QCOMPARE(CatalogUpkeep::RenameFileRow(cat, "/p/", "a.jpg", "x.jpg"), picture);
    QCOMPARE(CatalogFixture::AllRows(cat), after);
}

// Two command objects on the same window must share one ProgressWindow, whichever of them asked
// for it first; the count of the window's children rules out a second, unused one.
void TestUpkeep::progressWindowIsSharedWithTheThumbnailRuns()
{
    MainWindowFixture app;
    ThumbnailCommands thumbnails(app.Window().State(), app.Window());
    CatalogCommands commands(app.Window().State(), app.Window());
    QCOMPARE(commands.Progress(), thumbnails.MsgForm3());
    QCOMPARE(app.Window().findChildren<ProgressWindow*>().size(), 1);
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUpkeep)
#include "tst_upkeep.moc"
