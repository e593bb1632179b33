// The thumbnail pipeline's requests, results and cancels on real files, and
// the memory its workers keep, given back when it is idle.
#include "ProcessMemory.h"
#include "catalog/ThumbnailPipeline.h"
#include "codecs/FileKind.h"
#include "common/TestModernFiles.h"
#include "common/TestPictures.h"
#include "platform/HeapMemory.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace TestPictures;

class TestThumbnailPipeline : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // As the program sets the heap up at start-up.
        KeepHeapThresholds();
    }

    void resultsArriveForTheirKeys()
    {
        const QString a = Path(QStringLiteral("a.jpg")), b = Path(QStringLiteral("b.bmp"));
        QVERIFY(WritePicture(Pattern(QSize(640, 480), 40), a));
        QVERIFY(WritePicture(Pattern(QSize(30, 20)), b));
        ThumbnailPipeline pipeline;
        pipeline.Request(3, a, CellPx(100, 100));
        pipeline.Request(7, b, CellPx(100, 100));
        QVERIFY(pipeline.IsPending(3));
        // The waits come in the opposite order to the requests: waiting for 7 must not lose or use
        // up the result for 3.
        QVERIFY(pipeline.Wait(7));
        QVERIFY(pipeline.Wait(3));
        const ThumbnailPipeline::Result ra = pipeline.Take(3), rb = pipeline.Take(7);
        QVERIFY2(ra.made.ok, qPrintable(ra.made.error));
        QCOMPARE(ra.made.pictureSize, QSize(640, 480));
        QVERIFY(!ra.png.isEmpty());
        // QImage equality also compares the pixel format, and decoding the PNG may give another
        // format than the thumbnail had, so the expected image is converted first.
        QCOMPARE(DecodeThumbnail(ra.png),
                 ra.made.thumbnail.convertToFormat(DecodeThumbnail(ra.png).format()));
        QVERIFY2(rb.made.ok, qPrintable(rb.made.error));
        QCOMPARE(rb.made.pictureSize, QSize(30, 20));
        // Taking a result removes it, which leaves the key neither ready nor pending.
        QVERIFY(!pipeline.IsReady(3) && !pipeline.IsPending(3));
    }

    // Results reach the user-interface thread by themselves, collected in
    // batches, for a caller that only listens; each key once.
    void resultsArriveWithoutWaiting()
    {
        const QString a = Path(QStringLiteral("w.jpg"));
        QVERIFY(WritePicture(Pattern(QSize(320, 240), 40), a));
        ThumbnailPipeline pipeline;
        QSignalSpy delivered(&pipeline, &ThumbnailPipeline::resultReady);
        for (int key = 0; key < 5; ++key)
            pipeline.Request(key, a, CellPx(100, 100));
        // This macro keeps the event loop turning until the count is 5. Without it nothing would
        // be delivered, as the test never calls Wait.
        QTRY_COMPARE(delivered.count(), 5);
        QList<int> keys;
        for (const QList<QVariant>& d : delivered)
            keys << d.at(0).toInt();
        // Decodes may finish in any order, so the keys are sorted before comparing. A key
        // delivered twice in place of another would still show.
        std::sort(keys.begin(), keys.end());
        QCOMPARE(keys, QList<int>({0, 1, 2, 3, 4}));
        for (int key = 0; key < 5; ++key) {
            QVERIFY(pipeline.IsReady(key) && !pipeline.IsPending(key));
            QVERIFY(pipeline.Take(key).made.ok);
        }
        QCOMPARE(pipeline.InFlight(), 0);
    }

    // A cancel reaches the decodes in work through their token; nothing of
    // them is delivered, and requests made afterwards get a fresh token and
    // decode normally.
    void cancelDropsDecodesInWork()
    {
        const QString large = Path(QStringLiteral("large.jpg")), small = Path(QStringLiteral("small.jpg"));
        JpegOptions progressive;
        progressive.progressive = true;
        QVERIFY(WriteFile(large, EncodeJpeg(Gradient(QSize(6000, 4000)), progressive)));
        QVERIFY(WritePicture(Pattern(QSize(200, 150), 10), small));

        ThumbnailPipeline pipeline;
        QSignalSpy delivered(&pipeline, &ThumbnailPipeline::resultReady);
        // One request more than there are threads leaves at least one waiting for a thread: with 4
        // threads, keys 0 to 4 are requested. The 6000 by 4000 progressive JPEG keeps the decodes
        // busy while Cancel is called.
        for (int key = 0; key < pipeline.ThreadCount() + 1; ++key)
            pipeline.Request(key, large, CellPx(100, 100));
        pipeline.Cancel();
        QVERIFY(!pipeline.IsPending(0));
        QVERIFY(!pipeline.Wait(0)); // no longer requested

        // Key 100 lies outside the cancelled keys as long as there are fewer than 100 threads.
        const int next = 100;
        pipeline.Request(next, small, CellPx(100, 100));
        QVERIFY(pipeline.Wait(next));
        const ThumbnailPipeline::Result r = pipeline.Take(next);
        QVERIFY2(r.made.ok, qPrintable(r.made.error));
        QCOMPARE(r.made.pictureSize, QSize(200, 150));
        // A late result from a cancelled decode would raise this count above one.
        QCOMPARE(delivered.count(), 1);
        QCOMPARE(delivered.at(0).at(0).toInt(), next);
    }

    // After a run the program's resident memory comes back to within 15 MB
    // of what it was before: what every worker kept for its next file
    // (coefficient memory, file and stream buffers, the free pages of its
    // heap arena) and the buffers left by pictures decoded whole go back once
    // the pipeline is idle.
    void memoryGoesBackAfterARun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("progressive jpeg") << QStringLiteral("progressive.jpg");
        QTest::newRow("heic decoded whole") << QStringLiteral("whole.heic");
    }
    void memoryGoesBackAfterARun()
    {
        QFETCH(QString, name);
        const QString path = Path(name);
        const QImage photo = PhotoLike(QSize(3000, 2000), 9, 48);
        if (name.endsWith(".jpg")) {
            JpegOptions o;
            o.progressive = true;
            o.lumaSampling = {1, 1}; // 36 MB of coefficient blocks, were they kept whole
            QVERIFY(WriteFile(path, EncodeJpeg(photo, o)));
        } else {
            // No thumbnail in the file: each is decoded whole, 24 MB a
            // picture in the buffers kept for later pictures.
            SetOtherPictureKinds(true);
            TestModernFiles::HeifOptions o;
            o.quality = 50;
            const QString why = TestModernFiles::WriteHeif(photo, path, o);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        const auto kindsOff = qScopeGuard([] { SetOtherPictureKinds(false); });
        ThumbnailPipeline pipeline;
        // The first decode sets up what stays for the program's life.
        pipeline.Request(0, path, CellPx(100, 100));
        QVERIFY(pipeline.Wait(0));
        QVERIFY(pipeline.Take(0).made.ok);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.GiveBackCount() == 1, 20000);
        const long before = ProcessStatusKb("VmRSS:");
        QVERIFY(before > 0);

        const int requests = 2 * pipeline.ThreadCount();
        QSignalSpy delivered(&pipeline, &ThumbnailPipeline::resultReady);
        for (int key = 1; key <= requests; ++key)
            pipeline.Request(key, path, CellPx(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(delivered.count() == requests, 120000);
        for (int key = 1; key <= requests; ++key)
            QVERIFY(pipeline.Take(key).made.ok);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.GiveBackCount() == 2, 20000);
        const long after = ProcessStatusKb("VmRSS:");
        QVERIFY2(after - before <= 15 * 1024,
                 qPrintable(QStringLiteral("%1 kB before the run, %2 kB after it").arg(before).arg(after)));
    }
};

QTEST_MAIN(TestThumbnailPipeline)
#include "tst_thumbnailpipeline.moc"
