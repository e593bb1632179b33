// A progressive JPEG decoded at 1/8 without the AC scans it does not need
// gives the same picture, to the pixel, as the decode of every scan and as
// libjpeg's own 1/8 decode; the thumbnails made from both are the same; the
// decode keeps only the coefficients it reads.
#include "ProcessMemory.h"
#include "catalog/Thumbnailer.h"
#include "codecs/JpegDecoder.h"
#include "codecs/Pictures.h"
#include "common/TestPictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

using namespace TestPictures;

namespace {

// 4:2:0 at 1/8 decodes its chroma by the 2 x 2 IDCT, which uses AC
// coefficients: only the luma's AC scans may go. Sizes are not multiples of
// the MCU, so the partial blocks at the right and bottom edges count too.
const QSize kSize(331, 213);

JpegOptions Layout(const char* name)
{
    JpegOptions o;
    o.progressive = true;
    const QByteArray n(name);
    if (n == "4:2:2")
        o.lumaSampling = {2, 1};
    else if (n == "4:4:4")
        o.lumaSampling = {1, 1};
    else if (n == "grey")
        o.grey = true;
    return o;
}

JpegScan Scan(QVector<int> components, int ss, int se, int ah = 0, int al = 0)
{
    return JpegScan{std::move(components), ss, se, ah, al};
}

// The DC coefficients refined twice, each step a scan of its own.
QVector<JpegScan> DcInThreeSteps()
{
    return {Scan({0, 1, 2}, 0, 0, 0, 2),
            Scan({0}, 1, 63, 0, 1),
            Scan({0, 1, 2}, 0, 0, 2, 1),
            Scan({1}, 1, 63),
            Scan({2}, 1, 63),
            Scan({0, 1, 2}, 0, 0, 1, 0),
            Scan({0}, 1, 63, 1, 0)};
}

// The luma's DC and AC before the chroma's DC: the first scans are not
// the DC scans of every component.
QVector<JpegScan> ChromaDcLate()
{
    return {Scan({0}, 0, 0), Scan({0}, 1, 9),  Scan({0}, 10, 63), Scan({1}, 0, 0),
            Scan({2}, 0, 0), Scan({2}, 1, 63), Scan({1}, 1, 63)};
}

// Each component's DC alone, and the AC in spectral bands refined bit by bit.
QVector<JpegScan> BandsAndBits()
{
    return {Scan({0}, 0, 0, 0, 1),  Scan({1}, 0, 0),        Scan({2}, 0, 0),        Scan({0}, 1, 2, 0, 2),
            Scan({0}, 3, 63, 0, 2), Scan({1}, 1, 63, 0, 1), Scan({2}, 1, 63, 0, 1), Scan({0}, 1, 63, 2, 1),
            Scan({0}, 0, 0, 1, 0),  Scan({1}, 1, 63, 1, 0), Scan({2}, 1, 63, 1, 0), Scan({0}, 1, 63, 1, 0)};
}

// The luma's AC never refined to the last bit and the chroma's never sent:
// libjpeg smooths such blocks from their neighbours' DC values.
QVector<JpegScan> AcNeverComplete()
{
    return {Scan({0, 1, 2}, 0, 0), Scan({0}, 1, 5, 0, 2), Scan({0}, 6, 63)};
}

// Every AC coefficient whole but the ninth of one chroma's, a bit short.
QVector<JpegScan> ChromaNinthShort()
{
    return {Scan({0, 1, 2}, 0, 0), Scan({0}, 1, 63), Scan({1}, 1, 63), Scan({2}, 1, 8),
            Scan({2}, 9, 63, 0, 1)};
}

// The grey picture's own DC refinement in three steps.
QVector<JpegScan> GreyDcInThreeSteps()
{
    return {Scan({0}, 0, 0, 0, 2), Scan({0}, 1, 63, 0, 1), Scan({0}, 0, 0, 2, 1), Scan({0}, 0, 0, 1, 0),
            Scan({0}, 1, 63, 1, 0)};
}

// libjpeg's own decode at 1/8 with its defaults and its own memory manager,
// every scan read, into the picture's byte order of RGB32.
struct PlainJpeg
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jmp_buf jump{};
};

[[noreturn]] void PlainError(j_common_ptr common)
{
    longjmp(reinterpret_cast<PlainJpeg*>(common)->jump, 1);
}

QImage PlainEighth(const QByteArray& jpeg)
{
    PlainJpeg j;
    j.info.err = jpeg_std_error(&j.errors);
    j.errors.error_exit = PlainError;
    jpeg_create_decompress(&j.info);
    QImage image;
    if (setjmp(j.jump)) {
        jpeg_destroy_decompress(&j.info);
        return QImage();
    }
    jpeg_mem_src(&j.info, reinterpret_cast<const uchar*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&j.info, TRUE);
    j.info.scale_num = 1;
    j.info.scale_denom = 8;
    j.info.out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&j.info);
    image = QImage(int(j.info.output_width), int(j.info.output_height), QImage::Format_RGB32);
    while (j.info.output_scanline < j.info.output_height) {
        JSAMPROW row = image.scanLine(int(j.info.output_scanline));
        jpeg_read_scanlines(&j.info, &row, 1);
    }
    jpeg_finish_decompress(&j.info);
    jpeg_destroy_decompress(&j.info);
    return image;
}

// The most a 1/8 decode keeps of its coefficients: two bytes a block of the
// components decoded by DC alone; at most the 25 coefficients the 2 x 2 IDCT
// reads and a mask a block of 4:2:0's chroma; a window of up to five block
// rows of each component that libjpeg works in, rounded up.
qint64 CoefficientBound(QSize size, JpegOptions o)
{
    const auto blocks = [](int pixels, int factor, int maxFactor) {
        const int samples = (pixels * factor + maxFactor - 1) / maxFactor;
        return qint64((samples + 7) / 8);
    };
    const qint64 luma = blocks(size.width(), 1, 1) * blocks(size.height(), 1, 1);
    const int components = o.grey ? 1 : 3;
    qint64 bound = luma * 2 + qint64(components) * (5 * 2 * (size.width() / 8 + 2) * 128 + 1024);
    if (!o.grey) {
        const int h = o.lumaSampling.width(), v = o.lumaSampling.height();
        const qint64 chroma = blocks(size.width(), 1, h) * blocks(size.height(), 1, v);
        const bool twoByTwo = h == 2 && v == 2;
        bound += 2 * chroma * (twoByTwo ? 58 : 2) + (twoByTwo ? 2 * (size.width() / 16 + 2) * 58 : 0);
    }
    return bound;
}

} // namespace

Q_DECLARE_METATYPE(JpegOptions)

class TestJpegScans : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // A 12-megapixel progressive photograph at 1/8 keeps two bytes a block
    // of every component decoded by DC alone and the packed coefficients the
    // 2 x 2 IDCT reads of 4:2:0's chroma, not the 128 bytes of a whole block:
    // the process grows by little more than the stream and the picture.
    void eighthKeepsOnlyDcValues_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<qint64>("growthLimitKb"); // every block kept: 36, 48, 72 MB, 24 MB grey
        QTest::newRow("4:2:0") << "4:2:0" << qint64(10 << 10);
        QTest::newRow("4:2:2") << "4:2:2" << qint64(10 << 10);
        QTest::newRow("4:4:4") << "4:4:4" << qint64(10 << 10);
        QTest::newRow("grey") << "grey" << qint64(10 << 10);
    }
    void eighthKeepsOnlyDcValues()
    {
        QFETCH(QString, layout);
        QFETCH(qint64, growthLimitKb);
        const QSize size(4000, 3000);
        const JpegOptions o = Layout(layout.toLatin1().constData());
        const QByteArray jpeg = EncodeJpeg(PhotoLike(size, 5, 24), o);
        QVERIFY(!jpeg.isEmpty());
        const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
        // What the decodes before this one kept goes, or it would be reused.
        ReleaseKeptJpegMemory();
        ResetPeak();
        const long before = ProcessStatusKb("VmHWM:");
        const JpegDecodeResult r = DecodeJpegAtLeast(data, jpeg.size(), QSize(1, 1));
        const long grown = ProcessStatusKb("VmHWM:") - before;
        QVERIFY2(!r.image.isNull(), qPrintable(r.error));
        QVERIFY(r.scansLeftOut > 0);
        QVERIFY2(r.coefficientBytes <= CoefficientBound(size, o),
                 qPrintable(QString::number(r.coefficientBytes)));
        QVERIFY2(
            grown - qint64(jpeg.size() / 1024) <= growthLimitKb,
            qPrintable(
                QStringLiteral("grew by %1 kB, the stream is %2 kB").arg(grown).arg(jpeg.size() / 1024)));
        QVERIFY(SamePixels(r.image, PlainEighth(jpeg)));
    }

    // The 1/8 decode that keeps only the coefficients it reads gives
    // libjpeg's own 1/8 picture to the byte: every
    // sampling, DC refined by successive approximation, restart markers,
    // sizes that leave partial blocks and MCUs at the edges.
    void eighthIsLibjpegsOwn_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<JpegOptions>("options");

        const QSize sizes[] = {kSize, QSize(17, 9), QSize(1, 1), QSize(1603, 1201), QSize(8, 2049)};
        for (const char* layout : {"4:2:0", "4:2:2", "4:4:4", "grey"}) {
            for (const QSize& size : sizes) {
                const QImage photo = PhotoLike(size, quint32(size.width() + size.height()), 120);
                for (int restart : {0, 3}) {
                    for (bool refined : {false, true}) {
                        JpegOptions o = Layout(layout);
                        o.restartInterval = restart;
                        if (refined)
                            o.scans = o.grey ? GreyDcInThreeSteps() : DcInThreeSteps();
                        const QByteArray name = QByteArray(layout) + ", " + QByteArray::number(size.width()) +
                                                " x " + QByteArray::number(size.height()) + ", restart " +
                                                QByteArray::number(restart) +
                                                (refined ? ", DC in three steps" : ", standard scans");
                        QTest::newRow(name.constData()) << EncodeJpeg(photo, o) << size << o;
                    }
                }
            }
        }
    }
    void eighthIsLibjpegsOwn()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(QSize, size);
        QFETCH(JpegOptions, options);
        QVERIFY(!jpeg.isEmpty());
        const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
        const JpegDecodeResult r = DecodeJpegAtLeast(data, jpeg.size(), QSize(1, 1));
        QVERIFY2(!r.image.isNull(), qPrintable(r.error));
        QVERIFY(r.scansLeftOut > 0);
        const JpegDecodeResult all = DecodeJpegAtLeast(data, jpeg.size(), QSize(1, 1), {}, JpegScans::All);
        QVERIFY2(!all.image.isNull(), qPrintable(all.error));
        QVERIFY2(
            r.coefficientBytes <= CoefficientBound(size, options),
            qPrintable(QStringLiteral("%1 of %2 bytes").arg(r.coefficientBytes).arg(all.coefficientBytes)));
        const QImage own = PlainEighth(jpeg);
        QVERIFY(!own.isNull());
        QVERIFY(SamePixels(r.image, own));
        QVERIFY(SamePixels(all.image, own));
    }

    // leftOut: the AC scans of components decoded by DC alone, counted from
    // the script the file was written with.
    void eighthIsTheSameWithoutAcScans_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QByteArray>("other"); // another picture, the same way
        QTest::addColumn<int>("leftOut");

        const QImage photo = PhotoLike(kSize, 7, 96);
        const QImage other = PhotoLike(kSize, 8, 255);
        const auto add = [&](const QByteArray& name, const JpegOptions& o, int leftOut) {
            QTest::newRow(name.constData()) << EncodeJpeg(photo, o) << EncodeJpeg(other, o) << leftOut;
        };
        // The standard progression: luma AC in four scans (two spectral
        // bands, two refinements), each chroma's AC in two.
        struct Row
        {
            const char* layout;
            int leftOut;
        };
        for (const Row& r : {Row{"4:2:0", 4}, Row{"4:2:2", 8}, Row{"4:4:4", 8}, Row{"grey", 4}}) {
            for (int restart : {0, 1, 5}) {
                JpegOptions o = Layout(r.layout);
                o.restartInterval = restart;
                add(QByteArray(r.layout) + ", restart " + QByteArray::number(restart), o, r.leftOut);
            }
        }
        JpegOptions o = Layout("4:2:0");
        o.arithmetic = true;
        add("4:2:0 arithmetic", o, 4);
        o = Layout("4:4:4");
        o.arithmetic = true;
        o.restartInterval = 3;
        add("4:4:4 arithmetic, restart 3", o, 8);

        struct Script
        {
            const char* name;
            QVector<JpegScan> scans;
            int leftOut420, leftOut444;
        };
        const Script scripts[] = {{"DC in three steps", DcInThreeSteps(), 2, 4},
                                  {"chroma DC after luma AC", ChromaDcLate(), 2, 4},
                                  {"bands and bits", BandsAndBits(), 4, 8},
                                  {"AC never complete", AcNeverComplete(), 0, 0},
                                  {"chroma's ninth AC a bit short", ChromaNinthShort(), 0, 0}};
        for (const Script& s : scripts) {
            for (const char* layout : {"4:2:0", "4:4:4"}) {
                o = Layout(layout);
                o.scans = s.scans;
                o.restartInterval = 2;
                add(QByteArray(s.name) + ", " + layout, o,
                    QByteArray(layout) == "4:2:0" ? s.leftOut420 : s.leftOut444);
            }
        }
    }
    void eighthIsTheSameWithoutAcScans()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(QByteArray, other);
        QFETCH(int, leftOut);
        QVERIFY(!jpeg.isEmpty());
        const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());

        // The decoder keeps its coefficient memory from file to file: what
        // another picture left there must not show through the coefficients
        // a shortened stream never fills in.
        const JpegDecodeResult before = DecodeJpegAtLeast(reinterpret_cast<const uchar*>(other.constData()),
                                                          other.size(), QSize(1, 1), {}, JpegScans::All);
        QVERIFY2(!before.image.isNull(), qPrintable(before.error));
        const JpegDecodeResult needed = DecodeJpegAtLeast(data, jpeg.size(), QSize(1, 1));
        QVERIFY2(!needed.image.isNull(), qPrintable(needed.error));
        QCOMPARE(needed.scansLeftOut, leftOut);
        QCOMPARE(needed.fullSize, kSize);

        const JpegDecodeResult all = DecodeJpegAtLeast(data, jpeg.size(), QSize(1, 1), {}, JpegScans::All);
        QVERIFY2(!all.image.isNull(), qPrintable(all.error));
        QCOMPARE(all.scansLeftOut, 0);
        QCOMPARE(all.image.size(), QSize((kSize.width() + 7) / 8, (kSize.height() + 7) / 8));
        QVERIFY(SamePixels(needed.image, all.image));

        // The thumbnails made from both, in a cell that stretches them.
        const QSize thumb = ThumbnailSize(kSize, CellPx(30, 30));
        QVERIFY(thumb.width() < all.image.width());
        QVERIFY(SamePixels(StretchCopy(needed.image, needed.image.rect(), thumb),
                           StretchCopy(all.image, all.image.rect(), thumb)));
    }

    // Larger than 1/8 every component needs its AC coefficients: every scan
    // is read, and the picture is the one the whole stream gives.
    void largerScalesReadEveryScan_data()
    {
        QTest::addColumn<int>("reduction");
        QTest::newRow("1/4") << 4;
        QTest::newRow("1/2") << 2;
        QTest::newRow("1/1") << 1;
    }
    void largerScalesReadEveryScan()
    {
        QFETCH(int, reduction);
        const QByteArray jpeg = EncodeJpeg(PhotoLike(kSize, 3), Layout("4:4:4"));
        const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
        const QSize atLeast(kSize.width() / reduction, kSize.height() / reduction);
        const JpegDecodeResult needed = DecodeJpegAtLeast(data, jpeg.size(), atLeast);
        const JpegDecodeResult all = DecodeJpegAtLeast(data, jpeg.size(), atLeast, {}, JpegScans::All);
        QVERIFY2(!needed.image.isNull(), qPrintable(needed.error));
        QCOMPARE(needed.scansLeftOut, 0);
        QCOMPARE(needed.image.width(), (kSize.width() + reduction - 1) / reduction);
        QVERIFY(SamePixels(needed.image, all.image));
    }

    // A damaged stream is decoded as it is: what fails with every scan read
    // fails the same way at 1/8, and nothing is left out of it.
    void damagedStreamsAreNotShortened_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        const QByteArray whole = EncodeJpeg(PhotoLike(kSize, 5), Layout("4:4:4"));
        QTest::newRow("cut in the last scan") << whole.left(whole.size() - 200);
        QTest::newRow("cut in the middle") << whole.left(whole.size() / 2);
        // Bytes where a marker belongs, which libjpeg skips with a warning.
        QByteArray junk = whole;
        junk.insert(junk.indexOf(QByteArray("\xFF\xDA", 2)), QByteArray("\x12\x34\x56", 3));
        QTest::newRow("stray bytes before the first scan") << junk;
    }
    void damagedStreamsAreNotShortened()
    {
        QFETCH(QByteArray, jpeg);
        const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
        const JpegDecodeResult needed = DecodeJpegAtLeast(data, jpeg.size(), QSize(1, 1));
        const JpegDecodeResult all = DecodeJpegAtLeast(data, jpeg.size(), QSize(1, 1), {}, JpegScans::All);
        QCOMPARE(needed.scansLeftOut, 0);
        QCOMPARE(needed.image.isNull(), all.image.isNull());
        QCOMPARE(needed.error, all.error);
        if (!all.image.isNull())
            QVERIFY(SamePixels(needed.image, all.image));
    }

    // Through the file: a thumbnail run's thumbnail of a large progressive
    // photograph is the one the decode of every scan gives.
    void thumbnailOfAProgressiveFile_data()
    {
        QTest::addColumn<QString>("layout");
        for (const char* layout : {"4:2:0", "4:2:2", "4:4:4", "grey"})
            QTest::newRow(layout) << QString::fromLatin1(layout);
    }
    void thumbnailOfAProgressiveFile()
    {
        QFETCH(QString, layout);
        const QSize size(1603, 1201);
        JpegOptions o = Layout(layout.toLatin1().constData());
        o.restartInterval = 4;
        const QByteArray jpeg = EncodeJpeg(PhotoLike(size, 11), o);
        const QString path = dir_.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(WriteFile(path, jpeg));

        const ThumbnailCell cell = CellPx(80, 80);
        const ThumbnailResult made = MakeThumbnail(path, cell);
        QVERIFY2(made.ok, qPrintable(made.error));
        QCOMPARE(made.pictureSize, size);

        const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
        const QSize thumb = ThumbnailSize(size, cell);
        // The reduction the thumbnail uses is 1/8 for this size and cell.
        QCOMPARE(JpegReduction(size, thumb * 2), 8);
        const JpegDecodeResult all = DecodeJpegAtLeast(data, jpeg.size(), thumb * 2, {}, JpegScans::All);
        QVERIFY2(!all.image.isNull(), qPrintable(all.error));
        QVERIFY(SamePixels(made.thumbnail, StretchCopy(all.image, all.image.rect(), thumb)));
        QVERIFY(DecodeJpegAtLeast(data, jpeg.size(), thumb * 2).scansLeftOut > 0);
    }
};

QTEST_MAIN(TestJpegScans)
#include "tst_jpegscans.moc"
