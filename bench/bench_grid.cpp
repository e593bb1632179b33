// Browsing a folder of many pictures (30,000 unless a count is given):
// listing and sorting, building and placing the cells, painting one screen of
// them, and the memory the listing and the cells take. Prints figures;
// asserts nothing.
//   build/bench/bench_grid [count[,count...]] [rounds]
// With several counts, e.g. 30000,100000, each folder is timed in turn, and
// then their open listings are sorted again by size and by date with the
// rounds of the folders taking turns, so that the growth of those short
// sorts from the first count to the last is taken under one load. A later
// folder's memory is measured where the earlier ones' was let go, which it
// reuses: give one count alone for its memory.
#include "browse/FolderListing.h"
#include "browse/ThumbnailGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

double ResidentMegabytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// "median (min-max)"
QString Spread(std::vector<double> v, int decimals = 1)
{
    std::sort(v.begin(), v.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(v[v.size() / 2], 0, 'f', decimals)
        .arg(v.front(), 0, 'f', decimals)
        .arg(v.back(), 0, 'f', decimals);
}

double PeakMegabytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// A folder of count small files named like pictures, their names and
// modification dates in two other orders than the files were made.
bool MakeFolder(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        // Names in no particular order, a few bytes each.
        const int k = int((quint64(i) * 7919u) % quint64(count));
        QFile f(folder + QStringLiteral("Photo_%1.jpg").arg(k, 6, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QByteArray(i % 97, 'x'));
        // Dates in another order than the names, so that sorting by date
        // moves every entry as it would in a folder of photographs; spread
        // over four years whatever the count, as a photographer's folder
        // of any size may be.
        constexpr qint64 kSpan = 4 * 365 * 86400;
        const qint64 secs = 1500000000 + qint64((quint64(i) * 104729u) % quint64(count)) * (kSpan / count);
        f.setFileTime(QDateTime::fromSecsSinceEpoch(secs), QFileDevice::FileModificationTime);
    }
    return true;
}

// Listing, sort by name, cells, layout and one screen, rounds times, and the
// memory they take; the listing is left empty.
void TimeBrowsing(QApplication& app, const QString& folder, int rounds, QTextStream& out)
{
    ThumbnailGrid grid;
    GridStyle style;
    style.captionItems = CaptionItems{true, true, true, false};
    grid.SetStyle(style);
    grid.resize(1200, 900);
    grid.show();
    FolderListing listing;
    grid.SetListing(&listing);
    grid.LoadGridCells();
    grid.LayoutGrid();
    app.processEvents();
    const double emptyMb = ResidentMegabytes();

    std::vector<double> listMs, sortMs, loadMs, layoutMs, paintMs;
    double listedMb = 0;
    double cellsMb = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        // As a folder change reads it: the names are made by the sort.
        ReadFolderFiles(listing, folder);
        listMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        SortListing(listing, SortKey::Name, SortOrder::Ascending);
        sortMs.push_back(t.nsecsElapsed() / 1e6);
        if (r == 0)
            listedMb = ResidentMegabytes();
        t.restart();
        grid.LoadGridCells();
        loadMs.push_back(t.nsecsElapsed() / 1e6);
        if (r == 0)
            cellsMb = ResidentMegabytes();
        t.restart();
        grid.LayoutGrid();
        layoutMs.push_back(t.nsecsElapsed() / 1e6);

        // A screen with thumbnails in it.
        const QImage thumb = [] {
            QImage img(80, 60, QImage::Format_RGB32);
            img.fill(QColor(0x30, 0x60, 0x90));
            return img;
        }();
        for (int i = grid.FirstVisibleCell(); i >= 0 && i <= grid.LastVisibleCell(); ++i)
            grid.Cells().SetPicture(i, thumb);
        t.restart();
        const QPixmap shot = grid.grab();
        paintMs.push_back(t.nsecsElapsed() / 1e6);
    }
    app.processEvents();
    const double fullMb = ResidentMegabytes();

    const double together = Median(listMs) + Median(sortMs) + Median(loadMs) + Median(layoutMs);
    out << "files                      " << listing.Count() << " ("
        << grid.LastVisibleCell() - grid.FirstVisibleCell() + 1 << " cells on a 1200 x 900 screen)\n";
    out << "median (min-max) of " << rounds << " rounds, ms:\n";
    out << "  ReadFolderFiles          " << Spread(listMs) << "\n";
    out << "  SortListing by name, names made " << Spread(sortMs) << "\n";
    out << "  LoadGridCells            " << Spread(loadMs) << "\n";
    out << "  LayoutGrid               " << Spread(layoutMs) << "\n";
    out << "  together                 " << together << "\n";
    out << "  paint one screen         " << Spread(paintMs) << "\n";
    out << "resident memory, MB: empty folder " << emptyMb << "; listing of " << listing.Count() << " "
        << listedMb - emptyMb << "; its cells alone " << cellsMb - listedMb << "; after all rounds "
        << fullMb - emptyMb << " above the empty folder; peak " << PeakMegabytes() << "\n\n";
    out.flush();
    grid.SetListing(nullptr);
}

// The larger folder's median over the smaller one's.
QString Growth(const std::vector<double>& small, const std::vector<double>& large)
{
    return QString::number(Median(large) / std::max(1e-9, Median(small)), 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (const QString& part : QString(argc > 1 ? argv[1] : "30000").split(QLatin1Char(',')))
        counts.push_back(std::max(1, part.toInt()));
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTextStream out(stdout);

    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    for (const int count : counts) {
        dirs.push_back(std::make_unique<QTemporaryDir>());
        if (!MakeFolder(dirs.back()->path() + QLatin1Char('/'), count))
            return 1;
        out << "folder of " << count << " files ready\n";
    }
    out << "\n";
    for (const auto& dir : dirs)
        TimeBrowsing(app, dir->path() + QLatin1Char('/'), rounds, out);

    // An open listing sorted again, as a click on the sort buttons does.
    std::vector<FolderListing> listings(counts.size());
    for (size_t k = 0; k < counts.size(); ++k) {
        ReadFolderFiles(listings[k], dirs[k]->path() + QLatin1Char('/'));
        SortListing(listings[k], SortKey::Name, SortOrder::Ascending);
    }
    std::vector<std::vector<double>> sizeSortMs(counts.size()), dateSortMs(counts.size());
    // These sorts take a millisecond or two: many more rounds of them, so
    // that a change of the machine's pace during a few does not move the
    // medians.
    const int sortRounds = rounds * 20;
    for (int r = 0; r < sortRounds; ++r) {
        for (size_t k = 0; k < counts.size(); ++k) {
            QElapsedTimer t;
            t.start();
            SortListing(listings[k], SortKey::Size, SortOrder::Descending);
            sizeSortMs[k].push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            SortListing(listings[k], SortKey::Date, SortOrder::Ascending);
            dateSortMs[k].push_back(t.nsecsElapsed() / 1e6);
        }
    }
    out << "an open listing sorted again, median (min-max) of " << sortRounds << " rounds, ms:\n";
    for (size_t k = 0; k < counts.size(); ++k)
        out << "  " << counts[k] << " files: by size " << Spread(sizeSortMs[k], 2) << ", by date "
            << Spread(dateSortMs[k], 2) << "\n";
    if (counts.size() > 1)
        out << "  growth from " << counts.front() << " to " << counts.back() << " files: by size "
            << Growth(sizeSortMs.front(), sizeSortMs.back()) << " x, by date "
            << Growth(dateSortMs.front(), dateSortMs.back()) << " x\n";
    return 0;
}
