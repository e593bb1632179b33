// Writes a few small metafiles into the folder given as the argument: the
// fuzzer's starting corpus, one file per family of records.
#include "common/TestPictures.h"

#include <QDir>
#include <QGuiApplication>

using namespace TestPictures;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    int written = 0;
    auto save = [&](const char* name, const QByteArray& bytes) {
        written += WriteFile(out.filePath(QString::fromLatin1(name)), bytes) ? 1 : 0;
    };

    save("shapes-and-text.wmf", MakeTestWmf(QSize(64, 48)));

    // The bounds are 64 * 15 by 48 * 15, or 960 x 720 units, and the records below use the same
    // units. Five bitmaps 150 wide fill x from 0 to 750 and stay inside.
    WmfWriter bitmaps(QRect(0, 0, 64 * 15, 48 * 15), 1440);
    const QImage small = Pattern(QSize(6, 5), 1);
    int x = 0;
    for (int bpp : {1, 4, 8, 24, 32}) {
        bitmaps.StretchDib(QRect(x, 0, 150, 150),
                           bpp == 1 ? small.convertToFormat(QImage::Format_Mono) : small, bpp);
        x += 150;
    }
    // A negative width mirrors the bitmap in GDI, a case the upright bitmaps above do not reach.
    bitmaps.DibStretchBlt(QRect(0, 200, -100, 100), small, 8);
    bitmaps.SelectObject(bitmaps.CreateDibPatternBrush(Pattern(QSize(4, 4), 1)));
    bitmaps.Rectangle(0, 400, 300, 600);
    bitmaps.PatBlt(300, 300, 200, 200, 0x005A0049);
    save("bitmaps.wmf", bitmaps.Finish());

    WmfWriter text(QRect(0, 0, 64 * 15, 32 * 15), 1440);
    text.SelectObject(text.CreateFont(200, QStringLiteral("ＭＳ 明朝"), 128, 700, true, 450));
    text.SetTextAlign(6 | 24);
    text.SetBkMode(2);
    text.SetBkColor(Qt::yellow);
    const QByteArray sjis = ToShiftJis(QStringLiteral("漢字ｶﾅ"));
    // The advances go by byte, not by character: two kanji of two bytes and two half-width kana of
    // one make six entries of 60.
    text.ExtTextOut(400, 200, 6, QRect(0, 0, 900, 400), sjis, QVector<qint16>(sjis.size(), 60));
    text.SelectObject(text.CreateFont(-150, QStringLiteral("Arial"), 0));
    text.SetTextAlign(1);
    text.MoveTo(10, 300);
    text.TextOut(0, 0, "abc\xe9");
    save("text.wmf", text.Finish());

    WmfWriter dc(QRect(-100, -100, 800, 600), 1000);
    dc.SaveDc();
    dc.SetMapMode(8);
    dc.SetWindowOrg(0, 0);
    // The negative height turns the y axis, which is why the shapes below lie at negative y. With
    // a 40 x 40 viewport the point (80, -80) lands on 80 * 40 / 100 = 32 in both directions.
    dc.SetWindowExt(100, -100);
    dc.SetViewportExt(40, 40);
    dc.IntersectClipRect(0, 0, 80, -80);
    dc.ExcludeClipRect(10, -10, 20, -20);
    dc.SelectObject(dc.CreatePen(2, 0, Qt::blue));
    dc.SelectObject(dc.CreateBrush(2, Qt::red, 5));
    dc.SetPolyFillMode(2);
    dc.PolyPolygon({{{0, 0}, {50, 0}, {50, -50}}, {{10, -10}, {40, -10}, {40, -40}, {10, -40}}});
    dc.Polyline({{0, 0}, {90, -90}, {0, -90}});
    dc.Arc(0, 0, 60, -60, 60, -30, 30, 0);
    dc.Chord(0, 0, 60, -60, 30, 0, 60, -30);
    dc.RoundRect(5, -5, 70, -70, 20, 20);
    dc.SetRop2(7);
    dc.LineTo(80, -80);
    dc.SetPixel(3, -3, Qt::green);
    // Ends the bracket opened by SaveDc, so the pen is no longer selected when its slot 0 is
    // deleted.
    dc.RestoreDc(-1);
    dc.DeleteObject(0);
    save("dc-state.wmf", dc.Finish());

    // A large picture, so the search starts near the size limit too.
    WmfWriter large(QRect(0, 0, 4096, 3072), 96);
    large.SelectObject(large.CreateBrush(2, Qt::darkRed, 3));
    large.Polygon({{0, 0}, {4000, 100}, {2000, 3000}});
    large.Ellipse(100, 100, 4000, 3000);
    save("large.wmf", large.Finish());

    // No bounds and no resolution are given, so the window records are what states the picture's
    // extent.
    WmfWriter plain(QRect(), 0);
    plain.SetWindowOrg(0, 0);
    plain.SetWindowExt(50, 40);
    plain.Ellipse(0, 0, 50, 40);
    save("plain.wmf", plain.Finish());
    // One for each save call above; a new seed must raise the 6 or a full run reports failure.
    return written == 6 ? 0 : 1;
}
