#include "TestPictures.h"
#include "catalog/Thumbnailer.h"
#include "codecs/Pictures.h"
#include "platform/Icons.h"

#include <QTemporaryDir>
#include <QtTest>

using TestPictures::CellPx;

namespace {

// Compares red, green and blue separately and ignores alpha. A tolerance of 0 asks for equal
// colours.
bool Near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class TestThumbnailer : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        SetUpIconTheme();
        QVERIFY(dir.isValid());
    }

    // The expected sizes come from adding 2 to each side of the picture, taking 4 off each side of
    // the cell, dividing by the larger ratio and taking the 2 off again. For 640x480 in 100x100:
    // 642 / 96 = 6.69, 482 / 6.69 = 72, less 2 is 70.
    void geometry_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("cellPx");
        QTest::addColumn<double>("tpp");
        QTest::addColumn<QSize>("expected");
        // Never enlarged.
        QTest::newRow("40x30 in 100x100") << QSize(40, 30) << QSize(100, 100) << 15.0 << QSize(40, 30);
        // Framed 642 x 482 over 96: the width decides; 96 - 2 wide, 4:3 within a pixel.
        QTest::newRow("640x480 in 100x100") << QSize(640, 480) << QSize(100, 100) << 15.0 << QSize(94, 70);
        QTest::newRow("480x640 in 100x100") << QSize(480, 640) << QSize(100, 100) << 15.0 << QSize(70, 94);
        // The tpp value changes but the cell in pixels does not, so the size must stay the same.
        QTest::newRow("same at 120 dpi") << QSize(640, 480) << QSize(100, 100) << 12.0 << QSize(94, 70);
        // Framed 96 is exactly the cell less its margin: ratio 1, not below it.
        QTest::newRow("94x94 fills 100x100") << QSize(94, 94) << QSize(100, 100) << 15.0 << QSize(94, 94);
        QTest::newRow("93x93 fits") << QSize(93, 93) << QSize(100, 100) << 15.0 << QSize(93, 93);
        // The height decides in a flat cell.
        QTest::newRow("640x480 in 80x60") << QSize(640, 480) << QSize(80, 60) << 15.0 << QSize(73, 54);
        // A thin picture keeps at least one pixel.
        QTest::newRow("1000x1 in 100x100") << QSize(1000, 1) << QSize(100, 100) << 15.0 << QSize(94, 1);
        // 4002 / 76 = 52.66 and 3002 / 52.66 = 57, less 2 is 55.
        QTest::newRow("4000x3000 in 80x80") << QSize(4000, 3000) << QSize(80, 80) << 15.0 << QSize(74, 55);
    }
    void geometry()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, cellPx);
        QFETCH(double, tpp);
        QFETCH(QSize, expected);
        const QSize got = ThumbnailSize(picture, CellPx(cellPx.width(), cellPx.height(), tpp));
        QCOMPARE(got, expected);
        if (got != picture) {
            // The shape is kept within a pixel.
            const double h = double(got.width()) * picture.height() / picture.width();
            // 640x480 at 94 wide gives 70.5 against 70. The 1000x1 strip gives 0.09 against its
            // minimum of 1, which is still within the limit.
            QVERIFY2(qAbs(h - got.height()) <= 1.0, qPrintable(QString::number(h)));
        }
    }

    // Each kind of picture decodes and is stretched pixel for pixel.
    void picturesOfEveryKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("bmp scaled") << "a.bmp" << QSize(320, 200);
        // The extension in capitals has to be recognised as well.
        QTest::newRow("bmp fits") << "small.BMP" << QSize(40, 30);
        QTest::newRow("gif") << "b.gif" << QSize(300, 300);
        QTest::newRow("ico") << "c.ico" << QSize(48, 48);
        QTest::newRow("jpg") << "d.jpg" << QSize(640, 480);
        QTest::newRow("wmf") << "e.wmf" << QSize(400, 300);
    }
    void picturesOfEveryKind()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QString path = dir.filePath(name);
        const bool wmf = name.endsWith("wmf");
        if (wmf)
            QVERIFY(TestPictures::WriteFile(path, TestPictures::MakeTestWmf(size)));
        else
            QVERIFY(TestPictures::WritePicture(TestPictures::Pattern(size, 16), path));
        const ThumbnailCell cell = CellPx(100, 100);
        const ThumbnailResult r = MakeThumbnail(path, cell);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.pictureSize, size);
        // Relies on geometry() having checked ThumbnailSize; here it only matters that the
        // thumbnail really has that size.
        QCOMPARE(r.thumbnail.size(), ThumbnailSize(size, cell));

        // Against the full picture: every thumbnail pixel is the source pixel
        // under its centre (lossless kinds exactly, JPEG within its noise).
        const QImage full = DecodePicture(path).convertToFormat(QImage::Format_RGB32);
        // Both images are brought to one format, so that a palette or an alpha channel does not
        // count as a difference.
        const QImage thumb = r.thumbnail.convertToFormat(QImage::Format_RGB32);
        const int tolerance = name.endsWith("jpg") ? 40 : 0;
        int wrong = 0;
        for (int y = 0; y < thumb.height(); ++y)
            for (int x = 0; x < thumb.width(); ++x) {
                // Centre of the thumbnail pixel in source coordinates, in whole numbers. From 320
                // to 94 pixels wide, x = 0 reads column 1 and x = 93 reads column 318, so the
                // index stays inside the picture.
                const int sx = (2 * x + 1) * full.width() / (2 * thumb.width());
                const int sy = (2 * y + 1) * full.height() / (2 * thumb.height());
                if (!Near(thumb.pixel(x, y), full.pixel(sx, sy), tolerance))
                    ++wrong;
            }
        // Blocks of the pattern are 16 pixels: only pixels next to an edge may
        // differ where the JPEG smears it.
        QVERIFY2(wrong <= (name.endsWith("jpg") ? thumb.width() * thumb.height() / 10 : 0),
                 qPrintable(QString::number(wrong)));
    }

    // The bottom pixel row of a JPEG is part of its thumbnail: in a picture
    // scaled by less than 2 the last thumbnail row shows the last picture row.
    void jpegKeepsItsBottomRow()
    {
        // JPEG works in blocks of 8 pixels and 150 is no multiple of 8: the last blocks start at
        // row 144 and hold just six picture rows. One black line at 149 makes a lost or shifted
        // bottom row visible.
        QImage img(150, 150, QImage::Format_RGB32);
        img.fill(Qt::white);
        for (int x = 0; x < 150; ++x)
            for (int y = 144; y < 150; ++y)
                img.setPixel(x, y, y == 149 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        const QString path = dir.filePath("bottom.jpg");
        QVERIFY(TestPictures::WritePicture(img, path, nullptr, 100));
        // The comparison uses the decoded file and not the drawn image, since JPEG does not keep
        // exact values.
        const QImage full = DecodePicture(path).convertToFormat(QImage::Format_RGB32);
        // The last row differs clearly from the one above it.
        QVERIFY(qGray(full.pixel(75, 148)) - qGray(full.pixel(75, 149)) > 100);

        const ThumbnailResult r = MakeThumbnail(path, CellPx(100, 100));
        QVERIFY(r.ok);
        QCOMPARE(r.pictureSize, QSize(150, 150));
        QCOMPARE(r.thumbnail.size(), QSize(94, 94));
        const QImage thumb = r.thumbnail.convertToFormat(QImage::Format_RGB32);
        // 188 is twice the thumbnail width. For the last row the same formula gives 187 * 150 /
        // 188 = 149, the black line.
        for (int x = 0; x < 94; ++x)
            QCOMPARE(thumb.pixel(x, 93), full.pixel((2 * x + 1) * 150 / 188, 149));
    }

    // A large JPEG is decoded at a reduced scale; the thumbnail still shows
    // the whole picture and the recorded size is the full one.
    void largeJpegReducedDecode()
    {
        const QSize size(4000, 3000);
        const QString path = dir.filePath("large.jpg");
        const QImage src = TestPictures::Gradient(size);
        QVERIFY(TestPictures::WritePicture(src, path));
        const ThumbnailCell cell = CellPx(80, 80);
        // Twice the 74x55 thumbnail is 148x110. At one eighth the picture still measures 500x375,
        // so that reduction leaves enough pixels to choose from.
        QCOMPARE(JpegReduction(size, ThumbnailSize(size, cell) * 2), 8);
        const ThumbnailResult r = MakeThumbnail(path, cell);
        QVERIFY(r.ok);
        QCOMPARE(r.pictureSize, size);
        QCOMPARE(r.thumbnail.size(), QSize(74, 55));
        const QImage thumb = r.thumbnail.convertToFormat(QImage::Format_RGB32);
        // The four corners and the middle: a cropped or shifted decode would miss at least one of
        // them.
        for (const QPoint p : {QPoint(0, 0), QPoint(73, 0), QPoint(0, 54), QPoint(73, 54), QPoint(37, 27)}) {
            // 148 and 110 are twice the thumbnail's sides, so point 73,54 reads source pixel
            // 3972,2972.
            const QPoint s((2 * p.x() + 1) * size.width() / 148, (2 * p.y() + 1) * size.height() / 110);
            // The reduced decode blends neighbouring pixels, so a smooth gradient is compared with
            // some tolerance instead of exactly.
            QVERIFY2(Near(thumb.pixel(p), src.pixel(s), 24),
                     qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        }
    }

    void mediaFileGetsItsIcon()
    {
        const QString path = dir.filePath("sound.wav");
        // The length is given because the text contains zero bytes, where a plain C string would
        // end.
        QVERIFY(TestPictures::WriteFile(path, QByteArray("RIFF\0\0\0\0WAVE", 12)));
        const ThumbnailResult r = MakeThumbnail(path, CellPx(100, 100));
        QVERIFY(r.ok);
        QCOMPARE(r.pictureSize, QSize(32, 32));
        QCOMPARE(r.thumbnail.size(), QSize(32, 32));
        bool drawn = false;
        const QImage t = r.thumbnail.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < 32 && !drawn; ++y)
            for (int x = 0; x < 32 && !drawn; ++x)
                drawn = t.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY2(drawn, "no icon was drawn for a wav file");
        // The corner stays white, so the icon is drawn on a white ground and does not fill it.
        QCOMPARE(t.pixel(0, 0) | 0xff000000, qRgb(255, 255, 255) | 0xff000000);
    }

    // An unsupported kind is a plain refusal with a null thumbnail, not an icon.
    void otherFilesGiveNothing()
    {
        const QString path = dir.filePath("notes.txt");
        QVERIFY(TestPictures::WriteFile(path, "text"));
        const ThumbnailResult r = MakeThumbnail(path, CellPx(100, 100));
        QVERIFY(!r.ok);
        QVERIFY(r.thumbnail.isNull());
    }

    // Damaged files fail cleanly: no picture, no size, a description.
    void damagedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray bmp("BM", 2);
        bmp.append(QByteArray(52, '\0'));
        // Width and height of 100000 pixels in a 54-byte file.
        const auto put32 = [](QByteArray& b, int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = char((v >> (8 * i)) & 0xff);
        };
        put32(bmp, 10, 54);
        put32(bmp, 14, 40);
        put32(bmp, 18, 100000);
        put32(bmp, 22, 100000);
        bmp[26] = 1;
        // With 24 bits per pixel the claimed picture would take 30,000,000,000 bytes, more than a
        // 32-bit size can hold, so the header must be checked before memory is reserved.
        bmp[28] = 24;
        QTest::newRow("bmp with a lying header") << "lie.bmp" << bmp;
        QTest::newRow("zero-byte gif") << "empty.gif" << QByteArray();
        // One directory entry with no image data behind it. Its size and offset lie far beyond the
        // 22 bytes present, and their sum overflows a signed 32-bit number.
        QByteArray ico(6 + 16, '\0');
        ico[2] = 1;
        ico[4] = 1;
        ico[6] = char(255);
        ico[7] = char(255);
        put32(ico, 6 + 8, 0x7fffffff);
        put32(ico, 6 + 12, 0x7fffff00);
        QTest::newRow("ico with absurd sizes") << "absurd.ico" << ico;
        QByteArray random;
        // A fixed seed gives the same bytes on each run, so a failure can be repeated. The
        // unsigned arithmetic wraps by definition.
        quint32 seed = 12345;
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1103515245u + 12345u;
            random.append(char(seed >> 24));
        }
        QTest::newRow("random bytes as wmf") << "noise.wmf" << random;
        QTest::newRow("random bytes as jpg") << "noise.jpg" << random;
    }
    void damagedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = dir.filePath(name);
        QVERIFY(TestPictures::WriteFile(path, bytes));
        const ThumbnailResult r = MakeThumbnail(path, CellPx(100, 100));
        QVERIFY(!r.ok);
        QVERIFY(r.thumbnail.isNull());
        // Accepts both an unset size, which QSize holds as -1 by -1, and one of zero.
        QVERIFY(!r.pictureSize.isValid() || r.pictureSize.isEmpty());
        QVERIFY(!r.error.isEmpty());
    }

    // On a scaled screen the thumbnail has the cell's device pixels: frame
    // and margin scale with the screen, a picture that fits stays its own
    // size in device pixels.
    void scaledScreenGeometry_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("4000x3000 in 80 at 1") << QSize(4000, 3000) << 1.0 << QSize(74, 55);
        QTest::newRow("4000x3000 in 80 at 2") << QSize(4000, 3000) << 2.0 << QSize(148, 110);
        QTest::newRow("4000x3000 in 80 at 1.5") << QSize(4000, 3000) << 1.5 << QSize(111, 83);
        QTest::newRow("4000x3000 in 80 at 1.25") << QSize(4000, 3000) << 1.25 << QSize(93, 69);
        QTest::newRow("3000x4000 in 80 at 2") << QSize(3000, 4000) << 2.0 << QSize(110, 148);
        // 74 fits 80 at 2 (152 less 4): kept, not enlarged.
        QTest::newRow("74x55 in 80 at 2") << QSize(74, 55) << 2.0 << QSize(74, 55);
        QTest::newRow("148x110 in 80 at 2") << QSize(148, 110) << 2.0 << QSize(148, 110);
    }
    void scaledScreenGeometry()
    {
        QFETCH(QSize, picture);
        QFETCH(double, scale);
        QFETCH(QSize, expected);
        ThumbnailCell cell = CellPx(80, 80);
        cell.scale = scale;
        QCOMPARE(ThumbnailSize(picture, cell), expected);

        const QString path = dir.filePath(QStringLiteral("scaled.bmp"));
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern(picture, 16), path));
        const ThumbnailResult r = MakeThumbnail(path, cell);
        QVERIFY(r.ok);
        QCOMPARE(r.thumbnail.size(), expected);
        QCOMPARE(r.thumbnail.devicePixelRatio(), scale);
        QCOMPARE(r.pictureSize, picture);
        // Stored and read back: the same pixels at the same scale.
        const QByteArray png = EncodeThumbnail(r.thumbnail);
        const QImage back = DecodeThumbnail(png);
        QCOMPARE(back.size(), expected);
        QCOMPARE(back.devicePixelRatio(), scale);
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32),
                 r.thumbnail.convertToFormat(QImage::Format_RGB32));
        const std::optional<double> stored =
            StoredThumbnailScale(QByteArrayView(png).first(std::min<qsizetype>(512, png.size())));
        QVERIFY(stored.has_value());
        QCOMPARE(*stored, scale);
    }

    // A media file's icon is drawn at the screen's pixels too.
    void mediaIconAtScale()
    {
        const QString path = dir.filePath(QStringLiteral("clip.wav"));
        QVERIFY(TestPictures::WriteFile(path, QByteArray("RIFF")));
        ThumbnailCell cell = CellPx(80, 80);
        cell.scale = 2;
        const ThumbnailResult r = MakeThumbnail(path, cell);
        QVERIFY(r.ok);
        QCOMPARE(r.thumbnail.size(), QSize(64, 64));
        QCOMPARE(r.pictureSize, QSize(32, 32));
    }

    // What is not a PNG's start, or ends before its pixels, has no scale to
    // tell; a PNG of before has scale 1.
    void storedScaleOfDamagedOrOldBytes()
    {
        const QByteArray old = EncodeThumbnail(TestPictures::Pattern(QSize(20, 20), 4));
        QCOMPARE(StoredThumbnailScale(old), std::optional<double>(1.0));
        QCOMPARE(StoredThumbnailScale(QByteArrayView(old).first(20)), std::nullopt);
        QCOMPARE(StoredThumbnailScale(QByteArray("not a picture at all")), std::nullopt);
        QCOMPARE(StoredThumbnailScale(QByteArray()), std::nullopt);
        // Pixels read back and given scale 1 are stored at 1, whatever text
        // came with them.
        QImage two = TestPictures::Pattern(QSize(20, 20), 4);
        two.setDevicePixelRatio(2);
        QImage reread;
        QVERIFY(reread.loadFromData(EncodeThumbnail(two), "png"));
        QCOMPARE(reread.devicePixelRatio(), 1.0);
        const QByteArray again = EncodeThumbnail(reread);
        QCOMPARE(StoredThumbnailScale(again), std::optional<double>(1.0));
        QCOMPARE(DecodeThumbnail(again).devicePixelRatio(), 1.0);
    }

    void thumbnailBytesComeBackUnchanged()
    {
        const QImage img = TestPictures::Pattern(QSize(74, 55), 4);
        const QImage back = DecodeThumbnail(EncodeThumbnail(img));
        QCOMPARE(back.size(), img.size());
        // Exact equality, so the stored form has to be lossless. The conversion allows the decoder
        // to return another pixel format.
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), img.convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(TestThumbnailer)
#include "tst_thumbnailer.moc"
