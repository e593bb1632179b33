// Opening a catalogued folder: listing, sort, grid, catalog load and the
// first screen painted, each stage timed, beside the floor measured in the
// same run (every entry of the folder read and measured, and one query of
// the folder's rows without their pictures through the list index), with the
// process's memory.
//
//   cmake --build build --target bench_catalogopen
//   QT_QPA_PLATFORM=offscreen build/bench/bench_catalogopen [count] [rounds]
//
// The folder holds small files named like pictures (the load opens none of
// them); the catalog holds a row per file with a real photograph's thumbnail
// (from /tmp/tarnivo-photos when bench/prepare-photos has run, else a made
// picture). The peak is taken from the moment the folder and the catalog are
// ready, so it is the open's own.

#include "browse/FolderListing.h"
#include "catalog/ProgramFixture.h"
#include "common/ProcessMemory.h"
#include "platform/FolderReader.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

QImage SampleThumbnail(const ThumbnailCell& cell)
{
    const ThumbnailResult r = MakeThumbnail("/tmp/tarnivo-photos/photo_000.jpg", cell);
    if (r.ok)
        return r.thumbnail;
    return TestPictures::Gradient(ThumbnailSize({4000, 3000}, cell));
}

// The peak resident size starts again from the resident size now.
void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The least an open of the folder can cost: its entries read and measured,
// and the folder's rows read without their pictures.
struct Floor
{
    double listMs = 0;
    double queryMs = 0;
    int files = 0;
    int rows = 0;
};

Floor MeasureFloor(const QString& catalogPath, const QString& folder)
{
    Floor f;
    QElapsedTimer t;
    t.start();
    f.files = MeasureFolderOnly(folder);
    f.listMs = t.nsecsElapsed() / 1e6;
    t.restart();
    SqliteDb db(catalogPath);
    const auto dirId = CatalogRows::FindDir(db, folder);
    SqliteStatement q = db.Prepare(R"(SELECT "FileID","File名","Fileサイズ","File日付","画像Width","画像Height"
                        FROM "画像TBL" WHERE "DirID" = ?1)");
    q.Bind(1, dirId.value_or(0));
    qint64 touched = 0;
    while (q.Step()) {
        touched += q.Int(0) + q.Utf8(1).size() + q.Int(2) + q.Utf8(3).size() + q.Int(4) + q.Int(5);
        ++f.rows;
    }
    f.queryMs = t.nsecsElapsed() / 1e6;
    if (touched == 0)
        f.rows = -f.rows;
    return f;
}

struct Range
{
    std::vector<double> v;
    void Add(double x) { v.push_back(x); }
    QString Text() const
    {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return QStringLiteral("%1 (%2-%3)")
            .arg(s[s.size() / 2], 0, 'f', 1)
            .arg(s.front(), 0, 'f', 1)
            .arg(s.back(), 0, 'f', 1);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString(argv[1]).toInt() : 30000;
    const int rounds = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 3;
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
            const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'));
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
    QTextStream out(stdout);
    out << count << " files, thumbnail PNG " << png.size() << " bytes, catalog "
        << QFileInfo(p.paths.catalogPath).size() / (1024 * 1024) << " MB\n";
    out.flush();

    ResetPeak();
    const long rssBefore = ProcessStatusKb("VmRSS:");
    long rssListed = 0;
    long rssCells = 0;
    long rssOpened = 0;
    Range floorList, floorQuery, floorTotal, opened, painted, release, list, sort, cells, layout, load,
        screen, staged;
    for (int round = 0; round < rounds; ++round) {
        const Floor f = MeasureFloor(p.paths.catalogPath, folder);
        floorList.Add(f.listMs);
        floorQuery.Add(f.queryMs);
        floorTotal.Add(f.listMs + f.queryMs);

        // The open as the user makes it: a click on the folder's node.
        QElapsedTimer t;
        t.start();
        p.Open(folder);
        const double openMs = t.nsecsElapsed() / 1e6;
        p.Grid().VisibleArea()->grab();
        const double paintMs = t.nsecsElapsed() / 1e6;
        opened.Add(openMs);
        painted.Add(paintMs);
        if (round == 0)
            rssOpened = ProcessStatusKb("VmRSS:");
        int shown = 0;
        for (int i = p.Grid().FirstVisibleCell(); i >= 0 && i <= p.Grid().LastVisibleCell(); ++i)
            shown += p.commands->Stored().CellPicture(i).isNull() ? 0 : 1;

        // The same steps one by one.
        FolderListing& listing = p.Listing();
        const auto lap = [&t] {
            const double ms = t.nsecsElapsed() / 1e6;
            t.restart();
            return ms;
        };
        // Letting go of the last folder's listing and cells, which a node
        // click does first, timed on its own.
        t.restart();
        p.window.ReleaseFolder();
        release.Add(lap());
        if (round == 0)
            rssListed = ProcessStatusKb("VmRSS:");
        t.restart();
        // As a folder change reads it: the names are made by the sort.
        ReadFolderFiles(listing, folder);
        list.Add(lap());
        SortListing(listing, p.window.Navigation().Key(), p.window.Navigation().Order());
        sort.Add(lap());
        p.Grid().LoadGridCells();
        cells.Add(lap());
        p.Grid().LayoutGrid();
        layout.Add(lap());
        p.commands->LoadThumbnailsFromCatalog();
        load.Add(lap());
        p.Grid().VisibleArea()->grab();
        screen.Add(lap());
        staged.Add(release.v.back() + list.v.back() + sort.v.back() + cells.v.back() + layout.v.back() +
                   load.v.back() + screen.v.back());
        if (round == 0)
            rssCells = ProcessStatusKb("VmRSS:");

        out << "round " << round + 1 << ": floor " << f.listMs + f.queryMs << " ms (" << f.files
            << " measured, " << f.rows << " rows), opened " << openMs << " ms, first screen painted at "
            << paintMs << " ms (" << shown << " cells on screen with pictures, " << listing.Count()
            << " listed, " << p.CellsWithPictures() << " cells marked)\n";
        out.flush();
    }
    const long peak = ProcessStatusKb("VmHWM:");
    out << "\nmedian (min-max) of " << rounds << " rounds, ms, " << count << " files:\n"
        << "  floor: folder read and measured   " << floorList.Text() << "\n"
        << "  floor: the folder's rows queried  " << floorQuery.Text() << "\n"
        << "  floor together                    " << floorTotal.Text() << "\n"
        << "  open (node click)                 " << opened.Text() << "\n"
        << "  open and first screen painted     " << painted.Text() << "\n"
        << "  stages: last folder let go        " << release.Text() << "\n"
        << "          ReadFolderFiles           " << list.Text() << "\n"
        << "          SortListing, names made   " << sort.Text() << "\n"
        << "          LoadGridCells             " << cells.Text() << "\n"
        << "          LayoutGrid                " << layout.Text() << "\n"
        << "          catalog load              " << load.Text() << "\n"
        << "          first screen              " << screen.Text() << "\n"
        << "          together                  " << staged.Text() << "\n";
    out << "memory, MB: before the first open " << rssBefore / 1024.0 << ", after it " << rssOpened / 1024.0
        << "; listing and cells of the staged open " << (rssCells - rssListed) / 1024.0
        << "; peak since the folder was ready " << peak / 1024.0 << "; picture cache "
        << p.commands->Stored().CachedBytes() / 1024 << " KB\n";
    SetPrompter(nullptr);
    return 0;
}
