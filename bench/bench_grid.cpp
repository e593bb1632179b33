// Browsing a folder of many pictures (30,000 unless a count is given):
// listing and sorting, building and placing the cells, painting one screen of
// them, and the memory the listing and the cells take. Prints figures;
// asserts nothing.
//   build/bench/bench_grid [count] [rounds]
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
QString Spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(v[v.size() / 2], 0, 'f', 1)
        .arg(v.front(), 0, 'f', 1)
        .arg(v.back(), 0, 'f', 1);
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int fileCount = argc > 1 ? atoi(argv[1]) : 30000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    for (int i = 0; i < fileCount; ++i) {
        // Names in no particular order, a few bytes each.
        const int k = int((quint64(i) * 7919u) % quint64(fileCount));
        QFile f(folder + QStringLiteral("Photo_%1.jpg").arg(k, 6, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray(i % 97, 'x'));
        // Dates in another order than the names, so that sorting by date
        // moves every entry as it would in a folder of photographs.
        const qint64 secs = 1500000000 + qint64((quint64(i) * 104729u) % quint64(fileCount)) * 37;
        f.setFileTime(QDateTime::fromSecsSinceEpoch(secs), QFileDevice::FileModificationTime);
    }

    {
        QTextStream ready(stdout);
        ready << "folder of " << fileCount << " files ready\n";
    }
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

    std::vector<double> sizeSortMs, dateSortMs;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        SortListing(listing, SortKey::Size, SortOrder::Descending);
        sizeSortMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        SortListing(listing, SortKey::Date, SortOrder::Ascending);
        dateSortMs.push_back(t.nsecsElapsed() / 1e6);
    }

    const double together = Median(listMs) + Median(sortMs) + Median(loadMs) + Median(layoutMs);
    QTextStream out(stdout);
    out << "files                      " << listing.Count() << " ("
        << grid.LastVisibleCell() - grid.FirstVisibleCell() + 1 << " cells on a 1200 x 900 screen)\n";
    out << "median (min-max) of " << rounds << " rounds, ms:\n";
    out << "  ReadFolderFiles          " << Spread(listMs) << "\n";
    out << "  SortListing by name, names made " << Spread(sortMs) << "\n";
    out << "  LoadGridCells            " << Spread(loadMs) << "\n";
    out << "  LayoutGrid               " << Spread(layoutMs) << "\n";
    out << "  together                 " << together << "\n";
    out << "  paint one screen         " << Spread(paintMs) << "\n";
    out << "  SortListing by size      " << Spread(sizeSortMs) << "\n";
    out << "  SortListing by date      " << Spread(dateSortMs) << "\n";
    out << "resident memory, MB: empty folder " << emptyMb << "; listing of " << listing.Count() << " "
        << listedMb - emptyMb << "; its cells alone " << cellsMb - listedMb << "; after all rounds "
        << fullMb - emptyMb << " above the empty folder; peak " << PeakMegabytes() << "\n";
    return 0;
}
