/*
 * Checks that DecodeWmf keeps within limits on work, on memory and on time after a cancel, and
 * that ordinary clip art still gets through them. Small helpers write metafiles into memory with
 * WmfWriter, and the tests pass the bytes to DecodeWmf, with a DecodeControl where a budget or a
 * cancel flag is under test. A refusal must show as a null image together with an error text. The
 * random builders use fixed seeds, so a failure can be repeated.
 */
#include "common/TestPictures.h"
#include "codecs/DecodeControl.h"
#include "codecs/WmfDecoder.h"

#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <cmath>

using namespace TestPictures;

namespace {

// Packs each value as a 16-bit little-endian word, as metafile records store them. Bits above the
// low 16 are dropped, and negative values come out in two's complement: -5 becomes FB FF.
QByteArray Words(std::initializer_list<int> values)
{
    QByteArray p;
    for (int v : values) {
        p.append(char(v & 0xFF));
        p.append(char((v >> 8) & 0xFF));
    }
    return p;
}

// A picture of side x side pixels, one logical unit per pixel.
WmfWriter Square(int side)
{
    // At 96 units per inch one unit is one pixel, so the side passed in is also the side of the
    // decoded image.
    return WmfWriter(QRect(0, 0, side, side), 96);
}

// A polygon whose every edge runs from the top row to the bottom row, so
// each row crosses all of them.
QByteArray Star(int side, int points)
{
    WmfWriter wmf = Square(side);
    QVector<QPoint> star;
    for (int i = 0; i < points; ++i)
        star.append(QPoint(int(qint64(i) * side / points), i % 2 ? side - 1 : 0));
    // With an even number of points the closing edge also runs from bottom to top, so n points
    // give n full-height edges: 20 points on 256 rows make 5,120 crossings.
    wmf.Polygon(star);
    return wmf.Finish();
}

QByteArray Rectangles(int side, int count)
{
    WmfWriter wmf = Square(side);
    // Each rectangle covers the whole picture, so the painting grows with side x side x count
    // while the file grows only with count.
    for (int i = 0; i < count; ++i)
        wmf.Rectangle(0, 0, side, side);
    return wmf.Finish();
}

QByteArray WidePolyline(int side, int points)
{
    WmfWriter wmf = Square(side);
    // The pen is half as wide as the picture, 4096 pixels at side 8192, so nearly every segment
    // paints a large part of it.
    wmf.SelectObject(wmf.CreatePen(0, side / 2, Qt::black));
    QRandomGenerator rng(11);
    QVector<QPoint> line;
    for (int i = 0; i < points; ++i)
        line.append(QPoint(int(rng.bounded(side)), int(rng.bounded(side))));
    wmf.Polyline(line);
    return wmf.Finish();
}

// A region of small rectangles in no order, one per scan, taken as the clip.
QByteArray ScatteredRegion(int side, int rects)
{
    WmfWriter wmf = Square(side);
    QRandomGenerator rng(5);
    // The sixth word is the number of scans and the last four are the bounding box. The count must
    // equal the number of scans appended below.
    QByteArray region = Words({0, 6, 0, 0, 0, rects, 0, 0, 0, side, side});
    for (int i = 0; i < rects; ++i) {
        // Keeping 40 away from the far edges leaves room for the size of up to 30, so every
        // rectangle lies inside the bounding box.
        const int top = int(rng.bounded(side - 40)), left = int(rng.bounded(side - 40));
        // A scan is its count of x values, top, bottom, the left and right pair, and the count
        // again. One pair makes the count 2.
        region += Words({2, top, top + 1 + int(rng.bounded(30)), left, left + 1 + int(rng.bounded(30)), 2});
    }
    wmf.Record(0x06FF, region);
    // The region is the first object created in this file, so it is object 0.
    wmf.Record(0x012C, Words({0}));
    return wmf.Finish();
}

QByteArray Excludes(int side, int count)
{
    WmfWriter wmf = Square(side);
    QRandomGenerator rng(3);
    for (int i = 0; i < count; ++i) {
        const int x = int(rng.bounded(side)), y = int(rng.bounded(side));
        // Sizes run from 1 to 30, so no rectangle is empty, though one that starts near the far
        // edge may reach past the picture.
        wmf.ExcludeClipRect(x, y, x + 1 + int(rng.bounded(30)), y + 1 + int(rng.bounded(30)));
    }
    return wmf.Finish();
}

// Characters of the largest font, every one drawn at the same place.
QByteArray HugeText(int side, int chars)
{
    WmfWriter wmf = Square(side);
    wmf.SelectObject(wmf.CreateFont(-4096, QStringLiteral("DejaVu Sans"), 0));
    wmf.SetBkMode(1);
    // The vector holds the advance of each character. Zeros stop the pen position from moving,
    // which piles all the glyphs on one spot.
    wmf.ExtTextOut(0, 0, 0, QRect(), QByteArray(chars, 'W'), QVector<qint16>(chars, 0));
    return wmf.Finish();
}

QByteArray StretchedBitmaps(int side, int count)
{
    WmfWriter wmf = Square(side);
    const QImage tiny = Pattern(QSize(2, 2), 1);
    // Four source pixels fill the whole picture, so the cost lies in the stretching and not in the
    // size of the file.
    for (int i = 0; i < count; ++i)
        wmf.StretchDib(QRect(0, 0, side, side), tiny);
    return wmf.Finish();
}

// An 8-bit run-length bitmap that claims side x side pixels and holds one run.
QByteArray RleBitmap(int side)
{
    // The picture itself is only 100 x 100, so nearly all the memory a decode needs comes from the
    // bitmap's claimed size.
    WmfWriter wmf = Square(100);
    QByteArray dib = Words({40, 0, side, 0, side, 0, 1, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    dib += QByteArray(256 * 4, '\x40');
    dib += QByteArray("\x10\x03\x00\x01", 4);
    // The raster operation comes first as two words, then the source height and width, the source
    // origin, and the destination height, width and origin. Heights precede widths.
    wmf.Record(0x0F43, Words({0x20, 0xCC, 0, side, side, 0, 0, 100, 100, 0, 0}) + dib);
    return wmf.Finish();
}

QByteArray PatternBrushes(int count, bool deleteEach)
{
    WmfWriter wmf = Square(100);
    const int solid = wmf.CreateSolidBrush(Qt::red);
    for (int i = 0; i < count; ++i) {
        // Each brush brings its own 128 x 128 pattern. At four bytes a pixel that is 65,536 bytes,
        // so thirty kept brushes need 1,966,080.
        const int brush = wmf.CreateDibPatternBrush(Pattern(QSize(128, 128), 1 + i % 7));
        wmf.SelectObject(brush);
        wmf.Rectangle(i, i, 50 + i, 50 + i);
        if (deleteEach) {
            // Another brush is selected first, so that the pattern brush is no longer in use when
            // it is deleted.
            wmf.SelectObject(solid);
            wmf.DeleteObject(brush);
        }
    }
    return wmf.Finish();
}

// What clip art holds: gradient bands, a few thousand filled shapes and
// outlines, text, a photograph.
QByteArray ClipArt(QSize size)
{
    WmfWriter wmf(QRect(QPoint(0, 0), size), 96);
    QRandomGenerator rng(2024);
    const int w = size.width(), h = size.height();
    wmf.SelectObject(wmf.CreatePen(5, 0, Qt::black));
    for (int band = 0; band < 100; ++band) {
        const int brush = wmf.CreateSolidBrush(QColor(band * 2, 100, 255 - band * 2));
        wmf.SelectObject(brush);
        // The extra unit on the right and bottom makes up for the edges a rectangle leaves out and
        // for the missing pen, so that bands meet without gaps and reach the picture's border.
        wmf.Rectangle(0, band * h / 100, w + 1, (band + 1) * h / 100 + 1);
        wmf.DeleteObject(brush);
    }
    const int outline = wmf.CreatePen(0, 0, Qt::black), thick = wmf.CreatePen(0, 6, Qt::darkGreen);
    const int fill = wmf.CreateSolidBrush(Qt::yellow), hatch = wmf.CreateBrush(2, Qt::blue, 4);
    // Makes a closed outline with five bulges, its radius swinging between 0.6 r and r. It draws
    // from the shared generator, so adding or moving a call changes everything placed after it.
    auto blob = [&](int points) {
        const QPoint c(int(rng.bounded(w)), int(rng.bounded(h)));
        const double r = 20 + rng.bounded(130.0);
        QVector<QPoint> shape;
        for (int i = 0; i < points; ++i) {
            const double a = 2 * M_PI * i / points, k = r * (0.8 + 0.2 * std::sin(5 * a));
            shape.append(c + QPoint(int(k * std::cos(a)), int(k * std::sin(a))));
        }
        return shape;
    };
    for (int i = 0; i < 1500; ++i) {
        // Every tenth polygon is hatched and every eighth polyline uses the thick pen. The last
        // round, 1499, leaves the thin outline and the yellow fill selected for the ellipses and
        // round rectangles below.
        wmf.SelectObject(i % 10 ? fill : hatch);
        wmf.SelectObject(outline);
        wmf.Polygon(blob(40));
        wmf.SelectObject(i % 8 ? outline : thick);
        wmf.Polyline(blob(30));
    }
    for (int i = 0; i < 300; ++i) {
        const int x = int(rng.bounded(w)), y = int(rng.bounded(h)), r = 10 + int(rng.bounded(200));
        i % 2 ? wmf.Ellipse(x - r, y - r, x + r, y + r) : wmf.RoundRect(x - r, y - r, x + r, y + r, 20, 20);
    }
    wmf.SelectObject(wmf.CreateFont(-24, QStringLiteral("ＭＳ ゴシック"), 128));
    wmf.SetBkMode(1);
    // The advances below are counted per byte. Each of the seven characters takes two bytes in
    // Shift-JIS, so two advances of 12 give the 24 units of the font's height.
    const QByteArray caption = ToShiftJis(QStringLiteral("クリップアート"));
    for (int i = 0; i < 400; ++i)
        wmf.ExtTextOut(int(rng.bounded(w)), int(rng.bounded(h)), 0, QRect(), caption,
                       QVector<qint16>(caption.size(), 12));
    for (int i = 0; i < 100; ++i) {
        // Saving and restoring around each clip keeps the clips from adding up. Without it each
        // new one would be cut with all those before, and soon nothing would be left to draw.
        wmf.SaveDc();
        const int x = int(rng.bounded(w)), y = int(rng.bounded(h));
        wmf.IntersectClipRect(x, y, x + 300, y + 300);
        wmf.Ellipse(x, y, x + 400, y + 400);
        wmf.RestoreDc(-1);
    }
    wmf.StretchDib(QRect(w / 4, h / 4, 800, 600), Gradient(QSize(800, 600)));
    return wmf.Finish();
}

} // namespace

// QTest pairs a slot with its table by name, running hostileFilesFail once for each row of
// hostileFilesFail_data, so a pair must be renamed together.
class TestWmfBudget : public QObject
{
    Q_OBJECT

private slots:
    void hostileFilesFail_data();
    void hostileFilesFail();
    void clipArtDecodes();
    void cancelledDecodeFails();
    void memoryBudget_data();
    void memoryBudget();
    void deletedPatternsGiveMemoryBack();
};

void TestWmfBudget::hostileFilesFail_data()
{
    // Each hostile file is a well-formed metafile that would keep the
    // player busy for minutes; the same construction at a small scale plays.
    QTest::addColumn<QByteArray>("hostile");
    QTest::addColumn<QByteArray>("tame");

    // On 8192 rows, 2,000 edges make about 16 million crossings and 16,000 edges about 131
    // million.
    QTest::newRow("2,000-point polygon on 8192 x 8192") << Star(8192, 2000) << Star(256, 20);
    QTest::newRow("16,000-point polygon on 8192 x 8192") << Star(8192, 16000) << Star(256, 20);
    // 7,000 rectangles of 8192 x 8192 come to about 470 thousand million painted pixels.
    QTest::newRow("7,000 picture-sized rectangles") << Rectangles(8192, 7000) << Rectangles(256, 7);
    QTest::newRow("wide pen over 16,000 points") << WidePolyline(8192, 16000) << WidePolyline(256, 20);
    QTest::newRow("region of 30,000 scattered rectangles")
        << ScatteredRegion(8192, 30000) << ScatteredRegion(256, 30);
    QTest::newRow("30,000 excluded clip rectangles") << Excludes(8192, 30000) << Excludes(256, 30);
    QTest::newRow("2,000 characters of the largest font") << HugeText(8192, 2000) << HugeText(256, 2);
    QTest::newRow("5,000 bitmaps stretched over the picture")
        << StretchedBitmaps(8192, 5000) << StretchedBitmaps(256, 5);
}

void TestWmfBudget::hostileFilesFail()
{
    QFETCH(QByteArray, hostile);
    QFETCH(QByteArray, tame);
    QString error;
    // The size has to be accepted first, which shows that the refusal below comes from playing the
    // records and not from the picture's dimensions.
    QVERIFY2(WmfPictureSize(hostile, &error).isValid(), qPrintable(error));
    const QImage refused = DecodeWmf(hostile, &error);
    QVERIFY(refused.isNull());
    QVERIFY(!error.isEmpty());

    // The tame file shows that the decoder supports the construction, so the refusal above was
    // about its scale.
    error.clear();
    const QImage played = DecodeWmf(tame, &error);
    QVERIFY2(!played.isNull(), qPrintable(error));
}

void TestWmfBudget::clipArtDecodes()
{
    const QSize size(3000, 2000);
    QString error;
    // No control is passed, so this runs under the default limits. Lowering those too far makes
    // this test fail.
    const QImage img = DecodeWmf(ClipArt(size), &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.size(), size);
    QVERIFY(img.pixel(5, 5) != qRgb(255, 255, 255)); // the bands cover the picture
}

void TestWmfBudget::cancelledDecodeFails()
{
    const QByteArray data = MakeTestWmf(QSize(200, 150));
    std::atomic<bool> cancelled{false};
    DecodeControl control;
    control.cancelled = &cancelled;
    QString error;
    const QImage played = DecodeWmf(data, &error, control);
    QVERIFY2(!played.isNull(), qPrintable(error));
    // A control whose flag stays down must not change the picture.
    QCOMPARE(played, DecodeWmf(data));

    // The flag is raised before the call, so the decoder meets it already set; no second thread is
    // involved.
    cancelled = true;
    error.clear();
    QVERIFY(DecodeWmf(data, &error, control).isNull());
    QVERIFY(!error.isEmpty());
}

void TestWmfBudget::memoryBudget_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("tight"); // bytes the decode may not have
    QTest::addColumn<qint64>("enough");

    // The type must be qint64 so that products such as 2 * mb match the column type, which QTest
    // checks for each value.
    const qint64 mb = 1024 * 1024;
    WmfWriter large = Square(1000);
    large.Ellipse(0, 0, 1000, 1000);
    // At four bytes a pixel the picture needs 4,000,000 bytes, which lies between 2 MiB and 8 MiB.
    QTest::newRow("picture") << large.Finish() << 2 * mb << 8 * mb;
    WmfWriter photo = Square(100);
    photo.StretchDib(QRect(0, 0, 100, 100), Gradient(QSize(600, 400)));
    QTest::newRow("embedded bitmap") << photo.Finish() << 2 * mb << 16 * mb;
    // 16 million pixels at four bytes each are 64,000,000 bytes, more than 32 MiB, although the
    // file holds little beyond a palette.
    QTest::newRow("run-length bitmap claiming 4000 x 4000") << RleBitmap(4000) << 32 * mb << 256 * mb;
    QTest::newRow("pattern brushes kept") << PatternBrushes(30, false) << 1 * mb << 8 * mb;
}

void TestWmfBudget::memoryBudget()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, tight);
    QFETCH(qint64, enough);
    DecodeControl control;
    // Both decodes use the same bytes and the same control, so the budget alone decides between
    // error and picture.
    control.memoryBudget = tight;
    QString error;
    QVERIFY(DecodeWmf(data, &error, control).isNull());
    QVERIFY(!error.isEmpty());

    control.memoryBudget = enough;
    error.clear();
    QVERIFY2(!DecodeWmf(data, &error, control).isNull(), qPrintable(error));
}

void TestWmfBudget::deletedPatternsGiveMemoryBack()
{
    // The same brushes as "pattern brushes kept", each deleted after use.
    DecodeControl control;
    // This is the tight limit under which the kept brushes fail, so a success here means that
    // deleting a brush returns its share to the budget.
    control.memoryBudget = 1024 * 1024;
    QString error;
    QVERIFY2(!DecodeWmf(PatternBrushes(30, true), &error, control).isNull(), qPrintable(error));
}

// The class is declared in a source file, so the moc output has to be included below for its
// meta-object code to be built.
QTEST_MAIN(TestWmfBudget)
#include "tst_wmfbudget.moc"
