/*
 * Checks how stored thumbnails reach the cells of a grid. Rows are written with ThumbnailStore or
 * CatalogRows, a Screen lists files and builds its cells, and Load matches rows to files; the
 * tests then read the cells, the listing and the cache. A test fills the listing, calls Show and
 * then Load, in that order, since Load works on cells that Show has built. Pictures outside the
 * view are read on a worker and arrive through the event loop, so tests wait for them. Every test
 * and data row starts with a new, empty catalog.
 */
#include "TestPictures.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogMaintenance.h"
#include "catalog/CatalogRows.h"
#include "catalog/ThumbnailStore.h"
#include "catalog/Thumbnailer.h"

#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>
#include <utime.h>

namespace {

// Only a key in the catalog: most tests make their listing by hand, so the folder does not have to
// exist on disk.
const QString kFolder = QStringLiteral("/pictures/trip/");

// Builds a listing entry without a file behind it. Name, size and date are what a stored row is
// compared with.
ListingEntry Entry(const QString& name, qint64 size, const QDateTime& date)
{
    ListingEntry e;
    e.fileName = name;
    e.size = size;
    e.SetDate(date);
    return e;
}

// Without a time zone argument this is local time, which is also the form in which the catalog
// writes dates.
QDateTime Noon()
{
    return QDateTime(QDate(2023, 5, 1), QTime(12, 0, 0));
}

// A grid of 80 x 80 pixel frames on a 600 x 400 panel.
struct Screen
{
    // The order of the members matters: the grid is given the address of the listing, and stored
    // that of the grid. Members are destroyed in reverse order, so each user goes before what it
    // points to.
    QString folder = kFolder;
    FolderListing listing;
    ThumbnailGrid grid;
    QProgressBar bar;
    // A starting text that no load produces, so that an empty status afterwards proves the load
    // has set it.
    QString status = "untouched";
    CatalogThumbnails stored;

    // The byte limit can be lowered so that a test sees pictures being pushed out of the cache.
    explicit Screen(qint64 cacheBytes = CatalogThumbnails::kDefaultCacheBytes) : stored(&grid, cacheBytes)
    {
        GridStyle s;
        // The frame is measured in units of which 15 make a pixel, as Cell passes them: 1200 / 15
        // = 80 pixels.
        s.frameWidth = 1200;
        s.frameHeight = 1200;
        grid.SetStyle(s);
        grid.resize(600, 400);
        grid.SetListing(&listing);
        bar.hide();
    }
    // Must describe the same frame as the style set in the constructor, or thumbnails would be
    // judged against another cell than the grid draws.
    ThumbnailCell Cell() const { return ThumbnailCell{1200, 1200, 15, 15}; }
    // Has to be called again whenever the entries change, because the cells are built from the
    // listing. No window is opened; the layout alone decides which cells count as visible.
    void Show()
    {
        listing.folder = folder;
        grid.LoadGridCells();
        grid.LayoutGrid();
    }
    // Lets exceptions pass, so a test can check both the error and the state the feedback is left
    // in.
    void Load(const QString& catalog)
    {
        CatalogLoadFeedback f;
        f.progress = ProgressOnBar(&bar);
        f.status = [this](const QString& t) { status = t; };
        stored.Load(catalog, folder, listing, Cell(), f);
    }
};

} // namespace

class TestCatalogLoad : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString catalog;

    // picture is the size of the original, recorded in the row, while thumb is the size of the
    // image actually stored. Tests use different values so that a mix-up shows.
    void Store(const ListingEntry& e, QSize picture, QSize thumb)
    {
        StorePicture(kFolder, e, TestPictures::Pattern(thumb, 4), picture);
    }
    void StorePicture(const QString& folder, const ListingEntry& e, const QImage& thumb,
                      QSize picture = {640, 480})
    {
        // Each call opens, writes and commits on its own, so rows are made in the order of the
        // calls and the catalog is free again on return.
        ThumbnailStore store(catalog, folder);
        store.Store(e, EncodeThumbnail(thumb), picture);
        store.Commit();
    }
    // What cell i shows once its stored picture has been read on the worker.
    static QImage ReadLazily(Screen& s, int i)
    {
        // The spy is set up before CellPicture is called, because that call is what starts the
        // read.
        QSignalSpy arrived(&s.stored, &CatalogThumbnails::pictureArrived);
        // QTRY_VERIFY contains a plain return, which does not compile in a function that returns
        // an image; the lambda gives it a void function to leave. The signal is awaited also when
        // the read ends without a picture.
        if (s.stored.CellPicture(i).isNull())
            [&] { QTRY_VERIFY(arrived.contains(QVariantList{i})); }();
        // A null image stays null through the conversion, so callers can test for it. The common
        // format is needed because images of different formats can compare as unequal.
        return s.stored.CellPicture(i).convertToFormat(QImage::Format_RGB32);
    }

private slots:
    // Runs before every test and every data row. The directory is shared by all of them and
    // CreateCatalog refuses an existing file, hence a new name each time.
    void init()
    {
        catalog = dir.filePath(QString("cat%1.mdb").arg(QRandomGenerator::global()->generate()));
        CatalogDb::CreateCatalog(catalog);
    }

    void neverCataloguedFolderAddsNothing()
    {
        Screen s;
        s.listing.entries = {Entry("a.jpg", 10, Noon()), Entry("b.jpg", 20, Noon())};
        s.Show();
        s.Load(catalog);
        QVERIFY(!s.grid.Cells().HasPicture(0) && !s.grid.Cells().HasPicture(1));
        QVERIFY(!s.bar.isVisible());
        QCOMPARE(s.status, QString());
        // Looking up a folder that was never stored must not create its row as a side effect.
        auto db = CatalogDb::Open(catalog);
        QVERIFY(CatalogRows::AllDirs(*db).empty());
    }

    // Current, changed date, changed size, renamed: what each cell shows.
    void rowsAgainstFiles_data()
    {
        QTest::addColumn<QString>("listedName");
        QTest::addColumn<qint64>("listedSize");
        QTest::addColumn<int>("listedSecondsLater");
        QTest::addColumn<bool>("hasPicture");
        QTest::addColumn<bool>("stale");
        QTest::newRow("current") << "a.jpg" << qint64(1000) << 0 << true << false;
        QTest::newRow("other case is another file") << "A.JPG" << qint64(1000) << 0 << false << false;
        // An outdated row still supplies its picture; the cell is only marked as stale.
        QTest::newRow("date changed") << "a.jpg" << qint64(1000) << 1 << true << true;
        QTest::newRow("size changed") << "a.jpg" << qint64(1001) << 0 << true << true;
        QTest::newRow("renamed") << "z.jpg" << qint64(1000) << 0 << false << false;
    }
    void rowsAgainstFiles()
    {
        QFETCH(QString, listedName);
        QFETCH(qint64, listedSize);
        QFETCH(int, listedSecondsLater);
        QFETCH(bool, hasPicture);
        QFETCH(bool, stale);
        Store(Entry("a.jpg", 1000, Noon()), {640, 480}, {74, 55});
        Screen s;
        // The stored row is the same in every case, and only the listed file varies against it.
        s.listing.entries = {Entry(listedName, listedSize, Noon().addSecs(listedSecondsLater))};
        s.Show();
        s.Load(catalog);
        QCOMPARE(s.grid.Cells().HasPicture(0), hasPicture);
        QCOMPARE(s.grid.Cells().IsStale(0), stale);
        // The size of the original is copied from the row into the listing, for stale rows as
        // well; without a matching row it stays 0.
        QCOMPARE(s.listing[0].picWidth, hasPicture ? 640 : 0);
        QCOMPARE(s.listing[0].picHeight, hasPicture ? 480 : 0);
        if (hasPicture) {
            QCOMPARE(s.grid.Cells().PictureSize(0), QSize(74, 55));
            QCOMPARE(s.stored.CellPicture(0).size(), QSize(74, 55));
        }
    }

    // Names are matched exactly; of two rows with one name the first in
    // name order (the first made) is used.
    void rowOfExactlyTheName()
    {
        {
            auto db = CatalogDb::Open(catalog);
            const qint64 dirId = CatalogRows::FindOrAddDir(*db, kFolder);
            // The width serves as a label for the row, so the listing shows afterwards which row
            // was used: 100 and 200 share a name, and 100 was made first.
            for (const auto& [name, w] :
                 {std::pair{"PHOTO.jpg", 300}, {"Photo.jpg", 100}, {"Photo.jpg", 200}}) {
                CatalogRow r;
                r.dirId = dirId;
                r.fileName = QString::fromUtf8(name);
                r.size = 5;
                r.date = Noon();
                r.picture = EncodeThumbnail(TestPictures::Pattern({10, 10}, 2));
                r.width = w;
                r.height = w;
                CatalogRows::Insert(*db, r);
            }
        }
        Screen s;
        // Differs from both stored names in case only, so it must get nothing, although its
        // neighbours in the list do.
        s.listing.entries = {Entry("Photo.jpg", 5, Noon()), Entry("photo.JPG", 5, Noon()),
                             Entry("PHOTO.jpg", 5, Noon())};
        s.Show();
        s.Load(catalog);
        QCOMPARE(s.listing[0].picWidth, 100);
        QVERIFY(!s.grid.Cells().HasPicture(1));
        QCOMPARE(s.listing[1].picWidth, 0);
        QCOMPARE(s.listing[2].picWidth, 300);
    }

    // Rows come in the list index's order (by name, size, date, picture
    // size), not in the order they were made: of rows with one name the
    // first made wins whatever the rest of the rows hold.
    void firstMadeOfEqualNamesWins_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("sizes"); // of the rows, in the order they are made
        QTest::addColumn<QList<int>>("widths");
        // With name, size and date equal, the index puts width 100 before 300, yet 300 was made
        // first and must be used.
        QTest::newRow("later row narrower") << "p.jpg" << QList<int>{9, 9} << QList<int>{300, 100};
        QTest::newRow("later row wider") << "p.jpg" << QList<int>{9, 9} << QList<int>{100, 300};
        // The widths are equal here, so the file size decides: the index brings the row of size 5
        // first, and taking it would mark the listed file of size 9 as stale.
        QTest::newRow("later row of a smaller file") << "p.jpg" << QList<int>{9, 5} << QList<int>{300, 300};
        // The index gives 50, 200, 300, so neither the first nor the last row read is the right
        // one.
        QTest::newRow("the middle of three first in the index")
            << "p.jpg" << QList<int>{9, 9, 9} << QList<int>{200, 50, 300};
        QTest::newRow("a name not in ASCII") << "旅行 é.jpg" << QList<int>{9, 5} << QList<int>{300, 100};
    }
    void firstMadeOfEqualNamesWins()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, widths);
        {
            auto db = CatalogDb::Open(catalog);
            const qint64 dirId = CatalogRows::FindOrAddDir(*db, kFolder);
            for (int k = 0; k < sizes.size(); ++k) {
                CatalogRow r;
                r.dirId = dirId;
                r.fileName = name;
                r.size = sizes[k];
                r.date = Noon();
                r.picture = EncodeThumbnail(TestPictures::Pattern({10, 10}, 2));
                r.width = widths[k];
                r.height = 10;
                CatalogRows::Insert(*db, r);
            }
        }
        Screen s;
        // The first entry has no row, so a picture given out by position instead of by name would
        // land in the wrong cell.
        s.listing.entries = {Entry("other.jpg", 9, Noon()), Entry(name, 9, Noon())};
        s.Show();
        s.Load(catalog);
        QVERIFY(!s.grid.Cells().HasPicture(0));
        QVERIFY(s.grid.Cells().HasPicture(1));
        QCOMPARE(s.listing[1].picWidth, widths[0]);
        QVERIFY(!s.grid.Cells().IsStale(1));
    }

    // A row belongs to the file of exactly its name, character for
    // character: neither letter case nor another Unicode form of the same
    // letters makes two names one.
    void exactNamesOnly_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("matched");
        // Both look the same on screen, but the first has one character for the accented letter
        // and the second a plain e followed by a combining accent: 8 characters against 9.
        const QString composed = QString::fromUtf8("caf\u00e9.jpg");
        const QString decomposed = QString::fromUtf8("cafe\u0301.jpg");
        QTest::newRow("the same accented name") << composed << composed << true;
        QTest::newRow("composed against decomposed") << composed << decomposed << false;
        QTest::newRow("decomposed against composed") << decomposed << composed << false;
        QTest::newRow("accented capital") << QString::fromUtf8("CAF\u00c9.jpg") << composed << false;
        // Full upper-casing turns the sharp s into SS, so a comparison of upper-cased names would
        // join these two.
        QTest::newRow("sharp s against SS") << QString::fromUtf8("stra\u00dfe.jpg") << "STRASSE.jpg" << false;
        QTest::newRow("half-width katakana") << "ﾃｽﾄ.jpg"
                                             << "ﾃｽﾄ.jpg" << true;
        // Unicode compatibility normalization maps the narrow letters to the wide ones; no such
        // step may come between the name and the row.
        QTest::newRow("full-width against half-width") << "テスト.jpg"
                                                       << "ﾃｽﾄ.jpg" << false;
        QTest::newRow("upper against lower case") << "IMG_0001.JPG"
                                                  << "img_0001.jpg" << false;
        QTest::newRow("a trailing blank") << "a.jpg "
                                          << "a.jpg" << false;
        QTest::newRow("a longer name") << "aa.jpg"
                                       << "a.jpg" << false;
    }
    void exactNamesOnly()
    {
        QFETCH(QString, listed);
        QFETCH(QString, stored);
        QFETCH(bool, matched);
        // The size and date are the same on both sides, so the name alone decides the outcome.
        Store(Entry(stored, 10, Noon()), {640, 480}, {40, 30});
        Screen s;
        s.listing.entries = {Entry("first.jpg", 10, Noon()), Entry(listed, 10, Noon())};
        s.Show();
        s.Load(catalog);
        QVERIFY(!s.grid.Cells().HasPicture(0));
        QCOMPARE(s.grid.Cells().HasPicture(1), matched);
        QCOMPARE(s.listing[1].picWidth, matched ? 640 : 0);
    }

    // A row is current when its stored date reads exactly as the file's
    // date written in the catalog's form; any other text is stale.
    void storedDateAgainstFileDate_data()
    {
        QTest::addColumn<QDateTime>("fileDate");
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<bool>("stale");
        const QDateTime noon = Noon();
        QTest::newRow("same second") << noon << "2023-05-01 12:00:00" << false;
        QTest::newRow("one second later") << noon << "2023-05-01 12:00:01" << true;
        QTest::newRow("one day earlier") << noon << "2023-04-30 12:00:00" << true;
        QTest::newRow("ISO form with T") << noon << "2023-05-01T12:00:00" << true;
        QTest::newRow("with milliseconds") << noon << "2023-05-01 12:00:00.000" << true;
        QTest::newRow("empty") << noon << "" << true;
        // A lenient date parser could roll 31 April over to 1 May and find the dates equal;
        // compared as text they differ.
        QTest::newRow("a day that does not exist")
            << QDateTime(QDate(2023, 5, 1), QTime(12, 0)) << "2023-04-31 12:00:00" << true;
        // Hour 24 of one day is the same moment as midnight of the next, but not the same text.
        QTest::newRow("hour 24") << QDateTime(QDate(2023, 5, 2), QTime(0, 0)) << "2023-05-01 24:00:00"
                                 << true;
        QTest::newRow("file date in UTC")
            << QDateTime(QDate(2023, 5, 1), QTime(12, 0), Qt::UTC) << "2023-05-01 12:00:00" << false;
        // The file's own clock reading counts, not the moment converted to another zone: 21:00 at
        // nine hours ahead is 12:00 in UTC, and the row must still say 21:00.
        QTest::newRow("file date nine hours ahead of UTC")
            << QDateTime(QDate(2023, 5, 1), QTime(21, 0), Qt::OffsetFromUTC, 9 * 3600)
            << "2023-05-01 21:00:00" << false;
        QTest::newRow("half a second past")
            << QDateTime(QDate(2023, 5, 1), QTime(12, 0, 0, 500), Qt::UTC) << "2023-05-01 12:00:00" << false;
        // Counted from 1970 this moment is a negative number with a half second. Cutting it
        // towards zero would give 00:00:01, so the seconds have to be rounded down.
        QTest::newRow("half a second past, before 1970")
            << QDateTime(QDate(1960, 1, 1), QTime(0, 0, 0, 500), Qt::UTC) << "1960-01-01 00:00:00" << false;
        QTest::newRow("before 1970, a second off")
            << QDateTime(QDate(1960, 1, 1), QTime(0, 0, 0, 500), Qt::UTC) << "1960-01-01 00:00:01" << true;
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC)
                                  << "2024-02-29 23:59:59" << false;
        // The year is filled up to four digits in the stored form.
        QTest::newRow("year 100") << QDateTime(QDate(100, 3, 1), QTime(0, 0), Qt::UTC)
                                  << "0100-03-01 00:00:00" << false;
    }
    void storedDateAgainstFileDate()
    {
        QFETCH(QDateTime, fileDate);
        QFETCH(QString, storedText);
        QFETCH(bool, stale);
        {
            auto db = CatalogDb::Open(catalog);
            CatalogRow r;
            r.dirId = CatalogRows::FindOrAddDir(*db, kFolder);
            r.fileName = "d.jpg";
            r.size = 10;
            r.date = Noon();
            r.picture = EncodeThumbnail(TestPictures::Pattern({10, 10}, 2));
            r.width = 10;
            r.height = 10;
            const qint64 id = CatalogRows::Insert(*db, r);
            // Insert takes a date and writes it in the catalog's own form, so any other text can
            // only be put there by a later UPDATE.
            auto st = db->Prepare(R"(UPDATE "画像TBL" SET "File日付" = ?1 WHERE "FileID" = ?2)");
            st.Bind(1, storedText).Bind(2, id);
            st.Run();
        }
        Screen s;
        s.listing.entries = {Entry("d.jpg", 10, fileDate)};
        s.Show();
        s.Load(catalog);
        // The row belongs to the file in every case, so the picture is always there; the date
        // decides only whether it is stale.
        QVERIFY(s.grid.Cells().HasPicture(0));
        QCOMPARE(s.grid.Cells().IsStale(0), stale);
    }

    // A thumbnail made for another cell size is shown at its own size.
    void storedSizeWinsOverTheCell()
    {
        // Larger than the 80-pixel cells of the Screen, so scaling or cropping to the cell would
        // change the size checked below.
        Store(Entry("big.bmp", 50, Noon()), {640, 480}, {114, 85}); // made for 120-pixel cells
        Screen s;
        s.listing.entries = {Entry("big.bmp", 50, Noon())};
        s.Show();
        s.Load(catalog);
        QCOMPARE(s.grid.Cells().PictureSize(0), QSize(114, 85));
    }

    // After the catalog is cleared and filled again its FileIDs name other
    // files; a cell read from it later is left empty rather than given
    // another file's picture. The cells read here were off screen at the load.
    void aCellNeverShowsAnotherFilesPicture_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing changed") << "none";
        QTest::newRow("cleared, the same names stored in another order") << "reordered";
        QTest::newRow("cleared, the numbers taken by another folder's files") << "other folder";
        QTest::newRow("cleared, the numbers taken by names differing in case") << "other case";
    }
    void aCellNeverShowsAnotherFilesPicture()
    {
        QFETCH(QString, change);
        // The two pictures and the replacement all differ in size, so a picture in the wrong cell
        // cannot pass for the right one.
        const QImage pa = TestPictures::Pattern({20, 16}, 2).convertToFormat(QImage::Format_RGB32);
        const QImage pb = TestPictures::Pattern({30, 16}, 3).convertToFormat(QImage::Format_RGB32);
        const QImage wrong = TestPictures::Gradient({24, 18});
        Screen s;
        // The fillers take places 0 to 299, which pushes the two real files to 300 and 301, below
        // the visible part of the grid.
        for (int i = 0; i < 300; ++i) // no rows: the cells on screen read nothing
            s.listing.entries.push_back(Entry(QString("filler%1.jpg").arg(i), 1, Noon()));
        s.listing.entries.push_back(Entry("a.jpg", 10, Noon()));
        s.listing.entries.push_back(Entry("b.jpg", 20, Noon()));
        const int ia = 300;
        const int ib = 301;
        StorePicture(kFolder, s.listing[ia], pa);
        StorePicture(kFolder, s.listing[ib], pb);
        s.Show();
        s.Load(catalog);
        QVERIFY(s.grid.LastVisibleCell() < ia);
        QVERIFY(s.grid.Cells().HasPicture(ia) && s.grid.Cells().HasPicture(ib));
        // An empty cache guarantees that the pictures asked for below come from the catalog as it
        // is then, not from memory.
        QCOMPARE(s.stored.CachedBytes(), 0);

        if (change != "none") {
            CatalogMaintenance::ClearCatalog(catalog);
            if (change == "reordered") {
                // Stored in the opposite order, so a number remembered from the load now belongs
                // to the other file.
                StorePicture(kFolder, s.listing[ib], wrong);
                StorePicture(kFolder, s.listing[ia], wrong);
            } else if (change == "other folder") {
                // The file names are the same but the folder is not, so checking number and name
                // alone would not be enough.
                StorePicture("/elsewhere/", s.listing[ia], wrong);
                StorePicture("/elsewhere/", s.listing[ib], wrong);
            } else {
                StorePicture(kFolder, Entry("A.jpg", 10, Noon()), wrong);
                StorePicture(kFolder, Entry("B.jpg", 20, Noon()), wrong);
            }
        }
        const QImage shownA = ReadLazily(s, ia);
        const QImage shownB = ReadLazily(s, ib);
        if (change == "none") {
            QCOMPARE(shownA, pa);
            QCOMPARE(shownB, pb);
        } else {
            QVERIFY(shownA.isNull() && shownB.isNull());
            // A read that finds the row no longer belongs to the file also takes back the cell's
            // claim to have a picture.
            QVERIFY(!s.grid.Cells().HasPicture(ia) && !s.grid.Cells().HasPicture(ib));
        }
    }

    // Pictures cached from a catalog are dropped when it is replaced: when
    // the commands say so, or when a read finds another file at the path.
    void replacedCatalogDropsCachedPictures_data()
    {
        QTest::addColumn<bool>("told");
        QTest::newRow("told by the command") << true;
        QTest::newRow("found by a read") << false;
    }
    void replacedCatalogDropsCachedPictures()
    {
        QFETCH(bool, told);
        Screen s;
        s.listing.entries = {Entry("a.jpg", 10, Noon()), Entry("b.jpg", 20, Noon())};
        // Padding to three digits gives names of equal length, z000.jpg to z299.jpg. These 300
        // entries put the last one, at index 301, far outside the view.
        for (int i = 0; i < 300; ++i)
            s.listing.entries.push_back(Entry(QString("z%1.jpg").arg(i, 3, 10, QChar('0')), 1, Noon()));
        const int far = s.listing.Count() - 1;
        StorePicture(kFolder, s.listing[0], TestPictures::Pattern({20, 16}, 2));
        StorePicture(kFolder, s.listing[1], TestPictures::Pattern({30, 16}, 3));
        // This row exists at the load but its cell is off screen, so its picture is not cached and
        // asking for it later forces a read of the catalog.
        StorePicture(kFolder, s.listing[far], TestPictures::Pattern({40, 16}, 4));
        s.Show();
        s.Load(catalog);
        QVERIFY(s.stored.CachedBytes() > 0);
        QVERIFY(!s.stored.CellPicture(0).isNull());

        CatalogMaintenance::ClearCatalog(catalog);
        // Stored in the opposite order and without the last file, so the new rows do not line up
        // with what the load remembered.
        StorePicture(kFolder, s.listing[1], TestPictures::Gradient({24, 18}));
        StorePicture(kFolder, s.listing[0], TestPictures::Gradient({26, 18}));
        if (told) {
            s.stored.CatalogReplaced(catalog);
            QCOMPARE(s.stored.CachedBytes(), 0);
        } else {
            // The read is for one cell only, but on finding the catalog replaced it must empty the
            // whole cache, including the pictures of cells 0 and 1.
            QVERIFY(ReadLazily(s, far).isNull()); // its row is gone
            QCOMPARE(s.stored.CachedBytes(), 0);
        }
        // The files do have rows in the new catalog, but the cells stay empty until another load
        // matches them.
        QVERIFY(ReadLazily(s, 0).isNull());
        QVERIFY(ReadLazily(s, 1).isNull());
        QVERIFY(!s.grid.Cells().HasPicture(0) && !s.grid.Cells().HasPicture(1));
    }

    // A file changed in the hour repeated when daylight saving ends: its
    // row holds the local wall clock, which both moments of that hour share,
    // so the row made for it is current whichever moment it was.
    void repeatedHourIsNotStale_data()
    {
        QTest::addColumn<qint64>("utcSeconds");
        // 2025-10-26 02:30 in Berlin, first in summer time, then in winter time.
        const qint64 first = QDateTime(QDate(2025, 10, 26), QTime(0, 30), Qt::UTC).toSecsSinceEpoch();
        // 00:30 UTC is 02:30 in summer time, two hours ahead. An hour later it is 01:30 UTC, again
        // 02:30 in winter time, one hour ahead. Four hours after the first it is 04:30 UTC, or
        // 05:30.
        QTest::newRow("first 02:30 (CEST)") << first;
        QTest::newRow("second 02:30 (CET)") << first + 3600;
        QTest::newRow("ordinary hour") << first + 4 * 3600;
    }
    void repeatedHourIsNotStale()
    {
        QFETCH(qint64, utcSeconds);
        // The value and whether it was set are kept apart, since an unset TZ and an empty one read
        // the same here but mean different things to the C library.
        const QByteArray savedTz = qgetenv("TZ");
        const bool hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library take up the changed variable at once.
        tzset();
        // A failing check returns from the middle of the test, so the zone is restored by a guard;
        // otherwise later tests would run in Berlin time.
        const auto restore = qScopeGuard([&] {
            if (hadTz)
                qputenv("TZ", savedTz);
            else
                qunsetenv("TZ");
            tzset();
        });
        // A real file is needed because ListFolderFiles takes the date from the disk.
        QTemporaryDir files;
        const QString folder = files.path() + "/";
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({40, 30}), folder + "dst.bmp"));
        struct utimbuf t;
        t.actime = time_t(utcSeconds);
        t.modtime = time_t(utcSeconds);
        QCOMPARE(utime(QFile::encodeName(folder + "dst.bmp").constData(), &t), 0);

        Screen s;
        s.folder = folder;
        ListFolderFiles(s.listing, folder);
        QCOMPARE(s.listing.Count(), 1);
        // The listing holds the exact moment, so the two readings of 02:30 are still distinct
        // here; they become the same only when written as text.
        QCOMPARE(s.listing[0].dateSecs, utcSeconds);
        // Winter time has reached 03:00 at 02:00 UTC. Moments before that in this test read as
        // hour 02, and the ordinary one as hour 05.
        QCOMPARE(CatalogDb::DateText(s.listing[0].Date()).left(13),
                 utcSeconds < QDateTime(QDate(2025, 10, 26), QTime(2, 0), Qt::UTC).toSecsSinceEpoch()
                     ? QString("2025-10-26 02")
                     : QString("2025-10-26 05"));
        StorePicture(folder, s.listing[0], TestPictures::Pattern({20, 15}), {40, 30});
        s.Show();
        s.Load(catalog);
        QVERIFY(s.grid.Cells().HasPicture(0));
        QVERIFY(!s.grid.Cells().IsStale(0));

        // A change of a second is still seen.
        t.modtime = time_t(utcSeconds + 1);
        // The row keeps its old text while the file now reads 02:30:01 or 05:30:01. The folder is
        // listed again and the cells rebuilt, since the listing does not follow the disk by
        // itself.
        QCOMPARE(utime(QFile::encodeName(folder + "dst.bmp").constData(), &t), 0);
        ListFolderFiles(s.listing, folder);
        s.Show();
        s.Load(catalog);
        QVERIFY(s.grid.Cells().IsStale(0));
    }

    // The error must reach the caller with the feedback tidied up: the bar hidden, the status
    // emptied and the wait cursor removed.
    void missingCatalogGoesToTheCaller()
    {
        Screen s;
        s.listing.entries = {Entry("a.jpg", 10, Noon())};
        s.Show();
        QVERIFY_THROWS_EXCEPTION(DbError, s.Load(dir.filePath("none.mdb")));
        QVERIFY(!s.bar.isVisible());
        QCOMPARE(s.status, QString());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // A large folder: the cells on screen are decoded by the load, every
    // other one when it comes into view, within the cache's byte limit.
    void largeFolderLoadsLazily()
    {
        const int n = 3000;
        std::vector<ListingEntry> entries;
        {
            // One store and one commit cover all rows; the block closes the store before the load
            // opens the catalog.
            ThumbnailStore store(catalog, kFolder);
            for (int i = 0; i < n; ++i) {
                entries.push_back(Entry(QString("f%1.jpg").arg(i, 5, 10, QLatin1Char('0')), i, Noon()));
                // The width repeats every seven files, from 60 to 66, so that a picture put into a
                // neighbouring cell is noticed.
                store.Store(entries.back(), EncodeThumbnail(TestPictures::Pattern({60 + i % 7, 40}, 4)),
                            {600, 400});
            }
            store.Commit();
        }
        // Even at one byte a pixel, 3000 pictures of at least 2400 pixels would need over seven
        // million bytes, far more than this limit, so they cannot all be kept.
        const qint64 limit = 300 * 1024;
        Screen s(limit);
        s.listing.entries = entries;
        s.Show();
        s.Load(catalog);
        const int first = s.grid.FirstVisibleCell();
        const int last = s.grid.LastVisibleCell();
        QVERIFY(first == 0 && last > 0 && last < n - 1);
        // Whether a cell has a picture is known from the rows alone, so it holds for all of them
        // long before the pictures are read.
        for (int i = 0; i < n; ++i)
            QVERIFY(s.grid.Cells().HasPicture(i));
        // No event loop runs between the load and these calls, so the visible pictures must
        // already be in memory.
        for (int i = first; i <= last; ++i)
            QCOMPARE(s.stored.CellPicture(i).size(), QSize(60 + i % 7, 40));
        QVERIFY(s.stored.CachedBytes() <= limit);

        // The last page: asked for when painted, delivered on the event loop.
        s.grid.SetScrollValue(s.grid.ScrollBar()->maximum());
        const int far = s.grid.LastVisibleCell();
        QCOMPARE(far, n - 1);
        QSignalSpy arrived(&s.stored, &CatalogThumbnails::pictureArrived);
        // The retry keeps the event loop running until the worker's result has been delivered; the
        // direct call only asks for it.
        if (s.stored.CellPicture(far).isNull())
            QTRY_VERIFY(!s.stored.CellPicture(far).isNull());
        // For the last cell, 2999 % 7 is 3, so the width must be 63.
        QCOMPARE(s.stored.CellPicture(far).size(), QSize(60 + far % 7, 40));
        QCOMPARE(s.grid.Cells().PictureSize(far), QSize(60 + far % 7, 40));
        QVERIFY(s.stored.CachedBytes() <= limit);
    }
};

// Creates a full QApplication, which the grid and the progress bar need as widgets.
QTEST_MAIN(TestCatalogLoad)
#include "tst_catalogload.moc"
