#include "ProgramFixture.h"
#include "StateAnswers.h"
#include "app/CatalogCommands.h"
#include "app/PanelBar.h"
#include "app/ProgressWindow.h"
#include "catalog/ThumbnailStore.h"
#include "catalog/Thumbnailer.h"
#include "platform/Prompter.h"

#include "codecs/ColourProfile.h"
#include "codecs/Pictures.h"
#include "platform/SqliteDb.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QScopeGuard>
#include <utime.h>

namespace {

// The file after which the kill test's child holds its run: past two
// batches, so that a batch is committed whether the batches were closed by
// their count or by their age, and short of the folder's end.
constexpr int kChildHoldsAfter = 2 * ThumbnailStore::kBatchRows + 22;

// Runs a menu command by its action name. The slots run inside trigger(), so the results can be
// checked on the next line of the caller. A failed QVERIFY leaves only this helper: the test
// records the failure but goes on.
void Trigger(Program& p, const char* action)
{
    QAction* a = p.window.Menus().Action(QLatin1String(action));
    QVERIFY(a && a->isEnabled());
    a->trigger();
}

// Sets both the access and the modification time, in whole seconds; any fraction of a second in
// the given time is dropped.
void SetMtime(const QString& path, const QDateTime& when)
{
    struct utimbuf t;
    t.actime = when.toSecsSinceEpoch();
    t.modtime = when.toSecsSinceEpoch();
    QCOMPARE(utime(QFile::encodeName(path).constData(), &t), 0);
}

// Rewrites a file with noise of the same length and modification time.
void ReplaceWithNoise(const QString& path)
{
    // Size and time are read before the file is written, since writing changes the time.
    const QFileInfo fi(path);
    const QDateTime mtime = fi.lastModified();
    QByteArray noise(fi.size(), '\0');
    // The bytes start 7, 138, 13 (2 * 131 + 7 = 269, less 256) and repeat after 256 steps, so the
    // noise is the same on every run.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) & 0xff);
    QVERIFY(TestPictures::WriteFile(path, noise));
    // This has to follow the write, which would otherwise leave the current time on the file.
    SetMtime(path, mtime);
}

} // namespace

class TestThumbnailRun : public QObject
{
    Q_OBJECT
    ScriptedPrompter prompter;

private slots:
    // Qt Test calls this before every test function and every data row, so a test can count the
    // messages in the prompter from zero.
    void init()
    {
        prompter.shown.clear();
        SetPrompter(&prompter);
    }
    // Runs after failed tests too, so the prompter is not left installed once a test is over.
    void cleanup() { SetPrompter(nullptr); }

    // Committed batches are served by the catalog side; the grid keeps no copies.
    void runOverManyFilesKeepsOnlyABatchInTheGrid()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("many") + "/";
        // Three full batches and five files more: the rows of the last, partly filled batch must
        // reach the catalog as well.
        const int count = 3 * ThumbnailStore::kBatchRows + 5;
        // Size and pattern vary with the number, so neighbouring thumbnails differ: k = 8 gives a
        // picture 41 by 30 with pattern argument 7, named p008.bmp. The padded numbers keep name
        // order and number order the same.
        for (int k = 0; k < count; ++k)
            QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({40 + k % 7, 30}, 4 + k % 5),
                                               folder + QString("p%1.bmp").arg(k, 3, 10, QChar('0'))));
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), count);
        int ownCopies = 0;
        for (int i = 0; i < count; ++i) {
            // Counts the cells that still hold an image themselves. A cell can have a picture
            // without an own one, and that is the state wanted here.
            ownCopies += !p.Grid().Cells().OwnPicture(i).isNull();
            // Every cell still shows its thumbnail, now served from the catalog side.
            QVERIFY(p.Grid().Cells().HasPicture(i));
            // The picture may not be there at the first call, so the event loop runs until it is.
            QTRY_VERIFY(!p.Grid().ShownPicture(i).isNull());
            QCOMPARE(p.Grid().ShownPicture(i).size(), p.Grid().Cells().PictureSize(i));
        }
        QCOMPARE(ownCopies, 0);
    }

    // The first run makes every cell and stores one row per file; a second
    // run makes nothing; the folder opened again shows the stored thumbnails.
    void currentFolderRunMakesMissingOnly()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("pics") + "/";
        const QStringList names = MakeMixedFolder(folder);
        QVERIFY(p.Open(folder));
        QCOMPARE(p.Listing().Count(), names.size());
        QCOMPARE(p.CellsWithPictures(), 0);

        p.window.ToolbarClick("btnThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), names.size());
        QCOMPARE(p.CellsWithPictures(), names.size());
        QVERIFY(prompter.shown.isEmpty());
        QVERIFY(!p.window.State().LongOps().RunFlag());
        QVERIFY(!p.window.State().LongOps().StopButtonRunning());
        QVERIFY(!p.commands->MsgForm3()->isVisible());
        QCOMPARE(p.window.StatusBar1()->Text(2), QString());
        QVERIFY(!p.window.State().LongOps().Running());

        const std::vector<CatalogRow> rows = p.Rows(folder);
        QCOMPARE(int(rows.size()), names.size());
        for (const CatalogRow& r : rows) {
            const int i = p.CellOf(r.fileName);
            QVERIFY(i >= 0);
            const ListingEntry& e = p.Listing()[i];
            QCOMPARE(r.size, e.size);
            QCOMPARE(r.date, e.Date());
            QCOMPARE(QSize(r.width, r.height), QSize(e.picWidth, e.picHeight));
            const QImage stored = DecodeThumbnail(r.picture);
            QCOMPARE(stored.size(), p.Grid().Cells().PictureSize(i));
            QCOMPARE(stored.convertToFormat(QImage::Format_RGB32),
                     p.Grid().ShownPicture(i).convertToFormat(QImage::Format_RGB32));
        }
        const ListingEntry& jpg = p.Listing()[p.CellOf("b.jpg")];
        QCOMPARE(QSize(jpg.picWidth, jpg.picHeight), QSize(640, 480));
        const ListingEntry& wav = p.Listing()[p.CellOf("f.wav")];
        QCOMPARE(QSize(wav.picWidth, wav.picHeight), QSize(32, 32));

        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 0);
        QCOMPARE(p.AllRows(), qint64(names.size()));

        // Opened again: every cell from the catalog, none stale, sizes known.
        QVERIFY(p.Open(folder));
        QCOMPARE(p.CellsWithPictures(), names.size());
        for (int i = 0; i < p.Listing().Count(); ++i) {
            QVERIFY(!p.Grid().Cells().IsStale(i));
            QVERIFY(p.Listing()[i].picWidth > 0);
        }
    }

    // A file changed after cataloguing is marked stale, made again, and its
    // row is edited in place.
    void changedFileIsMadeAgainInPlace()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("pics") + "/";
        MakeMixedFolder(folder);
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        const std::vector<CatalogRow> before = p.Rows(folder, false);

        const QString changed = folder + "a.bmp";
        // The new picture is 200 wide and the old one 320, so the width alone tells below whether
        // the listing shows the old row or the new file.
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({200, 400}, 16), changed));
        // Both versions may be written within the same second. An hour's difference makes sure
        // that the modification time differs.
        SetMtime(changed, QDateTime::currentDateTime().addSecs(-3600));
        QVERIFY(p.Open(folder));
        const int i = p.CellOf("a.bmp");
        // A stale cell keeps its old thumbnail until it is made again, so both checks hold
        // together.
        QVERIFY(p.Grid().Cells().IsStale(i));
        QVERIFY(p.Grid().Cells().HasPicture(i));
        QCOMPARE(p.Listing()[i].picWidth, 320); // the row's size until made again
        // Exactly one cell may be stale; the untouched files must not be marked along with it.
        for (int k = 0; k < p.Listing().Count(); ++k)
            QCOMPARE(p.Grid().Cells().IsStale(k), k == i);

        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 1);
        QVERIFY(!p.Grid().Cells().IsStale(i));
        QCOMPARE(QSize(p.Listing()[i].picWidth, p.Listing()[i].picHeight), QSize(200, 400));
        const std::vector<CatalogRow> after = p.Rows(folder, false);
        QCOMPARE(after.size(), before.size());
        for (size_t k = 0; k < after.size(); ++k) {
            // The rows are compared by position. Removing and inserting the changed row again
            // could give it a new id or another place, while an edit keeps both.
            QCOMPARE(after[k].fileId, before[k].fileId);
            if (after[k].fileName == "a.bmp") {
                QCOMPARE(QSize(after[k].width, after[k].height), QSize(200, 400));
                QCOMPARE(after[k].size, QFileInfo(changed).size());
            }
        }
    }

    // The stop button or "中断" ends the run after the file in work; every
    // thumbnail made is in the catalog, in listing order.
    void stopEndsAfterTheFileInWork_data()
    {
        QTest::addColumn<bool>("useStopButton");
        QTest::newRow("stop button") << true;
        QTest::newRow("中断") << false;
    }
    void stopEndsAfterTheFileInWork()
    {
        QFETCH(bool, useStopButton);
        TestEnv env;
        Program p;
        const QString folder = env.Work("many") + "/";
        const int count = 60;
        MakeJpegFolder(folder, count);
        QVERIFY(p.Open(folder));

        // Stopped from inside the run once five pictures are made, so the
        // result does not hang on how fast the workers are.
        int seenWhenStopped = -1;
        QMetaObject::Connection hook;
        hook = QObject::connect(p.commands.get(), &ThumbnailCommands::fileDone, [&] {
            if (p.CellsWithPictures() < 5)
                return;
            QObject::disconnect(hook);
            seenWhenStopped = p.CellsWithPictures();
            QVERIFY(p.window.State().LongOps().StopButtonRunning());
            if (useStopButton)
                p.window.ToolbarClick("btnStopProgress");
            else
                QTest::mouseClick(p.commands->MsgForm3()->Command1(), Qt::LeftButton);
        });
        Trigger(p, "ThumbSakusei");

        QVERIFY(seenWhenStopped >= 5);
        const int made = p.CellsWithPictures();
        // At most the file in work was finished after the stop.
        QVERIFY2(made >= seenWhenStopped && made <= seenWhenStopped + 1, qPrintable(QString::number(made)));
        QVERIFY(made < count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(p.Grid().Cells().HasPicture(i), i < made);
        QCOMPARE(int(p.Rows(folder, false).size()), made);
        QVERIFY(!p.commands->MsgForm3()->isVisible());
        QVERIFY(!p.window.State().LongOps().StopButtonRunning());
        QVERIFY(!p.window.State().LongOps().RunFlag());

        // The next run makes the rest.
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), count - made);
        QCOMPARE(int(p.Rows(folder, false).size()), count);
    }

    // A picture that cannot be decoded is listed with its full path, its
    // cell stays empty and it gets no row; the others are made and the
    // window stays with "閉じる".
    void corruptFileIsListedAndTheRestMade()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("pics") + "/";
        MakeMixedFolder(folder);
        // The name ends in .jpg, so the file is listed, but 5000 bytes of 'x' contain no JPEG
        // header and decoding must fail.
        QVERIFY(TestPictures::WriteFile(folder + "broken.jpg", QByteArray(5000, 'x')));
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");

        // The pointer is used again after the next run, so both runs have to work with this same
        // window object.
        ProgressWindow* w = p.commands->MsgForm3();
        QVERIFY(w->isVisible());
        QVERIFY(w->Command2()->isVisible());
        QCOMPARE(w->Command2()->text(), QString("閉じる"));
        QCOMPARE(w->Label3()->text(), QString("処理ｴﾗｰﾌｧｲﾙ　："));
        QCOMPARE(w->HeightTwips(), ProgressWindow::kHeightWithList);
        QCOMPARE(w->List1()->count(), 1);
        QCOMPARE(w->List1()->item(0)->text(), folder + "broken.jpg");
        const int bad = p.CellOf("broken.jpg");
        QVERIFY(!p.Grid().Cells().HasPicture(bad));
        // A width of 0 in the listing means that no picture size is known for the entry.
        QCOMPARE(p.Listing()[bad].picWidth, 0);
        QCOMPARE(p.CellsWithPictures(), p.Listing().Count() - 1);
        QCOMPARE(int(p.Rows(folder, false).size()), p.Listing().Count() - 1);
        for (const CatalogRow& r : p.Rows(folder, false))
            QVERIFY(r.fileName != "broken.jpg");

        // "閉じる" hides it; the next run starts with an empty, short list.
        QTest::mouseClick(w->Command2(), Qt::LeftButton);
        QVERIFY(!w->isVisible());
        // The broken file has no thumbnail and would be tried again by the next run, so it is
        // removed to let that run end without errors.
        QVERIFY(QFile::remove(folder + "broken.jpg"));
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(w->List1()->count(), 0);
        QVERIFY(!w->isVisible());
    }

    // Damaged files of every kind never bring a run down.
    void damagedFolderNeverCrashes()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("damaged") + "/";
        QDir().mkpath(folder);
        QString error;
        QVERIFY(TestPictures::WritePicture(TestPictures::Gradient({800, 600}), folder + "whole.jpg"));
        QFile whole(folder + "whole.jpg");
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray jpg = whole.readAll();
        QVERIFY(TestPictures::WriteFile(folder + "truncated.jpg", jpg.left(jpg.size() / 3)));
        QByteArray bmp(54, '\0');
        bmp[0] = 'B';
        bmp[1] = 'M';
        bmp[10] = 54;
        bmp[14] = 40;
        bmp[18] = char(0xff);
        bmp[19] = char(0xff);
        bmp[20] = char(0xff);
        bmp[22] = char(0xff);
        bmp[23] = char(0xff);
        bmp[24] = char(0xff);
        bmp[26] = 1;
        bmp[28] = 24;
        QVERIFY(TestPictures::WriteFile(folder + "lying.bmp", bmp));
        QVERIFY(TestPictures::WriteFile(folder + "zero.gif", QByteArray()));
        QByteArray ico(22, '\0');
        ico[2] = 1;
        ico[4] = 1;
        ico[6] = char(0xff);
        ico[7] = char(0xff);
        ico[14] = ico[15] = ico[16] = char(0xff);
        ico[17] = 0x7f;
        ico[18] = ico[19] = ico[20] = char(0xf0);
        ico[21] = 0x7f;
        QVERIFY(TestPictures::WriteFile(folder + "absurd.ico", ico));
        QByteArray wmf = TestPictures::MakeTestWmf({200, 150});
        // The first record claims to reach far past the end of the file.
        wmf[22 + 18] = char(0xff);
        wmf[22 + 19] = char(0xff);
        wmf[22 + 20] = char(0xff);
        wmf[22 + 21] = 0x0f;
        QVERIFY(TestPictures::WriteFile(folder + "records.wmf", wmf));
        QByteArray noise(3000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919) >> 3);
        QVERIFY(TestPictures::WriteFile(folder + "noise.wmf", noise));
        // Cut short: Qt's readers would fill the missing rows with black.
        QVERIFY(TestPictures::WritePicture(TestPictures::Gradient({300, 200}), folder + "cut.bmp"));
        QVERIFY(QFile::resize(folder + "cut.bmp", QFileInfo(folder + "cut.bmp").size() / 2));
        const QByteArray gif = TestPictures::EncodeGif(TestPictures::PhotoLike({200, 150}));
        QVERIFY(TestPictures::WriteFile(folder + "cut.gif", gif.left(gif.size() * 9 / 10)));
        QVERIFY(p.Open(folder));
        QCOMPARE(p.Listing().Count(), 9);
        Trigger(p, "ThumbSakusei");

        QVERIFY(p.Grid().Cells().HasPicture(p.CellOf("whole.jpg")));
        const QListWidget* list = p.commands->MsgForm3()->List1();
        QStringList failed;
        for (int i = 0; i < list->count(); ++i)
            failed << QFileInfo(list->item(i)->text()).fileName();
        for (const char* name :
             {"lying.bmp", "zero.gif", "absurd.ico", "noise.wmf", "truncated.jpg", "cut.bmp", "cut.gif"}) {
            QVERIFY2(failed.contains(name), name);
            QVERIFY(!p.Grid().Cells().HasPicture(p.CellOf(name)));
        }
        // Every row stored holds its own file's picture size.
        for (const CatalogRow& r : p.Rows(folder, false)) {
            QVERIFY(!failed.contains(r.fileName));
            const ListingEntry& e = p.Listing()[p.CellOf(r.fileName)];
            QCOMPARE(QSize(r.width, r.height), QSize(e.picWidth, e.picHeight));
        }
        QCOMPARE(int(p.Rows(folder, false).size()) + list->count(), 9);
    }

    // A catalog that cannot be written: one message for the run, however
    // many files were still to come; the run ends there and lists the file
    // whose row was lost.
    void catalogFailureEndsTheRunWithOneMessage()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("pics") + "/";
        MakeMixedFolder(folder);
        MakeJpegFolder(folder, 12, QSize(64, 48));
        QVERIFY(p.Open(folder));
        QVERIFY(QFile::remove(p.paths.catalogPath));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(prompter.shown.size(), 1);
        const QString text = prompter.shown[0].text;
        QVERIFY2(text.startsWith("DB画像登録　"), qPrintable(text));
        QVERIFY(text.size() > QString("DB画像登録　").size());
        QCOMPARE(prompter.shown[0].icon, Prompter::Icon::None);
        const QListWidget* list = p.commands->MsgForm3()->List1();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), p.Listing().FullPath(0));
        QVERIFY(p.commands->MsgForm3()->Command2()->isVisible());
        QVERIFY(p.CellsWithPictures() < p.Listing().Count());
        QVERIFY(!p.window.State().LongOps().Running());
        QVERIFY(!QFile::exists(p.paths.catalogPath));
    }

    // Pictures come from the catalog alone: files replaced by noise of the
    // same size and time still show their thumbnails.
    void catalogedFolderOpensWithoutPictureFiles()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("pics") + "/";
        const QStringList names = MakeMixedFolder(folder);
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        // The thumbnails are kept by file name before the files are overwritten, as afterwards
        // they could not be made again for comparison.
        QHash<QString, QImage> made;
        for (int i = 0; i < p.Listing().Count(); ++i)
            made.insert(p.Listing()[i].fileName,
                        p.Grid().ShownPicture(i).convertToFormat(QImage::Format_RGB32));
        for (const QString& n : names)
            ReplaceWithNoise(folder + n);

        QVERIFY(p.Open(folder));
        QCOMPARE(p.CellsWithPictures(), names.size());
        for (int i = 0; i < p.Listing().Count(); ++i) {
            QVERIFY(!p.Grid().Cells().IsStale(i));
            QVERIFY(p.Grid().Cells().OwnPicture(i).isNull()); // served by the catalog source
            // Asks the catalog source directly, so an image held by the grid cannot hide a missing
            // one here.
            const QImage shown = p.commands->Stored().CellPicture(i);
            QVERIFY2(!shown.isNull(), qPrintable(p.Listing()[i].fileName));
            QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), made.value(p.Listing()[i].fileName));
            QCOMPARE(p.Grid().Cells().PictureSize(i), shown.size());
        }
        // And nothing needs making.
        Trigger(p, "ThumbSakusei");
        // The files keep their size and time, so the noise in them does not count as a change.
        QCOMPARE(p.commands->LastRunMade(), 0);
    }

    // A cleared catalog takes its pictures with it: the cells shown from it
    // show nothing of it any more.
    void clearedCatalogDropsItsPictures()
    {
        TestEnv env;
        Program p;
        CatalogCommands catalog(p.window.State(), p.window);
        const QString folder = env.Work("pics") + "/";
        MakeMixedFolder(folder);
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QVERIFY(p.Open(folder));
        QVERIFY(p.commands->Stored().CachedBytes() > 0);
        prompter.PlanAnswer(Prompter::Answer::Yes);
        Trigger(p, "DBClear");
        QCOMPARE(p.AllRows(), 0);
        QCOMPARE(p.commands->Stored().CachedBytes(), 0);
        for (int i = 0; i < p.Listing().Count(); ++i)
            QVERIFY(p.commands->Stored().CellPicture(i).isNull());
    }

    // The cell menu's command makes the selected cells only, even when they
    // have thumbnails, and clears their selection.
    void selectedCellsCommand()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("pics") + "/";
        MakeMixedFolder(folder);
        QVERIFY(p.Open(folder));
        // Cells 1 and 3 are not neighbours, so a command that filled the whole range between them
        // would make three pictures and fail the count.
        p.Grid().Cells().Select(1, true);
        p.Grid().Cells().Select(3, true);
        Trigger(p, "ThumbSakuseiKobetu");
        QCOMPARE(p.CellsWithPictures(), 2);
        QVERIFY(p.Grid().Cells().HasPicture(1) && p.Grid().Cells().HasPicture(3));
        QVERIFY(!p.Grid().Cells().IsSelected(1) && !p.Grid().Cells().IsSelected(3));
        QCOMPARE(int(p.Rows(folder, false).size()), 2);
        QVERIFY(!p.commands->MsgForm3()->isVisible());

        // Cell 1 already has a thumbnail and a row. Making it again must leave two rows, not add a
        // third.
        p.Grid().Cells().Select(1, true);
        Trigger(p, "ThumbSakuseiKobetu");
        QCOMPARE(int(p.Rows(folder, false).size()), 2);
    }

    // The continuous run visits the chosen folder and the folders under it.
    void continuousRunWalksTheTree()
    {
        TestEnv env;
        Program p;
        const QString top = env.Work("walk") + "/";
        MakeJpegFolder(top + "a/", 2, {200, 150});
        MakeJpegFolder(top + "a/b/", 1, {200, 150});
        MakeJpegFolder(top + "a/c/", 3, {200, 150});
        MakeJpegFolder(top + "a/c/d/", 1, {200, 150});
        // A link back up is not followed.
        QVERIFY(QFile::link(top + "a", top + "a/c/loop"));
        QTreeWidgetItem* node = p.Open(top + "a/");
        QVERIFY(node);

        // Every folder the run shows, seen from inside the run as its grid is
        // filled; the walk goes on past the test's folders and is stopped at
        // the first one outside them, before anything is made there.
        QStringList visited;
        StateAnswers parts;
        parts.load = [&] {
            const QString f = p.window.State().CurrentFolder();
            visited << f;
            if (!f.startsWith(top))
                p.window.StopCommand();
        };
        parts.Attach(p.window.State());
        Trigger(p, "ThumbSakuseiRenzoku");
        parts.Detach(p.window.State());

        QCOMPARE(int(p.Rows(top + "a/", false).size()), 2);
        QCOMPARE(int(p.Rows(top + "a/b/", false).size()), 1);
        QCOMPARE(int(p.Rows(top + "a/c/", false).size()), 3);
        QCOMPARE(int(p.Rows(top + "a/c/d/", false).size()), 1);
        for (const QString& f : visited)
            QVERIFY2(!f.startsWith(top + "a/c/loop"), qPrintable(f));
        QStringList inside;
        for (const QString& f : visited)
            if (f.startsWith(top))
                inside << f.mid(top.size());
        QCOMPARE(inside, QStringList({"a/", "a/b/", "a/c/", "a/c/d/"}));
        // Nothing after the first folder outside them.
        QVERIFY2(visited.size() <= inside.size() + 1, qPrintable(visited.join(' ')));
        QVERIFY(!p.window.State().LongOps().RunFlag());
        QVERIFY(!p.window.State().LongOps().StopButtonRunning());
        QVERIFY(!p.window.State().LongOps().Running());
    }

    void continuousRunWithoutSelectedNode()
    {
        TestEnv env;
        Program p;
        p.window.Tree()->setCurrentItem(nullptr);
        Trigger(p, "ThumbSakuseiRenzoku");
        QCOMPARE(prompter.shown.size(), 1);
        QVERIFY(prompter.shown[0].text.startsWith("ThumbSakuseiRenzoku"));
        QVERIFY(!p.window.State().LongOps().RunFlag());
        QVERIFY(!p.commands->MsgForm3()->isVisible());
        QVERIFY(!p.window.State().LongOps().Running());
    }

    // A run killed outright leaves a sound catalog with every row it had
    // committed. The child is this executable in its run-and-wait mode; it
    // holds its run in the middle, from inside, and is killed there.
    void killedRunLeavesASoundCatalog()
    {
        TestEnv env;
        const QString folder = env.Work("kill") + "/";
        MakeJpegFolder(folder, 400, {640, 480});
        QString catalog;
        {
            Program p; // makes the catalog where the child finds it
            catalog = p.paths.catalogPath;
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--run-and-wait", folder});
        QVERIFY(child.waitForStarted());
        const auto committed = [&catalog, &folder]() -> qint64 {
            try {
                auto db = CatalogDb::Open(catalog);
                const auto dir = CatalogRows::FindDir(*db, folder);
                return dir ? qint64(CatalogRows::RowNamesOfDir(*db, *dir).size()) : 0;
            } catch (const DbError&) {
                return 0;
            }
        };
        while (!child.canReadLine())
            QVERIFY(child.waitForReadyRead(120000));
        QCOMPARE(child.readLine(), QByteArray("holding\n"));
        // A read can meet the child's open batch; it is asked again then.
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT((seen = committed()) >= ThumbnailStore::kBatchRows, 30000);
        QVERIFY(seen < kChildHoldsAfter);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());

        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(catalog).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QString("ok"));
        sqlite3_finalize(st);
        sqlite3_close(db);

        auto cat = CatalogDb::Open(catalog);
        const auto dir = CatalogRows::FindDir(*cat, folder);
        QVERIFY(dir);
        const std::vector<CatalogRow> rows = CatalogRows::RowsOfDir(*cat, *dir, true);
        QVERIFY(qint64(rows.size()) >= seen);
        for (const CatalogRow& r : rows) {
            QCOMPARE(QSize(r.width, r.height), QSize(640, 480));
            QVERIFY(!DecodeThumbnail(r.picture).isNull());
        }
    }

    // Rows made before photographs were turned upright, or with the other
    // choice, are made again once where the file now shows at another size
    // (a photograph on its side); rows that agree are left alone.
    void rowsOfTurnedPhotographsAreMadeAgain_data()
    {
        QTest::addColumn<int>("catalogRows"); // the catalog's user_version
        QTest::addColumn<bool>("upright");    // the choice when the run makes them again
        QTest::addColumn<bool>("remade");
        QTest::newRow("old rows, upright now") << CatalogDb::kRowsBeforeOrientation << true << true;
        QTest::newRow("rows as stored, upright now") << CatalogDb::kRowsAsStored << true << true;
        QTest::newRow("rows upright, upright now") << CatalogDb::kRowsUpright << true << false;
        QTest::newRow("rows upright, choice turned off") << CatalogDb::kRowsUpright << false << true;
    }
    void rowsOfTurnedPhotographsAreMadeAgain()
    {
        QFETCH(int, catalogRows);
        QFETCH(bool, upright);
        QFETCH(bool, remade);
        TestEnv env;
        Program p;
        const auto restore = qScopeGuard([] { SetPictureOrientation(true); });
        const QString folder = env.Work("turned") + "/";
        QImage stored(64, 32, QImage::Format_RGB32);
        stored.fill(Qt::darkCyan);
        QVERIFY(TestPictures::WriteFile(folder + "side.jpg", TestPictures::JpegWithOrientation(stored, 6)));
        QVERIFY(TestPictures::WriteFile(folder + "plain.jpg", TestPictures::JpegWithOrientation(stored, 1)));
        // The rows as the catalog's version says they were made.
        SetPictureOrientation(catalogRows == CatalogDb::kRowsUpright);
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 2);
        {
            SqliteDb db(p.paths.catalogPath, SqliteDb::Mode::OpenExisting);
            db.Exec(("PRAGMA user_version = " + std::to_string(catalogRows)).c_str());
        }
        const QSize before = catalogRows == CatalogDb::kRowsUpright ? QSize(32, 64) : QSize(64, 32);

        SetPictureOrientation(upright);
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), remade ? 1 : 0);
        const QSize now = remade ? (upright ? QSize(32, 64) : QSize(64, 32)) : before;
        for (const CatalogRow& r : p.Rows(folder, false))
            QCOMPARE(QSize(r.width, r.height), r.fileName == "side.jpg" ? now : QSize(64, 32));
        // Once made again, the next run finds nothing to do.
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 0);
    }

    // Rows of a picture with a colour profile made under the other colour
    // choice (before it came, or with it in the other state) are made again
    // once, in the colours of the choice of now; rows of pictures without a
    // profile stay. Turned the other way, the folder's rows are made again
    // once more.
    void rowsWithAProfileAreMadeAgainForTheColourChoice_data()
    {
        QTest::addColumn<int>("catalogRows"); // the catalog's user_version
        QTest::addColumn<bool>("colour");     // the choice when the run makes them again
        QTest::addColumn<bool>("remade");
        QTest::newRow("rows before orientation, colour on")
            << CatalogDb::kRowsBeforeOrientation << true << true;
        QTest::newRow("rows upright before colour, colour on") << CatalogDb::kRowsUpright << true << true;
        QTest::newRow("rows in colour, colour on") << CatalogDb::kRowsUprightInColour << true << false;
        QTest::newRow("rows in colour, choice turned off")
            << CatalogDb::kRowsUprightInColour << false << true;
        QTest::newRow("rows before colour, choice off") << CatalogDb::kRowsUpright << false << false;
    }
    void rowsWithAProfileAreMadeAgainForTheColourChoice()
    {
        QFETCH(int, catalogRows);
        QFETCH(bool, colour);
        QFETCH(bool, remade);
        TestEnv env;
        Program p;
        const auto restore = qScopeGuard([] { SetColourManagement(true); });
        QFile icc(QStringLiteral("/usr/share/color/icc/colord/ProPhotoRGB.icc"));
        QVERIFY2(icc.open(QIODevice::ReadOnly), "colord-data's profiles are needed (scripts/setup)");
        const QString folder = env.Work("colours") + "/";
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(180, 70, 30));
        QByteArray jpeg = TestPictures::JpegWithOrientation(picture, 1);
        QVERIFY(TestPictures::WriteFile(folder + "plain.jpg", jpeg));
        const QByteArray profile = icc.readAll();
        QByteArray segment("\xFF\xE2", 2);
        segment.append(char((profile.size() + 16) >> 8)).append(char((profile.size() + 16) & 0xFF));
        segment.append("ICC_PROFILE\0\x01\x01", 14).append(profile);
        QVERIFY(TestPictures::WriteFile(folder + "profiled.jpg", jpeg.insert(2, segment)));
        const auto centre = [&](const char* name) {
            for (const CatalogRow& r : p.Rows(folder))
                if (r.fileName == QLatin1String(name)) {
                    const QImage t = DecodeThumbnail(r.picture);
                    return t.pixel(t.width() / 2, t.height() / 2);
                }
            return QRgb(0);
        };
        const auto shown = [&](const char* name) {
            const QImage d = DecodePicture(folder + name);
            return d.pixel(d.width() / 2, d.height() / 2);
        };
        // The rows as the catalog's version says they were made.
        SetColourManagement(catalogRows == CatalogDb::kRowsUprightInColour);
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 2);
        const QRgb before = centre("profiled.jpg");
        {
            SqliteDb db(p.paths.catalogPath, SqliteDb::Mode::OpenExisting);
            db.Exec(("PRAGMA user_version = " + std::to_string(catalogRows)).c_str());
        }

        SetColourManagement(colour);
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), remade ? 1 : 0);
        QCOMPARE(centre("profiled.jpg"), remade ? shown("profiled.jpg") : before);
        QCOMPARE(centre("plain.jpg"), shown("plain.jpg"));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 0);

        // The other way: the folder's own record now holds.
        SetColourManagement(!colour);
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 1);
        QCOMPARE(centre("profiled.jpg"), shown("profiled.jpg"));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 0);
    }
};

// Child mode for the kill test: the program opens the folder and runs the
// current-folder command; once kChildHoldsAfter files are done it says so and
// holds the run there until it is killed.
static int RunAndWait(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScriptedPrompter prompter;
    SetPrompter(&prompter);
    Program p;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (!p.Open(folder))
        return 2;
    QObject::connect(p.commands.get(), &ThumbnailCommands::fileDone, [](int cellDone, int) {
        if (cellDone < kChildHoldsAfter)
            return;
        fputs("holding\n", stdout);
        fflush(stdout);
        for (;;)
            QThread::sleep(3600);
    });
    p.window.Menus().Action("ThumbSakusei")->trigger();
    return app.exec();
}

// A main function of its own replaces the Qt Test macro, because the child mode has to branch off
// before Qt Test reads the arguments.
int main(int argc, char** argv)
{
    // Needs at least three arguments, as the child reads the folder from argv[2].
    if (argc >= 3 && qstrcmp(argv[1], "--run-and-wait") == 0)
        return RunAndWait(argc, argv);
    QApplication app(argc, argv);
    TestThumbnailRun test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_thumbnailrun.moc"
