#include "TestModernFiles.h"
#include "TestPictures.h"
#include "catalog/Thumbnailer.h"
#include "codecs/FileKind.h"
#include "codecs/Orientation.h"
#include "codecs/Pictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <zlib.h>

namespace {

// The other kinds on for a test's scope, and off again after it.
struct OtherKindsOn
{
    OtherKindsOn() { SetOtherPictureKinds(true); }
    ~OtherKindsOn() { SetOtherPictureKinds(false); }
};

// A stored picture whose top-left 8 x 8 block is red and the rest blue, so
// where the block lands and the size tell every orientation apart.
QImage Marked(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}

bool Reddish(QRgb c)
{
    return qRed(c) > 180 && qBlue(c) < 90;
}

// The corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left) the
// red block is in; -1 when it is in none of them alone.
int RedCorner(const QImage& img)
{
    const int w = img.width(), h = img.height();
    const QPoint at[4] = {{3, 3}, {w - 4, 3}, {w - 4, h - 4}, {3, h - 4}};
    int found = -1;
    for (int k = 0; k < 4; ++k) {
        if (Reddish(img.pixel(at[k]))) {
            if (found >= 0)
                return -1;
            found = k;
        }
    }
    return found;
}

QByteArray Encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, format);
    if (qstrcmp(format, "webp") == 0)
        w.setQuality(100);
    w.write(img);
    return bytes;
}

// A PNG with an eXIf chunk before its pixels.
QByteArray PngWithOrientation(const QImage& stored, int orientation)
{
    const QByteArray png = Encoded(stored, "png");
    const QByteArray data = TestPictures::ExifOrientationBlock(orientation);
    QByteArray chunk;
    chunk.resize(4);
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray typed = QByteArray("eXIf") + data;
    chunk.append(typed);
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    QByteArray crcBytes(4, '\0');
    qToBigEndian<quint32>(crc, crcBytes.data());
    chunk.append(crcBytes);
    // After the signature and IHDR (8 + 25 bytes).
    return png.left(33) + chunk + png.mid(33);
}

// The upright size and corner of the red block for each orientation of a
// 32 x 16 stored picture.
struct Expected
{
    QSize size;
    int corner;
};
Expected UprightOf(int orientation)
{
    switch (orientation) {
    case 2:
        return {{32, 16}, 1};
    case 3:
        return {{32, 16}, 2};
    case 4:
        return {{32, 16}, 3};
    case 5:
        return {{16, 32}, 0};
    case 6:
        return {{16, 32}, 1};
    case 7:
        return {{16, 32}, 2};
    case 8:
        return {{16, 32}, 3};
    default:
        return {{32, 16}, 0};
    }
}

// The picture the read-small tests store in each kind (made): 403 x 301, odd
// so the last block of a row and of a column is short, with speckles of
// every alpha and a patch of #0AC81E (a transparent colour for ImageMagick).
QImage SampledFixture(const QString& made)
{
    QImage picture = TestPictures::PhotoLike({403, 301}, 7).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 301; y += 3)
        for (int x = y % 5; x < 403; x += 7)
            picture.setPixel(x, y, qRgba(qRed(picture.pixel(x, y)), 128, 128, (x * y) % 256));
    for (int y = 100; y < 140; ++y)
        for (int x = 200; x < 260; ++x)
            picture.setPixel(x, y, qRgb(10, 200, 30));
    if (made == "rgb")
        return picture.convertToFormat(QImage::Format_RGB32);
    if (made == "rgba 16")
        return picture.convertToFormat(QImage::Format_RGBA64);
    if (made == "rgb 16")
        return picture.convertToFormat(QImage::Format_RGBX64);
    if (made == "palette")
        return picture.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    if (made == "palette clear")
        return picture.convertToFormat(QImage::Format_Indexed8);
    if (made == "grey")
        return picture.convertToFormat(QImage::Format_Grayscale8);
    if (made == "grey 16")
        return picture.convertToFormat(QImage::Format_Grayscale16);
    if (made == "mono")
        return picture.convertToFormat(QImage::Format_Mono);
    if (made == "profile") {
        QImage tagged = picture.convertToFormat(QImage::Format_RGB32);
        tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
        return tagged;
    }
    return picture;
}

// Where a picture read small at 40 x 30 from the fixture is not the whole
// decode at the sampled places (every tenth pixel, from the fifth); empty
// when it is.
QString SampledDifference(const QImage& small, const QImage& whole)
{
    if (small.size() != QSize(41, 31) || whole.size() != QSize(403, 301))
        return QStringLiteral("sizes %1 x %2 and %3 x %4")
            .arg(small.width())
            .arg(small.height())
            .arg(whole.width())
            .arg(whole.height());
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            const QRgb want = whole.pixel(std::min(402, x * 10 + 5), std::min(300, y * 10 + 5));
            if (small.pixel(x, y) != want)
                return QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(small.pixel(x, y), 8, 16)
                    .arg(want, 8, 16);
        }
    return QString();
}

} // namespace

class TestOtherKinds : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // The file ImageMagick writes of from with options; the last option is
    // the output kind ("PNG24:"). Empty when it fails.
    QString Converted(const QString& from, QStringList options, const QString& name)
    {
        const QString out = dir.filePath(name);
        const QString kind = options.takeLast();
        QProcess p;
        p.start(QStringLiteral("convert"), QStringList{from} + options + QStringList{kind + out});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QString();
        return out;
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void cleanup()
    {
        SetOtherPictureKinds(false);
        SetPictureOrientation(true);
    }

    // What a name is with the other kinds off (the classic rule) and on.
    void kindsByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kindOff");
        QTest::addColumn<int>("kindOn");
        QTest::addColumn<int>("formatOn");
        const auto row = [](const char* name, int off, int on, PictureFormat f) {
            QTest::newRow(name) << QString::fromUtf8(name) << off << on << int(f);
        };
        row("a.png", 0, 1, PictureFormat::Png);
        row("A.PNG", 0, 1, PictureFormat::Png);
        row("b.jpeg", 0, 1, PictureFormat::Jpg);
        row("c.JPE", 0, 1, PictureFormat::Jpg);
        row("d.jfif", 0, 1, PictureFormat::Jpg);
        row("e.webp", 0, 1, PictureFormat::Webp);
        row("f.heic", 0, 1, PictureFormat::Heif);
        row("f.HEIF", 0, 1, PictureFormat::Heif);
        row("g.avif", 0, 1, PictureFormat::Heif);
        row("h.jxl", 0, 1, PictureFormat::Jxl);
        row("i.tif", 0, 1, PictureFormat::Tiff);
        row("j.TIFF", 0, 1, PictureFormat::Tiff);
        row("k.svg", 0, 1, PictureFormat::Svg);
        row("l.svgz", 0, 1, PictureFormat::Svg);
        for (const char* raw :
             {"m.dng", "m.cr2", "m.CR3", "m.nef", "m.arw", "m.orf", "m.rw2", "m.raf", "m.pef"})
            row(raw, 0, 1, PictureFormat::Raw);
        for (const char* media :
             {"o.mp4", "o.m4v", "o.mkv", "o.webm", "o.mp3", "o.m4a", "o.FLAC", "o.ogg", "o.opus"})
            row(media, 0, 2, PictureFormat::None);
        // The classic kinds stay what they were.
        row("q.jpg", 1, 1, PictureFormat::Jpg);
        row("xbmp", 1, 1, PictureFormat::Bmp);
        row("r.avi", 2, 2, PictureFormat::None);
        // Today's extensions count only after a dot.
        row("png", 0, 0, PictureFormat::None);
        row("s.xpng", 0, 0, PictureFormat::None);
        row("t.webpx", 0, 0, PictureFormat::None);
        row("u.png.txt", 0, 0, PictureFormat::None);
    }
    void kindsByName()
    {
        QFETCH(QString, name);
        QFETCH(int, kindOff);
        QFETCH(int, kindOn);
        QFETCH(int, formatOn);
        QCOMPARE(PictureKindOf(name), kindOff);
        QCOMPARE(PictureKindOf(QByteArrayView(name.toUtf8())), kindOff);
        OtherKindsOn on;
        QCOMPARE(PictureKindOf(name), kindOn);
        QCOMPARE(PictureKindOf(QByteArrayView(name.toUtf8())), kindOn);
        QCOMPARE(int(PictureFormatOf(name)), formatOn);
    }

    // Each kind Qt's readers take decodes to its pixels, transparency on white;
    // with the kinds off the same file is no picture.
    void decodesEachKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QImage>("expected");
        const QImage pattern = TestPictures::Pattern({40, 24});
        QTest::newRow("png") << "p.png" << Encoded(pattern, "png") << pattern;
        QImage rgba64 = pattern.convertToFormat(QImage::Format_RGBA64);
        QTest::newRow("png 16 bits") << "p16.png" << Encoded(rgba64, "png") << pattern;
        QTest::newRow("png palette") << "pal.png"
                                     << Encoded(pattern.convertToFormat(QImage::Format_Indexed8), "png")
                                     << pattern;
        QImage alpha(40, 24, QImage::Format_ARGB32);
        alpha.fill(Qt::transparent);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 24; ++y)
                alpha.setPixel(x, y, qRgba(0, 128, 0, 255));
        QImage onWhite(40, 24, QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 24; ++y)
                onWhite.setPixel(x, y, qRgb(0, 128, 0));
        QTest::newRow("png transparency") << "t.png" << Encoded(alpha, "png") << onWhite;
        QTest::newRow("jpeg extension") << "j.JPEG" << Encoded(pattern, "jpeg") << QImage();
        QTest::newRow("webp lossless") << "w.webp" << Encoded(pattern, "webp") << pattern;
        QTest::newRow("tiff") << "f.tif" << Encoded(pattern, "tiff") << pattern;
    }
    void decodesEachKind()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QImage, expected);
        QVERIFY(!bytes.isEmpty());
        const QString path = Write(name, bytes);
        QVERIFY(!path.isEmpty());
        QString error;
        QVERIFY(DecodePicture(path, &error).isNull());
        OtherKindsOn on;
        const QImage img = DecodePicture(path, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(img.size(), QSize(40, 24));
        if (!expected.isNull())
            QVERIFY(TestPictures::SamePixels(img.convertToFormat(QImage::Format_RGB32), expected));
    }

    // A drawing is drawn at the size it asks for, or at a cell's size, and
    // never reaches for a file it names.
    void svgIsDrawnSelfContained()
    {
        OtherKindsOn on;
        // A picture on disk the drawing names: it must not appear.
        const QString outside = dir.filePath("outside.png");
        QImage red(64, 64, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(outside));
        const QByteArray svg =
            QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' "
                           "xmlns:xlink='http://www.w3.org/1999/xlink' width='60' height='30'>"
                           "<rect x='0' y='0' width='30' height='30' fill='#0000ff'/>"
                           "<image x='0' y='0' width='60' height='30' xlink:href='file://%1'/>"
                           "<image x='0' y='0' width='60' height='30' href='%1'/></svg>")
                .arg(outside)
                .toUtf8();
        const QString path = Write("d.svg", svg);
        QString error;
        QSize full;
        const QImage img = DecodePictureAtLeast(path, QSize(), &full, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(full, QSize(60, 30));
        QCOMPARE(img.size(), QSize(60, 30));
        QCOMPARE(QColor(img.pixel(10, 15)), QColor(0, 0, 255));
        // The right half is the white surface, not the outside picture.
        QCOMPARE(QColor(img.pixel(50, 15)), QColor(Qt::white));

        // A cell needs more: drawn larger, sharp, with the size it asks for.
        const QImage big = DecodePictureAtLeast(path, QSize(240, 120), &full, &error);
        QCOMPARE(big.size(), QSize(240, 120));
        QCOMPARE(full, QSize(60, 30));
    }

    void svgzIsInflated()
    {
        if (QStandardPaths::findExecutable("gzip").isEmpty())
            QSKIP("gzip is not installed");
        OtherKindsOn on;
        const QString plain = Write("z.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                                             "<rect width='20' height='10' fill='#00ff00'/></svg>");
        QCOMPARE(QProcess::execute("gzip", {"-f", "-S", "z", plain}), 0); // z.svg -> z.svgz
        QString error;
        const QImage img = DecodePicture(dir.filePath("z.svgz"), &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(img.size(), QSize(20, 10));
        QCOMPARE(QColor(img.pixel(5, 5)), QColor(0, 255, 0));
    }

    // HEIF, AVIF, JPEG XL and RAW go the thumbnail path of every kind: listed
    // as pictures, thumbnails upright at the size the cell takes, recorded at
    // the upright size.
    void modernKindsMakeUprightThumbnails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("heic") << "m.heic";
        QTest::newRow("avif") << "m.avif";
        QTest::newRow("jxl") << "m.jxl";
        QTest::newRow("dng") << "m.dng";
    }
    void modernKindsMakeUprightThumbnails()
    {
        QFETCH(QString, name);
        OtherKindsOn on;
        const QString path = dir.filePath(name);
        const QImage stored = Marked({64, 32});
        QString why;
        if (name.endsWith(".dng")) {
            if (!TestPictures::WriteFile(path, TestModernFiles::MakeDng(stored, stored, 6)))
                why = QStringLiteral("cannot write");
        } else if (name.endsWith(".jxl")) {
            why = TestModernFiles::WriteJxl(stored, path, 6);
        } else {
            TestModernFiles::HeifOptions options;
            options.avif = name.endsWith(".avif");
            options.orientation = 6;
            why = TestModernFiles::WriteHeif(stored, path, options);
        }
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QCOMPARE(PictureKindOf(path), 1);
        const ThumbnailResult t = MakeThumbnail(path, ThumbnailCell{1200, 1200, 15, 15});
        QVERIFY2(t.ok, qPrintable(t.error));
        QCOMPARE(t.pictureSize, QSize(32, 64));
        QCOMPARE(t.thumbnail.size(), QSize(32, 64));
        QCOMPARE(RedCorner(t.thumbnail), 1);
        // A camera's orientation is the choice's too; the orientation HEIF and
        // JPEG XL carry is part of those formats and always applies.
        if (name.endsWith(".dng")) {
            SetPictureOrientation(false);
            const ThumbnailResult stored = MakeThumbnail(path, ThumbnailCell{1200, 1200, 15, 15});
            QVERIFY2(stored.ok, qPrintable(stored.error));
            QCOMPARE(stored.pictureSize, QSize(64, 32));
            QCOMPARE(RedCorner(stored.thumbnail), 0);
        }
    }

    // A TIFF of several pages shows its first.
    void tiffShowsItsFirstPage()
    {
        if (QStandardPaths::findExecutable("tiffcp").isEmpty())
            QSKIP("tiffcp (libtiff-tools) is not installed");
        OtherKindsOn on;
        QImage first(30, 20, QImage::Format_RGB32), second(50, 40, QImage::Format_RGB32);
        first.fill(Qt::red);
        second.fill(Qt::blue);
        const QString a = Write("first.tif", Encoded(first, "tiff"));
        const QString b = Write("second.tif", Encoded(second, "tiff"));
        const QString both = dir.filePath("pages.tif");
        QCOMPARE(QProcess::execute("tiffcp", {a, b, both}), 0);
        QString error;
        const QImage img = DecodePicture(both, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(img.size(), QSize(30, 20));
        QCOMPARE(QColor(img.pixel(5, 5)), QColor(Qt::red));
    }

    // A thumbnail of a TIFF that carries a reduced copy of its picture is
    // read from that copy when it covers the size asked for, turned by the
    // first page's orientation; the picture itself is always the first page.
    void tiffThumbnailFromReducedPage_data()
    {
        QTest::addColumn<bool>("markedReduced");
        QTest::addColumn<QSize>("minSize");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("reduced page covers") << true << QSize(40, 40) << QSize(75, 100) << QColor(Qt::blue);
        QTest::newRow("reduced page too small")
            << true << QSize(200, 200) << QSize(300, 400) << QColor(Qt::red);
        QTest::newRow("whole picture") << true << QSize() << QSize(300, 400) << QColor(Qt::red);
        // Read a band at a time at 1/7.
        QTest::newRow("second page not a copy") << false << QSize(40, 40) << QSize(43, 58) << QColor(Qt::red);
    }
    void tiffThumbnailFromReducedPage()
    {
        QFETCH(bool, markedReduced);
        QFETCH(QSize, minSize);
        QFETCH(QSize, expected);
        QFETCH(QColor, colour);
        OtherKindsOn on;
        QImage first(400, 300, QImage::Format_RGB32), second(100, 75, QImage::Format_RGB32);
        first.fill(Qt::red);
        second.fill(Qt::blue);
        // The first page stands on its side; the copy carries no orientation.
        const QString path = Write(QStringLiteral("%1.tif").arg(QTest::currentDataTag()).replace(' ', '_'),
                                   TestPictures::TiffWithPages({first, second}, 6, markedReduced));
        QSize full;
        QString error;
        const QImage img = DecodePictureAtLeast(path, minSize, &full, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(full, QSize(300, 400));
        QCOMPARE(img.size(), expected);
        QCOMPARE(QColor(img.pixel(5, 5)), colour);
    }

    // A damaged file of each kind is refused with a reason, never a picture.
    void damagedFilesFail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QImage photo = TestPictures::PhotoLike({64, 48});
        const QByteArray png = Encoded(photo, "png");
        const QByteArray webp = Encoded(photo, "webp");
        const QByteArray tiff = Encoded(photo, "tiff");
        QTest::newRow("png cut") << "c.png" << png.left(png.size() / 2);
        QTest::newRow("png garbage") << "g.png" << QByteArray(3000, 'x');
        QTest::newRow("webp cut") << "c.webp" << webp.left(webp.size() / 2);
        QTest::newRow("tiff garbage") << "g.tif" << QByteArray("II*\0garbage garbage", 19);
        QTest::newRow("svg not xml") << "g.svg" << QByteArray("<svg><rect");
        QTest::newRow("svgz not gzip") << "g.svgz" << QByteArray("\x1f\x8b nothing", 10);
        QTest::newRow("heic garbage") << "g.heic" << QByteArray(2000, '\x01');
    }
    void damagedFilesFail()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        OtherKindsOn on;
        const QString path = Write(name, bytes);
        QString error;
        QVERIFY(DecodePicture(path, &error).isNull());
        QVERIFY(!error.isEmpty());
        const ThumbnailResult t = MakeThumbnail(path, ThumbnailCell{1200, 1200, 15, 15});
        QVERIFY(!t.ok);
    }

    // A photograph is upright by its EXIF orientation, the recorded size the
    // upright one; with the choice off it is shown as stored.
    void jpegUprightByOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("%d", o) << o;
    }
    void jpegUprightByOrientation()
    {
        QFETCH(int, orientation);
        const QString path = Write(QStringLiteral("o%1.jpg").arg(orientation),
                                   TestPictures::JpegWithOrientation(Marked({32, 16}), orientation));
        const Expected want = UprightOf(orientation);
        QString error;
        QSize full;
        const QImage img = DecodePictureAtLeast(path, QSize(), &full, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(img.size(), want.size);
        QCOMPARE(full, want.size);
        QCOMPARE(RedCorner(img), want.corner);

        // The thumbnail and its recorded size: upright too.
        const ThumbnailResult t = MakeThumbnail(path, ThumbnailCell{1200, 1200, 15, 15});
        QVERIFY(t.ok);
        QCOMPARE(t.pictureSize, want.size);
        QCOMPARE(t.thumbnail.size(), want.size);
        QCOMPARE(RedCorner(t.thumbnail), want.corner);

        SetPictureOrientation(false);
        const QImage stored = DecodePictureAtLeast(path, QSize(), &full, &error);
        QCOMPARE(stored.size(), QSize(32, 16));
        QCOMPARE(full, QSize(32, 16));
        QCOMPARE(RedCorner(stored), 0);
    }

    // The same for the EXIF block a PNG carries.
    void pngUprightByOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o : {1, 3, 6, 8})
            QTest::addRow("%d", o) << o;
    }
    void pngUprightByOrientation()
    {
        QFETCH(int, orientation);
        OtherKindsOn on;
        const QString path = Write(QStringLiteral("o%1.png").arg(orientation),
                                   PngWithOrientation(Marked({32, 16}), orientation));
        const Expected want = UprightOf(orientation);
        QString error;
        QSize full;
        const QImage img = DecodePictureAtLeast(path, QSize(), &full, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(img.size(), want.size);
        QCOMPARE(full, want.size);
        QCOMPARE(RedCorner(img), want.corner);
    }

    // A thumbnail of a large WebP is read at a reduced size by the decoder.
    void webpThumbnailReadsLess()
    {
        OtherKindsOn on;
        const QString path = Write("big.webp", Encoded(TestPictures::Gradient({1600, 1200}), "webp"));
        QString error;
        QSize full;
        const QImage img = DecodePictureAtLeast(path, QSize(160, 120), &full, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(full, QSize(1600, 1200));
        QVERIFY2(img.width() < 1600 && img.width() >= 160 && img.height() >= 120,
                 qPrintable(QString::number(img.width())));
    }

    // A PNG read small for a thumbnail keeps every n-th pixel of every n-th
    // row, the middle one of each block, and they are the pixels the whole
    // decode gives there, whatever the kind of PNG; an interlaced one is
    // decoded whole, a damaged one fails.
    void pngReadSmallKeepsTheWholeDecodesPixels_data()
    {
        QTest::addColumn<QString>("made");        // the picture Qt writes
        QTest::addColumn<QStringList>("convert"); // then ImageMagick's options and output kind
        QTest::addColumn<int>("type");            // the colour type and depth written
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("reduced");
        const struct
        {
            const char* made;
            int type, depth;
        } qt[] = {{"rgb", 2, 8},     {"rgba", 6, 8},     {"rgba 16", 6, 16},
                  {"rgb 16", 2, 16}, {"palette", 3, 8},  {"palette clear", 3, 8},
                  {"grey", 0, 8},    {"grey 16", 0, 16}, {"mono", 3, 1}};
        for (const auto& k : qt)
            QTest::newRow(k.made) << QString::fromLatin1(k.made) << QStringList() << k.type << k.depth
                                  << true;
        QTest::newRow("grey alpha") << "rgba" << QStringList{"-type", "GrayscaleAlpha", "PNG:"} << 4 << 8
                                    << true;
        QTest::newRow("grey 1 bit") << "rgb" << QStringList{"-type", "Bilevel", "PNG:"} << 0 << 1 << true;
        // The patch drawn in #0AC81E becomes the transparent colour.
        QTest::newRow("rgb clear colour")
            << "rgb" << QStringList{"-transparent", "#0AC81E", "PNG24:"} << 2 << 8 << true;
        QTest::newRow("interlaced") << "rgb" << QStringList{"-interlace", "PNG", "PNG24:"} << 2 << 8 << false;
    }
    void pngReadSmallKeepsTheWholeDecodesPixels()
    {
        QFETCH(QString, made);
        QFETCH(QStringList, convert);
        QFETCH(int, type);
        QFETCH(int, depth);
        QFETCH(bool, reduced);
        OtherKindsOn on;
        const QImage stored = SampledFixture(made);
        QString path = Write("small.png", Encoded(stored, "png"));
        QVERIFY(!path.isEmpty());
        if (!convert.isEmpty()) {
            path = Converted(path, convert, QStringLiteral("converted.png"));
            QVERIFY(!path.isEmpty());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(int(bytes.at(25)), type);
        QCOMPARE(int(bytes.at(24)), depth);
        QString error;
        const QImage whole = DecodePicture(path, &error);
        QVERIFY2(!whole.isNull(), qPrintable(error));
        QCOMPARE(whole.size(), QSize(403, 301));
        QSize full;
        const QImage small = DecodePictureAtLeast(path, QSize(40, 30), &full, &error);
        QVERIFY2(!small.isNull(), qPrintable(error));
        QCOMPARE(full, QSize(403, 301));
        if (!reduced) {
            QVERIFY(TestPictures::SamePixels(small, whole));
            return;
        }
        const QString differs = SampledDifference(small, whole);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        // Cut short, the same file is refused with a reason.
        const QString cut = Write("cut.png", bytes.chopped(int(bytes.size() / 3)));
        error.clear();
        QVERIFY(DecodePictureAtLeast(cut, QSize(40, 30), &full, &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    // A TIFF thumbnail without a reduced page is read a band at a time,
    // keeping every n-th pixel of every n-th row: exactly the whole decode's
    // pixels there, for the kinds Qt's reader makes by libtiff's RGBA reader.
    // The kinds it reads by its own rows (bilevel, 8-bit grey and palette,
    // 16 bits a sample) are decoded whole.
    void tiffReadSmallKeepsTheWholeDecodesPixels_data()
    {
        QTest::addColumn<QString>("made");        // the picture Qt writes
        QTest::addColumn<QStringList>("convert"); // then ImageMagick's options and output kind
        QTest::addColumn<int>("orientation");     // the tag the file carries
        QTest::addColumn<bool>("reduced");
        const QStringList none;
        QTest::newRow("rgb") << "rgb" << none << 1 << true;
        QTest::newRow("rgba") << "rgba" << none << 1 << true;
        QTest::newRow("profile") << "profile" << none << 1 << true;
        QTest::newRow("rgba 16") << "rgba 16" << none << 1 << false;
        QTest::newRow("grey") << "grey" << none << 1 << false;
        QTest::newRow("palette") << "palette" << none << 1 << false;
        QTest::newRow("mono") << "mono" << none << 1 << false;
        const struct
        {
            const char* name;
            QStringList options;
            int orientation;
            bool reduced;
        } converted[] = {
            {"lzw", {"-compress", "LZW", "TIFF:"}, 1, true},
            {"deflate", {"-compress", "Zip", "TIFF:"}, 1, true},
            {"packbits", {"-compress", "RLE", "TIFF:"}, 1, true},
            {"jpeg", {"-compress", "JPEG", "-quality", "90", "TIFF:"}, 1, true},
            {"tiles", {"-define", "tiff:tile-geometry=64x48", "-compress", "LZW", "TIFF:"}, 1, true},
            {"planes", {"-interlace", "Plane", "TIFF:"}, 1, true},
            {"planes with alpha", {"-alpha", "on", "-interlace", "Plane", "TIFF:"}, 1, true},
            {"one strip", {"-define", "tiff:rows-per-strip=301", "TIFF:"}, 1, true},
            {"rgb 16", {"-depth", "16", "TIFF:"}, 1, false},
            {"grey 16", {"-type", "Grayscale", "-depth", "16", "TIFF:"}, 1, false},
            {"grey 4", {"-type", "Grayscale", "-depth", "4", "TIFF:"}, 1, true},
            {"grey alpha", {"-type", "GrayscaleAlpha", "TIFF:"}, 1, true},
            {"grey 8", {"-type", "Grayscale", "TIFF:"}, 1, false},
            {"palette", {"-type", "Palette", "TIFF:"}, 1, false},
            {"cmyk", {"-colorspace", "CMYK", "TIFF:"}, 1, true},
            {"turned", {"-orient", "RightTop", "TIFF:"}, 6, true},
            {"turned tiles",
             {"-orient", "LeftBottom", "-define", "tiff:tile-geometry=32x32", "TIFF:"},
             8,
             true},
        };
        for (const auto& k : converted)
            QTest::newRow(k.name) << "rgb" << k.options << k.orientation << k.reduced;
    }
    void tiffReadSmallKeepsTheWholeDecodesPixels()
    {
        QFETCH(QString, made);
        QFETCH(QStringList, convert);
        QFETCH(int, orientation);
        QFETCH(bool, reduced);
        OtherKindsOn on;
        const QImage stored = SampledFixture(made);
        QString path = Write("small.tif", Encoded(stored, "tiff"));
        QVERIFY(!path.isEmpty());
        if (!convert.isEmpty()) {
            path = Converted(path, convert, QStringLiteral("converted.tif"));
            QVERIFY(!path.isEmpty());
        }
        const bool turned = orientation >= 5;
        const QSize upright = turned ? QSize(301, 403) : QSize(403, 301);
        QString error;
        const QImage whole = DecodePicture(path, &error);
        QVERIFY2(!whole.isNull(), qPrintable(error));
        QCOMPARE(whole.size(), upright);
        // The profile is the file's, and converted on both paths.
        if (made == "profile")
            QVERIFY(!TestPictures::SamePixels(whole, stored));
        QSize full;
        const QImage small =
            DecodePictureAtLeast(path, turned ? QSize(30, 40) : QSize(40, 30), &full, &error);
        QVERIFY2(!small.isNull(), qPrintable(error));
        QCOMPARE(full, upright);
        if (!reduced) {
            QVERIFY(TestPictures::SamePixels(small, whole));
            return;
        }
        // Compared as stored: both turned back by the inverse of the tag.
        const QTransform back = orientation == 6   ? QTransform().rotate(-90)
                                : orientation == 8 ? QTransform().rotate(90)
                                                   : QTransform();
        const QImage s = small.transformed(back), w = whole.transformed(back);
        const QString differs = SampledDifference(s, w);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    // A TIFF whose compressed picture data is damaged past its first band is
    // refused with a reason when read small, as when read whole.
    void tiffReadSmallRefusesDamagedData()
    {
        OtherKindsOn on;
        const QString made = Write("d.tif", Encoded(TestPictures::PhotoLike({403, 301}, 7), "tiff"));
        const QString path =
            Converted(made, {"-compress", "Zip", "-define", "tiff:rows-per-strip=16", "TIFF:"},
                      QStringLiteral("zip.tif"));
        QVERIFY(!path.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // The directory comes after the picture data: the middle of the file
        // is the strips'.
        QCOMPARE(bytes.left(4), QByteArray("II*\0", 4));
        QVERIFY(qFromLittleEndian<quint32>(bytes.constData() + 4) > quint32(bytes.size() / 2));
        for (qsizetype i = bytes.size() / 3; i < bytes.size() / 2; ++i)
            bytes[i] = char(i * 37);
        const QString damaged = Write("damaged.tif", bytes);
        QString error;
        QSize full;
        QVERIFY(DecodePictureAtLeast(damaged, QSize(40, 30), &full, &error).isNull());
        QVERIFY(error.startsWith(QStringLiteral("TIFF の画像が壊れています")));
        error.clear();
        QVERIFY(DecodePicture(damaged, &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    // A TIFF read small checks its band and small picture against the budget
    // before decoding, and stops between bands when cancelled.
    void tiffReadSmallHoldsBudgetAndCancel()
    {
        OtherKindsOn on;
        const QString made = Write("b.tif", Encoded(TestPictures::PhotoLike({800, 600}, 3), "tiff"));
        const QString path =
            Converted(made, {"-compress", "LZW", "-define", "tiff:rows-per-strip=32", "TIFF:"},
                      QStringLiteral("strips.tif"));
        QVERIFY(!path.isEmpty());
        QString error;
        QSize full;
        // A band of 32 rows is 100 KB as RGBA; the whole picture 1.9 MB.
        DecodeControl control;
        control.memoryBudget = 600 << 10;
        const QImage small = DecodePictureAtLeast(path, QSize(80, 60), &full, &error, control);
        QVERIFY2(!small.isNull(), qPrintable(error));
        QCOMPARE(small.size(), QSize(80, 60));
        control.memoryBudget = 40 << 10;
        QVERIFY(DecodePictureAtLeast(path, QSize(80, 60), &full, &error, control).isNull());
        QVERIFY(error.contains("MB"));

        std::atomic<bool> cancelled{false};
        int bands = 0;
        control.memoryBudget = DecodeControl::kDefaultMemoryBudget;
        control.cancelled = &cancelled;
        control.step = [&] {
            if (++bands == 3)
                cancelled = true;
        };
        error.clear();
        QVERIFY(DecodePictureAtLeast(path, QSize(80, 60), &full, &error, control).isNull());
        QVERIFY(!error.isEmpty());
        QCOMPARE(bands, 3);
    }

    // A TIFF read small is turned by its orientation tag like the whole one.
    void tiffReadSmallUprightByOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("%d", o) << o;
    }
    void tiffReadSmallUprightByOrientation()
    {
        QFETCH(int, orientation);
        OtherKindsOn on;
        // A red 64 x 64 block at the top left of 320 x 160, read at 1/4.
        QImage stored(320, 160, QImage::Format_RGB32);
        stored.fill(QColor(0, 0, 255));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                stored.setPixel(x, y, qRgb(255, 0, 0));
        const QString path = Write(QStringLiteral("o%1.tif").arg(orientation),
                                   TestPictures::TiffWithPages({stored}, orientation, false));
        const Expected want = UprightOf(orientation);
        const QSize upright = want.size.width() < want.size.height() ? QSize(160, 320) : QSize(320, 160);
        QString error;
        QSize full;
        const QImage img = DecodePictureAtLeast(path, QSize(40, 40), &full, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(full, upright);
        QCOMPARE(img.size(), upright / 4);
        QCOMPARE(RedCorner(img), want.corner);

        SetPictureOrientation(false);
        const QImage plain = DecodePictureAtLeast(path, QSize(40, 40), &full, &error);
        QCOMPARE(full, QSize(320, 160));
        QCOMPARE(plain.size(), QSize(80, 40));
        QCOMPARE(RedCorner(plain), 0);
    }

    // A WebP read small still costs the library a lossless picture or an
    // alpha plane at the stored size: the budget counts those before the
    // decode (a 206-byte file claiming 5920 x 12598 with alpha made it take
    // 75 MB).
    void webpBudgetCountsWhatTheLibraryKeeps_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("withinBudget");
        QTest::newRow("lossy, opaque") << false << 80 << true;
        QTest::newRow("lossy with alpha") << true << 80 << false;
        QTest::newRow("lossless") << false << 100 << false;
    }
    void webpBudgetCountsWhatTheLibraryKeeps()
    {
        QFETCH(bool, alpha);
        QFETCH(int, quality);
        QFETCH(bool, withinBudget);
        OtherKindsOn on;
        QImage picture = TestPictures::Gradient({1600, 1200}).convertToFormat(QImage::Format_ARGB32);
        if (alpha)
            for (int x = 0; x < 1600; ++x)
                picture.setPixel(x, 7, qRgba(10, 20, 30, x % 256));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "webp");
        writer.setQuality(quality);
        QVERIFY(writer.write(alpha ? picture : picture.convertToFormat(QImage::Format_RGB32)));
        const QString path = Write(QStringLiteral("budget%1%2.webp").arg(alpha).arg(quality), bytes);
        DecodeControl control;
        control.memoryBudget = 1500 * 1024; // the picture read small fits; 1600 x 1200 planes do not
        QString error;
        const QImage img = DecodePictureAtLeast(path, QSize(160, 120), nullptr, &error, control);
        QCOMPARE(!img.isNull(), withinBudget);
        if (!withinBudget)
            QVERIFY2(error.contains(QStringLiteral("MB を超えます")), qPrintable(error));
        QVERIFY(!DecodePictureAtLeast(path, QSize(160, 120), nullptr, &error).isNull());
    }

    // A thumbnail draws today's kinds over the cell's back colour where they
    // are transparent; the classic kinds stay on white.
    void transparencyOverTheCellColour_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onCellColour");
        QTest::newRow("png") << "clear.png" << true;
        QTest::newRow("webp") << "clear.webp" << true;
        QTest::newRow("ico") << "clear.ico" << false;
    }
    void transparencyOverTheCellColour()
    {
        QFETCH(QString, name);
        QFETCH(bool, onCellColour);
        OtherKindsOn on;
        QImage clear(40, 40, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        const QString path = dir.filePath(name);
        if (name.endsWith(".ico")) {
            QVERIFY(TestPictures::WritePicture(clear, path));
        } else {
            QVERIFY(!Write(name, Encoded(clear, name.endsWith(".png") ? "png" : "webp")).isEmpty());
        }
        const QRgb cellColour = qRgb(20, 90, 160);
        const ThumbnailResult t = MakeThumbnail(path, ThumbnailCell{1200, 1200, 15, 15, cellColour});
        QVERIFY2(t.ok, qPrintable(t.error));
        QCOMPARE(QColor(t.thumbnail.pixel(t.thumbnail.width() / 2, t.thumbnail.height() / 2)),
                 QColor(onCellColour ? cellColour : qRgb(255, 255, 255)));
    }

    // What a decode may spend is checked before it allocates.
    void budgetRefusesBeforeDecoding()
    {
        OtherKindsOn on;
        const QString path = Write("budget.png", Encoded(TestPictures::Gradient({800, 600}), "png"));
        DecodeControl control;
        control.memoryBudget = 1 << 20;
        QString error;
        QVERIFY(DecodePicture(path, &error, control).isNull());
        QVERIFY(error.contains("MB"));
    }
};

QTEST_MAIN(TestOtherKinds)
#include "tst_otherkinds.moc"
