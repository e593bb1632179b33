/*
 * Checks picture decoding, JPEG reduction, stretching, rotation, BMP saving and file icons by
 * making small pictures in a temporary folder and reading them back. Most tests follow one path:
 * generate an image, write it to a file, pass the path to the code under test, then compare size
 * and pixels with the source. Qt's own image reader serves as a second opinion on the GIF encoder
 * and the BMP writer. The temporary folder is shared by the tests and must be valid before they
 * run. Damaged input is built by cutting or patching the bytes of good files.
 */
#include "codecs/Pictures.h"
#include "common/TestPictures.h"
#include "platform/Icons.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace TestPictures;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// expected bytes fails without a separate check.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QImage::pixel() looks palette indexes up, so indexed and mono images yield real colours that can
// be compared with those of 24-bit or 32-bit images.
QSet<QRgb> Colours(const QImage& img)
{
    QSet<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.insert(img.pixel(x, y));
    return out;
}

// A little-endian 32-bit value written into bytes at offset.
void Poke32(QByteArray& bytes, int offset, quint32 v)
{
    // Lowest byte first: 30000 is 0x7530 and is written as 30 75 00 00. The four bytes from offset
    // must already exist, since the array is meant to be patched, not extended.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table of rows for the slot of the same name, which then runs
// once for each row.
class TestPictures_ : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesEachKind_data();
    void decodesEachKind();
    void gifEncoderRoundTrips_data();
    void gifEncoderRoundTrips();
    void transparentIconOnWhite();
    void damagedFiles_data();
    void damagedFiles();
    void failureNeverGivesAnotherPicture();
    void reducedJpeg_data();
    void reducedJpeg();
    void reducedJpegIsPureDctScaling();
    void otherKindsDecodeFullSize();
    void stretchIsNearestNeighbour_data();
    void stretchIsNearestNeighbour();
    void stretchNegativeExtentsMirror();
    void rotationsAreExact();
    void saveAsBmp();
    void saveAsBmpFailureLeavesNothing();
    void saveAsBmpIntoReadOnlyFolder();
    void wavIconIsDrawn();

private:
    // One folder serves the whole run and is deleted with its contents when the object is
    // destroyed. Files stay between tests and rows, so a name used twice meets the earlier file.
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
};

void TestPictures_::initTestCase()
{
    // If this fails, Qt Test runs none of the test functions, so they can rely on the folder.
    QVERIFY(dir_.isValid());
    SetUpIconTheme();
}

// The lossless flag decides whether pixels are compared as well as sizes. Suffixes in mixed case
// check that the kind is recognised whatever the case.
void TestPictures_::decodesEachKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("lossless");

    QTest::newRow("bmp") << "a.bmp" << QSize(64, 48) << true;
    QTest::newRow("jpg") << "b.jpg" << QSize(64, 48) << false;
    QTest::newRow("JPG upper case") << "c.JPG" << QSize(33, 17) << false;
    QTest::newRow("gif") << "d.gif" << QSize(50, 30) << true;
    QTest::newRow("ico 32") << "e.ico" << QSize(32, 32) << true;
    QTest::newRow("ico 48") << "f.Ico" << QSize(48, 48) << true;
    QTest::newRow("wmf") << "g.wmf" << QSize(120, 90) << false;
    QTest::newRow("one pixel bmp") << "h.bmp" << QSize(1, 1) << true;
    // At 24 bits a pixel a row of 33 pixels takes 99 bytes and is padded to 100, so a decoder that
    // ignored the padding would shift each row after the first.
    QTest::newRow("bmp with padded rows") << "i.bmp" << QSize(33, 17) << true;
    // A GIF code table holds at most 4096 entries, and 300 x 200 gives 60,000 pixels to code in a
    // single frame.
    QTest::newRow("gif of one frame filling its code table") << "j.gif" << QSize(300, 200) << true;
}

void TestPictures_::decodesEachKind()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, lossless);
    const QString path = Path(name);
    const QImage source = Pattern(size, 4);
    // A metafile holds drawing commands rather than pixels, so it comes from its own generator and
    // only its size is compared.
    if (name.endsWith(QLatin1String("wmf"), Qt::CaseInsensitive))
        QVERIFY(WriteFile(path, MakeTestWmf(size)));
    else
        QVERIFY(WritePicture(source, path));
    QString error;
    const QImage img = DecodePicture(path, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.size(), size);
    if (lossless) {
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QCOMPARE(img.pixel(x, y), source.pixel(x, y));
    }
    QSize full;
    // A minimum of 1 x 1 permits the strongest reduction, yet full must still report the size of
    // the picture in the file, not that of the image returned.
    const QImage again = DecodePictureAtLeast(path, QSize(1, 1), &full, &error);
    QVERIFY2(!again.isNull(), qPrintable(error));
    QCOMPARE(full, size);
}

void TestPictures_::gifEncoderRoundTrips_data()
{
    QTest::addColumn<QImage>("picture");
    // Mono keeps one bit a pixel, so the trip through it leaves at most two colours; RGB32 then
    // gives plain colour values to compare.
    QTest::newRow("two colours")
        << Pattern(QSize(9, 5), 1).convertToFormat(QImage::Format_Mono).convertToFormat(QImage::Format_RGB32);
    QTest::newRow("eight colours") << Pattern(QSize(31, 29), 3);
    // 256 colours and enough pixels to fill the code table several times.
    QImage many(300, 200, QImage::Format_RGB32);
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    QRandomGenerator rng(7);
    for (int y = 0; y < many.height(); ++y)
        for (int x = 0; x < many.width(); ++x) {
            // The whole colour follows from v, which keeps the picture within the 256 colours a
            // GIF palette can hold. For example, v = 40 gives red 40, green 215 and blue 280 & 255
            // = 24.
            const int v = int(rng.bounded(256));
            many.setPixel(x, y, qRgb(v, 255 - v, (v * 7) & 255));
        }
    QTest::newRow("256 colours, table resets") << many;
    QTest::newRow("one pixel") << Pattern(QSize(1, 1));
}

// Qt's reader checks the encoder first, independently of DecodePicture. The other tests that use
// EncodeGif for their input depend on this result.
void TestPictures_::gifEncoderRoundTrips()
{
    QFETCH(QImage, picture);
    const QString path = Path(QStringLiteral("round.gif"));
    QVERIFY(WriteFile(path, EncodeGif(picture)));
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("gif"));
    const QImage back = reader.read();
    QVERIFY2(!back.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(back.size(), picture.size());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            QCOMPARE(back.pixel(x, y), picture.pixel(x, y));
    // A whole file passes the decoder's check of the frame's length.
    QString error;
    QCOMPARE(DecodePicture(path, &error).size(), picture.size());
}

void TestPictures_::transparentIconOnWhite()
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha. Dropping the alpha channel without blending would
    // turn the corner black, so a white corner shows that the icon was laid on white.
    icon.fill(Qt::transparent);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            icon.setPixel(x, y, qRgb(200, 0, 0));
    const QString path = Path(QStringLiteral("clear.ico"));
    QVERIFY(WritePicture(icon, path));
    QString error;
    const QImage img = DecodePicture(path, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QVERIFY(!img.hasAlphaChannel());
    QCOMPARE(img.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(16, 16), qRgb(200, 0, 0));
}

// With mustFail true, decoding has to return a null image. With false, either outcome is accepted,
// but a null image still needs an error message. The good files are written once and each row
// damages its own copy of their bytes.
void TestPictures_::damagedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("mustFail");

    const QString jpg = Path(QStringLiteral("src.jpg")), bmp = Path(QStringLiteral("src.bmp")),
                  ico = Path(QStringLiteral("src.ico"));
    WritePicture(Gradient(QSize(200, 150)), jpg);
    WritePicture(Gradient(QSize(41, 30)), bmp); // 24 bits a pixel, rows padded
    WritePicture(Pattern(QSize(32, 32)), ico);
    const QByteArray jpgBytes = ReadAll(jpg), bmpBytes = ReadAll(bmp), icoBytes = ReadAll(ico);
    // Byte 28 is the low byte of the bitmap's bits per pixel. The cuts below count on 24: a row of
    // 41 pixels takes 123 bytes, padded to 124, so 30 rows make 3720 bytes after the 54 bytes of
    // headers.
    QCOMPARE(int(bmpBytes[28]), 24);

    // A JPEG cut short fails rather than coming out grey below the cut.
    QTest::newRow("truncated jpeg") << "t.jpg" << jpgBytes.left(jpgBytes.size() / 3) << true;
    QTest::newRow("jpeg header only") << "h.jpg" << jpgBytes.left(200) << true;
    QTest::newRow("zero-byte jpeg") << "z.jpg" << QByteArray() << true;
    QByteArray lying = bmpBytes;
    // At 24 bits a pixel this claims 30000 x 90000 bytes, 2.7 GB, from a file with 3720 bytes of
    // pixels.
    Poke32(lying, 18, 30000); // width
    Poke32(lying, 22, 30000); // height
    QTest::newRow("bmp with a lying header") << "l.bmp" << lying << true;
    QByteArray negative = bmpBytes;
    // The cast keeps the bit pattern: -5 is stored as FB FF FF FF, which a reader of signed values
    // sees as -5 again.
    Poke32(negative, 18, quint32(-5));
    QTest::newRow("bmp with negative width") << "n.bmp" << negative << true;
    // Uncompressed rows have a known length: a bitmap cut short fails
    // rather than coming out black below the cut, and so does a gif frame.
    QTest::newRow("bmp cut short") << "c.bmp" << bmpBytes.left(80) << true;
    QTest::newRow("half of a 24-bit bmp") << "half.bmp" << bmpBytes.left(bmpBytes.size() / 2) << true;
    QTest::newRow("bmp one byte short") << "short.bmp" << bmpBytes.left(bmpBytes.size() - 1) << true;
    QByteArray vast = bmpBytes.left(54 + 1000);
    Poke32(vast, 18, 7900); // within the budget, but 1,000 bytes of its 187 MB of pixels
    Poke32(vast, 22, 7900);
    QTest::newRow("7900 x 7900 bmp holding 1000 bytes") << "vast.bmp" << vast << true;
    QByteArray topDown = bmpBytes.left(bmpBytes.size() - 200);
    // A negative height means the top row is stored first. The length check must use its absolute
    // value: 30 rows need 3720 bytes and only 3520 are left.
    Poke32(topDown, 22, quint32(-30));
    QTest::newRow("top-down bmp cut short") << "down.bmp" << topDown << true;
    const QByteArray gif = EncodeGif(PhotoLike(QSize(120, 90)));
    QTest::newRow("gif cut at 50 %") << "half.gif" << gif.left(gif.size() / 2) << true;
    QTest::newRow("gif cut at 90 %") << "most.gif" << gif.left(gif.size() * 9 / 10) << true;
    QTest::newRow("gif cut in its header") << "head.gif" << gif.left(20) << true;
    QTest::newRow("zero-byte gif") << "z.gif" << QByteArray() << true;
    // The explicit length is needed because the bytes contain zeros; without it the array would
    // end before the first one. The header announces 16 x 16 pixels and nothing follows.
    QTest::newRow("gif header only") << "h.gif" << QByteArray("GIF89a\x10\x00\x10\x00", 10) << true;
    // The first directory entry begins at byte 6: width at 6, height at 7, image size at 14 and
    // image offset at 18. A decoder may overlook a wrong directory and use the image itself, so
    // success is allowed here.
    QByteArray absurdIco = icoBytes;
    absurdIco[6] = 0; // directory: width 256
    absurdIco[7] = 0;
    Poke32(absurdIco, 14, 0x7FFFFFF0); // image size
    QTest::newRow("ico with absurd sizes") << "a.ico" << absurdIco << false;
    QByteArray absurdIco2 = icoBytes;
    // The low two bytes of the image's offset. The uchar casts keep bytes above 127 from turning
    // negative. With a single entry the image can start at 6 + 16 = 22, stored as 16 00.
    const int offset = int(uchar(icoBytes[18]) | (uchar(icoBytes[19]) << 8));
    Poke32(absurdIco2, offset + 4, 0x40000000); // inner bitmap width
    Poke32(absurdIco2, offset + 8, 0x40000000);
    QTest::newRow("ico with absurd inner bitmap") << "b.ico" << absurdIco2 << false;
    QTest::newRow("zero-byte ico") << "z.ico" << QByteArray() << true;
    QByteArray noise(3000, '\0');
    QRandomGenerator rng(99);
    for (char& c : noise)
        c = char(rng.bounded(256));
    QTest::newRow("random bytes named wmf") << "r.wmf" << noise << true;
    QTest::newRow("random bytes named gif") << "r.gif" << noise << true;
    QTest::newRow("zero-byte wmf") << "z.wmf" << QByteArray() << true;
    QTest::newRow("text named bmp") << "t.bmp" << QByteArray("hello, not a picture\n") << true;
}

// Each row goes through both the full and the reduced decoder, since either could accept what the
// other refuses.
void TestPictures_::damagedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, mustFail);
    const QString path = Path(name);
    QVERIFY(WriteFile(path, bytes));
    QString error;
    const QImage img = DecodePicture(path, &error);
    if (img.isNull())
        QVERIFY(!error.isEmpty());
    else
        QVERIFY(!mustFail);
    QSize full;
    const QImage reduced = DecodePictureAtLeast(path, QSize(20, 20), &full, &error);
    if (reduced.isNull())
        QVERIFY(!error.isEmpty());
    else
        QVERIFY(!mustFail);
}

void TestPictures_::failureNeverGivesAnotherPicture()
{
    // The good picture is decoded just before the bad one, so anything kept from that call would
    // show up in the next result.
    const QString good = Path(QStringLiteral("good.jpg")), bad = Path(QStringLiteral("bad.jpg"));
    QVERIFY(WritePicture(Gradient(QSize(80, 60)), good));
    // The first four bytes are those of a JPEG's opening markers, so the file looks right by its
    // signature but holds no picture.
    QVERIFY(WriteFile(bad, QByteArray("\xFF\xD8\xFF\xE0 not really", 16)));
    QString error;
    QVERIFY(!DecodePicture(good, &error).isNull());
    QSize full(5, 5);
    const QImage img = DecodePictureAtLeast(bad, QSize(10, 10), &full, &error);
    QVERIFY(img.isNull());
    QVERIFY(!error.isEmpty());
    // full may come back invalid or with some other size, but not with the size of the picture
    // decoded before.
    QVERIFY(!full.isValid() || full != QSize(80, 60));
    QVERIFY(DecodePicture(Path(QStringLiteral("missing.bmp")), &error).isNull());
    QVERIFY(error.contains(QLatin1String("missing.bmp")));
    // No good.png is written; good.jpg beside it must not be opened in its place.
    QVERIFY(DecodePicture(Path(QStringLiteral("good.png")), &error).isNull());
}

// The expected size is the smallest of full, 1/2, 1/4 and 1/8 that still covers minSize in both
// directions, with fractions rounded up. In the second row 1/8 gives 200 x 150, one line short of
// 151, so 1/4 is taken.
void TestPictures_::reducedJpeg_data()
{
    QTest::addColumn<QSize>("full");
    QTest::addColumn<QSize>("minSize");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("1/8") << QSize(1600, 1200) << QSize(192, 144) << QSize(200, 150);
    QTest::newRow("1/4 when 1/8 is one short") << QSize(1600, 1200) << QSize(192, 151) << QSize(400, 300);
    QTest::newRow("1/4") << QSize(1600, 1200) << QSize(300, 200) << QSize(400, 300);
    QTest::newRow("1/2 by height") << QSize(1600, 1200) << QSize(100, 400) << QSize(800, 600);
    QTest::newRow("full when small") << QSize(300, 200) << QSize(200, 150) << QSize(300, 200);
    // 1001 / 8 = 125.1 gives 126, and 753 / 8 = 94.1 gives 95.
    QTest::newRow("odd sizes round up") << QSize(1001, 753) << QSize(120, 90) << QSize(126, 95);
    QTest::newRow("odd 1/2") << QSize(641, 481) << QSize(300, 200) << QSize(321, 241);
    QTest::newRow("exactly fits") << QSize(800, 600) << QSize(100, 75) << QSize(100, 75);
    // 1/8 would be only 75 pixels wide, so the width forces 1/4 although the height would allow
    // more.
    QTest::newRow("portrait") << QSize(599, 1201) << QSize(100, 100) << QSize(150, 301);
}

void TestPictures_::reducedJpeg()
{
    QFETCH(QSize, full);
    QFETCH(QSize, minSize);
    QFETCH(QSize, expected);
    const QString path = Path(QStringLiteral("r_%1x%2.jpg").arg(full.width()).arg(full.height()));
    // The name depends only on the full size, so the four rows at 1600 x 1200 share one file and
    // the slow encoding is done once.
    if (!QFile::exists(path))
        QVERIFY(WritePicture(Gradient(full), path));
    QSize fullSize;
    QString error;
    const QImage img = DecodePictureAtLeast(path, minSize, &fullSize, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.size(), expected);
    QCOMPARE(fullSize, full);
    QVERIFY(img.width() >= minSize.width() && img.height() >= minSize.height());
    const int n = JpegReduction(full, minSize);
    // Adding n - 1 before dividing rounds up: for 1001 and n = 8, 1008 / 8 = 126. This ties
    // JpegReduction to the size the decoder really delivers.
    QCOMPARE(QSize((full.width() + n - 1) / n, (full.height() + n - 1) / n), expected);
}

void TestPictures_::reducedJpegIsPureDctScaling()
{
    // libjpeg's 1/2 scaling works block by block, so the top-left part of a
    // 641 x 481 picture decoded at 1/2 must equal the same part of a 640 x
    // 480 picture with the same pixels decoded at 1/2, where Qt's reader
    // needs no resampling at all. A smoothing pass after the IDCT would
    // change those pixels.
    QImage big = Pattern(QSize(641, 481), 16);
    // Scattered single pixels add fine detail, so that smoothing would change values which flat
    // areas would hide.
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            if ((x + y) % 5 == 0)
                big.setPixel(x, y, qRgb(x & 255, y & 255, 128));
    const QString odd = Path(QStringLiteral("odd.jpg")), even = Path(QStringLiteral("even.jpg"));
    QVERIFY(WritePicture(big, odd));
    // The copy starts at 0, 0, so both files divide the shared area into the same blocks.
    QVERIFY(WritePicture(big.copy(0, 0, 640, 480), even));

    QImageReader reader(even);
    reader.setScaledSize(QSize(320, 240));
    const QImage reference = reader.read();
    QCOMPARE(reference.size(), QSize(320, 240));

    QString error;
    // The full size is not asked for here, so the call also requires that argument to be optional.
    const QImage img = DecodePictureAtLeast(odd, QSize(300, 200), nullptr, &error);
    QCOMPARE(img.size(), QSize(321, 241));
    int differing = 0;
    // The compared area stops 16 pixels short of the reference's right and bottom edges, where the
    // two files end differently.
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 304; ++x)
            if (img.pixel(x, y) != reference.pixel(x, y))
                ++differing;
    QCOMPARE(differing, 0);
}

void TestPictures_::otherKindsDecodeFullSize()
{
    // A JPEG of 400 x 300 could be reduced to 100 x 75 for this minimum. These kinds must ignore
    // the hint, and full must equal the size returned.
    for (const QString name : {QStringLiteral("big.bmp"), QStringLiteral("big.gif")}) {
        const QString path = Path(name);
        QVERIFY(WritePicture(Pattern(QSize(400, 300)), path));
        QSize full;
        QString error;
        const QImage img = DecodePictureAtLeast(path, QSize(50, 50), &full, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(img.size(), QSize(400, 300));
        QCOMPARE(full, QSize(400, 300));
    }
}

// The rows mix enlarging, reducing, partial source rectangles and several pixel formats, with
// sizes that mostly do not divide evenly, so errors in rounding show.
void TestPictures_::stretchIsNearestNeighbour_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<QRect>("srcRect");
    QTest::addColumn<QSize>("dstSize");

    const QImage pattern = Pattern(QSize(40, 30), 3);
    QTest::newRow("enlarge") << pattern << pattern.rect() << QSize(97, 71);
    QTest::newRow("reduce") << pattern << pattern.rect() << QSize(13, 11);
    QTest::newRow("part") << pattern << QRect(5, 4, 20, 15) << QSize(60, 45);
    QTest::newRow("one row shorter") << pattern << QRect(0, 0, 40, 29) << QSize(20, 14);
    QTest::newRow("indexed") << pattern.convertToFormat(QImage::Format_Indexed8) << pattern.rect()
                             << QSize(33, 77);
    QTest::newRow("24-bit") << pattern.convertToFormat(QImage::Format_RGB888) << pattern.rect()
                            << QSize(50, 20);
    QTest::newRow("mono") << pattern.convertToFormat(QImage::Format_Mono) << pattern.rect() << QSize(81, 61);
}

void TestPictures_::stretchIsNearestNeighbour()
{
    QFETCH(QImage, source);
    QFETCH(QRect, srcRect);
    QFETCH(QSize, dstSize);
    const QImage out = StretchCopy(source, srcRect, dstSize);
    QCOMPARE(out.size(), dstSize);
    // Formats below 8 bits a pixel, here mono, may come back in another format; only their colours
    // are compared.
    if (source.depth() >= 8)
        QCOMPARE(out.format(), source.format());
    // No colour appears that the source rectangle does not have.
    const QSet<QRgb> allowed = Colours(source.copy(srcRect));
    const QSet<QRgb> got = Colours(out);
    // A result of a single colour would pass the check of allowed colours below, so it is ruled
    // out first.
    QVERIFY(got.size() > 1);
    for (QRgb c : got)
        QVERIFY2(allowed.contains(c), qPrintable(QString::number(c, 16)));
    // Each target pixel is the source pixel under its centre.
    for (int y = 0; y < dstSize.height(); ++y)
        for (int x = 0; x < dstSize.width(); ++x) {
            // The centre of target pixel x lies at (x + 0.5) * source width / target width;
            // doubling both parts keeps it in integers. In the row "part", x = 59 gives 119 * 20 /
            // 120 = 19, plus 5 is 24, the last column of the rectangle. The 64-bit product cannot
            // overflow for large pictures.
            const int sx = srcRect.x() + int((2 * x + 1) * qint64(srcRect.width()) / (2 * dstSize.width()));
            const int sy = srcRect.y() + int((2 * y + 1) * qint64(srcRect.height()) / (2 * dstSize.height()));
            QCOMPARE(out.pixel(x, y), source.pixel(sx, sy));
        }
}

void TestPictures_::stretchNegativeExtentsMirror()
{
    const QImage src = Pattern(QSize(23, 17), 2);
    // A negative extent flips that axis, and the result has the absolute size. The arguments of
    // mirrored() are horizontal, then vertical.
    QCOMPARE(StretchCopy(src, src.rect(), QSize(-23, 17)), src.mirrored(true, false));
    QCOMPARE(StretchCopy(src, src.rect(), QSize(23, -17)), src.mirrored(false, true));
    QCOMPARE(StretchCopy(src, src.rect(), QSize(-23, -17)), src.mirrored(true, true));
    QCOMPARE(MirroredCopy(src, true, false), StretchCopy(src, src.rect(), QSize(-23, 17)));
    QCOMPARE(StretchCopy(src, src.rect(), src.size()), src);
    // A source rectangle wholly outside the picture gives a null image.
    QVERIFY(StretchCopy(src, QRect(100, 100, 5, 5), QSize(5, 5)).isNull());
}

void TestPictures_::rotationsAreExact()
{
    // Width and height differ, so swapping them by mistake changes the size or misplaces pixels.
    const QImage src = Gradient(QSize(7, 4));
    const int w = src.width(), h = src.height();
    const QImage right = RotatedCopy(src, 90), left = RotatedCopy(src, 270), half = RotatedCopy(src, 180);
    QCOMPARE(right.size(), QSize(h, w));
    QCOMPARE(left.size(), QSize(h, w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Angles run clockwise: at 90 degrees the source's top left pixel (0, 0) lands at (3,
            // 0), top right, and at 270 degrees at (0, 6), bottom left.
            QCOMPARE(right.pixel(h - 1 - y, x), src.pixel(x, y));
            QCOMPARE(left.pixel(y, w - 1 - x), src.pixel(x, y));
            QCOMPARE(half.pixel(w - 1 - x, h - 1 - y), src.pixel(x, y));
        }
    // right has already been turned once, so three more quarter turns complete the circle and must
    // restore the source exactly, format included.
    QCOMPARE(RotatedCopy(RotatedCopy(RotatedCopy(right, 90), 90), 90), src);
    QCOMPARE(RotatedCopy(left, 90), src);
    QCOMPARE(RotatedCopy(Gradient(QSize(5, 1)), 90).size(), QSize(1, 5));
    // Angles that are not quarter turns are refused with a null image.
    QVERIFY(RotatedCopy(src, 45).isNull());
}

void TestPictures_::saveAsBmp()
{
    const QString path = Path(QStringLiteral("Wallpaper.bmp"));
    QVERIFY(WriteFile(path, QByteArray(100000, 'x'))); // an older, larger file is replaced whole
    const QImage img = Gradient(QSize(61, 33));
    QString error;
    QVERIFY2(SaveAsBmp(img, path, &error), qPrintable(error));
    const QByteArray bytes = ReadAll(path);
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(int(uchar(bytes[28])), 24); // bits per pixel
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage back = reader.read();
    QCOMPARE(back.size(), img.size());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            QCOMPARE(back.pixel(x, y), img.pixel(x, y));
    // The pattern also matches names with something added after .bmp, so a temporary file left
    // beside the target would raise the count.
    QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("Wallpaper.bmp*")}, QDir::Files).size(), 1);
}

void TestPictures_::saveAsBmpFailureLeavesNothing()
{
    QString error;
    // A folder stands where the file should go: nothing is written beside it.
    const QString parent = Path(QStringLiteral("blocked"));
    QVERIFY(QDir().mkpath(parent + QStringLiteral("/Wallpaper.bmp")));
    QVERIFY(!SaveAsBmp(Gradient(QSize(10, 10)), parent + QStringLiteral("/Wallpaper.bmp"), &error));
    QVERIFY(!error.isEmpty());
    // The one entry is the blocking folder itself. Hidden names are listed too, so a leftover
    // temporary file starting with a dot would be counted.
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    QVERIFY(!SaveAsBmp(QImage(), Path(QStringLiteral("none.bmp")), &error));
    QVERIFY(!QFile::exists(Path(QStringLiteral("none.bmp"))));
    // Saving does not create missing parent folders; it fails.
    QVERIFY(!SaveAsBmp(Gradient(QSize(4, 4)), Path(QStringLiteral("no/such/folder.bmp")), &error));
}

void TestPictures_::saveAsBmpIntoReadOnlyFolder()
{
    QString error;
    const QString folder = Path(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString existing = folder + QStringLiteral("/old.bmp");
    QVERIFY(WriteFile(existing, QByteArray("old contents")));
    // Without write permission on the folder, no file can be created, renamed or deleted inside
    // it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const bool saved = SaveAsBmp(Gradient(QSize(10, 10)), existing, &error);
    // Permissions are restored before any check, because a failing check returns at once and the
    // locked folder could then not be emptied when the temporary folder is removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (saved)
        QSKIP("the folder's permissions do not hold for this user (root)");
    QVERIFY(!error.isEmpty());
    QCOMPARE(ReadAll(existing), QByteArray("old contents"));
    // Only old.bmp may remain, with its contents untouched.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestPictures_::wavIconIsDrawn()
{
    // No sound.wav is written, so the icon has to be chosen from the name alone.
    const QImage icon = FileTypeIcon(Path(QStringLiteral("sound.wav")));
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.format(), QImage::Format_RGB32);
    const QSet<QRgb> colours = Colours(icon);
    QVERIFY2(colours.size() > 3, "the icon is blank");
    int notWhite = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            notWhite += icon.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(notWhite > 100);
    // Different icons for the two suffixes show that the sound file does not merely get one
    // general picture.
    QVERIFY(FileTypeIcon(Path(QStringLiteral("movie.avi"))) != icon);
}

// Supplies main() with the application object that the image and icon code needs, then runs the
// slots. The class is declared in a source file, so moc's output has to be included after it.
QTEST_MAIN(TestPictures_)
#include "tst_pictures.moc"
