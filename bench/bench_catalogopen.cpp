// Opening a catalogued folder of 30,000 pictures: listing, sort, grid,
// catalog load and the first screen painted, with the process's memory.
//
//   cmake --build build --target bench_catalogopen
//   QT_QPA_PLATFORM=offscreen build/bench/bench_catalogopen [count]
//
// The folder holds small files named like pictures (the load opens none of
// them); the catalog holds a row per file with a real photograph's thumbnail
// (from /tmp/tarnivo-photos when bench/prepare-photos has run, else a made
// picture).

#include "catalog/ProgramFixture.h"
#include "common/ProcessMemory.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>

namespace {

QImage SampleThumbnail(const ThumbnailCell& cell)
{
    const ThumbnailResult r = MakeThumbnail("/tmp/tarnivo-photos/photo_000.jpg", cell);
    if (r.ok)
        return r.thumbnail;
    return TestPictures::Gradient(ThumbnailSize({4000, 3000}, cell));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString(argv[1]).toInt() : 30000;
    TestEnv env;
    ScriptedPrompter prompter;
    SetPrompter(&prompter);
    const QString folder = env.Work("big") + "/";

    Program p;
    p.window.resize(1024, 768);
    const ThumbnailCell cell = p.commands->CellSize();
    const QByteArray png = EncodeThumbnail(SampleThumbnail(cell));
    {
        auto db = CatalogDb::Open(p.paths.catalogPath);
        DbTransaction tx(*db);
        // As a thumbnail run leaves it.
        CatalogDb::EnsureListIndex(*db);
        const qint64 dirId = CatalogRows::FindOrAddDir(*db, folder);
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
            TestPictures::WriteFile(folder + name, QByteArray::number(i));
            const QFileInfo fi(folder + name);
            CatalogRow r;
            r.dirId = dirId;
            r.fileName = name;
            r.size = fi.size();
            QDateTime d = fi.lastModified();
            d.setTime(QTime(d.time().hour(), d.time().minute(), d.time().second()));
            r.date = d;
            r.picture = png;
            r.width = 4000;
            r.height = 3000;
            CatalogRows::Insert(*db, r);
        }
        tx.Commit();
    }
    const long rssBefore = ProcessStatusKb("VmRSS:");

    QTextStream out(stdout);
    out << count << " files, thumbnail PNG " << png.size() << " bytes, catalog "
        << QFileInfo(p.paths.catalogPath).size() / (1024 * 1024) << " MB\n";
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        p.Open(folder);
        const qint64 opened = t.elapsed();
        p.Grid().VisibleArea()->repaint();
        const qint64 painted = t.elapsed();
        int shown = 0;
        for (int i = p.Grid().FirstVisibleCell(); i >= 0 && i <= p.Grid().LastVisibleCell(); ++i)
            shown += p.commands->Stored().CellPicture(i).isNull() ? 0 : 1;
        out << "round " << round + 1 << ": opened in " << opened << " ms, first screen painted at " << painted
            << " ms (" << shown << " cells on screen with pictures, " << p.Listing().Count() << " listed, "
            << p.CellsWithPictures() << " cells marked)\n";
    }
    // Where the time goes.
    {
        QElapsedTimer t;
        t.start();
        p.window.ListFolder(folder);
        const qint64 listed = t.elapsed();
        p.Grid().LoadGridCells();
        p.Grid().LayoutGrid();
        const qint64 grid = t.elapsed();
        p.commands->LoadThumbnailsFromCatalog();
        const qint64 loaded = t.elapsed();
        out << "phases: listing and sort " << listed << " ms, grid " << grid - listed << " ms, catalog load "
            << loaded - grid << " ms\n";
    }
    out << "memory: " << rssBefore / 1024 << " MB before opening, " << ProcessStatusKb("VmRSS:") / 1024
        << " MB after, peak " << ProcessStatusKb("VmHWM:") / 1024 << " MB; picture cache "
        << p.commands->Stored().CachedBytes() / 1024 << " KB\n";
    SetPrompter(nullptr);
    return 0;
}
