// The date-taken sort key and caption: a folder of photographs (a small JPEG
// with a full EXIF block written by exiftool, copied; a quarter of them
// without a record) listed and sorted by name, then by the date taken, which
// reads each file's EXIF block, then by the date taken again once read.
// Prints the median (min-max) of each over the rounds.
//   build/bench/bench_takendate [files, default 5000] [rounds, default 5]
#include "browse/FolderListing.h"
#include "common/TestCameraRecord.h"
#include "common/TestPictures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures
{
    std::vector<double> ms;
    void Print(const char* what)
    {
        std::sort(ms.begin(), ms.end());
        std::printf("  %-34s %.1f (%.1f-%.1f)\n", what, ms[ms.size() / 2], ms.front(), ms.back());
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString model = folder + QStringLiteral("model.jpg");
    const QString error = TestCameraRecord::WriteFullJpeg(model);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QFile f(model);
    f.open(QIODevice::ReadOnly);
    const QByteArray withRecord = f.readAll();
    f.close();
    f.remove();
    const QByteArray without = TestPictures::EncodeJpeg(TestPictures::Pattern({64, 48}));
    for (int i = 0; i < files; ++i)
        TestPictures::WriteFile(folder + QStringLiteral("p%1.jpg").arg(i, 6, 10, QLatin1Char('0')),
                                i % 4 == 3 ? without : withRecord);
    std::printf("%d photographs (%lld bytes each with the record), %d threads, %d rounds\n", files,
                qint64(withRecord.size()), QThreadPool::globalInstance()->maxThreadCount(), rounds);

    Figures byName, takenFirst, takenAgain;
    for (int r = 0; r < rounds; ++r) {
        FolderListing listing;
        QElapsedTimer t;
        t.start();
        ReadFolderFiles(listing, folder);
        SortListing(listing, SortKey::Name, SortOrder::Ascending);
        byName.ms.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        ReadFolderFiles(listing, folder);
        SortListing(listing, SortKey::Taken, SortOrder::Ascending);
        takenFirst.ms.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        SortListing(listing, SortKey::Taken, SortOrder::Descending);
        takenAgain.ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("median (min-max), ms:\n");
    byName.Print("listed and sorted by name");
    takenFirst.Print("listed and sorted by date taken");
    takenAgain.Print("sorted again by date taken");
    return 0;
}
