/*
 * Runs MakeCellThumbnails on picture files written to disk and on a real catalog, then compares
 * the cells, the listing and the stored rows with what the callbacks reported. The run tests share
 * one fixture, which ties folder, catalog, listing, cells and pipeline together. Each of them
 * writes its files, lists them, sets up cell states and only then starts the run, because cell
 * indices have no meaning before the listing exists. The last test drives the cell model alone and
 * counts its notifications.
 */
#include "TestEnv.h"
#include "TestPictures.h"
#include "browse/FolderListing.h"
#include "browse/GridCells.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "catalog/ThumbnailPipeline.h"
#include "catalog/ThumbnailRun.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// The thumbnail run's work on the cell model and the listing, with no window:
// which cells it takes, what it does to them, what it stores, and how it ends.
class TestThumbnailRunModel : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Stays the first member: members are initialised in declaration order, and folder and
        // catalog are built from it. It is also destroyed last.
        TestEnv env;
        QString folder = env.Work(QStringLiteral("pics")) + QLatin1Char('/');
        QString catalog = env.Root() + QStringLiteral("/PicFile.mdb");
        FolderListing listing;
        GridCells cells;
        ThumbnailPipeline pipeline;
        ThumbnailCell cell{1200, 1200, 15, 15};
        QStringList failed;
        QStringList started;
        QList<int> committed;
        ThumbnailRunFeedback feedback;

        // The callbacks capture this, so a Run has to stay where it was built; a copy would still
        // report into the original.
        Run()
        {
            CatalogDb::CreateCatalog(catalog);
            feedback.failed = [this](const QString& p) { failed << QFileInfo(p).fileName(); };
            feedback.fileStarted = [this](const ListingEntry& e) { started << e.fileName; };
            feedback.committed = [this](int i, qint64, const QImage& picture) {
                // QVERIFY returns from this lambda only, so a null picture fails the test and its
                // index is missing from committed, while the run itself goes on.
                QVERIFY(!picture.isNull());
                committed << i;
            };
        }
        void Picture(const QString& name, QSize size = QSize(64, 48))
        {
            QVERIFY(TestPictures::WritePicture(TestPictures::Pattern(size), folder + name));
        }
        // Sorting by name makes indices predictable (p0.bmp is 0, p1.bmp is 1), and the reset
        // gives one cell per entry, so index i means the same file in both. Call it after the
        // files are written and before any cell state is set.
        void List()
        {
            ListFolderFiles(listing, folder);
            SortListing(listing, SortKey::Name, SortOrder::Ascending);
            cells.Reset(listing.Count());
        }
        // Gives -1 for an unlisted name. The tests use the result directly as an index, so they
        // ask only for files they have listed.
        int Of(const QString& name) const
        {
            for (int i = 0; i < listing.Count(); ++i)
                if (listing[i].fileName == name)
                    return i;
            return -1;
        }
        ThumbnailRunResult Make(ThumbnailPick pick = ThumbnailPick::MissingOrStale)
        {
            return MakeCellThumbnails(catalog, folder, listing, cells, cell, pick, pipeline, feedback);
        }
        // Opens the catalog anew, so the names come from what was stored and not from the cells. A
        // folder the catalog doesn't know gives an empty list; sorting makes the result
        // independent of row order.
        QStringList StoredNames()
        {
            auto db = CatalogDb::Open(catalog);
            QStringList names;
            if (const auto dir = CatalogRows::FindDir(*db, folder))
                for (const CatalogRow& r : CatalogRows::RowsOfDir(*db, *dir, false))
                    names << r.fileName;
            names.sort();
            return names;
        }
    };

private slots:
    void missingAndStaleCellsAreMade()
    {
        Run r;
        for (const char* n : {"a.bmp", "b.gif", "c.jpg", "d.bmp"})
            r.Picture(QLatin1String(n));
        r.List();
        // The 10 by 10 size serves as a marker: a remade cell is recognised below by its picture
        // having another size.
        const QImage old = TestPictures::Pattern({10, 10});
        r.cells.SetPicture(r.Of("a.bmp"), old); // has a picture: left alone
        r.cells.SetPicture(r.Of("b.gif"), old);
        r.cells.SetStale(r.Of("b.gif"), true); // stale: made again
        r.cells.Select(r.Of("c.jpg"), true);
        // Uses up the due caption now, so that finding it due after the run shows that the run
        // asked for it again.
        r.cells.TakeCaptionDue(r.Of("c.jpg"));

        const ThumbnailRunResult result = r.Make();

        QCOMPARE(result.made, 3);
        QVERIFY(result.catalogError.isEmpty());
        QCOMPARE(r.started, QStringList({"b.gif", "c.jpg", "d.bmp"}));
        QCOMPARE(r.cells.OwnPicture(r.Of("a.bmp")), old);
        for (const char* n : {"b.gif", "c.jpg", "d.bmp"}) {
            const int i = r.Of(QLatin1String(n));
            QVERIFY2(r.cells.HasPicture(i), n);
            QVERIFY(r.cells.OwnPicture(i).size() != old.size());
            QVERIFY(!r.cells.IsStale(i));
            QVERIFY(!r.cells.IsSelected(i));
            // The listing receives the dimensions of the source picture, not those of the
            // thumbnail.
            QCOMPARE(QSize(r.listing[i].picWidth, r.listing[i].picHeight), QSize(64, 48));
        }
        QVERIFY(r.cells.TakeCaptionDue(r.Of("c.jpg")));
        QCOMPARE(r.StoredNames(), QStringList({"b.gif", "c.jpg", "d.bmp"}));
        // Sorted first because the order of commits is not part of what is checked, unlike the
        // order of starts above.
        std::sort(r.committed.begin(), r.committed.end());
        QCOMPARE(r.committed, QList<int>({r.Of("b.gif"), r.Of("c.jpg"), r.Of("d.bmp")}));
    }

    void selectedPickTakesOnlySelectedCells()
    {
        Run r;
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            r.Picture(QLatin1String(n));
        r.List();
        r.cells.Select(r.Of("b.bmp"), true);
        const ThumbnailRunResult result = r.Make(ThumbnailPick::Selected);
        QCOMPARE(result.made, 1);
        QVERIFY(r.cells.HasPicture(r.Of("b.bmp")));
        QVERIFY(!r.cells.HasPicture(r.Of("a.bmp")));
        QVERIFY(r.started.isEmpty()); // not a counted run
        QCOMPARE(r.StoredNames(), QStringList({"b.bmp"}));
    }

    void undecodableFileLeavesItsCellEmpty()
    {
        Run r;
        r.Picture(QStringLiteral("good.bmp"));
        QVERIFY(TestPictures::WriteFile(r.folder + "bad.jpg", QByteArray(300, 'x')));
        r.List();
        const int bad = r.Of("bad.jpg");
        r.listing[bad].picWidth = 99; // from an earlier picture of that name
        // A current picture would keep the run away from this cell. Marked stale, it is taken, and
        // the failed decoding must then remove the old picture too.
        r.cells.SetPicture(bad, TestPictures::Pattern({10, 10}));
        r.cells.SetStale(bad, true);

        const ThumbnailRunResult result = r.Make();

        QCOMPARE(result.made, 1);
        QCOMPARE(r.failed, QStringList({"bad.jpg"}));
        QVERIFY(!r.cells.HasPicture(bad));
        QCOMPARE(r.listing[bad].picWidth, 0);
        QCOMPARE(r.StoredNames(), QStringList({"good.bmp"}));
    }

    void stopEndsAfterTheFileInWork()
    {
        Run r;
        for (int i = 0; i < 6; ++i)
            r.Picture(QStringLiteral("p%1.bmp").arg(i));
        r.List();
        // Turns false once p1.bmp has started, yet that file is still finished and stored, hence
        // two made and not one.
        r.feedback.work.keepGoing = [&r] { return r.started.size() < 2; };
        const ThumbnailRunResult result = r.Make();
        QCOMPARE(result.made, 2);
        QCOMPARE(r.StoredNames(), QStringList({"p0.bmp", "p1.bmp"}));
    }

    void noRowForAFileOfAnotherFolder()
    {
        Run r;
        r.Picture(QStringLiteral("here.bmp"));
        r.Picture(QStringLiteral("there.bmp"));
        r.List();
        // The listing is of another folder than the run's.
        r.listing.folder = r.env.Work(QStringLiteral("other")) + "/";
        const ThumbnailRunResult result = r.Make();
        QCOMPARE(result.made, 0);
        // Looks under the folder given to the run, which differs from the one the listing now
        // names.
        QCOMPARE(r.StoredNames(), QStringList());
        QVERIFY(!r.cells.HasPicture(0) && !r.cells.HasPicture(1));
    }

    void cellsOfAChangedListingAreLeftAlone()
    {
        Run r;
        for (int i = 0; i < 4; ++i)
            r.Picture(QStringLiteral("p%1.bmp").arg(i));
        r.List();
        // After the first file the listing is rebuilt for other files.
        r.feedback.yield = [&r] {
            // Acts only while p0.bmp is the sole file started; a repeated call in that time just
            // sets the same names again.
            if (r.started.size() == 1)
                for (int i = 0; i < r.listing.Count(); ++i)
                    r.listing[i].fileName = "renamed" + QString::number(i) + ".bmp";
        };
        const ThumbnailRunResult result = r.Make();
        // Counts files made, not cells filled: all four are stored although only cell 0 gets its
        // picture.
        QCOMPARE(result.made, 4);
        QVERIFY(r.cells.HasPicture(0));
        for (int i = 1; i < 4; ++i)
            QVERIFY(!r.cells.HasPicture(i));
        // The rows are the files the run took, under their own names.
        QCOMPARE(r.StoredNames(), QStringList({"p0.bmp", "p1.bmp", "p2.bmp", "p3.bmp"}));
    }

    void catalogFailureEndsTheRun()
    {
        Run r;
        for (int i = 0; i < 5; ++i)
            r.Picture(QStringLiteral("p%1.bmp").arg(i));
        r.List();
        QVERIFY(QFile::remove(r.catalog));
        const ThumbnailRunResult result = r.Make();
        QVERIFY(!result.catalogError.isEmpty());
        // The first file is started and then reported as failed when it can't be stored; p1.bmp to
        // p4.bmp are never begun.
        QCOMPARE(r.started, QStringList({"p0.bmp"}));
        QCOMPARE(r.failed, QStringList({"p0.bmp"}));
        QVERIFY(r.committed.isEmpty());
    }

    void cellModelTellsItsChanges()
    {
        GridCells cells;
        QList<int> changed;
        int selections = 0;
        int all = 0;
        cells.cellChanged = [&](int i) { changed << i; };
        cells.selectionChanged = [&] { ++selections; };
        cells.allChanged = [&] { ++all; };
        cells.Reset(3);
        QCOMPARE(all, 1);
        QVERIFY(cells.TakeCaptionDue(2));
        // Taking a due caption consumes it, so a second call finds nothing.
        QVERIFY(!cells.TakeCaptionDue(2));
        // Records only a size: the cell counts as having a picture while holding no image of its
        // own.
        cells.MarkPicture(1, QSize(20, 10));
        QVERIFY(cells.HasPicture(1));
        QVERIFY(cells.OwnPicture(1).isNull());
        QCOMPARE(cells.PictureSize(1), QSize(20, 10));
        cells.SetPicture(1, QImage()); // a null picture clears the cell
        QVERIFY(!cells.HasPicture(1));
        cells.Select(0, true);
        cells.Select(0, true);
        // Selecting an already selected cell still notifies, so two calls count two.
        QCOMPARE(selections, 2);
        // False means that nothing changed, since cell 0 was already selected.
        QVERIFY(!cells.SetSelectedQuietly(0, true));
        QCOMPARE(cells.SelectedIndices(), QList<int>({0}));
        cells.SetStale(7, true); // past the end: nothing
        // The first 1 comes from MarkPicture, the second from clearing with a null picture, and
        // the two Select calls together add a single 0. The quiet selection and index 7 of 3 cells
        // add nothing.
        QCOMPARE(changed, QList<int>({1, 1, 0}));
        cells.InvalidateCaptions();
        QCOMPARE(all, 2);
        // This caption was taken at the start, so it can be due again only through the
        // invalidation.
        QVERIFY(cells.TakeCaptionDue(2));
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestThumbnailRunModel)
#include "tst_thumbnailrunmodel.moc"
