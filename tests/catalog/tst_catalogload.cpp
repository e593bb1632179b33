#include "TestPictures.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogRows.h"
#include "catalog/ThumbnailStore.h"
#include "catalog/Thumbnailer.h"

#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kFolder = QStringLiteral("/pictures/trip/");

ListingEntry Entry(const QString& name, qint64 size, const QDateTime& date)
{
    ListingEntry e;
    e.fileName = name;
    e.fullPath = kFolder + name;
    e.size = size;
    e.date = date;
    return e;
}

QDateTime Noon()
{
    return QDateTime(QDate(2023, 5, 1), QTime(12, 0, 0));
}

// A grid of 80 x 80 pixel frames on a 600 x 400 panel.
struct Screen
{
    FolderListing listing;
    ThumbnailGrid grid;
    QProgressBar bar;
    QString status = "untouched";
    CatalogThumbnails stored;

    explicit Screen(qint64 cacheBytes = CatalogThumbnails::kDefaultCacheBytes) : stored(&grid, cacheBytes)
    {
        GridStyle s;
        s.frameWidth = 1200;
        s.frameHeight = 1200;
        grid.SetStyle(s);
        grid.resize(600, 400);
        grid.SetListing(&listing);
        bar.hide();
    }
    ThumbnailCell Cell() const { return ThumbnailCell{1200, 1200, 15, 15}; }
    void Show()
    {
        listing.folder = kFolder;
        grid.LoadGridCells();
        grid.LayoutGrid();
    }
    void Load(const QString& catalog)
    {
        CatalogLoadFeedback f;
        f.progressBar = &bar;
        f.status = [this](const QString& t) { status = t; };
        stored.Load(catalog, kFolder, listing, Cell(), f);
    }
};

} // namespace

class TestCatalogLoad : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString catalog;

    void Store(const ListingEntry& e, QSize picture, QSize thumb)
    {
        ThumbnailStore store(catalog, kFolder);
        store.Store(e, EncodeThumbnail(TestPictures::Pattern(thumb, 4)), picture);
        store.Commit();
    }

private slots:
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
        QVERIFY(!s.grid.HasPicture(0) && !s.grid.HasPicture(1));
        QVERIFY(!s.bar.isVisible());
        QCOMPARE(s.status, QString());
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
        s.listing.entries = {Entry(listedName, listedSize, Noon().addSecs(listedSecondsLater))};
        s.Show();
        s.Load(catalog);
        QCOMPARE(s.grid.HasPicture(0), hasPicture);
        QCOMPARE(s.grid.IsFrameStale(0), stale);
        QCOMPARE(s.listing[0].picWidth, hasPicture ? 640 : 0);
        QCOMPARE(s.listing[0].picHeight, hasPicture ? 480 : 0);
        if (hasPicture) {
            QCOMPARE(s.grid.PictureSize(0), QSize(74, 55));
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
        s.listing.entries = {Entry("Photo.jpg", 5, Noon()), Entry("photo.JPG", 5, Noon()),
                             Entry("PHOTO.jpg", 5, Noon())};
        s.Show();
        s.Load(catalog);
        QCOMPARE(s.listing[0].picWidth, 100);
        QVERIFY(!s.grid.HasPicture(1));
        QCOMPARE(s.listing[1].picWidth, 0);
        QCOMPARE(s.listing[2].picWidth, 300);
    }

    // A thumbnail made for another cell size is shown at its own size.
    void storedSizeWinsOverTheCell()
    {
        Store(Entry("big.bmp", 50, Noon()), {640, 480}, {114, 85}); // made for 120-pixel cells
        Screen s;
        s.listing.entries = {Entry("big.bmp", 50, Noon())};
        s.Show();
        s.Load(catalog);
        QCOMPARE(s.grid.PictureSize(0), QSize(114, 85));
    }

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
            ThumbnailStore store(catalog, kFolder);
            for (int i = 0; i < n; ++i) {
                entries.push_back(Entry(QString("f%1.jpg").arg(i, 5, 10, QLatin1Char('0')), i, Noon()));
                store.Store(entries.back(), EncodeThumbnail(TestPictures::Pattern({60 + i % 7, 40}, 4)),
                            {600, 400});
            }
            store.Commit();
        }
        const qint64 limit = 300 * 1024;
        Screen s(limit);
        s.listing.entries = entries;
        s.Show();
        s.Load(catalog);
        const int first = s.grid.FirstVisibleCell();
        const int last = s.grid.LastVisibleCell();
        QVERIFY(first == 0 && last > 0 && last < n - 1);
        for (int i = 0; i < n; ++i)
            QVERIFY(s.grid.HasPicture(i));
        for (int i = first; i <= last; ++i)
            QCOMPARE(s.stored.CellPicture(i).size(), QSize(60 + i % 7, 40));
        QVERIFY(s.stored.CachedBytes() <= limit);

        // The last page: asked for when painted, delivered on the event loop.
        s.grid.SetScrollValue(s.grid.ScrollBar()->maximum());
        const int far = s.grid.LastVisibleCell();
        QCOMPARE(far, n - 1);
        QSignalSpy arrived(&s.stored, &CatalogThumbnails::pictureArrived);
        if (s.stored.CellPicture(far).isNull())
            QTRY_VERIFY(!s.stored.CellPicture(far).isNull());
        QCOMPARE(s.stored.CellPicture(far).size(), QSize(60 + far % 7, 40));
        QCOMPARE(s.grid.PictureSize(far), QSize(60 + far % 7, 40));
        QVERIFY(s.stored.CachedBytes() <= limit);
    }
};

QTEST_MAIN(TestCatalogLoad)
#include "tst_catalogload.moc"
