// The viewer paints only what it shows, made from the decoded picture: every
// part of it must be what the whole stretch (ScalePicture) followed by the
// same mirrors and turns on the whole picture gives.
#include "common/SmallWindow.h"
#include "common/TestPictures.h"
#include "platform/Error.h"
#include "viewer/PictureForm.h"
#include "viewer/PictureLoad.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ZoomedView.h"

#include <QAction>
#include <QScrollBar>
#include <QTest>

using namespace TestPictures;

namespace {

// Every pixel differs from its neighbours in each direction.
QImage Distinct(QSize size, QImage::Format format)
{
    QImage img(size, QImage::Format_RGB32);
    // The factors 7 and 5 are odd, so red repeats only after 256 columns and green only after 256
    // rows. The pictures here are smaller than that, so a part taken from the wrong column or row
    // shows up as a colour difference.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, (x * 3 + y * 11) & 0xFF));
    if (format == QImage::Format_Indexed8) {
        // 256 colours, so every pixel keeps its own index.
        QImage indexed(size, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table << qRgb(i, 255 - i, (i * 37) & 0xFF);
        indexed.setColorTable(table);
        // One step right adds 13 to the index and one step down adds 29, modulo 256, so neighbours
        // get different indexes. Pixel (2,1) has index 26 + 29 = 55 and so the colour (55, 200,
        // 243).
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                indexed.setPixel(x, y, uint((x * 13 + y * 29) & 0xFF));
        return indexed;
    }
    // The conversion may merge colours: with one bit per pixel only two are left, so neighbours
    // can be equal there.
    return img.convertToFormat(format);
}

// Today's output: the whole stretch, then the whole-picture transforms.
QImage Reference(const QImage& decoded, double factor, const QStringList& transforms)
{
    // The stretch comes before the transforms, so its rounding is done on the picture's own
    // columns and rows, whichever way it is turned afterwards.
    QImage img = ScalePicture(decoded, factor);
    for (const QString& t : transforms) {
        // mirrored takes the horizontal flag first, then the vertical. Both together are a half
        // turn. rotate(90) turns clockwise, because y grows downwards, and a quarter turn swaps
        // width and height.
        if (t == "MirrorUpDown")
            img = img.mirrored(false, true);
        else if (t == "MirrorLeftRight")
            img = img.mirrored(true, false);
        else if (t == "Kaiten180")
            img = img.mirrored(true, true);
        else if (t == "Kaiten90(1)")
            img = img.transformed(QTransform().rotate(90));
        else if (t == "Kaiten90(0)")
            img = img.transformed(QTransform().rotate(270));
    }
    return img;
}

// Makes the same changes as Reference, but through the view's own methods and in the same order. A
// name known to neither function is skipped by both, so a new transform has to be added to both or
// the comparison passes without testing it.
void Apply(ZoomedView& view, const QStringList& transforms)
{
    for (const QString& t : transforms) {
        if (t == "MirrorUpDown")
            view.Mirror(false, true);
        else if (t == "MirrorLeftRight")
            view.Mirror(true, false);
        else if (t == "Kaiten180")
            view.Mirror(true, true);
        else if (t == "Kaiten90(1)")
            view.Turn(true);
        else if (t == "Kaiten90(0)")
            view.Turn(false);
    }
}

// The first pixel where a and b differ, for the failure message.
QString FirstDifference(const QImage& a, const QImage& b)
{
    // The sizes are compared first because the loop below reads b at a's coordinates.
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    // pixel gives the colour whatever the format, so an indexed image can be compared with a
    // 32-bit one. The search goes row by row, so the pixel reported is the leftmost in the topmost
    // differing row.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3 and %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    // An empty string means no difference; the callers test for that.
    return QString();
}

const QList<QStringList>& TransformSequences()
{
    // The longer sequences check that order counts. Left turn, mirror up-down, left turn takes
    // pixel (x, y) of a w x h picture to (x, h - 1 - y), a plain mirror up-down, whereas the two
    // turns alone would make a half turn. The last sequence amounts to one left turn.
    static const QList<QStringList> sequences{
        {},
        {"MirrorUpDown"},
        {"MirrorLeftRight"},
        {"Kaiten180"},
        {"Kaiten90(1)"},
        {"Kaiten90(0)"},
        {"Kaiten90(1)", "MirrorLeftRight"},
        {"Kaiten90(0)", "MirrorUpDown", "Kaiten90(0)"},
        {"MirrorLeftRight", "Kaiten90(1)", "Kaiten90(1)", "Kaiten90(1)", "MirrorUpDown"},
    };
    return sequences;
}

} // namespace

class TestZoomedView : public QObject
{
    Q_OBJECT

private slots:
    // Odd sizes and every format the decoders give, at every zoom step,
    // after each sequence of transforms: the whole and parts at several
    // offsets (scrolled views, edges, parts reaching past the picture).
    void partsAreTheWholeStretchs_data()
    {
        // Odd sizes make the zoomed size fall between whole pixels: 37 x 23 at 75 % is 27.75 x
        // 17.25, and the view has to round it as the stretch does. The one-pixel rows test the
        // smallest possible side.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("37 x 23 RGB32") << QSize(37, 23) << QImage::Format_RGB32;
        QTest::newRow("83 x 45 ARGB32") << QSize(83, 45) << QImage::Format_ARGB32;
        QTest::newRow("1 x 9 RGB32") << QSize(1, 9) << QImage::Format_RGB32;
        QTest::newRow("9 x 1 RGB32") << QSize(9, 1) << QImage::Format_RGB32;
        QTest::newRow("31 x 17 indexed") << QSize(31, 17) << QImage::Format_Indexed8;
        QTest::newRow("29 x 19 grey") << QSize(29, 19) << QImage::Format_Grayscale8;
        QTest::newRow("27 x 21 24-bit") << QSize(27, 21) << QImage::Format_RGB888;
        QTest::newRow("25 x 15 one bit") << QSize(25, 15) << QImage::Format_Mono;
    }

    void partsAreTheWholeStretchs()
    {
        QFETCH(QSize, size);
        QFETCH(QImage::Format, format);
        const QImage decoded = Distinct(size, format);
        for (int step = 0; step < kZoomSteps; ++step) {
            for (const QStringList& transforms : TransformSequences()) {
                const double factor = ZoomFactor(step);
                const QImage reference = Reference(decoded, factor, transforms);
                // A new view for each sequence, since Mirror and Turn change the view they are
                // called on.
                ZoomedView view = ZoomedView::Of(decoded, factor);
                Apply(view, transforms);
                const QString where =
                    QStringLiteral("%1 after [%2]").arg(ZoomCaption(step), transforms.join(QLatin1Char(' ')));
                QCOMPARE(view.Size(), reference.size());
                const QString whole = FirstDifference(view.Whole(), reference);
                QVERIFY2(whole.isEmpty(), qPrintable(where + ": " + whole));
                // Taken after the transforms, so a quarter turn has already swapped them.
                const int w = reference.width(), h = reference.height();
                for (const QRect& r :
                     {QRect(0, 0, 5, 4), QRect(w / 3, h / 2, w / 2 + 1, h / 3 + 1), QRect(w - 3, h - 2, 3, 2),
                      QRect(w / 2, 0, w, h + 5), QRect(-4, -3, 8, 7)}) {
                    // Part is expected to cut the request down to the picture: QRect(-4, -3, 8, 7)
                    // leaves 4 x 4 pixels from the corner if the picture is that large. copy would
                    // instead pad what lies outside, so the reference is cut by the clipped
                    // rectangle.
                    const QRect inside = r.intersected(reference.rect());
                    const QImage part = view.Part(r);
                    if (inside.isEmpty()) {
                        QVERIFY(part.isNull());
                        continue;
                    }
                    const QString diff = FirstDifference(part, reference.copy(inside));
                    QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1, part %2,%3 %4x%5: %6")
                                                            .arg(where)
                                                            .arg(r.x())
                                                            .arg(r.y())
                                                            .arg(r.width())
                                                            .arg(r.height())
                                                            .arg(diff)));
                }
            }
        }
    }

    // The same size limit and text as the whole stretch.
    void refusesWhatTheStretchRefuses()
    {
        const QImage decoded = Distinct({100, 100}, QImage::Format_RGB32);
        QString stretch, view;
        try {
            ScalePicture(decoded, 164.0);
        } catch (const TarnivoError& e) {
            stretch = e.Description();
        }
        try {
            ZoomedView::Of(decoded, 164.0);
        } catch (const TarnivoError& e) {
            view = e.Description();
        }
        // Without this check the test would also pass if neither call threw, with both texts
        // empty.
        QVERIFY(!stretch.isEmpty());
        QCOMPARE(view, stretch);
    }

    // The window itself, painted, scrolled to several places and after
    // transforms: what shows between the scroll bars is the reference's part
    // under it.
    void paintedWindowShowsTheStretch_data()
    {
        // step is the index given to ZoomFactor and to the ScaleChange menu action; scroll is in
        // scroll bar units.
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("transforms");
        QTest::addColumn<QPoint>("scroll");
        QTest::newRow("100 %") << 3 << QStringList() << QPoint(0, 0);
        QTest::newRow("125 % scrolled") << 4 << QStringList() << QPoint(3, 2);
        QTest::newRow("175 % scrolled far") << 6 << QStringList() << QPoint(9, 7);
        QTest::newRow("200 % turned right, scrolled") << 7 << QStringList{"Kaiten90(1)"} << QPoint(5, 4);
        QTest::newRow("150 % mirrored, turned left")
            << 5 << QStringList{"MirrorLeftRight", "Kaiten90(0)"} << QPoint(2, 6);
        QTest::newRow("75 % upside down") << 2 << QStringList{"MirrorUpDown"} << QPoint(1, 1);
    }

    void paintedWindowShowsTheStretch()
    {
        QFETCH(int, step);
        QFETCH(QStringList, transforms);
        QFETCH(QPoint, scroll);
        SmallWindowFixture fx;
        const QString folder = fx.Env().Work(QStringLiteral("pictures")) + QLatin1Char('/');
        const QImage picture = Distinct({211, 157}, QImage::Format_RGB32);
        // The reference is made from picture itself, not from the file read back, so the file has
        // to keep each pixel exactly.
        QVERIFY(WritePicture(picture, folder + "a.bmp"));
        ViewerCommands commands(fx.State(), fx.Window());
        fx.State().ListFolder(folder);
        commands.OpenPicture(0);
        PictureForm& f = *commands.Form();
        // Zoom and transforms go through the menu actions, so the path from the menu to the
        // painted window is tested too.
        f.MenuAction(QStringLiteral("ScaleChange(%1)").arg(step))->trigger();
        for (const QString& t : transforms)
            f.MenuAction(t)->trigger();
        const QImage reference = Reference(picture, ZoomFactor(step), transforms);
        // PicDest has the size of the whole zoomed picture, not of the part the window shows.
        QCOMPARE(f.PicDest()->size(), reference.size());
        // A window smaller than the picture, so both scroll bars show.
        f.resize(130, 100);
        // The new size may arrive only through the event loop, so it is waited for before the
        // scroll bars are looked at.
        QTRY_COMPARE(f.size(), QSize(130, 100));
        QVERIFY(f.HScroll1()->isVisible());
        QVERIFY(f.VScroll1()->isVisible());
        f.HScroll1()->setValue(qMin(scroll.x(), f.HScroll1()->maximum()));
        f.VScroll1()->setValue(qMin(scroll.y(), f.VScroll1()->maximum()));
        const QImage shown = f.grab().toImage();
        // Scrolling moves PicDest to a negative position inside the window. The two checks that
        // follow make sure the scrolling took place, in the directions asked for and no others.
        const QPoint at = f.PicDest()->pos();
        QCOMPARE(at.x() < 0, scroll.x() > 0);
        QCOMPARE(at.y() < 0, scroll.y() > 0);
        // The area left of the vertical bar and above the horizontal one. Shifting it by -at turns
        // window coordinates into picture coordinates: with PicDest at (-9, -7), window point (0,
        // 0) shows picture pixel (9, 7).
        const QRect visible(0, 0, f.VScroll1()->x(), f.HScroll1()->y());
        const QRect expected = visible.translated(-at).intersected(reference.rect());
        QVERIFY(!expected.isEmpty());
        // The same rectangle is shifted back to cut the grabbed window. The reference takes on the
        // grab's format, so any loss of colour depth there affects both sides alike.
        const QString diff = FirstDifference(shown.copy(expected.translated(at)),
                                             reference.copy(expected).convertToFormat(shown.format()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Wallpaper "as displayed" takes the whole displayed picture.
        QVERIFY(SamePixels(commands.DisplayedPicture().picture, reference));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below it.
QTEST_MAIN(TestZoomedView)
#include "tst_zoomedview.moc"
