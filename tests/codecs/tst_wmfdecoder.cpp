/*
 * Checks what DecodeWmf paints, mostly by comparing single pixels of metafiles that the tests
 * write into memory with WmfWriter, and checks that damaged input ends in a null image with an
 * error text. Most pictures use 1440 units per inch, which is 15 units per pixel at 96 pixels per
 * inch; those with 96 units per inch use one unit per pixel. Expected areas follow the metafile
 * rule that a rectangle leaves out its right and bottom edge. Slots ending in _data supply the
 * rows for the slot of the same name.
 */
#include "common/TestPictures.h"
#include "codecs/WmfDecoder.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QtConcurrent>

using namespace TestPictures;

namespace {

// Meant for black on white: saturated colours count as dark too, since qGray gives 87 for pure red
// and 39 for pure blue.
bool IsDark(QRgb c)
{
    return qGray(c) < 128;
}

// Bounding box of the dark pixels inside area.
QRect DarkBounds(const QImage& img, const QRect& area)
{
    // The box starts as a null rectangle, and uniting that with a pixel gives just the pixel. With
    // no dark pixel it stays null, which callers can test with isEmpty(). The area must lie inside
    // the image.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsDark(img.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Compares the alpha as well, so the colour has to be opaque, as qRgb makes it.
int CountNot(const QImage& img, const QRect& area, QRgb color)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixel(x, y) != color)
                ++n;
    return n;
}

// Writes each value as a 16-bit little-endian word and drops higher bits, so 32-bit fields are
// given as two words, low word first: 0x7FFFFFFF is {-1, 0x7fff}.
QByteArray Words(std::initializer_list<int> values)
{
    QByteArray p;
    for (int v : values) {
        p.append(char(v & 0xFF));
        p.append(char((v >> 8) & 0xFF));
    }
    return p;
}

// A metafile of w x h pixels, 15 units per pixel, that fills the whole box
// with a red brush and red pen.
WmfWriter RedFrame(int w, int h)
{
    // Only the pen and brush are selected here; the caller adds the drawing and any mapping or
    // clipping records before Finish(). The red pen matters because it colours the border pixels
    // like the inside, so a filled rectangle has a single colour.
    WmfWriter wmf(QRect(0, 0, w * 15, h * 15), 1440);
    wmf.SelectObject(wmf.CreatePen(0, 0, Qt::red));
    wmf.SelectObject(wmf.CreateSolidBrush(Qt::red));
    return wmf;
}

} // namespace

// QTest runs each slot without the _data ending, once per row where a matching _data slot exists.
// The slots share no members, so each can run alone.
class TestWmfDecoder : public QObject
{
    Q_OBJECT

private slots:
    void pictureSize_data();
    void pictureSize();
    void frameMapsExactly_data();
    void frameMapsExactly();
    void shapesAreFilledWhereDrawn();
    void japaneseTextRenders();
    void embeddedBitmaps_data();
    void embeddedBitmaps();
    void mirroredBitmap();
    void mapModes_data();
    void mapModes();
    void clipping();
    void saveAndRestoreDc();
    void objectTableReusesLowestSlot();
    void polyPolygonFillModes();
    void unknownRecordsAreSkipped();
    void damagedFiles_data();
    void damagedFiles();
    void randomBytesNeverCrash();
    void decodesOnWorkerThreads();
};

void TestWmfDecoder::pictureSize_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("expected");

    // The size is units / units per inch x 96: 1440 units make 96 pixels and 720 make 48.
    QTest::newRow("1440 per inch") << WmfWriter(QRect(0, 0, 1440, 720), 1440).Finish() << QSize(96, 48);
    QTest::newRow("negative origin") << WmfWriter(QRect(-500, -250, 1000, 500), 1000).Finish()
                                     << QSize(96, 48);
    // The sides come to 66.67 and 67.33 pixels, so both round to 67. Cutting off the fraction
    // would give 66 for the first.
    QTest::newRow("rounded") << WmfWriter(QRect(0, 0, 1000, 1010), 1440).Finish() << QSize(67, 67);
    // One unit is about 0.07 pixel, which would round to nothing; a side never falls below one
    // pixel.
    QTest::newRow("tiny box is one pixel") << WmfWriter(QRect(0, 0, 1, 1), 1440).Finish() << QSize(1, 1);

    // With an empty box and no units per inch, the size has to come from the window extent, one
    // pixel per unit. The window origin must not affect it.
    WmfWriter plain(QRect(), 0);
    plain.SetWindowOrg(10, 20);
    plain.SetWindowExt(300, 200);
    QTest::newRow("plain window extent") << plain.Finish() << QSize(300, 200);

    WmfWriter big(QRect(), 0);
    big.SetWindowExt(8192, 2048);
    // Both sides are divided by 4, which brings the longer one to 2048 and keeps the 4 to 1 shape.
    QTest::newRow("plain large extent reduced") << big.Finish() << QSize(2048, 512);
}

void TestWmfDecoder::pictureSize()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, expected);
    QString error;
    // The size query and the decoder must agree, since a caller may lay out a picture before
    // decoding it.
    QCOMPARE(WmfPictureSize(data, &error), expected);
    const QImage img = DecodeWmf(data, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.size(), expected);
    // No row draws anything, so the pixel shows the white background.
    QCOMPARE(img.pixel(0, 0), qRgb(255, 255, 255));
}

void TestWmfDecoder::frameMapsExactly_data()
{
    QTest::addColumn<QRect>("bbox");
    QTest::addColumn<int>("inch");
    QTest::addColumn<QSize>("size");

    QTest::newRow("whole pixels") << QRect(0, 0, 1500, 1200) << 1440 << QSize(100, 80);
    QTest::newRow("offset origin") << QRect(-700, 300, 1500, 1200) << 1440 << QSize(100, 80);
    // 1234 x 96 / 1000 is 118.46 and 567 x 96 / 1000 is 54.43, so the box is about half a pixel
    // larger than the image each way. The frame must still end exactly on the last pixel.
    QTest::newRow("fractional scale") << QRect(0, 0, 1234, 567) << 1000 << QSize(118, 54);
    QTest::newRow("enlarging") << QRect(10, 10, 50, 30) << 96 << QSize(50, 30);
    QTest::newRow("metric units") << QRect(0, 0, 2540, 1270) << 2540 << QSize(96, 48);
}

void TestWmfDecoder::frameMapsExactly()
{
    QFETCH(QRect, bbox);
    QFETCH(int, inch);
    QFETCH(QSize, size);
    WmfWriter wmf(bbox, inch);
    wmf.SelectObject(wmf.CreatePen(0, 0, Qt::red));
    wmf.SelectObject(wmf.CreateSolidBrush(Qt::red));
    // The far corner is origin plus size, because the record leaves that edge out. QRect::right()
    // and bottom() are one less and would leave a strip uncovered.
    wmf.Rectangle(bbox.x(), bbox.y(), bbox.x() + bbox.width(), bbox.y() + bbox.height());
    QString error;
    const QImage img = DecodeWmf(wmf.Finish(), &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.size(), size);
    // Every pixel, the four edges included, is covered.
    QCOMPARE(CountNot(img, img.rect(), qRgb(255, 0, 0)), 0);
}

void TestWmfDecoder::shapesAreFilledWhereDrawn()
{
    const QSize size(240, 180);
    // The layout gives the pixel rectangles of the shapes that MakeTestWmf draws for the same
    // size, so both calls must be given the same size.
    const TestWmfLayout l = MakeTestWmfLayout(size);
    QString error;
    const QImage img = DecodeWmf(MakeTestWmf(size), &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.size(), size);

    const QRgb white = qRgb(255, 255, 255), blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0),
               green = qRgb(0, 128, 0), black = qRgb(0, 0, 0);
    // Rectangle: black outline on its border pixels, blue inside.
    QCOMPARE(img.pixel(l.blueRect.center()), blue);
    QCOMPARE(img.pixel(l.blueRect.topLeft()), black);
    // bottomRight() is the last pixel inside a QRect, so it belongs to the outline; right() + 1
    // further down is the first pixel outside.
    QCOMPARE(img.pixel(l.blueRect.bottomRight()), black);
    QCOMPARE(img.pixel(l.blueRect.left() + 1, l.blueRect.top() + 1), blue);
    QCOMPARE(img.pixel(l.blueRect.right() + 1, l.blueRect.center().y()), white);
    // Ellipse: red centre, white box corners.
    QCOMPARE(img.pixel(l.redEllipse.center()), red);
    // Two pixels below the top is past the one-pixel outline, so the fill has to show there.
    QCOMPARE(img.pixel(l.redEllipse.center().x(), l.redEllipse.top() + 2), red);
    QCOMPARE(img.pixel(l.redEllipse.topLeft()), white);
    QCOMPARE(img.pixel(l.redEllipse.bottomRight()), white);
    // Pie: only the upper-right quarter.
    const QPoint c = l.greenPie.center();
    // A sixth of the full width is a third of the radius, so each probe lies well inside the
    // ellipse: 1/9 + 1/9 is less than 1. Image y grows downwards, so minus qy is the upper half.
    const int qx = l.greenPie.width() / 6, qy = l.greenPie.height() / 6;
    QCOMPARE(img.pixel(c.x() + qx, c.y() - qy), green);
    QCOMPARE(img.pixel(c.x() - qx, c.y() - qy), white);
    QCOMPARE(img.pixel(c.x() - qx, c.y() + qy), white);
    QCOMPARE(img.pixel(c.x() + qx, c.y() + qy), white);
    // Hatch: black lines on the white background, nothing else.
    int dark = 0, light = 0;
    for (int y = l.hatchBox.top(); y <= l.hatchBox.bottom(); ++y)
        for (int x = l.hatchBox.left(); x <= l.hatchBox.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Allowing just two colours also rules out smoothed edges on the hatch lines.
            QVERIFY(p == black || p == white);
            (p == black ? dark : light)++;
        }
    QVERIFY(dark > l.hatchBox.width()); // at least a few lines
    QVERIFY(light > dark);
    QCOMPARE(img.pixel(l.hatchBox.right() + 2, l.hatchBox.center().y()), white);
    // Gaps between the shapes stay white.
    QCOMPARE(img.pixel(size.width() / 2, l.blueRect.center().y()), white);
    QCOMPARE(img.pixel(2, 2), white);
}

void TestWmfDecoder::japaneseTextRenders()
{
    const QSize size(300, 80);
    const QString text = QStringLiteral("日本語テスト");
    WmfWriter wmf(QRect(0, 0, size.width() * 15, size.height() * 15), 1440);
    // A negative height gives the character height without the internal leading: 32 pixels of 15
    // units. Character set 128 makes the text bytes Shift-JIS.
    wmf.SelectObject(wmf.CreateFont(-32 * 15, QStringLiteral("ＭＳ Ｐゴシック"), 128));
    wmf.SetBkMode(1);
    wmf.TextOut(20 * 15, 20 * 15, ToShiftJis(text));
    QString error;
    const QImage img = DecodeWmf(wmf.Finish(), &error);
    QVERIFY2(!img.isNull(), qPrintable(error));

    // Six characters of 32 pixels starting at (20, 20), with some room on the right and below for
    // differences between fonts.
    const QRect textArea(20, 20, 6 * 32 + 20, 32 + 10);
    const QRect ink = DarkBounds(img, img.rect());
    QVERIFY2(!ink.isEmpty(), "no text drawn");
    QVERIFY2(textArea.contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                                    .arg(ink.x())
                                                    .arg(ink.y())
                                                    .arg(ink.width())
                                                    .arg(ink.height())));
    // Six full-width characters: the ink spans about six ems, where a
    // Latin-1 misreading of the twelve bytes would not.
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(32);
    const int expected = QFontMetrics(font).horizontalAdvance(text);
    // A sixth of the expected width is about one character, so a missing or an extra character
    // fails while small differences in side bearings pass.
    QVERIFY2(qAbs(ink.width() - expected) < expected / 6,
             qPrintable(QStringLiteral("ink width %1, expected about %2").arg(ink.width()).arg(expected)));
    QVERIFY(ink.height() > 20);

    // The same bytes read as CP1252 give other glyphs.
    WmfWriter latin(QRect(0, 0, size.width() * 15, size.height() * 15), 1440);
    latin.SelectObject(latin.CreateFont(-32 * 15, QStringLiteral("Arial"), 0));
    latin.SetBkMode(1);
    // Height, position and bytes are those of the first picture, with character set 0 in place of
    // 128.
    latin.TextOut(20 * 15, 20 * 15, ToShiftJis(text));
    const QImage other = DecodeWmf(latin.Finish(), &error);
    QVERIFY(!other.isNull());
    QVERIFY(other != img);
}

void TestWmfDecoder::embeddedBitmaps_data()
{
    QTest::addColumn<int>("bpp");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("record");

    // A 1-bit bitmap has two palette entries, so this picture uses pure black and white and
    // nothing can be lost in the conversion.
    QImage two(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            two.setPixel(x, y, ((x + y) % 3 == 0) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    const QImage pattern = Pattern(QSize(24, 16), 3);
    const QImage gradient = Gradient(QSize(24, 16));
    const QString stretch = QStringLiteral("StretchDIBits");
    QTest::newRow("1 bpp") << 1 << two << 1 << stretch;
    QTest::newRow("4 bpp") << 4 << pattern << 1 << stretch;
    QTest::newRow("8 bpp") << 8 << pattern << 1 << stretch;
    QTest::newRow("24 bpp") << 24 << gradient << 1 << stretch;
    QTest::newRow("32 bpp") << 32 << gradient << 1 << stretch;
    QTest::newRow("24 bpp stretched 3x") << 24 << gradient << 3 << stretch;
    // Bitmap rows are padded to a multiple of four bytes. Here 23 pixels take 69 bytes and are
    // stored in 72, while the 24-pixel rows above fill 72 exactly and would hide a wrong stride.
    // In the next row 13 pixels take 7 bytes, stored in 8.
    QTest::newRow("odd width 24 bpp") << 24 << Gradient(QSize(23, 7)) << 1 << stretch;
    QTest::newRow("odd width 4 bpp") << 4 << Pattern(QSize(13, 5), 2) << 2 << stretch;
    QTest::newRow("DibStretchBlt") << 24 << gradient << 2 << QStringLiteral("DibStretchBlt");
    QTest::newRow("DibBitBlt") << 8 << pattern << 1 << QStringLiteral("DibBitBlt");
    QTest::newRow("SetDIBitsToDevice") << 24 << gradient << 1 << QStringLiteral("SetDIBitsToDevice");
}

void TestWmfDecoder::embeddedBitmaps()
{
    QFETCH(int, bpp);
    QFETCH(QImage, picture);
    QFETCH(int, scale);
    QFETCH(QString, record);
    const QPoint at(10, 5);
    const int w = picture.width(), h = picture.height();
    WmfWriter wmf(QRect(0, 0, 100, 80), 96); // one unit per pixel
    const QRect dst(at.x(), at.y(), w * scale, h * scale);
    // The writer has helpers for the two stretching records; the other two are put together from
    // words, with height before width and y before x. Those carry a single size for source and
    // destination, so their rows must use scale 1.
    if (record == QLatin1String("StretchDIBits"))
        wmf.StretchDib(dst, picture, bpp);
    else if (record == QLatin1String("DibStretchBlt"))
        wmf.DibStretchBlt(dst, picture, bpp);
    else if (record == QLatin1String("DibBitBlt"))
        wmf.Record(0x0940, Words({0x20, 0xCC, 0, 0, h, w, at.y(), at.x()}) + MakeDib(picture, bpp));
    else
        wmf.Record(0x0D33, Words({0, h, 0, 0, 0, h, w, at.y(), at.x()}) + MakeDib(picture, bpp));
    QString error;
    const QImage img = DecodeWmf(wmf.Finish(), &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    // Each source pixel must become a solid block of scale x scale pixels: at scale 3, destination
    // columns 3 to 5 all show source column 1. Smoothing while stretching would fail here.
    for (int y = 0; y < h * scale; ++y)
        for (int x = 0; x < w * scale; ++x)
            QCOMPARE(img.pixel(at.x() + x, at.y() + y), picture.pixel(x / scale, y / scale));
    // The neighbours to the left, right and below must stay white, which catches a bitmap drawn
    // one pixel too large or out of place.
    QCOMPARE(img.pixel(at.x() - 1, at.y()), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(at.x() + w * scale, at.y()), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(at.x(), at.y() + h * scale), qRgb(255, 255, 255));
}

void TestWmfDecoder::mirroredBitmap()
{
    const QImage picture = Pattern(QSize(16, 8), 2);
    WmfWriter wmf(QRect(0, 0, 40 * 15, 20 * 15), 1440);
    // Negative destination width: drawn from x = 30 leftwards, mirrored.
    wmf.StretchDib(QRect(30 * 15, 2 * 15, -16 * 15, 8 * 15), picture);
    QString error;
    const QImage img = DecodeWmf(wmf.Finish(), &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    // From x = 30, sixteen pixels leftwards are columns 14 to 29. Column 14 shows source column 15
    // and column 29 shows source column 0; the rows keep their order.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(img.pixel(14 + x, 2 + y), picture.pixel(15 - x, y));
}

void TestWmfDecoder::mapModes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QRect>("filled"); // device pixels expected red; the rest white

    {
        WmfWriter wmf = RedFrame(100, 100);
        wmf.SetMapMode(1); // MM_TEXT: logical units are pixels
        wmf.Rectangle(10, 20, 30, 60);
        QTest::newRow("MM_TEXT") << wmf.Finish() << QRect(10, 20, 20, 40);
    }
    {
        WmfWriter wmf = RedFrame(100, 100);
        wmf.SetMapMode(1);
        wmf.SetViewportOrg(5, 5);
        wmf.SetWindowOrg(10, 10);
        // Device position is logical minus window origin plus viewport origin: 10 - 10 + 5 is 5
        // and 20 - 10 + 5 is 15, a square of 10 pixels at (5, 5).
        wmf.Rectangle(10, 10, 20, 20);
        QTest::newRow("MM_TEXT origins") << wmf.Finish() << QRect(5, 5, 10, 10);
    }
    {
        WmfWriter wmf = RedFrame(100, 50);
        wmf.SetWindowOrg(0, 0);
        wmf.SetWindowExt(10, 10); // anisotropic: 10 x 5 pixels per unit
        // x from 2 to 4 at 10 pixels per unit gives 20 to 40, and y from 2 to 6 at 5 pixels per
        // unit gives 10 to 30.
        wmf.Rectangle(2, 2, 4, 6);
        QTest::newRow("MM_ANISOTROPIC") << wmf.Finish() << QRect(20, 10, 20, 20);
    }
    {
        WmfWriter wmf = RedFrame(100, 50);
        wmf.SetMapMode(7); // isotropic: the smaller scale, 5 pixels per unit
        wmf.SetWindowOrg(0, 0);
        wmf.SetWindowExt(10, 10);
        wmf.SetViewportExt(100, 50);
        // The scales would be 10 across and 5 down. Using the smaller for both keeps the square a
        // square, 50 x 50, and leaves the right half of the picture white.
        wmf.Rectangle(0, 0, 10, 10);
        QTest::newRow("MM_ISOTROPIC") << wmf.Finish() << QRect(0, 0, 50, 50);
    }
    {
        WmfWriter wmf = RedFrame(100, 100);
        wmf.SetWindowOrg(0, 100);
        wmf.SetWindowExt(100, -100); // y grows upwards
        // Device y is 100 - y, so 90 becomes 10 and 70 becomes 30. The record's top is numerically
        // larger than its bottom, and the rectangle must still be filled.
        wmf.Rectangle(10, 90, 40, 70);
        QTest::newRow("flipped y") << wmf.Finish() << QRect(10, 10, 30, 20);
    }
}

void TestWmfDecoder::mapModes()
{
    QFETCH(QByteArray, data);
    QFETCH(QRect, filled);
    QString error;
    const QImage img = DecodeWmf(data, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb expected = filled.contains(x, y) ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
            // A plain comparison with QFAIL names the first wrong pixel and its colour in
            // hexadecimal, which a bare QCOMPARE would not.
            if (img.pixel(x, y) != expected)
                QFAIL(qPrintable(
                    QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(img.pixel(x, y), 8, 16)));
        }
}

void TestWmfDecoder::clipping()
{
    WmfWriter wmf = RedFrame(60, 40);
    wmf.IntersectClipRect(10 * 15, 10 * 15, 50 * 15, 30 * 15);
    // The clip rectangles leave out their right and bottom edges too, so this hole covers columns
    // 20 to 29 and rows 15 to 24.
    wmf.ExcludeClipRect(20 * 15, 15 * 15, 30 * 15, 25 * 15);
    wmf.Rectangle(0, 0, 60 * 15, 40 * 15);
    QString error;
    const QImage img = DecodeWmf(wmf.Finish(), &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    const QRect inside(10, 10, 40, 20), hole(20, 15, 10, 10);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool red = inside.contains(x, y) && !hole.contains(x, y);
            QCOMPARE(img.pixel(x, y), red ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
        }
}

void TestWmfDecoder::saveAndRestoreDc()
{
    WmfWriter wmf(QRect(0, 0, 40 * 15, 20 * 15), 1440);
    const int pen = wmf.CreatePen(5, 0, Qt::black);
    const int red = wmf.CreateSolidBrush(Qt::red);
    const int blue = wmf.CreateSolidBrush(Qt::blue);
    wmf.SelectObject(pen);
    wmf.SelectObject(red);
    wmf.SaveDc();
    wmf.SelectObject(blue);
    wmf.IntersectClipRect(0, 0, 10 * 15, 20 * 15);
    wmf.SaveDc();
    // A negative argument counts back from the newest save. -1 would bring back the blue brush and
    // the ten-pixel clip, and nothing would appear at x = 30; -2 returns to the state before both.
    wmf.RestoreDc(-2); // back to red, no clip
    // The null pen makes the shape one pixel smaller on the right and bottom, so it is drawn one
    // pixel past the picture to reach pixel (39, 19).
    wmf.Rectangle(20 * 15, 0, 41 * 15, 21 * 15);
    QString error;
    const QImage img = DecodeWmf(wmf.Finish(), &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.pixel(30, 10), qRgb(255, 0, 0));
    QCOMPARE(img.pixel(39, 19), qRgb(255, 0, 0));
    QCOMPARE(img.pixel(10, 10), qRgb(255, 255, 255));
}

void TestWmfDecoder::objectTableReusesLowestSlot()
{
    WmfWriter wmf(QRect(0, 0, 20 * 15, 20 * 15), 1440);
    // A brush record is a style word, four colour bytes with red first, and a hatch word. The
    // explicit length of 4 is needed because the colour starts with a zero byte, which would end a
    // plain C string.
    const QByteArray brush = Words({0}) + QByteArray("\x00\x00\xff\x00", 4) + Words({0}); // blue
    const QByteArray green = Words({0}) + QByteArray("\x00\xff\x00\x00", 4) + Words({0});
    // These records are written raw so that the slot numbers are fixed by the test and do not
    // depend on any bookkeeping in WmfWriter.
    wmf.Record(0x02FC, green);                  // slot 0
    wmf.Record(0x02FC, green);                  // slot 1
    wmf.Record(0x01F0, Words({0}));             // slot 0 free again
    wmf.Record(0x02FC, brush);                  // takes slot 0
    wmf.Record(0x02FA, Words({5, 0, 0, 0, 0})); // null pen, slot 2
    // A select record carries a slot number alone; the kind of object found there decides whether
    // the pen or the brush is replaced.
    wmf.Record(0x012D, Words({2}));
    wmf.Record(0x012D, Words({0}));
    wmf.Rectangle(0, 0, 21 * 15, 21 * 15);
    QString error;
    const QImage img = DecodeWmf(wmf.Finish(), &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.pixel(10, 10), qRgb(0, 0, 255));
}

void TestWmfDecoder::polyPolygonFillModes()
{
    // An outer square with an inner square: alternate leaves a hole,
    // winding (same direction) fills it.
    const QVector<QPoint> outer{{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    const QVector<QPoint> inner{{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    for (int mode : {1, 2}) {
        WmfWriter wmf(QRect(0, 0, 40, 40), 96);
        wmf.SelectObject(wmf.CreatePen(5, 0, Qt::black));
        wmf.SelectObject(wmf.CreateSolidBrush(Qt::red));
        wmf.SetPolyFillMode(mode);
        wmf.PolyPolygon({outer, inner});
        QString error;
        const QImage img = DecodeWmf(wmf.Finish(), &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(img.pixel(5, 5), qRgb(255, 0, 0));
        // A ray from the centre crosses both squares, an even count, so mode 1 leaves it empty.
        // Both squares run in the same direction, so their windings add up to 2, which is not
        // zero, and mode 2 fills it.
        QCOMPARE(img.pixel(20, 20), mode == 1 ? qRgb(255, 255, 255) : qRgb(255, 0, 0));
    }
}

void TestWmfDecoder::unknownRecordsAreSkipped()
{
    WmfWriter wmf = RedFrame(20, 20);
    // Every record states its own length, so a player can step over one it does not know. The
    // rectangle after these two shows that playing went on at the right place.
    wmf.Record(0x0626, QByteArray(40, 'x')); // an escape
    wmf.Record(0x7777, QByteArray(6, '\0'));
    wmf.Rectangle(0, 0, 20 * 15, 20 * 15);
    QString error;
    const QImage img = DecodeWmf(wmf.Finish(), &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.pixel(10, 10), qRgb(255, 0, 0));
}

void TestWmfDecoder::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("mustFail");

    const QByteArray good = MakeTestWmf(QSize(120, 90));
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("placeable key only") << good.left(4) << true;
    QTest::newRow("cut in half") << good.left(good.size() / 2) << true;
    // The first 40 bytes are the 22-byte placeable header and the 18-byte metafile header, so no
    // record is left, not even the one that ends the file.
    QTest::newRow("cut after headers") << good.left(40) << true;

    // Wraps records that a row adds in an otherwise valid file of 20 x 20 pixels, so the damage is
    // confined to those records.
    auto with = [](auto build) {
        WmfWriter wmf(QRect(0, 0, 300, 300), 1440);
        build(wmf);
        return wmf.Finish();
    };
    // The third argument of Record replaces the true record size. Size 0 would leave a trusting
    // reader on the same record forever, and size 2 is less than the three words that a record's
    // own size and function number take.
    QTest::newRow("record size past end") << with([](WmfWriter& w) {
        w.Record(0x041B, Words({1, 2, 3, 4}), 100000);
    }) << true;
    QTest::newRow("record size 0") << with([](WmfWriter& w) {
        w.Record(0x041B, Words({1, 2, 3, 4}), 0);
    }) << true;
    QTest::newRow("record size 2") << with([](WmfWriter& w) {
        w.Record(0x041B, Words({1, 2, 3, 4}), 2);
    }) << true;
    QTest::newRow("rectangle short") << with([](WmfWriter& w) { w.Record(0x041B, Words({1, 2})); }) << true;
    // The count asks for 1000 points, but the record holds four words, enough for two.
    QTest::newRow("polygon count larger than record") << with([](WmfWriter& w) {
        w.Record(0x0324, Words({1000, 1, 1, 2, 2}));
    }) << true;
    QTest::newRow("polygon negative count") << with([](WmfWriter& w) {
        w.Record(0x0324, Words({-5, 1, 1}));
    }) << true;
    QTest::newRow("polypolygon counts too large") << with([](WmfWriter& w) {
        w.Record(0x0538, Words({2, 30000, 30000, 1, 1}));
    }) << true;
    // The count also exceeds 32,767, so code that reads it as a signed word sees a negative
    // number.
    QTest::newRow("polypolygon polygon count too large") << with([](WmfWriter& w) {
        w.Record(0x0538, Words({60000, 3}));
    }) << true;
    QTest::newRow("text length larger than record") << with([](WmfWriter& w) {
        w.Record(0x0521, Words({500}) + QByteArray("ab") + Words({0, 0}));
    }) << true;
    QTest::newRow("exttext length larger than record") << with([](WmfWriter& w) {
        w.Record(0x0A32, Words({0, 0, 900, 0}) + QByteArray("abcd"));
    }) << true;
    QTest::newRow("palette count larger than record") << with([](WmfWriter& w) {
        w.Record(0x00F7, Words({0x300, 4000, 0, 0}));
    }) << true;

    // Bitmaps that lie about themselves.
    QByteArray dib = MakeDib(Gradient(QSize(8, 8)), 24);
    QByteArray huge = dib;
    huge.replace(4, 8, Words({0x4000, 0, 0x4000, 0})); // 16384 x 16384, but 8 x 8 of bits
    QByteArray absurd = dib;
    absurd.replace(4, 8, Words({-1, 0x7fff, 5, 0})); // width 2^31 - 1
    QByteArray badDepth = dib;
    badDepth.replace(14, 2, Words({7}));
    QByteArray manyColours = MakeDib(Pattern(QSize(8, 8)), 8);
    // This claims 268,435,455 palette entries. At four bytes each the palette alone would take
    // almost 1 GiB.
    manyColours.replace(32, 4, Words({0xFFFF, 0x0FFF}));
    auto stretch = [&](const QByteArray& bits) {
        return with([&](WmfWriter& w) {
            w.Record(0x0F43, Words({0x20, 0xCC, 0, 8, 8, 0, 0, 8, 8, 0, 0}) + bits);
        });
    };
    QTest::newRow("dib bits missing") << stretch(huge) << true;
    QTest::newRow("dib absurd width") << stretch(absurd) << true;
    QTest::newRow("dib depth 7") << stretch(badDepth) << true;
    QTest::newRow("dib colour count past record") << stretch(manyColours) << true;
    QTest::newRow("dib header cut") << stretch(dib.left(20)) << true;
    // The unchanged bitmap must decode; it shows that the rows above fail because of their damage
    // and not because of the record built around them.
    QTest::newRow("dib good") << stretch(dib) << false;

    QTest::newRow("region scans past record") << with([](WmfWriter& w) {
        w.Record(0x06FF, Words({0, 6, 0, 0, 0, 500, 0, 0, 0, 10, 10, 4, 0, 5}));
    }) << true;
    QTest::newRow("rle8 running off the bitmap") << stretch([] {
        QByteArray d = MakeDib(Pattern(QSize(4, 4)), 8);
        // Keeps the header and the 256 palette entries and drops the plain pixels, so that
        // run-length data can take their place.
        d.truncate(40 + 256 * 4);
        d[16] = 1; // BI_RLE8
        // These runs reach beyond the 4 x 4 pixels, yet the row expects a picture: they must
        // neither write outside the bitmap nor fail the file. The explicit length keeps the data
        // from ending at its first zero byte.
        d.append(QByteArray("\xff\x01\xff\x02\x00\x02\xff\xff\x00\x05\x01\x02", 12));
        return d;
    }()) << false;

    QTest::newRow("no metafile header") << QByteArray(64, '\x11') << true;
    QByteArray badInch = good;
    badInch[14] = 0;
    badInch[15] = 0;
    QTest::newRow("zero units per inch") << badInch << true;
    // At one unit per inch, 32000 units would be 3,072,000 pixels a side.
    QTest::newRow("picture far too large") << WmfWriter(QRect(0, 0, 32000, 32000), 1).Finish() << true;
    QByteArray lyingSize = good;
    // The metafile header follows the 22-byte placeable header and holds the file size, in words,
    // at offset 6. Setting its low word to 65535 claims at least 131,070 bytes.
    lyingSize[22 + 6] = char(0xFF);
    lyingSize[22 + 7] = char(0xFF);
    QTest::newRow("header size larger than file") << lyingSize << true;

    QTest::newRow("thousands of SaveDC") << with([](WmfWriter& w) {
        for (int i = 0; i < 6000; ++i)
            w.SaveDc();
        // -7000 asks for more saves than were made, and a positive number names a saved level
        // directly. Neither may fail the file.
        w.RestoreDc(-7000);
        w.RestoreDc(3);
    }) << false;
    // Selecting or deleting an object that does not exist has to be ignored, and the records after
    // it still play.
    QTest::newRow("select and delete missing objects") << with([](WmfWriter& w) {
        w.SelectObject(900);
        w.DeleteObject(65535);
        w.Rectangle(0, 0, 100, 100);
    }) << false;
    QTest::newRow("extreme viewport scale") << with([](WmfWriter& w) {
        w.SetWindowExt(1, 1);
        // One unit becomes 32767 pixels, so the coordinate -32768 lands more than a thousand
        // million pixels away. That is close enough to the limit of a 32-bit integer that further
        // sums or doublings can overflow.
        w.SetViewportExt(32767, -32767);
        w.SelectObject(w.CreatePen(1, 30000, Qt::black));
        w.Ellipse(-32768, -32768, 32767, 32767);
        w.Polyline({{-32768, 0}, {32767, 1}, {0, -32768}});
        w.SelectObject(w.CreateFont(-32768, QStringLiteral("x"), 128));
        // The last byte is the first half of a two-byte Shift-JIS character whose second half is
        // absent, so a converter must not read past the end of the string.
        w.TextOut(0, 0, "\x82\xa0\x82");
    }) << false;
}

void TestWmfDecoder::damagedFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, mustFail);
    QString error;
    const QImage img = DecodeWmf(data, &error);
    if (mustFail) {
        QVERIFY(img.isNull());
        // A null image without a text would leave the caller with nothing to report, so both are
        // required.
        QVERIFY(!error.isEmpty());
    } else {
        QVERIFY2(!img.isNull(), qPrintable(error));
    }
}

void TestWmfDecoder::randomBytesNeverCrash()
{
    // Random records after a valid header, and pure noise: an error or a
    // picture, but always an answer.
    QRandomGenerator rng(1234);
    const QByteArray head = WmfWriter(QRect(0, 0, 600, 600), 1440).Finish().left(40);
    int pictures = 0, errors = 0;
    for (int i = 0; i < 300; ++i) {
        // Odd rounds start with valid headers so that the noise is read as records; even rounds
        // are noise from the first byte, or no data at all when n is 0.
        QByteArray data = (i % 2) ? head : QByteArray();
        const int n = int(rng.bounded(400));
        for (int k = 0; k < n; ++k)
            data.append(char(rng.bounded(256)));
        QString error;
        const QImage img = DecodeWmf(data, &error);
        if (img.isNull()) {
            QVERIFY(!error.isEmpty());
            ++errors;
        } else {
            // Whatever the noise says about its dimensions, a returned picture has to respect the
            // decoder's own limit.
            QVERIFY(img.width() <= kWmfMaxSide && img.height() <= kWmfMaxSide);
            ++pictures;
        }
    }
    QVERIFY(errors > 0);
}

void TestWmfDecoder::decodesOnWorkerThreads()
{
    const QByteArray data = MakeTestWmf(QSize(200, 150));
    const QImage here = DecodeWmf(data);
    QVERIFY(!here.isNull());
    // The two decodes may overlap in time, so shared mutable state in the decoder could show up as
    // a difference from the picture made on the test thread.
    auto a = QtConcurrent::run([&] { return DecodeWmf(data); });
    auto b = QtConcurrent::run([&] { return DecodeWmf(data); });
    // result() blocks until that decode has finished.
    QCOMPARE(a.result(), here);
    QCOMPARE(b.result(), here);
}

// The text test uses QFont and QFontMetrics directly, and these need a GUI application object.
// QTEST_MAIN creates one when the build uses Qt GUI; the guiless variant would not do.
QTEST_MAIN(TestWmfDecoder)
#include "tst_wmfdecoder.moc"
