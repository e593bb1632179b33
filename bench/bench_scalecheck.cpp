// What a thumbnail run over a catalogued folder pays to find the rows stored
// at another screen scale: the first bytes of every stored picture, against
// the folder's names alone (what the run reads anyway) and against reading
// every picture whole.
//   build/bench/bench_scalecheck [rows] [rounds]
// The catalog (one folder of rows, default 30,000, each with a real PNG
// thumbnail of 148 x 110 device pixels) is kept in
// /tmp/tarnivo-bench-scalecheck for the next run.

#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "catalog/Thumbnailer.h"
#include "common/TestPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

const QString kFolder = QStringLiteral("/home/user/photos/2024/");

QString MakeCatalog(int rows)
{
    const QString base = QStringLiteral("/tmp/tarnivo-bench-scalecheck/");
    const QString path = base + QStringLiteral("PicFile-%1.mdb").arg(rows);
    if (QFile::exists(path))
        return path;
    QDir().mkpath(base);
    CatalogDb::CreateCatalog(path);
    auto db = CatalogDb::Open(path);
    DbTransaction tx(*db);
    const qint64 dir = CatalogRows::FindOrAddDir(*db, kFolder);
    for (int i = 0; i < rows; ++i) {
        QImage thumb = TestPictures::Gradient({148, 110});
        // Each row its own picture, as photographs are.
        thumb.setPixel(i % 148, (i / 148) % 110, qRgb(i % 256, 0, 0));
        thumb.setDevicePixelRatio(2);
        CatalogRow r;
        r.dirId = dir;
        r.fileName = QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        r.size = 4000000 + i;
        r.date = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
        r.picture = EncodeThumbnail(thumb);
        r.width = 4000;
        r.height = 3000;
        CatalogRows::Insert(*db, r);
    }
    tx.Commit();
    return path;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int rows = argc > 1 ? QString(argv[1]).toInt() : 30000;
    const int rounds = argc > 2 ? QString(argv[2]).toInt() : 5;
    QTextStream out(stdout);
    const QString path = MakeCatalog(rows);
    out << "catalog " << QFileInfo(path).size() / (1024 * 1024) << " MB, " << rows << " rows in one folder\n";

    std::vector<double> names, starts, whole;
    int atTwo = 0;
    for (int r = 0; r < rounds; ++r) {
        auto db = CatalogDb::Open(path);
        const qint64 dir = *CatalogRows::FindDir(*db, kFolder);
        QElapsedTimer t;
        t.start();
        const auto list = CatalogRows::RowNamesOfDir(*db, dir);
        names.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        atTwo = 0;
        CatalogRows::ForEachPictureStart(*db, dir, 512,
                                         [&](const CatalogRows::RowName&, QByteArrayView start) {
                                             const std::optional<double> s = StoredThumbnailScale(start);
                                             atTwo += s && SameThumbnailScale(*s, 2) ? 1 : 0;
                                         });
        starts.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        qsizetype bytes = 0;
        for (const auto& row : list)
            bytes += CatalogRows::PictureOfRow(*db, row.fileId).size();
        whole.push_back(t.nsecsElapsed() / 1e6);
        if (bytes == 0)
            out << "no pictures read\n";
    }
    out << "median of " << rounds << " rounds, ms: names alone " << Median(names)
        << ", names and picture starts " << Median(starts) << " (" << atTwo
        << " rows found at scale 2), every picture whole " << Median(whole) << "\n";
    return 0;
}
