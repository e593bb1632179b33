// Opening a catalogued folder: listing, sort, grid, catalog load and the
// first screen painted, each stage timed, then the open folder sorted by size
// and by name again as the sort commands do it, beside the floor measured in
// the same run (every entry of the folder read and measured, and one query of
// the folder's rows without their pictures through the list index), with the
// process's memory.
//
//   cmake --build build --target bench_catalogopen
//   QT_QPA_PLATFORM=offscreen build/bench/bench_catalogopen [count[,count...]] [rounds]
//
// With several counts, e.g. 30000,100000, each folder is made in the one
// catalog and their rounds take turns; the growth of every stage from the
// first to the last is printed.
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
    SqliteStatement q =
        db.Prepare(R"(SELECT "FileID","File名","Fileサイズ","File日付","画像Width","画像Height"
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
    double Median() const
    {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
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

// One folder of the benchmark and what its rounds measured.
struct Case
{
    int count = 0;
    QString folder;
    long rssListed = 0;
    long rssCells = 0;
    long rssOpened = 0;
    Range floorList, floorQuery, floorTotal, opened, painted, release, list, sort, cells, layout, load,
        screen, staged, sortBySize, sortByName;
};

void MakeFolder(Program& p, const QByteArray& png, const Case& c)
{
    auto db = CatalogDb::Open(p.paths.catalogPath);
    DbTransaction tx(*db);
    // As a thumbnail run leaves it.
    CatalogDb::EnsureListIndex(*db);
    const qint64 dirId = CatalogRows::FindOrAddDir(*db, c.folder);
    for (int i = 0; i < c.count; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'));
        TestPictures::WriteFile(c.folder + name, QByteArray::number(i));
        const QFileInfo fi(c.folder + name);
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

void RunRound(Program& p, Case& c, int round, QTextStream& out)
{
    const Floor f = MeasureFloor(p.paths.catalogPath, c.folder);
    c.floorList.Add(f.listMs);
    c.floorQuery.Add(f.queryMs);
    c.floorTotal.Add(f.listMs + f.queryMs);

    // The open as the user makes it: a click on the folder's node.
    QElapsedTimer t;
    t.start();
    p.Open(c.folder);
    const double openMs = t.nsecsElapsed() / 1e6;
    p.Grid().VisibleArea()->grab();
    const double paintMs = t.nsecsElapsed() / 1e6;
    c.opened.Add(openMs);
    c.painted.Add(paintMs);
    if (round == 0)
        c.rssOpened = ProcessStatusKb("VmRSS:");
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
    p.window.State().ReleaseListing();
    c.release.Add(lap());
    if (round == 0)
        c.rssListed = ProcessStatusKb("VmRSS:");
    t.restart();
    // As a folder change reads it: the names are made by the sort.
    ReadFolderFiles(listing, c.folder);
    c.list.Add(lap());
    SortListing(listing, p.window.State().Navigation().Key(), p.window.State().Navigation().Order());
    c.sort.Add(lap());
    p.Grid().LoadGridCells();
    c.cells.Add(lap());
    p.Grid().LayoutGrid();
    c.layout.Add(lap());
    p.commands->LoadThumbnailsFromCatalog();
    c.load.Add(lap());
    p.Grid().VisibleArea()->grab();
    c.screen.Add(lap());
    c.staged.Add(c.release.v.back() + c.list.v.back() + c.sort.v.back() + c.cells.v.back() +
                 c.layout.v.back() + c.load.v.back() + c.screen.v.back());
    if (round == 0)
        c.rssCells = ProcessStatusKb("VmRSS:");

    // A click on the size button and one back on the name button: each
    // sorts the open listing, rewrites the captions and loads the catalog
    // again.
    t.restart();
    p.window.Menus().Action(QStringLiteral("SortJikkou(1)"))->trigger();
    c.sortBySize.Add(lap());
    p.window.Menus().Action(QStringLiteral("SortJikkou(0)"))->trigger();
    c.sortByName.Add(lap());

    out << c.count << " files, round " << round + 1 << ": floor " << f.listMs + f.queryMs << " ms ("
        << f.files << " measured, " << f.rows << " rows), opened " << openMs
        << " ms, first screen painted at " << paintMs << " ms (" << shown
        << " cells on screen with pictures, " << listing.Count() << " listed, " << p.CellsWithPictures()
        << " cells marked)\n";
    out.flush();
}

// Each stage's median of the larger folder over the smaller one's, and the
// range of the same ratio taken round by round.
QString Growth(const Range& small, const Range& large)
{
    std::vector<double> ratios;
    for (size_t k = 0; k < std::min(small.v.size(), large.v.size()); ++k)
        ratios.push_back(small.v[k] > 0 ? large.v[k] / small.v[k] : 0);
    std::sort(ratios.begin(), ratios.end());
    return QStringLiteral("%1 (rounds %2-%3)")
        .arg(large.Median() / std::max(1e-9, small.Median()), 0, 'f', 2)
        .arg(ratios.front(), 0, 'f', 2)
        .arg(ratios.back(), 0, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // One count, or several separated by commas: the folders' rounds then
    // take turns, so that each ratio between them is taken under the same
    // load of the machine.
    std::vector<Case> cases;
    for (const QString& part : QString(argc > 1 ? argv[1] : "30000").split(QLatin1Char(','))) {
        Case c;
        c.count = std::max(1, part.toInt());
        cases.push_back(c);
    }
    const int rounds = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 3;
    TestEnv env;
    ScriptedPrompter prompter;
    SetPrompter(&prompter);

    Program p;
    p.window.resize(1024, 768);
    const ThumbnailCell cell = p.commands->CellSize();
    const QByteArray png = EncodeThumbnail(SampleThumbnail(cell));
    QTextStream out(stdout);
    for (size_t k = 0; k < cases.size(); ++k) {
        cases[k].folder = env.Work(QStringLiteral("big%1").arg(k)) + "/";
        MakeFolder(p, png, cases[k]);
        out << cases[k].count << " files, thumbnail PNG " << png.size() << " bytes\n";
    }
    out << "catalog " << QFileInfo(p.paths.catalogPath).size() / (1024 * 1024) << " MB\n";
    out.flush();

    ResetPeak();
    const long rssBefore = ProcessStatusKb("VmRSS:");
    for (int round = 0; round < rounds; ++round)
        for (Case& c : cases)
            RunRound(p, c, round, out);
    const long peak = ProcessStatusKb("VmHWM:");
    for (const Case& c : cases) {
        out << "\nmedian (min-max) of " << rounds << " rounds, ms, " << c.count << " files:\n"
            << "  floor: folder read and measured   " << c.floorList.Text() << "\n"
            << "  floor: the folder's rows queried  " << c.floorQuery.Text() << "\n"
            << "  floor together                    " << c.floorTotal.Text() << "\n"
            << "  open (node click)                 " << c.opened.Text() << "\n"
            << "  open and first screen painted     " << c.painted.Text() << "\n"
            << "  stages: last folder let go        " << c.release.Text() << "\n"
            << "          ReadFolderFiles           " << c.list.Text() << "\n"
            << "          SortListing, names made   " << c.sort.Text() << "\n"
            << "          LoadGridCells             " << c.cells.Text() << "\n"
            << "          LayoutGrid                " << c.layout.Text() << "\n"
            << "          catalog load              " << c.load.Text() << "\n"
            << "          first screen              " << c.screen.Text() << "\n"
            << "          together                  " << c.staged.Text() << "\n"
            << "  sort command, by size             " << c.sortBySize.Text() << "\n"
            << "  sort command, by name again       " << c.sortByName.Text() << "\n";
        out << "memory, MB: after the first open " << c.rssOpened / 1024.0
            << "; listing and cells of the staged open " << (c.rssCells - c.rssListed) / 1024.0 << "\n";
    }
    out << "\nmemory, MB: before the first open " << rssBefore / 1024.0
        << "; peak since the folders were ready " << peak / 1024.0 << "; picture cache "
        << p.commands->Stored().CachedBytes() / 1024 << " KB\n";
    if (cases.size() > 1) {
        const Case& s = cases.front();
        const Case& l = cases.back();
        out << "\ngrowth from " << s.count << " to " << l.count << " files (" << double(l.count) / s.count
            << " x), median over median:\n"
            << "  floor together                    " << Growth(s.floorTotal, l.floorTotal) << "\n"
            << "  open (node click)                 " << Growth(s.opened, l.opened) << "\n"
            << "  stages: last folder let go        " << Growth(s.release, l.release) << "\n"
            << "          ReadFolderFiles           " << Growth(s.list, l.list) << "\n"
            << "          SortListing, names made   " << Growth(s.sort, l.sort) << "\n"
            << "          catalog load              " << Growth(s.load, l.load) << "\n"
            << "          together                  " << Growth(s.staged, l.staged) << "\n"
            << "  sort command, by size             " << Growth(s.sortBySize, l.sortBySize) << "\n"
            << "  sort command, by name again       " << Growth(s.sortByName, l.sortByName) << "\n";
    }
    SetPrompter(nullptr);
    return 0;
}
