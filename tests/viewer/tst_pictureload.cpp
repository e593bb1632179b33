/*
 * Checks how pictures are loaded from disk and drawn at a zoom factor: the resulting size, which
 * source pixel lands where, what is refused, and whether large pixel buffers get mixed up between
 * pictures. The tests write generated files into one shared temporary directory, load them with
 * LoadPictureScaled and compare the result with the source or an expected size. A name not classed
 * as a picture gives a null image, while a file that cannot be decoded, or a result that is too
 * large, throws TarnivoError. Qt Test runs initTestCase first and a _data slot before the test it
 * feeds, so a _data slot may already write to the directory.
 */
#include "codecs/Pictures.h"
#include "common/TestPictures.h"
#include "platform/Error.h"
#include "viewer/PictureLoad.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace TestPictures;

class TestPictureLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void zoomSteps();
    void sizeAtFactor_data();
    void sizeAtFactor();
    void stretchIsPlainCopy_data();
    void stretchIsPlainCopy();
    void notAPictureLoadsNothing_data();
    void notAPictureLoadsNothing();
    void failuresThrow_data();
    void failuresThrow();
    void scaledPictureOverOneGigabyteIsRefused();
    void largePicturesKeepTheirOwnPixels();
    void keptBuffersServeOnePictureEach();

private:
    // Shared by the tests and removed with this object. Rows may overwrite a file of the same
    // name, but missing.bmp and gone.avi must never be written, since their rows need the file to
    // be absent.
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
};

void TestPictureLoad::zoomSteps()
{
    // Captions below 100% carry a leading space, so they are all four characters wide.
    const char* captions[kZoomSteps] = {" 25%", " 50%", " 75%", "100%", "125%", "150%", "175%", "200%"};
    for (int i = 0; i < kZoomSteps; ++i) {
        QCOMPARE(ZoomCaption(i), QString::fromLatin1(captions[i]));
        // Steps are a quarter apart and start at 25%: step 0 gives 0.25, step 3 gives 1.0 and step
        // 7 gives 2.0.
        QCOMPARE(ZoomFactor(i), 0.25 * (i + 1));
    }
    QCOMPARE(ZoomFactor(kInitialZoomStep), 1.0);
}

void TestPictureLoad::sizeAtFactor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("bmp 100%") << "a.bmp" << QSize(64, 48) << 1.0 << QSize(64, 48);
    QTest::newRow("bmp 50% even") << "a.bmp" << QSize(64, 48) << 0.5 << QSize(32, 24);
    // Width and height are rounded separately, halves upwards: 101 x 0.5 = 50.5 gives 51, and 51 x
    // 0.5 = 25.5 gives 26.
    QTest::newRow("bmp 50% odd, halves up") << "b.bmp" << QSize(101, 51) << 0.5 << QSize(51, 26);
    QTest::newRow("bmp 25%") << "b.bmp" << QSize(101, 51) << 0.25 << QSize(25, 13);
    QTest::newRow("bmp 175%") << "b.bmp" << QSize(101, 51) << 1.75 << QSize(177, 89);
    QTest::newRow("bmp 200%") << "a.bmp" << QSize(64, 48) << 2.0 << QSize(128, 96);
    // 1 x 0.25 would round to 0, so a side has a lower limit of one pixel.
    QTest::newRow("one pixel at 25% stays a pixel") << "c.bmp" << QSize(1, 1) << 0.25 << QSize(1, 1);
    // JPEGs keep their bottom row, whatever the case of the name.
    QTest::newRow("jpg keeps every row") << "d.jpg" << QSize(40, 30) << 1.0 << QSize(40, 30);
    QTest::newRow("JPG keeps every row") << "e.JPG" << QSize(40, 31) << 1.0 << QSize(40, 31);
    QTest::newRow("gif 150%") << "f.gif" << QSize(50, 30) << 1.5 << QSize(75, 45);
    QTest::newRow("ico 75%") << "g.ico" << QSize(32, 32) << 0.75 << QSize(24, 24);
    QTest::newRow("wmf 100%") << "h.wmf" << QSize(120, 90) << 1.0 << QSize(120, 90);
    QTest::newRow("wmf 125%") << "h.wmf" << QSize(120, 90) << 1.25 << QSize(150, 113);
}

void TestPictureLoad::sizeAtFactor()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(double, factor);
    QFETCH(QSize, expected);
    const QString path = Path(name);
    if (name.endsWith(QLatin1String("wmf")))
        QVERIFY(WriteFile(path, MakeTestWmf(size)));
    else
        QVERIFY(WritePicture(Pattern(size, 4), path));
    const QImage img = LoadPictureScaled(path, factor);
    QCOMPARE(img.size(), expected);
    // The size worked out without loading must agree with the size of the loaded picture.
    QCOMPARE(ScaledPictureSize(size, factor), expected);
}

void TestPictureLoad::stretchIsPlainCopy_data()
{
    QTest::addColumn<double>("factor");
    QTest::newRow("100%") << 1.0;
    QTest::newRow("200%") << 2.0;
    QTest::newRow("50%") << 0.5;
    QTest::newRow("75%") << 0.75;
}

// Every pixel is one of the source's, taken from under the target pixel's
// centre: no smoothing, no new colours.
void TestPictureLoad::stretchIsPlainCopy()
{
    QFETCH(double, factor);
    const QImage source = Pattern(QSize(48, 40), 3);
    const QString path = Path(QStringLiteral("plain.bmp"));
    QVERIFY(WritePicture(source, path));
    const QImage img = LoadPictureScaled(path, factor);
    QCOMPARE(img.size(), ScaledPictureSize(source.size(), factor));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The half moves the sample to the pixel's centre. At 50%, 48 columns become 24 and
            // target column 0 reads int(0.5 x 48 / 24) = source column 1; at 200%, target columns
            // 0 and 1 both read source column 0.
            const int sx = int((x + 0.5) * source.width() / img.width());
            const int sy = int((y + 0.5) * source.height() / img.height());
            QCOMPARE(img.pixel(x, y), source.pixel(sx, sy));
        }
}

void TestPictureLoad::notAPictureLoadsNothing_data()
{
    QTest::addColumn<QString>("name");
    // A real JPEG under a name PictureKindOf does not class as a picture.
    QTest::newRow("jpeg") << "photo.jpeg";
    QTest::newRow("wav") << "sound.wav";
    QTest::newRow("txt") << "notes.txt";
    QTest::newRow("missing avi") << "gone.avi";
}

void TestPictureLoad::notAPictureLoadsNothing()
{
    QFETCH(QString, name);
    const QString path = Path(name);
    // The other rows hold valid JPEG bytes, so the name alone must rule them out. The avi is left
    // absent: even then the result is a null image, not the error that a missing bmp gives.
    if (!name.startsWith(QLatin1String("gone")))
        QVERIFY(WriteFile(path, EncodeJpeg(Pattern(QSize(16, 16)))));
    // Starts as a real picture, so the null check below can pass only through what the load
    // returned.
    QImage img(5, 5, QImage::Format_RGB32);
    img = LoadPictureScaled(path, 1.0);
    QVERIFY(img.isNull());
}

void TestPictureLoad::failuresThrow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("inDescription");

    const QByteArray jpeg = EncodeJpeg(Gradient(QSize(120, 90)));
    // A separate copy: patching its size leaves the bytes in jpeg whole for the truncated row
    // below.
    QByteArray absurd = jpeg;
    QVERIFY(PatchJpegSize(absurd, QSize(60000, 60000)));
    QTest::newRow("missing file") << "missing.bmp" << QByteArray() << "missing.bmp";
    QTest::newRow("truncated jpg") << "cut.jpg" << jpeg.left(jpeg.size() / 3) << "";
    QVERIFY(WritePicture(Gradient(QSize(120, 90)), Path(QStringLiteral("whole.bmp"))));
    QFile bmp(Path(QStringLiteral("whole.bmp")));
    QVERIFY(bmp.open(QIODevice::ReadOnly));
    const QByteArray bmpBytes = bmp.readAll();
    QTest::newRow("truncated bmp") << "cut.bmp" << bmpBytes.left(bmpBytes.size() / 2)
                                   << "最後の行より前で終わって";
    const QByteArray gif = EncodeGif(PhotoLike(QSize(120, 90)));
    QTest::newRow("truncated gif") << "cut.gif" << gif.left(gif.size() / 2) << "途中で終わって";
    QTest::newRow("text named bmp") << "text.bmp" << QByteArray("not a bitmap at all") << "";
    // The data is still that of a 120 x 90 picture; only the stated size is absurd. At 4 bytes a
    // pixel it would need 14.4 GB, and the error must name the figure.
    QTest::newRow("jpg claiming 60000 x 60000") << "huge.jpg" << absurd << "60000";
}

void TestPictureLoad::failuresThrow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, inDescription);
    const QString path = Path(name);
    // A row without bytes writes nothing, which is how the missing file stays missing.
    if (!bytes.isEmpty())
        QVERIFY(WriteFile(path, bytes));
    try {
        LoadPictureScaled(path, 1.0);
        QFAIL("no error");
    } catch (const TarnivoError& e) {
        QVERIFY(!e.Description().isEmpty());
        QVERIFY2(e.Description().contains(inDescription), qPrintable(e.Description()));
    }
}

void TestPictureLoad::scaledPictureOverOneGigabyteIsRefused()
{
    const QString path = Path(QStringLiteral("small.bmp"));
    QVERIFY(WritePicture(Pattern(QSize(100, 100)), path));
    // 100000 x 100000 pixels: far past a gigabyte, refused before allocating.
    QVERIFY_THROWS_EXCEPTION(TarnivoError, LoadPictureScaled(path, 1000.0));
    // 16400 x 16400 x 4 bytes is just over a gigabyte.
    QVERIFY_THROWS_EXCEPTION(TarnivoError, LoadPictureScaled(path, 164.0));
    // The limit also holds when a picture already in memory is scaled, with no file involved.
    QVERIFY_THROWS_EXCEPTION(TarnivoError, ScalePicture(Pattern(QSize(100, 100)), 164.0));
    // The same file still loads at a modest factor after the refusals.
    QCOMPARE(LoadPictureScaled(path, 2.0).size(), QSize(200, 200));
}

// Large decodes reuse the memory of pictures that are gone: a picture still
// held is never written over, and a reused buffer holds only the new picture.
void TestPictureLoad::largePicturesKeepTheirOwnPixels()
{
    const QSize size(1800, 1400); // about 10 MB decoded
    QList<QImage> sources;
    for (int i = 0; i < 4; ++i) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 80, 200, 200));
        // A mark that differs per picture, away from the corners.
        for (int y = 100 + 50 * i; y < 160 + 50 * i; ++y)
            for (int x = 300; x < 380; ++x)
                img.setPixel(x, y, qRgb(0, 0, 0));
        sources << img;
        QVERIFY(WritePicture(img, Path(QStringLiteral("large%1.jpg").arg(i)), nullptr, 95));
    }
    // JPEG is lossy, so channels may differ from the source by up to 11 levels.
    const auto close = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) < 12 && qAbs(qGreen(a) - qGreen(b)) < 12 &&
               qAbs(qBlue(a) - qBlue(b)) < 12;
    };
    // Returns a bool because QVERIFY contains a plain return and cannot be used in a lambda that
    // gives a value.
    const auto matches = [&](const QImage& img, int i) {
        if (img.size() != size)
            return false;
        // Two points lie near opposite corners, one inside this picture's mark and one where the
        // next picture has its own. For picture 1 these are y = 180, black, and y = 230, plain
        // colour, so pixels from another picture would show.
        for (const QPoint p : {QPoint(10, 10), QPoint(340, 130 + 50 * i),
                               QPoint(340, 130 + 50 * ((i + 1) % 4)), QPoint(1790, 1390)})
            if (!close(img.pixel(p), sources[i].pixel(p)))
                return false;
        return true;
    };
    // Stays alive through both rounds while the other pictures come and go, and is checked again
    // after every load.
    QImage held = LoadPictureScaled(Path("large0.jpg"), 1.0);
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i < 4; ++i) {
            const QImage img = LoadPictureScaled(Path(QStringLiteral("large%1.jpg").arg(i)), 1.0);
            QVERIFY2(matches(img, i), qPrintable(QStringLiteral("picture %1").arg(i)));
            QVERIFY(matches(held, 0));
        }
    held = QImage();
    QVERIFY(matches(LoadPictureScaled(Path("large2.jpg"), 1.0), 2));
}

// Buffers kept from pictures that went: a kept buffer goes to one picture
// only, and dropping the spare buffers leaves pictures still held alone.
void TestPictureLoad::keptBuffersServeOnePictureEach()
{
    const QSize size(2000, 1500); // 12 MB, kept by the buffer pool
    // Each index gets its own colour, so two pictures sharing a buffer would both show the later
    // fill. The formula stays within 0 to 255 for the indexes 0 to 4 used here.
    const auto filled = [&](int i) {
        QImage img = NewPicture(size, QImage::Format_RGB32);
        if (!img.isNull())
            img.fill(qRgb(40 * i, 255 - 40 * i, 7 * i));
        return img;
    };
    const auto intact = [&](const QImage& img, int i) {
        const QRgb want = qRgb(40 * i, 255 - 40 * i, 7 * i);
        for (int y = 0; y < img.height(); y += 97)
            for (int x = 0; x < img.width(); x += 89)
                if (img.pixel(x, y) != want)
                    return false;
        // The grid steps miss the last row and column (they end at 1455 and 1958), so the final
        // pixel is tested by itself.
        return img.pixel(img.width() - 1, img.height() - 1) == want;
    };
    for (int round = 0; round < 3; ++round) {
        QList<QImage> held;
        for (int i = 0; i < 3; ++i)
            held << filled(i);
        // Two buffers go back to the pool and out again, to more pictures
        // than were kept.
        held[0] = QImage();
        // Emptied before filled is called again: in a plain assignment the new picture would be
        // made while the old one still held its buffer.
        held[2] = QImage();
        held[0] = filled(0);
        held[2] = filled(2);
        // Four pictures have now been requested after two were released, so at least two need
        // memory from elsewhere. The check waits until all five are filled, because a later fill
        // could damage an earlier picture.
        held << filled(3) << filled(4);
        for (int i = 0; i < held.size(); ++i)
            QVERIFY2(intact(held[i], i),
                     qPrintable(QStringLiteral("round %1, picture %2").arg(round).arg(i)));
        held[3] = QImage();
        // Pictures 0, 1, 2 and 4 are still held here and must survive. Picture 1 is released only
        // afterwards, so a buffer also comes back after the drop, followed by two new requests.
        DropSparePictureBuffers();
        held[1] = QImage();
        held[1] = filled(1);
        held[3] = filled(3);
        for (int i = 0; i < held.size(); ++i)
            QVERIFY(intact(held[i], i));
    }
}

QTEST_GUILESS_MAIN(TestPictureLoad)
#include "tst_pictureload.moc"
