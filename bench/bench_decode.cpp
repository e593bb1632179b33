// Full versus reduced decoding of a 4000 x 3000 JPEG, the thumbnail case.
// Prints milliseconds per picture; run by hand (not a test).
#include "codecs/Pictures.h"
#include "common/TestPictures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <cstdio>

namespace {

// Times all the runs as one span and divides by their number, so the result is a mean that
// includes any slower first run; runs must be above zero.
template <typename F> double MsPerRun(int runs, F f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        f();
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    if (!TestPictures::WritePicture(TestPictures::PhotoLike(QSize(4000, 3000)), path, nullptr, 90))
        return 1;
    std::printf("4000 x 3000 JPEG, %lld bytes\n", QFileInfo(path).size());

    const int runs = 5;
    // The baseline for the "x faster" ratios below: 400 ms here against 100 ms reduced prints
    // 4.0x.
    const double full = MsPerRun(runs, [&] { DecodePicture(path); });
    std::printf("full decode:                     %8.1f ms\n", full);
    for (QSize min : {QSize(240, 240), QSize(600, 400), QSize(1500, 1000)}) {
        // Filled in from inside the timed lambda, so the size printed is what the decoder really
        // returned, not the minimum asked for.
        QSize got;
        const double ms = MsPerRun(runs, [&] { got = DecodePictureAtLeast(path, min).size(); });
        std::printf("reduced decode, at least %4dx%-4d -> %4dx%-4d %8.1f ms  (%.1fx faster)\n", min.width(),
                    min.height(), got.width(), got.height(), ms, full / ms);
    }
    const double qtScaled = MsPerRun(runs, [&] {
        QImageReader r(path);
        // An eighth of 4000 x 3000 on each side, which keeps the 4:3 shape.
        r.setScaledSize(QSize(500, 375));
        r.read();
    });
    std::printf("Qt setScaledSize(500x375) alone:  %8.1f ms\n", qtScaled);

    const QImage reduced = DecodePictureAtLeast(path, QSize(240, 240));
    // The decode stays outside the timing; a single stretch is short, hence 200 runs instead of 5.
    const double stretch = MsPerRun(200, [&] { StretchCopy(reduced, reduced.rect(), QSize(116, 87)); });
    std::printf("stretch 500x375 -> 116x87:       %8.3f ms\n", stretch);

    // Thumbnail run shape: many photos over two worker threads.
    const int photos = argc > 1 ? QByteArray(argv[1]).toInt() : 40;
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    // The values are never read; the list only sets how many times the same file is decoded.
    QList<int> items(photos);
    QElapsedTimer t;
    t.start();
    // Returns only when every item is done, so the elapsed time covers the whole batch.
    QtConcurrent::blockingMap(&pool, items, [&](int&) { DecodePictureAtLeast(path, QSize(240, 240)); });
    const double reducedBatch = double(t.elapsed());
    t.restart();
    QtConcurrent::blockingMap(&pool, items, [&](int&) { DecodePicture(path); });
    const double fullBatch = double(t.elapsed());
    // "Each" is wall time over photos: two threads at 100 ms a decode show about 50 ms.
    std::printf("%d photos on 2 threads: reduced %.0f ms (%.1f ms each), full %.0f ms (%.1f ms each)\n",
                photos, reducedBatch, reducedBatch / photos, fullBatch, fullBatch / photos);
    return 0;
}
