/*
 * Checks the viewer's mirror and turn commands by triggering the menu items and comparing the
 * picture shown with the source, pixel by pixel. Distinct makes sources in which each pixel can be
 * recognised, and SmallViewer writes such a picture to a file and opens it. Around that, the tests
 * follow the picture box, the window's size and the progress window while a turn runs. The
 * transforms work on the picture shown and leave the file alone, so a later zoom starts again from
 * the upright file.
 */
#include "app/LongOperation.h"
#include "app/ProgressWindow.h"
#include "codecs/Pictures.h"
#include "common/SmallViewer.h"
#include "common/TestPictures.h"
#include "viewer/PictureForm.h"
#include "viewer/PictureLoad.h"
#include "viewer/ViewerCommands.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace TestPictures;

namespace {

// A picture whose every pixel differs from every other.
QImage Distinct(QSize size)
{
    // Red and green hold the low eight bits of x and y, blue holds the next four bits of each.
    // Pixel (299, 5) becomes red 43, green 5, blue 16. Colours stay unique up to 4096 pixels a
    // side; beyond that they repeat.
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8)));
    return img;
}

using Viewer = SmallViewer;

} // namespace

class TestTransforms : public QObject
{
    Q_OBJECT

private slots:
    void mappingOfEachTransform_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QSize>("outSize");
        QTest::addColumn<QPoint>("from"); // a source pixel
        QTest::addColumn<QPoint>("to");   // where it goes, in a 7 x 5 source
        // With w = 7 and h = 5, up-down sends y to h - 1 - y, so 1 goes to 3; left-right sends x
        // to w - 1 - x, so 2 goes to 4; the half turn does both.
        QTest::newRow("上下反転") << "MirrorUpDown" << QSize(7, 5) << QPoint(2, 1) << QPoint(2, 3);
        QTest::newRow("左右反転") << "MirrorLeftRight" << QSize(7, 5) << QPoint(2, 1) << QPoint(4, 1);
        QTest::newRow("180度回転") << "Kaiten180" << QSize(7, 5) << QPoint(2, 1) << QPoint(4, 3);
        // Left: (x, y) to (y, w - 1 - x); right: (x, y) to (h - 1 - y, x).
        QTest::newRow("左 90度回転") << "Kaiten90(0)" << QSize(5, 7) << QPoint(2, 1) << QPoint(1, 4);
        // The point is off the centre, so a left turn taken for a right one is noticed: (2, 1)
        // goes to (1, 4) on the left and to (3, 2) on the right.
        QTest::newRow("右 90度回転") << "Kaiten90(1)" << QSize(5, 7) << QPoint(2, 1) << QPoint(3, 2);
    }

    void mappingOfEachTransform()
    {
        QFETCH(QString, item);
        QFETCH(QSize, outSize);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        const QImage source = Distinct({7, 5});
        Viewer v("a.bmp", source);
        v.Trigger(item);
        const QImage out = v.Shown();
        QCOMPARE(out.size(), outSize);
        QCOMPARE(out.pixel(to), source.pixel(from));
        // Every pixel lands somewhere exactly once: the colours are all there.
        QSet<QRgb> colours;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                colours.insert(out.pixel(x, y));
        // The size is already known to be right, so a pixel written twice would mean another one
        // lost, and at most 34 colours.
        QCOMPARE(colours.size(), 35);
        // The file is untouched.
        QVERIFY(SamePixels(LoadPictureScaled(v.folder + "a.bmp", 1.0), source));
    }

    void transformsUndoThemselves_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::newRow("four right turns") << QStringList(4, "Kaiten90(1)");
        QTest::newRow("four left turns") << QStringList(4, "Kaiten90(0)");
        QTest::newRow("left then right") << QStringList{"Kaiten90(0)", "Kaiten90(1)"};
        QTest::newRow("two 上下反転") << QStringList(2, "MirrorUpDown");
        QTest::newRow("two 左右反転") << QStringList(2, "MirrorLeftRight");
        QTest::newRow("two 180度回転") << QStringList(2, "Kaiten180");
        // The two mirrors together are a half turn, (x, y) to (w - 1 - x, h - 1 - y), which the
        // 180 degree turn takes back.
        QTest::newRow("both mirrors and 180") << QStringList{"MirrorUpDown", "MirrorLeftRight", "Kaiten180"};
        QTest::newRow("two right turns and 180") << QStringList{"Kaiten90(1)", "Kaiten90(1)", "Kaiten180"};
    }

    void transformsUndoThemselves()
    {
        QFETCH(QStringList, items);
        // Wider than a tile and not a multiple of one, so the bands' edges count.
        const QImage source = Distinct({83, 45});
        Viewer v("a.bmp", source);
        for (const QString& item : items)
            v.Trigger(item);
        QVERIFY(SamePixels(v.Shown(), source));
    }

    void rotationRefitsTheWindowAndShowsProgress()
    {
        Viewer v("a.bmp", Distinct({300, 200}));
        PictureForm& f = v.F();
        // The window must have settled at its first size, or the refit after the turn could not be
        // told from the one after opening.
        QTRY_COMPARE(f.size(), QSize(300, 200));
        ProgressWindow* p = v.fx.Window().State().LongOps().Progress();
        QList<int> percents;
        QStringList titles;
        bool buttonsHidden = true;
        QSize boxWhileDrawing;
        // The slot runs inside Trigger, in the same thread, so it sees the window and the box as
        // they are in the middle of the turn.
        connect(p->SSPanel1(), &QProgressBar::valueChanged, this, [&](int value) {
            percents << value;
            titles << p->windowTitle();
            buttonsHidden =
                buttonsHidden && p->Command1()->isHidden() && p->Command2()->isHidden() && p->isVisible();
            boxWhileDrawing = f.PicDest()->size();
        });
        v.Trigger("Kaiten90(1)");
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), 100);
        // The bar may stand still but must not go back.
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QCOMPARE(titles.last(), QStringLiteral("画像回転中"));
        QVERIFY(buttonsHidden);
        // The box was turned and the window fitted before the pixels came.
        QCOMPARE(boxWhileDrawing, QSize(200, 300));
        QVERIFY(p->isHidden());
        QCOMPARE(f.PicDest()->size(), QSize(200, 300));
        // The box has its size as soon as Trigger returns; the window system may apply the
        // window's size later, so that is polled.
        QTRY_COMPARE(f.size(), QSize(200, 300));
    }

    void rotationWhileMaximisedStaysCentred()
    {
        Viewer v("a.bmp", Distinct({300, 200}));
        PictureForm& f = v.F();
        f.showMaximized();
        QTRY_VERIFY(f.width() > 300);
        const QSize client = f.size();
        v.Trigger("Kaiten90(0)");
        QCOMPARE(f.FormWindowState(), 2);
        // A maximised window is not refitted; only the box changes to 200 x 300 and is centred
        // anew, with a negative offset if the client area is smaller.
        QCOMPARE(f.size(), client);
        QCOMPARE(f.PicDest()->pos(), QPoint((client.width() - 200) / 2, (client.height() - 300) / 2));
    }

    void onePixelRowTurnsIntoAColumn()
    {
        const QImage row = Distinct({9, 1});
        Viewer v("a.bmp", row);
        QList<int> percents;
        connect(v.fx.Window().State().LongOps().Progress()->SSPanel1(), &QProgressBar::valueChanged, this,
                [&](int value) { percents << value; });
        v.Trigger("Kaiten90(1)");
        const QImage column = v.Shown();
        QCOMPARE(column.size(), QSize(1, 9));
        // The right turn sends (x, y) to (h - 1 - y, x); with h = 1 pixel (x, 0) lands on (0, x),
        // so the order is kept.
        for (int x = 0; x < 9; ++x)
            QCOMPARE(column.pixel(0, x), row.pixel(x, 0));
        // With a single source row the progress must still reach its end.
        QCOMPARE(percents.last(), 100);
    }

    void zoomAfterTransformsShowsTheFileUpright()
    {
        const QImage source = Distinct({60, 40});
        Viewer v("a.bmp", source);
        v.Trigger("Kaiten90(1)");
        v.Trigger("MirrorUpDown");
        // One step up from 100 % is 125 %, so 60 x 40 becomes 75 x 50. Had the turn survived the
        // zoom, the box would be 50 x 75.
        v.Trigger("Scale_Up");
        const QImage expected = LoadPictureScaled(v.folder + "a.bmp", 1.25);
        QCOMPARE(v.Shown().size(), QSize(75, 50));
        QVERIFY(SamePixels(v.Shown(), expected));
    }

    void mirrorAtFiftyPercentMirrorsTheReducedPicture()
    {
        const QImage source = Distinct({60, 40});
        Viewer v("a.bmp", source);
        v.Trigger("ScaleChange(1)");
        const QImage reduced = v.Shown();
        QCOMPARE(reduced.size(), QSize(30, 20));
        const QSize windowBefore = v.F().size();
        v.Trigger("MirrorLeftRight");
        // The mirror is taken of the reduced pixels on show, not of the file reduced again after
        // mirroring, which could round differently.
        QVERIFY(SamePixels(v.Shown(), reduced.mirrored(true, false)));
        QCOMPARE(v.F().size(), windowBefore);
        QVERIFY(SamePixels(LoadPictureScaled(v.folder + "a.bmp", 1.0), source));
    }

    void rotationDuringALongOperationLeavesItsWindowAlone()
    {
        Viewer v("a.bmp", Distinct({50, 40}));
        // The operation holds the shared progress window for as long as op lives, so the turn
        // below runs while it is in use.
        LongOperation op(v.fx.Window().State().LongOps(),
                         {Qt::BusyCursor, QStringLiteral("work"), true, true});
        QVERIFY(op.Started());
        ProgressWindow* shared = op.ShowProgress(4, ProgressWindow::kHeightPlain);
        shared->Label1()->setText(QStringLiteral("x.jpg"));
        shared->SetPercent1(40);
        v.Trigger("Kaiten90(0)");
        QVERIFY(shared->isVisible());
        QCOMPARE(shared->Label1()->text(), QStringLiteral("x.jpg"));
        QCOMPARE(shared->SSPanel1()->value(), 40);
        // The turn is still carried out, only without reporting its progress.
        QCOMPARE(v.Shown().size(), QSize(40, 50));
    }

    // A photograph opens upright by its orientation, at its upright size;
    // the user's own turns start from there. With the choice off it opens as
    // stored.
    void photographsOpenUpright_data()
    {
        QTest::addColumn<bool>("upright");
        QTest::addColumn<QSize>("opened");
        QTest::newRow("upright") << true << QSize(24, 48);
        QTest::newRow("as stored") << false << QSize(48, 24);
    }
    void photographsOpenUpright()
    {
        QFETCH(bool, upright);
        QFETCH(QSize, opened);
        SetPictureOrientation(upright);
        // The choice is global to the program. The guard puts it back even when a failing check
        // leaves the function early, so later tests are not affected.
        const auto restore = qScopeGuard([] { SetPictureOrientation(true); });
        SmallWindowFixture fx;
        const QString folder = fx.Env().Work(QStringLiteral("photos")) + QLatin1Char('/');
        // Orientation 6 asks for a quarter turn clockwise, so 48 x 24 as stored is 24 x 48
        // upright.
        QVERIFY(WriteFile(folder + "side.jpg", JpegWithOrientation(Gradient({48, 24}), 6)));
        ViewerCommands commands(fx.State(), fx.Window());
        fx.State().ListFolder(folder);
        commands.OpenPicture(0);
        QCOMPARE(commands.DisplayedPicture().picture.size(), opened);
        QCOMPARE(commands.Form()->PicDest()->size(), opened);
        commands.Form()->MenuAction("Kaiten90(1)")->trigger();
        // The user's turn swaps the sides of whatever was opened: 24 x 48 becomes 48 x 24, and the
        // other way round for the picture as stored.
        QCOMPARE(commands.DisplayedPicture().picture.size(), opened.transposed());
    }
};

QTEST_MAIN(TestTransforms)
#include "tst_transforms.moc"
